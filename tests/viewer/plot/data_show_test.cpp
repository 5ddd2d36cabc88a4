/*
 * Drives a shown CDataShow with synthetic mouse events, points and repaints, and reads the results
 * back in two ways: through WithView, which hands the PlotView to a callback, and through
 * RenderFrame, which returns the frame as a QImage. An area drag reaches the view only when a
 * frame is built, so that test renders before checking. The window tests grab the real window and
 * require its pixels to equal RenderFrame's, and they use counters on the canvas to tell whether a
 * frame was painted into the window's image or built from the previous one.
 */
#include "viewer/plot/data_show.h"

#include "viewer/plot/plot_renderer.h"
#include "viewer/plot/plot_scale.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <span>
#include <thread>
#include <vector>

namespace qm::viewer {
namespace {

class DataShowTest : public ::testing::Test {
protected:
    DataShowTest()
    {
        // Every pixel position and scale that the tests expect assumes this 422 by 125 client
        // size.
        plot.resize(422, 125);
        plot.show();
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at)
    {
        // Releases report no buttons still held, while presses and moves report the given button
        // held; sendEvent delivers the event at once, so its effect is visible when Mouse returns.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, QPointF(at), QPointF(plot.mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&plot, &event);
    }

    CDataShow plot;
};

TEST_F(DataShowTest, SizeReachesTheScales)
{
    // The expectations make the x scale the range over the width less 72 pixels: 700 / 350 = 2.0,
    // and after the resize 700 / 700 = 1.0, with no further SetRange call.
    plot.SetRange(0, 700, "x");
    EXPECT_EQ(plot.WithView([](const PlotView& v) { return v.width(); }), 422);
    EXPECT_DOUBLE_EQ(plot.WithView([](const PlotView& v) { return v.xscale(); }), 2.0);
    plot.resize(772, 125);
    EXPECT_DOUBLE_EQ(plot.WithView([](const PlotView& v) { return v.xscale(); }), 1.0);
}

TEST_F(DataShowTest, EveryLeftPressNotifiesTheOwnerWhateverTheMode)
{
    int clicks = 0;
    plot.SetClickHandler([&] { ++clicks; });
    void (CDataShow::*modes[])() = {&CDataShow::SetAreaMode, &CDataShow::SetZoomMode,
                                    &CDataShow::SetHandMode, &CDataShow::ClearData};
    int expected = 0;
    for (auto mode : modes) {
        (plot.*mode)();
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {100, 50});
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {100, 50});
        EXPECT_EQ(clicks, ++expected);
    }
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, {100, 50});
    EXPECT_EQ(clicks, expected);
}

TEST_F(DataShowTest, RightReleaseUndoesAZoomClick)
{
    plot.SetZoomMode();
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {100, 50});
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {100, 50});
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {300, 20});
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {300, 20});
    EXPECT_EQ(plot.WithView([](const PlotView& v) { return v.historyCount(); }), 2);
    // A right click undoes one zoom step on its release, leaving level 1; the next two UndoZoom
    // calls must then return 1 and then 0.
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, {100, 50});
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, {100, 50});
    EXPECT_EQ(plot.WithView([](const PlotView& v) { return v.zoomLevel(); }), 1);
    EXPECT_EQ(plot.UndoZoom(), 1);
    EXPECT_EQ(plot.UndoZoom(), 0);
}

TEST_F(DataShowTest, AreaDragThroughTheWindowZoomsAtTheNextPaint)
{
    for (std::uint32_t t = 0; t < 350; ++t)
        plot.AddPoint(t, 100);
    plot.RenderFrame();
    plot.SetAreaMode();
    // Pixel x 145 and 245 must come out as times 100 and 200, which means one time unit per pixel
    // and a plot area starting 45 pixels in; that is also why x 44 counts as over the value labels
    // in the cross line test.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {145, 20});
    Mouse(QEvent::MouseMove, Qt::NoButton, {245, 60});
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {245, 60});
    // The zoom from the drag shows in the view only once this frame is built, not on the release.
    plot.RenderFrame();
    EXPECT_EQ(plot.WithView([](const PlotView& v) { return v.xmin(); }), 100);
    EXPECT_EQ(plot.WithView([](const PlotView& v) { return v.xmax(); }), 200);
}

TEST_F(DataShowTest, AxisTitlesGoToTheirAxisOnly)
{
    const QImage plain = plot.RenderFrame();
    plot.SetAxisLabel(QStringLiteral("Unint:100uS"), "z");
    EXPECT_EQ(plot.RenderFrame(), plain);
    plot.SetAxisLabel(QStringLiteral("Unint:100uS"), "x");
    EXPECT_NE(plot.RenderFrame(), plain);
}

TEST_F(DataShowTest, CrossLineFollowsThePointerInsideThePlotArea)
{
    const struct {
        QPoint at;
        QPoint cross;
    } cases[] = {
        {{100, 50}, {100, 50}},
        {{44, 50}, {0, 0}},    // over the value labels
        {{200, 80}, {200, 80}},
        {{200, 110}, {0, 0}},  // over the time strip
    };
    // Inside the plot area the cross line sits at the pointer; over the value labels or the time
    // strip it is cleared to 0,0.
    for (const auto& c : cases) {
        Mouse(QEvent::MouseMove, Qt::NoButton, c.at);
        EXPECT_EQ(plot.WithView([](const PlotView& v) { return QPoint(v.crossX(), v.crossY()); }),
                  c.cross)
            << c.at.x() << "," << c.at.y();
    }
    // In hand mode moves leave it; the press puts it under the pointer.
    plot.SetHandMode();
    // crossX still reads 0 because the last case cleared it and moves in hand mode leave it alone;
    // only the press moves it.
    Mouse(QEvent::MouseMove, Qt::NoButton, {300, 30});
    EXPECT_EQ(plot.WithView([](const PlotView& v) { return v.crossX(); }), 0);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {300, 30});
    EXPECT_EQ(plot.WithView([](const PlotView& v) { return v.crossX(); }), 300);
}

TEST_F(DataShowTest, RefreshStartsOnce)
{
    EXPECT_FALSE(plot.refreshing());
    plot.StartRefresh();
    plot.StartRefresh();
    EXPECT_TRUE(plot.refreshing());
}

TEST_F(DataShowTest, SamplesFromAnotherThreadWhilePainting)
{
    // Values are t % 700, so the largest is 699, and the AddPoint calls race the RenderFrame and
    // SetRange calls made on this thread.
    constexpr std::uint32_t kSamples = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (std::uint32_t t = 0; t < kSamples; ++t)
            plot.AddPoint(t, static_cast<float>(t % 700));
        done = true;
    });
    int frames = 0;
    while (!done.load()) {
        plot.RenderFrame();
        // frames % 3 * 100 cycles the end of the range through 350, 450 and 550, so the scales
        // change between frames while points arrive.
        plot.SetRange(0, 350 + frames % 3 * 100, "x");
        ++frames;
    }
    producer.join();
    plot.RenderFrame();
    EXPECT_EQ(plot.WithView([](const PlotView& v) { return v.points().count; }), kSamples);
    EXPECT_EQ(plot.WithView([](const PlotView& v) { return v.ymax(); }), 699);
}

// The window paints its frames straight into the window's own image; what
// it shows there is the frame built apart, pixel for pixel, also where the
// plot does not start at the window's corner and where only part of it is
// painted again.
TEST(DataShowWindow, FramesPaintedInTheWindowAreTheFramesBuiltApart)
{
    QWidget window;
    window.resize(480, 190);
    CDataShow plot(&window);
    const QRect place(17, 31, 422, 125);
    plot.setGeometry(place);
    plot.SetRange(0, 3000, "x");
    plot.SetAxisLabel(QStringLiteral("Unint:100uS"), "x");
    window.show();
    QCoreApplication::processEvents(); // shown and painted once
    std::uint32_t time = 5000;
    // Adds n samples 7 time units apart in one AddRuns call, with values spread over 900..1099;
    // they start at 5000, past the 0..3000 range, so the view follows them.
    const auto follow = [&](int n) {
        std::vector<PlotSample> samples;
        for (int i = 0; i < n; ++i, time += 7)
            samples.push_back(PlotSample {time, static_cast<float>(900 + (i * 7919) % 200)});
        plot.AddRuns([&](auto&& add) { add(std::span<const PlotSample>(samples)); });
    };
    const auto shown = [&] {
        // Grabs the native window, converts it to RGB32 and crops it to the plot's rectangle, so
        // coordinates are relative to the plot.
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32).copy(place);
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"nothing stored", [] {}},
        {"points", [&] { follow(900); }},
        {"the view follows", [&] { follow(300); }},
        {"a hand press puts a cross line under the pointer", [&] {
             plot.SetHandMode();
             const QPoint at(300, 50);
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(plot.mapToGlobal(at)), Qt::LeftButton,
                 Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&plot, &press);
         }},
    };
    for (const auto& step : steps) {
        step.change();
        // framesInPlace must rise by exactly one per repaint, which shows that this frame went
        // straight into the window's image.
        const std::uint64_t inPlace = plot.canvas().framesInPlace();
        plot.repaint();
        EXPECT_EQ(plot.canvas().framesInPlace(), inPlace + 1) << step.what << ": painted in the window's image";
        EXPECT_EQ(shown(), plot.RenderFrame()) << step.what;
    }
    // Only a part painted again: that part shows the new frame.
    follow(200);
    // part is in plot coordinates, matching the cropped grab; only pixels inside it are compared,
    // because only that part was painted again.
    const QRect part(100, 20, 57, 61);
    plot.repaint(part);
    EXPECT_EQ(shown().copy(part), plot.RenderFrame().copy(part));
}

// Frame after frame in the window's image, each built from the last one,
// and after another page covered the plot while it was hidden: the window
// shows the frame built apart.
TEST(DataShowWindow, FramesChangedInTheWindowLeaveNothingBehind)
{
    QWidget window;
    window.resize(480, 190);
    const QRect place(17, 31, 422, 125);
    // A white page in the plot's place: shown while the plot is hidden, it paints white over the
    // area the plot paints on again later.
    QWidget page(&window); // another page in the plot's place
    page.setGeometry(place);
    page.setAutoFillBackground(true);
    page.setPalette(QPalette(Qt::white));
    page.hide();
    CDataShow plot(&window);
    plot.setGeometry(place);
    plot.SetRange(0, 20000, "x");
    window.show();
    QCoreApplication::processEvents();
    std::uint32_t time = 1000;
    // With the range 0..20000 over 350 plot pixels, a column spans about 57 time units, so each
    // batch of 1500 points one unit apart fills some 26 columns.
    int spread = 60;
    // Dense points, several a pixel column, their spread growing with each
    // batch: the value range widens, and every column drawn so far shrinks.
    const auto more = [&](int n) {
        std::vector<PlotSample> samples;
        for (int i = 0; i < n; ++i, ++time)
            samples.push_back(PlotSample {time, static_cast<float>(900 + (i * 7919) % spread)});
        spread += 40;
        plot.AddRuns([&](auto&& add) { add(std::span<const PlotSample>(samples)); });
    };
    const auto shown = [&] {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32).copy(place);
    };
    const std::uint64_t changed = plot.canvas().framesChanged();
    for (int i = 0; i < 6; ++i) {
        more(1500);
        plot.repaint();
    }
    // At least four of the six repaints must have changed the previous frame instead of building a
    // new one whole.
    EXPECT_GE(plot.canvas().framesChanged(), changed + 4);
    EXPECT_EQ(shown(), plot.RenderFrame());

    // After one more repaint, the page covers the plot and is painted before the plot returns.
    plot.repaint(); // built whole again after the frame built apart
    plot.hide();
    page.show();
    QCoreApplication::processEvents();
    page.hide();
    plot.show();
    more(1500);
    plot.repaint();
    more(1500);
    plot.repaint();
    EXPECT_EQ(shown(), plot.RenderFrame());
}

} // namespace
} // namespace qm::viewer
