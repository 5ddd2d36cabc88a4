// Step-table files: exact bytes written, what loading makes of odd lines,
// and save/load round trips through real files.
#include "bench/files/step_table_files.h"

#include "platform/number_format.h"
#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qm::bench {
namespace {

using Lines = std::vector<std::string>;

// Pads or cuts the given rows to stepCount, 48 unless stated, with empty rows filling the gap.
InstrumentStepTable InstrumentTable(std::vector<InstrumentStepRow> rows, std::size_t stepCount = 48)
{
    InstrumentStepTable t;
    t.Rows = std::move(rows);
    t.Rows.resize(stepCount);
    return t;
}

// Names the delay and ACM header columns. Register loads keep these names, as
// RegisterLinesPickHexDigitsPerField checks.
RegisterStepTable RegisterTable(std::size_t stepCount = 48)
{
    RegisterStepTable t;
    t.Header[RegisterStepTable::kDelayColumn] = "Delay";
    t.Header[RegisterStepTable::kAcmColumn] = "ACM";
    t.Steps.resize(stepCount);
    return t;
}

std::string FileBytes(const std::filesystem::path& file)
{
    // A missing file reads as "<missing>", so a comparison fails with readable text.
    return platform::readFileBytes(file).value_or("<missing>");
}

TEST(StepTableFiles, SaveWritesOnlyStepsWithANonZeroMarker)
{
    // A marker must be hexadecimal and non-zero to be written. It is right-aligned in four
    // characters, with the command following directly.
    const auto table = InstrumentTable({
        {"1", "OUT 1V"},
        {"", "OUT 2V"},   // empty marker: no line
        {"3", "OUT 3V"},
        {"0", "OUT 4V"},  // zero marker: no line
        {"x1", "OUT 5V"}, // not hexadecimal: no line
        {"1F", "OUT 6V; OPER"},
        {"12345", "LONG"}, // longer than its field: written whole
    });
    EXPECT_EQ(FormatInstrumentSteps(table), (Lines{"   1OUT 1V", "   3OUT 3V", "  1FOUT 6V; OPER", "12345LONG"}));

    qm::test::TempDir dir;
    const auto file = dir.file(kFlukeStepFile);
    ASSERT_TRUE(SaveInstrumentSteps(file, InstrumentTable({{"1", "A"}, {}, {"3", "C"}})));
    // Empty rows and padding rows write nothing. Each line ends in CRLF.
    EXPECT_EQ(FileBytes(file), "   1A\r\n   3C\r\n");
}

TEST(StepTableFiles, InstrumentLinesFillRowsByRule)
{
    // The step marker is the first four characters with blanks removed. The rest of the line is
    // the command.
    const Lines lines = {
        "   1OUT 1V",
        "    skipped by the calibrator",
        "  0 zero marker",
        "  1AHEX", // hexadecimal letters: kept, a saved "1A" comes back
        " 2",      // shorter than the step field: no command
        "007 lead zeros",
    };
    struct Case {
        InstrumentLoadRule rule;
        std::vector<InstrumentStepRow> expected;
    } cases[] = {
        {InstrumentLoadRule::SkipEmptySteps, {{"1", "OUT 1V"}, {"1A", "HEX"}, {"2", ""}, {"007", "lead zeros"}}},
        {InstrumentLoadRule::LineByLine,
            {{"1", "OUT 1V"}, {"", "skipped by the calibrator"}, {"0", "zero marker"}, {"1A", "HEX"}, {"2", ""},
                {"007", "lead zeros"}}},
    };
    for (const auto& c : cases) {
        auto table = InstrumentTable({{"9", "stale"}, {"9", "stale"}, {"9", "stale"}, {"9", "stale"},
            {"9", "stale"}, {"9", "stale"}, {"9", "stale"}}, 8);
        ApplyInstrumentLines(table, lines, c.rule);
        auto expected = c.expected;
        // Rows after the last line read are cleared, including the stale ones. Both rules
        // therefore compare against eight rows with empty ends.
        expected.resize(8);
        for (std::size_t r = 0; r < expected.size(); ++r) {
            EXPECT_EQ(table.Rows[r].Step, expected[r].Step) << "row " << r + 1;
            EXPECT_EQ(table.Rows[r].Command, expected[r].Command) << "row " << r + 1;
        }
    }
}

TEST(StepTableFiles, InstrumentLinesBeyondTheStepCountAreDropped)
{
    auto table = InstrumentTable({}, 2);
    // The table keeps its two rows, and the third line is dropped.
    ApplyInstrumentLines(table, {"   1a", "   2b", "   3c"}, InstrumentLoadRule::LineByLine);
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(table.Rows[1].Command, "b");
}

TEST(StepTableFiles, InstrumentRoundTripKeepsEveryMarkedStep)
{
    qm::test::TempDir dir;
    const auto file = dir.file(kPowerStepFile);
    // Commas, semicolons, non-ASCII text, leading blanks and a four-digit marker must all survive
    // a save and a load. The row loaded as "old" must be replaced.
    const auto saved = InstrumentTable({{"1", "VOLT 3.3"}, {"2", "VOLT 5,0 ; CURR 0.1"}, {"A", "中文 text"},
        {"FFFF", "  leading blanks"}});
    ASSERT_TRUE(SaveInstrumentSteps(file, saved));
    auto loaded = InstrumentTable({{"5", "old"}});
    ASSERT_EQ(LoadInstrumentSteps(file, loaded, InstrumentLoadRule::SkipEmptySteps), StepFileStatus::Loaded);
    for (std::size_t r = 0; r < saved.Rows.size(); ++r) {
        EXPECT_EQ(loaded.Rows[r].Step, saved.Rows[r].Step);
        EXPECT_EQ(loaded.Rows[r].Command, saved.Rows[r].Command);
    }
}

TEST(StepTableFiles, MissingInstrumentFileEmptiesTheTableUnreadableKeepsIt)
{
    qm::test::TempDir dir;
    auto table = InstrumentTable({{"1", "keep"}});
    // A missing file clears the table and reports Missing.
    EXPECT_EQ(LoadInstrumentSteps(dir.file("none.txt"), table, InstrumentLoadRule::LineByLine),
        StepFileStatus::Missing);
    EXPECT_EQ(table.Rows[0].Step, "");
    EXPECT_EQ(table.Rows[0].Command, "");

    // A folder where the file should be cannot be read as one.
    std::filesystem::create_directory(dir.file("Fluke.txt"));
    table.Rows[0] = {"1", "keep"};
    std::string error;
    // An unreadable path keeps the rows unchanged and returns error text.
    EXPECT_EQ(LoadInstrumentSteps(dir.file("Fluke.txt"), table, InstrumentLoadRule::SkipEmptySteps, &error),
        StepFileStatus::Unreadable);
    EXPECT_EQ(table.Rows[0].Command, "keep");
    EXPECT_FALSE(error.empty());
}

TEST(StepTableFiles, ColumnsAndRowsInUseStopAtTheFirstGap)
{
    auto t = RegisterTable(6);
    t.Header[1] = "30";
    t.Header[2] = "3c";
    t.Header[3] = "0"; // zero address ends the columns
    t.Header[4] = "40";
    // Columns are counted up to the first header that is empty or zero: with "0" at column 3, only
    // columns 1 and 2 count.
    EXPECT_EQ(RegisterColumnsInUse(t), 2);
    t.Header[3] = "3D";
    EXPECT_EQ(RegisterColumnsInUse(t), 4);

    t.Steps[0][1] = "0"; // a hexadecimal digit, even zero, counts
    t.Steps[1][1] = "x5";
    t.Steps[2][1] = "";
    t.Steps[3][1] = "7";
    // A row counts when its column-1 cell holds a hexadecimal digit anywhere, so "0" and "x5"
    // count. Counting stops at the first row without one, here the empty row 3.
    EXPECT_EQ(RegisterRowsInUse(t), 2);
    t.Steps[2][1] = "zz";
    EXPECT_EQ(RegisterRowsInUse(t), 2);
    t.Steps[2][1] = "z1";
    // "z1" contains the digit 1, so rows 3 and 4 now count too.
    EXPECT_EQ(RegisterRowsInUse(t), 4);
}

TEST(StepTableFiles, RegisterSaveWritesThreeFilesOfFixedFields)
{
    auto t = RegisterTable(4);
    t.Header[1] = "30";
    t.Header[2] = "3C";
    t.Header[3] = "";    // ends the columns
    t.Header[4] = "40";  // not written
    t.Steps[0] = {"", "1", "FF", "9", "9", "", "", "", "", "", "", "5", "2.4"};
    t.Steps[1] = {"", "2", "", "", "", "", "", "", "", "", "", "120", "1.25"};
    t.Steps[2][1] = ""; // ends the rows
    t.Steps[3][1] = "4";

    qm::test::TempDir dir;
    ASSERT_TRUE(SaveRegisterSteps(dir.path(), t));
    const std::string blank8(32, ' ');
    // Only the two columns in use are written. The eight unused register columns become 32 blanks,
    // so each line has ten four-character fields. The 9s in columns 3 and 4 are not saved.
    EXPECT_EQ(FileBytes(dir.file(kRegisterStepFile)),
        "  30  3C" + blank8 + "\r\n" + "   1  FF" + blank8 + "\r\n" + "   2    " + blank8 + "\r\n");
    // The delay and ACM files are right-aligned in six characters, one line per row in use.
    EXPECT_EQ(FileBytes(dir.file(kDelayStepFile)), "     5\r\n   120\r\n");
    EXPECT_EQ(FileBytes(dir.file(kAcmStepFile)), "   2.4\r\n  1.25\r\n");
}

TEST(StepTableFiles, RegisterRoundTripThroughFiles)
{
    auto saved = RegisterTable(48);
    const char* addresses[] = {"30", "31", "37", "3C", "3D", "3E", "3F", "40", "30", "49"};
    for (int c = 1; c <= 10; ++c)
        saved.Header[c] = addresses[c - 1];
    for (int r = 0; r < 5; ++r) {
        for (int c = 1; c <= 10; ++c)
            saved.Steps[r][c] = std::to_string(r + c);
        saved.Steps[r][11] = std::to_string(10 * r);
        saved.Steps[r][12] = r % 2 ? "1.2" : "3";
    }
    qm::test::TempDir dir;
    ASSERT_TRUE(SaveRegisterSteps(dir.path(), saved));

    auto loaded = RegisterTable(48);
    loaded.Steps[20][5] = "stale";
    int progressCalls = 0;
    int lastProgress = 0;
    // In this five-row table the progress callback runs six times, and its last value is 6.
    const auto result = LoadRegisterSteps(dir.path(), loaded, [&](int done) {
        ++progressCalls;
        lastProgress = done;
    });
    EXPECT_EQ(result.Register, StepFileStatus::Loaded);
    EXPECT_EQ(result.Delay, StepFileStatus::Loaded);
    EXPECT_EQ(result.Acm, StepFileStatus::Loaded);
    EXPECT_EQ(result.Columns, 10);
    EXPECT_EQ(result.Rows, 5);
    EXPECT_EQ(progressCalls, 6);
    EXPECT_EQ(lastProgress, 6);
    EXPECT_EQ(loaded.Header, saved.Header);
    // The stale cell in row 21 is cleared, and the repeated address "30" is kept.
    for (std::size_t r = 0; r < saved.Steps.size(); ++r)
        EXPECT_EQ(loaded.Steps[r], saved.Steps[r]) << "row " << r + 1;
}

TEST(StepTableFiles, RegisterLinesPickHexDigitsPerField)
{
    auto t = RegisterTable(2);
    t.Header[7] = "77"; // older address: cleared by the load
    t.Steps[1][12] = "old";
    // Each four-character field keeps only its hexadecimal digits. A field with none gives an
    // empty cell.
    ApplyRegisterLines(t, {
        "  30 x3Cz  ", // field 2 " x3C" keeps "3C"; field 3 "z  " has no digit
        "   1",
        "   2   3",
        "   3   3   3", // beyond the step count: not read
    });
    EXPECT_EQ(t.Header[1], "30");
    EXPECT_EQ(t.Header[2], "3C");
    EXPECT_EQ(t.Header[3], "");
    // Header column 7 is cleared because the line has no field for it, while the Delay name
    // survives.
    EXPECT_EQ(t.Header[7], "");
    EXPECT_EQ(t.Header[11], "Delay");
    EXPECT_EQ(t.Steps[0][1], "1");
    EXPECT_EQ(t.Steps[1][2], "3");
    // Row 2's old ACM text is cleared, and the fourth line is beyond the two steps, so it is never
    // read.
    EXPECT_EQ(t.Steps[1][12], "");
    EXPECT_EQ(t.Steps.size(), 2u);
}

TEST(StepTableFiles, DelayAndAcmLinesWithDefaultsUpToRowsInUse)
{
    struct Case {
        const char* name;
        Lines delay;
        Lines acm;
        Lines expectedDelay; // column 11 of rows 1..6
        Lines expectedAcm;   // column 12 of rows 1..6
    } cases[] = {
        {"short files get defaults up to R", {"     5", "    20", "    30"}, {"   2.4"},
            {"5", "20", "30", "15", "15", ""}, {"2.4", "2.4", "2.4", "2.4", "2.4", ""}},
        {"leading zeros and junk characters", {"  0007", " x 9 y"}, {" 2.500", "v1.8  "},
            {"7", "9", "15", "15", "15", ""}, {"2.5", "1.8", "2.4", "2.4", "2.4", ""}},
        {"a delay takes six characters, a wider reference value its whole word", {"   12345"}, {"1.234567 x"},
            {"123", "15", "15", "15", "15", ""}, {"1.234567", "2.4", "2.4", "2.4", "2.4", ""}},
        {"no number in the field", {"  abc ", "      "}, {"  ..  ", ""}, {"", "", "15", "15", "15", ""},
            {"", "", "2.4", "2.4", "2.4", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = RegisterTable(6);
        // The last argument is the number of rows in use. Missing lines give 15 for the delay and
        // 2.4 for the ACM up to row 5, and row 6 stays empty.
        ApplyDelayLines(t, c.delay, 5);
        ApplyAcmLines(t, c.acm, 5);
        for (std::size_t r = 0; r < 6; ++r) {
            // In these cases, "0007" reads as 7, " x 9 y" as 9, and "   12345" as its first six
            // characters, 123. A field with no number gives an empty cell, not the default.
            EXPECT_EQ(t.Steps[r][11], c.expectedDelay[r]) << "row " << r + 1;
            EXPECT_EQ(t.Steps[r][12], c.expectedAcm[r]) << "row " << r + 1;
        }
    }
}

TEST(StepTableFiles, EveryAcmValueReadsBackAsWritten)
{
    // Fields as a user may write them, six characters and wider; each must
    // survive a load, a save and a second load with the same value and cell
    // text.
    const Lines fields{".00001", ".00009", "0.0001", ".12345", "2.4", "1.25", "123456", "1e5", "9e99", "0", "10",
        "1000000", "1.2e+15", "  1.23456789", "0.000000000000000000000000001234"};
    qm::test::TempDir dir;
    RegisterStepTable t;
    t.Steps.resize(fields.size());
    t.Header[1] = "30";
    for (std::size_t r = 0; r < fields.size(); ++r)
        t.Steps[r][1] = "1";
    ApplyAcmLines(t, fields, static_cast<int>(fields.size()));
    std::vector<std::string> firstTexts;
    for (std::size_t r = 0; r < fields.size(); ++r)
        firstTexts.push_back(t.Steps[r][RegisterStepTable::kAcmColumn]);
    // The first read keeps the text ".00001" as written rather than a reformatted number.
    EXPECT_EQ(firstTexts[0], ".00001");

    ASSERT_TRUE(SaveRegisterSteps(dir.path(), t));
    RegisterStepTable again;
    again.Steps.resize(fields.size());
    // Each cell must return with its first-read text and the same parsed value, from very small
    // values to ones too wide for six characters.
    const RegisterLoadResult result = LoadRegisterSteps(dir.path(), again);
    ASSERT_EQ(result.Acm, StepFileStatus::Loaded);
    for (std::size_t r = 0; r < fields.size(); ++r) {
        SCOPED_TRACE(fields[r]);
        EXPECT_EQ(again.Steps[r][RegisterStepTable::kAcmColumn], firstTexts[r]);
        EXPECT_EQ(platform::parseDouble(again.Steps[r][RegisterStepTable::kAcmColumn]), platform::parseDouble(fields[r]));
    }
}

TEST(StepTableFiles, RegisterLoadReadsDelayAndAcmOnlyInTurn)
{
    struct Case {
        const char* name;
        bool registerFile, delayFile, acmFile;
        StepFileStatus reg, delay, acm;
        const char* row1Delay;
        const char* row1Acm;
    } cases[] = {
        {"all three", true, true, true, StepFileStatus::Loaded, StepFileStatus::Loaded, StepFileStatus::Loaded,
            "8", "3.3"},
        {"no ACM file", true, true, false, StepFileStatus::Loaded, StepFileStatus::Loaded,
            StepFileStatus::Missing, "8", ""},
        {"ACM without a delay file is not read", true, false, true, StepFileStatus::Loaded,
            StepFileStatus::Missing, StepFileStatus::Missing, "", ""},
        {"no register file keeps the table", false, true, true, StepFileStatus::Missing, StepFileStatus::Missing,
            StepFileStatus::Missing, "keep", "keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qm::test::TempDir dir;
        if (c.registerFile) {
            ASSERT_TRUE(platform::writeTextLines(dir.file(kRegisterStepFile), {"  30", "   1", "   2"}, "\r\n"));
        }
        if (c.delayFile) {
            ASSERT_TRUE(platform::writeTextLines(dir.file(kDelayStepFile), {"     8"}, "\r\n"));
        }
        if (c.acmFile) {
            ASSERT_TRUE(platform::writeTextLines(dir.file(kAcmStepFile), {"   3.3"}, "\r\n"));
        }
        auto t = RegisterTable(4);
        t.Steps[0][1] = "keep";
        t.Steps[0][11] = "keep";
        t.Steps[0][12] = "keep";
        const auto result = LoadRegisterSteps(dir.path(), t);
        EXPECT_EQ(result.Register, c.reg);
        EXPECT_EQ(result.Delay, c.delay);
        EXPECT_EQ(result.Acm, c.acm);
        EXPECT_EQ(t.Steps[0][11], c.row1Delay);
        EXPECT_EQ(t.Steps[0][12], c.row1Acm);
        if (c.registerFile) {
            EXPECT_EQ(result.Rows, 2);
            EXPECT_EQ(result.Columns, 1);
            // Row 2 has no delay line, so it gets the default 15, but only when a delay file was
            // read.
            EXPECT_EQ(t.Steps[1][11], c.delayFile ? "15" : "");
        }
    }
}

TEST(StepTableFiles, FailedSaveKeepsTheOldFile)
{
    qm::test::TempDir dir;
    const auto file = dir.file(kFlukeStepFile);
    ASSERT_TRUE(SaveInstrumentSteps(file, InstrumentTable({{"1", "old"}})));
    std::string error;
    // A folder that does not exist cannot take the new file; the old one stays as it was.
    EXPECT_FALSE(SaveInstrumentSteps(dir.file("no-such-folder") / kFlukeStepFile,
        InstrumentTable({{"1", "new"}}), &error));
    EXPECT_FALSE(error.empty());
    // The register save to a missing folder also fails.
    EXPECT_FALSE(SaveRegisterSteps(dir.file("no-such-folder"), RegisterTable(2)));
    // The earlier file keeps its old bytes.
    EXPECT_EQ(FileBytes(file), "   1old\r\n");
}

} // namespace
} // namespace qm::bench
