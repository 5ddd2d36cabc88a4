// Each instrument against its simulated peer on a pseudo-terminal: the bytes
// travel through a real serial device, while the waits run in virtual time.
#include "bench/core/bench_state.h"
#include "bench/instruments/instrument_protocols.h"

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/serial_port.h"
#include "tests/support/sim_instrument_peers.h"
#include "tools/sim/pty_pair.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace qm::bench {
namespace {

using namespace qm::test;

// Each test gets its own pseudo-terminal pair, virtual clock, counting pump and status sink.
// `context` is built from `clock`, `pump` and `status`, and `io` is built from `context`, so these
// members must stay declared in this order.
class InstrumentOnPty : public ::testing::Test {
protected:
    // Opens the slave side of the pair as a real serial device with default settings. It wraps
    // that device, the pair and the simulated peer in a SyncedInstrumentPort and marks the record
    // opened. An ASSERT failing here only returns from this helper, not from the test.
    void connect(DevcRS232& record, SimInstrument& peer)
    {
        std::string error;
        auto device = platform::openSerialDevice(pair.slavePath(), &error);
        ASSERT_TRUE(device) << error;
        ASSERT_TRUE(device->configure(platform::SerialSettings{}));
        record.Port = std::make_shared<SyncedInstrumentPort>(device, pair, peer);
        record.Opened = true;
    }

    tools::PtyPair pair;
    platform::VirtualClock clock;
    platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context{clock, pump, status};
    InstrumentProtocols io{context};
};

TEST_F(InstrumentOnPty, ChamberSetPointsRunAndTemperature)
{
    SimChamberController chamber;
    connect(context.state.ChamberPort, chamber);

    // Set points go out as 16-bit two's complement, so -400 becomes 0x10000 - 400 = 0xFE70, and 0
    // stays 0x0000.
    const std::array<std::int32_t, 2> setPoints{-400, 0};
    EXPECT_TRUE(io.WriteChamberWords(0x0102, setPoints));
    EXPECT_EQ(chamber.words[0x0102], 0xFE70);
    EXPECT_EQ(chamber.words[0x0103], 0x0000);
    // ChamberRun writes 0 to word 0x0200 and then 1 to word 0x0101. Together with the set-point
    // write, that makes three frames at the peer.
    EXPECT_TRUE(io.ChamberRun());
    EXPECT_EQ(chamber.words[0x0200], 0);
    EXPECT_EQ(chamber.words[0x0101], 1);
    ASSERT_EQ(chamber.frames.size(), 3u);
    EXPECT_EQ(chamber.frames[0], "01WSD,02,0102,FE70,0000");

    // The cast stores -253 as its 16-bit pattern, which reading back through int16_t turns into
    // -253 again.
    chamber.words[0x0001] = static_cast<std::uint16_t>(-253); // -25.3 degrees
    chamber.words[0x0002] = 0x1234;
    ASSERT_TRUE(io.ReadChamberWords(0x0001, 2));
    EXPECT_EQ(chamber.frames.back(), "01RSD,02,0001");
    // The reply is STX, "01RSD,OK," (9 bytes), "FF03,1234" (9 bytes) and CR LF, which gives 1 + 9
    // + 9 + 2 = 21 bytes.
    EXPECT_EQ(context.state.Serial.BytesRead, 21u);
    EXPECT_EQ(static_cast<std::int16_t>(io.ChamberReplyWord(0)), -253);
    EXPECT_EQ(io.ChamberReplyWord(1), 0x1234);

    EXPECT_TRUE(io.ChamberStop());
    EXPECT_EQ(chamber.words[0x0101], 4);
    // Under a second of virtual time means every exchange ended on its reply, not on its
    // one-second wait.
    EXPECT_LT(clock.nowMs(), 1000) << "no exchange waited for its time-out";
}

TEST_F(InstrumentOnPty, ChamberThatRefusesOrIsSilent)
{
    SimChamberController chamber;
    connect(context.state.ChamberPort, chamber);
    const std::array<std::int32_t, 1> run{1};

    // The peer answering "NG" makes the write fail. Once it is silent, both the write and the read
    // fail after their waits.
    chamber.writeAnswer = "NG";
    EXPECT_FALSE(io.WriteChamberWords(0x0101, run));
    chamber.silent = true;
    EXPECT_FALSE(io.WriteChamberWords(0x0101, run));
    EXPECT_FALSE(io.ReadChamberWords(0x0001, 2));
}

TEST_F(InstrumentOnPty, CalibratorCommandThenLine)
{
    SimCalibrator fluke;
    connect(context.state.FlukePort, fluke);

    // The command and its CR go out as two SendText calls. TxBuffer is zeroed before ReadLine,
    // which collects the echoed line there.
    io.SendText(context.state.FlukePort, "*OPT");
    io.SendText(context.state.FlukePort, "\r");
    context.state.Serial.TxBuffer.fill(0);
    // The returned count is the length of the echoed line without its CR.
    const int n = io.ReadLine(context.state.FlukePort);
    EXPECT_EQ(io.LineText(n), "*OPT");
    ASSERT_EQ(fluke.lines.size(), 1u);

    io.SendText(context.state.FlukePort, "OUT 100 mV ,0 Hz ");
    io.SendText(context.state.FlukePort, "\r");
    EXPECT_EQ(fluke.lines.back(), "OUT 100 mV ,0 Hz ") << "trailing blanks travel";
    // The LF that followed the first echo came in the same take as its CR and
    // was dropped with it, so the next line starts clean.
    const int m = io.ReadLine(context.state.FlukePort);
    EXPECT_EQ(io.LineText(m), "OUT 100 mV ,0 Hz ");
}

TEST_F(InstrumentOnPty, CalibratorSilentLineTimesOut)
{
    SimCalibrator fluke;
    fluke.silent = true;
    connect(context.state.FlukePort, fluke);
    io.SendText(context.state.FlukePort, "STBY");
    io.SendText(context.state.FlukePort, "\r");
    // With a silent calibrator, ReadLine returns 0 only after at least 5000 virtual ms.
    const std::int64_t start = clock.nowMs();
    EXPECT_EQ(io.ReadLine(context.state.FlukePort), 0);
    EXPECT_GE(clock.nowMs() - start, 5000);
}

TEST_F(InstrumentOnPty, PowerSupplyQueries)
{
    SimPowerSupply power;
    connect(context.state.PowerPort, power);

    std::string reply = "unchanged";
    // The simulated supply sends nothing back for "VOLT 0.0", so SendQuery fails and leaves
    // `reply` as it was. The reply to "*IDN?" arrives with its CR LF kept.
    EXPECT_FALSE(io.SendQuery(context.state.PowerPort, "VOLT 0.0", reply));
    EXPECT_EQ(reply, "unchanged");
    EXPECT_TRUE(io.SendQuery(context.state.PowerPort, "*IDN?", reply));
    EXPECT_EQ(reply, power.identity + "\r\n");
    EXPECT_EQ(power.commands, (std::vector<std::string>{"VOLT 0.0", "*IDN?"}));
}

TEST_F(InstrumentOnPty, MetersOnTheirOwnPorts)
{
    SimMeter meter;
    // Display "-1.2345" with exponent sign '-' and digit '3' reads as -1.2345 / 10 / 10 / 10 =
    // -0.0012345. 0x06 is flag byte A.
    meter.reply = MeterReplyBytes("-1.2345", 0x06, 0x00, '-', '3');
    connect(context.state.MeterPorts[4], meter);

    bool error = true;
    std::uint8_t a = 0, b = 0;
    // Meter index 4 goes through MeterPorts[4], the port connected above.
    const double value = io.ReadMeter(4, error, a, b);
    EXPECT_NEAR(value, -0.0012345, 1e-15);
    EXPECT_FALSE(error);
    EXPECT_EQ(a, 0x06);
    EXPECT_EQ(meter.requests, 1);

    // Meter 0 has no port: silence, reading 0, no error flag.
    const double none = io.ReadMeter(0, error, a, b);
    EXPECT_EQ(none, 0.0);
    EXPECT_FALSE(error);
}

} // namespace
} // namespace qm::bench
