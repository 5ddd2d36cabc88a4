// Frames built from the last one in the same image: whatever the curve did
// between them, and whatever happened to the image, each frame has the
// pixels of one drawn afresh.
#include "viewer/plot/plot_canvas.h"
#include "viewer/plot/plot_renderer.h"
#include "viewer/plot/plot_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qm::viewer {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 150;
const QRgb kOutside = qRgb(10, 200, 30); // the window around the plot

// A frame of a plot with its axes and labels, whose curve the test sets.
PlotFrame FrameOf(PlotView& view, bool timeStrip = true)
{
    view.SetClientSize(kWidth, kHeight);
    view.SetRange(0, 3000, "x");
    view.SetRange(0, 1000, "y");
    view.SetTimeStrip(timeStrip);
    PlotFrame frame;
    PlotRenderer::TakeFrame(view, kWidth, kHeight, frame);
    frame.curve.clear();
    return frame;
}

// A dense curve's columns: one line per column between `low` and `high`
// rows, shaken by the random source.
std::vector<QLine> Columns(std::mt19937& random, int from, int to, int low, int high)
{
    std::vector<QLine> lines;
    for (int x = from; x <= to; ++x) {
        const int top = low + static_cast<int>(random() % 6);
        const int bottom = high - static_cast<int>(random() % 6);
        lines.emplace_back(x, random() % 2 ? top : bottom, x, random() % 2 ? bottom : top);
    }
    return lines;
}

class CanvasInWindow : public testing::Test {
protected:
    CanvasInWindow() : window_(kWidth + 60, kHeight + 40, QImage::Format_RGB32) { window_.fill(kOutside); }

    // Builds the frame in the window image at `at`, as a widget's paint
    // event does, and says where the window differs from the frame drawn
    // afresh at that place with the window's pixels around it.
    std::string PaintAndCompare(const PlotFrame& frame, QPoint at = QPoint(30, 20),
        const QRegion& region = QRegion(0, 0, kWidth, kHeight))
    {
        {
            QPainter painter(&window_);
            painter.translate(at);
            painter.setClipRegion(region);
            if (!canvas_.PaintOnto(renderer_, frame, painter, region, {}, {}, QApplication::font()))
                return "not built in the window image";
        }
        QImage fresh(kWidth, kHeight, QImage::Format_RGB32);
        fresh.fill(Qt::black);
        {
            QPainter p(&fresh);
            renderer_.Draw(frame, p, {}, {}, QApplication::font());
        }
        int differing = 0;
        QPoint first;
        for (int y = 0; y < window_.height(); ++y) {
            for (int x = 0; x < window_.width(); ++x) {
                const QPoint inFrame = QPoint(x, y) - at;
                // The frame's pixels outside the region are the last frame's.
                if (fresh.rect().contains(inFrame) && !region.contains(inFrame))
                    continue;
                const QRgb want = fresh.rect().contains(inFrame) ? fresh.pixel(inFrame) : kOutside;
                if (window_.pixel(x, y) != want && differing++ == 0)
                    first = QPoint(x, y);
            }
        }
        if (differing == 0)
            return {};
        return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(first.x()) + ", " +
            std::to_string(first.y()) + ")";
    }

    QImage window_;
    PlotCanvas canvas_;
    PlotRenderer renderer_;
    PlotView view_;
    std::mt19937 random_ {11};
};

TEST_F(CanvasInWindow, CurvesThatMoveLeaveNothingBehind)
{
    PlotFrame frame = FrameOf(view_);
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"a dense curve", [&] { frame.curve = Columns(random_, 60, 380, 20, 110); }},
        {"its columns shaken", [&] { frame.curve = Columns(random_, 60, 380, 20, 110); }},
        {"narrower and lower", [&] { frame.curve = Columns(random_, 90, 300, 70, 100); }},
        {"wider and taller", [&] { frame.curve = Columns(random_, 0, 399, 0, 129); }},
        {"columns apart from one another", [&] {
             frame.curve = Columns(random_, 100, 200, 60, 90);
             const std::vector<QLine> high = Columns(random_, 150, 250, 5, 30);
             frame.curve.insert(frame.curve.end(), high.begin(), high.end());
         }},
        {"slanted lines", [&] {
             frame.curve = Columns(random_, 60, 120, 40, 80);
             frame.curve.emplace_back(121, 80, 200, 10);
             frame.curve.emplace_back(200, 10, 260, 120);
         }},
        {"slanted lines gone", [&] { frame.curve = Columns(random_, 60, 120, 40, 80); }},
        {"a second span in a column, then a curve elsewhere", [&] {
             frame.curve = {QLine(50, 10, 50, 30), QLine(50, 60, 50, 90), QLine(51, 10, 51, 90)};
         }},
        {"elsewhere", [&] { frame.curve = Columns(random_, 200, 210, 40, 50); }},
        {"no curve", [&] { frame.curve.clear(); }},
        {"a curve again", [&] { frame.curve = Columns(random_, 10, 390, 30, 100); }},
        {"a cross line", [&] { frame.cross = QPoint(150, 60); }},
        {"no cross line", [&] { frame.cross = QPoint(0, 0); }},
        {"new time labels", [&] {
             for (std::int32_t& tick : frame.xTicks)
                 tick += 7777;
         }},
        {"new value labels", [&] { frame.yTicks = {-2000000, 0, 2000000}; }},
        {"many slanted lines", [&] {
             frame.curve.clear();
             for (int x = 10; x < 390; x += 4)
                 frame.curve.emplace_back(x, static_cast<int>(random_() % 120), x + 4, static_cast<int>(random_() % 120));
         }},
        {"dense again", [&] { frame.curve = Columns(random_, 10, 390, 30, 100); }},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(PaintAndCompare(frame), "") << step.what;
    }
    // Most frames were built from the one before.
    EXPECT_GE(canvas_.framesChanged(), 10u);
}

TEST_F(CanvasInWindow, AnImageThatChangedUnderTheFrameIsBuiltWhole)
{
    PlotFrame frame = FrameOf(view_);
    const auto next = [&] { frame.curve = Columns(random_, 60, 380, 20, 110); };
    const struct {
        const char* what;
        std::function<void()> happen;
    } cases[] = {
        // A window image with transparency is cleared before each paint.
        {"the image cleared", [&] { window_.fill(kOutside); }},
        // A hidden plot's place taken by another page, then shown again.
        {"painted over inside, and forgotten", [&] {
             QPainter(&window_).fillRect(QRect(100, 50, 80, 40), Qt::white);
             canvas_.ForgetShown();
         }},
        {"a new image of the same size", [&] {
             window_ = QImage(window_.size(), QImage::Format_RGB32);
             window_.fill(kOutside);
         }},
    };
    for (const auto& c : cases) {
        next();
        ASSERT_EQ(PaintAndCompare(frame), "") << c.what;
        c.happen();
        next();
        EXPECT_EQ(PaintAndCompare(frame), "") << c.what;
    }
}

TEST_F(CanvasInWindow, APartRepaintedOrAMovedPlotIsBuiltWhole)
{
    PlotFrame frame = FrameOf(view_);
    const auto next = [&] { frame.curve = Columns(random_, 60, 380, 20, 110); };
    next();
    ASSERT_EQ(PaintAndCompare(frame), "");
    // Only the left half repainted: the right half keeps the last frame.
    next();
    const std::uint64_t changed = canvas_.framesChanged();
    QImage before = window_.copy();
    ASSERT_EQ(PaintAndCompare(frame, QPoint(30, 20), QRegion(0, 0, kWidth / 2, kHeight)), "");
    EXPECT_EQ(canvas_.framesChanged(), changed);
    EXPECT_EQ(window_.copy(30 + kWidth / 2, 20, kWidth / 2, kHeight), before.copy(30 + kWidth / 2, 20, kWidth / 2, kHeight));
    // The whole plot again, then moved by a pixel.
    next();
    EXPECT_EQ(PaintAndCompare(frame), "");
    window_.fill(kOutside);
    next();
    EXPECT_EQ(PaintAndCompare(frame, QPoint(31, 20)), "");
}

TEST_F(CanvasInWindow, FramesBuiltApartFromTheWindowAreTheSame)
{
    PlotFrame frame = FrameOf(view_, false);
    QImage image;
    for (int i = 0; i < 6; ++i) {
        frame.curve = Columns(random_, 20 * i, 380 - 20 * i, 10 + 5 * i, 140 - 7 * i);
        canvas_.Paint(renderer_, frame, image, {}, {}, QApplication::font());
        QImage fresh(kWidth, kHeight, QImage::Format_RGB32);
        fresh.fill(Qt::black);
        {
            QPainter p(&fresh);
            renderer_.Draw(frame, p, {}, {}, QApplication::font());
        }
        EXPECT_EQ(image, fresh) << "frame " << i;
    }
    EXPECT_GE(canvas_.framesChanged(), 4u);
}

} // namespace
} // namespace qm::viewer
