// The window placement file: exact layout, what reading makes of damaged or
// foreign files, the 40-entry limit and the on-screen clamp.
#include "bench/files/restore_win_file.h"

#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

using Lines = std::vector<std::string>;

// Builds an entry that is Normal and visible unless told otherwise.
PlacementEntry Entry(std::string name, int left, int top, int width, int height,
    PlacementState state = PlacementState::Normal, bool visible = true)
{
    return {std::move(name), left, top, width, height, state, visible};
}

// Builds a valid file of count entries: version 1.10, the count, then a name line and a number
// line for each entry.
Lines ManyEntries(int count)
{
    Lines lines{"1.10", std::to_string(count)};
    for (int i = 0; i < count; ++i) {
        lines.push_back("Form" + std::to_string(i));
        lines.push_back("   10   20  300  400    0    1");
    }
    return lines;
}

TEST(RestoreWinFile, WritesVersionCountAndFixedFields)
{
    qm::test::TempDir dir;
    const auto file = dir.file("Qm7206HID.wst");
    ASSERT_TRUE(SavePlacementFile(file, {Entry("MainPanel", 0, 0, 800, 600, PlacementState::Maximized, true),
                                            Entry("QmPopSelHex", -8, 1234, 120, 90, PlacementState::Minimized, false)}));
    // The file holds the version, the count, then for each entry a name line and six right-aligned
    // five-character fields. The fields are left, top, width, height, state code, and 1 or 0 for
    // visible, and each line ends with CR LF.
    EXPECT_EQ(platform::readFileBytes(file).value_or(""),
        "1.10\r\n2\r\n"
        "MainPanel\r\n    0    0  800  600    1    1\r\n"
        "QmPopSelHex\r\n   -8 1234  120   90    2    0\r\n");
}

TEST(RestoreWinFile, StateCodesAreNotTheStateOrder)
{
    const struct {
        PlacementState state;
        int code;
    } cases[] = {{PlacementState::Normal, 0}, {PlacementState::Maximized, 1}, {PlacementState::Minimized, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(PlacementStateCode(c.state), c.code);
        EXPECT_EQ(PlacementStateFromCode(c.code), c.state);
    }
    EXPECT_EQ(PlacementStateFromCode(7), PlacementState::Normal);
}

TEST(RestoreWinFile, ReadingDamagedAndForeignFiles)
{
    // The version line must be exactly 1.10, and a count that is not a non-negative number gives
    // nothing. A count beyond the entries or a bad number line keeps what was read before, and six
    // numbers are required. Counts above 40 stop at 40.
    struct Case {
        const char* name;
        Lines lines;
        std::size_t entries;
    } cases[] = {
        {"good", {"1.10", "1", "A", "    1    2    3    4    0    1"}, 1},
        {"version 1.1 is ignored", {"1.1", "1", "A", "    1    2    3    4    0    1"}, 0},
        {"version with a blank is ignored", {"1.10 ", "1", "A", "    1    2    3    4    0    1"}, 0},
        {"empty file", {}, 0},
        {"count not a number", {"1.10", "x", "A", "    1    2    3    4    0    1"}, 0},
        {"count larger than the entries", {"1.10", "3", "A", "    1    2    3    4    0    1", "B"}, 1},
        {"bad numbers end the reading", {"1.10", "2", "A", "    1    2    3    4    0    1", "B", "    1  two"}, 1},
        {"five numbers are too few", {"1.10", "1", "A", "    1    2    3    4    0"}, 0},
        {"seven numbers are too many", {"1.10", "1", "A", "    1    2    3    4    0    1    9"}, 0},
        {"negative count", {"1.10", "-3", "A", "    1    2    3    4    0    1"}, 0},
        {"count 55 gives 40", ManyEntries(55), 40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePlacementLines(c.lines).size(), c.entries) << c.name;
}

TEST(RestoreWinFile, WideValuesReadBack)
{
    const std::vector<PlacementEntry> entries = {
        Entry("Wide", -1000, 10000, 123456, -99999, PlacementState::Maximized, false),
        Entry("Narrow", -999, 9999, 1, 0),
    };
    // Element 5 holds the second entry's numbers: -999 fills its five characters exactly and 9999
    // gets one leading blank. Values wider than a field still read back.
    EXPECT_EQ(FormatPlacementLines(entries)[5], " -999 9999    1    0    0    1");
    EXPECT_EQ(ParsePlacementLines(FormatPlacementLines(entries)), entries);
}

TEST(RestoreWinFile, FixedFieldsWhereValuesTouch)
{
    // Files where a five-character value fills its field and touches the one before.
    const struct {
        const char* line;
        std::array<std::int32_t, 6> values;
    } cases[] = {
        {"  100-1000  300  400    0    1", {100, -1000, 300, 400, 0, 1}},
        {"-2000-1000  300  400    1    0", {-2000, -1000, 300, 400, 1, 0}},
    };
    // No blank separates -1000 from the field before it, so the split follows the five-character
    // columns; the line with only five fields is refused.
    for (const auto& c : cases) {
        const auto values = ParsePlacementNumbers(c.line);
        ASSERT_TRUE(values.has_value()) << c.line;
        EXPECT_EQ(*values, c.values) << c.line;
    }
    EXPECT_FALSE(ParsePlacementNumbers("  100-1000  300  400    0").has_value());
}

TEST(RestoreWinFile, ListHoldsAtMostFortyAndUpdatesByName)
{
    PlacementList list;
    // Forty distinct names fill the list. A new name is then refused and not stored, while an
    // existing name is still updated in place.
    for (int i = 0; i < kMaxPlacements; ++i)
        ASSERT_TRUE(list.store(Entry("F" + std::to_string(i), i, 0, 1, 1)));
    EXPECT_FALSE(list.store(Entry("Another", 0, 0, 1, 1)));
    EXPECT_EQ(list.find("Another"), nullptr);
    EXPECT_TRUE(list.store(Entry("F7", 70, 71, 72, 73)));
    ASSERT_NE(list.find("F7"), nullptr);
    EXPECT_EQ(list.find("F7")->Left, 70);
    EXPECT_EQ(list.entries().size(), 40u);
}

TEST(RestoreWinFile, FileNameFromProgramAndExtension)
{
    // The program name's extension is replaced by the given one, and an empty extension gives wst.
    EXPECT_EQ(PlacementFilePath("/p", "Qm7206HID", "wst"), std::filesystem::path("/p/Qm7206HID.wst"));
    EXPECT_EQ(PlacementFilePath("/p", "Qm7206HID.exe", "pos"), std::filesystem::path("/p/Qm7206HID.pos"));
    EXPECT_EQ(PlacementFilePath("/p", "Qm7206HID", ""), std::filesystem::path("/p/Qm7206HID.wst"));
}

TEST(RestoreWinFile, MissingOrUnreadableFileGivesNothing)
{
    qm::test::TempDir dir;
    // A missing file and a directory under the name both give an empty list.
    EXPECT_TRUE(LoadPlacementFile(dir.file("none.wst")).empty());
    std::filesystem::create_directory(dir.file("dir.wst"));
    EXPECT_TRUE(LoadPlacementFile(dir.file("dir.wst")).empty());
}

TEST(RestoreWinFile, ClampKeepsSizeableWindowsOnTheScreen)
{
    // On 1024x768, a left past 1004 moves flush right to 1024 - 300 = 724, and a top past 748
    // moves to 768 - 200 = 568. An oversized rectangle shrinks first, so 1500,1000 then lands at
    // 0,0. Edges wholly off to the left or top come back to 0, while partly visible negative edges
    // stay.
    const struct {
        const char* name;
        WindowRect in;
        WindowRect out;
    } cases[] = {
        {"inside stays", {100, 100, 300, 200}, {100, 100, 300, 200}},
        {"left beyond width - 20 goes flush right", {1005, 10, 300, 200}, {724, 10, 300, 200}},
        {"left at width - 20 stays", {1004, 10, 300, 200}, {1004, 10, 300, 200}},
        {"top beyond height - 20 goes flush bottom", {10, 749, 300, 200}, {10, 568, 300, 200}},
        {"too wide and too tall shrink to the screen", {0, 0, 2000, 900}, {0, 0, 1024, 768}},
        {"shrunk first, then moved", {1500, 1000, 2000, 900}, {0, 0, 1024, 768}},
        {"negative edges are left alone", {-50, -30, 300, 200}, {-50, -30, 300, 200}},
        {"wholly left of or above the screen comes back", {-5000, -90000, 300, 200}, {0, 0, 300, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampPlacementToScreen(c.in, 1024, 768), c.out) << c.name;
}

} // namespace
} // namespace qm::bench
