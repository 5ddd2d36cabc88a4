/*
 * ToPixel maps one value linearly into the plot rectangle and MapTrace does so for each value in
 * order. ReduceToColumns then shrinks the pixel path column by column, and the two draw functions
 * join consecutive points with lines, the reduced one only after that shrinking.
 */
#include "bench/widgets/chart_trace.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qm::bench {

QPoint ToPixel(const ChartScale& s, double x, double y)
{
    const double xSpan = s.xMax - s.xMin;
    const double ySpan = s.yMax - s.yMin;
    // A zero x span puts every value on the left edge, and a zero y span puts every value on the
    // middle row. Scaling by width - 1 puts xMax on plot.right(): over 0 to 3120 with left 70 and
    // width 675, x = 1560 gives 70 + 0.5 * 674 = 407.
    const double fx = xSpan != 0.0 ? (x - s.xMin) / xSpan : 0.0;
    const double fy = ySpan != 0.0 ? (y - s.yMin) / ySpan : 0.5;
    const double px = s.plot.left() + fx * (s.plot.width() - 1);
    const double py = s.plot.bottom() - fy * (s.plot.height() - 1);
    // Far-off values are held where the painter still works in whole numbers.
    const auto clampPixel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6))); };
    return {clampPixel(px), clampPixel(py)};
}

std::vector<QPoint> MapTrace(std::span<const QPointF> values, const ChartScale& scale)
{
    std::vector<QPoint> out;
    out.reserve(values.size());
    for (const QPointF& v : values)
        out.push_back(ToPixel(scale, v.x(), v.y()));
    return out;
}

std::vector<QPoint> ReduceToColumns(std::span<const QPoint> pixels)
{
    std::vector<QPoint> out;
    auto push = [&out](QPoint p) {
        if (out.empty() || out.back() != p)
            out.push_back(p);
    };
    // Only consecutive points with the same x form a run, so a path that comes back to an earlier
    // column starts a new run there. Ties keep the point met first. For (5,3), (5,9), (5,1), (6,4)
    // the output is the same four points, because push drops the first run's repeated last point.
    std::size_t i = 0;
    while (i < pixels.size()) {
        const int x = pixels[i].x();
        std::size_t end = i;
        int low = pixels[i].y();
        int high = low;
        std::size_t lowAt = i;
        std::size_t highAt = i;
        while (end < pixels.size() && pixels[end].x() == x) {
            if (pixels[end].y() < low) {
                low = pixels[end].y();
                lowAt = end;
            }
            if (pixels[end].y() > high) {
                high = pixels[end].y();
                highAt = end;
            }
            ++end;
        }
        push(pixels[i]);
        // The two extremes in the order the path meets them.
        if (lowAt <= highAt) {
            push({x, low});
            push({x, high});
        } else {
            push({x, high});
            push({x, low});
        }
        push(pixels[end - 1]);
        i = end;
    }
    return out;
}

void DrawTraceNaive(QPainter& painter, std::span<const QPoint> pixels)
{
    if (pixels.size() == 1)
        painter.drawPoint(pixels[0]);
    for (std::size_t i = 1; i < pixels.size(); ++i)
        painter.drawLine(pixels[i - 1], pixels[i]);
}

void DrawTraceReduced(QPainter& painter, std::span<const QPoint> pixels)
{
    const std::vector<QPoint> reduced = ReduceToColumns(pixels);
    // A single point is left when every input pixel is the same, and it is drawn as a dot; empty
    // input draws nothing.
    if (reduced.size() == 1) {
        painter.drawPoint(reduced[0]);
        return;
    }
    for (std::size_t i = 1; i < reduced.size(); ++i)
        painter.drawLine(reduced[i - 1], reduced[i]);
}

} // namespace qm::bench
