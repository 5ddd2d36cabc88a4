// The plot's range remapping, pan saturation and curve reduction.
#include "viewer/plot/data_show.h"
#include "viewer/plot/plot_renderer.h"
#include "viewer/plot/plot_scale.h"
#include "viewer/plot/plot_view.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace qm::viewer {
namespace {

constexpr int kWidth = 422;
constexpr int kHeight = 125;

std::unique_ptr<PlotView> NewView(int width = kWidth, int height = kHeight)
{
    auto v = std::make_unique<PlotView>();
    v->SetClientSize(width, height);
    return v;
}

std::vector<std::pair<std::uint32_t, std::int32_t>> Pixels(const PlotView& v)
{
    std::vector<std::pair<std::uint32_t, std::int32_t>> out;
    const PlotPoints& p = v.points();
    for (std::uint32_t i = 0; i < PlotPoints::kCapacity; ++i)
        out.emplace_back(p.pixelX(i), p.pixelY(i));
    return out;
}

TEST(PlotViewRemap, AChannelOfZerosNeverRemaps)
{
    auto v = NewView();
    v->AddPoint(0, 0.0f);
    for (std::uint32_t t = 1; t < 2000; ++t) {
        v->AddPoint(t, 0.0f);
        ASSERT_FALSE(v->mappingPending()) << t;
    }
    EXPECT_EQ(v->ymin(), 0);
    EXPECT_EQ(v->ymax(), 0);
}

TEST(PlotViewRemap, AWideningRangeRemapsOnceWhenNeededWithTheSameResult)
{
    // Eager: every bound change resolved at once; deferred: once at the end.
    // Cases cover a slow ramp, noise, a ring that wraps past the last bound
    // change, and a range that makes new points map below the plot.
    const std::vector<std::function<float(std::uint32_t)>> sources = {
        [](std::uint32_t i) { return static_cast<float>(i / 97); }, // a slow ramp: a new maximum every 97 points
        [](std::uint32_t i) { return static_cast<float>((i * 7919u) % 1000u) - 500.0f; },
        [](std::uint32_t i) { return i < 1000 ? static_cast<float>(i) : 3.0f; },
    };
    const std::uint32_t counts[] = {3000, PlotPoints::kCapacity + 1500};
    for (std::size_t s = 0; s < sources.size(); ++s) {
        for (std::uint32_t count : counts) {
            auto eager = NewView();
            auto lazy = NewView();
            for (auto* v : {eager.get(), lazy.get()}) {
                v->AddPoint(0, 1.0f);
                v->AutoSize(); // y range 8388607..-8388607: the next points map below 0
            }
            for (std::uint32_t i = 1; i < count; ++i) {
                const float value = sources[s](i);
                eager->AddPoint(i, value);
                eager->ResolveMapping();
                lazy->AddPoint(i, value);
            }
            lazy->ResolveMapping();
            EXPECT_EQ(eager->yscale(), lazy->yscale());
            ASSERT_EQ(Pixels(*eager), Pixels(*lazy)) << "signal " << s << " count " << count;
        }
    }
}

// A hand-over of points is added in one go; the view must end exactly as if
// they had come one by one: the pan that follows the data (worked out once
// for the last point), its rescaling at bound changes in between, the
// scales, and every mapped point, also once the ring has wrapped.
TEST(PlotViewBatch, PointsAddedTogetherEndExactlyAsOneByOne)
{
    struct Source {
        const char* name;
        std::function<float(std::uint32_t)> value;
        std::function<std::uint32_t(std::uint32_t)> time; // mostly past the x range: the view follows
    };
    const std::vector<Source> sources = {
        {"noise", [](std::uint32_t i) { return static_cast<float>((i * 7919u) % 1000u) - 500.0f; },
            [](std::uint32_t i) { return 3 * i; }},
        {"ramp", [](std::uint32_t i) { return static_cast<float>(i / 5); }, [](std::uint32_t i) { return 7 * i; }},
        {"steps", [](std::uint32_t i) { return i % 3000 < 1500 ? 2.5f : -1e6f + static_cast<float>(i); },
            [](std::uint32_t i) { return i; }},
        // Times that fall back inside the x range now and then, while the
        // range keeps widening: the pan a rescale leaves is the one that stays.
        {"sawtooth times", [](std::uint32_t i) { return static_cast<float>(i / 3); },
            [](std::uint32_t i) { return (i % 40) * 20; }},
    };
    for (const Source& s : sources) {
        for (const std::size_t chunk : {std::size_t {1}, std::size_t {7}, std::size_t {500}}) {
            SCOPED_TRACE(std::string(s.name) + " in chunks of " + std::to_string(chunk));
            // A width whose x scale a float cannot hold exactly, so that every
            // rescale of the pan shows.
            auto single = NewView(501);
            auto batched = NewView(501);
            const std::uint32_t count = PlotPoints::kCapacity + 2500;
            std::vector<PlotSample> pending;
            bool followed = false;
            for (std::uint32_t i = 0; i < count; ++i) {
                const PlotSample p {s.time(i), s.value(i)};
                single->AddPoint(p.time, p.value);
                pending.push_back(p);
                if (pending.size() == chunk || i + 1 == count) {
                    batched->AddPoints(pending);
                    pending.clear();
                    ASSERT_EQ(batched->panX(), single->panX()) << i;
                    ASSERT_EQ(batched->ymin(), single->ymin()) << i;
                    ASSERT_EQ(batched->ymax(), single->ymax()) << i;
                    followed = followed || single->panX() > 0;
                }
            }
            EXPECT_TRUE(followed);
            EXPECT_EQ(batched->yscale(), single->yscale());
            EXPECT_EQ(batched->xscale(), single->xscale());
            EXPECT_EQ(batched->points().writeIndex, single->points().writeIndex);
            single->ResolveMapping();
            batched->ResolveMapping();
            ASSERT_EQ(Pixels(*batched), Pixels(*single));
        }
    }
}

// Appended points are mapped only when something needs them. Whatever
// comes between, every point ends with the pixels it gets when each one is
// read as soon as it is stored: those of the scales it came under (a bound
// that moves maps the points before it first) and of the time strip as it
// was then.
TEST(PlotViewLazyAppends, PointsMappedWhenNeededEndAsPointsReadAtOnce)
{
    struct Step {
        const char* what;
        std::vector<PlotSample> samples; // appended together, or
        std::function<void(PlotView&)> apply;
        bool compare = false; // the two read after it (which maps what waits)
    };
    std::uint32_t t = 0;
    const auto samples = [&t](std::uint32_t n, float low, float spread) {
        std::vector<PlotSample> s;
        for (std::uint32_t i = 0; i < n; ++i, t += 3)
            s.push_back({t, low + spread * static_cast<float>((i * 7919u) % 1000u) / 1000.0f - 0.5f});
        return s;
    };
    const auto holes = [](std::vector<PlotSample> s) {
        for (std::size_t i = 0; i < s.size(); i += 3)
            s[i].value = std::numeric_limits<float>::quiet_NaN();
        return s;
    };
    const std::vector<Step> steps = {
        {"a ring and more", samples(PlotPoints::kCapacity + 3000, 100.0f, 50.0f), {}},
        {"a batch that moves the maximum halfway", samples(4000, 100.0f, 400.0f), {}},
        // Not a number is stored as 0, which maps below a plot whose
        // values lie above it.
        {"values that are not numbers, with the time strip", holes(samples(2000, 100.0f, 50.0f)), {}},
        {"the time strip taken away", {}, [](PlotView& v) { v.SetTimeStrip(false); }},
        {"values that are not numbers, without it", holes(samples(2000, 100.0f, 50.0f)), {}},
        {"the time strip back", {}, [](PlotView& v) { v.SetTimeStrip(true); }},
        {"points in range", samples(2000, 30.0f, 10.0f), {}, true},
        {"a value range set", {}, [](PlotView& v) { v.SetRange(150, 300, "y"); }},
        {"points after it", samples(3000, 140.0f, 200.0f), {}},
        {"a new size", {}, [](PlotView& v) { v.SetClientSize(kWidth + 30, kHeight - 10); }},
        {"points after that", samples(1000, 90.0f, 20.0f), {}, true},
    };
    auto lazy = NewView();
    auto eager = NewView();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.apply) {
            step.apply(*lazy);
            step.apply(*eager);
        } else {
            lazy->AddPoints(step.samples);
            for (const PlotSample& s : step.samples) {
                eager->AddPoint(s.time, s.value);
                (void)eager->points();
            }
        }
        if (step.compare) {
            ASSERT_EQ(Pixels(*lazy), Pixels(*eager));
        }
    }
}

// A plot that is cleared before anything needed its appended points never
// maps them; the points appended after the clear are mapped as usual.
TEST(PlotViewLazyAppends, PointsClearedBeforeTheyAreNeededAreNeverMapped)
{
    auto v = NewView();
    for (std::uint32_t i = 0; i < 100; ++i)
        v->AddPoint(10 * i, 100.0f + static_cast<float>(i % 7));
    v->ClearData();
    EXPECT_EQ(v->points().pixelX(50), 0u); // never mapped: as the ring began
    for (std::uint32_t i = 0; i < 10; ++i)
        v->AddPoint(10 * i, 100.0f + static_cast<float>(i % 7));
    auto fresh = NewView();
    for (std::uint32_t i = 0; i < 10; ++i)
        fresh->AddPoint(10 * i, 100.0f + static_cast<float>(i % 7));
    const auto a = Pixels(*v);
    const auto b = Pixels(*fresh);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 10, b.begin()));
}

TEST(PlotViewRemap, EveryOtherOperationSeesTheRemappedPoints)
{
    auto v = NewView();
    for (std::uint32_t t = 0; t < 100; ++t)
        v->AddPoint(t, static_cast<float>(t));
    ASSERT_TRUE(v->mappingPending());
    v->SetZoomMode();
    EXPECT_FALSE(v->mappingPending());
    const std::int32_t top = v->points().pixelY(98);
    auto fresh = NewView();
    for (std::uint32_t t = 0; t < 100; ++t) {
        fresh->AddPoint(t, static_cast<float>(t));
        fresh->ResolveMapping();
    }
    EXPECT_EQ(fresh->points().pixelY(98), top);
}

// Where point i belongs with the view's present ranges and scales.
std::pair<std::uint32_t, std::int32_t> MappedPlace(const PlotView& v, std::uint32_t i)
{
    const PlotPoints& p = v.points();
    const std::uint32_t dt = p.time(i) - static_cast<std::uint32_t>(v.xmin());
    return {static_cast<std::uint32_t>(std::trunc(dt / v.xscale())),
        static_cast<std::int32_t>(std::trunc((static_cast<double>(p.value(i)) - v.ymin()) / v.yscale()))};
}

TEST(PlotViewRemap, EveryRemapDuringALiveRunMovesTheNewestPointToo)
{
    // Each way the view is mapped again while samples keep arriving; the
    // next sample is drawn from the newest point, so that point must be at
    // its place under the new scales, or a double diagonal line appears.
    const struct {
        const char* name;
        std::function<void(PlotView&)> remap;
    } cases[] = {
        {"resize", [](PlotView& v) { v.SetClientSize(2 * kWidth, kHeight + 60); }},
        {"time span (slider)", [](PlotView& v) { v.SetRange(0, 5000, "x"); }},
        {"value range", [](PlotView& v) { v.SetRange(-200, 900, "y"); }},
        {"zoom click", [](PlotView& v) {
             v.SetZoomMode();
             v.LeftButtonUp(100, 50);
         }},
        {"undo", [](PlotView& v) {
             v.SetZoomMode();
             v.LeftButtonUp(100, 50);
             v.SetClientSize(kWidth + 100, kHeight); // the undo must not just bring back old pixels
             v.UndoZoom();
         }},
        {"widened value range", [](PlotView& v) {
             v.AddPoint(v.points().time(v.points().lastIndex) + 1, 5000.0f);
             v.ResolveMapping();
         }},
        {"autosize", [](PlotView& v) { v.AutoSize(); }},
        {"area selection", [](PlotView& v) {
             v.SetAreaMode();
             v.SetOrigin(kPlotLeft, kHeight - kTimeStrip);
             v.LeftButtonDown(kPlotLeft + 10, 20);
             v.MouseMoved(kWidth - kPlotRight, 90);
             v.LeftButtonUp(kWidth - kPlotRight, 90);
             v.ApplyAreaSelection();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = NewView();
        v->SetRange(0, 1000, "x");
        for (std::uint32_t t = 0; t < 900; t += 10)
            v->AddPoint(t, static_cast<float>(100 + t % 300));
        c.remap(*v);
        v->ResolveMapping();
        const PlotPoints& p = v->points();
        ASSERT_GT(p.count, 0u);
        for (std::uint32_t i = p.readIndex;; i = PlotPoints::Next(i)) {
            const auto place = MappedPlace(*v, i);
            if (std::make_pair(p.pixelX(i), p.pixelY(i)) != place) {
                ADD_FAILURE() << "point at time " << p.time(i) << " drawn at x " << p.pixelX(i) << ", belongs at "
                              << place.first;
                break;
            }
            if (i == p.lastIndex)
                break;
        }
        // The next sample's line starts where the newest point is drawn now.
        const std::uint32_t newest = p.lastIndex;
        v->AddPoint(p.time(newest) + 10, 200.0f);
        v->ResolveMapping();
        std::vector<QLine> lines;
        FullCurve(*v, v->width(), lines);
        if (lines.empty()) {
            ADD_FAILURE() << "no curve";
            continue;
        }
        EXPECT_EQ(lines.back().p2(), QPoint(static_cast<int>(v->ScreenX(newest)), static_cast<int>(v->ScreenY(newest))));
    }
}

TEST(PlotViewPan, HandPanSaturatesInsteadOfOverflowing)
{
    auto v = NewView();
    v->SetHandMode();
    // Left drags push the pan to the top of its range and stay there.
    for (int i = 0; i < 40; ++i) {
        v->LeftButtonDown(400, 50);
        v->LeftButtonUp(400 - 100000000, 50);
    }
    EXPECT_EQ(v->panX(), INT32_MAX);
    for (int i = 0; i < 40; ++i) {
        v->LeftButtonDown(50, 10);
        v->LeftButtonUp(50, 10 + 100000000);
    }
    EXPECT_EQ(v->panY(), INT32_MAX);
    // And come back down from there.
    v->LeftButtonDown(10, 50);
    v->LeftButtonUp(10 + 1000, 50);
    EXPECT_EQ(v->panX(), INT32_MAX - 1000);
}

TEST(PlotViewPan, ZoomClicksOnAZeroSpanKeepThePanInRange)
{
    auto v = NewView();
    for (std::uint32_t t = 0; t < 50; ++t)
        v->AddPoint(t * 100, 10.0f);
    v->SetRange(0, 0, "x"); // no span: the scale is 0
    v->SetZoomMode();
    for (int i = 0; i < 600; ++i)
        v->LeftButtonUp(100, 50);
    v->SetHandMode();
    v->LeftButtonDown(400, 50);
    v->LeftButtonUp(100, 50);
    EXPECT_GE(v->panX(), 0);
}

// ---- curve reduction ----

QImage Draw(const std::vector<QLine>& lines)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    QPen pen(PlotColours::kCurve);
    pen.setWidth(0);
    p.setPen(pen);
    p.setClipRect(QRect(0, 0, kWidth, kHeight - 25));
    if (!lines.empty())
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
    return image;
}

TEST(PlotCurveReduction, DrawsTheSamePixelsAsEveryPoint)
{
    std::mt19937 random(7);
    const struct Case {
        const char* name;
        std::uint32_t points;
        std::uint32_t timeStep;
        std::function<float(std::uint32_t)> value;
        std::function<void(PlotView&)> after;
    } cases[] = {
        {"dense noise", 20000, 1, [&](std::uint32_t) { return static_cast<float>(random() % 400); }, {}},
        {"flat", 5000, 1, [](std::uint32_t) { return 77.0f; }, {}},
        {"steps", 5000, 1, [](std::uint32_t i) { return static_cast<float>((i / 300) % 5 * 90); }, {}},
        {"sparse", 200, 3, [&](std::uint32_t) { return static_cast<float>(random() % 1000); }, {}},
        // Columns of two points each, several pixels apart, whose spans overlap.
        {"pairs far apart", 80, 0, [](std::uint32_t i) { return 500.0f + static_cast<float>(i % 2); }, {}},
        {"off the top and bottom", 4000, 1,
         [&](std::uint32_t i) { return static_cast<float>(i % 2 ? 1000000 : -1000000) + random() % 10; },
         [](PlotView& v) { v.SetRange(0, 100, "y"); }},
        {"panned", 9000, 1, [&](std::uint32_t i) { return static_cast<float>(i % 97); }, {}},
        {"time going back", 3000, 1, [&](std::uint32_t) { return static_cast<float>(random() % 300); },
         [](PlotView& v) { v.SetRange(0, 200, "x"); }},
        {"full ring", PlotPoints::kCapacity, 1, [&](std::uint32_t i) { return std::sin(i * 0.001f) * 500 + random() % 50; },
         [](PlotView& v) { v.SetRange(0, 131072, "x"); }},
    };
    for (const Case& c : cases) {
        auto v = NewView();
        v->SetRange(0, 3000, "x");
        for (std::uint32_t i = 0; i < c.points; ++i) {
            std::uint32_t t = i * c.timeStep;
            if (std::string(c.name) == "time going back")
                t = (i * 37u) % 251u;
            else if (std::string(c.name) == "pairs far apart")
                t = i / 2 * 40;
            v->AddPoint(t, c.value(i));
        }
        if (c.after)
            c.after(*v);
        v->ResolveMapping();
        std::vector<QLine> full, reduced;
        FullCurve(*v, kWidth, full);
        ReduceCurve(*v, kWidth, reduced);
        const QImage a = Draw(full);
        const QImage b = Draw(reduced);
        EXPECT_EQ(a, b) << c.name;
        EXPECT_LE(reduced.size(), full.size()) << c.name;
        if (c.points == PlotPoints::kCapacity) {
            EXPECT_LT(reduced.size(), full.size() / 4) << c.name;
        }
    }
}

// The reduction kept between frames walks only what was appended since the
// last frame; whatever happened in between, its frame draws what drawing
// every point draws.
TEST(PlotCurveReduction, KeptBetweenFramesDrawsTheSamePixelsAsEveryPoint)
{
    std::mt19937 random(11);
    auto v = NewView();
    v->SetRange(0, 3000, "x");
    CurveReduction kept;
    std::uint32_t t = 0;
    const auto frame = [&](const char* what) {
        v->ResolveMapping();
        std::vector<QLine> full, reduced;
        FullCurve(*v, kWidth, full);
        kept.Update(*v, kWidth, reduced);
        EXPECT_EQ(Draw(full), Draw(reduced)) << what;
    };
    // Times within the x range unless a step says otherwise, so that only
    // the named change moves the pan.
    const auto append = [&](std::uint32_t n, int low, int high) {
        for (std::uint32_t i = 0; i < n; ++i, t = (t + 1) % 2900)
            v->AddPoint(t, static_cast<float>(low + static_cast<int>(random() % static_cast<std::uint32_t>(high - low + 1))));
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"first points", [&] { append(2000, 900, 1100); }},
        {"a few more, ending inside a column", [&] { append(3, 950, 1050); }},
        {"the same column goes on", [&] { append(2, 950, 1050); }},
        {"nothing new", [] {}},
        {"a wider range remaps every point", [&] { append(300, 500, 1500); }},
        {"a hand pan", [&] {
             v->SetHandMode();
             v->LeftButtonDown(200, 50);
             v->LeftButtonUp(300, 50);
             v->LeftButtonDown(300, 50);
             v->LeftButtonUp(200, 50);
         }},
        {"more after the pan", [&] { append(50, 900, 1100); }},
        {"as many points as the ring holds", [&] { append(PlotPoints::kCapacity, 600, 1400); }},
        {"after that", [&] { append(400, 600, 1400); }},
        {"points past the x range move the pan", [&] {
             for (int i = 0; i < 20; ++i)
                 v->AddPoint(3000 + 40 * i, 1000.0f);
         }},
        {"cleared and refilled", [&] {
             v->ClearData();
             t = 0;
             append(900, 950, 1050);
         }},
    };
    for (const auto& step : steps) {
        step.change();
        frame(step.what);
    }
}

// ---- the window ----

TEST(CDataShowClicks, ADoubleClickSendsOneClickMessage)
{
    CDataShow plot;
    plot.resize(422, 125);
    plot.show();
    int clicks = 0;
    plot.SetClickHandler([&] { ++clicks; });
    const QPoint at(100, 50);
    const auto send = [&](QEvent::Type type) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(plot.mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&plot, &event);
    };
    // What the window system delivers for a double click.
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace qm::viewer
