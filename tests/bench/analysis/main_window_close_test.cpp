// Closing the main window while a long operation runs: the simulated chip
// streams behind ports/COM1 (a pseudo-terminal), the user starts a capture or
// a bench run of the temperature test from the menus and closes the window
// meanwhile. The operation must end at once, as on a termination signal, so
// that the program can end and free the port.
#include "bench/analysis/analysis_form.h"
#include "bench/app/bench_application.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/qt/string_grid.h"
#include "platform/serial_port.h"
#include "platform/text_file.h"
#include "tests/bench/app/emulated_bench_app_fixture.h"
#include "tests/bench/link/port_probes_fixture.h"
#include "tools/sim/simulated_chip.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace qm::bench {
namespace {

using testing_support::fileBytes;

class ChipPeer final : public test::SimInstrument {
public:
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes) override { return chip.feed(bytes); }
    tools::SerialChip chip;
};

class MainWindowCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(QM_SHIPPED_INCLUDE_DIR, ports.folder.path() / "INCLUDE",
            std::filesystem::copy_options::recursive);
        tools::AdcSignalSettings signal;
        signal.level = 812345;
        signal.sigma = 4;
        tools::PrepareSimulatedChip(peer.chip, signal);
        peer.chip.recordsPerPoll = tools::SerialChip::kMaxRecordsWaiting;
        ports.link(1, &peer);
        ports.link(3, &calibrator);
        app = std::make_unique<BenchApplication>(BenchServices{clock, pump, dialogs, ports.programFolder()},
            std::make_unique<testing_support::EmulatedAdapterFactory>(backend));
        app->Start();
        option().UsePortProbes(std::make_unique<testing_support::SimPortProbes>(app->context(), ports));
        QObject::connect(&app->mainPanel(), &TMainPanel::mainClosed, [this] { ++mainClosed; });
        // "Option" -> "Setup": "RS232", then "COM1".
        choose(option().SelLPT, kLinkRs232);
        choose(option().TXCOM, 0);
    }
    void TearDown() override
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void choose(QComboBox* list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Closes the main window from the pump once `when` holds, as a click on
    // the window's close button would arrive between two rounds.
    void closeMainWhen(std::function<bool()> when)
    {
        pump.handler = [this, when] {
            clock.advance(3);
            if (closedAtMs < 0 && when()) {
                closedAtMs = clock.nowMs();
                app->mainPanel().close();
            }
        };
    }
    std::vector<std::string> settingsLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : platform::splitTextLines(fileBytes(ports.folder.path() / "QmADC.cfg")))
            lines.push_back(line);
        return lines;
    }
    // What main() does once the event loop has returned, and the process's end.
    void endProgram()
    {
        app->Shutdown();
        app.reset();
    }
    bool portFree()
    {
        std::string why;
        return platform::openSerialDevice(ports.linkPath(1).string(), &why) != nullptr;
    }

    TOption& option() { return *app->forms().Option; }
    TAnxADC& analysis() { return *app->forms().AnxADC; }
    TTMP& tmp() { return *app->forms().TMP; }
    QAction* menu(const char* name) { return app->mainPanel().MenuItem(QString::fromLatin1(name)); }

    platform::VirtualClock clock;
    test::CallbackEventPump pump;
    platform::ScriptedDialogService dialogs;
    platform::EmulatedUsbBackend backend;
    testing_support::SimPortBench ports;
    ChipPeer peer;
    test::SimCalibrator calibrator;
    std::unique_ptr<BenchApplication> app;
    int mainClosed = 0;
    std::int64_t closedAtMs = -1;
};

TEST_F(MainWindowCloseTest, ClosingDuringACaptureEndsItSavesTheSettingsAndFreesThePort)
{
    menu("Menu_ReadAdc")->trigger();
    choose(analysis().NPointIndex, 11); // "65536": a minute of conversions
    closeMainWhen([this] { return analysis().KeptCount() >= 1000; });

    analysis().CatchADC->click();

    ASSERT_GE(closedAtMs, 0) << "the capture never got going";
    EXPECT_EQ(mainClosed, 1);
    EXPECT_LT(analysis().KeptCount(), 2000) << "the capture went on after the close";
    EXPECT_LT(clock.nowMs() - closedAtMs, 1000) << "the capture ended only "
                                                << clock.nowMs() - closedAtMs << " ms after the close";
    EXPECT_NE(app->mainPanel().statusText(2), "Read Compelete");
    // The close wrote the settings as they stood: 65536 samples (list item 11).
    const auto lines = settingsLines();
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(lines[0], "QM720x ENOB V1.3");
    EXPECT_EQ(lines[12].substr(0, 4), "  11") << "group 4: sample-count item, resolution item";

    endProgram();
    EXPECT_TRUE(portFree()) << "a second start could not open COM1";
}

TEST_F(MainWindowCloseTest, ClosingDuringABenchRunEndsItWithItsClosingSteps)
{
    option().FlukeCOM->setCurrentIndex(2); // COM3
    option().FlukeSelect->click();
    menu("Regist")->trigger();
    tmp().ETempCount->setText("2");
    tmp().TMPCNTSET->click();
    tmp().EModenum->setText("3");
    tmp().EModenumEnter();
    for (int k = 1; k <= 3; ++k)
        tmp().RegChg->SetCells(1, k, QString::number(k));
    tmp().RegChg->SetCells(1, 0, "40");
    choose(analysis().NPointIndex, 11); // each step a long capture
    closeMainWhen([this] { return analysis().KeptCount() >= 1000; });
    const std::size_t linesBefore = calibrator.lines.size();

    tmp().TTest->click();

    ASSERT_GE(closedAtMs, 0) << "the run never reached its first capture";
    EXPECT_EQ(mainClosed, 1);
    EXPECT_LT(clock.nowMs() - closedAtMs, 1000) << "the run ended only " << clock.nowMs() - closedAtMs
                                                << " ms after the close";
    EXPECT_EQ(peer.chip.chip.memory[0x40], 1) << "no step after the first";
    // The closing steps: the run file written, the calibrator put to standby.
    EXPECT_TRUE(std::filesystem::exists(ports.folder.path() / "QmTEMPA.CSV"));
    ASSERT_GT(calibrator.lines.size(), linesBefore);
    EXPECT_EQ(calibrator.lines.back(), "STBY");
    EXPECT_TRUE(tmp().TTest->isEnabled());

    endProgram();
    EXPECT_TRUE(portFree());
}

} // namespace
} // namespace qm::bench
