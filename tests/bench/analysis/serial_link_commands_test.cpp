// The user's chip commands on the RS232 link when no serial port is open:
// none chosen yet, or the port chosen after a working COM1 could not be
// opened (absent, or held by another program). Each command sends nothing,
// neither to the chip simulator still on COM1 nor to the adapter found
// before, changes nothing, and says why in the status bar.
#include "bench/analysis/analysis_form.h"
#include "bench/analysis/sample_grid.h"
#include "bench/forms/hex_keypad.h"
#include "bench/panels/ram_panel.h"
#include "bench/link/chip_serial_frames.h"
#include "platform/qt/status_bar_panels.h"
#include "tests/bench/app/emulated_bench_app_fixture.h"
#include "tests/bench/link/port_probes_fixture.h"
#include "tests/support/serial_chip_port.h"
#include "tools/sim/simulated_chip.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace qm::bench {
namespace {

// How the link came to have no port.
enum class NoPort { NeverChosen, AbsentChosen, HeldChosen };

// One parameter case: the label that names it in output, how the link lost its port, and the panel
// 0 text expected right after the failed choice. That text is checked only when `how` is not
// NeverChosen.
struct Situation {
    const char* what;
    NoPort how;
    const char* choiceSaid; // status panel 0 after the failed choice ("" when none was made)
};

// googletest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so a failing case shows its label instead of the struct's raw bytes.
void PrintTo(const Situation& situation, std::ostream* out) { *out << situation.what; }

// The held-port test below derives from this fixture to reuse its SetUp.
class SerialLinkCommandsTest : public ::testing::TestWithParam<Situation> {
protected:
    // The chip simulator is prepared before it is linked to COM1, and the port probes are swapped
    // for simulated ones only after Start. The adapter is then found by a scan before RS232 is
    // chosen, so a command that wrongly falls back to it would leave traffic on its wire.
    void SetUp() override
    {
        std::filesystem::copy(QM_SHIPPED_INCLUDE_DIR, ports.folder.path() / "INCLUDE",
            std::filesystem::copy_options::recursive);
        tools::AdcSignalSettings signal;
        signal.level = 812345;
        tools::PrepareSimulatedChip(peer.chip, signal);
        peer.chip.recordsPerPoll = tools::SerialChip::kMaxRecordsWaiting;
        ports.link(1, &peer);
        app = std::make_unique<BenchApplication>(BenchServices{clock, pump, dialogs, ports.programFolder()},
            std::make_unique<testing_support::EmulatedAdapterFactory>(backend));
        app->Start();
        option().UsePortProbes(std::make_unique<testing_support::SimPortProbes>(app->context(), ports));
        // Each pump round only advances the virtual clock by 3 ms. The commands are then required
        // to leave pump.count unchanged, which proves that none of them waited.
        pump.handler = [this] { clock.advance(3); };

        // The adapter was found first: commands that only its link has must
        // not go there while the serial link is chosen.
        backend.plugBulk(0, platform::EmulatedCandidate::bulkAdapter());
        menu("USBScan")->trigger();
        // Each command later checks that the adapter is still open and silent, so it must be open
        // from the start.
        ASSERT_TRUE(chip().UsbDev.Opened);
        menu("SMenu_RAM")->trigger();
        menu("SMenu_ADC")->trigger();
        menu("Menu_ReadAdc")->trigger();
        state().Definition.AddrMaskMap.fill(0xFF);
        choose(option().SelLPT, kLinkRs232);
        // RS232 must be in effect before any port choice, or the commands would be tried on
        // another link.
        ASSERT_EQ(chip().InterfaceKind, kLinkRs232);
    }
    void TearDown() override
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The situation's port choices, as the user makes them on the options form.
    void leaveTheLinkWithoutAPort(NoPort how)
    {
        if (how == NoPort::NeverChosen)
            return;
        choose(option().TXCOM, 0);
        ASSERT_EQ(status(0), "RS232 COM1 , Baud = 9600, Pariyt = None");
        if (how == NoPort::AbsentChosen) {
            ports.linkMissing(2);
        } else {
            // A COM2 pair with no peer. Its slave end is opened here and kept in heldByAnother, so
            // the form's own open finds it in use.
            ports.link(2, nullptr);
            heldByAnother = platform::openSerialDevice(ports.pairs[2]->slavePath());
            ASSERT_NE(heldByAnother, nullptr);
        }
        choose(option().TXCOM, 1);
    }

    // QComboBox emits activated only on a user's pick, not on setCurrentIndex. The signal is
    // emitted by hand so the form's handler runs as it would after a click.
    static void choose(QComboBox* list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    TOption& option() { return *app->forms().Option; }
    TAnxADC& anx() { return *app->forms().AnxADC; }
    TADCForm& adc() { return *app->forms().ADCForm; }
    TQm_RAM& ram() { return *app->forms().QmRam; }
    BenchState& state() { return app->context().state; }
    STND& chip() { return state().ChipState; }
    QAction* menu(const char* name) { return app->mainPanel().MenuItem(QString::fromLatin1(name)); }
    std::string status(int panel) { return app->mainPanel().statusText(panel); }
    // The panel's text is read whole at the window's opening size, its end
    // (what was or was not done) too.
    ::testing::AssertionResult shownWhole(int panel)
    {
        const platform::StatusBarPanels& bar = *app->mainPanel().StatusBar1();
        const int needed = QFontMetrics(bar.font()).horizontalAdvance(QString::fromStdString(status(panel)));
        const int room = bar.panelWidth(panel) - 8;
        if (needed < room)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "\"" << status(panel) << "\" needs " << needed << " pixels, panel " << panel << " has " << room;
    }

    platform::VirtualClock clock;
    test::CallbackEventPump pump;
    platform::ScriptedDialogService dialogs;
    platform::EmulatedUsbBackend backend;
    testing_support::SimPortBench ports;
    test::SerialChipPeer peer;
    // Holds the port open for the fixture's whole life, so it stays in use while the commands run.
    std::shared_ptr<platform::SerialPort> heldByAnother;
    // Declared last so it is destroyed before the peer, the ports and the services it was given.
    std::unique_ptr<BenchApplication> app;
};

TEST_P(SerialLinkCommandsTest, EachCommandSaysWhyItWasNotSentAndChangesNothing)
{
    const Situation& situation = GetParam();
    leaveTheLinkWithoutAPort(situation.how);
    // An ASSERT inside the helper returns only from the helper, so the test has to stop here
    // itself.
    if (HasFatalFailure())
        return;
    if (situation.how != NoPort::NeverChosen) {
        EXPECT_EQ(status(0), situation.choiceSaid);
        EXPECT_TRUE(shownWhole(0));
    }
    EXPECT_FALSE(chip().ChipLink.Opened);
    EXPECT_EQ(chip().ChipLink.Port, nullptr) << "the port chosen before is not used any more";

    // When the keypad opens, its modal runner types 4 then 2. The RAM grid is filled first, then a
    // press on cell (3, 1) selects address 2, and the double-click opens the keypad.
    const std::pair<const char*, std::function<void()>> keypadWrite{"register write on the RAM panel", [this] {
        app->forms().QmPopSelHex->setModalRunner([](TQmPopSelHex& k) {
            k.ENumKeyPress('4');
            k.ENumKeyPress('2');
        });
        ram().DataUpdate(true);
        ram().SGDMouseDown(ram().CellRect(3, 1).center()); // address 2
        ram().SGDDblClick();
    }};
    struct Command {
        const char* what;
        std::function<void()> run;
        const char* said;
    };
    // The first three commands report that no serial port is open. ADC-Temp and the ADC panel
    // buttons report that they belong to other links, even though the adapter is open.
    const Command commands[] = {
        {keypadWrite.first, keypadWrite.second, kStatusNoSerialPort},
        {"Read RAM", [this] { menu("Menu_ReadRAM")->trigger(); }, kStatusNoSerialPort},
        {"Catch ADC", [this] { anx().CatchADC->click(); }, kStatusNoSerialPort},
        {"ADC-Temp", [this] { anx().BADC->click(); }, kStatusQm7200LinkOnly},
        {"ADCRead", [this] { adc().BADCRead->click(); }, kStatusAdapterLinkOnly},
        {"continuous reading", [this] { adc().BRDADC->click(); }, kStatusAdapterLinkOnly},
        {"TempRead", [this] { adc().BTempRead->click(); }, kStatusAdapterLinkOnly},
    };
    // These baselines are taken once. Since every command must send nothing, the counts must still
    // match after each pass.
    const int handshakes = peer.chip.handshakes;
    const std::size_t frames = peer.chip.frames.size();
    // Drops the scan's traffic from SetUp, so the empty-wire check covers only the commands.
    backend.clearWire();
    for (const Command& command : commands) {
        SCOPED_TRACE(command.what);
        // Each pass re-seeds its markers, and any one that changes shows the command acted.
        // Clearing panel 0 makes sure the text read afterwards was written by this command, not by
        // the one before.
        chip().RegImage.fill(0x5A);
        adc().TXADC->setText(QStringLiteral("before"));
        anx().MemoryF->SetSampleText(0, QStringLiteral("kept"));
        app->mainPanel().setStatusText(0, "");
        app->mainPanel().setStatusText(2, "panel 2");
        const int pumps = pump.count;

        command.run();

        EXPECT_EQ(status(0), command.said);
        EXPECT_TRUE(shownWhole(0));
        EXPECT_EQ(pump.count, pumps) << "it ends at once";
        EXPECT_EQ(status(2), "panel 2");
        EXPECT_EQ(chip().RegImage[2], 0x5A);
        EXPECT_EQ(chip().RegImage[0x3C], 0x5A);
        EXPECT_EQ(adc().TXADC->text().toStdString(), "before");
        EXPECT_FALSE(state().Acq.AdcContinuous);
        EXPECT_EQ(adc().BRDADC->text().toStdString(), "STOP");
        EXPECT_EQ(anx().GridCellText(0).toStdString(), "kept");
        EXPECT_TRUE(anx().Stopped());
        EXPECT_FALSE(app->mainPanel().StatusBar1()->gaugeVisible());
        EXPECT_EQ(peer.chip.handshakes, handshakes) << "nothing reached the chip on COM1";
        EXPECT_EQ(peer.chip.frames.size(), frames);
        EXPECT_TRUE(backend.wire().empty()) << "nothing went to the adapter";
        EXPECT_TRUE(chip().UsbDev.Opened);
    }
}

// COM16 (the longest name) held by another program, chosen for the chip link
// and for each instrument: the text says so whole in its panel.
class HeldPortTextTest : public SerialLinkCommandsTest {};

// Uses the fixture's SetUp, with RS232 chosen and the adapter open, but calls no GetParam.
TEST_F(HeldPortTextTest, IsSaidWholeForTheLinkAndEachInstrument)
{
    ports.link(16, nullptr);
    heldByAnother = platform::openSerialDevice(ports.pairs[16]->slavePath());
    ASSERT_NE(heldByAnother, nullptr);
    struct Choice {
        const char* what;
        std::function<void()> choose;
        int panel;
        const char* said;
    };
    // Index 15 of each list is COM16. The chip link reports in panel 0, and the instruments report
    // in panel 1.
    const Choice choices[] = {
        {"chip link", [this] { choose(option().TXCOM, 15); }, 0, "Uart  not  found (COM16 in use)"},
        {"calibrator",
         [this] {
             option().FlukeCOM->setCurrentIndex(15);
             option().FlukeSelect->click();
         },
         1, "Fluke Uart  not  found (COM16 in use)"},
        {"power supply",
         [this] {
             option().PowerCOM->setCurrentIndex(15);
             option().PowerSelect->click();
         },
         1, "Power Supply Uart  not  found (COM16 in use)"},
        {"chamber",
         [this] {
             option().ChamberCOM->setCurrentIndex(15);
             option().ChamberSelect->click();
         },
         1, "Chamber Uart  not  found (COM16 in use)"},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.what);
        c.choose();
        EXPECT_EQ(status(c.panel), c.said);
        EXPECT_TRUE(shownWhole(c.panel));
    }
}

// googletest test names allow only letters, digits and underscores, so the labels, which contain
// spaces, cannot be used. Each enum value is mapped to a name instead.
INSTANTIATE_TEST_SUITE_P(NoPort, SerialLinkCommandsTest,
    ::testing::Values(Situation{"no port chosen", NoPort::NeverChosen, ""},
        Situation{"an absent port chosen after COM1", NoPort::AbsentChosen, "Uart  not  found"},
        Situation{"a port another program holds chosen after COM1", NoPort::HeldChosen,
            "Uart  not  found (COM2 in use)"}),
    [](const ::testing::TestParamInfo<Situation>& info) {
        switch (info.param.how) {
        case NoPort::NeverChosen: return std::string("NeverChosen");
        case NoPort::AbsentChosen: return std::string("AbsentChosen");
        default: return std::string("HeldChosen");
        }
    });

} // namespace
} // namespace qm::bench
