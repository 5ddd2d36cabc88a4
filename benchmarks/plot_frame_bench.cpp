// One frame of a plot holding a full ring of samples (131072 points) in a
// 1000 x 200 window, drawn the way the window paints it (the frame taken
// under the plot's lock, then drawn), beside Qt Charts drawing the same
// points as a line series into an image of the same size. The two run
// interleaved in rounds; the ratio (ours / Qt Charts) is printed last.
#include "viewer/plot/data_show.h"
#include "viewer/plot/plot_points.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 200;
constexpr std::uint32_t kPoints = qm::viewer::PlotPoints::kCapacity;
constexpr std::uint32_t kTimeStep = 2; // 100-us units between samples

// A noisy sine, as an ADC channel shows it.
std::vector<float> Samples()
{
    std::vector<float> v(kPoints);
    std::uint32_t state = 12345;
    for (std::uint32_t i = 0; i < kPoints; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 24) - 128.0;
        v[i] = static_cast<float>(100000.0 + 2000.0 * std::sin(i * 0.0005) + noise);
    }
    return v;
}

class Fixture {
public:
    Fixture()
    {
        const std::vector<float> values = Samples();
        plot_.resize(kWidth, kHeight);
        plot_.SetRange(0, kPoints * kTimeStep, "x");
        plot_.SetAxisLabel(QStringLiteral("Unint:100uS"), "x");
        auto* series = new QLineSeries;
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(kPoints));
        for (std::uint32_t i = 0; i < kPoints; ++i) {
            plot_.AddPoint(i * kTimeStep, values[i]);
            points.append(QPointF(i * kTimeStep, values[i]));
        }
        series->replace(points);
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->addSeries(series);
        chart->createDefaultAxes();
        chart->setAnimationOptions(QChart::NoAnimation);
        chartView_ = std::make_unique<QChartView>(chart);
        chartView_->setRenderHint(QPainter::Antialiasing, false);
        chartView_->resize(kWidth, kHeight);
        chartView_->show();
        plot_.show();
        // Settle both layouts so that frames draw only.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        ChartFrame();
        chartPixels_ = CurvePixels(image_);
        OurFrame();
        ourPixels_ = CurvePixels(image_);
    }

    void OurFrame() { image_ = plot_.RenderFrame(); }

    void ChartFrame()
    {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        chartView_->render(&painter);
        painter.end();
        image_ = image;
    }

    const QImage& image() const { return image_; }
    // Pixels of neither the background nor the white labels: both draw a curve.
    int chartPixels() const { return chartPixels_; }
    int ourPixels() const { return ourPixels_; }

    static int CurvePixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                n += c != qRgb(0, 0, 0) && c != qRgb(255, 255, 255);
            }
        return n;
    }

private:
    qm::viewer::CDataShow plot_;
    std::unique_ptr<QChartView> chartView_;
    QImage image_;
    int chartPixels_ = 0;
    int ourPixels_ = 0;
};

Fixture* gFixture = nullptr;
std::vector<double> gOurMs;
std::vector<double> gChartMs;
std::vector<double> gRatios;

// Processor time of this thread: both draw on this thread alone, and on a
// shared machine the wall clock also counts the other programs' turns.
double ThreadCpuMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

template <typename Fn>
double MsPerFrame(int frames, Fn&& frame)
{
    const double start = ThreadCpuMs();
    for (int i = 0; i < frames; ++i)
        frame();
    return (ThreadCpuMs() - start) / frames;
}

void BM_PlotFrameFullRing(benchmark::State& state)
{
    for (auto _ : state) {
        gFixture->OurFrame();
        benchmark::DoNotOptimize(gFixture->image().constBits());
    }
}
BENCHMARK(BM_PlotFrameFullRing)->Unit(benchmark::kMillisecond);

void BM_QtChartsFrameFullRing(benchmark::State& state)
{
    for (auto _ : state) {
        gFixture->ChartFrame();
        benchmark::DoNotOptimize(gFixture->image().constBits());
    }
}
BENCHMARK(BM_QtChartsFrameFullRing)->Unit(benchmark::kMillisecond);

// Each iteration is one round: our frames, then the anchor's, back to back.
void BM_PlotFrameVsQtChartsRounds(benchmark::State& state)
{
    for (auto _ : state) {
        const double ours = MsPerFrame(40, [] { gFixture->OurFrame(); });
        const double charts = MsPerFrame(5, [] { gFixture->ChartFrame(); });
        gOurMs.push_back(ours);
        gChartMs.push_back(charts);
        gRatios.push_back(ours / charts);
    }
}
BENCHMARK(BM_PlotFrameVsQtChartsRounds)->Iterations(9)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    gFixture = &fixture;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("drawn pixels: ours %d, Qt Charts %d\n", fixture.ourPixels(), fixture.chartPixels());
    if (!gRatios.empty()) {
        std::printf("plot frame, %u points in %dx%d, processor time: ours %.3f ms (median of %zu rounds), Qt Charts %.3f ms\n", kPoints,
                    kWidth, kHeight, Median(gOurMs), gOurMs.size(), Median(gChartMs));
        std::printf("ratio ours/Qt Charts: min %.4f median %.4f\n", *std::min_element(gRatios.begin(), gRatios.end()),
                    Median(gRatios));
    }
    return 0;
}
