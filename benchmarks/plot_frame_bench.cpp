// One frame of a plot holding a full ring of samples (131072 points) in a
// 1000 x 200 window, drawn the way the window paints it (the frame taken
// under the plot's lock, then drawn), beside Qt Charts drawing the same
// points as a line series with the same 1-pixel pen into an image of the
// same size. Two data sets: dense noise (every sample anywhere in the range,
// so that each pixel column is a full-height stroke) and a noisy sine. Each
// round draws frames of both, one after the other; every round prints the
// processor time per frame of both and the ratio, the medians come last.
//
// A third row streams dense noise: between frames 1% of a ring of new
// samples arrives past the x range, so that the view follows the data and
// every frame walks the ring again (the appends are not timed, the mapping
// of the appended points, which waits for the frame, is); its anchor is the
// Qt Charts frame of dense noise of the same round. A fourth redraws the
// dense noise whole: before each frame the x range changes by one unit, so
// that every point is mapped again, the curve reduced anew and the frame
// drawn whole (the range change is timed with it), against the same anchor.
//
//   taskset -c 2,3 build/benchmarks/plot_frame_bench --benchmark_filter=Rounds
#include "viewer/plot/data_show.h"
#include "viewer/plot/plot_points.h"
#include "viewer/plot/plot_renderer.h"
#include "benchmarks/bench_rounds.h"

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
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 200;
constexpr std::uint32_t kPoints = qm::viewer::PlotPoints::kCapacity;
constexpr std::uint32_t kTimeStep = 2; // 100-us units between samples

enum class Data { Noise, Sine };

const char* NameOf(Data data) { return data == Data::Noise ? "dense noise" : "noisy sine"; }

std::vector<float> Samples(Data data)
{
    std::vector<float> v(kPoints);
    std::uint32_t state = 12345;
    for (std::uint32_t i = 0; i < kPoints; ++i) {
        state = state * 1664525u + 1013904223u;
        if (data == Data::Noise) {
            v[i] = static_cast<float>(100000 + (state >> 16) % 4000);
        } else {
            // A noisy sine, as an ADC channel shows it.
            const double noise = static_cast<double>(state >> 24) - 128.0;
            v[i] = static_cast<float>(100000.0 + 2000.0 * std::sin(i * 0.0005) + noise);
        }
    }
    return v;
}

class Fixture {
public:
    explicit Fixture(Data data)
    {
        const std::vector<float> values = Samples(data);
        plot_.resize(kWidth, kHeight);
        plot_.SetRange(0, kPoints * kTimeStep, "x");
        plot_.SetAxisLabel(QStringLiteral("Unint:100uS"), "x");
        auto* series = new QLineSeries;
        // The plot's own curve pen: one pixel wide, whatever the scale.
        QPen pen(qm::viewer::PlotColours::kCurve);
        pen.setWidth(0);
        series->setPen(pen);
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
    // A frame after the x range changed.
    void OurWholeFrame()
    {
        wide_ = !wide_;
        plot_.SetRange(0, kPoints * kTimeStep + (wide_ ? 1 : 0), "x");
        image_ = plot_.RenderFrame();
    }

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
    // Pixels in the curve's colour.
    int chartPixels() const { return chartPixels_; }
    int ourPixels() const { return ourPixels_; }

    static int CurvePixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == qm::viewer::PlotColours::kCurve.rgb();
        return n;
    }

private:
    qm::viewer::CDataShow plot_;
    std::unique_ptr<QChartView> chartView_;
    QImage image_;
    int chartPixels_ = 0;
    int ourPixels_ = 0;
    bool wide_ = false;
};

// Processor time of this thread: both draw on this thread alone, and on a
// shared machine the wall clock also counts the other programs' turns.
double ThreadCpuMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A plot that keeps receiving dense noise, the view following the data.
class Stream {
public:
    Stream()
    {
        plot_.resize(kWidth, kHeight);
        plot_.SetRange(0, kPoints, "x");
        plot_.show();
        Refill();
    }

    // Processor time of one frame after a batch of new samples.
    double FrameMs()
    {
        if (next_ + kBatch >= kPoints - 1)
            Refill();
        Append(kBatch);
        const double start = ThreadCpuMs();
        const QImage image = plot_.RenderFrame();
        const double ms = ThreadCpuMs() - start;
        benchmark::DoNotOptimize(image.constBits());
        return ms;
    }

private:
    static constexpr std::uint32_t kBatch = kPoints / 100;

    void Refill()
    {
        plot_.ClearData();
        next_ = 0;
        Append(kPoints / 2);
    }
    void Append(std::uint32_t n)
    {
        for (std::uint32_t i = 0; i < n; ++i, ++next_) {
            state_ = state_ * 1664525u + 1013904223u;
            plot_.AddPoint(next_ * kTimeStep, static_cast<float>(100000 + (state_ >> 16) % 4000));
        }
    }

    qm::viewer::CDataShow plot_;
    std::uint32_t next_ = 0;
    std::uint32_t state_ = 99;
};

Fixture* gFixtures[2] = {};
Stream* gStream = nullptr;
std::optional<qm::benchmarks::RoundTable> gRounds[4];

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
    Fixture& f = *gFixtures[state.range(0)];
    for (auto _ : state) {
        f.OurFrame();
        benchmark::DoNotOptimize(f.image().constBits());
    }
}
BENCHMARK(BM_PlotFrameFullRing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QtChartsFrameFullRing(benchmark::State& state)
{
    Fixture& f = *gFixtures[state.range(0)];
    for (auto _ : state) {
        f.ChartFrame();
        benchmark::DoNotOptimize(f.image().constBits());
    }
}
BENCHMARK(BM_QtChartsFrameFullRing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each iteration is one round: for each data set, our frames then the
// anchor's, back to back.
void BM_PlotFrameVsQtChartsRounds(benchmark::State& state)
{
    for (int d = 0; d < 2; ++d) {
        gRounds[d].emplace(std::string("plot frame, ") + NameOf(static_cast<Data>(d)) +
                               ", processor time per frame", "ms", "Qt Charts");
    }
    gRounds[2].emplace("plot frame, dense noise streaming, processor time per frame", "ms", "Qt Charts");
    gRounds[3].emplace("plot frame, dense noise redrawn whole after an x range change, processor time per frame", "ms",
        "Qt Charts");
    gRounds[0]->Begin();
    for (auto _ : state) {
        double noiseCharts = 0;
        for (int d = 0; d < 2; ++d) {
            Fixture& f = *gFixtures[d];
            const double ours = MsPerFrame(40, [&] { f.OurFrame(); });
            const double charts = MsPerFrame(5, [&] { f.ChartFrame(); });
            gRounds[d]->Add(ours, charts, NameOf(static_cast<Data>(d)));
            if (d == 0)
                noiseCharts = charts;
        }
        double streaming = 0;
        constexpr int kFrames = 40;
        for (int i = 0; i < kFrames; ++i)
            streaming += gStream->FrameMs();
        gRounds[2]->Add(streaming / kFrames, noiseCharts, "dense noise streaming");
        const double whole = MsPerFrame(kFrames, [&] { gFixtures[0]->OurWholeFrame(); });
        gRounds[3]->Add(whole, noiseCharts, "dense noise redrawn whole");
    }
}
BENCHMARK(BM_PlotFrameVsQtChartsRounds)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture noise(Data::Noise);
    Fixture sine(Data::Sine);
    Stream stream;
    gFixtures[0] = &noise;
    gFixtures[1] = &sine;
    gStream = &stream;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("%u points in %dx%d; pixels in the curve colour: dense noise ours %d, Qt Charts %d; noisy sine ours %d, "
                "Qt Charts %d\n",
                kPoints, kWidth, kHeight, noise.ourPixels(), noise.chartPixels(), sine.ourPixels(), sine.chartPixels());
    for (auto& rounds : gRounds)
        if (rounds)
            rounds->End();
    return 0;
}
