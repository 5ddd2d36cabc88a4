/*
 * Tests the twelve-line step ADC file. The first line holds the step-length and loop-step indexes,
 * the next eight enables, then eleven register addresses, eight channel rows of eleven values, and
 * a last line with the selected step. ReadStepAdcText fills StepAdcSettings line by line, counts
 * the lines it read and collects problems. Reading stops after line twelve and leaves fields from
 * missing lines unchanged. Values wrap to a byte, an index outside its list becomes -1, and the
 * addresses always come from kStepRegisterAddresses. LoadStepAdcFile writes the default text when
 * the file is missing and then reads it.
 */
#include "bench/files/step_adc_file.h"

#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

// One channel row of eleven zero values in four-character fields.
const std::string kZeroRow = "   0   0   0   0   0   0   0   0   0   0   0\r\n";

// The default text: indexes 2 and 0, eight cleared enables, the fixed addresses, eight zero rows,
// and selected step 0.
std::string defaultFile()
{
    std::string text = "   2   0\r\n   0   0   0   0   0   0   0   0\r\n  49  50  55  60  61  62  63  64  48  73  52\r\n";
    for (int i = 0; i < 8; ++i)
        text += kZeroRow;
    return text + "   0\r\n";
}

TEST(StepAdcFile, DefaultLayout)
{
    StepAdcSettings s;
    EXPECT_EQ(WriteStepAdcText(s), defaultFile());
}

TEST(StepAdcFile, FirstStartWritesTheDefaultsAndCloseWritesTheSame)
{
    qm::test::TempDir dir;
    const auto path = dir.file("StepADC.txt");
    StepAdcSettings s;
    const auto r = LoadStepAdcFile(path, s);
    EXPECT_TRUE(r.created);
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.content.linesRead, 12);
    EXPECT_TRUE(r.content.problems.empty());
    // In these cases the step-length index gives 2^index samples per step (2 gives 4, 6 gives 64,
    // 0 gives 1). The loop index gives 2^index loops (0 gives 1, 8 gives 256).
    EXPECT_EQ(s.Channels[0].SamplesPerStep, 4);
    EXPECT_EQ(s.Channels[7].Loops, 1);
    ASSERT_TRUE(SaveStepAdcFile(path, s));
    EXPECT_EQ(platform::readFileBytes(path).value_or(""), defaultFile());
}

TEST(StepAdcFile, ValuesWrapIndexesOutsideTheListsBecomeMinusOneAddressesAreFixed)
{
    // The third line holds only three numbers, and they are not taken as addresses.
    std::string text = "   6  12\r\n   1   0   7   0   0   0   0   1\r\n   1   2   3\r\n";
    text += " 300   1   2   3   4   5   6   7   8   9 255\r\n";
    for (int i = 1; i < 8; ++i)
        text += kZeroRow;
    text += "99999\r\n";
    StepAdcSettings s;
    const auto r = ReadStepAdcText(text, s);
    EXPECT_EQ(r.linesRead, 12);
    EXPECT_EQ(s.EvStepLenIndex, 6);
    EXPECT_EQ(s.LoopStepIndex, -1);
    EXPECT_EQ(s.ChannelEnabled, (std::array<bool, 8>{true, false, true, false, false, false, false, true}));
    // 300 wraps to 300 - 256 = 44, and 255 is kept.
    EXPECT_EQ(s.Channels[0].Values[0], 44);
    EXPECT_EQ(s.Channels[0].Values[10], 255);
    EXPECT_EQ(s.Channels[0].Addresses, kStepRegisterAddresses);
    EXPECT_EQ(s.Channels[3].SamplesPerStep, 64);
    // Loop index 12 is outside the list, so it is stored as -1 and written back as -1.
    EXPECT_EQ(s.Channels[3].Loops, 4) << "an index outside the loop list gives 4";
    // The selected step is not wrapped, so 99999 survives both the read and the write.
    EXPECT_EQ(s.SelectedStep, 99999);

    const std::string back = WriteStepAdcText(s);
    EXPECT_EQ(back.substr(0, 10), "   6  -1\r\n");
    EXPECT_NE(back.find("  44   1   2"), std::string::npos);
    EXPECT_NE(back.find("\r\n  49  50  55  60  61  62  63  64  48  73  52\r\n"), std::string::npos);
    StepAdcSettings again;
    ReadStepAdcText(back, again);
    EXPECT_EQ(again.SelectedStep, 99999);
    EXPECT_EQ(again.Channels[0].Values, s.Channels[0].Values);
}

TEST(StepAdcFile, AFileThatEndsEarlyKeepsTheRest)
{
    StepAdcSettings s;
    s.Channels[5].Values[2] = 77;
    s.SelectedStep = 3;
    const auto r = ReadStepAdcText("   0   8\n   1\n", s);
    EXPECT_EQ(r.linesRead, 2);
    EXPECT_FALSE(r.problems.empty()) << "line 2 holds one enable of eight";
    EXPECT_EQ(s.Channels[5].Values[2], 77);
    EXPECT_EQ(s.SelectedStep, 3);
    EXPECT_TRUE(s.ChannelEnabled[0]);
    EXPECT_EQ(s.Channels[0].SamplesPerStep, 1);
    EXPECT_EQ(s.Channels[0].Loops, 256);
}

TEST(StepAdcFile, LinesAfterTheTwelfthAreIgnored)
{
    StepAdcSettings s;
    const auto r = ReadStepAdcText(defaultFile() + "   5\r\n   6\r\n", s);
    EXPECT_EQ(r.linesRead, 12);
    EXPECT_EQ(s.SelectedStep, 0);
}

} // namespace
} // namespace qm::bench
