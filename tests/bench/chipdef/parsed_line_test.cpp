/*
 * Checks how CutLIPara splits a definition line into upper-cased tokens and a comment span. It
 * also checks how LineFieldCount counts tokens and how ClearLineRec resets a line. The tokens
 * helper walks 1-based token indexes until HasLineToken fails, so each case compares the whole
 * token list in order.
 */
#include "bench/chipdef/parsed_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::bench {
namespace {

std::vector<std::string> tokens(const ParsedLine& line)
{
    std::vector<std::string> out;
    // Stops at the first missing index, so tokens after a gap would not be collected.
    for (int k = 1; HasLineToken(line, k); ++k)
        out.push_back(LineToken(line, k));
    return out;
}

struct SplitCase {
    const char* text;
    std::vector<std::string> fields;
    int commentStart; // 1-based, 0 = none
};

TEST(CutLIPara, SplitsAtBlanksAndTabsBeforeTheCommentAndUpperCases)
{
    // A semicolon or a double quote starts the comment. In the fifth case the quote is character
    // 5, so the ';' inside it does not start anything new, and only 0 and X remain as tokens.
    const SplitCase cases[] = {
        {"#RegBit", {"#REGBIT"}, 0},
        {"  10h\tadccn0   b7 \t ", {"10H", "ADCCN0", "B7"}, 0},
        {"30H ADCOH 0FFH ; result high", {"30H", "ADCOH", "0FFH"}, 16},
        {"\"a description", {}, 1},
        {"0 x \"quoted; text\"", {"0", "X"}, 5},
        {"", {}, 0},
        {" \t ", {}, 0},
    };
    for (const auto& c : cases) {
        ParsedLine line;
        CutLIPara(c.text, line);
        EXPECT_EQ(tokens(line), c.fields) << c.text;
        EXPECT_EQ(line.CommentStart, c.commentStart) << c.text;
        if (c.commentStart != 0) {
            // The comment runs to the end of the text, so its length is the text size minus the
            // 1-based start plus one. For the third case that is 28 - 16 + 1 = 13.
            EXPECT_EQ(line.CommentLength, std::string(c.text).size() - static_cast<std::size_t>(c.commentStart) + 1);
        }
    }
}

TEST(CutLIPara, KeepsBytesOutsideAsciiLettersAndCutsTo160)
{
    ParsedLine line;
    // Bytes outside a-z pass through unchanged, so the two-byte sequence stays intact while the
    // ASCII letters are upper-cased.
    CutLIPara("ab\xc3\xa9z", line);
    EXPECT_EQ(LineToken(line, 1), "AB\xc3\xa9Z");

    // 150 x's, a blank and 13 digits fill 151 characters before the digits start. The cut at 160
    // leaves only 9 digits of the second token, and 'tail' is gone.
    std::string longLine(150, 'x');
    longLine += " 1234567890123 tail";
    CutLIPara(longLine, line);
    ASSERT_EQ(line.Text.size(), 160u);
    EXPECT_EQ(LineToken(line, 2), "123456789");
    EXPECT_FALSE(HasLineToken(line, 3));
}

TEST(CutLIPara, KeepsAtMost29FieldsAndTheReaderState)
{
    ParsedLine line;
    // The reader state is set before the split and checked after it, so CutLIPara must leave it as
    // it was.
    line.Reader.LastNumber = 42;
    std::string text;
    for (int i = 0; i < 35; ++i)
        text += std::to_string(i) + " ";
    CutLIPara(text, line);
    EXPECT_EQ(LineFieldCount(line), 29); // every slot present: the real count
    EXPECT_EQ(LineToken(line, 29), "28");
    EXPECT_FALSE(HasLineToken(line, 30));
    EXPECT_EQ(line.Reader.LastNumber, 42);
}

TEST(LineFieldCount, CountsConsecutiveFieldsFromSlotFour)
{
    ParsedLine line;
    CutLIPara("A B C", line);
    EXPECT_EQ(LineFieldCount(line), 3);
    CutLIPara("", line);
    EXPECT_EQ(LineFieldCount(line), 0);

    ClearLineRec(line);
    line.Text = "abcdef";
    // Fields are set by slot number, not token number. Slot 4 is the first token slot, so start 1
    // and length 2 give 'ab' as the one counted field.
    SetLineField(line, 4, 1, 2);
    SetLineField(line, 6, 5, 2); // slot 5 absent: the count stops there
    EXPECT_EQ(LineFieldCount(line), 1);
    EXPECT_EQ(GetLineField(line, 6), "ef");
    SetLineField(line, 40, 1, 1); // outside the table: ignored
    EXPECT_EQ(GetLineField(line, 40), "");
}

TEST(ClearLineRec, ResetsTextFieldsAndReaderState)
{
    ParsedLine line;
    CutLIPara("X Y ;c", line);
    line.Reader.Section = 12;
    line.Reader.BitTarget = 3;
    ClearLineRec(line);
    EXPECT_TRUE(line.Text.empty());
    EXPECT_EQ(LineFieldCount(line), 0);
    EXPECT_EQ(line.CommentStart, 0);
    EXPECT_EQ(line.Reader.Section, 0);
    // A cleared line has BitTarget -1 rather than 0, unlike Section.
    EXPECT_EQ(line.Reader.BitTarget, -1);
}

} // namespace
} // namespace qm::bench
