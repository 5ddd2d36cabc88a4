/*
 * Tests lineErrorWord, which compares two snapshots of five line-error counters and sets one bit
 * for each counter whose value differs. From the cases, the fields in order map to receive
 * overflow, overrun, parity, frame and break. A counter that went down, as after a driver reset,
 * counts as moved just like one that went up.
 */
#include "platform/serial_line_errors.h"

#include "platform/serial_port.h"

#include <ostream>
#include <gtest/gtest.h>

namespace qm::platform {
namespace {

struct ErrorCase {
    const char* what;
    LineErrorCounts after;
    std::uint32_t word;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class LineErrorWordTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LineErrorWordTest, SetsTheBitOfEveryCounterThatMoved)
{
    // Every field starts at a different value, so a mix-up between two fields shows.
    const LineErrorCounts before{10, 20, 30, 40, 50};
    EXPECT_EQ(lineErrorWord(before, GetParam().after), GetParam().word) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, LineErrorWordTest,
    ::testing::Values(ErrorCase{"nothing moved", {10, 20, 30, 40, 50}, 0},
        // A parity error alone must give exactly the parity bit: callers
        // tell "Parity Fail" from "Other Err" by comparing the whole word.
        ErrorCase{"parity", {10, 20, 31, 40, 50}, kLineErrorParity},
        ErrorCase{"frame", {10, 20, 30, 45, 50}, kLineErrorFrame},
        ErrorCase{"overrun", {10, 21, 30, 40, 50}, kLineErrorOverrun},
        ErrorCase{"buffer overflow", {11, 20, 30, 40, 50}, kLineErrorRxOverflow},
        ErrorCase{"break", {10, 20, 30, 40, 51}, kLineErrorBreak},
        ErrorCase{"parity and frame", {10, 20, 32, 41, 50}, kLineErrorParity | kLineErrorFrame},
        ErrorCase{"all", {11, 21, 31, 41, 51}, 0x1Fu},
        ErrorCase{"counters reset by the driver", {0, 0, 0, 0, 0}, 0x1Fu}));

TEST(LineErrorWord, ParityBitHasTheValueCallersCompareWith)
{
    // Pins the parity bit at 4, so a renumbering breaks here first.
    EXPECT_EQ(kLineErrorParity, 4u);
}

} // namespace
} // namespace qm::platform
