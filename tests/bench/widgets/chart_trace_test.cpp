// The chart's column reduction sets exactly the pixels of the full polyline.
#include "bench/widgets/chart_trace.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace qm::bench {
namespace {

// Antialiasing is off and the pen is cosmetic (width 0, one pixel), so the pixels each drawing
// sets are fixed and two images can be compared exactly.
QImage Render(std::span<const QPoint> pixels, bool reduced, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::red, 0));
    if (reduced)
        DrawTraceReduced(p, pixels);
    else
        DrawTraceNaive(p, pixels);
    return image;
}

std::vector<QPointF> Series(int n, int kind)
{
    // Each kind has its own fixed seed, so every run draws the same series. The x values go up in
    // steps of 0.5.
    std::mt19937 gen(static_cast<unsigned>(kind + 7));
    std::normal_distribution<double> noise(0.0, 40.0);
    std::vector<QPointF> v;
    double walk = 0;
    for (int i = 0; i < n; ++i) {
        double y = 0;
        switch (kind) {
        case 0: y = std::round(noise(gen)); break;                     // white noise
        case 1: walk += noise(gen) / 10; y = std::round(walk); break;  // drifting
        // Every 997th point jumps to 5000, far outside the ±200 range, to test segments that leave
        // the plot.
        case 2: y = (i % 997 == 0) ? 5000 : i % 3; break;              // rare spikes
        default: y = 1000; break;                                      // flat
        }
        v.emplace_back(i * 0.5, y);
    }
    return v;
}

TEST(ChartTrace, ReducedDrawingSetsTheSamePixelsAsOneSegmentPerPoint)
{
    const QSize size(640, 360);
    ChartScale scale;
    scale.plot = QRect(60, 20, 560, 300);
    // 65536 points on a 560-pixel plot puts many points in each column.
    for (const int n : {2, 300, 5000, 65536}) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " kind=" << kind);
            const auto values = Series(n, kind);
            scale.xMin = 0;
            scale.xMax = values.back().x();
            scale.yMin = -200;
            scale.yMax = 200;
            const auto pixels = MapTrace(values, scale);
            const QImage naive = Render(pixels, false, size);
            const QImage reduced = Render(pixels, true, size);
            EXPECT_TRUE(naive == reduced);
            // The reduction keeps at most first, highest, lowest and last for each column, so it
            // has at most 4 points per column plus 4.
            EXPECT_LE(ReduceToColumns(pixels).size(), static_cast<std::size_t>(4 * scale.plot.width() + 4));
        }
    }
}

TEST(ChartTrace, ReductionKeepsFirstExtremesAndLastOfEachColumnInPathOrder)
{
    // Column 0 keeps first (5), highest (9), lowest (1) and last (4) in path order. Column 1's two
    // equal points collapse to one.
    const std::vector<QPoint> path{{0, 5}, {0, 9}, {0, 1}, {0, 4}, {1, 4}, {1, 4}, {2, 3}};
    EXPECT_EQ(ReduceToColumns(path),
              (std::vector<QPoint>{{0, 5}, {0, 9}, {0, 1}, {0, 4}, {1, 4}, {2, 3}}));
    EXPECT_TRUE(ReduceToColumns({}).empty());
}

TEST(ChartTrace, ValuesMapToWholePixelsAcrossThePlot)
{
    ChartScale s;
    // The plot is 101 by 51 pixels, so x 0..100 maps to 10..110, and y runs from bottom 60 (10 +
    // 51 - 1) up to top 10.
    s.plot = QRect(10, 10, 101, 51);
    s.xMin = 0;
    s.xMax = 100;
    s.yMin = -5;
    s.yMax = 5;
    EXPECT_EQ(ToPixel(s, 0, -5), QPoint(10, 60));
    EXPECT_EQ(ToPixel(s, 100, 5), QPoint(110, 10));
    EXPECT_EQ(ToPixel(s, 50, 0), QPoint(60, 35));
    // With zero y range, every value maps to the middle row, (10 + 60) / 2 = 35.
    s.yMin = s.yMax = 3; // a flat series sits in the middle
    EXPECT_EQ(ToPixel(s, 0, 3).y(), 35);
}

} // namespace
} // namespace qm::bench
