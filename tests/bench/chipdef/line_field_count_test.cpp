#include "bench/chipdef/parsed_line.h"

#include <gtest/gtest.h>

namespace {

using namespace qm::bench;

// A line of `count` one-character tokens "a b c ...", stored from the first
// token slot on as the definition reader stores them.
ParsedLine lineOfTokens(int count)
{
    ParsedLine line;
    ClearLineRec(line);
    for (int k = 0; k < count; ++k) {
        if (k)
            line.Text += ' ';
        line.Text += static_cast<char>('a' + k % 26);
        SetLineField(line, kFirstTokenSlot + k, static_cast<int>(line.Text.size()), 1);
    }
    return line;
}

TEST(LineFieldCount, CountsThePresentFieldsFromTheFirstTokenSlot)
{
    struct Case {
        int tokens;
        int expected;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{28, 28}, Case{29, 29}}) {
        SCOPED_TRACE(c.tokens);
        EXPECT_EQ(LineFieldCount(lineOfTokens(c.tokens)), c.expected);
    }
}

TEST(LineFieldCount, StopsAtTheFirstAbsentField)
{
    ParsedLine line = lineOfTokens(5);
    SetLineField(line, kFirstTokenSlot + 2, 0, 0); // third token absent
    EXPECT_EQ(LineFieldCount(line), 2);
}

TEST(LineFieldCount, IgnoresTheSlotsBeforeTheTokens)
{
    ParsedLine line = lineOfTokens(2);
    SetLineField(line, 1, 1, 1);
    SetLineField(line, 3, 1, 1);
    EXPECT_EQ(LineFieldCount(line), 2);
    EXPECT_EQ(GetLineField(line, kFirstTokenSlot + 1), "b");
}

} // namespace
