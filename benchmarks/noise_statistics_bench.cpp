// Noise statistics over a full block of 65536 samples: the single-channel
// figures, the ADC-plus-temperature figures and the block averaging.
#include "bench/measure/block_averaging.h"
#include "bench/measure/noise_statistics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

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

} // namespace

BENCHMARK_MAIN();
