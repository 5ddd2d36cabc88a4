// A temperature run through the real analysis form: its captures go over the
// emulated adapter on the QM7200 link to the emulated chip, whose converter
// gives an ADC wave and a temperature wave of their own. The run choices are
// changed as a user would while the form's trigger wait lets events run, and
// "SaveData" afterwards writes what the controls ask for then.
#include "bench/analysis/analysis_form.h"
#include "platform/number_format.h"
#include "tests/bench/temperature/result_file_titles.h"
#include "tests/bench/temperature/temperature_run_fixture.h"

#include <QComboBox>

namespace qm::bench::testing_support {
namespace {

class RealAnalysisRunTest : public TemperatureRunTest {
protected:
    RealAnalysisRunTest() { scriptAnalysis = false; }

    TAnxADC& anx() { return *app->forms().AnxADC; }
    void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The lines of a text file, without their CR LF.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            out.push_back(text.substr(at, end - at));
        return out;
    }
    static std::string sampleLine(const std::vector<double>& samples)
    {
        std::string out;
        for (std::size_t i = 0; i < 16 && i < samples.size(); ++i)
            out += platform::formatC("%.0f", samples[i]) + ", ";
        return out;
    }
    std::string slotFigures(std::initializer_list<int> numbers)
    {
        std::string out;
        for (int slot : numbers)
            out += (out.empty() ? "" : ", ") + platform::formatFixed(state().ChipState.ResultSlots[slot], 2);
        return out;
    }
};

TEST_F(RealAnalysisRunTest, BothChannelsOfTheEmulatedChipReachTheResultFiles)
{
    state().ChipState.InterfaceKind = kLinkQm7200;
    choose(anx().NPointIndex, 0); // 32 samples
    choose(anx().TXScale, 16);    // 24 bits: the codes as they come
    backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(4000 + 3 * (k % 7)); };
    backend.chip().temperatureWave = [](std::uint64_t k) { return static_cast<std::uint16_t>(0x0700 + k % 3); };

    // During the first temperature's second step the user asks for both
    // channels and the full sample files.
    const auto changed = actOnceWhile(
        "Channel - 1 , Step - 2",
        [&] {
            tmp().ChADCTemp->click();
            tmp().CHFULL->click();
        },
        3);

    tmp().TTest->click();

    ASSERT_TRUE(*changed);
    EXPECT_TRUE(newMessages().empty());
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Test finished: 2 temperatures, 3 steps");
    expectClosed();

    // One full sample file a step from step 2 on; the last is the last
    // capture's: the ADC channel, then the temperature channel.
    EXPECT_FALSE(exists("TEMP/QmTMP-5.CSV"));
    const std::vector<std::string> sample = lines(file("TEMP/QmTMP-4.CSV"));
    const std::vector<double> adc = anx().AdcChannelSamples();
    const std::vector<double> temp = anx().TempChannelSamples();
    ASSERT_EQ(adc.size(), 32u);
    ASSERT_EQ(temp.size(), 32u);
    ASSERT_EQ(sample.size(), 8u);
    EXPECT_EQ(sample[0], sampleLine(adc));
    EXPECT_EQ(sample[2], kBig5FigureTitles);
    EXPECT_EQ(sample[4], sampleLine(temp));
    EXPECT_EQ(sample[4].substr(0, 3), "179") << "the temperature channel, not the ADC's";
    EXPECT_EQ(sample[6], kBig5TempChannelTitles);

    // The summary file: both channels' figures of every step in their columns.
    const std::vector<std::string> summary = lines(file("QmTEMPB.CSV"));
    ASSERT_EQ(summary.size(), 8u);
    EXPECT_EQ(summary[1], kBig5AdcTempTitles);
    EXPECT_EQ(summary[7], "3, " + slotFigures({4, 6, 7, 8, 9, 10, 11}) + ", " + slotFigures({12, 14, 15, 16, 17, 18, 19}));
    EXPECT_NEAR(state().ChipState.ResultSlots[4], 4009.0, 1.0);
    EXPECT_NEAR(state().ChipState.ResultSlots[12], 1793.0, 1.0) << "the temperature channel's mean";

    // "SaveData" now, after the user chose the meters too and one channel.
    tmp().CADCBRY->setCurrentIndex(static_cast<int>(RunMeasure::AdcAndMeters));
    tmp().ChADCTemp->click();
    tmp().ENSave->click();
    EXPECT_EQ(lines(file("QmTEMPB.CSV"))[1], " ," + kBig5FigureTitles);
    EXPECT_TRUE(exists("QmTEMPBryMen.CSV"));
}

// A step's reference cell that is no usable voltage gives the figures of
// 1.2 V, as an empty cell does, not negative nanovolts.
TEST_F(RealAnalysisRunTest, ReferenceCellsThatAreNoVoltageGiveTheFiguresOf1Point2Volts)
{
    state().ChipState.InterfaceKind = kLinkQm7200;
    choose(anx().NPointIndex, 0); // 32 samples
    choose(anx().TXScale, 16);    // 24 bits
    // Every capture holds every value of the wave: the same peak-to-peak.
    backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(4000 + 3 * (k % 7)); };
    const char* refs[] = {"-1", "abc", "1.2"};
    for (int k = 1; k <= 3; ++k)
        tmp().RegChg->SetCells(12, k, refs[k - 1]);
    tmp().ETempCount->setText("1");
    tmp().TMPCNTSET->click();

    tmp().TTest->click();

    const std::vector<std::string> summary = lines(file("QmTEMPB.CSV"));
    ASSERT_EQ(summary.size(), 5u);
    auto vppNv = [](const std::string& line) {
        const std::size_t first = line.find(", ", line.find(", ") + 2) + 2; // after step and mean
        return line.substr(first, line.find(',', first) - first);
    };
    EXPECT_EQ(vppNv(summary[2]), vppNv(summary[4])) << summary[2];
    EXPECT_EQ(vppNv(summary[3]), vppNv(summary[4])) << summary[3];
    ASSERT_FALSE(vppNv(summary[4]).empty());
    EXPECT_NE(vppNv(summary[4]).front(), '-');
    EXPECT_EQ(file("QmTEMPA.CSV").find(", -"), std::string::npos) << "no negative figure anywhere";
}

// In the run's first wait the user opens "Option" -> "Setup" and changes the
// link, the port, its settings and the chip: each change is refused while
// the run holds the link, the lists show again what is in force, and the run
// goes on capturing over the adapter it started with.
TEST_F(RealAnalysisRunTest, LinkChangesDuringTheRunsFirstWaitAreRefused)
{
    state().ChipState.InterfaceKind = kLinkQm7200;
    choose(anx().NPointIndex, 0); // 32 samples
    choose(anx().TXScale, 16);    // 24 bits
    backend.chip().adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(4000 + 3 * (k % 7)); };
    TOption& option = *app->forms().Option;
    const int com = option.TXCOM->currentIndex();
    const int baud = option.TXBaud->currentIndex();
    const int parity = option.TXParity->currentIndex();
    const int chipIndex = state().ChipState.ChipIndex;
    struct Change {
        const char* what;
        QComboBox* list;
        int index;
        int shownAfter;
    };
    const Change changes[] = {
        {"link RS232", option.SelLPT, int(kLinkRs232), int(kLinkQm7200)},
        {"port COM2", option.TXCOM, 1, com},
        {"baud 115200", option.TXBaud, 9, baud},
        {"parity odd", option.TXParity, 2, parity},
        {"another chip", option.CbSeluP, chipIndex == 0 ? 1 : 0, chipIndex},
    };
    std::vector<std::string> said;
    std::vector<int> shown;
    const auto opened = inSetupAtFirstWait([&] {
        for (const Change& change : changes) {
            app->mainPanel().setStatusText(0, "");
            choose(change.list, change.index);
            said.push_back(app->mainPanel().statusText(0));
            shown.push_back(change.list->currentIndex());
        }
    });

    tmp().TTest->click();

    ASSERT_TRUE(*opened);
    ASSERT_EQ(said.size(), std::size(changes));
    for (std::size_t i = 0; i < said.size(); ++i) {
        SCOPED_TRACE(changes[i].what);
        EXPECT_EQ(said[i], kStatusLinkBusy);
        EXPECT_EQ(shown[i], changes[i].shownAfter);
    }
    EXPECT_EQ(state().ChipState.InterfaceKind, kLinkQm7200);
    EXPECT_EQ(state().ChipState.ChipIndex, chipIndex);
    EXPECT_FALSE(state().ChipState.ChipLink.Opened) << "no port was opened under the run";
    EXPECT_TRUE(state().ChipState.UsbDev.Opened);
    EXPECT_EQ(app->mainPanel().statusText(1), "T-Test finished: 2 temperatures, 3 steps");
    EXPECT_TRUE(newMessages().empty());

    // Every step was captured over the adapter: no row of zeros.
    const std::vector<std::string> summary = lines(file("QmTEMPB.CSV"));
    ASSERT_EQ(summary.size(), 8u);
    for (std::size_t row = 2; row < summary.size(); ++row) {
        SCOPED_TRACE(summary[row]);
        const std::string mean = summary[row].substr(summary[row].find(", ") + 2, 7);
        EXPECT_EQ(mean.substr(0, 3), "400");
    }
}

} // namespace
} // namespace qm::bench::testing_support
