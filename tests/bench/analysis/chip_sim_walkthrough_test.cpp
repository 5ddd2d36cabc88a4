// The README's walk-throughs with the chip simulator, as the user does them:
// the simulated chip behind ports/COM1 on the RS232 link, the link kind and
// port chosen on the options form, an ADC noise measurement from "ENOB Test"
// saved to CSV, and a bench run of the temperature test that captures over
// the same link. The figures asserted here are the ones the README gives.
// Last, the main window closed while such a capture or run goes on.
#include "bench/analysis/analysis_form.h"
#include "bench/app/bench_application.h"
#include "bench/link/chip_link.h"
#include "bench/link/usb_transport.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/qt/string_grid.h"
#include "platform/serial_port.h"
#include "platform/text_file.h"
#include "tests/bench/app/emulated_bench_app_fixture.h"
#include "tests/bench/link/port_probes_fixture.h"
#include "tests/support/serial_chip_port.h"
#include "tools/sim/simulated_chip.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

namespace qm::bench {
namespace {

using testing_support::fileBytes;

// The README's chip: chip_sim --level 812345 --sigma 4 (seed 1).
tools::AdcSignalSettings ReadmeSignal()
{
    tools::AdcSignalSettings s;
    s.level = 812345;
    s.sigma = 4;
    return s;
}

std::vector<std::string> CsvLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.size() - (!line.empty() && line.back() == '\r')));
    return lines;
}

class ChipSimWalkthrough : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(QM_SHIPPED_INCLUDE_DIR, ports.folder.path() / "INCLUDE",
            std::filesystem::copy_options::recursive);
        tools::PrepareSimulatedChip(peer.chip, ReadmeSignal());
        peer.chip.recordsPerPoll = tools::SerialChip::kMaxRecordsWaiting;
        ports.link(1, &peer);
        ports.link(3, &calibrator);
        ports.link(4, &power);
        app = std::make_unique<BenchApplication>(BenchServices{clock, pump, dialogs, ports.programFolder()},
            std::make_unique<testing_support::EmulatedAdapterFactory>(backend));
        app->Start();
        option().UsePortProbes(std::make_unique<testing_support::SimPortProbes>(app->context(), ports));
        pump.handler = [this] { clock.advance(3); };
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
    // "Option" -> "Setup": "RS232" under "Communication", then "COM1".
    void chooseSerialLinkOnCom1()
    {
        choose(option().SelLPT, kLinkRs232);
        choose(option().TXCOM, 0);
    }
    TOption& option() { return *app->forms().Option; }
    TAnxADC& analysis() { return *app->forms().AnxADC; }
    TTMP& tmp() { return *app->forms().TMP; }
    QAction* menu(const char* name) { return app->mainPanel().MenuItem(QString::fromLatin1(name)); }
    std::string status(int panel) { return app->mainPanel().statusText(panel); }
    std::string panel(QLabel* label) { return label->text().toStdString(); }

    platform::VirtualClock clock;
    test::CallbackEventPump pump;
    platform::ScriptedDialogService dialogs;
    platform::EmulatedUsbBackend backend; // no adapter plugged in
    testing_support::SimPortBench ports;
    test::SerialChipPeer peer;
    test::SimCalibrator calibrator;
    test::SimPowerSupply power;
    std::unique_ptr<BenchApplication> app;
};

TEST_F(ChipSimWalkthrough, AdcNoiseMeasurementGivesTheReadmeFigures)
{
    chooseSerialLinkOnCom1();
    EXPECT_EQ(status(0), "RS232 COM1 , Baud = 9600, Pariyt = None");
    EXPECT_EQ(app->context().state.ChipState.InterfaceKind, kLinkRs232);

    menu("Menu_ReadAdc")->trigger();
    choose(analysis().NPointIndex, 7); // "4096"
    ASSERT_EQ(analysis().TXScale->currentText(), "24");
    ASSERT_EQ(analysis().EREFV->text(), "1.2");
    analysis().CatchADC->click();

    EXPECT_EQ(status(2), "Read Compelete");
    EXPECT_EQ(analysis().KeptCount(), 4096);
    EXPECT_EQ(panel(analysis().TXENOB), "22.00");
    EXPECT_EQ(panel(analysis().TXNFREE), "18.96");
    EXPECT_EQ(panel(analysis().TXOffset), "812345.03");
    EXPECT_EQ(panel(analysis().TXVPP), "4720.69");
    EXPECT_EQ(panel(analysis().TXNrms), "570.87");

    const auto saved = ports.folder.path() / "QmADC.CSV";
    dialogs.queueSaveFile(QString::fromStdString(saved.string()));
    analysis().SaveData->click();
    const auto lines = CsvLines(fileBytes(saved));
    ASSERT_EQ(lines.size(), 4096u / 16 + 2);
    EXPECT_EQ(lines[0].substr(0, 8), analysis().GridCellText(0).toStdString() + ", ");
    EXPECT_EQ(lines[257], "812345.03,4720.69,570.87,22.00,33.00,3.99,18.96");
}

TEST_F(ChipSimWalkthrough, TemperatureBenchRunCapturesOverTheSerialLink)
{
    chooseSerialLinkOnCom1();
    option().FlukeCOM->setCurrentIndex(2);
    option().FlukeSelect->click();
    option().PowerCOM->setCurrentIndex(3);
    option().PowerSelect->click();

    menu("Regist")->trigger();
    tmp().ETempCount->setText("2");
    tmp().ETMPBG->setText("25");
    tmp().ETMPScale->setText("5");
    tmp().TMPCNTSET->click();
    tmp().EModenum->setText("3");
    tmp().EModenumEnter();
    platform::StringGrid& registers = *tmp().RegChg;
    registers.SetCells(1, 0, "40");
    for (int k = 1; k <= 3; ++k)
        registers.SetCells(1, k, QString::number(k));
    app->forms().FLUKE->FlukeGd->SetCells(1, 1, "1");
    app->forms().FLUKE->FlukeGd->SetCells(2, 1, "OUT 100 mV ,0 Hz");
    app->forms().FPower->PowerGd->SetCells(1, 1, "1");
    app->forms().FPower->PowerGd->SetCells(2, 1, "VOLT 1.0");
    tmp().TTest->click();

    EXPECT_EQ(peer.chip.chip.memory[0x40], 3) << "the last step's register value";
    EXPECT_NE(peer.chip.chip.memory[240] & 0x04, 0) << "the trigger bit";
    const auto lines = CsvLines(fileBytes(ports.folder.path() / "QmTEMPB.CSV"));
    ASSERT_EQ(lines.size(), 2u + 2 * 3);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // step, mean, ...: the mean is the simulated level.
        const double mean = std::atof(lines[i].substr(lines[i].find(", ") + 2).c_str());
        EXPECT_NEAR(mean, 812345.0, 1.0);
    }
    EXPECT_NEAR(tmp().TMPData->Cells(1, 1).toDouble(), 812345.0, 1.0) << "the result grid shows the first mean";
    // Nothing was sent to the adapter the serial link does without, and
    // nothing says so; the run ends as a good one.
    for (int p = 0; p < 3; ++p) {
        EXPECT_NE(status(p), kStatusNoAdapter) << "panel " << p;
        EXPECT_NE(status(p), kStatusUsbNotConnected) << "panel " << p;
    }
    EXPECT_EQ(status(1), "T-Test finished: 2 temperatures, 3 steps");
    EXPECT_EQ(status(2), "STBY") << "the calibrator's answer to its standby";
    EXPECT_TRUE(dialogs.calls().empty());
}

// The same run without a calibrator chosen (its table filled all the same):
// nothing is said of it, at the end nor on the way.
TEST_F(ChipSimWalkthrough, TemperatureBenchRunWithoutACalibratorSaysNothingOfIt)
{
    chooseSerialLinkOnCom1();
    menu("Regist")->trigger();
    tmp().ETempCount->setText("1");
    tmp().TMPCNTSET->click();
    tmp().EModenum->setText("2");
    tmp().EModenumEnter();
    tmp().RegChg->SetCells(1, 0, "40");
    tmp().RegChg->SetCells(1, 1, "1");
    app->forms().FLUKE->FlukeGd->SetCells(1, 1, "1");
    app->forms().FLUKE->FlukeGd->SetCells(2, 1, "OUT 100 mV ,0 Hz");
    std::vector<std::string> panel2;
    pump.handler = [&] {
        clock.advance(3);
        if (panel2.empty() || panel2.back() != status(2))
            panel2.push_back(status(2));
    };

    tmp().TTest->click();

    EXPECT_EQ(status(1), "T-Test finished: 1 temperatures, 1 steps");
    EXPECT_EQ(status(2), "Read Compelete; Ref Volt 1.2 V used") << "the last capture's status stands";
    for (const std::string& shown : panel2)
        EXPECT_EQ(shown.find("calibrator"), std::string::npos) << shown;
    for (int p = 0; p < 3; ++p) {
        EXPECT_NE(status(p), kStatusNoAdapter) << "panel " << p;
        EXPECT_NE(status(p), kStatusUsbNotConnected) << "panel " << p;
    }
    EXPECT_TRUE(dialogs.calls().empty());

    // "STBY" pressed now says why nothing was sent.
    tmp().Button4->click();
    EXPECT_EQ(status(2), kNoCalibratorText);
    EXPECT_TRUE(calibrator.lines.empty());
}

// The user closes the main window while a long operation runs. The operation
// must end at once, as on a termination signal, so that the program can end
// and free the port.
class CloseDuringWalkthrough : public ChipSimWalkthrough {
protected:
    void SetUp() override
    {
        ChipSimWalkthrough::SetUp();
        QObject::connect(&app->mainPanel(), &TMainPanel::mainClosed, [this] { ++mainClosed; });
        chooseSerialLinkOnCom1();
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

    int mainClosed = 0;
    std::int64_t closedAtMs = -1;
};

TEST_F(CloseDuringWalkthrough, ACaptureEndsTheSettingsAreSavedAndThePortIsFreed)
{
    menu("Menu_ReadAdc")->trigger();
    choose(analysis().NPointIndex, 11); // "65536": a minute of conversions
    closeMainWhen([this] { return analysis().KeptCount() >= 1000; });

    analysis().CatchADC->click();

    ASSERT_GE(closedAtMs, 0) << "the capture never got going";
    EXPECT_EQ(mainClosed, 1);
    EXPECT_LT(analysis().KeptCount(), 2000) << "the capture went on after the close";
    EXPECT_LT(clock.nowMs() - closedAtMs, 1000) << "the capture ended only " << clock.nowMs() - closedAtMs
                                                << " ms after the close";
    EXPECT_NE(status(2), "Read Compelete");
    // The close wrote the settings as they stood: 65536 samples (list item 11).
    const auto lines = platform::splitTextLines(fileBytes(ports.folder.path() / "QmADC.cfg"));
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(lines[0], "QM720x ENOB V1.3");
    EXPECT_EQ(lines[12].substr(0, 4), "  11") << "group 4: sample-count item, resolution item";

    endProgram();
    EXPECT_TRUE(portFree()) << "a second start could not open COM1";
}

TEST_F(CloseDuringWalkthrough, ABenchRunEndsAfterItsStepWithItsClosingSteps)
{
    option().FlukeCOM->setCurrentIndex(2); // COM3
    option().FlukeSelect->click();
    menu("Regist")->trigger();
    tmp().ETempCount->setText("2");
    tmp().TMPCNTSET->click();
    tmp().EModenum->setText("3");
    tmp().EModenumEnter();
    tmp().RegChg->SetCells(1, 0, "40");
    for (int k = 1; k <= 3; ++k)
        tmp().RegChg->SetCells(1, k, QString::number(k));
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
