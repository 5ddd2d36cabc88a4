/*
 * Checks how the rate class is estimated from record times, and the X span and slider maximum each
 * class maps to. The class depends only on the time between record 0 and record 100, so SpanOf
 * builds 101 records with that difference fixed to d. Each row's comment gives 100000 / d, the
 * rate the row expects to be classed. The slider test then traces how a position away from the
 * middle scales the class span up or down.
 */
#include "viewer/curve/curve_rate_class.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qm::viewer {
namespace {

// 101 records: the first at `first`, the 101st at `first + d`, the rest evenly between.
std::vector<CurveRecord> SpanOf(std::int64_t first, std::int64_t d, std::size_t count = 101)
{
    // Times rise by d * i / 100, computed in 64 bits so that a span wider than int32 still divides
    // correctly before the cast.
    std::vector<CurveRecord> records(count);
    for (std::size_t i = 0; i < count; ++i)
        records[i].time = static_cast<std::int32_t>(first + d * static_cast<std::int64_t>(i) / 100);
    // With fewer than 101 records the last one takes first + d, so a short list still spans d.
    // With 101 or more, record 100 already lands exactly on first + d.
    records[100 < count ? 100 : count - 1].time = static_cast<std::int32_t>(first + d);
    return records;
}

// One row of the estimate table: where the times start, their difference across 100 intervals, and
// the class expected.
struct EstimateCase {
    std::int64_t first;
    std::int64_t d; // time of record 100 less time of record 0
    std::uint8_t rateClass;
};

TEST(CurveRateClass, EstimateCountsTheBoundsThatTheRateReaches)
{
    // The last three rows must all give class 0. Zero and negative differences give no rate.
    // INT32_MIN to INT32_MAX is 4294967295, so 100000 / 4294967295 truncates to 0.
    const EstimateCase cases[] = {
        {0, 5001, 0},         // a = 19.99 truncated to 19
        {0, 5000, 1},         // a = 20
        {0, 2500, 2},         // 40
        {0, 1000, 3},         // 100: records 10 units apart
        {0, 1250, 3},         // 80
        {0, 625, 4},          // 160
        {0, 312, 5},          // 320.5
        {0, 156, 6},          // 641
        {0, 78, 7},           // 1282
        {0, 20, 8},           // 5000 stays below 5120
        {0, 19, 9},           // 5263
        {0, 10, 9},           // 10000
        {0, 9, 10},           // 11111
        {0, 1, 10},           // 100000
        {2000000000, 1000, 3}, // a file saved mid-run starts late
        {0, 0, 0},            // no time passes
        {1000, -500, 0},      // time runs backwards
        {INT32_MIN, std::int64_t{INT32_MAX} - INT32_MIN, 0}, // difference beyond 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "first " << c.first << " d " << c.d);
        // The trace names first and d, because the rate classed is derived from d.
        EXPECT_EQ(EstimateRateClass(SpanOf(c.first, c.d)), c.rateClass);
    }
}

TEST(CurveRateClass, FewerThan101RecordsGiveClassZeroAndLaterRecordsAreIgnored)
{
    // An empty list and a list of 100 records (99 intervals) are both too short to estimate.
    EXPECT_EQ(EstimateRateClass({}), 0);
    EXPECT_EQ(EstimateRateClass(SpanOf(0, 10, 100)), 0);
    auto records = SpanOf(0, 1000, 300);
    records[150].time = 1; // beyond the first 100 intervals
    // Records 0 and 100 are still 1000 apart, so the class stays 3 even though record 150 is out
    // of order.
    EXPECT_EQ(EstimateRateClass(records), 3);
}

TEST(CurveRateClass, SpanAndSliderTablesPerClass)
{
    struct Row {
        std::uint8_t rateClass;
        std::int32_t span;
        std::int32_t sliderMax;
    };
    // Classes 0 to 4 share 250000 and 50. Classes 11 and 255 lie past the table and get 250000 and
    // 400.
    const Row rows[] = {{0, 250000, 50},   {4, 250000, 50},   {5, 250000, 120}, {6, 200000, 120},
                        {7, 200000, 350},  {8, 200000, 350},  {9, 160000, 600}, {10, 80000, 600},
                        {11, 250000, 400}, {255, 250000, 400}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int{r.rateClass});
        EXPECT_EQ(XSpanForClass(r.rateClass), r.span);
        EXPECT_EQ(SliderMaxForClass(r.rateClass), r.sliderMax);
    }
}

TEST(CurveRateClass, SliderStretchesRightOfTheMiddleAndCompressesLeftOfIt)
{
    struct Row {
        std::uint8_t rateClass;
        int position;
        double span;
    };
    // The middle is half the slider maximum: 300 for class 9, 25 for class 3. The factor is
    // (distance from the middle + 1) * 0.4, and a factor below 1 counts as 1. Right of the middle
    // the span is divided by the factor; left of it, multiplied. For example, position 0 gives
    // (300 + 1) * 0.4 = 120.4, so the span grows. Position 50 in class 3 gives (25 + 1) * 0.4 =
    // 10.4.
    const Row rows[] = {
        {9, 300, 160000.0},          // the middle
        {9, 450, 160000.0 / 60.4},   // (450 - 300 + 1) * 0.4
        {9, 301, 160000.0},          // 0.8 raised to 1
        {9, 299, 160000.0},
        {9, 0, 160000.0 * 120.4},
        {9, 600, 160000.0 / 120.4},
        {3, 25, 250000.0},
        {3, 50, 250000.0 / 10.4},
        {10, 303, 80000.0 / 1.6},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << int{r.rateClass} << " @ " << r.position);
        // The tolerance is relative (one part per million) because the spans range from about 1300
        // to over 19 million.
        EXPECT_NEAR(XSpanForSlider(r.rateClass, r.position), r.span, r.span * 1e-6);
    }
}

} // namespace
} // namespace qm::viewer
