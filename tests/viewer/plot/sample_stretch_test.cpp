// A stretch's two passes give, for samples taken four at a time, what a
// sample-by-sample walk gives: the count ends at the first value outside the
// bounds wherever it lies in a group of four, and every time and value is
// stored in its slot, also in the samples after the last whole group.
#include "viewer/plot/sample_stretch.h"

#include "viewer/link/link_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace qm::viewer {
namespace {

static_assert(kWholePairSample<LiveSample>, "the live stream's samples take the four-at-a-time path");

std::size_t CountOneByOne(const std::vector<LiveSample>& s, std::int32_t low, std::int32_t high)
{
    std::size_t n = 0;
    while (n < s.size() && s[n].value >= low && s[n].value <= high)
        ++n;
    return n;
}

TEST(SampleStretch, CountEndsAtTheFirstValueOutsideTheBounds)
{
    struct Bounds {
        std::int32_t low, high;
    };
    for (const Bounds b : {Bounds {-5, 5}, Bounds {INT32_MIN, 7}, Bounds {-7, INT32_MAX}, Bounds {3, 3}}) {
        for (std::size_t size = 0; size <= 13; ++size) {
            // No end, then an end at each place; the value just past either bound.
            for (std::size_t end = 0; end <= size; ++end) {
                for (const bool above : {false, true}) {
                    if ((above && b.high == INT32_MAX) || (!above && b.low == INT32_MIN))
                        continue;
                    SCOPED_TRACE(testing::Message() << "bounds " << b.low << ".." << b.high << ", " << size
                                                    << " samples, end at " << end << (above ? " above" : " below"));
                    std::vector<LiveSample> s;
                    for (std::size_t i = 0; i < size; ++i) {
                        // Both bounds and values between them.
                        const std::int32_t inside = i % 3 == 0 ? b.low : i % 3 == 1 ? b.high : b.low / 2 + b.high / 2;
                        s.push_back(LiveSample {inside, static_cast<std::int32_t>(i)});
                    }
                    if (end < size)
                        s[end].value = above ? b.high + 1 : b.low - 1;
                    EXPECT_EQ(CountInRange(s.data(), s.size(), b.low, b.high), CountOneByOne(s, b.low, b.high));
                    // Only the first `count` samples are looked at.
                    if (size > 0) {
                        EXPECT_EQ(CountInRange(s.data(), size - 1, b.low, b.high),
                            std::min(size - 1, CountOneByOne(s, b.low, b.high)));
                    }
                }
            }
        }
    }
}

TEST(SampleStretch, SplitStoresEveryTimeAndValueInItsSlot)
{
    for (std::size_t size = 0; size <= 13; ++size) {
        SCOPED_TRACE(testing::Message() << size << " samples");
        std::vector<LiveSample> s;
        for (std::size_t i = 0; i < size; ++i)
            s.push_back(LiveSample {static_cast<std::int32_t>(i * 1000003u) - 7, static_cast<std::int32_t>(0x80000000u + i)});
        // A slot more on either side, which must stay as it was.
        std::vector<std::uint32_t> time(size + 2, 0xABABABABu);
        std::vector<std::int32_t> value(size + 2, 0x5A5A5A5A);
        SplitStretch(s.data(), s.size(), time.data() + 1, value.data() + 1);
        EXPECT_EQ(time.front(), 0xABABABABu);
        EXPECT_EQ(time.back(), 0xABABABABu);
        EXPECT_EQ(value.front(), 0x5A5A5A5A);
        EXPECT_EQ(value.back(), 0x5A5A5A5A);
        for (std::size_t i = 0; i < size; ++i) {
            EXPECT_EQ(time[i + 1], static_cast<std::uint32_t>(s[i].time)) << "sample " << i;
            EXPECT_EQ(value[i + 1], s[i].value) << "sample " << i;
        }
    }
}

} // namespace
} // namespace qm::viewer
