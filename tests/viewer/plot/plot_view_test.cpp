/*
 * Exercises `PlotView`, which keeps samples in a ring indexed by `readIndex`, `lastIndex` and
 * `writeIndex`, and maps them to pixels through an x scale, a y scale and a pan. Tests append
 * samples with `AddPoint`, change ranges with `SetRange`, and drive the zoom, hand and area modes
 * through the mouse calls. They then read back the ranges, the scales, the pan, the zoom history
 * and the ring indexes. `PlotAreaTest` adds a full data ramp and a fixed origin so that dragged
 * pixel positions map directly to times and values.
 */
#include "viewer/plot/plot_view.h"

#include "viewer/plot/plot_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qm::viewer {
namespace {

// 422 x 125 pixels: a 350-pixel plot area over 100 pixels above the time
// strip, so the default x range 0..350 is one time unit per pixel.
constexpr int kWidth = 422;
constexpr int kHeight = 125;

// Each test gets a fresh view sized to the 422 x 125 window, so the pixel numbers below rest on
// that size.
class PlotViewTest : public ::testing::Test {
protected:
    PlotViewTest() : view(std::make_unique<PlotView>()) { view->SetClientSize(kWidth, kHeight); }

    // Points walked by every mapping and paint.
    int WalkLength() const
    {
        // Counts from `readIndex` up to but not including `lastIndex`, stepping with `Next` so the
        // count follows the ring round its end; the newest point is therefore never counted.
        int n = 0;
        const PlotPoints& p = view->points();
        for (std::uint32_t i = p.readIndex; i != p.lastIndex; i = PlotPoints::Next(i))
            ++n;
        return n;
    }

    // Both ends are inclusive and there is one sample per time unit, so 0..999 adds 1000 samples
    // and the last one sets the pan.
    void AddRamp(std::uint32_t from, std::uint32_t to, float value)
    {
        for (std::uint32_t t = from; t <= to; ++t)
            view->AddPoint(t, value);
    }

    std::unique_ptr<PlotView> view;
};

TEST_F(PlotViewTest, DefaultsGiveOneTimeUnitPerPixel)
{
    EXPECT_EQ(view->xmin(), 0);
    EXPECT_EQ(view->xmax(), 350);
    EXPECT_EQ(view->ymin(), 0);
    EXPECT_EQ(view->ymax(), 500);
    EXPECT_DOUBLE_EQ(view->xscale(), 1.0);
    // 11 quarter steps of 35/4 pixels carry the 500 value units.
    EXPECT_NEAR(view->yscale(), 500.0 / (11 * 35 / 4.0), 1e-5);
    EXPECT_TRUE(view->timeStrip());
    EXPECT_EQ(view->mode(), PlotMode::None);
}

TEST_F(PlotViewTest, ValueRangeFollowsTheSamplesAndTreatsAZeroMinimumAsUnset)
{
    const struct {
        std::vector<float> values;
        std::vector<std::pair<int, int>> ranges; // after each sample
    } cases[] = {
        {{0, 5, 3}, {{0, 0}, {0, 5}, {3, 5}}},
        {{10, 4, 20, 7}, {{10, 10}, {4, 10}, {4, 20}, {4, 20}}},
        {{-2.7f, 3.9f, -8.2f}, {{-2, -2}, {-2, 3}, {-8, 3}}},
    };
    for (const auto& c : cases) {
        view->ClearData();
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            view->AddPoint(static_cast<std::uint32_t>(k), c.values[k]);
            EXPECT_EQ(view->ymin(), c.ranges[k].first) << "sample " << k;
            EXPECT_EQ(view->ymax(), c.ranges[k].second) << "sample " << k;
            EXPECT_EQ(view->points().value(view->points().lastIndex),
                      static_cast<std::int32_t>(c.values[k]));
        }
    }
}

// Time 500 lies 150 units past xmax 350, so at one pixel per unit the view pans by 150 pixels and
// the newest point sits at the plot's right edge.
TEST_F(PlotViewTest, ASampleBeyondTheRangeIsPannedToTheRightEnd)
{
    AddRamp(0, 10, 100);
    EXPECT_EQ(view->panX(), 0);
    view->AddPoint(500, 100);
    EXPECT_EQ(view->panX(), 150);
    EXPECT_EQ(view->ScreenX(view->points().lastIndex), kWidth - kPlotRight);
}

// With one sample, `readIndex` equals `lastIndex`, so nothing is walked; the second sample makes
// the first one walkable.
TEST_F(PlotViewTest, TheNewestPointIsStoredButNotWalked)
{
    EXPECT_EQ(WalkLength(), 0);
    view->AddPoint(1, 10);
    EXPECT_EQ(WalkLength(), 0);
    view->AddPoint(2, 10);
    EXPECT_EQ(WalkLength(), 1);
    EXPECT_EQ(view->points().count, 2u);
}

// After kCapacity + 5 appends the writes have wrapped to slot 5, while `count` keeps counting
// every append. Slot 0 now holds a newer sample than slot 5, even though reading still starts
// there.
TEST_F(PlotViewTest, AppendsWrapRoundTheRingWithoutMovingTheReadIndex)
{
    const std::uint32_t total = PlotPoints::kCapacity + 5;
    for (std::uint32_t t = 0; t < total; ++t)
        view->AddPoint(t, 7);
    const PlotPoints& p = view->points();
    EXPECT_EQ(p.count, total);
    EXPECT_EQ(p.readIndex, 0u);
    EXPECT_EQ(p.lastIndex, 4u);
    EXPECT_EQ(p.writeIndex, 5u);
    EXPECT_EQ(p.time(4), total - 1);
    EXPECT_EQ(p.time(5), 5u); // the oldest surviving sample
}

// The last ramp sample, 999, lies 649 units past xmax 350, so the pan starts at 649 pixels.
// Widening to 700 units halves the scale, and keeping the centre removes half the 350-unit growth:
// (649 - 175) * 0.5 is about 237 pixels.
TEST_F(PlotViewTest, ChangingTheTimeSpanKeepsTheViewCentre)
{
    AddRamp(0, 999, 100);
    ASSERT_EQ(view->panX(), 649);
    const struct {
        double low, high;
        double expectedPan; // pixels, with the new scale
    } cases[] = {
        {0, 350, 649},             // same span: pan kept
        {0, 700, (649 - 175) / 2.0},  // wider: half the growth taken off, half a pixel per unit
        {0, 100, (649 + 125) * 3.5},  // narrower: half the shrink added
    };
    for (const auto& c : cases) {
        // Restoring the 0..350 span and re-adding time 999 puts the pan back at 649 pixels before
        // each case.
        view->SetRange(0, 350, "x");
        // Back to the starting pan for every case.
        view->AddPoint(999, 100);
        ASSERT_EQ(view->panX(), 649);
        view->SetRange(c.low, c.high, "x");
        EXPECT_EQ(view->xmax(), static_cast<int>(c.high));
        EXPECT_NEAR(view->panX(), c.expectedPan, 1.0) << c.high;
    }
}

// Keeping the centre would give (0 + 125) * 3.5, or 437.5 pixels, but the ramp ends at time 200,
// so the pan is clamped to (200 - 100) units * 3.5 = 350 pixels.
TEST_F(PlotViewTest, NarrowingTheSpanNeverPansPastTheStoredData)
{
    AddRamp(0, 200, 100);
    view->SetRange(0, 100, "x");
    // At most data span - new span = 100 time units, 350 pixels at the new scale.
    EXPECT_NEAR(view->panX(), 350, 1.0);
}

// Any axis text other than "x" sets the value range, truncating toward zero, and leaves the time
// range alone.
TEST_F(PlotViewTest, ValueRangeOfAnyOtherAxisText)
{
    view->SetRange(-10.7, 90.2, "y");
    EXPECT_EQ(view->ymin(), -10);
    EXPECT_EQ(view->ymax(), 90);
    view->SetRange(1, 2, "value");
    EXPECT_EQ(view->ymin(), 1);
    EXPECT_EQ(view->ymax(), 2);
    EXPECT_EQ(view->xmax(), 350);
}

// Each zoom click returns true, saves the current view and divides the x scale by 1.05. Each undo
// returns 1 and restores the saved view exactly, and an undo with nothing saved returns 0 and
// changes nothing.
TEST_F(PlotViewTest, ZoomClicksAreUndoneOneByOneBackToTheFirstView)
{
    AddRamp(0, 999, 100);
    view->SetZoomMode();
    const double xscale0 = view->xscale();
    const int pan0 = view->panX();
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(view->LeftButtonUp(0, 0));
    EXPECT_EQ(view->historyCount(), 3);
    EXPECT_TRUE(view->LeftButtonUp(0, 0));
    EXPECT_EQ(view->historyCount(), 4);
    EXPECT_EQ(view->zoomLevel(), 4);
    EXPECT_NEAR(view->xscale(), xscale0 / (1.05 * 1.05 * 1.05 * 1.05), 1e-9);
    EXPECT_GT(view->panX(), pan0);

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(view->UndoZoom(), 1);
    EXPECT_EQ(view->zoomLevel(), 0);
    EXPECT_DOUBLE_EQ(view->xscale(), xscale0);
    EXPECT_EQ(view->panX(), pan0);
    EXPECT_FLOAT_EQ(view->zoomFactorX(), 1.0f);
    EXPECT_EQ(view->UndoZoom(), 0);
    EXPECT_DOUBLE_EQ(view->xscale(), xscale0);
}

// With more clicks than `kHistorySize`, the oldest saved views are dropped. Undoing everything
// therefore stops at zoom level 5 rather than 0.
TEST_F(PlotViewTest, AFullHistoryForgetsItsOldestView)
{
    view->SetZoomMode();
    const int clicks = PlotView::kHistorySize + 5;
    for (int k = 0; k < clicks; ++k)
        view->LeftButtonUp(0, 0);
    EXPECT_EQ(view->historyCount(), PlotView::kHistorySize);
    int undone = 0;
    while (view->UndoZoom() == 1)
        ++undone;
    EXPECT_EQ(undone, PlotView::kHistorySize);
    // The oldest kept view is the one saved by the sixth click.
    EXPECT_EQ(view->zoomLevel(), 5);
}

// The fixture fills the default time range with one point per pixel at value 100 and fixes the
// value range at 0..500. It puts the origin at the plot's bottom left, so a pixel's distance from
// the origin maps directly to a time and a value.
class PlotAreaTest : public PlotViewTest {
protected:
    void SetUp() override
    {
        AddRamp(0, 349, 100);
        view->SetRange(0, 500, "y");
        view->SetOrigin(kPlotLeft, kHeight - kTimeStrip);
        view->SetAreaMode();
    }

    // Press, move and release follow this order, so the box ends where the button is released.
    void Drag(int x1, int y1, int x2, int y2)
    {
        view->LeftButtonDown(x1, y1);
        view->MouseMoved(x2, y2);
        view->LeftButtonUp(x2, y2);
    }
};

// A box with zero width, zero height or both is rejected: ranges and history stay unchanged, and
// the area is still left marked finished.
TEST_F(PlotAreaTest, ASelectionWithoutWidthOrHeightChangesNothing)
{
    const struct {
        int x1, y1, x2, y2;
    } cases[] = {{100, 20, 100, 60}, {100, 40, 200, 40}, {150, 50, 150, 50}};
    for (const auto& c : cases) {
        Drag(c.x1, c.y1, c.x2, c.y2);
        EXPECT_FALSE(view->ApplyAreaSelection());
        EXPECT_EQ(view->xmin(), 0);
        EXPECT_EQ(view->xmax(), 350);
        EXPECT_EQ(view->ymax(), 500);
        EXPECT_EQ(view->historyCount(), 0);
        EXPECT_TRUE(view->area().finished);
    }
}

// Columns 145 and 245 map to times 100 and 200. Rows 90 and 50 lie 10 and 50 pixels above the
// origin row 100, giving values 10 and 50 times the y scale. After the box is applied, the area
// state is reset.
TEST_F(PlotAreaTest, ASelectionZoomsAndCropsTheRing)
{
    const double yscale = view->yscale();
    // Dragged from bottom right to top left: the corners are ordered first.
    Drag(245, 90, 145, 50);
    ASSERT_TRUE(view->ApplyAreaSelection());
    EXPECT_EQ(view->xmin(), 100);
    EXPECT_EQ(view->xmax(), 200);
    EXPECT_EQ(view->ymin(), static_cast<int>(10 * yscale));
    EXPECT_EQ(view->ymax(), static_cast<int>(50 * yscale));
    EXPECT_EQ(view->historyCount(), 1);
    EXPECT_FALSE(view->area().finished);
    EXPECT_EQ(view->area().x1, 0);

    // Because ramp times equal slot indexes, the ring is cropped to slots 100..200, and slot 201
    // becomes the write slot.
    const PlotPoints& p = view->points();
    EXPECT_EQ(p.time(p.readIndex), 100u);
    EXPECT_EQ(p.time(p.lastIndex), 200u);
    EXPECT_EQ(p.time(p.writeIndex), 201u);
    EXPECT_EQ(view->ScreenX(p.readIndex), kPlotLeft);

    // The next sample takes the place of the first point beyond the selection.
    view->AddPoint(5000, 100);
    EXPECT_EQ(p.time(201), 5000u);
    EXPECT_EQ(p.lastIndex, 201u);

    // Undo brings back the whole ring.
    EXPECT_EQ(view->UndoZoom(), 1);
    EXPECT_EQ(p.readIndex, 0u);
    EXPECT_EQ(view->xmax(), 350);
}

// The times 10..50 precede every stored sample at 100..199, so nothing is walkable. New samples
// then behave as in a fresh ring: the first is only stored, and the second is walked.
TEST_F(PlotAreaTest, ASelectionBeforeAllStoredPointsLeavesNothingToWalk)
{
    view->ClearData();
    AddRamp(100, 199, 100);
    view->SetAreaMode();
    Drag(55, 20, 95, 60); // times 10..50
    ASSERT_TRUE(view->ApplyAreaSelection());
    EXPECT_EQ(WalkLength(), 0);
    view->AddPoint(20, 100);
    EXPECT_EQ(WalkLength(), 0);
    view->AddPoint(30, 100);
    EXPECT_EQ(WalkLength(), 1);
}

// With no stored time inside the box, `readIndex` moves onto `lastIndex`, so only the newest
// sample is kept.
TEST_F(PlotAreaTest, ASelectionAfterAllStoredPointsKeepsOnlyTheNewest)
{
    Drag(400, 20, 410, 60); // times beyond the data
    ASSERT_TRUE(view->ApplyAreaSelection());
    EXPECT_EQ(WalkLength(), 0);
    EXPECT_EQ(view->points().readIndex, view->points().lastIndex);
}

// `AutoSize` sets the time range to 0..newest time. It fits the value range to the walked points
// only, so 9, the newest value, is excluded in the second case, and a lone point falls back to
// `kAutoMin`..`kAutoMax`. It also clears the zoom level, pan and mode left by the preceding click.
TEST_F(PlotViewTest, AutoSizeFitsTheValuesBeforeTheLastIndex)
{
    const struct {
        std::vector<std::pair<std::uint32_t, float>> points;
        int xmax, ymin, ymax;
    } cases[] = {
        {{{40, 12}}, 40, PlotView::kAutoMin, PlotView::kAutoMax},
        {{{10, 5}, {20, -3}, {30, 9}}, 30, -3, 5},
        {{{10, 1}, {20, 1}}, 20, 1, 1},
    };
    for (const auto& c : cases) {
        view->ClearData();
        for (const auto& [t, v] : c.points)
            view->AddPoint(t, v);
        view->SetZoomMode();
        view->LeftButtonUp(0, 0);
        view->AutoSize();
        EXPECT_EQ(view->xmin(), 0);
        EXPECT_EQ(view->xmax(), c.xmax);
        EXPECT_EQ(view->ymin(), c.ymin);
        EXPECT_EQ(view->ymax(), c.ymax);
        EXPECT_EQ(view->zoomLevel(), 0);
        EXPECT_EQ(view->panX(), 0);
        EXPECT_EQ(view->mode(), PlotMode::None);
    }
}

// A sample at 350 + startPanX sets the starting pan. Each axis pans only when its drag exceeds 10
// pixels, so 3,20 moves just the y pan. A rightward drag lowers the x pan, down to 0. Moving up
// with panY already at 0 still reports a repaint, but a rightward drag at pan 0 does not.
TEST_F(PlotViewTest, HandDragsBeyondTenPixelsPan)
{
    const struct {
        int startPanX;
        int dx, dy;
        int panX, panY;
        bool repaint;
    } cases[] = {
        {100, 10, 0, 100, 0, false},   // too short
        {100, -10, 3, 100, 0, false},
        {100, 0, 10, 100, 0, false},
        {100, 30, 5, 70, 0, true},     // right: back toward the start
        {100, 150, 0, 0, 0, true},     // not below 0
        {0, 30, 0, 0, 0, false},       // right at the start: nothing
        {100, -30, 5, 130, 0, true},   // left
        {100, 3, 20, 100, 20, true},   // down lifts the view
        {100, 3, -20, 100, 0, true},   // up, not below 0
    };
    for (const auto& c : cases) {
        view->ClearData();
        view->SetRange(0, 350, "x");
        view->AddPoint(0, 1);
        view->AddPoint(static_cast<std::uint32_t>(350 + c.startPanX), 1);
        ASSERT_EQ(view->panX(), c.startPanX);
        view->SetHandMode();
        view->LeftButtonDown(200, 50);
        EXPECT_EQ(view->crossX(), 200);
        EXPECT_EQ(view->LeftButtonUp(200 + c.dx, 50 + c.dy), c.repaint) << c.dx << "," << c.dy;
        EXPECT_EQ(view->panX(), c.panX) << c.dx << "," << c.dy;
        EXPECT_EQ(view->panY(), c.panY) << c.dx << "," << c.dy;
    }
}

// `ClearData` empties the ring, history, zoom, pan and mode but keeps the ranges. The next sample
// then resets the value range to its own value, even though 42 is not above the kept minimum of 0.
TEST_F(PlotViewTest, ClearDataKeepsRangesAndEmptiesTheRing)
{
    AddRamp(0, 999, 100);
    view->SetRange(0, 50, "y");
    view->SetZoomMode();
    view->LeftButtonUp(0, 0);
    view->ClearData();
    EXPECT_EQ(view->points().count, 0u);
    EXPECT_EQ(view->points().writeIndex, 0u);
    EXPECT_EQ(view->historyCount(), 0);
    EXPECT_EQ(view->zoomLevel(), 0);
    EXPECT_EQ(view->panX(), 0);
    EXPECT_EQ(view->mode(), PlotMode::None);
    EXPECT_EQ(view->ymax(), 50);
    EXPECT_EQ(view->UndoZoom(), 0);
    // The first sample after a clear sets the value range again.
    view->AddPoint(3, 42);
    EXPECT_EQ(view->ymin(), 42);
    EXPECT_EQ(view->ymax(), 42);
}

// Switching to hand mode keeps the zoom level, while switching to area mode resets it and the y
// zoom factor. After `ClearData`, the mode is `None`, so a click neither repaints nor saves
// history.
TEST_F(PlotViewTest, ModesResetWhatTheyOwn)
{
    view->SetZoomMode();
    view->LeftButtonUp(0, 0);
    view->SetHandMode();
    EXPECT_EQ(view->mode(), PlotMode::Hand);
    EXPECT_EQ(view->zoomLevel(), 1);
    view->SetAreaMode();
    EXPECT_EQ(view->mode(), PlotMode::Area);
    EXPECT_EQ(view->zoomLevel(), 0);
    EXPECT_FLOAT_EQ(view->zoomFactorY(), 1.0f);
    // Without a mode the left button changes nothing.
    view->ClearData();
    EXPECT_FALSE(view->LeftButtonUp(10, 10));
    EXPECT_EQ(view->historyCount(), 0);
}

// Tick 10 of the default 350-unit span is 350, or 35 units per tick. A value step of 44 / 11 = 4
// gives 44 at tick 11. For 0..5 over 10 ticks the integer step 0 falls back to 0.5, so tick 2 is
// 1.0, and a zero count gives 0. The ramp to 500 pans by 150, which shifts tick 0 to 150.
TEST_F(PlotViewTest, TickValuesFollowPanAndZoom)
{
    EXPECT_DOUBLE_EQ(view->TickValueX(0), 0);
    EXPECT_DOUBLE_EQ(view->TickValueX(10), 350);
    view->SetRange(0, 44, "y");
    EXPECT_DOUBLE_EQ(view->TickValueY(11, 11), 44);
    // An integer step of 0 falls back to the real quotient.
    view->SetRange(0, 5, "y");
    EXPECT_DOUBLE_EQ(view->TickValueY(2, 10), 1.0);
    EXPECT_DOUBLE_EQ(view->TickValueY(3, 0), 0.0);

    AddRamp(0, 500, 3);
    EXPECT_DOUBLE_EQ(view->TickValueX(0), 150);
    view->SetZoomMode();
    view->LeftButtonUp(0, 0);
    EXPECT_NEAR(view->TickValueX(0), (157 / 1.05 * 1.0) / 1.05, 0.2);
}

// With the time strip, rows 0..100 accept the line. Without it, rows up to 124 are accepted and
// row 125, the window height, is rejected. Column 44 is refused and column 45 accepted. A refused
// position resets `crossX` to 0.
TEST_F(PlotViewTest, CrossLineStaysOutOfTheLabelsAndTheTimeStrip)
{
    const struct {
        bool strip;
        int x, y;
        bool shown;
    } cases[] = {
        {true, 100, 50, true},  {true, 44, 50, false},  {true, 45, 100, true},
        {true, 45, 101, false}, {false, 45, 124, true}, {false, 45, 125, false},
    };
    for (const auto& c : cases) {
        view->SetTimeStrip(c.strip);
        EXPECT_EQ(view->TrackCrossLine(c.x, c.y), c.shown) << c.x << "," << c.y;
        EXPECT_EQ(view->crossX(), c.shown ? c.x : 0);
    }
}

// Sizes include an empty window, and the two equal values 5 and 5 produce equal value bounds. Both
// scales must still come out finite, and slot 0's stored pixel row is expected to be 0.
TEST(PlotViewSizes, TinyOrDegenerateWindowsKeepFiniteScales)
{
    const struct {
        int w, h;
    } sizes[] = {{0, 0}, {50, 50}, {72, 25}, {73, 26}};
    for (const auto& s : sizes) {
        auto view = std::make_unique<PlotView>();
        view->SetClientSize(s.w, s.h);
        view->AddPoint(0, 5);
        view->AddPoint(1000, 5); // equal bounds: a zero value scale
        view->AddPoint(2000, 9);
        EXPECT_TRUE(std::isfinite(view->xscale())) << s.w;
        EXPECT_TRUE(std::isfinite(view->yscale())) << s.w;
        EXPECT_EQ(view->points().pixelY(0), 0);
    }
}

} // namespace
} // namespace qm::viewer
