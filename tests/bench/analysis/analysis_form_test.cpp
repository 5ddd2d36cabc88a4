// The analysis form as a user drives it: opened from the main window's menu,
// capturing over the emulated USB adapter (QM7200 link) or a pseudo-terminal
// chip (RS232 link), switching to the chart, exporting, and stopping.
#include "bench/analysis/analysis_form.h"

#include "bench/analysis/sample_grid.h"
#include "bench/files/settings_file.h"
#include "bench/forms/qm_up.h"
#include "bench/panels/ram_panel.h"
#include "bench/widgets/time_chart.h"
#include "platform/qt/status_bar_panels.h"
#include "platform/serial_port.h"
#include "tests/bench/app/emulated_bench_app_fixture.h"
#include "tests/support/fifo_peer.h"
#include "tests/support/serial_chip_port.h"
#include "tools/sim/pty_pair.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace qm::bench {
namespace {

using testing_support::EmulatedBenchApp;
using testing_support::fileBytes;
using testing_support::putFileBytes;
using platform::ScriptedDialogService;

// Resolution list indices are the bit count minus 8, with divisor 2^(24 - bits). Points list index
// n gives 32 × 2^n samples, so 3 gives 256 and 11 gives 65536.
constexpr int kScale24 = 16;      // "24" bits: divisor 1
constexpr int kScale22 = 14;      // "22" bits: divisor 4
constexpr int kPoints256 = 3;     // "256"
constexpr int kPoints65536 = 11;  // "65536"

// Splits output at CR LF. A tail without CR LF is kept with the marker "<no CR LF>", so an
// unterminated last line fails any comparison. "a\r\nb" gives {"a", "b<no CR LF>"}, while text
// ending in CR LF gives no empty last entry.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// Every test starts connected on the emulated adapter link, with the analysis form opened from the
// main menu.
class AnalysisFormTest : public EmulatedBenchApp {
protected:
    void SetUp() override
    {
        startConnectedOnQm7200Link();
        // A fatal assertion during the start leaves no form to open.
        if (HasFatalFailure())
            return;
        // The form is opened through its menu action, as a user would open it.
        menu("Menu_ReadAdc")->trigger();
        // Time passes while the windows handle their events.
        pump.handler = [this] { clock.advance(3); };
    }
    TAnxADC& form() { return *forms().AnxADC; }
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so it is emitted
    // by hand to run the form's reaction to a user's choice.
    void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    std::string panel(QLabel* label) { return label->text().toStdString(); }
    std::string status(int p) { return main().statusText(p); }

    // The save dialog's answer is queued before the click, so the scripted dialog service returns
    // this path; the written file's bytes are then read back.
    std::string exportBytes()
    {
        const auto path = folder.file("out.CSV");
        dialogs.queueSaveFile(QString::fromStdString(path.string()));
        form().SaveData->click();
        return fileBytes(path);
    }
};

TEST_F(AnalysisFormTest, CatchFillsGridAndFiguresThenChartAndExportFollow)
{
    ASSERT_FALSE(form().isHidden());
    choose(form().NPointIndex, kPoints256);
    choose(form().TXScale, kScale22);
    // Index 3 gives 256 samples, and index 14 (22 bits) gives a divisor of 2^(24 - 22) = 4.
    EXPECT_EQ(state().Acq.SampleCount, 256);
    EXPECT_EQ(state().Acq.ShiftDivisor, 4);
    EXPECT_EQ(forms().WeightCAL->TXScale->currentIndex(), kScale22); // copied quietly
    // One header row plus 256 / 16 = 16 data rows. The row labels count in hex, so the last data
    // row is 000F, and the last column label is 0F.
    EXPECT_EQ(form().MemoryF->RowCount(), 17);
    EXPECT_EQ(form().MemoryF->Cells(0, 16).toStdString(), "000F");
    EXPECT_EQ(form().MemoryF->Cells(16, 0).toStdString(), "0F");

    // Conversion k reads 4000 + 4 * (k mod 5): shifted values 1000 to 1004.
    backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(4000 + 4 * (k % 5)); };
    // The click returns only when the capture has ended, so every check below sees the finished
    // capture.
    form().CatchADC->click();

    EXPECT_TRUE(form().Stopped());
    EXPECT_EQ(form().KeptCount(), 256);
    EXPECT_EQ(backend.chip().conversionMode, 0); // the stream was ended
    EXPECT_EQ(status(2), "Read Compelete");
    // The first 13 records of a capture are dropped: sample 0 is conversion 13.
    EXPECT_EQ(form().GridCellText(0).toStdString(), std::to_string(1000 + 13 % 5));
    // Sample 255 is conversion 268, and 268 mod 5 = 3, so it also reads 1003.
    EXPECT_EQ(form().GridCellText(255).toStdString(), std::to_string(1000 + (255 + 13) % 5));
    for (QLabel* p : {form().TXENOB, form().TXVRMS, form().TXNFREE, form().TXOffset, form().TXVPP, form().TXNrms})
        EXPECT_FALSE(p->text().isEmpty()) << p->objectName().toStdString();
    // 51 rounds of 3, 4, 0, 1, 2 and one more 3: the mean is 1000 + 513 / 256.
    EXPECT_EQ(panel(form().TXOffset), "1002.00");
    // As 22 - log2(4) = 20.
    EXPECT_EQ(panel(form().TXNFREE), "20.00"); // 22 bits, Vpp 4 counts
    // The menu and the export button are enabled again once the capture is over.
    EXPECT_TRUE(menu("Menu_ReadAdc")->isEnabled());
    EXPECT_TRUE(form().SaveData->isEnabled());

    form().ShowChart->click();
    EXPECT_TRUE(form().ChartShown());
    EXPECT_TRUE(form().MemoryF->isHidden());
    // While the chart shows, the button offers the way back to the values.
    EXPECT_EQ(form().ShowChart->text().toStdString(), kShowValuesCaption);
    EXPECT_EQ(form().Chart1->title().toStdString(), kChartTitle);
    ASSERT_EQ(form().Chart1->points().size(), 256u);
    // Chart point 1 is sample 1, that is conversion 14: 1000 + 4.
    EXPECT_EQ(form().Chart1->points()[1].y(), 1000 + 14 % 5);
    EXPECT_GT(form().Chart1->bottomMaximum(), 0.0);
    EXPECT_EQ(form().Chart1->bottomTitle().toStdString(), kChartBottomTitle);
    form().ShowChart->click();
    EXPECT_FALSE(form().ChartShown());
    EXPECT_EQ(form().ShowChart->text().toStdString(), kShowChartCaption);

    const auto lines = Lines(exportBytes());
    // Sixteen lines of 16 samples, then the header line and the figures line.
    ASSERT_EQ(lines.size(), 18u);
    std::ostringstream first;
    for (int i = 0; i < 16; ++i)
        first << 1000 + (i + 13) % 5 << ", ";
    EXPECT_EQ(lines[0], first.str());
    EXPECT_EQ(lines[16], "\xA5\xAD\xA7\xA1\xAD\xC8, VPP(nV), RMS Noise(nV), Enob, VPP(count), RMS Noise(count), Noise Free");
    // The dialog was offered QmADC.CSV in the folder as its default name.
    EXPECT_EQ(dialogs.calls().back().file.fileName.toStdString(), folder.file("QmADC.CSV").string());
}

// The worked examples of the statistics, byte for byte through the export:
// reference 1.2 V, 24 bits, gain 1.
TEST_F(AnalysisFormTest, WorkedExamplesComeOutOfTheExportByteForByte)
{
    // 32 samples make two sample lines, so with the header and the figures the export has four
    // lines.
    choose(form().NPointIndex, 0); // 32 samples: two sample lines
    choose(form().TXScale, kScale24);
    struct Case {
        const char* name;
        std::function<std::int32_t(std::uint64_t)> wave;
        std::string sampleLine;
        std::string figures;
    } cases[] = {
        {"all samples equal", [](std::uint64_t) { return 1000; },
         "1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, ",
         // mean, Vpp 1 count = Vref / FS, RMS 0, ENOB = bits, Vpp 1, RMS 0, noise-free = bits
         "1000.00,143.05,0.00,24.00,1.00,0.00,24.00"},
        {"RMS of one count", [](std::uint64_t k) { return k % 2 == 0 ? -8 : -6; },
         "-8, -6, -8, -6, -8, -6, -8, -6, -8, -6, -8, -6, -8, -6, -8, -6, ",
         // 1.2e9 / 2^23 = 143.051147 nV per count; Vpp 2 counts
         "-7.00,286.10,143.05,24.00,2.00,1.00,23.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so both captures begin from the same conversion.
        backend.chip().conversions = 1; // record 13 of the capture is then odd
        backend.chip().adcWave = c.wave;
        form().CatchADC->click();
        const auto lines = Lines(exportBytes());
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], c.sampleLine);
        EXPECT_EQ(lines[1], c.sampleLine);
        // lines[2], the header, is left to the other tests.
        EXPECT_EQ(lines[3], c.figures);
    }
}

TEST_F(AnalysisFormTest, TemperatureBoxShowsTheMeanTimes256AndKeepsTheShiftedMeanInTheSlot)
{
    choose(form().NPointIndex, 0);
    choose(form().TXScale, kScale24);
    form().ChTemper->setChecked(true);
    backend.chip().temperatureWave = [](std::uint64_t) { return std::uint16_t{0xFFFE}; }; // -2
    backend.chip().adcWave = [](std::uint64_t) { return 0; };
    form().CatchADC->click();
    EXPECT_EQ(backend.chip().conversionMode, 0);
    // The grid shows the temperature value itself.
    EXPECT_EQ(form().GridCellText(0).toStdString(), "-2");
    // -2 × 256 = -512.
    EXPECT_EQ(panel(form().TXOffset), "-512.00");
    // The result slot keeps the mean before that scaling.
    EXPECT_EQ(chip().ResultSlots[4], -2.0);
}

TEST_F(AnalysisFormTest, AdcTempCaptureAlternatesCellsAndExportsTheFirstKeptCount)
{
    choose(form().NPointIndex, 0);
    choose(form().TXScale, kScale24);
    backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(100 + k % 3); };
    backend.chip().temperatureWave = [](std::uint64_t) { return std::uint16_t{7}; };
    // This button captures conversions and temperatures in turn, so each kept sample fills two
    // cells.
    form().BADC->click();
    EXPECT_EQ(form().KeptCount(), 32);
    // Header plus four rows of 16: 32 ADC values and 32 temperature values interleave over 64
    // cells.
    EXPECT_EQ(form().MemoryF->RowCount(), 5);
    // Nine pairs are dropped: pair 0 is conversion 9.
    EXPECT_EQ(form().GridCellText(0).toStdString(), "100");
    EXPECT_EQ(form().GridCellText(1).toStdString(), "7");
    EXPECT_EQ(form().GridCellText(2).toStdString(), "101");
    EXPECT_EQ(chip().ResultSlots[16], 24.0); // constant temperature: its ENOB is 24
    EXPECT_EQ(chip().ResultSlots[19], 24.0);
    const auto lines = Lines(exportBytes());
    ASSERT_EQ(lines.size(), 4u); // 32 cells: 16 pairs
    EXPECT_EQ(lines[0], "100, 7, 101, 7, 102, 7, 100, 7, 101, 7, 102, 7, 100, 7, 101, 7, ");
    // The temperature test's sample file takes the two channels apart.
    const std::vector<double> adc = form().AdcChannelSamples();
    const std::vector<double> temp = form().TempChannelSamples();
    ASSERT_EQ(adc.size(), 32u);
    ASSERT_EQ(temp.size(), 32u);
    // The extra parentheses keep the braces' commas from splitting the macro's arguments.
    EXPECT_EQ((std::vector<double>(adc.begin(), adc.begin() + 4)), (std::vector<double>{100, 101, 102, 100}));
    EXPECT_EQ(temp[31], 7.0);
}

// "Save to CSV" onto what is not a file, or onto a disk that fills: refused
// at once, the user told why, and whatever was there kept whole.
TEST_F(AnalysisFormTest, AnExportThatCannotBeWrittenKeepsWhatWasThereAndSaysWhy)
{
    choose(form().NPointIndex, 0);
    choose(form().TXScale, kScale24);
    backend.chip().conversions = 1;
    backend.chip().adcWave = [](std::uint64_t) { return 1000; };
    form().CatchADC->click();
    ASSERT_EQ(form().KeptCount(), 32);
    // A FIFO whose reader side the test holds; opened() is checked at the end to show that the
    // export never opened it.
    test::FifoPeer fifo(folder.file("fifo.CSV"), test::FifoPeer::Side::Reader);
    ASSERT_TRUE(fifo.created());
    const auto earlier = folder.file("QmADC.CSV");
    // A file already under the export's default name, which must survive a failed export.
    std::ofstream(earlier, std::ios::binary) << "the last run's figures\r\n";
    // A file the user keeps a second name of is rewritten where it lies.
    const auto linked = folder.file("run1.CSV");
    std::ofstream(linked, std::ios::binary) << "the first run's figures\r\n";
    std::filesystem::create_hard_link(linked, folder.file("run1-kept.CSV"));

    const UnwritableExport targets[] = {
        {folder.file("fifo.CSV"), 0, "is not a regular file"},
        {earlier, 100, "Cannot write"}, // the disk fills part way
        {linked, 100, "Cannot write"},
    };
    for (const UnwritableExport& target : targets) {
        SCOPED_TRACE(target.path);
        // Whatever refusedExportMessage reports for the attempt must also be what status panel 2
        // shows.
        const std::string said = refusedExportMessage(target, [&] { form().SaveData->click(); });
        EXPECT_EQ(status(2), said);
    }
    EXPECT_FALSE(fifo.opened());
    EXPECT_EQ(fileBytes(earlier), "the last run's figures\r\n");
    EXPECT_EQ(fileBytes(linked), "the first run's figures\r\n");
    EXPECT_EQ(fileBytes(folder.file("run1-kept.CSV")), "the first run's figures\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path(); // no copy left behind
}

TEST_F(AnalysisFormTest, SecondClickStopsAndPanelClicksMeanwhileAreRefused)
{
    // 65536 samples keep the capture running long past the twentieth pump.
    choose(form().NPointIndex, kPoints65536);
    choose(form().TXScale, kScale24);
    backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(k % 9); };
    int pumps = 0;
    bool writeDuringCapture = true;
    bool menuDisabledDuringCapture = false;
    // On the twentieth pump the capture is still waiting. The handler records the state of the
    // menu and the export button, tries a register write from the chip panel and clicks again to
    // stop.
    pump.handler = [&] {
        clock.advance(3);
        if (++pumps != 20)
            return;
        menuDisabledDuringCapture = !menu("Menu_ReadAdc")->isEnabled() && !form().SaveData->isEnabled();
        // A click on a chip panel while the capture waits sends nothing.
        writeDuringCapture = forms().QmUp->WriteByte(0, 0x12);
        form().CatchADC->click(); // the stop
    };
    // Frames sent from here on belong to the capture.
    const auto framesBefore = backend.commandFrames().size();
    form().CatchADC->click();
    EXPECT_TRUE(form().Stopped());
    EXPECT_FALSE(writeDuringCapture);
    EXPECT_TRUE(menuDisabledDuringCapture);
    EXPECT_EQ(main().StatusBar1()->panelText(0).toStdString(), kStatusLinkBusy);
    EXPECT_EQ(status(2), "Read Error !!!!!");
    EXPECT_GT(form().KeptCount(), 0);
    // Stopped early: some samples were kept, but fewer than asked for.
    EXPECT_LT(form().KeptCount(), 65536);
    EXPECT_FALSE(main().StatusBar1()->gaugeVisible());
    for (std::size_t i = framesBefore; i < backend.commandFrames().size(); ++i)
        EXPECT_EQ(backend.commandFrames()[i][0], 0xC4); // no register write slipped in
    EXPECT_TRUE(menu("Menu_ReadAdc")->isEnabled());
    // The next click starts a new capture.
    pump.handler = [this] { clock.advance(3); };
    // Index 0 asks for 32 samples, so this second capture runs to completion.
    choose(form().NPointIndex, 0);
    form().CatchADC->click();
    EXPECT_EQ(form().KeptCount(), 32);
    EXPECT_EQ(status(2), "Read Compelete");
}

// A stopped capture keeps a count that is rarely a multiple of 16: the export
// writes the whole lines only, each of 16 values, and drops the rest.
TEST_F(AnalysisFormTest, ExportAfterAStoppedCaptureDropsThePartialLastLine)
{
    choose(form().NPointIndex, kPoints65536);
    choose(form().TXScale, kScale24);
    backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(k); };
    int pumps = 0;
    pump.handler = [&] {
        clock.advance(3);
        if (++pumps == 20)
            form().CatchADC->click(); // the stop
    };
    form().CatchADC->click();
    pump.handler = [this] { clock.advance(3); };
    const int kept = form().KeptCount();
    ASSERT_EQ(status(2), "Read Error !!!!!");
    // The test needs a partial line; if the stop landed on a multiple of 16, there would be
    // nothing to check.
    ASSERT_NE(kept % 16, 0) << "the stop must leave a partial line";

    const auto lines = Lines(exportBytes());
    // Whole lines plus the header and the figures: 300 kept samples give 18 sample lines with the
    // last 12 samples dropped, 20 lines in all.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kept / 16 + 2));
    // The last whole line holds cells (kept/16 - 1) × 16 up to kept/16 × 16 - 1.
    const std::string& last = lines[static_cast<std::size_t>(kept / 16 - 1)];
    std::ostringstream expected;
    for (int i = (kept / 16 - 1) * 16; i < (kept / 16) * 16; ++i)
        expected << form().GridCellText(i).toStdString() << ", ";
    EXPECT_EQ(last, expected.str());
    // The header follows the last whole line directly; its first six bytes are compared.
    EXPECT_EQ(lines[static_cast<std::size_t>(kept / 16)].substr(0, 6), "\xA5\xAD\xA7\xA1\xAD\xC8");
}

TEST_F(AnalysisFormTest, CaptureOnAnAdapterThatFailsEndsAndLeavesTheFormIdle)
{
    choose(form().NPointIndex, kPoints256);
    choose(form().TXScale, kScale24);
    backend.chip().adcWave = [](std::uint64_t) { return 5; };
    int reports = 0;
    // The fourth frame that starts with these two bytes is answered with a failed read; every
    // other frame passes.
    backend.faultFor = [&](std::span<const std::uint8_t> frame) {
        if (frame.size() >= 2 && frame[0] == 0xC4 && frame[1] == 0x04 && ++reports == 4)
            return platform::TransferFault::FailRead;
        return platform::TransferFault::None;
    };
    form().CatchADC->click(); // nobody clicks stop: the capture must end by itself
    // The failure closes the adapter.
    EXPECT_FALSE(chip().UsbDev.Opened);
    EXPECT_EQ(status(2), "Read Error !!!!!");
    EXPECT_TRUE(form().Stopped()); // idle: the next click starts, not stops
    // Live charting is off again.
    EXPECT_FALSE(state().Acq.ChartLive);
    EXPECT_FALSE(main().StatusBar1()->gaugeVisible());
}

TEST_F(AnalysisFormTest, LiveChartIsRedrawnByTheChipLinkTimerWhileCapturing)
{
    choose(form().NPointIndex, kPoints65536);
    choose(form().TXScale, kScale24);
    backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(k % 4); };
    std::size_t charted = 0;
    int pumps = 0;
    pump.handler = [&] {
        clock.advance(3);
        // At pump 30, mid-capture, the chip link timer is run 26 times and the chart's point count
        // is recorded before the stop.
        if (++pumps == 30) {
            for (int t = 0; t < 26; ++t)
                forms().QmUp->Timer1Timer();
            charted = form().Chart1->points().size();
            form().CatchADC->click();
        }
    };
    form().CatchADC->click();
    // More than one point shows that the timer drew samples while the capture ran.
    EXPECT_GT(charted, 1u);
    EXPECT_EQ(form().Chart1->title().toStdString(), kChartTitle);
}

TEST_F(AnalysisFormTest, WaitTriggerPumpsForTheSecondsAndShowsThem)
{
    std::vector<std::string> seen;
    pump.handler = [&] {
        // Each pump moves the clock 250 ms and records what status panel 2 shows.
        clock.advance(250);
        seen.push_back(status(2));
    };
    const auto before = clock.nowMs();
    form().WaitTRIGER(2);
    // The wait took longer than its 2 seconds of simulated time.
    EXPECT_GT(clock.nowMs() - before, 2000);
    EXPECT_EQ(status(2), "2");
    ASSERT_FALSE(seen.empty());
}

TEST_F(AnalysisFormTest, TriggerSetsBitTwoOfRegister240OnTheSpecialLink)
{
    // The trigger write is exercised on the special link.
    chip().InterfaceKind = kLinkSpecial;
    backend.chip().memory[240] = 0x41;
    EXPECT_TRUE(form().TMPTRIGER(0));
    // 0x41 | 0x04 = 0x45: bit two is set and the other bits are kept.
    EXPECT_EQ(backend.chip().memory[240], 0x45);
    form().ClrTMP();
    // ClrTMP empties the grid.
    EXPECT_EQ(form().GridCellText(0).toStdString(), "");
}

TEST_F(AnalysisFormTest, SettingsGroupsReachTheFormAndComeBackOnClose)
{
    // Index 5 is 1024 samples and index 12 is 20 bits; restart() must bring every choice back from
    // the settings file.
    choose(form().NPointIndex, 5);
    choose(form().TXScale, 12);
    form().CFunADC->setCurrentIndex(2);
    form().ComFun->setCurrentIndex(1);
    forms().WeightCAL->ADShift->setCurrentIndex(7);
    form().EREFV->setText(QStringLiteral("2.5"));
    form().CMAVR->setCurrentIndex(3);
    form().EGv->setText(QStringLiteral("321"));
    form().ChTemper->setChecked(true);
    form().CalReference = 4444;
    form().CalReading = 333;
    restart();
    EXPECT_EQ(form().NPointIndex->currentIndex(), 5);
    EXPECT_EQ(state().Acq.SampleCount, 1024);
    EXPECT_EQ(form().TXScale->currentIndex(), 12);
    EXPECT_EQ(forms().WeightCAL->TXScale->currentIndex(), 12);
    EXPECT_EQ(state().Acq.ResolutionBits, 20);
    // 2^(24 - 20) = 16.
    EXPECT_EQ(state().Acq.ShiftDivisor, 16);
    // 1024 / 16 = 64 data rows plus the header.
    EXPECT_EQ(form().MemoryF->RowCount(), 65);
    EXPECT_EQ(form().CFunADC->currentIndex(), 2);
    EXPECT_EQ(form().ComFun->currentIndex(), 1);
    EXPECT_EQ(forms().WeightCAL->ADShift->currentIndex(), 7);
    EXPECT_EQ(form().EREFV->text().toStdString(), "2.5");
    EXPECT_EQ(form().CMAVR->currentIndex(), 3);
    EXPECT_EQ(form().EGv->text().toStdString(), "321");
    EXPECT_TRUE(form().ChTemper->isChecked());
    EXPECT_EQ(form().CalReference, 4444);
    EXPECT_EQ(form().CalReading, 333);
    EXPECT_TRUE(form().Stopped());
    EXPECT_FALSE(form().ChartShown());
}

// The fixture's start is a first start: no settings file yet.
TEST_F(AnalysisFormTest, FirstStartShowsTheItemInUseInEveryListAndWritesThemToTheSettingsFile)
{
    // Nothing is stored yet, so each list shows the item in use: 256 samples, 24 bits, averaging
    // 1.
    EXPECT_EQ(form().NPointIndex->currentText(), "256");
    EXPECT_EQ(state().Acq.SampleCount, 256);
    EXPECT_EQ(form().TXScale->currentText(), "24");
    EXPECT_EQ(state().Acq.ShiftDivisor, 1);
    EXPECT_EQ(state().Acq.ResolutionBits, 24);
    EXPECT_EQ(forms().WeightCAL->TXScale->currentText(), "24");
    EXPECT_EQ(form().CMAVR->currentText(), "1");
    EXPECT_EQ(form().CFunADC->currentText(), "Free");
    EXPECT_EQ(form().ComFun->currentText(), "Scale");
    EXPECT_EQ(form().MemoryF->RowCount(), 17);

    // The settings file is CR LF text; a missing terminator would show as a marked last line.
    const auto lines = Lines(fileBytes(settingsPath()));
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[12], "   3  16"); // group 4: "256", "24"
    EXPECT_EQ(lines[14], "   0");     // group 5: "Free"
    EXPECT_EQ(lines[23], "   0");     // group 12: "1"

    backend.chip().adcWave = [](std::uint64_t) { return 7; };
    form().CatchADC->click();
    EXPECT_EQ(form().KeptCount(), 256);
    // The capture uses the 256 samples that the list shows.
    EXPECT_EQ(form().GridCellText(255).toStdString(), "7");
}

TEST_F(AnalysisFormTest, StoredItemsTheListsDoNotHaveOrACountStartUpRaisesShowTheItemInUse)
{
    struct Case {
        const char* name;
        int points;      // group 4
        int scale;
        int function;    // group 5
        int averaging;   // group 12
        const char* pointsShown;
        const char* scaleShown;
    } cases[] = {
        {"no items, as a first start wrote them before", -1, -1, -1, -1, "256", "24"},
        {"items past the lists", 12, 17, 4, 6, "256", "24"},
        {"32 samples, raised to 256 at start-up", 0, 12, 1, 2, "256", "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only these four items are set; the others keep the QmSettings defaults.
        QmSettings stored;
        stored.NPointIndex = c.points;
        stored.ScaleIndex = c.scale;
        stored.CFunADCIndex = c.function;
        stored.AvrIndex = c.averaging;
        // Closing and dropping the application before writing the file makes start() a fresh start
        // that reads it.
        closeMain();
        app.reset();
        putFileBytes(settingsPath(), WriteSettingsText(stored));
        start();
        EXPECT_EQ(form().NPointIndex->currentText().toStdString(), c.pointsShown);
        // Every case ends at 256 samples, whether the stored index was unset, past the list or 32
        // samples.
        EXPECT_EQ(state().Acq.SampleCount, 256);
        EXPECT_EQ(form().MemoryF->RowCount(), 17);
        EXPECT_EQ(form().TXScale->currentText().toStdString(), c.scaleShown);
        // The resolution in use matches the text shown, for example 20 for the stored index 12.
        EXPECT_EQ(state().Acq.ResolutionBits, form().TXScale->currentText().toInt());
        EXPECT_GE(form().CFunADC->currentIndex(), 0);
        EXPECT_GE(form().CMAVR->currentIndex(), 0);
    }
}

// At the size the form opens with, a 24-bit value with two decimals (after
// averaging) is shown whole in the form's own font.
TEST_F(AnalysisFormTest, GridShowsEveryValueWholeAtTheOpeningSize)
{
    // Values near -812348, shown with two decimals after averaging, are the widest text the grid
    // must hold.
    backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(-812345 - k % 7); };
    form().CatchADC->click();
    choose(form().CMAVR, 2); // "4": block means such as -812346.75
    // "-812346.75" is ten characters.
    ASSERT_EQ(form().GridCellText(0).size(), 10);

    SampleGrid& grid = *form().MemoryF;
    EXPECT_EQ(grid.font(), form().font());
    EXPECT_EQ(grid.textElideMode(), Qt::ElideRight) << "a value too wide is cut visibly";
    // The item view leaves the focus frame's margin and a pixel on each side.
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    const QFontMetrics metrics(grid.font());
    // The header row and four data rows are checked in every column.
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < SampleGridModel::kColumns; ++col) {
            const QString text = grid.Cells(col, row);
            ASSERT_LE(metrics.horizontalAdvance(text) + margins, grid.columnWidth(col)) << text.toStdString();
        }
}

TEST_F(AnalysisFormTest, RegisterWritesAreRememberedInTheSetTheComFunChoiceNames)
{
    chip().InterfaceKind = kLinkSpecial;
    form().ComFun->setCurrentIndex(1); // "DMM"
    ASSERT_TRUE(forms().QmUp->WriteByte(61, 0x3C));
    ASSERT_TRUE(forms().QmUp->WriteByte(48, 0x11));
    EXPECT_EQ(state().Acq.DmmRegSet[1], 0x3C);
    EXPECT_EQ(state().Acq.DmmRegSet[5], 0x11);
    EXPECT_EQ(state().Acq.ScaleRegSet[1], 0);
}

TEST_F(AnalysisFormTest, ResizeKeepsTheMinimumAndPlacesGridAndChartBelowTheFigures)
{
    // 300 × 100 is below the form's minimum.
    form().resize(300, 100);
    form().FormResize();
    EXPECT_GE(form().width(), TAnxADC::kMinWidth);
    EXPECT_GE(form().height(), TAnxADC::kMinHeight);
    form().resize(900, 600);
    // The grid and the chart occupy the same rectangle, one shown at a time, 50 pixels down below
    // the figures.
    EXPECT_EQ(form().MemoryF->geometry(), form().Chart1->geometry());
    EXPECT_EQ(form().MemoryF->y(), 50);
    // Each of the 17 columns gets an equal share of the width left after 35 pixels.
    EXPECT_EQ(form().MemoryF->DefaultColWidth(), (form().MemoryF->width() - 35) / 17);
}

TEST_F(AnalysisFormTest, DownloadRegKeepsTheLinkBusyWhileItLetsEventsRun)
{
    testing_support::putFileBytes(folder.file("Register.txt"), "  20\r\n   1\r\n   2\r\n");
    testing_support::putFileBytes(folder.file("Delay.txt"), "     7\r\n     8\r\n");
    std::vector<bool> writes;
    // Each event pump during the download tries a register write and notes whether it went
    // through.
    pump.handler = [&] { writes.push_back(forms().QmUp->WriteByte(0, 0x12)); };
    menu("DownloadReg1")->trigger();
    ASSERT_FALSE(writes.empty());
    for (bool written : writes)
        EXPECT_FALSE(written);
    // The probe is removed, so the last write is tried only once, outside any download.
    pump.handler = nullptr;
    EXPECT_TRUE(forms().QmUp->WriteByte(0, 0x12)); // free again afterwards
}

// The RS232 link: the chip on a pseudo-terminal streams its conversions.
class AnalysisFormRs232Test : public AnalysisFormTest {
protected:
    void SetUp() override
    {
        AnalysisFormTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        // The slave path of the pseudo-terminal pair is opened as a serial device.
        auto inner = platform::openSerialDevice(pty.slavePath(), &error);
        ASSERT_NE(inner, nullptr) << error;
        DevcRS232& link = chip().ChipLink;
        // SyncedPeerPort wraps that port together with the pair and the peer chip.
        link.Port = std::make_shared<qm::test::SyncedPeerPort>(inner, pty, peer);
        link.Handle = link.Port->handle();
        link.Opened = true;
        // From here on the form talks over this link.
        chip().InterfaceKind = kLinkRs232;
    }
    // Members are built before SetUp runs, so the pair and the peer exist when the port is opened.
    qm::tools::PtyPair pty;
    qm::tools::SerialChip peer;
};

TEST_F(AnalysisFormRs232Test, CatchOverTheSerialChipKeepsRecordsAfterTheFirstSix)
{
    choose(form().NPointIndex, 0);
    choose(form().TXScale, kScale24);
    peer.chip.adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(k) - 20; };
    form().CatchADC->click();
    EXPECT_EQ(status(2), "Read Compelete");
    EXPECT_EQ(form().KeptCount(), 32);
    // The wave is k - 20 and the first six records are dropped: conversion 6 gives -14 and
    // conversion 37 gives 17.
    EXPECT_EQ(form().GridCellText(0).toStdString(), "-14");
    EXPECT_EQ(form().GridCellText(31).toStdString(), "17");
    EXPECT_EQ(peer.chip.memory[240] & 0x02, 0); // the stream bit is cleared again
    EXPECT_FALSE(form().TXENOB->text().isEmpty());
    const auto lines = Lines(exportBytes());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "-14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, ");
}

// The chip goes away mid-capture: the capture fails at once, and the
// figures that follow take the gain from the image instead of asking the
// silent chip for it (three handshakes and their 4 s pauses a register),
// so that the windows answer again within moments.
TEST_F(AnalysisFormRs232Test, ChipThatVanishesMidCaptureHoldsTheWindowsNoLonger)
{
    choose(form().NPointIndex, kPoints256);
    choose(form().TXScale, kScale24);
    peer.chip.adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(k % 3); };
    // Gain register values in the image, read instead of asking the vanished chip.
    chip().RegImage[60] = 0x02; // PGA x1
    chip().RegImage[61] = 0x00;
    std::int64_t goneAt = -1;
    int pumps = 0;
    pump.handler = [&] {
        clock.advance(3);
        // The chip vanishes at pump 5, early in a 256-sample capture, and the time is noted.
        if (++pumps == 5) {
            peer.vanished = true;
            goneAt = clock.nowMs();
        }
    };
    form().CatchADC->click();
    ASSERT_GE(goneAt, 0);
    EXPECT_EQ(status(2), "Read Error !!!!!");
    // Under one second of simulated time passes from the vanishing to the click's return.
    EXPECT_LT(clock.nowMs() - goneAt, 1000) << "the click's handler returned late";
    EXPECT_EQ(peer.bytesWhileVanished, 1u) << "only the handshake that found the chip gone";
    EXPECT_TRUE(form().Stopped());
    EXPECT_GT(form().KeptCount(), 0);
    EXPECT_FALSE(form().TXENOB->text().isEmpty()) << "the samples kept still get their figures";
}

// Every reference text that is no usable voltage is taken as 0 is: the
// figures are those of 1.2 V, and the status bar says so, after an averaging
// too. A chip whose codes swing 2 counts gives a peak-to-peak of 286.10 nV
// at 1.2 V; one that swings over the whole range, at 100 V, figures of 15
// characters, shown whole.
struct ReferenceCase {
    const char* name;
    const char* text;
    bool fullSwing;
    const char* vpp;    // "Vp-p Noise"
    const char* status; // status panel 2
};
// Names each parameter in failure output.
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class AnalysisReferenceTest : public AnalysisFormRs232Test, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(AnalysisReferenceTest, FiguresUseTheReferenceOr1Point2VoltsAndSaySo)
{
    const ReferenceCase& c = GetParam();
    choose(form().NPointIndex, 0);
    choose(form().TXScale, kScale24);
    peer.chip.memory[60] = 0x02; // gain 1
    // Full swing alternates the lowest and the highest 24-bit codes, a spread of 16777215 counts.
    if (c.fullSwing)
        peer.chip.adcWave = [](std::uint64_t k) { return k % 2 == 0 ? -8388608 : 8388607; };
    else
        peer.chip.adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(1000 + k % 3); };
    form().EREFV->setText(QString::fromLatin1(c.text));

    form().CatchADC->click();

    ASSERT_EQ(form().KeptCount(), 32);
    EXPECT_EQ(status(2), c.status);
    // 2.4 V doubles the 1.2 V figure: 2 × 286.10 = 572.20 nV.
    EXPECT_EQ(panel(form().TXVPP), c.vpp);
    EXPECT_EQ(panel(form().TXENOB).empty(), false);
    // Every figure whole in its panel.
    for (QLabel* p : {form().TXENOB, form().TXVRMS, form().TXNFREE, form().TXOffset, form().TXVPP, form().TXNrms})
        EXPECT_LE(QFontMetrics(p->font()).horizontalAdvance(p->text()), p->contentsRect().width())
            << p->objectName().toStdString() << " " << p->text().toStdString();
    // The export carries the same figure.
    const auto lines = Lines(exportBytes());
    ASSERT_EQ(lines.size(), 4u);
    // The figures line's second field, after the mean, is the peak-to-peak value.
    EXPECT_EQ(lines[3].substr(lines[3].find(',') + 1, std::string(c.vpp).size()), c.vpp);

    choose(form().CMAVR, 1); // "Avr. Times" 2
    // After an averaging, the panel keeps only the 1.2 V notice when the reference was replaced.
    const bool replaced = std::string(c.status).find("1.2 V") != std::string::npos;
    EXPECT_EQ(status(2), replaced ? "Ref Volt 1.2 V used" : c.status);
}

// At 100 V full swing, 1e11 / 2^23 × 16777215 = 199999988079.07 nV. 1000 V is replaced by 1.2 V,
// giving 1.2e9 / 2^23 × 16777215 = 2399999856.95.
INSTANTIATE_TEST_SUITE_P(Texts, AnalysisReferenceTest,
    ::testing::Values(ReferenceCase{"Given", "2.4", false, "572.20", "Read Compelete"},
        ReferenceCase{"Zero", "0", false, "286.10", "Read Compelete; Ref Volt 1.2 V used"},
        ReferenceCase{"Negative", "-1", false, "286.10", "Read Compelete; Ref Volt 1.2 V used"},
        ReferenceCase{"Letters", "abc", false, "286.10", "Read Compelete; Ref Volt 1.2 V used"},
        ReferenceCase{"Empty", "", false, "286.10", "Read Compelete; Ref Volt 1.2 V used"},
        ReferenceCase{"Huge", "99999999999", false, "286.10",
            "Read Compelete; Ref Volt 1.2 V used"},
        ReferenceCase{"HundredVoltsFullSwing", "100", true, "199999988079.07", "Read Compelete"},
        ReferenceCase{"KilovoltFullSwing", "1000", true, "2399999856.95", "Read Compelete; Ref Volt 1.2 V used"}),
    [](const auto& info) { return std::string(info.param.name); });

// A capture that kept no sample (the chip gone before its first record)
// shows no figures, and its figures in the export and the result slots are
// empty: nothing computed from nothing is taken for a measurement.
TEST_F(AnalysisFormRs232Test, CaptureThatKeptNothingShowsAndStoresNoFigures)
{
    choose(form().NPointIndex, 0);
    choose(form().TXScale, kScale24);
    peer.chip.adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(k % 3); };
    form().CatchADC->click();
    // A good capture first fills the panels, so the empty panels below show that they were
    // cleared.
    ASSERT_FALSE(panel(form().TXENOB).empty());

    // The chip is gone before the first record of the next capture.
    peer.vanished = true;
    form().CatchADC->click();

    EXPECT_EQ(form().KeptCount(), 0);
    EXPECT_EQ(status(2), "Read Error !!!!!");
    for (QLabel* p : {form().TXENOB, form().TXVRMS, form().TXNFREE, form().TXOffset, form().TXVPP, form().TXNrms})
        EXPECT_EQ(p->text().toStdString(), "") << p->objectName().toStdString();
    // The figure slots hold NaN, not zero.
    for (int slot : {4, 6, 7, 8, 9, 10, 11})
        EXPECT_TRUE(std::isnan(chip().ResultSlots[slot])) << slot;
    const auto lines = Lines(exportBytes());
    ASSERT_EQ(lines.size(), 2u);
    // Only the header and an empty figures line of seven empty fields.
    EXPECT_EQ(lines[1], ",,,,,,");
}

} // namespace
} // namespace qm::bench
