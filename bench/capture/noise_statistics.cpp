#include "bench/capture/noise_statistics.h"

#include "bench/capture/noise_moments.h"

#include <algorithm>
#include <cmath>

namespace qm::bench {
namespace {

constexpr double kTemperatureFactor = 256.0;

// The moments of the values of the codes and their peak-to-peak count (the
// extremes times the rule's factor over `vppDivisor`): by exact sums where
// they give the same figures, else by the reference loops.
struct SeriesFigures {
    Moments Values;
    double VppCounts = 1.0;
};

template <class Transform>
SeriesFigures SeriesOf(std::span<const double> codes, const ValueRule& rule, double vppDivisor, Transform transform)
{
    if (const auto exact = WholeValueMoments(codes, rule))
        return {exact->Values, PeakToPeakOfExtremes(exact->LowestCode, exact->HighestCode, vppDivisor, rule.Factor)};
    return {ExtendedMoments(codes.size(), transform), PeakToPeakCounts(codes, vppDivisor, rule.Factor)};
}

NoiseFigures FiguresOf(const SeriesFigures& s, double bits, double referenceVolts, double fullScale)
{
    NoiseFigures f;
    f.Mean = s.Values.Mean;
    f.Vrms = s.Values.Vrms;
    f.RmsCounts = s.Values.Rms;
    f.VppCounts = s.VppCounts;
    CompleteFigures(f, bits, referenceVolts, fullScale);
    return f;
}

} // namespace

NoiseFigures SingleChannelStatistics(std::span<const double> codes, const NoiseScale& scale, bool temperatureScaled)
{
    const double d = scale.divisor();
    const double factor = temperatureScaled ? kTemperatureFactor : 1.0;
    const SeriesFigures s =
        SeriesOf(codes, {d, factor, true}, d, [&](std::size_t i) { return ShiftedValue(codes[i], d) * factor; });
    const double fullScale = temperatureScaled ? kTemperatureFullScale : scale.fullScale();
    return FiguresOf(s, scale.bits(), scale.ReferenceVolts, fullScale);
}

PairFigures PairStatistics(std::span<const double> adcCodes, std::span<const double> tempCodes,
                           const NoiseScale& scale)
{
    const std::size_t n = std::min(adcCodes.size(), tempCodes.size());
    adcCodes = adcCodes.first(n);
    tempCodes = tempCodes.first(n);
    const double d = scale.divisor();

    const SeriesFigures adc =
        SeriesOf(adcCodes, {d, 1.0, true}, d, [&](std::size_t i) { return ShiftedValue(adcCodes[i], d); });
    // The temperature values are not shifted, but their peak-to-peak is divided by D.
    const SeriesFigures temp = SeriesOf(tempCodes, {1.0, kTemperatureFactor, false}, d,
                                        [&](std::size_t i) { return tempCodes[i] * kTemperatureFactor; });

    PairFigures out;
    out.Adc = FiguresOf(adc, scale.bits(), scale.ReferenceVolts, scale.fullScale());
    out.Temperature = FiguresOf(temp, kTemperatureBits, scale.ReferenceVolts, kTemperatureFullScale);
    return out;
}

} // namespace qm::bench
