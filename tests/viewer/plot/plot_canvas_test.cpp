// Frames built the fast way (the curve reduction kept across frames, the
// canvas with its kept backdrop and columns written straight into the image)
// against the reference: every point drawn by the painter, the whole frame
// drawn afresh.
#include "viewer/plot/curve_reduction.h"
#include "viewer/plot/plot_canvas.h"
#include "viewer/plot/plot_renderer.h"
#include "viewer/plot/plot_scale.h"
#include "viewer/plot/plot_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qm::viewer {
namespace {

constexpr int kWidth = 422;
constexpr int kHeight = 125;

QImage DrawCurve(const std::vector<QLine>& lines, int width = kWidth, int height = kHeight)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    QPen pen(PlotColours::kCurve);
    pen.setWidth(0);
    p.setPen(pen);
    p.setClipRect(QRect(0, 0, width, height - kTimeStrip));
    if (!lines.empty())
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
    return image;
}

// Points appended past the x range, so that the view follows them and the pan
// moves with every frame.
class FollowingView {
public:
    FollowingView() : view(std::make_unique<PlotView>())
    {
        view->SetClientSize(kWidth, kHeight);
        view->SetRange(0, 3000, "x");
    }
    void Append(std::uint32_t n, std::uint32_t timeStep, int low, int high)
    {
        for (std::uint32_t i = 0; i < n; ++i) {
            time += timeStep;
            view->AddPoint(time, static_cast<float>(low + static_cast<int>(random() % static_cast<std::uint32_t>(high - low + 1))));
        }
    }

    std::unique_ptr<PlotView> view;
    std::uint32_t time = 5000;
    std::mt19937 random {3};
};


// Builds frames of a view with a canvas kept across them and says where one
// differs from the reference: every point drawn by the painter, the whole
// frame drawn afresh.
class CanvasFrames {
public:
    QString xTitle, yTitle;
    QFont font = QApplication::font();

    // Empty when the frame is the reference's.
    std::string Differences(PlotView& view, int width, int height)
    {
        PlotFrame frame;
        PlotRenderer::TakeFrame(view, width, height, frame, kept_);
        canvas.Paint(renderer_, frame, image_, xTitle, yTitle, font);
        PlotFrame every = frame;
        every.curve.clear();
        FullCurve(view, width, every.curve);
        QImage reference(width, height, QImage::Format_RGB32);
        reference.fill(Qt::black);
        {
            QPainter p(&reference);
            renderer_.Draw(every, p, xTitle, yTitle, font);
        }
        if (image_.size() != reference.size())
            return "the frame has another size";
        if (image_ == reference)
            return {};
        int differing = 0;
        QPoint at;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (image_.pixel(x, y) != reference.pixel(x, y) && differing++ == 0)
                    at = QPoint(x, y);
        return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(at.x()) + ", " +
            std::to_string(at.y()) + ")";
    }

    PlotCanvas canvas;

private:
    PlotRenderer renderer_;
    CurveReduction kept_;
    QImage image_;
};

TEST(PlotCurveReduction, KeptWhileTheViewFollowsTheDataDrawsTheSamePixelsAsEveryPoint)
{
    FollowingView f;
    CurveReduction kept;
    const struct {
        const char* what;
        std::function<void()> change;
        bool beforePan; // the columns are kept before the pan
    } steps[] = {
        {"a few points, the pan still below 0", [&] { f.Append(5, 7, 900, 1100); }, true},
        {"the first wide jump", [&] { f.Append(300, 7, 900, 1100); }, true},
        {"dense columns", [&] { f.Append(2000, 1, 600, 1400); }, true},
        {"sparse points", [&] { f.Append(30, 40, 0, 2000); }, true},
        {"more than a plot width at once", [&] { f.Append(5000, 3, 950, 1050); }, true},
        {"a hand pan back to the left", [&] {
             f.view->SetHandMode();
             f.view->LeftButtonDown(100, 50);
             f.view->LeftButtonUp(250, 50);
         }, true},
        {"a hand pan past every point", [&] {
             f.view->LeftButtonDown(400, 50);
             for (int i = 0; i < 30; ++i)
                 f.view->LeftButtonUp(40, 50);
         }, true},
        {"following again", [&] { f.Append(200, 5, 900, 1100); }, true},
        {"a value pan", [&] {
             f.view->LeftButtonDown(100, 40);
             f.view->LeftButtonUp(100, 70);
         }, true},
        {"points back in time", [&] {
             f.time -= 700;
             f.Append(3, 1, 1000, 1000);
         }, false},
        {"the pan moves again", [&] { f.Append(100, 6, 900, 1100); }, false},
        {"cleared and refilled", [&] {
             f.view->ClearData();
             f.time = 4000;
             f.Append(900, 4, 950, 1050);
         }, true},
    };
    for (const auto& step : steps) {
        step.change();
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(testing::Message() << step.what << ", frame " << frame);
            f.view->ResolveMapping();
            std::vector<QLine> full, reduced;
            FullCurve(*f.view, kWidth, full);
            kept.Update(*f.view, kWidth, reduced);
            EXPECT_EQ(DrawCurve(full), DrawCurve(reduced));
            EXPECT_EQ(kept.keptBeforePan(), step.beforePan);
            // The next frame follows a little further.
            if (step.beforePan)
                f.Append(13, 3, 900, 1100);
        }
    }
}

// One canvas across a run of frames and changes, each frame compared with
// the reference drawn afresh with every point.
TEST(PlotCanvas, FramesHaveTheSamePixelsAsDrawingEverything)
{
    FollowingView f;
    CanvasFrames frames;
    PlotCanvas& canvas = frames.canvas;
    QString& xTitle = frames.xTitle;
    QString& yTitle = frames.yTitle;
    int width = kWidth;
    int height = kHeight;
    const auto compare = [&](const char* what) { EXPECT_EQ(frames.Differences(*f.view, width, height), "") << what; };
    const auto resize = [&](int w, int h) {
        width = w;
        height = h;
        f.view->SetClientSize(w, h);
    };

    // How a step redraws the kept backdrop.
    enum class Drawn { Any, Band, Whole };
    const struct {
        const char* what;
        std::function<void()> change;
        Drawn drawn = Drawn::Any;
    } steps[] = {
        {"nothing stored", [] {}},
        {"a first burst", [&] { f.Append(400, 7, 900, 1100); }},
        {"the time labels move", [&] { f.Append(150, 7, 900, 1100); }, Drawn::Band},
        {"and again", [&] { f.Append(150, 9, 900, 1100); }, Drawn::Band},
        {"dense columns", [&] { f.Append(3000, 1, 920, 1080); }},
        {"the value range widens a little", [&] { f.Append(50, 7, 850, 1150); }, Drawn::Band},
        {"value labels too long for the margin", [&] { f.Append(50, 7, -2000000, 3500000); }, Drawn::Band},
        {"short value labels again", [&] { f.view->SetRange(0, 900, "y"); }, Drawn::Band},
        {"and a little longer", [&] { f.view->SetRange(0, 9000, "y"); }, Drawn::Band},
        {"titles", [&] {
             xTitle = QStringLiteral("Unint:100uS");
             yTitle = QStringLiteral("code");
         }, Drawn::Whole},
        {"the time labels move under the titles", [&] { f.Append(150, 11, 900, 1100); }, Drawn::Band},
        {"the value labels change beside the title", [&] { f.view->SetRange(0, 700, "y"); }, Drawn::Band},
        {"a cross line", [&] { f.view->SetCrossLine(200, 40); }},
        {"no cross line", [&] { f.view->SetCrossLine(0, 0); }},
        {"a wider and taller window", [&] { resize(700, 260); }, Drawn::Whole},
        {"following in it", [&] { f.Append(700, 13, 900, 1100); }},
        {"a cross line on the x axis", [&] { f.view->SetCrossLine(300, 260 - kTimeStrip); }},
        {"without the time strip", [&] {
             f.view->SetCrossLine(0, 0);
             f.view->SetTimeStrip(false);
             f.Append(100, 13, 900, 1100);
         }},
        {"the time labels would move", [&] { f.Append(300, 13, 900, 1100); }},
        {"with the time strip again", [&] { f.view->SetTimeStrip(true); }},
        {"an area box being dragged", [&] {
             f.view->SetAreaMode();
             f.view->LeftButtonDown(120, 30);
             f.view->MouseMoved(300, 170);
         }},
        {"the area box grows as data arrive", [&] {
             f.view->MouseMoved(330, 200);
             f.Append(100, 13, 900, 1100);
         }},
        {"the area applied", [&] { f.view->LeftButtonUp(330, 200); }},
        {"after the area zoom", [&] { f.Append(100, 2, 900, 1100); }},
        {"a tiny window", [&] { resize(90, 30); }},
        {"following in the tiny window", [&] { f.Append(100, 13, 900, 1100); }},
        {"back to the first size", [&] { resize(kWidth, kHeight); }},
        {"values far off the plot", [&] {
             f.view->SetRange(0, 100, "y");
             f.Append(300, 1, -3000000, 3000000);
         }},
    };
    for (const auto& step : steps) {
        const std::uint64_t whole = canvas.wholeBackdrops();
        const std::uint64_t bands = canvas.bandBackdrops();
        step.change();
        compare(step.what);
        if (step.drawn == Drawn::Band) {
            EXPECT_EQ(canvas.wholeBackdrops(), whole) << step.what;
            EXPECT_GT(canvas.bandBackdrops(), bands) << step.what;
        }
        if (step.drawn == Drawn::Whole) {
            EXPECT_GT(canvas.wholeBackdrops(), whole) << step.what;
        }
    }
}

// Value ranges of every size, in windows of several sizes: whatever band of
// the kept backdrop is drawn again, the frame is the one drawn afresh.
TEST(PlotCanvas, ValueLabelsOfAnyLengthKeepThePixels)
{
    const QSize sizes[] = {{300, 100}, {517, 233}, {901, 480}, {64, 40}};
    std::mt19937 random(17);
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        FollowingView f;
        f.view->SetClientSize(size.width(), size.height());
        CanvasFrames frames;
        frames.yTitle = QStringLiteral("mV");
        for (int i = 0; i < 40; ++i) {
            const int digits = static_cast<int>(random() % 9);
            int high = 1;
            for (int d = 0; d < digits; ++d)
                high *= 10;
            const int low = random() % 3 == 0 ? -high : 0;
            f.view->SetRange(low, high + static_cast<int>(random() % 7), "y");
            f.Append(40, 9, low, high);
            ASSERT_EQ(frames.Differences(*f.view, size.width(), size.height()), "")
                << "frame " << i << ", values " << low << " to " << high;
        }
        EXPECT_GT(frames.canvas.bandBackdrops(), 10u);
    }
}

// Curves of every density, from a point every few columns to hundreds a
// column, narrow and wide, with columns the curve leaves empty: the columns
// are written into the frame whichever way suits the curve.
TEST(PlotCanvas, CurvesOfEveryDensityKeepThePixels)
{
    std::mt19937 random(29);
    const struct {
        const char* name;
        int span;      // of the x range: about span / 350 time units a column
        int spread;    // of the values, around 1000
        int gapEvery;  // a pause of many columns every so many points (0: none)
    } curves[] = {
        {"a point every few columns", 300, 100, 0},      {"a point a column", 3000, 100, 0},
        {"a few points a column", 10000, 100, 0},        {"dense noise", 60000, 100, 0},
        {"dense and narrow", 60000, 3, 0},               {"dense with pauses", 60000, 100, 997},
        {"dense, a few values far apart", 60000, 2000, 0}, {"a point a column, wide", 3000, 2000, 0},
    };
    for (const auto& c : curves) {
        SCOPED_TRACE(c.name);
        FollowingView f;
        f.view->SetRange(0, c.span, "x");
        CanvasFrames frames;
        for (int i = 0; i < 12; ++i) {
            for (int k = 0; k < 6000; ++k) {
                if (c.gapEvery && k % c.gapEvery == 0)
                    f.time += static_cast<std::uint32_t>(c.span / 20);
                f.Append(1, 1, 1000 - c.spread, 1000 + c.spread);
            }
            ASSERT_EQ(frames.Differences(*f.view, kWidth, kHeight), "") << "frame " << i;
        }
    }
}

} // namespace
} // namespace qm::viewer
