// The README's walk-throughs with the chip simulator, as the user does them:
// the simulated chip behind ports/COM1 on the RS232 link, the link kind and
// port chosen on the options form, an ADC noise measurement from "ENOB Test"
// saved to CSV, and a bench run of the temperature test that captures over
// the same link. The figures asserted here are the ones the README gives.
#include "bench/analysis/analysis_form.h"
#include "bench/app/bench_application.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/qt/string_grid.h"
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
}

} // namespace
} // namespace qm::bench
