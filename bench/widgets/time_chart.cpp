/*
 * Each setter stores its value and asks Qt for a repaint. paintEvent builds the scale from the
 * current size, the manual bottom range and the y extremes of the points. It then draws the white
 * background, title, grid lines with labels, frame and axis titles, and last the red trace through
 * MapTrace and DrawTraceReduced with that same scale.
 */
#include "bench/widgets/time_chart.h"

#include "bench/widgets/chart_trace.h"
#include "platform/number_format.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qm::bench {

namespace {

constexpr int kLeftMargin = 70;
constexpr int kRightMargin = 16;
constexpr int kBottomLabels = 40;
constexpr int kMinLabelGap = 70; // pixels between two bottom labels at least

// The smallest "nice" step (1, 2, 5 x 10^k) not below `wish`.
double NiceStep(double wish)
{
    // Zero, negative, NaN and infinite wishes give 1. A wish of 0.047 has base 0.01 and gives
    // 0.05, and a wish of 12 gives 20.
    if (!(wish > 0.0) || !std::isfinite(wish))
        return 1.0;
    const double base = std::pow(10.0, std::floor(std::log10(wish)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * base >= wish)
            return m * base;
    return 10.0 * base;
}

QString Label(double v)
{
    const double rounded = std::round(v);
    // A value within a relative 1e-9 of a whole number is printed with no decimals, so
    // 1500.0000000001 shows as 1500; any other value gets two decimals.
    if (std::fabs(v - rounded) < 1e-9 * std::max(1.0, std::fabs(v)))
        return QString::fromStdString(platform::formatFixed(rounded, 0));
    return QString::fromStdString(platform::formatFixed(v, 2));
}

} // namespace

TimeChart::TimeChart(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    // paintEvent fills the whole widget white itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TimeChart::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void TimeChart::clearSeries()
{
    points_.clear();
    update();
}

void TimeChart::setPoints(std::vector<QPointF> points)
{
    points_ = std::move(points);
    update();
}

void TimeChart::setBottomAxis(double minimum, double maximum, double increment)
{
    bottomMin_ = minimum;
    bottomMax_ = maximum;
    bottomStep_ = increment;
    update();
}

void TimeChart::setAxisTitles(const QString& bottom, const QString& left)
{
    bottomTitle_ = bottom;
    leftTitle_ = left;
    update();
}

ChartScale TimeChart::scale() const
{
    // The value area runs from 3 % to 97 % of the height, less the room of
    // the title and the bottom labels.
    const int top = static_cast<int>(height() * 0.03) + fontMetrics().height() + 4;
    // At 426 pixels high the bottom edge is row 413 - 40 = 373. The max() calls keep the rectangle
    // at least two pixels each way when the widget is very small.
    const int bottom = static_cast<int>(height() * 0.97) - kBottomLabels;
    ChartScale s;
    s.plot = QRect(QPoint(kLeftMargin, top), QPoint(std::max(kLeftMargin + 1, width() - kRightMargin), std::max(top + 1, bottom)));
    s.xMin = bottomMin_;
    s.xMax = bottomMax_;
    if (points_.empty()) {
        s.yMin = 0.0;
        s.yMax = 1.0;
    } else {
        const auto [lo, hi] = std::minmax_element(points_.begin(), points_.end(),
            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        s.yMin = lo->y();
        s.yMax = hi->y();
        // A flat series is widened by one unit each way, so the y span is never zero and the left
        // labels have a range.
        if (s.yMax == s.yMin) {
            s.yMin -= 1.0;
            s.yMax += 1.0;
        }
    }
    return s;
}

void TimeChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const ChartScale s = scale();
    const QRect plot = s.plot;
    const QFontMetrics fm = fontMetrics();

    if (!title_.isEmpty())
        p.drawText(QRect(0, static_cast<int>(height() * 0.03), width(), fm.height()), Qt::AlignHCenter, title_);

    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    // Bottom labels: the wished increment, widened until the labels fit.
    const double span = s.xMax - s.xMin;
    if (span > 0.0) {
        const double pixelsPerUnit = plot.width() / span;
        // The label step is the larger of the wished increment and the value span of 70 pixels,
        // rounded up by NiceStep. At 675 pixels over 0 to 3120 ms, one unit is 0.216 pixels and 70
        // pixels are 323.6 ms, so labels fall every 500 ms from 0 to 3000.
        const double step = NiceStep(std::max(bottomStep_, kMinLabelGap / pixelsPerUnit));
        // The loop starts at the first multiple of the step not below xMin. The small tolerance
        // keeps a label that should land exactly on xMax after the repeated additions.
        for (double v = std::ceil(s.xMin / step) * step; v <= s.xMax + step * 1e-9; v += step) {
            const int x = ToPixel(s, v, s.yMin).x();
            p.setPen(QColor(0xE0, 0xE0, 0xE0));
            p.drawLine(x, plot.top(), x, plot.bottom());
            p.setPen(Qt::black);
            p.drawText(QRect(x - 40, plot.bottom() + 4, 80, fm.height()), Qt::AlignHCenter, Label(v));
        }
    }
    // Left labels: five steps over the values.
    const double ySpan = s.yMax - s.yMin;
    const double yStep = NiceStep(ySpan / 5.0);
    for (double v = std::ceil(s.yMin / yStep) * yStep; v <= s.yMax + yStep * 1e-9; v += yStep) {
        const int y = ToPixel(s, s.xMin, v).y();
        p.setPen(QColor(0xE0, 0xE0, 0xE0));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - fm.height() / 2, kLeftMargin - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   Label(v));
    }
    p.setPen(Qt::black);
    // With a one-pixel pen a rectangle's outline reaches one pixel past its right and bottom, so
    // the shrunk rectangle keeps the frame on the plot's own edge pixels.
    p.drawRect(plot.adjusted(0, 0, -1, -1));

    if (!bottomTitle_.isEmpty())
        p.drawText(QRect(plot.left(), plot.bottom() + 4 + fm.height(), plot.width(), fm.height() + 4),
                   Qt::AlignHCenter, bottomTitle_);
    if (!leftTitle_.isEmpty()) {
        p.save();
        p.translate(fm.height() / 2 + 2, plot.center().y());
        p.rotate(-90);
        p.drawText(QRect(-plot.height() / 2, -fm.height() / 2, plot.height(), fm.height()), Qt::AlignCenter,
                   leftTitle_);
        p.restore();
    }

    if (!points_.empty()) {
        // The column reduction sets the same pixels as the full path only with antialiasing off
        // and a cosmetic one-pixel pen, which width 0 gives. The clip keeps values outside the
        // bottom range off the labels.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::red, 0));
        p.setClipRect(plot);
        const std::vector<QPoint> pixels = MapTrace(points_, s);
        DrawTraceReduced(p, pixels);
    }
}

} // namespace qm::bench
