/*
 * Renders one frame of a plot into a QImage, in painting order: an unfinished area-selection
 * rectangle, the value axis with its arrowhead, and, when the view's time strip is on, the time
 * axis with labels, ticks and vertical grid. Then come the value labels, ticks and horizontal
 * grid, the axis titles, the curve and the cross line. Render calls ApplyAreaSelection and
 * SetOrigin on the view before any tick or screen-position query. The pens and the label font are
 * built once in the constructor and reused for each frame.
 */
#include "viewer/plot_renderer.h"

#include "viewer/plot_scale.h"
#include "viewer/plot_view.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace qm::viewer {

namespace {

QPen CosmeticPen(const QColor& colour, Qt::PenStyle style)
{
    QPen pen(colour);
    // A width of 0 makes a Qt cosmetic pen: one device pixel wide whatever the painter's
    // transform.
    pen.setWidth(0);
    pen.setStyle(style);
    return pen;
}

// Text placed by its top-left corner.
void TextAt(QPainter& p, int x, int y, const QString& text)
{
    // drawText takes a baseline point, so adding the ascent turns y into the text's top edge.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

} // namespace

PlotRenderer::PlotRenderer()
    : curvePen_(CosmeticPen(PlotColours::kCurve, Qt::SolidLine)),
      axisPen_(CosmeticPen(PlotColours::kAxis, Qt::SolidLine)),
      gridPen_(CosmeticPen(PlotColours::kGrid, Qt::DotLine)),
      labelFont_(QString::fromUtf8("宋体"))
{
    labelFont_.setPixelSize(11);
    labelFont_.setWeight(QFont::Normal);
    labelFont_.setStyleHint(QFont::SansSerif);
}

void PlotRenderer::Render(PlotView& view, QImage& image, const QString& xTitle,
                          const QString& yTitle, const QFont& titleFont) const
{
    view.ApplyAreaSelection();

    const int L = 0, T = 0, R = image.width(), B = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);

    const PlotAreaSelection& area = view.area();
    // Drawn only while selecting (not frozen); an x1 of 0 counts as no selection. normalized()
    // keeps the rectangle valid when dragged up or left.
    if (view.mode() == PlotMode::Area && !area.frozen && area.x1 != 0) {
        p.setPen(CosmeticPen(PlotColours::kAreaOutline, Qt::SolidLine));
        p.setBrush(PlotColours::kAreaFill);
        p.drawRect(QRect(QPoint(area.x1, area.y1), QPoint(area.x2, area.y2)).normalized());
        p.setBrush(Qt::NoBrush);
    }

    // Axes, grid and labels.
    const bool strip = view.timeStrip();
    const int ox = L + kPlotLeft;
    const int ex = R - kPlotRight;
    const int oy = strip ? B - kTimeStrip : B;
    // A tenth of the plot width, at least 1: a width of 500 gives 50.
    const int gridStep = std::max((ex - ox) / 10, 1);
    view.SetOrigin(ox, oy);

    p.setFont(labelFont_);
    p.setPen(axisPen_);
    p.drawLine(ox, T, ox, oy);
    if (strip) {
        p.drawLine(ox, oy, ex, oy);
        p.setPen(PlotColours::kLabelText);
        for (int i = 0; i <= 10; ++i) {
            const std::int32_t v = TruncToInt(view.TickValueX(i));
            TextAt(p, ox + i * gridStep, oy + 3, QString::fromStdString(FormatTimeLabel(v)));
        }
        p.setPen(axisPen_);
        // Half-step ticks: with gridStep 50, i = 3 puts one at ox + 75, and even i gives the
        // 10-pixel ticks that line up with the labels.
        for (int i = 0; i <= 20; ++i) {
            const int x = ox + (i * gridStep) / 2;
            p.drawLine(x, oy, x, oy + (i % 2 == 0 ? 10 : 5));
        }
        p.setPen(gridPen_);
        for (int i = 0; i <= 20; ++i) {
            const int x = ox + (i * gridStep) / 2;
            p.drawLine(x, 0, x, oy);
        }
        p.setPen(axisPen_);
        p.drawLine(ex - 5, oy - 5, ex, oy);
        p.drawLine(ex, oy, ex - 5, oy + 5);
    }
    p.setPen(axisPen_);
    p.drawLine(ox - 5, T + 5, ox, T);
    p.drawLine(ox, T, ox + 5, T + 5);

    const int dpiX = view.dpiX(), dpiY = view.dpiY();
    const int gq = std::max(gridStep * dpiY / dpiX, 1);
    // gq / 4 is integer division before the result becomes a double, so gq = 50 gives qs = 12.0.
    const double qs = gq / 4;
    const int hs = strip ? B - 28 : B - 3;
    const int nq = QuarterSteps(hs, gridStep, dpiX, dpiY);

    p.setPen(PlotColours::kLabelText);
    for (int i = 0; i <= nq; ++i) {
        const std::int32_t v = TruncToInt(view.TickValueY(i, nq));
        TextAt(p, 5, TruncToInt(oy - i * qs - 3), QString::number(v));
    }
    p.setPen(axisPen_);
    for (int i = 0; i < nq; ++i) {
        const int y = TruncToInt(oy - i * qs);
        // Ticks alternate between ending at x 35 and x 40.
        p.drawLine(kPlotLeft, y, i % 2 == 0 ? 35 : 40, y);
    }
    p.setPen(gridPen_);
    // Starts at 1 so no grid line is drawn over the time axis at oy.
    for (int i = 1; i <= nq; ++i) {
        const int y = TruncToInt(oy - i * qs);
        p.drawLine(kPlotLeft, y, ex, y);
    }

    // Axis titles, in the window's own font.
    p.setFont(titleFont);
    p.setPen(PlotColours::kLabelText);
    const QFontMetrics fm(titleFont);
    if (!xTitle.isEmpty())
        TextAt(p, R - fm.horizontalAdvance(xTitle) - 10, B - 15, xTitle);
    if (!yTitle.isEmpty()) {
        p.save();
        // After the -90 rotation the text runs upward from the origin, so starting at T + 10 + its
        // advance makes it end at T + 10.
        p.translate(L + 3, T + 10 + fm.horizontalAdvance(yTitle));
        p.rotate(-90);
        TextAt(p, 0, 0, yTitle);
        p.restore();
    }

    // The curve never draws into the bottom strip, shown or not.
    p.setClipRect(QRect(0, 0, R, std::max(B - kTimeStrip, 0)));

    const PlotPoints& pts = view.points();
    if (pts.count > 0) {
        p.setPen(curvePen_);
        const std::int64_t pan = view.panX();
        const std::int64_t plotWidth = R - kPlotMargins;
        bool started = false;
        QPoint from;
        // Walks the ring from readIndex to lastIndex; when they are equal, nothing is drawn.
        for (std::uint32_t i = pts.readIndex; i != pts.lastIndex; i = PlotPoints::Next(i)) {
            const std::int64_t px = pts.pixelX(i);
            // Points left of the pan offset are skipped, and the first visible one only sets the
            // line's start.
            if (px < pan)
                continue;
            // Clamping keeps the int conversion in range for far off-screen points.
            const QPoint at(static_cast<int>(std::clamp<std::int64_t>(view.ScreenX(i), -100000, 100000)),
                            static_cast<int>(std::clamp<std::int64_t>(view.ScreenY(i), -100000, 100000)));
            if (!started) {
                from = at;
                started = true;
                continue;
            }
            // Points beyond the plot width are skipped without ending the walk.
            if (px - pan > plotWidth)
                continue;
            p.drawLine(from, at);
            from = at;
        }
    }

    // The cross is shown when either coordinate is non-zero.
    if (view.crossX() != 0 || view.crossY() != 0) {
        p.setPen(CosmeticPen(PlotColours::kCrossLine, Qt::SolidLine));
        p.drawLine(L + kPlotLeft, view.crossY(), R - kPlotRight, view.crossY());
        p.drawLine(view.crossX(), T, view.crossX(), strip ? B - kTimeStrip : B);
    }
}

} // namespace qm::viewer
