#pragma once
// How the analysis chart turns up to 65536 (x, y) values into pixels: every
// value is mapped to a whole device pixel, and the polyline through them is
// reduced to what one pixel column can show (the first, lowest, highest and
// last pixel of each column, in path order). Drawn with a one-pixel pen
// without antialiasing, the reduced polyline sets exactly the pixels that
// the full one sets, at a cost bounded by the chart's width.
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <span>
#include <vector>

class QPainter;

namespace qm::bench {

struct ChartScale {
    QRect plot;         // the area the values span, in device pixels
    double xMin = 0.0;  // value at plot.left()
    double xMax = 1.0;  // value at plot.right()
    double yMin = 0.0;  // value at plot.bottom()
    double yMax = 1.0;  // value at plot.top()
};

// The pixel of one value, rounded to the nearest whole pixel.
QPoint ToPixel(const ChartScale& scale, double x, double y);
std::vector<QPoint> MapTrace(std::span<const QPointF> values, const ChartScale& scale);

// The polyline through `pixels` reduced to first/min/max/last per run of
// equal x, with repeated points left out.
std::vector<QPoint> ReduceToColumns(std::span<const QPoint> pixels);

// One line per segment, as a chart that knows nothing better draws it.
void DrawTraceNaive(QPainter& painter, std::span<const QPoint> pixels);
// The reduced polyline.
void DrawTraceReduced(QPainter& painter, std::span<const QPoint> pixels);

} // namespace qm::bench
