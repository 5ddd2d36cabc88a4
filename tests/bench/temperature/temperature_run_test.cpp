// Temperature runs of the whole program against simulated instruments on
// pseudo-terminals and the emulated adapter, in virtual time: the frames each
// instrument received, in order, and the result files, byte for byte.
#include "platform/close_request.h"
#include "tests/bench/temperature/temperature_run_fixture.h"

#include <cstdio>

namespace qm::bench::testing_support {
namespace {

const std::string kFigureTitles
    = "平均值, VPP(nV), RMS Noise(nV), Enob, VPP(count), RMS Noise(count), Noise Free, 比較值";

// The figures the scripted capture number c leaves.
std::string figures(int c)
{
    char text[160];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f", c * 1.5, c * 10.0, c * 2.0,
        15 + c / 4.0, c * 3.0, c / 2.0, 12 + c / 4.0);
    return text;
}
const std::string kZeroFigures = "0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00";

// Run and summary files of two plan rows (25 and 35 degrees) and three
// steps, from the figures of each (row, step) in order.
std::string runFile(const std::vector<std::string>& stepFigures, const char* first = "25.00", const char* second = "35.00")
{
    std::string out = ", , , Test #0, , , \r\n溫度, 濕度,  ," + kFigureTitles + "\r\n";
    for (int i = 0; i < 6; ++i)
        out += std::string(i < 3 ? first : second) + ", 0.00, " + std::to_string(i % 3 + 1) + ", "
            + stepFigures[static_cast<std::size_t>(i)] + ",500\r\n";
    return out;
}
std::string summaryFile(const std::vector<std::string>& stepFigures)
{
    std::string out = "Test #0, , , \r\n ," + kFigureTitles + "\r\n";
    for (int i = 0; i < 6; ++i)
        out += std::to_string(i % 3 + 1) + ", " + stepFigures[static_cast<std::size_t>(i)] + ",500\r\n";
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
    expectClosed();
}

TEST_F(TemperatureRunTest, StopInTheStabilityWaitEndsWithTheClosingSteps)
{
    chamber.readings[250] = {250};
    bool lockedWhileRunning = false;
    pump.handler = [&] {
        if (app->mainPanel().statusText(2) != "00:00:10")
            return;
        lockedWhileRunning = !tmp().TBg->isEnabled() && !tmp().TTest->isEnabled() && !tmp().TMPCNTSET->isEnabled()
            && !tmp().EModenum->isEnabled() && !tmp().TMPGrid->isEnabled() && !tmp().RegChg->isEnabled()
            && !app->forms().FLUKE->FlukeGd->isEnabled() && !app->forms().FPower->PowerGd->isEnabled();
        tmp().TTest->click(); // a second run cannot start from a pumped event
        tmp().Button2->click();
    };

    tmp().TBg->click();

    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_EQ(analysis->captures, 0);
    EXPECT_EQ(chamber.commandFrames(),
        (std::vector<std::string>{"01WSD,02,0102,00FA,0000", "01WSD,02,0106,0000,0032", "01WSD,01,0200,0000",
            "01WSD,01,0101,0001", "01WSD,01,0101,0004", "01WSD,01,0101,0004"}));
    EXPECT_EQ(calibrator.lines, std::vector<std::string>{"STBY"});
    EXPECT_EQ(file("QmTEMPA.CSV"), runFile(std::vector<std::string>(6, kZeroFigures), "0.00", "0.00"))
        << "nothing was measured";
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
    std::string summary = "Test #0, , , \r\n ,ADC-平均值, ADC-VPP(nV), ADC-RMS Noise(nV), ADC-Enob, ADC-VPP(count), "
                          "ADC-RMS Noise(count), ADC-Noise Free, Temp-平均值, Temp-VPP(nV), Temp-RMS Noise(nV), "
                          "Temp-Enob, Temp-VPP(count), Temp-RMS Noise(count), Temp-Noise Free, \r\n";
    for (int c = 1; c <= 6; ++c) {
        char temp[16];
        std::snprintf(temp, sizeof temp, "%.2f", 100.0 + c);
        std::string t = temp;
        summary += std::to_string((c - 1) % 3 + 1) + ", " + figures(c) + ", " + t + ", " + t + ", " + t + ", " + t + ", "
            + t + ", " + t + ", " + t + "\r\n";
    }
    EXPECT_EQ(file("QmTEMPB.CSV"), summary);
    expectClosed();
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
    EXPECT_EQ(app->mainPanel().statusText(2), "");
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
        expected[i] = kZeroFigures; // no figures of an earlier step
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
