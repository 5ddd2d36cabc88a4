// Mapping points to pixels four or two at a time gives what dividing one
// point at a time gives, for every scale a plot can get (zero, negative, not a number,
// huge) and offsets on both sides of every limit.
#include "viewer/plot/pixel_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace qm::viewer {
namespace {

struct Points {
    std::vector<std::uint32_t> time;
    std::vector<std::int32_t> value;
};

// Maps the points both ways under `scales`; the number of points compared,
// or -1 with a failure added at the first difference.
int CompareWays(const PixelScales& scales, const Points& p)
{
    const std::size_t n = p.time.size();
    std::vector<std::uint32_t> px(n), px2(n), px4(n);
    std::vector<std::int32_t> py(n), py2(n), py4(n);
    MapToPixelsOneByOne(scales, p.time.data(), p.value.data(), px.data(), py.data(), n);
    MapToPixelsTwoAtATime(scales, p.time.data(), p.value.data(), px2.data(), py2.data(), n);
    MapToPixels(scales, p.time.data(), p.value.data(), px4.data(), py4.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
        if (px2[i] != px[i] || py2[i] != py[i] || px4[i] != px[i] || py4[i] != py[i]) {
            ADD_FAILURE() << "x scale " << scales.xscale << ", y scale " << scales.yscale << ", xmin " << scales.xmin
                          << ", clamped " << scales.clampBelow << ": time " << p.time[i] << " value " << p.value[i]
                          << " maps to (" << px[i] << ", " << py[i] << "), two at a time (" << px2[i] << ", "
                          << py2[i] << "), as the processor allows (" << px4[i] << ", " << py4[i] << ")";
            return -1;
        }
    }
    return static_cast<int>(n);
}

const std::vector<double>& Scales()
{
    static const std::vector<double> scales = {314.465408805, 0.7, 1.0, 3.0, 1.0 / 3.0, 2.0 / 795.0, 1e-300, 1e300,
        -2.5, 0.0, -0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::denorm_min(), 4294967296.0, 0.5};
    return scales;
}

// Sampled signals: time order with many points to a column, values near the
// bottom of the range; and the rest: jumps, times running back, offsets
// wrapping past 2^32, values far outside.
Points MakePoints(std::mt19937& random, int kind)
{
    Points p;
    std::uint32_t t = kind == 2 ? 0xFFFFF000u : static_cast<std::uint32_t>(random());
    for (int i = 0; i < 3003; ++i) { // not a multiple of four: the last points go two and one at a time
        switch (kind) {
        case 0: t += 6; break;
        case 1: t += random() % 3; break;
        case 2: t += 1; break;
        default: t = static_cast<std::uint32_t>(random()); break;
        }
        p.time.push_back(t);
        const int spread = kind == 3 ? 2000000000 : 1100;
        p.value.push_back(static_cast<std::int32_t>(static_cast<std::int64_t>(random() % (2u * spread)) - spread / 10));
    }
    return p;
}

TEST(PixelMapping, FourAndTwoAtATimeGiveWhatDividingGives)
{
    std::mt19937 random(5);
    int compared = 0;
    for (const double xscale : Scales()) {
        for (const double yscale : Scales()) {
            for (const bool clampBelow : {false, true}) {
                for (int kind = 0; kind < 4; ++kind) {
                    const Points p = MakePoints(random, kind);
                    const PixelScales scales {static_cast<std::int32_t>(random() % 1000), 0, xscale, yscale, clampBelow};
                    const int n = CompareWays(scales, p);
                    ASSERT_GE(n, 0);
                    compared += n;
                }
            }
        }
    }
    EXPECT_GT(compared, 1000000);
}

// Offsets whose quotient is a whole number or lies a rounding step from one:
// where a rounding difference would show.
TEST(PixelMapping, QuotientsAtWholeNumbersGiveWhatDividingGives)
{
    for (const double scale : {0.1, 0.3, 0.7, 1.1, 3.0, 10.0, 314.465408805, 1.0 / 7.0}) {
        Points p;
        for (std::uint32_t k = 0; k < 4000; ++k) {
            const auto at = static_cast<std::int64_t>(std::llround(k * scale));
            for (std::int64_t d = at - 2; d <= at + 2; ++d) {
                if (d < 0 || d > 2000000000)
                    continue;
                p.time.push_back(static_cast<std::uint32_t>(d));
                p.value.push_back(static_cast<std::int32_t>(d));
            }
        }
        ASSERT_GT(CompareWays(PixelScales {0, 0, scale, scale, true}, p), 0);
    }
}

} // namespace
} // namespace qm::viewer
