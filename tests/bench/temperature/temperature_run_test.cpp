// Temperature runs of the whole program against simulated instruments on
// pseudo-terminals and the emulated adapter, in virtual time: the frames each
// instrument received, in order, and the result files, byte for byte.
#include "platform/close_request.h"
#include "platform/text_file.h"
#include "tests/bench/temperature/result_file_titles.h"
#include "tests/bench/temperature/temperature_run_fixture.h"

#include <cstdio>
#include <fstream>

namespace qm::bench::testing_support {
namespace {

const std::string& kFigureTitles = kBig5FigureTitles;

// The figures the scripted capture number c leaves.
std::string figures(int c)
{
    char text[160];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f", c * 1.5, c * 10.0, c * 2.0,
        15 + c / 4.0, c * 3.0, c / 2.0, 12 + c / 4.0);
    return text;
}
// A step not measured: its cells are empty, its fields all there.
const std::string kNoFigures = ", , , , , , ";

// The threshold goes with the figures of a measured step.
std::string withThreshold(const std::string& stepFigures)
{
    return stepFigures + (stepFigures == kNoFigures ? "," : ",500");
}

// Run and summary files of two plan rows (25 and 35 degrees) and three
// steps, from the figures of each (row, step) in order; a plan row never
// reached has no temperature and humidity either.
std::string runFile(const std::vector<std::string>& stepFigures, const char* first = "25.00, 0.00",
    const char* second = "35.00, 0.00")
{
    std::string out
        = ", , , Test #0, , , \r\n" + kBig5Temperature + ", " + kBig5Humidity + ",  ," + kFigureTitles + "\r\n";
    for (int i = 0; i < 6; ++i)
        out += std::string(i < 3 ? first : second) + ", " + std::to_string(i % 3 + 1) + ", "
            + withThreshold(stepFigures[static_cast<std::size_t>(i)]) + "\r\n";
    return out;
}
std::string summaryFile(const std::vector<std::string>& stepFigures)
{
    std::string out = "Test #0, , , \r\n ," + kFigureTitles + "\r\n";
    for (int i = 0; i < 6; ++i)
        out += std::to_string(i % 3 + 1) + ", " + withThreshold(stepFigures[static_cast<std::size_t>(i)]) + "\r\n";
    return out;
}
// The summary file with both channels after six scripted captures.
std::string wideSummaryFile()
{
    std::string out = "Test #0, , , \r\n" + kBig5AdcTempTitles + "\r\n";
    for (int c = 1; c <= 6; ++c) {
        out += std::to_string((c - 1) % 3 + 1) + ", " + figures(c);
        for (int slot : {12, 14, 15, 16, 17, 18, 19})
            out += ", " + std::to_string(slot * 10 + c) + ".00";
        out += "\r\n";
    }
    return out;
}
std::vector<std::string> capturedFigures()
{
    std::vector<std::string> out;
    for (int c = 1; c <= 6; ++c)
        out.push_back(figures(c));
    return out;
}

// What the calibrator and the power supply receive for one plan row: step 1
// has a calibrator and a power command, step 2 a power command that switches
// the output off (and a calibrator row without a step marker), step 3 the
// calibrator's standby. The supply answers nothing, so each query goes twice.
const std::vector<std::string> kCalibratorRow = {"STBY", "OUT 100 mV ,0 Hz", "OPER", "STBY", "STBY"};
const std::vector<std::string> kPowerRow = {"VOLT 1.0", "VOLT 1.0", "OUTP ON", "OUTP ON", "outp off", "outp off"};

template <class T>
std::vector<T> repeated(const std::vector<T>& row, int times, std::vector<T> tail = {})
{
    std::vector<T> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), row.begin(), row.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST_F(TemperatureRunTest, ChamberRunApproachesLeavesTheBandReentersAndMeasuresEveryRow)
{
    // 25 degrees: far, in the band, in, out again, then in for good.
    chamber.readings[250] = {200, 240, 245, 230, 250};
    chamber.readings[350] = {350};

    tmp().TBg->click();

    EXPECT_EQ(chamber.commandFrames(),
        (std::vector<std::string>{"01WSD,02,0102,00FA,0000", "01WSD,02,0106,0000,0032", "01WSD,01,0200,0000",
            "01WSD,01,0101,0001", "01WSD,02,0102,015E,0000", "01WSD,02,0106,0000,0032", "01WSD,01,0101,0004"}));
    EXPECT_EQ(calibrator.lines, repeated(kCalibratorRow, 2, {"STBY"}));
    EXPECT_EQ(power.commands, repeated(kPowerRow, 2));

    // The stability minute counts from the re-entry (the fifth read), not
    // from the first time the band was reached.
    int rowOneReads = 0;
    for (const std::string& frame : chamber.inner.frames) {
        if (frame.rfind("01WSD,02,0102,015E", 0) == 0)
            break;
        rowOneReads += frame.rfind("01RSD,02,0001", 0) == 0 ? 1 : 0;
    }
    ASSERT_GT(rowOneReads, 6);
    const auto& times = chamber.readTimes;
    const std::int64_t reentry = times[4];
    EXPECT_GT(times[static_cast<std::size_t>(rowOneReads - 1)] - reentry, 60000);
    EXPECT_LE(times[static_cast<std::size_t>(rowOneReads - 2)] - reentry, 60000);
    ASSERT_FALSE(analysis->clrTimes.empty());
    EXPECT_GT(analysis->clrTimes[0], times[static_cast<std::size_t>(rowOneReads - 1)]);

    // Each step triggers twice with the delay of its row (an empty delay
    // keeps the last one), then captures with its reference text.
    const std::vector<std::string> stepCalls = {"ClrTMP", "TMPTRIGER 0", "WaitTRIGER 3", "TMPTRIGER 0", "WaitTRIGER 3",
        "CatchACDCOM 2.5", "ClrTMP", "TMPTRIGER 0", "WaitTRIGER 3", "TMPTRIGER 0", "WaitTRIGER 3", "CatchACDCOM 1.2",
        "ClrTMP", "TMPTRIGER 0", "WaitTRIGER 1", "TMPTRIGER 0", "WaitTRIGER 1", "CatchACDCOM 3.3"};
    EXPECT_EQ(analysis->calls, repeated(stepCalls, 2));
    EXPECT_EQ(state().ChipState.RegImage[0x40], 0x33) << "the last step's register value reached the chip";

    EXPECT_EQ(file("QmTEMPA.CSV"), runFile(capturedFigures()));
    EXPECT_EQ(file("QmTEMPB.CSV"), summaryFile(capturedFigures()));
    EXPECT_FALSE(exists("QmTEMPBryMen.CSV")) << "only the ADC is measured";
    EXPECT_EQ(tmp().TMPData->Cells(3, 2), "9.00");
    EXPECT_EQ(tmp().TMPData->Cells(3, 0), "D - 3");
    EXPECT_TRUE(newMessages().empty());
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Begin finished: 2 temperatures, 3 steps");
    expectClosed();
}

TEST_F(TemperatureRunTest, BenchRunMeasuresEveryRowWithoutTheChamberAndWritesTheMeterFile)
{
    tmp().CADCBRY->setCurrentIndex(static_cast<int>(RunMeasure::AdcAndMeters));
    tmp().CHFULL->setChecked(true);

    tmp().TTest->click();

    EXPECT_EQ(chamber.commandFrames(), std::vector<std::string>{"01WSD,01,0101,0004"});
    EXPECT_EQ(chamber.presentValueReads(), 0);
    EXPECT_EQ(calibrator.lines, repeated(kCalibratorRow, 2, {"STBY"}));
    EXPECT_EQ(power.commands, repeated(kPowerRow, 2));
    EXPECT_EQ(analysis->captures, 6);
    EXPECT_EQ(file("QmTEMPA.CSV"), runFile(capturedFigures()));
    EXPECT_EQ(file("QmTEMPB.CSV"), summaryFile(capturedFigures()));

    // No meter port is ever opened: every reading stays empty.
    std::string meters = ", , ";
    for (int m = 0; m < 6; ++m)
        meters += ", Test #" + std::to_string(m) + ", , ";
    meters += "\r\n";
    for (int i = 0; i < 6; ++i) {
        meters += std::string(i < 3 ? "25.00" : "35.00") + ", 0.00, ";
        for (int m = 0; m < 6; ++m)
            meters += ", " + std::to_string(i % 3 + 1) + ", 0, ";
        meters += "\r\n";
    }
    EXPECT_EQ(file("QmTEMPBryMen.CSV"), meters);

    // One full sample file per step: the 40 grid samples give two lines of 16.
    std::string samples;
    for (int i = 0; i < 32; ++i)
        samples += std::to_string(i - 20) + ", " + (i % 16 == 15 ? "\r\n" : "");
    const std::string figureLine = "1.50,10.00,2.00,15.25,3.00,0.50,12.25,500\r\n";
    EXPECT_EQ(file("TEMP/QmTMP-0.CSV"), samples + kFigureTitles + "\r\n" + figureLine);
    EXPECT_TRUE(exists("TEMP/QmTMP-5.CSV"));
    EXPECT_FALSE(exists("TEMP/QmTMP-6.CSV"));
    EXPECT_EQ(tmp().Run().FileCounter, 6);
    EXPECT_TRUE(newMessages().empty());
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Test finished: 2 temperatures, 3 steps")
        << "not the last step's \"Channel - 2 , Step - 3\"";
    expectClosed();
}

TEST_F(TemperatureRunTest, StopInTheStabilityWaitEndsWithTheClosingSteps)
{
    chamber.readings[250] = {250};
    bool lockedWhileRunning = false;
    bool choicesOpen = false;
    pump.handler = [&] {
        if (app->mainPanel().statusText(2) != "00:00:10")
            return;
        lockedWhileRunning = !tmp().TBg->isEnabled() && !tmp().TTest->isEnabled() && !tmp().TMPCNTSET->isEnabled()
            && !tmp().EModenum->isEnabled() && !tmp().TMPGrid->isEnabled() && !tmp().RegChg->isEnabled()
            && !tmp().Edit2->isEnabled() && !app->forms().FLUKE->FlukeGd->isEnabled()
            && !app->forms().FPower->PowerGd->isEnabled();
        // The run choices stay open: the run reads them at every step.
        choicesOpen = tmp().PDlyT->isEnabled() && tmp().CADCBRY->isEnabled() && tmp().CHFULL->isEnabled()
            && tmp().FkNOINT->isEnabled() && tmp().ChADCTemp->isEnabled();
        tmp().TTest->click(); // a second run cannot start from a pumped event
        tmp().Button2->click();
    };

    tmp().TBg->click();

    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_TRUE(choicesOpen);
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Begin stopped");
    EXPECT_EQ(analysis->captures, 0);
    EXPECT_EQ(chamber.commandFrames(),
        (std::vector<std::string>{"01WSD,02,0102,00FA,0000", "01WSD,02,0106,0000,0032", "01WSD,01,0200,0000",
            "01WSD,01,0101,0001", "01WSD,01,0101,0004", "01WSD,01,0101,0004"}));
    EXPECT_EQ(calibrator.lines, std::vector<std::string>{"STBY"});
    EXPECT_EQ(file("QmTEMPA.CSV"), runFile(std::vector<std::string>(6, kNoFigures), ", ", ", "))
        << "nothing was measured";
    expectClosed();
}

// "Stop" during a step: the step finishes, the chamber is sent the next
// temperature's set points (the plan moves on before the run looks at the
// flag), then the closing steps stop it.
TEST_F(TemperatureRunTest, StopDuringAStepEndsTheRunAfterThatStep)
{
    chamber.readings[250] = {250};
    analysis->afterCapture = [&](int capture) {
        if (capture == 1)
            tmp().Button2->click();
    };

    tmp().TBg->click();

    EXPECT_EQ(analysis->captures, 1);
    EXPECT_EQ(chamber.commandFrames(),
        (std::vector<std::string>{"01WSD,02,0102,00FA,0000", "01WSD,02,0106,0000,0032", "01WSD,01,0200,0000",
            "01WSD,01,0101,0001", "01WSD,01,0101,0004", "01WSD,02,0102,015E,0000", "01WSD,02,0106,0000,0032",
            "01WSD,01,0101,0004"}));
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Begin stopped");
    EXPECT_TRUE(newMessages().empty());
    expectClosed();
}

TEST_F(TemperatureRunTest, StopIsObeyedWhileTheTemperatureSwingsAcrossTheBand)
{
    // In the band at one read, out at the next, for ten minutes.
    std::deque<int>& swing = chamber.readings[250];
    for (int i = 0; i < 600; ++i)
        swing.push_back(i % 2 == 0 ? 250 : 270);
    std::int64_t stopAt = -1;
    pump.handler = [&] {
        if (stopAt < 0 && chamber.readTimes.size() == 20) {
            stopAt = clock.nowMs();
            tmp().Button2->click();
        }
    };

    tmp().TBg->click();

    ASSERT_GE(stopAt, 0);
    int readsAfterStop = 0;
    for (std::int64_t t : chamber.readTimes)
        readsAfterStop += t > stopAt ? 1 : 0;
    EXPECT_LE(readsAfterStop, 2);
    EXPECT_EQ(analysis->captures, 0);
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Begin stopped");
    expectClosed();
}

TEST_F(TemperatureRunTest, CloseRequestInTheStabilityWaitEndsTheRunAsStopDoes)
{
    chamber.readings[250] = {250};
    platform::CloseRequest request;
    app->context().waits.setCloseRequest(&request);
    pump.handler = [&] {
        if (app->mainPanel().statusText(2) == "00:00:10")
            request.request();
    };

    tmp().TBg->click();

    EXPECT_EQ(analysis->captures, 0);
    EXPECT_TRUE(exists("QmTEMPA.CSV")) << "the run file is written however the run ends";
    expectClosed();
    app->context().waits.setCloseRequest(nullptr);
}

// ---- Faults ---------------------------------------------------------------

TEST_F(TemperatureRunTest, SilentChamberEndsTheRunWithAMessage)
{
    chamber.inner.silent = true;

    tmp().TBg->click();

    EXPECT_EQ(chamber.commandFrames(),
        (std::vector<std::string>{"01WSD,02,0102,00FA,0000", "01WSD,02,0102,00FA,0000", "01WSD,01,0101,0004"}))
        << "the set points are sent twice, the slopes never";
    ASSERT_EQ(newMessages().size(), 1u);
    EXPECT_TRUE(newMessages()[0].message.text.contains("set points"));
    EXPECT_EQ(analysis->captures, 0);
    expectClosed();
}

TEST_F(TemperatureRunTest, ErrorReplyToTheTemperatureReadIsNoReading)
{
    // Starts and "OK" where a good answer has them, but no words: before,
    // this read as 0 degrees and could pass for a stable chamber at 0.
    chamber.readAnswer = "01RSD,OK\r\n";
    tmp().ETMPBG->setText("0.0");
    tmp().TMPCNTSET->click();

    tmp().TBg->click();

    EXPECT_EQ(chamber.presentValueReads(), 2) << "read once more after a second";
    EXPECT_EQ(analysis->captures, 0);
    ASSERT_EQ(newMessages().size(), 1u);
    EXPECT_TRUE(newMessages()[0].message.text.contains("temperature"));
    expectClosed();
}

TEST_F(TemperatureRunTest, RefusedRunCommandIsToldInItsOwnBox)
{
    chamber.refusedWrites = {"01WSD,01,0101,0001"};

    tmp().TBg->click();

    EXPECT_EQ(chamber.commandFrames(),
        (std::vector<std::string>{"01WSD,02,0102,00FA,0000", "01WSD,02,0106,0000,0032", "01WSD,01,0200,0000",
            "01WSD,01,0101,0001", "01WSD,01,0200,0000", "01WSD,01,0101,0001", "01WSD,01,0101,0004"}))
        << "the run command is tried once more";
    ASSERT_EQ(newMessages().size(), 1u);
    EXPECT_EQ(newMessages()[0].message.text, "溫控廂 RUN ERROR!!!!!!!");
    EXPECT_EQ(newMessages()[0].message.buttons, platform::kButtonYes);
    EXPECT_EQ(chamber.presentValueReads(), 0);
    expectClosed();
}

TEST_F(TemperatureRunTest, AlternatingCaptureAndCalibratorLeftOperating)
{
    tmp().ChADCTemp->setChecked(true);
    tmp().FkNOINT->setChecked(true);
    tmp().PDlyT->setText("soon");
    tmp().CHFULL->setChecked(true);
    for (int i = 0; i < 17; ++i) {
        analysis->adcSamples.push_back(i - 8);
        analysis->tempSamples.push_back(1000 + i);
    }

    tmp().TTest->click();

    // The full sample file holds both channels of the pair capture, sixteen
    // to a line; the seventeenth sample of each is not written.
    const std::string sampleFile = file("TEMP/QmTMP-0.CSV");
    EXPECT_EQ(sampleFile.rfind("-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, \r\n", 0), 0u) << sampleFile;
    EXPECT_NE(sampleFile.find("\r\n1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, "
                              "1013, 1014, 1015, \r\nTemp-"),
        std::string::npos)
        << sampleFile;
    EXPECT_EQ(sampleFile.find("1016"), std::string::npos);

    EXPECT_EQ(analysis->calls[5], "CatchACDCOMSH 2.5");
    const std::vector<std::string> row = {"OUT 100 mV ,0 Hz", "OPER", "STBY"};
    EXPECT_EQ(calibrator.lines, repeated(row, 2, {"STBY"})) << "no standby before each step command";
    EXPECT_EQ(file("QmTEMPB.CSV"), wideSummaryFile());
    expectClosed();
}

// The user changes every run choice during the trigger wait of the first
// temperature's second step; each applies from its next use on.
TEST_F(TemperatureRunTest, RunChoicesChangedDuringARunApplyFromTheirNextUse)
{
    connectMeter0();
    for (int i = 0; i < 17; ++i) {
        analysis->adcSamples.push_back(i);
        analysis->tempSamples.push_back(500 + i);
    }
    const auto changed = actOnceWhile("Channel - 1 , Step - 2", [&] {
        tmp().CHFULL->click();
        tmp().FkNOINT->click();
        tmp().ChADCTemp->click();
        tmp().PDlyT->setText("50");
        tmp().CADCBRY->setCurrentIndex(static_cast<int>(RunMeasure::AdcAndMeters));
    });

    tmp().TTest->click();

    ASSERT_TRUE(*changed);
    std::vector<std::string> captures;
    for (const std::string& call : analysis->calls)
        if (call.rfind("Catch", 0) == 0)
            captures.push_back(call);
    EXPECT_EQ(captures, (std::vector<std::string>{"CatchACDCOM 2.5", "CatchACDCOMSH 1.2", "CatchACDCOMSH 3.3",
                            "CatchACDCOMSH 2.5", "CatchACDCOMSH 1.2", "CatchACDCOMSH 3.3"}))
        << "step 2 captures after its wait: both channels already";
    EXPECT_EQ(calibrator.lines, (std::vector<std::string>{"STBY", "OUT 100 mV ,0 Hz", "OPER", "STBY",
                                    "OUT 100 mV ,0 Hz", "OPER", "STBY", "STBY"}))
        << "no standby before the step commands from step 3 on";
    // Step 2 waited its 2000 ms after the power supply, the second
    // temperature's step 2 only 50.
    const auto fromLastPowerCommand = [&](std::int64_t t) {
        std::int64_t last = 0;
        for (std::int64_t w : timedPower.writeTimes)
            last = w < t ? w : last;
        return t - last;
    };
    const std::vector<std::int64_t>& clr = analysis->clrTimes;
    ASSERT_EQ(clr.size(), 6u);
    EXPECT_EQ(fromLastPowerCommand(clr[1]) - fromLastPowerCommand(clr[4]), 1950);
    // The meter read from step 2 on; step 1 did not.
    const std::vector<std::string> meterLines = platform::splitTextLines(file("QmTEMPBryMen.CSV"));
    ASSERT_EQ(meterLines.size(), 7u);
    EXPECT_EQ(meterLines[1].substr(0, 26), "25.00, 0.00, , 1, 0, , 1, ");
    EXPECT_EQ(meterLines[2].substr(0, 30), "25.00, 0.00, , 2, 1, DC V, 2, ");
    EXPECT_EQ(meterLines[6].substr(0, 30), "35.00, 0.00, , 3, 1, DC V, 3, ");

    // Full sample files from step 2 on, of the pair captures.
    std::string pairFile;
    for (int i = 0; i < 16; ++i)
        pairFile += std::to_string(i) + ", ";
    pairFile += "\r\n" + kBig5FigureTitles + "\r\n3.00,20.00,4.00,15.50,6.00,1.00,12.50,500\r\n";
    for (int i = 0; i < 16; ++i)
        pairFile += std::to_string(500 + i) + ", ";
    pairFile += "\r\n" + kBig5TempChannelTitles + "\r\n122.00,142.00,152.00,162.00,172.00,182.00,192.00\r\n";
    EXPECT_EQ(file("TEMP/QmTMP-0.CSV"), pairFile);
    EXPECT_TRUE(exists("TEMP/QmTMP-4.CSV"));
    EXPECT_FALSE(exists("TEMP/QmTMP-5.CSV"));
    EXPECT_EQ(file("QmTEMPB.CSV"), wideSummaryFile());
    EXPECT_TRUE(exists("QmTEMPBryMen.CSV"));
    expectClosed();
}

// A run whose user never selected the power supply.
class RunWithoutPowerSupplyTest : public TemperatureRunTest {
protected:
    RunWithoutPowerSupplyTest() { selectPowerSupply = false; }
};

// In the chamber run's first wait the user opens "Option" -> "Setup" and, in
// every instrument row, chooses another port and presses "Select": each is
// refused while the run holds the link, the row shows what it showed, the
// instrument's port record is left as the run found it (the supply is not
// opened under the run, on the port where it would answer) and the run's
// commands and files are those of a run nobody touched.
TEST_F(RunWithoutPowerSupplyTest, InstrumentPortChoicesAndSelectsDuringTheRunAreRefused)
{
    chamber.readings[250] = {250};
    chamber.readings[350] = {350};
    TOption& option = *app->forms().Option;
    struct Row {
        const char* what;
        QComboBox* list;
        QPushButton* select;
        DevcRS232& record;
        int otherCom;
    };
    const Row rows[] = {
        {"calibrator", option.FlukeCOM, option.FlukeSelect, state().FlukePort, kPowerCom},
        {"power supply", option.PowerCOM, option.PowerSelect, state().PowerPort, kPowerCom},
        {"chamber", option.ChamberCOM, option.ChamberSelect, state().ChamberPort, kFlukeCom},
    };
    struct Port {
        const platform::SerialPort* port;
        std::intptr_t handle;
        bool opened;
        std::string name;
        bool operator==(const Port&) const = default;
    };
    const auto portOf = [](const DevcRS232& r) { return Port{r.Port.get(), r.Handle, r.Opened, r.PortName}; };
    struct Seen {
        int shownBefore = -1;
        Port before;
        std::string choiceSaid, selectSaid;
        int shownAfterChoice = -1, shownAfterSelect = -1;
        std::string progressBefore, progressAfter;
        Port after;
    };
    std::vector<Seen> seen;
    const auto opened = inSetupAtFirstWait([&] {
        TMainPanel& panel = app->mainPanel();
        for (const Row& row : rows) {
            Seen s;
            s.shownBefore = row.list->currentIndex();
            s.before = portOf(row.record);
            s.progressBefore = panel.statusText(1);
            panel.setStatusText(0, "");
            row.list->setCurrentIndex(row.otherCom - 1);
            emit row.list->activated(row.otherCom - 1);
            s.choiceSaid = panel.statusText(0);
            s.shownAfterChoice = row.list->currentIndex();
            panel.setStatusText(0, "");
            row.select->click();
            s.selectSaid = panel.statusText(0);
            s.shownAfterSelect = row.list->currentIndex();
            s.progressAfter = panel.statusText(1);
            s.after = portOf(row.record);
            seen.push_back(s);
        }
    });

    tmp().TBg->click();

    ASSERT_TRUE(*opened);
    ASSERT_EQ(seen.size(), std::size(rows));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        const Seen& s = seen[i];
        EXPECT_EQ(s.choiceSaid, kStatusLinkBusy);
        EXPECT_EQ(s.selectSaid, kStatusLinkBusy);
        EXPECT_EQ(s.shownAfterChoice, s.shownBefore);
        EXPECT_EQ(s.shownAfterSelect, s.shownBefore);
        EXPECT_EQ(s.progressAfter, s.progressBefore) << "the run's panel is its own";
        EXPECT_TRUE(s.after == s.before);
        EXPECT_TRUE(portOf(rows[i].record) == s.before) << "the port the run found is the port it ended on";
    }
    EXPECT_FALSE(state().PowerPort.Opened);
    EXPECT_TRUE(power.commands.empty()) << "nothing reached the supply nobody selected";
    EXPECT_EQ(chamber.commandFrames(),
        (std::vector<std::string>{"01WSD,02,0102,00FA,0000", "01WSD,02,0106,0000,0032", "01WSD,01,0200,0000",
            "01WSD,01,0101,0001", "01WSD,02,0102,015E,0000", "01WSD,02,0106,0000,0032", "01WSD,01,0101,0004"}));
    EXPECT_EQ(calibrator.lines, repeated(kCalibratorRow, 2, {"STBY"}));
    EXPECT_EQ(analysis->captures, 6);
    EXPECT_EQ(file("QmTEMPA.CSV"), runFile(capturedFigures()));
    EXPECT_EQ(file("QmTEMPB.CSV"), summaryFile(capturedFigures()));
    EXPECT_TRUE(newMessages().empty());
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Begin finished: 2 temperatures, 3 steps");
    expectClosed();
}

TEST_F(TemperatureRunTest, SaveDataWritesWhatTheControlsAskForAtTheClick)
{
    tmp().TTest->click();
    ASSERT_FALSE(exists("QmTEMPBryMen.CSV"));
    ASSERT_EQ(file("QmTEMPB.CSV"), summaryFile(capturedFigures()));

    tmp().CADCBRY->setCurrentIndex(static_cast<int>(RunMeasure::AdcAndMeters));
    tmp().ChADCTemp->click();
    tmp().ENSave->click();

    EXPECT_EQ(file("QmTEMPB.CSV"), wideSummaryFile());
    EXPECT_TRUE(exists("QmTEMPBryMen.CSV"));
}

TEST_F(TemperatureRunTest, SilentCalibratorIsAskedTwicePerCommandAndTheRunGoesOn)
{
    calibrator.silent = true;

    tmp().TTest->click();

    const std::vector<std::string> row = {"STBY", "OUT 100 mV ,0 Hz", "STBY", "OUT 100 mV ,0 Hz", "OPER", "OPER",
        "STBY", "STBY", "STBY", "STBY"};
    EXPECT_EQ(calibrator.lines, repeated(row, 2, {"STBY"}));
    EXPECT_EQ(analysis->captures, 6);
    EXPECT_EQ(file("QmTEMPA.CSV"), runFile(capturedFigures()));
    EXPECT_EQ(app->mainPanel().statusText(2), kCalibratorSilentText);
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Test finished - see the message");
    // The steps it kept waiting at are named, after the warning that it may
    // still be operating.
    ASSERT_EQ(newMessages().size(), 1u);
    EXPECT_EQ(newMessages()[0].message.text.toStdString(),
        "The calibrator did not answer STBY: it may still be operating with its output on. Put it to standby at the "
        "instrument.\nThe calibrator did not answer at:\ntemperature 1, step 1\ntemperature 1, step 3\n"
        "temperature 2, step 1\ntemperature 2, step 3");
    expectClosed();
}

TEST_F(TemperatureRunTest, ClosingStepsThatDoNotReachTheirInstrumentsAreNamed)
{
    // Both instruments vanish during the last step, after the calibrator
    // was switched to OPER at step 1.
    analysis->afterCapture = [&](int capture) {
        if (capture != 6)
            return;
        ports.pairs.at(kFlukeCom)->hangUp();
        ports.pairs.at(kChamberCom)->hangUp();
    };

    tmp().TTest->click();

    EXPECT_EQ(calibrator.lines, repeated(kCalibratorRow, 2)) << "no standby reached the calibrator";
    EXPECT_TRUE(chamber.commandFrames().empty()) << "no stop reached the chamber";
    EXPECT_TRUE(exists("QmTEMPA.CSV"));
    ASSERT_EQ(newMessages().size(), 1u);
    const std::string text = newMessages()[0].message.text.toStdString();
    EXPECT_EQ(text.rfind("The calibrator did not answer STBY: it may still be operating", 0), 0u) << text;
    EXPECT_NE(text.find("\nThe chamber did not confirm its stop command"), std::string::npos) << text;
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Test finished - see the message");
    EXPECT_FALSE(tmp().Run().Running());
    EXPECT_TRUE(tmp().TTest->isEnabled());
}

// Instruments whose commands were not taken during the steps are named at
// the end, as those of the closing steps are: a calibrator that answers "?"
// to everything, a power supply that vanishes during the second temperature.
TEST_F(TemperatureRunTest, InstrumentsThatDidNotTakeTheirCommandsAreNamedAtTheEnd)
{
    calibrator.answer = "?";
    analysis->afterCapture = [&](int capture) {
        if (capture == 3)
            ports.pairs.at(kPowerCom)->hangUp();
    };

    tmp().TTest->click();

    EXPECT_EQ(analysis->captures, 6) << "the run goes on";
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Test finished - see the message");
    ASSERT_EQ(newMessages().size(), 1u);
    EXPECT_EQ(newMessages()[0].message.text.toStdString(),
        "The calibrator did not take STBY (it answered \"?\"): it may still be operating with its output on. Put it "
        "to standby at the instrument.\nThe calibrator did not take its commands at:\n"
        "temperature 1, step 1: \"?\"\ntemperature 1, step 3: \"?\"\ntemperature 2, step 1: \"?\"\n"
        "temperature 2, step 3: \"?\"\nThe power supply did not take its commands at:\n"
        "temperature 2, step 1\ntemperature 2, step 2");
    expectClosed();
}

TEST_F(TemperatureRunTest, RunFileThatCannotBeWrittenIsNamedAtTheEnd)
{
    std::filesystem::create_directories(ports.folder.path() / "QmTEMPA.CSV" / "held");

    tmp().TTest->click();

    EXPECT_EQ(analysis->captures, 6);
    EXPECT_EQ(file("QmTEMPB.CSV"), summaryFile(capturedFigures()));
    ASSERT_EQ(newMessages().size(), 1u);
    const std::string text = newMessages()[0].message.text.toStdString();
    EXPECT_EQ(text.rfind("The run file was not written: ", 0), 0u) << text;
    EXPECT_NE(text.find("QmTEMPA.CSV"), std::string::npos) << text;
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Test finished - see the message");
    expectClosed();
}

TEST_F(TemperatureRunTest, AdapterGoneBetweenStepsSkipsTheCapturesAndSaysSo)
{
    analysis->afterCapture = [&](int capture) {
        if (capture != 1)
            return;
        // Pulled out: nothing reaches it any more, and no scan finds it.
        backend.unplugAll();
        backend.faultFor = [](std::span<const std::uint8_t>) { return platform::TransferFault::FailWrite; };
    };

    tmp().TTest->click();

    EXPECT_EQ(analysis->captures, 1);
    std::vector<std::string> expected = capturedFigures();
    for (std::size_t i = 1; i < expected.size(); ++i)
        expected[i] = kNoFigures; // no figures of an earlier step, nor zeros
    EXPECT_EQ(file("QmTEMPA.CSV"), runFile(expected));
    EXPECT_EQ(file("QmTEMPB.CSV"), summaryFile(expected));
    ASSERT_EQ(newMessages().size(), 1u);
    const QString text = newMessages()[0].message.text;
    EXPECT_TRUE(text.contains("no USB adapter")) << text.toStdString();
    EXPECT_TRUE(text.contains("temperature 2, step 3")) << text.toStdString();
    EXPECT_EQ(calibrator.lines, repeated(kCalibratorRow, 2, {"STBY"})) << "the instruments still ran every step";
    expectClosed();
}

TEST_F(TemperatureRunTest, FileThatCannotBeWrittenEndsTheRunWithTheClosingSteps)
{
    // Folders in the places of both summary names: neither can be written.
    std::filesystem::create_directories(ports.folder.path() / "QmTEMPB.CSV" / "x");
    std::filesystem::create_directories(ports.folder.path() / "QmTEMPFOVER.CSV" / "x");

    tmp().TTest->click();

    EXPECT_EQ(analysis->captures, 1) << "the run ends after the first step";
    ASSERT_EQ(newMessages().size(), 1u);
    EXPECT_EQ(file("QmTEMPA.CSV").substr(0, 10), ", , , Test");
    expectClosed();
}

// A run that ends early lists the steps it never reached with empty cells,
// not as zeros, nor with the figures an earlier run measured there.
TEST_F(TemperatureRunTest, RunThatEndsEarlyLeavesTheStepsItDidNotMeasureEmpty)
{
    tmp().TTest->click();
    ASSERT_EQ(file("QmTEMPA.CSV"), runFile(capturedFigures()));

    // A file where the full sample files' folder should be: the run ends
    // after its first step, when that step's sample file cannot be written.
    std::ofstream(ports.folder.path() / "TEMP") << "not a folder";
    tmp().CHFULL->setChecked(true);
    tmp().TTest->click();

    EXPECT_EQ(analysis->captures, 7);
    std::vector<std::string> expected(6, kNoFigures);
    expected[0] = figures(7);
    EXPECT_EQ(file("QmTEMPA.CSV"), runFile(expected, "25.00, 0.00", ", "));
    EXPECT_EQ(file("QmTEMPB.CSV"), summaryFile(expected));
    EXPECT_EQ(tmp().TMPData->Cells(1, 1), "10.50");
    EXPECT_EQ(tmp().TMPData->Cells(2, 1), "") << "the result grid shows no figure either";
    EXPECT_EQ(tmp().TMPData->Cells(1, 2), "");
    ASSERT_EQ(newMessages().size(), 1u);
    EXPECT_TRUE(newMessages()[0].message.text.contains("Cannot create")) << newMessages()[0].message.text.toStdString();
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Test ended early - see the message");
    expectClosed();
}

TEST_F(TemperatureRunTest, PlanLargerThanTheResultTablesIsRefused)
{
    tmp().ETempCount->setText("31");
    tmp().ETMPBG->setText("-100.0");
    tmp().ETMPScale->setText("1.0");
    tmp().TMPCNTSET->click();
    ASSERT_EQ(tmp().TMPGrid->RowCount(), 32);

    tmp().TTest->click();

    ASSERT_EQ(newMessages().size(), 1u);
    EXPECT_TRUE(newMessages()[0].message.text.contains("at most 30"));
    EXPECT_TRUE(calibrator.lines.empty()) << "nothing ran";
    EXPECT_FALSE(exists("QmTEMPA.CSV"));
}

// A reading 15 tenths from the set point is outside the band, 14 inside,
// on the way in and during the stability wait alike.
struct BandCase {
    const char* name;
    std::deque<int> readings; // for the 25-degree set point; the last one stays
    std::size_t stableFrom;   // the read the stability minute counts from
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class TemperatureBandTest : public TemperatureRunTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(TemperatureBandTest, StabilityCountsFromTheFirstReadingInsideTheBand)
{
    chamber.readings[250] = GetParam().readings;
    chamber.readings[350] = {350};

    tmp().TBg->click();

    ASSERT_EQ(analysis->captures, 6);
    std::vector<std::int64_t> before; // the reads before the first step
    for (std::int64_t t : chamber.readTimes)
        if (t < analysis->clrTimes.at(0))
            before.push_back(t);
    ASSERT_GT(before.size(), GetParam().stableFrom + 2);
    const std::int64_t start = before[GetParam().stableFrom];
    EXPECT_GT(before.back() - start, 60000);
    EXPECT_LE(before[before.size() - 2] - start, 60000) << "the minute counted from an earlier read";
}

INSTANTIATE_TEST_SUITE_P(Edges, TemperatureBandTest,
    ::testing::Values(BandCase{"ArrivesAt265", {265, 250}, 1}, BandCase{"ArrivesAt235", {235, 250}, 1},
        BandCase{"ArrivesAt264", {264, 250}, 0}, BandCase{"ArrivesAt236", {236, 250}, 0},
        BandCase{"WandersTo265", {250, 265, 250}, 2}, BandCase{"WandersTo235", {250, 235, 250}, 2},
        BandCase{"WandersTo264", {250, 264, 250}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TemperatureRunTest, FullFileBoxTravelsThroughTheSettingsFile)
{
    tmp().CHFULL->setChecked(true);
    app->mainPanel().SaveConfig(ports.programFolder() + "QmADC.cfg");
    tmp().CHFULL->setChecked(false);
    ASSERT_TRUE(app->mainPanel().LoadConfig(ports.programFolder() + "QmADC.cfg"));
    EXPECT_TRUE(tmp().CHFULL->isChecked());
}

} // namespace
} // namespace qm::bench::testing_support
