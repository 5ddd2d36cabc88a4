// Redraw of the analysis form's time-domain chart with 65536 values, the
// user's path (the chart widget painting itself, trace reduced per pixel
// column), beside the same values drawn one segment per point. The two run in
// interleaved rounds; the ratio is printed last.
#include "bench/widgets/chart_trace.h"
#include "bench/widgets/time_chart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 65536;
constexpr int kRounds = 5;
const QSize kSize(760, 426); // the chart's size in the form at its usual size

std::vector<QPointF> NoisyCapture()
{
    // A fixed seed gives the same values on every run. The x values are spread evenly over 3120
    // ms, about 0.0476 ms apart, and the y values are whole numbers around 120000, so many
    // neighbouring values share a pixel column.
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(120000.0, 40.0);
    std::vector<QPointF> points;
    points.reserve(kPoints);
    const double elapsedMs = 3120.0;
    for (int b = 0; b < kPoints; ++b)
        points.emplace_back(b * elapsedMs / kPoints, std::floor(noise(gen)));
    return points;
}

struct Fixture {
    Fixture() : image(kSize, QImage::Format_RGB32)
    {
        chart.resize(kSize);
        // The wished increment is one sample's spacing; paintEvent widens it so that labels stay
        // at least 70 pixels apart.
        chart.setBottomAxis(0.0, 3120.0, 3120.0 / kPoints);
        chart.setTitle(QStringLiteral("Time Domain"));
        chart.setAxisTitles(QStringLiteral("Time  ms"), QStringLiteral("Degree"));
        chart.setPoints(NoisyCapture());
    }
    qm::bench::TimeChart chart;
    QImage image;
};

// Set in main before any benchmark runs, since the benchmark functions receive only their state.
Fixture* fixture = nullptr;

void BM_ChartRedraw(benchmark::State& state)
{
    for (auto _ : state) {
        // render goes through paintEvent, so each iteration includes the background, grid, labels
        // and frame besides the reduced trace.
        fixture->chart.render(&fixture->image);
        benchmark::DoNotOptimize(fixture->image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_NaiveSegments(benchmark::State& state)
{
    for (auto _ : state) {
        // The naive path maps with the chart's own scale, so the values land where the chart puts
        // them, but it only fills the image and draws the trace.
        fixture->image.fill(Qt::white);
        QPainter p(&fixture->image);
        p.setPen(QPen(Qt::red, 0));
        const auto pixels = qm::bench::MapTrace(fixture->chart.points(), fixture->chart.scale());
        qm::bench::DrawTraceNaive(p, pixels);
        p.end();
        benchmark::DoNotOptimize(fixture->image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Keeps the time per iteration of every run, by benchmark family.
class CollectingReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            // The part of the name before '/' groups the five rounds of each benchmark. The times
            // are per iteration, in milliseconds as registered.
            const std::string family = name.substr(0, name.find('/'));
            times[family].push_back(r.GetAdjustedRealTime());
        }
    }
    std::map<std::string, std::vector<double>> times;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With an even count this takes the upper of the two middle values; with five rounds it is the
    // third.
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Qt is told to paint offscreen unless a platform is already set. This must happen before the
    // QApplication is built.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Fixture f;
    fixture = &f;
    // Chart and naive runs are registered alternately, and the library runs them in registration
    // order, so both share any drift in the machine's load.
    for (int round = 0; round < kRounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_ChartRedraw" + suffix).c_str(), BM_ChartRedraw)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_NaiveSegments" + suffix).c_str(), BM_NaiveSegments)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double chart = Median(reporter.times["BM_ChartRedraw"]);
    const double naive = Median(reporter.times["BM_NaiveSegments"]);
    std::printf("chart redraw of %d points: %.3f ms (median of %d rounds)\n", kPoints, chart, kRounds);
    std::printf("one segment per point:      %.3f ms\n", naive);
    // The ratio is left out when the chart's median is zero.
    if (chart > 0.0)
        std::printf("ratio naive / chart redraw: %.1f\n", naive / chart);
    return 0;
}
