#include "viewer/plot/plot_renderer.h"

#include "viewer/plot/plot_scale.h"
#include "viewer/plot/plot_view.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace qm::viewer {
namespace {

constexpr int kWidth = 422;
constexpr int kHeight = 125;

class PlotRendererTest : public ::testing::Test {
protected:
    PlotRendererTest() : view(std::make_unique<PlotView>()) { view->SetClientSize(kWidth, kHeight); }

    QImage Render(const QString& xTitle = {}, const QString& yTitle = {})
    {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::black);
        renderer.Render(*view, image, xTitle, yTitle, QApplication::font());
        return image;
    }

    // Pixels of one colour in a row, between two columns.
    static int CountInRow(const QImage& image, int y, int x0, int x1, const QColor& colour)
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += image.pixelColor(x, y) == colour;
        return n;
    }

    static int CountInImage(const QImage& image, const QColor& colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            n += CountInRow(image, y, 0, image.width(), colour);
        return n;
    }

    // A flat curve at value 50 of a 0..100 range.
    void FlatCurve(std::initializer_list<std::uint32_t> times)
    {
        for (std::uint32_t t : times)
            view->AddPoint(t, 50);
        view->SetRange(0, 100, "y");
    }

    int CurveRow() const
    {
        return static_cast<int>(view->ScreenY(view->points().readIndex));
    }

    PlotRenderer renderer;
    std::unique_ptr<PlotView> view;
};

TEST_F(PlotRendererTest, AxesAreDrawnAtTheOrigin)
{
    const QImage image = Render();
    const int oy = kHeight - kTimeStrip;
    // y axis at x 45 (grid columns share it), x axis along the strip's top.
    EXPECT_EQ(image.pixelColor(60, oy), PlotColours::kAxis);
    EXPECT_EQ(image.pixelColor(200, oy), PlotColours::kAxis);
    // Tick of the first label reaches 10 pixels down.
    EXPECT_EQ(image.pixelColor(kPlotLeft, oy + 10), PlotColours::kAxis);
    // Time labels are written under the axis.
    int white = 0;
    for (int y = oy + 3; y < kHeight; ++y)
        white += CountInRow(image, y, 0, kWidth, PlotColours::kLabelText);
    EXPECT_GT(white, 0);
    EXPECT_EQ(image.pixelColor(kWidth - 1, 0), QColor(Qt::black));
}

TEST_F(PlotRendererTest, WithoutTheTimeStripNoXAxisOrTimeLabels)
{
    view->SetTimeStrip(false);
    const QImage image = Render();
    EXPECT_NE(image.pixelColor(200, kHeight - kTimeStrip), PlotColours::kAxis);
    for (int y = kHeight - kTimeStrip + 3; y < kHeight; ++y)
        EXPECT_EQ(CountInRow(image, y, kPlotLeft + 2, kWidth, PlotColours::kLabelText), 0) << y;
}

TEST_F(PlotRendererTest, TheCurveJoinsAllButTheNewestPoint)
{
    const struct {
        std::initializer_list<std::uint32_t> times;
        int firstSegment; // yellow pixels expected between the first two points
        int secondSegment;
    } cases[] = {
        {{100}, 0, 0},
        {{100, 200}, 0, 0},          // one walked point: no segment yet
        {{100, 200, 300}, 99, 0},     // the newest point waits
        {{100, 200, 300, 301}, 99, 99},
    };
    for (const auto& c : cases) {
        view->ClearData();
        FlatCurve(c.times);
        const QImage image = Render();
        const int row = CurveRow();
        EXPECT_EQ(CountInRow(image, row, kPlotLeft + 101, kPlotLeft + 200, PlotColours::kCurve),
                  c.firstSegment) << c.times.size();
        EXPECT_EQ(CountInRow(image, row, kPlotLeft + 201, kPlotLeft + 300, PlotColours::kCurve),
                  c.secondSegment) << c.times.size();
    }
}

TEST_F(PlotRendererTest, PointsPannedOutOfViewDoNotBreakTheLine)
{
    // The last sample pans the view by 160 pixels: the point at 0 lies left
    // of the view and the one at 700 right of it.
    FlatCurve({0, 300, 700, 500, 510});
    ASSERT_EQ(view->panX(), 160);
    const QImage image = Render();
    const int row = static_cast<int>(view->ScreenY(1));
    EXPECT_EQ(CountInRow(image, row, kPlotLeft, 184, PlotColours::kCurve), 0);
    // One line from 300 to 500 over the skipped point.
    EXPECT_EQ(CountInRow(image, row, 186, 385, PlotColours::kCurve), 199);
}

TEST_F(PlotRendererTest, WithoutTheTimeStripTheCurveStillStaysOutOfTheBottomPixels)
{
    view->SetTimeStrip(false);
    view->SetClientSize(kWidth, kHeight);
    const struct {
        float value;
        bool drawn;
    } cases[] = {{3, false}, {50, true}};
    for (const auto& c : cases) {
        view->ClearData();
        for (std::uint32_t t : {10u, 200u, 300u})
            view->AddPoint(t, c.value);
        view->SetRange(0, 100, "y");
        const QImage image = Render();
        EXPECT_EQ(CountInImage(image, PlotColours::kCurve) > 0, c.drawn) << c.value;
        if (!c.drawn) {
            EXPECT_GT(CurveRow(), kHeight - kTimeStrip);
        }
    }
}

TEST_F(PlotRendererTest, CrossLineSpansThePlotArea)
{
    view->SetCrossLine(100, 40);
    const QImage image = Render();
    EXPECT_EQ(image.pixelColor(300, 40), PlotColours::kCrossLine);
    EXPECT_EQ(image.pixelColor(100, 3), PlotColours::kCrossLine);
    EXPECT_EQ(image.pixelColor(100, kHeight - kTimeStrip - 1), PlotColours::kCrossLine);
    EXPECT_NE(image.pixelColor(20, 40), PlotColours::kCrossLine);
    EXPECT_NE(image.pixelColor(kWidth - 10, 40), PlotColours::kCrossLine);
}

TEST_F(PlotRendererTest, AreaBoxIsDrawnUntilTheButtonIsReleased)
{
    view->SetAreaMode();
    view->LeftButtonDown(100, 22);
    view->MouseMoved(200, 60);
    // Between the dotted grid lines.
    EXPECT_EQ(Render().pixelColor(155, 22), PlotColours::kAreaOutline);
    view->LeftButtonUp(200, 60);
    EXPECT_NE(Render().pixelColor(155, 22), PlotColours::kAreaOutline);
}

TEST_F(PlotRendererTest, PaintAppliesAFinishedSelectionWithItsOrigin)
{
    for (std::uint32_t t = 0; t < 350; ++t)
        view->AddPoint(t, 100);
    Render(); // records the origin
    view->SetAreaMode();
    view->LeftButtonDown(145, 20);
    view->MouseMoved(245, 60);
    view->LeftButtonUp(245, 60);
    Render();
    EXPECT_EQ(view->xmin(), 100);
    EXPECT_EQ(view->xmax(), 200);
    EXPECT_EQ(view->historyCount(), 1);
}

TEST_F(PlotRendererTest, AxisTitlesAreWrittenInTheirCorners)
{
    const QImage plain = Render();
    const QImage titled = Render(QStringLiteral("Unint:100uS"), QStringLiteral("mV"));
    const auto changed = [&](QRect box) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += titled.pixelColor(x, y) != plain.pixelColor(x, y);
        return n;
    };
    // x title at the bottom right, y title turned up the left edge; nothing
    // else moves.
    EXPECT_GT(changed(QRect(kWidth - 90, kHeight - 15, 90, 15)), 0);
    EXPECT_GT(changed(QRect(0, 10, 25, 30)), 0);
    EXPECT_EQ(changed(QRect(60, 0, kWidth - 160, kHeight - 20)), 0);
}

} // namespace
} // namespace qm::viewer
