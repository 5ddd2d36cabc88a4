/*
 * Table-driven checks of three free helpers in the plot scale code: `FormatTimeLabel`, which turns
 * a time value into its axis text; `QuarterSteps`, which counts the quarter grid steps that fit a
 * height; and `TruncToInt` and `TruncToUInt`, which convert a double by truncation. Each test runs
 * a local case table and reports the failing input through the `<<` message.
 */
#include "viewer/plot/plot_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm::viewer {
namespace {

// From 10 upward the last digit follows a comma, and the part before it is padded to three digits;
// 123456 becomes "12,345,6". The 10000005 case shows that only one more comma is inserted, so the
// part above it stays ungrouped. Values under 10 and the negative case stay plain.
TEST(PlotScale, TimeLabelsGroupTenthsAndThousands)
{
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},          {5, "5"},         {-12, "-12"},         {10, "001,0"},
        {56, "005,6"},     {1234, "123,4"},  {9999, "999,9"},      {10000, "1,000,0"},
        {123456, "12,345,6"}, {10000005, "1000,000,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimeLabel(c.value), c.text) << c.value;
}

// The step height is scaled by dpiY / dpiX, so 96 against 192 doubles 35 to 70, and 100 / 70 gives
// one whole step plus one quarter, 5 in all. A zero step or a height of zero or less yields 0.
TEST(PlotScale, QuarterStepsCountWholeAndPartialSteps)
{
    const struct {
        int height, gridStep, dpiX, dpiY, expected;
    } cases[] = {
        {100, 35, 96, 96, 11},  // 2 whole steps (8 quarters) + 0.857 of one (3 quarters)
        {100, 25, 96, 96, 16},  // exactly four steps
        {100, 35, 96, 192, 5},  // taller steps on a device with taller pixels per inch
        {10, 35, 96, 96, 1},
        {5, 35, 96, 96, 0},     // too low for one quarter step
        {0, 35, 96, 96, 0},
        {-20, 35, 96, 96, 0},
        {100, 0, 96, 96, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuarterSteps(c.height, c.gridStep, c.dpiX, c.dpiY), c.expected)
            << c.height << " " << c.gridStep << " " << c.dpiY;
}

// Truncation goes toward zero. Results beyond the target type saturate at its limits, negatives
// saturate to 0 for the unsigned form, and NaN gives 0. 3000000000.5 shows a value that fits the
// unsigned type but not the signed one.
TEST(PlotScale, TruncationStaysInRangeAndMapsNotANumberToZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double in;
        std::int32_t asInt;
        std::uint32_t asUInt;
    } cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, 0},
        {1e12, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::uint32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min(), 0},
        {inf, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::uint32_t>::max()},
        {nan, 0, 0},
        {3000000000.5, std::numeric_limits<std::int32_t>::max(), 3000000000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TruncToInt(c.in), c.asInt) << c.in;
        EXPECT_EQ(TruncToUInt(c.in), c.asUInt) << c.in;
    }
}

} // namespace
} // namespace qm::viewer
