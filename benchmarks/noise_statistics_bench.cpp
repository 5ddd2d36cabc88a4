// Noise statistics over a full block of 65536 samples: the single-channel
// figures, the ADC-plus-temperature figures and the block averaging; and the
// single-channel figures against numpy computing the same sums over the same
// samples, interleaved round by round in one run: each round prints both
// times and the ratio, the medians come last.
//
// numpy runs at its best: in a warmed Python process that keeps its memory
// between calls (glibc's trim and mmap thresholds raised, so its temporaries
// are not handed back to the system and faulted in again on every call).
//
//   taskset -c 2,3 build/benchmarks/noise_statistics_bench --benchmark_filter=AgainstNumpy
#include "benchmarks/bench_rounds.h"
#include "bench/capture/block_averaging.h"
#include "bench/capture/noise_statistics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::size_t kBlock = 65536;

std::vector<double> NoisyCodes(std::uint32_t seed, double centre, double spread)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(centre, spread);
    std::vector<double> codes(kBlock);
    for (double& c : codes)
        c = std::round(noise(gen));
    return codes;
}

qm::bench::NoiseScale Scale()
{
    qm::bench::NoiseScale s;
    s.ShiftDivisor = 4;
    s.ResolutionBits = 22;
    s.Gain = 2.0;
    s.ReferenceVolts = 1.2;
    return s;
}

void BM_SingleChannel(benchmark::State& state)
{
    const auto codes = NoisyCodes(1, 120000.0, 40.0);
    const bool temperature = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(qm::bench::SingleChannelStatistics(codes, Scale(), temperature));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_SingleChannel)->Arg(0)->Arg(1);

void BM_Pair(benchmark::State& state)
{
    const auto adc = NoisyCodes(2, -5000.0, 25.0);
    const auto temp = NoisyCodes(3, 21000.0, 3.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(qm::bench::PairStatistics(adc, temp, Scale()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_Pair);

void BM_BlockAveraging(benchmark::State& state)
{
    const auto codes = NoisyCodes(4, 120000.0, 40.0);
    const int factor = static_cast<int>(state.range(0));
    std::vector<double> raw(kBlock);
    for (auto _ : state) {
        const auto averaging = qm::bench::AverageBlocks(codes, factor, Scale());
        qm::bench::StoreBlockMeans(*averaging, raw, static_cast<int>(kBlock));
        benchmark::DoNotOptimize(raw.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_BlockAveraging)->Arg(1)->Arg(4)->Arg(32);

// numpy in a child Python: reads the block once, then for each request "K"
// times K runs of the same figures (the shifted values, their mean, root
// mean square and RMS around the mean, the rounded peak-to-peak) and
// answers with nanoseconds per run.
constexpr char kNumpyScript[] = R"(
import sys, time
try:
    import numpy as np
except ImportError:
    print("no-numpy", flush=True)
    sys.exit(0)
codes = np.fromfile(sys.argv[1], dtype=np.float64)
d = float(sys.argv[2])
factor = 1.0
def figures():
    v = np.trunc(codes / d) * factor
    n = v.size
    mean = v.sum() / n
    vrms = np.sqrt((v * v).sum() / n)
    rms = np.sqrt(((v - mean) ** 2).sum() / n)
    vpp = abs(np.round(codes.max() * factor / d) - np.round(codes.min() * factor / d))
    return mean, vrms, rms, vpp
for _ in range(200):
    figures()
print("ready", flush=True)
for line in sys.stdin:
    k = int(line)
    t = time.perf_counter_ns()
    for _ in range(k):
        figures()
    print((time.perf_counter_ns() - t) / k, flush=True)
)";

class NumpyChild {
public:
    NumpyChild(const std::vector<double>& codes, double divisor)
    {
        dataPath_ = "/tmp/qm_noise_bench_" + std::to_string(::getpid()) + ".f64";
        std::ofstream(dataPath_, std::ios::binary)
            .write(reinterpret_cast<const char*>(codes.data()), static_cast<std::streamsize>(codes.size() * 8));
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        // The Debian numpy belongs to the system Python; QM_PYTHON picks another.
        const char* python = std::getenv("QM_PYTHON");
        std::string interpreter = python ? python : (::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3");
        std::string divisorText = std::to_string(divisor);
        char* argv[] = {interpreter.data(), const_cast<char*>("-c"), const_cast<char*>(kNumpyScript), dataPath_.data(),
            divisorText.data(), nullptr};
        // Memory freed by numpy stays with the process (up to 1 GB).
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "MALLOC_", 7) != 0)
                env.emplace_back(*e);
        env.emplace_back("MALLOC_TRIM_THRESHOLD_=1073741824");
        env.emplace_back("MALLOC_MMAP_THRESHOLD_=1073741824");
        env.emplace_back("MALLOC_TOP_PAD_=67108864");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, interpreter.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (rc != 0) {
            pid_ = -1;
            ::close(toChild[1]);
            ::close(fromChild[0]);
            return;
        }
        in_ = ::fdopen(toChild[1], "w");
        out_ = ::fdopen(fromChild[0], "r");
        ready_ = ReadLine() == "ready";
    }
    ~NumpyChild()
    {
        if (in_)
            std::fclose(in_);
        if (out_)
            std::fclose(out_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        std::remove(dataPath_.c_str());
    }
    bool ready() const { return ready_; }

    // Nanoseconds per run over k runs.
    std::optional<double> Time(int k)
    {
        std::fprintf(in_, "%d\n", k);
        std::fflush(in_);
        const std::string line = ReadLine();
        if (line.empty())
            return std::nullopt;
        return std::strtod(line.c_str(), nullptr);
    }

private:
    std::string ReadLine()
    {
        if (!out_)
            return {};
        char buffer[128];
        if (!std::fgets(buffer, sizeof buffer, out_))
            return {};
        std::string s(buffer);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }

    std::string dataPath_;
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    bool ready_ = false;
};

std::optional<qm::benchmarks::RoundTable> gNumpyRounds;

// Rounds of k runs each, ours and numpy's taking turns to go first.
void BM_SingleChannelAgainstNumpy(benchmark::State& state)
{
    const auto codes = NoisyCodes(1, 120000.0, 40.0);
    const qm::bench::NoiseScale scale = Scale();
    NumpyChild numpy(codes, scale.divisor());
    if (!numpy.ready()) {
        state.SkipWithError("no Python with numpy (install python3-numpy, or set QM_PYTHON)");
        return;
    }
    constexpr int kRuns = 100;
    gNumpyRounds.emplace("noise statistics, 65536 samples, time per call", "us", "numpy");
    gNumpyRounds->Begin();
    int round = 0;
    for (auto _ : state) {
        std::optional<double> numpyNs;
        double ownNs = 0;
        auto runOwn = [&] {
            const auto begin = std::chrono::steady_clock::now();
            for (int i = 0; i < kRuns; ++i)
                benchmark::DoNotOptimize(qm::bench::SingleChannelStatistics(codes, scale, false));
            ownNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count() / kRuns;
        };
        if (round++ % 2 == 0) {
            runOwn();
            numpyNs = numpy.Time(kRuns);
        } else {
            numpyNs = numpy.Time(kRuns);
            runOwn();
        }
        if (!numpyNs) {
            state.SkipWithError("the numpy child stopped answering");
            return;
        }
        state.SetIterationTime(ownNs * 1e-9);
        gNumpyRounds->Add(ownNs * 1e-3, *numpyNs * 1e-3);
    }
    state.counters["ratio_median"] = gNumpyRounds->medianRatio();
}
BENCHMARK(BM_SingleChannelAgainstNumpy)->Iterations(15)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gNumpyRounds)
        gNumpyRounds->End();
    return 0;
}
