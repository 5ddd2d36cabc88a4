#include "viewer/plot/plot_labels.h"
#include "viewer/plot/plot_renderer.h"

#include "viewer/plot/plot_scale.h"
#include "viewer/plot/plot_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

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
    // The x title turned up the margin right of the plot area, above the
    // time strip; the y title turned up the left edge; nothing else moves.
    EXPECT_GT(changed(QRect(kWidth - kPlotRight, 0, kPlotRight, kHeight - kTimeStrip)), 0);
    EXPECT_EQ(changed(QRect(0, kHeight - kTimeStrip, kWidth, kTimeStrip)), 0);
    EXPECT_GT(changed(QRect(0, 10, 25, 30)), 0);
    EXPECT_EQ(changed(QRect(60, 0, kWidth - 160, kHeight - 20)), 0);
}

// Label ink: the grey levels of white text on black.
bool IsLabelInk(const QColor& c)
{
    return c.red() > 0 && c.red() == c.green() && c.green() == c.blue();
}

TEST(PlotTimeLabels, StayInsideTheWindowApartFromEachOtherAndFromTheUnit)
{
    // Plot widths of the opening window, a wide and a narrow one, with the
    // longest labels a run produces.
    for (const int width : {867, 1430, 422, 250}) {
        SCOPED_TRACE(width);
        constexpr int kSlack = 80;
        PlotView view;
        view.SetClientSize(width, 300);
        view.SetRange(1000000, 1200000, "x");
        PlotFrame frame;
        PlotRenderer::TakeFrame(view, width, 300, frame);
        const auto draw = [&](const QString& unit) {
            // Wider than the window, so that a label running past its edge shows.
            QImage image(width + kSlack, 300, QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            PlotRenderer().Draw(frame, painter, unit, {}, QApplication::font());
            return image;
        };
        const QImage plain = draw({});
        const QImage titled = draw(QStringLiteral("Unint:100uS"));
        const int oy = 300 - kTimeStrip;
        int labelInk = 0;
        for (int y = oy + 1; y < 300; ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const bool ink = IsLabelInk(plain.pixelColor(x, y));
                labelInk += ink;
                ASSERT_FALSE(ink && x >= width) << "a label runs past the window at x " << x;
            }
        EXPECT_GT(labelInk, 0);
        int unitInk = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < plain.width(); ++x) {
                if (titled.pixelColor(x, y) == plain.pixelColor(x, y))
                    continue;
                ++unitInk;
                ASSERT_LT(x, width) << "the unit runs past the window";
                ASSERT_FALSE(IsLabelInk(plain.pixelColor(x, y))) << "the unit covers a label at " << x << "," << y;
            }
        EXPECT_GT(unitInk, 0);
    }
}

TEST(PlotTimeLabels, ALabelCrossingTheEdgeEndsThereAndOneTouchingItsNeighbourIsLeftOut)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QString wide = QStringLiteral("12,345,6");
    const int w = metrics.horizontalAdvance(wide);
    // Ticks every 2w: all fit; the last one is pulled back from the edge.
    auto placed = PlaceTimeLabels({wide, wide, wide}, {0, 2 * w, 4 * w}, metrics, 4 * w + w / 2);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[1].left, 2 * w);
    EXPECT_EQ(placed[2].left, 4 * w + w / 2 - w);
    // Ticks closer than a label: every other label is left out.
    placed = PlaceTimeLabels({wide, wide, wide, wide}, {0, w / 2, w + kLabelGap, 3 * w / 2 + kLabelGap}, metrics, 10 * w);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].left, w + kLabelGap);
}

} // namespace
} // namespace qm::viewer
