// The ".ram" file: 512 byte lines then three note lines per address, CR LF,
// and a file that does not hold all of that is refused whole.
#include "bench/files/ram_image_file.h"

#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace qm::bench;

// Every address exists (mask 0xFF) and holds the low byte of a*7+3, so address 0 reads 03 and
// address 1 reads 0A.
struct RamFileFixture : ::testing::Test {
    RamImageBytes image{};
    RamImageBytes mask{};
    RamCellNotes notes{};
    void SetUp() override
    {
        mask.fill(0xFF);
        for (std::size_t a = 0; a < image.size(); ++a)
            image[a] = static_cast<std::uint8_t>(a * 7 + 3);
    }
};

TEST_F(RamFileFixture, LinesHoldUnmaskedBytesDashesFlagsColourAndHint)
{
    image[2] = 0x5A;
    mask[2] = 0x0F; // shown as 0A, stored whole
    mask[3] = 0x00;
    notes[0] = {true, 8421504, false, ""};
    notes[1] = {false, 0, true, "ADC gain"};
    notes[511] = {true, 255, true, "last"};
    // Index 512 lies past the file's 512 addresses, so this note must not be written.
    notes[512] = {true, 1, true, "not saved"};
    const auto lines = FormatRamFile(image, mask, notes);
    // The file has 512 byte lines plus three note lines for each of the 512 addresses: 512 + 1536
    // = 2048.
    ASSERT_EQ(lines.size(), 2048u);
    EXPECT_EQ(lines[2], "5A");
    // A mask of 0 marks an address that does not exist, and its line is a dash.
    EXPECT_EQ(lines[3], "-");
    EXPECT_EQ(lines[0], "03");
    EXPECT_EQ(lines[512], " 1 0");
    EXPECT_EQ(lines[513], "8421504");
    EXPECT_EQ(lines[514], "");
    EXPECT_EQ(lines[515], " 0 1");
    EXPECT_EQ(lines[517], "ADC gain");
    EXPECT_EQ(lines[2045], " 1 1");
    EXPECT_EQ(lines[2046], "255");
    EXPECT_EQ(lines[2047], "last");
}

TEST_F(RamFileFixture, SavedFileEndsLinesWithCrLfAndLoadsBackTheSameNotes)
{
    qm::test::TempDir dir;
    // The colour comes from RamColorValue and the hint has bytes above 0x7F; both must come back
    // unchanged.
    notes[7] = {true, RamColorValue(10, 20, 30), true, "bytes \xE8\xA8\x98 kept"};
    notes[300] = {false, 42, true, ""};
    const auto path = dir.file("a.ram");
    ASSERT_TRUE(SaveRamFile(path, image, mask, notes));
    const auto bytes = qm::platform::readFileBytes(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 8), "03\r\n0A\r\n");
    const auto loaded = LoadRamFile(path);
    ASSERT_TRUE(loaded);
    for (int a = 0; a < kRamFileAddressCount; ++a) {
        const auto i = static_cast<std::size_t>(a);
        const RamCellNote& want = notes[i];
        const RamCellNote& got = loaded->Notes[i];
        ASSERT_EQ(got.Mark, want.Mark) << a;
        ASSERT_EQ(got.Hint, want.Hint) << a;
        ASSERT_EQ(got.MarkColor, want.MarkColor) << a;
        ASSERT_EQ(got.HintText, want.HintText) << a;
        ASSERT_EQ(RamFileByte(loaded->ByteTexts[i], 0xFF), image[i]) << a;
    }
}

TEST(RamFileParse, FlagsOtherThanOneCountAsClearAndExtraSpacingIsRead)
{
    std::vector<std::string> lines(512, "00");
    for (int a = 0; a < 512; ++a) {
        // Address 0 has mark 1 and hint 2, split by tabs and extra blanks; only a flag of exactly
        // 1 counts as set.
        lines.push_back(a == 0 ? "  1\t 2" : a == 1 ? "0 1" : " 0 0");
        lines.push_back(a == 0 ? "-16777216" : "0");
        lines.push_back(a == 1 ? "  spaced hint " : "");
    }
    const auto c = ParseRamFile(lines);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->Notes[0].Mark);
    EXPECT_FALSE(c->Notes[0].Hint);
    // A negative colour is kept as written, and the hint keeps its outer blanks.
    EXPECT_EQ(c->Notes[0].MarkColor, -16777216);
    EXPECT_TRUE(c->Notes[1].Hint);
    EXPECT_EQ(c->Notes[1].HintText, "  spaced hint ");
}

TEST(RamFileParse, IncompleteOrMalformedFilesAreRefused)
{
    struct Case {
        const char* what;
        std::size_t line; // 0-based line to change; npos: drop the last line
        const char* text;
    };
    const Case cases[] = {
        {"one line short", std::string::npos, ""},
        {"flag line empty", 512, ""},
        {"only one flag", 515, " 1"},
        {"flag not a number", 2045, " x 0"},
        {"colour not a number", 513, "grey"},
        {"colour with trailing text", 2046, "12ab"},
        {"colour beyond 32 bits", 516, "99999999999"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines(512, "FF");
        for (int a = 0; a < 512; ++a) {
            lines.push_back(" 0 0");
            lines.push_back("0");
            lines.push_back("");
        }
        if (c.line == std::string::npos)
            lines.pop_back();
        else
            lines[c.line] = c.text;
        std::string error;
        EXPECT_FALSE(ParseRamFile(lines, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(RamFileParse, ByteLinesGiveTheirValueOnlyForExistingAddresses)
{
    struct Case {
        const char* text;
        std::uint8_t mask;
        std::uint8_t want;
    };
    // Any nonzero mask reads the value whole, so 7f with mask 01 gives 7F. A mask of 0, a dash or
    // an empty line gives 0, and 1FF gives FF.
    const Case cases[] = {
        {"7F", 0xFF, 0x7F}, {"7f", 0x01, 0x7F}, {"-", 0xFF, 0x00}, {"5A", 0x00, 0x00}, {"1FF", 0xFF, 0xFF}, {"", 0xFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RamFileByte(c.text, c.mask), c.want) << c.text << " mask " << int(c.mask);
}

TEST(RamFileLoad, AMissingFileIsReported)
{
    qm::test::TempDir dir;
    std::string error;
    // A missing file gives no result but a non-empty error text.
    EXPECT_FALSE(LoadRamFile(dir.file("none.ram"), &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
