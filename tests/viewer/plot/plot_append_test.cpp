// Points appended in batches (as the live stream adds them) leave the plot in
// the state that adding them one at a time by the plot's own rules gives: the
// value range with its unset minimum of 0, the pan that follows the data and
// is rescaled at each bound change, the stored times and values, and pixels
// mapped with the scales in force (points since the last rescale limited to
// the plot's bottom edge, earlier ones mapped again without the limit).
#include "viewer/plot/pixel_mapping.h"
#include "viewer/plot/plot_points.h"
#include "viewer/plot/plot_scale.h"
#include "viewer/plot/plot_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <vector>

namespace qm::viewer {
namespace {

constexpr int kWidth = 422;
constexpr int kHeight = 125;

// The plot's rules for one point after another, for what they decide apart
// from the scales (read from the view, which keeps its x scale).
struct Model {
    std::int32_t ymin = 0, ymax = 50;
    std::int32_t panX = 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> time;   // by sequence number
    std::vector<std::int32_t> value;
    std::uint64_t lastRescale = 0;     // sequence number of the last point that rescaled

    void Add(std::uint32_t t, float v, std::int32_t xmax, double xscale)
    {
        const std::int32_t whole = TruncToInt(v);
        bool rescale = false;
        if (count == 0) {
            ymin = ymax = whole;
            rescale = true;
        } else if (v > static_cast<float>(ymax)) {
            rescale = ymax != whole;
            ymax = whole;
        } else if (ymin == 0 || v < static_cast<float>(ymin)) {
            rescale = ymin != whole;
            ymin = whole;
        }
        if (rescale) {
            lastRescale = time.size();
            // The x scale is worked out again: the pan keeps its place as
            // the old scale, in single precision, gives it.
            if (panX > 0)
                panX = TruncToInt(panX * static_cast<double>(static_cast<float>(xscale)) / xscale);
        }
        if (t > static_cast<std::uint32_t>(xmax) && count > 0)
            panX = TruncToInt(static_cast<double>(t - TimeAtRead()) / xscale - (kWidth - kPlotMargins));
        time.push_back(t);
        value.push_back(whole);
        ++count;
    }
    // The read index stays at slot 0: the point stored there last.
    std::uint32_t TimeAtRead() const
    {
        const std::size_t n = time.size();
        return time[(n - 1) / PlotPoints::kCapacity * PlotPoints::kCapacity];
    }
};

TEST(PlotAppend, BatchesLeaveWhatPointsOneByOneLeave)
{
    std::mt19937 random(23);
    const auto noise = [&](float low, float high) {
        return [&random, low, high](std::uint32_t) {
            return low + static_cast<float>(random() % 10000) / 10000.0f * (high - low);
        };
    };
    const struct Case {
        const char* name;
        std::uint32_t points;
        std::uint32_t timeStep;
        std::function<float(std::uint32_t)> value;
    } cases[] = {
        {"codes in a narrow range", 5000, 6, [&](std::uint32_t) { return static_cast<float>(100000 + random() % 1024); }},
        {"a widening range", 3000, 3, [](std::uint32_t i) { return static_cast<float>((i % 2 ? 1 : -1) * static_cast<int>(i)); }},
        {"zeros, so the minimum stays unset", 900, 5, [](std::uint32_t i) { return i % 3 == 0 ? 0.0f : 7.0f; }},
        {"not a number now and then", 2000, 4,
         [&](std::uint32_t i) { return i % 97 == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(random() % 300 + 1); }},
        {"fractions", 2000, 4, noise(-3.5f, 3.5f)},
        {"beyond 2^24, where floats round", 2000, 4, noise(3e7f, 5e7f)},
        {"near the ends of the 32-bit range", 2000, 4,
         [&](std::uint32_t i) { return i % 2 ? 2147483520.0f : (random() % 2 ? 2.2e9f : -2.2e9f); }},
        {"time wrapping past 2^32", 3000, 1500000, [&](std::uint32_t) { return static_cast<float>(random() % 1000 + 1); }},
        {"more than the ring holds", PlotPoints::kCapacity + 7000, 2, [&](std::uint32_t) { return static_cast<float>(random() % 4000 + 1); }},
    };
    for (const Case& c : cases) {
        // The last batch size takes more than a whole ring in one call.
        for (const std::size_t batch : {std::size_t {1}, std::size_t {7}, std::size_t {256}, std::size_t {1000},
                 std::size_t {PlotPoints::kCapacity + 5}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", batches of " << batch);
            PlotView view;
            view.SetClientSize(kWidth, kHeight);
            view.SetRange(0, 3000, "x");
            view.SetRange(0, 50, "y");
            Model model;
            std::vector<PlotSample> samples;
            std::uint32_t t = c.name[0] == 't' ? 0xFFF00000u : 0;
            for (std::uint32_t i = 0; i < c.points; ++i) {
                t += c.timeStep;
                samples.push_back(PlotSample {t, c.value(i)});
            }
            for (std::size_t at = 0; at < samples.size(); at += batch) {
                const auto part = std::span<const PlotSample>(samples).subspan(at, std::min(batch, samples.size() - at));
                view.AddPoints(part);
                for (const PlotSample& s : part)
                    model.Add(s.time, s.value, view.xmax(), view.xscale());
                ASSERT_EQ(view.ymin(), model.ymin);
                ASSERT_EQ(view.ymax(), model.ymax);
                ASSERT_EQ(view.panX(), model.panX);
                ASSERT_EQ(view.points().count, model.count);
            }
            // Stored points and their pixels, slot by slot.
            view.ResolveMapping();
            const PlotPoints& p = view.points();
            const PixelScales now {view.xmin(), view.ymin(), view.xscale(), view.yscale(), false};
            const std::size_t n = model.time.size();
            const std::size_t first = n > PlotPoints::kCapacity ? n - PlotPoints::kCapacity : 0;
            for (std::size_t k = first; k < n; ++k) {
                const auto slot = static_cast<std::uint32_t>(k % PlotPoints::kCapacity);
                ASSERT_EQ(p.time(slot), model.time[k]) << "point " << k;
                ASSERT_EQ(p.value(slot), model.value[k]) << "point " << k;
                PixelScales scales = now;
                scales.clampBelow = k >= model.lastRescale;
                std::uint32_t px = 0;
                std::int32_t py = 0;
                MapToPixelsOneByOne(scales, &model.time[k], &model.value[k], &px, &py, 1);
                // Points the ring walks now, and the newest one.
                const bool walked = n <= PlotPoints::kCapacity ? true : slot <= p.lastIndex;
                if (walked) {
                    ASSERT_EQ(p.pixelX(slot), px) << "point " << k;
                    ASSERT_EQ(p.pixelY(slot), py) << "point " << k;
                }
            }
        }
    }
}

// Whole-number samples read where they lie (as the live stream gives them)
// leave what their floats leave, also where a whole number and its float
// part, around 2^24 and at the ends of the 32-bit range.
TEST(PlotAppend, WholeSamplesLeaveWhatTheirFloatsLeave)
{
    struct Whole {
        std::int32_t value;
        std::int32_t time;
    };
    std::mt19937 random(31);
    const auto near = [&](std::int32_t at, std::int32_t spread) {
        return [&random, at, spread](std::uint32_t) {
            return static_cast<std::int32_t>(at + static_cast<std::int64_t>(random() % (2u * spread)) - spread);
        };
    };
    const struct Case {
        const char* name;
        std::function<std::int32_t(std::uint32_t)> value;
    } cases[] = {
        {"codes in a narrow range", near(100000, 512)},
        {"a widening range", [](std::uint32_t i) { return (i % 2 ? 1 : -1) * static_cast<std::int32_t>(i); }},
        {"zeros, so the minimum stays unset", [](std::uint32_t i) { return i % 3 == 0 ? 0 : 7; }},
        {"just below 2^24", near((1 << 24) - 9, 8)},
        {"around 2^24", near(1 << 24, 8)},
        {"around -2^24", near(-(1 << 24), 8)},
        {"the ends of the 32-bit range", [&](std::uint32_t i) {
             return i % 2 ? INT32_MAX - static_cast<std::int32_t>(random() % 300)
                          : INT32_MIN + static_cast<std::int32_t>(random() % 300);
         }},
    };
    for (const Case& c : cases) {
        for (const std::size_t batch : {std::size_t {1}, std::size_t {100}, std::size_t {1000}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", batches of " << batch);
            PlotView whole, floats;
            for (PlotView* v : {&whole, &floats}) {
                v->SetClientSize(kWidth, kHeight);
                v->SetRange(0, 3000, "x");
                v->SetRange(0, 50, "y");
            }
            std::vector<Whole> samples;
            std::vector<PlotSample> asFloats;
            for (std::uint32_t i = 0; i < 5000; ++i) {
                samples.push_back(Whole {c.value(i), static_cast<std::int32_t>(6 * i + 6)});
                asFloats.push_back(PlotSample {6 * i + 6, static_cast<float>(samples.back().value)});
            }
            for (std::size_t at = 0; at < samples.size(); at += batch) {
                const std::size_t n = std::min(batch, samples.size() - at);
                whole.AddSamples(std::span<const Whole>(samples).subspan(at, n));
                floats.AddPoints(std::span<const PlotSample>(asFloats).subspan(at, n));
                ASSERT_EQ(whole.ymin(), floats.ymin());
                ASSERT_EQ(whole.ymax(), floats.ymax());
                ASSERT_EQ(whole.panX(), floats.panX());
                ASSERT_EQ(whole.points().count, floats.points().count);
            }
            whole.ResolveMapping();
            floats.ResolveMapping();
            for (std::uint32_t slot = 0; slot < samples.size(); ++slot) {
                ASSERT_EQ(whole.points().value(slot), floats.points().value(slot)) << "point " << slot;
                ASSERT_EQ(whole.points().time(slot), floats.points().time(slot)) << "point " << slot;
                ASSERT_EQ(whole.points().pixelX(slot), floats.points().pixelX(slot)) << "point " << slot;
                ASSERT_EQ(whole.points().pixelY(slot), floats.points().pixelY(slot)) << "point " << slot;
            }
        }
    }
}

} // namespace
} // namespace qm::viewer
