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
    PlotRenderer renderer;
    PlotCanvas canvas;
    CurveReduction kept;
    QImage image;
    int width = kWidth;
    int height = kHeight;
    QString xTitle;
    QString yTitle;
    QFont font = QApplication::font();

    const auto compare = [&](const char* what) {
        SCOPED_TRACE(what);
        PlotFrame frame;
        PlotRenderer::TakeFrame(*f.view, width, height, frame, kept);
        canvas.Paint(renderer, frame, image, xTitle, yTitle, font);

        PlotFrame every = frame;
        every.curve.clear();
        FullCurve(*f.view, width, every.curve);
        QImage reference(width, height, QImage::Format_RGB32);
        reference.fill(Qt::black);
        {
            QPainter p(&reference);
            renderer.Draw(every, p, xTitle, yTitle, font);
        }
        ASSERT_EQ(image.size(), reference.size());
        if (image != reference) {
            int differing = 0;
            QPoint at;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (image.pixel(x, y) != reference.pixel(x, y) && differing++ == 0)
                        at = QPoint(x, y);
            ADD_FAILURE() << differing << " pixels differ, the first at (" << at.x() << ", " << at.y() << ")";
        }
    };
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
    PlotRenderer renderer;
    const QFont font = QApplication::font();
    const QSize sizes[] = {{300, 100}, {517, 233}, {901, 480}, {64, 40}};
    std::mt19937 random(17);
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        FollowingView f;
        f.view->SetClientSize(size.width(), size.height());
        PlotCanvas canvas;
        CurveReduction kept;
        QImage image;
        for (int i = 0; i < 40; ++i) {
            const int digits = static_cast<int>(random() % 9);
            int high = 1;
            for (int d = 0; d < digits; ++d)
                high *= 10;
            const int low = random() % 3 == 0 ? -high : 0;
            f.view->SetRange(low, high + static_cast<int>(random() % 7), "y");
            f.Append(40, 9, low, high);
            PlotFrame frame;
            PlotRenderer::TakeFrame(*f.view, size.width(), size.height(), frame, kept);
            canvas.Paint(renderer, frame, image, {}, QStringLiteral("mV"), font);
            PlotFrame every = frame;
            every.curve.clear();
            FullCurve(*f.view, size.width(), every.curve);
            QImage reference(size, QImage::Format_RGB32);
            reference.fill(Qt::black);
            {
                QPainter p(&reference);
                renderer.Draw(every, p, {}, QStringLiteral("mV"), font);
            }
            ASSERT_EQ(image, reference) << "frame " << i << ", values " << low << " to " << high;
        }
        EXPECT_GT(canvas.bandBackdrops(), 10u);
    }
}

} // namespace
} // namespace qm::viewer
