// The chip link's port choice and the instrument probes against simulated
// instruments on pseudo-terminals reached through <program folder>/ports.
#include "bench/core/bench_state.h"
#include "bench/link/port_probes.h"

#include "platform/serial_port.h"
#include "tests/bench/link/port_probes_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

using namespace qm::bench::testing_support;

// All four lookups take the same index. The name is COM plus index+1, even at index 16 where no
// rate exists. Rates run from 300 at index 0 to 115200 at index 9, and index 10 and above give 0.
// Parity codes are not in index order: index 1 gives code 2 with EVEN, and index 2 gives code 1
// with ODD. Index -1 gives an empty name, rate 0 and None.
TEST(PortChoiceTables, IndexesGiveNamesRatesAndParityCodes)
{
    struct Case {
        int index;
        const char* name;
        std::int32_t baud;
        std::uint16_t parityCode;
        const char* parityText;
    };
    const Case cases[] = {
        {0, "COM1", 300, 0, "None"},
        {1, "COM2", 600, 2, "EVEN"},
        {2, "COM3", 1200, 1, "ODD"},
        {5, "COM6", 9600, 0, "None"},
        {9, "COM10", 115200, 0, "None"},
        {10, "COM11", 0, 0, "None"},
        {15, "COM16", 0, 0, "None"},
        {16, "COM17", 0, 0, "None"},
        {-1, "", 0, 0, "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(PortNameOfIndex(c.index), c.name);
        EXPECT_EQ(BaudRateOfIndex(c.index), c.baud);
        EXPECT_EQ(ParityCodeOfIndex(c.index), c.parityCode);
        EXPECT_EQ(ParityTextOfIndex(c.index), c.parityText);
    }
}

// Members are built in declaration order. So clock, pump and status exist before context takes
// them, and context and ports exist before probes is built from them. The constructor points
// context at the simulated bench's folder, where the probes look up the port names.
class PortProbesTest : public ::testing::Test {
protected:
    PortProbesTest() { context.programFolder = ports.programFolder(); }

    SimPortBench ports;
    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context{clock, pump, status};
    SimPortProbes probes{context, ports};
};

// Index 2 selects COM3, which link(3) created. Baud index 5 gives 9600 and parity index 0 gives
// None, as in the table test. A success reports on panel 0 and sets bit 2 of PortOpenMask, and the
// status text is compared byte for byte.
TEST_F(PortProbesTest, ChipLinkPortIsOpenedOnceAndReconfiguredOnEveryChange)
{
    ports.link(3, nullptr);
    const PortReport first = probes.SelectChipLinkPort(2, 5, 0);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.panel, 0);
    EXPECT_EQ(first.status, "RS232 COM3 , Baud = 9600, Pariyt = None");
    const DevcRS232& link = context.state.ChipState.ChipLink;
    EXPECT_TRUE(link.Opened);
    ASSERT_TRUE(link.Port);
    EXPECT_EQ(link.Handle, link.Port->handle());
    EXPECT_EQ(probes.PortOpenMask, 1u << 2);

    // A new rate and parity go to the port already open.
    const auto port = link.Port;
    // Baud index 7 and parity index 1 give 38400 and parity code 2. The port object is the same
    // one and ports.opened still holds one entry, so the change reached the open device by
    // reconfiguring it, as currentSettings confirms.
    const PortReport second = probes.SelectChipLinkPort(2, 7, 1);
    EXPECT_EQ(second.status, "RS232 COM3 , Baud = 38400, Pariyt = EVEN");
    EXPECT_EQ(link.Port, port);
    EXPECT_EQ(ports.opened.size(), 1u);
    EXPECT_EQ(link.BaudRate, 38400);
    EXPECT_EQ(link.Parity, 2);
    // Byte size 8 and stop-bit code 0 stay fixed whatever indexes are passed.
    EXPECT_EQ(link.ByteSize, 8);
    EXPECT_EQ(link.StopBits, 0);
    const auto applied = link.Port->currentSettings();
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->baud, 38400);
}

// Moving to COM4 leaves COM3 open and its bit set. Going back therefore reuses the same port
// object instead of opening COM3 a second time, and ports.opened lists each device once. Baud
// index 6 with parity index 2 gives 19200 and ODD.
TEST_F(PortProbesTest, ChoosingAnEarlierPortAgainWorksOnThatPort)
{
    ports.link(3, nullptr);
    ports.link(4, nullptr);
    probes.SelectChipLinkPort(2, 5, 0);
    const auto com3 = context.state.ChipState.ChipLink.Port;
    probes.SelectChipLinkPort(3, 5, 0);
    EXPECT_NE(context.state.ChipState.ChipLink.Port, com3);
    const PortReport back = probes.SelectChipLinkPort(2, 6, 2);
    EXPECT_EQ(back.status, "RS232 COM3 , Baud = 19200, Pariyt = ODD");
    EXPECT_EQ(context.state.ChipState.ChipLink.Port, com3);
    EXPECT_EQ(context.state.ChipState.ChipLink.PortName, "COM3");
    EXPECT_EQ(ports.opened, (std::vector<std::string>{"COM3", "COM4"}));
    EXPECT_EQ(probes.PortOpenMask, (1u << 2) | (1u << 3));
}

TEST_F(PortProbesTest, AChipLinkPortThatHungUpIsOpenedAfreshWhenChosenAgain)
{
    ports.link(3, nullptr);
    ASSERT_TRUE(probes.SelectChipLinkPort(2, 5, 0).ok);
    const auto gone = context.state.ChipState.ChipLink.Port;
    // The adapter is unplugged and plugged in again: a new device behind COM3.
    ports.pairs[3]->hangUp();
    std::filesystem::remove(ports.linkPath(3));
    ports.link(3, nullptr);

    // The selection notices the old port is dead and opens COM3 again, so ports.opened records
    // COM3 twice and the record holds a different port object.
    const PortReport again = probes.SelectChipLinkPort(2, 5, 0);
    EXPECT_TRUE(again.ok) << again.status;
    const auto& port = context.state.ChipState.ChipLink.Port;
    ASSERT_TRUE(port);
    EXPECT_NE(port, gone);
    EXPECT_EQ(ports.opened, (std::vector<std::string>{"COM3", "COM3"}));
    // A byte written on the new port arrives at the new pair, which shows the record points at the
    // fresh device.
    const std::uint8_t hello = 0x55;
    ASSERT_EQ(port->write(&hello, 1, 1000), 1);
    EXPECT_EQ(ports.pairs[3]->receive(1, 2000), std::vector<std::uint8_t>{0x55});

    // A healthy port stays the one in use.
    probes.SelectChipLinkPort(2, 6, 0);
    // Only a dead port is replaced: reselecting a live one adds no open, so the count stays at 2.
    EXPECT_EQ(context.state.ChipState.ChipLink.Port, port);
    EXPECT_EQ(ports.opened.size(), 2u);
}

// linkMissing(5) leaves COM5 (index 4) unopenable. The failure reports on panel 0 and leaves bit 4
// clear, while ComIndex still takes the chosen index. Because the bit stayed clear, the same call
// opens the port once the link is made real, instead of treating it as already open.
TEST_F(PortProbesTest, MissingChipLinkPortLeavesItsBitClearSoALaterChangeTriesAgain)
{
    ports.linkMissing(5);
    const PortReport missing = probes.SelectChipLinkPort(4, 5, 0);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.panel, 0);
    EXPECT_EQ(missing.status, "Uart  not  found");
    EXPECT_FALSE(context.state.ChipState.ChipLink.Opened);
    EXPECT_EQ(probes.PortOpenMask, 0u);
    EXPECT_EQ(context.state.ChipState.ComIndex, 4);

    std::filesystem::remove(ports.linkPath(5));
    ports.link(5, nullptr);
    EXPECT_TRUE(probes.SelectChipLinkPort(4, 5, 0).ok);
    EXPECT_TRUE(context.state.ChipState.ChipLink.Opened);
    EXPECT_EQ(probes.PortOpenMask, 1u << 4);
}

// Picks which probe and which state record a parameterised case uses.
enum class Instrument { Fluke, Power, Chamber };

// One probe scenario. what names the case and its test, and peer builds a fresh simulated
// instrument for each run. identified is the expected ok and Opened, and status and message are
// the expected texts, with message empty on success.
struct ProbeCase {
    const char* what;
    Instrument instrument;
    std::function<std::unique_ptr<test::SimInstrument>()> peer;
    bool identified;
    const char* status;
    const char* message;
};

// Builds a power supply that answers its identity query with the given text.
std::unique_ptr<test::SimInstrument> PowerSaying(std::string identity)
{
    auto supply = std::make_unique<test::SimPowerSupply>();
    supply->identity = std::move(identity);
    return supply;
}

// Builds a calibrator that never answers, so the probe runs to its time-out.
std::unique_ptr<test::SimInstrument> SilentCalibrator()
{
    auto calibrator = std::make_unique<test::SimCalibrator>();
    calibrator->silent = true;
    return calibrator;
}

// Builds a chamber controller that never answers, so the chamber probe runs to its time-out.
std::unique_ptr<test::SimInstrument> SilentChamber()
{
    auto chamber = std::make_unique<test::SimChamberController>();
    chamber->silent = true;
    return chamber;
}

// Message texts expected when a port opens but does not answer as the probed instrument. A port
// that cannot be opened gives no message at all.
const char* const kNotFluke = "此通道連接的不是Fluke5500A!!";
const char* const kNotPower = "此通道連接的不是Power Supply!!";
const char* const kNotChamber = "此通道連接的不是溫控廂!!";

// Every case runs on COM7. The calibrator passes only on its echo ending in a carriage return;
// another line, the echo without the carriage return, or silence all fail. The supply passes on
// its default identity or on the maker's name alone, but fails on its first seven or eight
// characters or on another maker's name. The chamber passes on its own reply and fails on a
// refusal, on a reply without the leading 0x02 byte, or on silence.
const ProbeCase kProbeCases[] = {
    {"calibrator echo", Instrument::Fluke, [] { return std::make_unique<test::SimCalibrator>(); }, true,
     "Successful Select Fluke In COM7", ""},
    {"other line", Instrument::Fluke, [] { return std::make_unique<FixedAnswer>("OPT?\r\n"); }, false,
     "Fail Select Fluke COM7", kNotFluke},
    {"no carriage return", Instrument::Fluke, [] { return std::make_unique<FixedAnswer>("*OPT"); }, false,
     "Fail Select Fluke COM7", kNotFluke},
    {"silent calibrator", Instrument::Fluke, SilentCalibrator, false, "Fail Select Fluke COM7", kNotFluke},
    {"supply identity", Instrument::Power, [] { return std::make_unique<test::SimPowerSupply>(); }, true,
     "Successful Select Power Supply In COM7", ""},
    {"maker name only", Instrument::Power, [] { return PowerSaying("HEWLETT-PACKARD"); }, true,
     "Successful Select Power Supply In COM7", ""},
    {"short identity", Instrument::Power, [] { return PowerSaying("HEWLETT"); }, false,
     "Fail Select Power Supply COM7", kNotPower},
    {"eight characters", Instrument::Power, [] { return PowerSaying("HEWLETT-"); }, false,
     "Fail Select Power Supply COM7", kNotPower},
    {"other maker", Instrument::Power, [] { return PowerSaying("ACME POWER,1,2,3"); }, false,
     "Fail Select Power Supply COM7", kNotPower},
    {"chamber reply", Instrument::Chamber, [] { return std::make_unique<test::SimChamberController>(); }, true,
     "Successful Select Chamber In COM7", ""},
    {"chamber refusal", Instrument::Chamber, [] { return std::make_unique<FixedAnswer>("\x02" "01RSD,NG\r\n"); },
     false, "Fail Select Chamber COM7", kNotChamber},
    {"no STX", Instrument::Chamber, [] { return std::make_unique<FixedAnswer>("X01RSD,OK,0000\r\n"); }, false,
     "Fail Select Chamber COM7", kNotChamber},
    {"silent chamber", Instrument::Chamber, SilentChamber, false, "Fail Select Chamber COM7", kNotChamber},
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter, so failures
// show the case name rather than the struct's raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* out)
{
    *out << c.what;
}

// Maps the case's instrument to its probe and to the state record that probe fills, so one test
// body serves all three instruments.
class InstrumentProbeTest : public PortProbesTest, public ::testing::WithParamInterface<ProbeCase> {
protected:
    PortReport select(int comIndex)
    {
        // Chamber breaks out and is handled by the return after the switch. Every enum value thus
        // has a path, and the function returns on every path without a default label.
        switch (GetParam().instrument) {
        case Instrument::Fluke:
            return probes.SelectFluke(comIndex);
        case Instrument::Power:
            return probes.SelectPower(comIndex);
        case Instrument::Chamber:
            break;
        }
        return probes.SelectChamber(comIndex);
    }
    DevcRS232& record()
    {
        switch (GetParam().instrument) {
        case Instrument::Fluke:
            return context.state.FlukePort;
        case Instrument::Power:
            return context.state.PowerPort;
        case Instrument::Chamber:
            break;
        }
        return context.state.ChamberPort;
    }
};

TEST_P(InstrumentProbeTest, IdentifiesOrClosesThePort)
{
    const ProbeCase& c = GetParam();
    // The peer is held here so it outlives the probe, which talks to it through COM7 (index 6).
    auto peer = c.peer();
    ports.link(7, peer.get());
    const PortReport report = select(6);
    // Instrument probes report on panel 1, while the chip link reports on panel 0. The record
    // always gets the port name; Opened and Port are set only when the instrument is identified,
    // so an unidentified port ends up closed.
    EXPECT_EQ(report.panel, 1);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(report.message, c.message);
    EXPECT_EQ(report.ok, c.identified);
    EXPECT_EQ(record().PortName, "COM7");
    EXPECT_EQ(record().Opened, c.identified);
    EXPECT_EQ(record().Port != nullptr, c.identified) << "an unidentified port is closed";
    EXPECT_EQ(context.state.ChipState.ChipLink.Port, nullptr) << "the chip link is not touched";

    // An identified instrument keeps its port; another one is probed again.
    const PortReport again = select(6);
    // An identified instrument answers the second call with a status holding the already-set text
    // and opens nothing new. A failed one is opened and probed again, so the open count doubles.
    if (c.identified) {
        EXPECT_TRUE(again.ok);
        EXPECT_TRUE(again.message.empty());
        EXPECT_NE(again.status.find("已經設定"), std::string::npos) << again.status;
        EXPECT_EQ(ports.opened.size(), 1u);
    } else {
        EXPECT_EQ(again.status, c.status);
        EXPECT_EQ(ports.opened.size(), 2u);
    }
    // Nothing waited on a real clock: the longest probe is some seconds of virtual time.
    EXPECT_LT(clock.nowMs(), 30000);
}

INSTANTIATE_TEST_SUITE_P(Probes, InstrumentProbeTest, ::testing::ValuesIn(kProbeCases),
    [](const ::testing::TestParamInfo<ProbeCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // what becomes an underscore; "no STX" becomes no_STX. The cast to unsigned char keeps
        // negative char values away from isalnum.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(PortProbesTest, MissingInstrumentPortIsReportedWithoutAMessage)
{
    struct Case {
        std::function<PortReport()> select;
        const char* status;
        const DevcRS232* record;
    };
    // linkMissing(2) makes COM2 (index 1) unopenable for all three probes. Each one reports on
    // panel 1 with its own prefix before the not-found text and gives no message. Its record is
    // left with Opened false, no Port and Handle 0.
    ports.linkMissing(2);
    const Case cases[] = {
        {[&] { return probes.SelectFluke(1); }, "Fluke Uart  not  found", &context.state.FlukePort},
        {[&] { return probes.SelectPower(1); }, "Power Supply Uart  not  found", &context.state.PowerPort},
        {[&] { return probes.SelectChamber(1); }, "Chamber Uart  not  found", &context.state.ChamberPort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const PortReport report = c.select();
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.panel, 1);
        EXPECT_EQ(report.status, c.status);
        EXPECT_TRUE(report.message.empty());
        EXPECT_FALSE(c.record->Opened);
        EXPECT_EQ(c.record->Port, nullptr);
        EXPECT_EQ(c.record->Handle, 0);
    }
}

// A port that cannot be opened, after the chip link ran on COM3: absent, or
// held by another program (the ports are opened exclusively), which the
// text says beside "Uart  not  found". Either way nothing is left open on
// the record: the chip link does not go on with COM3.
TEST_F(PortProbesTest, APortThatCannotBeOpenedLeavesNoPortAndSaysWhenAnotherProgramHoldsIt)
{
    // COM3 works for the chip link and COM5 does not exist. COM6 exists, but holder opens its
    // device first; since ports are opened exclusively, the probes' own open of COM6 fails.
    ports.link(3, nullptr);
    ports.linkMissing(5);
    ports.link(6, nullptr);
    const auto holder = platform::openSerialDevice(ports.pairs[6]->slavePath());
    ASSERT_NE(holder, nullptr);
    struct Case {
        const char* what;
        std::function<PortReport(int)> select;
        const DevcRS232* record;
        int panel;
        const char* text;
    };
    const Case cases[] = {
        {"chip link", [&](int i) { return probes.SelectChipLinkPort(i, 5, 0); }, &context.state.ChipState.ChipLink,
         0, "Uart  not  found"},
        {"Fluke", [&](int i) { return probes.SelectFluke(i); }, &context.state.FlukePort, 1, "Fluke Uart  not  found"},
        {"power supply", [&](int i) { return probes.SelectPower(i); }, &context.state.PowerPort, 1,
         "Power Supply Uart  not  found"},
        {"chamber", [&](int i) { return probes.SelectChamber(i); }, &context.state.ChamberPort, 1,
         "Chamber Uart  not  found"},
    };
    struct Port {
        int index;
        const char* note;
    };
    // Index 4 is COM5 and index 5 is COM6. Only the port held by another program adds a note to
    // the status text.
    const Port unopenable[] = {{4, ""}, {5, " (COM6 in use)"}};
    for (const Case& c : cases) {
        for (const Port& port : unopenable) {
            SCOPED_TRACE(std::string(c.what) + " on COM" + std::to_string(port.index + 1));
            // Before every try the chip link is put back on COM3. The chip-link case thus starts
            // from an open port and shows that a failed change leaves the record closed rather
            // than still on COM3.
            ASSERT_TRUE(probes.SelectChipLinkPort(2, 5, 0).ok);
            const PortReport report = c.select(port.index);
            EXPECT_FALSE(report.ok);
            EXPECT_EQ(report.panel, c.panel);
            EXPECT_EQ(report.status, std::string(c.text) + port.note);
            EXPECT_TRUE(report.message.empty());
            EXPECT_FALSE(c.record->Opened);
            EXPECT_EQ(c.record->Port, nullptr);
            // The handle is checked with isOpenHandle rather than against a fixed value, so any
            // closed value passes.
            EXPECT_FALSE(isOpenHandle(c.record->Handle));
        }
    }
    // The holder keeps its port, and the chip link gets COM3 back when chosen.
    const std::uint8_t hello = 0x55;
    // A byte sent through holder still arrives, so the failed attempts left its open device alone.
    EXPECT_EQ(holder->write(&hello, 1, 1000), 1);
    EXPECT_EQ(ports.pairs[6]->receive(1, 2000), std::vector<std::uint8_t>{0x55});
    EXPECT_TRUE(probes.SelectChipLinkPort(2, 5, 0).ok);
    EXPECT_TRUE(context.state.ChipState.ChipLink.Opened);
}

TEST_F(PortProbesTest, ProbesSendWhatTheInstrumentsExpect)
{
    test::SimCalibrator calibrator;
    test::SimPowerSupply supply;
    test::SimChamberController chamber;
    // Each instrument gets its own port: COM2, COM3 and COM4, chosen below with indexes 0, 1 and
    // 2.
    ports.link(1, &calibrator);
    ports.link(2, &supply);
    ports.link(3, &chamber);
    ASSERT_TRUE(probes.SelectFluke(0).ok);
    ASSERT_TRUE(probes.SelectPower(1).ok);
    ASSERT_TRUE(probes.SelectChamber(2).ok);

    // The calibrator receives only its query line. The supply is put in remote mode, set to zero
    // volts and zero current and switched off, and only then asked for its identity, in that
    // order. The chamber receives one frame.
    EXPECT_EQ(calibrator.lines, (std::vector<std::string>{"*OPT"}));
    EXPECT_EQ(supply.commands,
        (std::vector<std::string>{"SYST:REM", "VOLT 0.0", "CURR 0.0", "OUTP OFF", "*IDN?"}));
    EXPECT_EQ(chamber.frames, (std::vector<std::string>{"01RSD,01,0010"}));

    struct Line {
        const DevcRS232* record;
        std::uint16_t stopBits;
    };
    // All three lines run at 9600 with 8 data bits and parity code 0. Only the supply's record
    // holds stop-bit code 2; the other two hold 0.
    for (const Line& l : {Line{&context.state.FlukePort, 0}, Line{&context.state.PowerPort, 2},
                          Line{&context.state.ChamberPort, 0}}) {
        SCOPED_TRACE(l.record->PortName);
        EXPECT_EQ(l.record->BaudRate, 9600);
        EXPECT_EQ(l.record->ByteSize, 8);
        EXPECT_EQ(l.record->Parity, 0);
        EXPECT_EQ(l.record->StopBits, l.stopBits);
    }
}

TEST_F(PortProbesTest, CalibratorIgnoresWhatWaitedBeforeTheQuery)
{
    test::SimCalibrator calibrator;
    ports.link(4, &calibrator);
    // Stale noise with a carriage return would otherwise be read as the echo.
    ASSERT_TRUE(ports.pairs[4]->send(std::string("garbage\r")));
    // The wait makes sure all eight bytes sit in the probe's input before it starts. The test
    // therefore passes only if pending input is discarded before the query, and the calibrator
    // still sees just one line.
    ASSERT_TRUE(ports.pairs[4]->waitUntilSlaveQueued(8));
    const PortReport report = probes.SelectFluke(3);
    EXPECT_TRUE(report.ok) << report.status;
    EXPECT_EQ(calibrator.lines, (std::vector<std::string>{"*OPT"}));
}

} // namespace
} // namespace qm::bench
