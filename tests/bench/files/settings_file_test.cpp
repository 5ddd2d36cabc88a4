/*
 * Tests the text form of the settings file. WriteSettingsText lays out fixed-width groups under a
 * version line. ReadSettingsText fills a QmSettings group by group and reports whether the version
 * matched, how many groups it read and which problems it found. LoadSettingsFile and
 * SaveSettingsFile add the file itself: a missing file is written with the defaults before it is
 * read. Once the version line matches, reading sets baud 5, COM 15 and parity 0 and turns the
 * opto-coupler on, whatever the file holds. Any other first line leaves every setting as it was.
 */
#include "bench/files/settings_file.h"

#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace qm::bench {
namespace {

// Moves most fields away from their defaults so that a round trip shows which ones the reader
// restores and which ones it forces.
QmSettings nonDefaultSettings()
{
    QmSettings s;
    s.ChipIndex = 3;
    s.InterfaceKind = 2;
    s.ComIndex = 4;
    s.BaudIndex = 9;
    s.ParityIndex = 2;
    s.Flags = {true, false, true, true, false, true};
    s.RegPage = 2;
    s.RamBank = 4;
    s.AdcOutMode = 1;
    s.AdcOutBitsIndex = 16;
    s.NPointIndex = 11;
    s.ScaleIndex = 12;
    s.CaptureFlag = true;
    s.CFunADCIndex = 3;
    s.LptIndex = 2;
    s.CalReference = 123456;
    s.CalReading = 7890;
    s.ScaleRegSet = {1, 2, 3, 4, 5, 255};
    s.DmmRegSet = {10, 20, 30, 40, 50, 60};
    s.ComFunIndex = 1;
    s.ADShiftIndex = 5;
    s.OptoCoupler = false;
    s.RefVoltText = "2.5 V ref";
    s.AvrIndex = 4;
    s.FullFile = true;
    s.SpikeThresholdText = "-42";
    s.TemperatureChannel = true;
    return s;
}

TEST(SettingsFile, DefaultFileLayout)
{
    // The expected text has 26 CRLF lines. Most numbers sit right-aligned in four-character
    // fields, the calibration pair in eight-character fields and the last group in six-character
    // fields. Flags are written as TRUE or FALSE.
    const std::string text = WriteSettingsText(QmSettings{});
    const std::string expected =
        "QM720x ENOB V1.3\r\n"
        "   0   0   0   0   0\r\n"
        "FALSE\r\nFALSE\r\nFALSE\r\nFALSE\r\nFALSE\r\nFALSE\r\n"
        " 0\r\n 0\r\n"
        "0\r\n7\r\n"
        "  -1  -1\r\nFALSE\r\n"
        "  -1\r\n"
        "   0\r\n"
        "       0       0\r\n"
        "   0   0   0   0   0   0\r\n   0   0   0   0   0   0\r\n"
        "   0\r\n   0\r\n"
        "   1\r\n"
        "1.2\r\n"
        "  -1\r\n"
        "   0\r\n"
        "   500     0\r\n";
    // The default text stores the calibration pair as 0 0, yet reading it gives 500000 and 50000
    // because of the zero rule tested below.
    EXPECT_EQ(text, expected);
}

TEST(SettingsFile, RoundTripRestoresEveryGroupExceptTheForcedOnes)
{
    const QmSettings written = nonDefaultSettings();
    QmSettings read;
    const auto result = ReadSettingsText(WriteSettingsText(written), read);
    ASSERT_TRUE(result.versionMatched);
    // A clean round trip reads all kSettingsGroupCount groups and reports no problems.
    EXPECT_EQ(result.groupsRead, kSettingsGroupCount);
    EXPECT_TRUE(result.problems.empty());

    // The forced fields are overridden here because the reader does not return the values that
    // were written for them. This includes CaptureFlag, which comes back false.
    QmSettings expected = written;
    expected.BaudIndex = 5;
    expected.ComIndex = 15;
    expected.ParityIndex = 0;
    expected.OptoCoupler = true;
    expected.CaptureFlag = false;
    EXPECT_EQ(read.ChipIndex, expected.ChipIndex);
    EXPECT_EQ(read.InterfaceKind, expected.InterfaceKind);
    EXPECT_EQ(read.ComIndex, expected.ComIndex);
    EXPECT_EQ(read.BaudIndex, expected.BaudIndex);
    EXPECT_EQ(read.ParityIndex, expected.ParityIndex);
    EXPECT_EQ(read.Flags, expected.Flags);
    EXPECT_EQ(read.RegPage, expected.RegPage);
    EXPECT_EQ(read.RamBank, expected.RamBank);
    EXPECT_EQ(read.AdcOutMode, expected.AdcOutMode);
    EXPECT_EQ(read.AdcOutBitsIndex, expected.AdcOutBitsIndex);
    EXPECT_EQ(read.NPointIndex, expected.NPointIndex);
    EXPECT_EQ(read.ScaleIndex, expected.ScaleIndex);
    EXPECT_EQ(read.CaptureFlag, expected.CaptureFlag);
    EXPECT_EQ(read.CFunADCIndex, expected.CFunADCIndex);
    EXPECT_EQ(read.LptIndex, expected.LptIndex);
    EXPECT_EQ(read.CalReference, expected.CalReference);
    EXPECT_EQ(read.CalReading, expected.CalReading);
    EXPECT_EQ(read.ScaleRegSet, expected.ScaleRegSet);
    EXPECT_EQ(read.DmmRegSet, expected.DmmRegSet);
    EXPECT_EQ(read.ComFunIndex, expected.ComFunIndex);
    EXPECT_EQ(read.ADShiftIndex, expected.ADShiftIndex);
    EXPECT_EQ(read.OptoCoupler, expected.OptoCoupler);
    EXPECT_EQ(read.RefVoltText, expected.RefVoltText);
    EXPECT_EQ(read.AvrIndex, expected.AvrIndex);
    EXPECT_EQ(read.FullFile, expected.FullFile);
    EXPECT_EQ(read.SpikeThresholdText, expected.SpikeThresholdText);
    EXPECT_EQ(read.TemperatureChannel, expected.TemperatureChannel);
}

// Each value fills its field completely: 1000 and 9999 take all four columns, and 99999999 takes
// all eight. They still read back unchanged.
TEST(SettingsFile, NumbersThatFillTheirFieldsReadBackTheSame)
{
    QmSettings s;
    s.ChipIndex = 1000;
    s.InterfaceKind = 9999;
    s.ComIndex = -999;
    s.CalReference = 12345678;
    s.CalReading = 99999999;
    s.NPointIndex = 65535;
    s.ScaleIndex = 70000;
    s.SpikeThresholdText = "123456";
    s.TemperatureChannel = true;
    QmSettings read;
    ReadSettingsText(WriteSettingsText(s), read);
    EXPECT_EQ(read.ChipIndex, 1000);
    EXPECT_EQ(read.InterfaceKind, 9999);
    EXPECT_EQ(read.CalReference, 12345678);
    EXPECT_EQ(read.CalReading, 99999999);
    EXPECT_EQ(read.NPointIndex, 65535);
    EXPECT_EQ(read.ScaleIndex, 70000);
    EXPECT_EQ(read.SpikeThresholdText, "123456");
    EXPECT_TRUE(read.TemperatureChannel);

    // A file whose numbers ran into each other is read by its columns.
    QmSettings old;
    // Four-character columns split "10002000" into 1000 for the chip index and 2000 for the
    // interface kind.
    ReadSettingsText("QM720x ENOB V1.3\r\n10002000   1   2   3\r\n", old);
    EXPECT_EQ(old.ChipIndex, 1000);
    EXPECT_EQ(old.InterfaceKind, 2000);
}

// Groups 0 to 6 and 8 to 12 of a hand-written file.
const std::string kGroups0to6 = "   1   5   2   3   1\r\nTRUE\r\ntrue \r\nFalse\r\nyes\r\nTRUE\r\nFALSE\r\n 1\r\n 2\r\n1\r\n3\r\n"
                                "   2   3\r\nTRUE\r\n   1\r\n   2\r\n";
// This line runs from the register sets to the AvrIndex. 300 in the sixth scale field is read
// modulo 256, which gives 44.
const std::string kGroups8to12 =
    "   1   2   3   4   5 300\r\n   0   0   0   0   0   0\r\n   1\r\n   2\r\n   0\r\n1.25\r\n   3\r\n";

// The flag lines read as TRUE true, "true " true, False false, yes false, TRUE true and FALSE
// false. Case and a trailing blank do not matter, and only a true word sets a flag. The final "an
// extra line" is ignored, so 15 groups are counted.
TEST(SettingsFile, LoaderRulesPerGroup)
{
    QmSettings s;
    s.OptoCoupler = false;
    const auto r = ReadSettingsText("QM720x ENOB V1.3\r\n" + kGroups0to6 + "     100       7\r\n" + kGroups8to12
            + "   2\r\n   -77     2\r\nan extra line\r\n",
        s);
    EXPECT_EQ(r.groupsRead, 15);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(s.Flags, (std::array<bool, 6>{true, true, false, false, true, false}));
    EXPECT_EQ(s.ChipIndex, 1);
    EXPECT_EQ(s.InterfaceKind, 5);
    EXPECT_EQ(s.BaudIndex, 5);
    EXPECT_EQ(s.ComIndex, 15);
    EXPECT_EQ(s.ParityIndex, 0);
    EXPECT_FALSE(s.CaptureFlag);
    EXPECT_EQ(s.LptIndex, 2);
    // The full-file group holds 2 here.
    EXPECT_TRUE(s.FullFile) << "any value but 0 checks the box";
    EXPECT_EQ(s.SpikeThresholdText, "-77");
    // The temperature field holds 2 here.
    EXPECT_FALSE(s.TemperatureChannel) << "only 1 checks it";
    EXPECT_TRUE(s.OptoCoupler) << "the stored 0 is ignored";
    EXPECT_EQ(s.ScaleRegSet[5], 300 % 256);
    EXPECT_EQ(s.RefVoltText, "1.25");
    EXPECT_EQ(s.AvrIndex, 3);
    EXPECT_EQ(s.CalReference, 100);
    EXPECT_EQ(s.CalReading, 7);
}

// A zero in either calibration number replaces both of them with 500000 and 50000.
TEST(SettingsFile, ACalibrationZeroGivesTheDefaultPair)
{
    for (const char* line : {"       0   50000", "  123456       0", "       0       0"}) {
        QmSettings s;
        ReadSettingsText("QM720x ENOB V1.3\r\n" + kGroups0to6 + line + "\r\n", s);
        EXPECT_EQ(s.CalReference, 500000) << line;
        EXPECT_EQ(s.CalReading, 50000) << line;
    }
}

// The version line alone, even without a line end, counts as matched with 0 groups read. Chip 3
// survives, while the forced values are still applied.
TEST(SettingsFile, OnlyTheVersionLineAppliesJustTheForcedValues)
{
    QmSettings s = nonDefaultSettings();
    const auto r = ReadSettingsText("QM720x ENOB V1.3", s);
    EXPECT_TRUE(r.versionMatched);
    EXPECT_EQ(r.groupsRead, 0);
    EXPECT_EQ(s.ChipIndex, 3);
    EXPECT_EQ(s.BaudIndex, 5);
    EXPECT_EQ(s.ComIndex, 15);
    EXPECT_TRUE(s.OptoCoupler);
}

TEST(SettingsFile, AnyOtherFirstLineChangesNothing)
{
    // A different version, different letter case, a trailing blank, an empty line and two stray
    // bytes all fail the exact match. BaudIndex then stays 9, which shows that not even the forced
    // values are applied.
    for (const char* first : {"QM720x ENOB V1.2", "qm720x enob v1.3", "QM720x ENOB V1.3 ", "", "\xef\xbb"}) {
        QmSettings s = nonDefaultSettings();
        const auto r = ReadSettingsText(std::string(first) + "\r\n   9   9   9   9   9\r\n", s);
        EXPECT_FALSE(r.versionMatched) << first;
        EXPECT_EQ(s.ChipIndex, 3);
        EXPECT_EQ(s.BaudIndex, 9);
    }
    QmSettings s;
    // The same header behind a full byte-order mark with a bare LF line end is accepted.
    EXPECT_TRUE(ReadSettingsText("\xef\xbb\xbfQM720x ENOB V1.3\n", s).versionMatched) << "a byte-order mark is dropped";
}

TEST(SettingsFile, UnreadableNumbersKeepTheirValuesAndAreReported)
{
    QmSettings s;
    s.ChipIndex = 7;
    // The link line starts with an unreadable field and holds only two of its five numbers. The
    // flags group after it has a single line.
    const auto r = ReadSettingsText("QM720x ENOB V1.3\r\n   x   2\r\nTRUE\r\n", s);
    EXPECT_EQ(s.ChipIndex, 7);
    EXPECT_EQ(s.InterfaceKind, 0);
    EXPECT_FALSE(r.problems.empty());
    EXPECT_TRUE(s.Flags[0]);
    EXPECT_EQ(r.groupsRead, 1) << "group 1 was cut short";
}

// The reference text is written only up to its line break, so "QM720x" cannot become a line of its
// own. The threshold "abc" is not an integer and is written as 500, the default shown in the
// layout test.
TEST(SettingsFile, TextsStayOnOneLineAndThresholdsAreIntegers)
{
    QmSettings s;
    s.RefVoltText = "1.2\r\nQM720x";
    s.SpikeThresholdText = "abc";
    QmSettings read;
    const auto r = ReadSettingsText(WriteSettingsText(s), read);
    EXPECT_EQ(r.groupsRead, 15);
    EXPECT_EQ(read.RefVoltText, "1.2");
    EXPECT_EQ(read.SpikeThresholdText, "500");
}

// A missing file is created with exactly the default text and then read. The zero calibration pair
// in that text yields CalReference 500000.
TEST(SettingsFile, MissingFileIsWrittenThenRead)
{
    qm::test::TempDir dir;
    const auto path = dir.file("QmADC.cfg");
    QmSettings s;
    const auto r = LoadSettingsFile(path, s);
    EXPECT_TRUE(r.created);
    EXPECT_TRUE(r.read);
    EXPECT_TRUE(r.content.versionMatched);
    EXPECT_EQ(platform::readFileBytes(path).value_or(""), WriteSettingsText(QmSettings{}));
    EXPECT_EQ(s.CalReference, 500000);
}

TEST(SettingsFile, SaveReplacesTheWholeFile)
{
    qm::test::TempDir dir;
    const auto path = dir.file("QmADC.cfg");
    // A 5000-byte file longer than the new text checks that the save leaves none of the old bytes
    // behind.
    std::ofstream(path) << std::string(5000, 'x');
    ASSERT_TRUE(SaveSettingsFile(path, nonDefaultSettings()));
    EXPECT_EQ(platform::readFileBytes(path).value_or(""), WriteSettingsText(nonDefaultSettings()));

    std::string problem;
    // A path inside folders that do not exist fails the save and fills the problem text.
    EXPECT_FALSE(SaveSettingsFile(dir.path() / "no" / "such" / "QmADC.cfg", QmSettings{}, &problem));
    EXPECT_FALSE(problem.empty());
}

// Even when the file cannot be created, the result reports a matched version, because the defaults
// are applied as if they had been read.
TEST(SettingsFile, UnwritableFolderStillStartsWithTheDefaults)
{
    qm::test::TempDir dir;
    QmSettings s;
    const auto r = LoadSettingsFile(dir.path() / "missing-folder" / "QmADC.cfg", s);
    EXPECT_FALSE(r.created);
    EXPECT_FALSE(r.problem.empty());
    EXPECT_TRUE(r.content.versionMatched);
}

} // namespace
} // namespace qm::bench
