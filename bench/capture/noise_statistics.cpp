#include "bench/capture/noise_statistics.h"

#include <algorithm>
#include <cmath>

namespace qm::bench {
namespace {

constexpr double kTemperatureFactor = 256.0;

struct Moments {
    double Mean = 0.0;
    double Vrms = 0.0;
    double Rms = 0.0; // around the mean
};

// Mean, root mean square and RMS around the mean of the values transform(i).
// The sum is kept in double and the sum of squares in extended precision, as
// the capture keeps its running sums; the squared deviations are summed in
// extended precision too, so full-scale codes over 65536 samples stay exact.
template <class Transform>
Moments MomentsOf(std::size_t n, Transform transform)
{
    Moments m;
    if (n == 0)
        return m;
    double sum = 0.0;
    long double squares = 0.0L;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = transform(i);
        sum += s;
        squares += static_cast<long double>(s) * s;
    }
    m.Mean = sum / static_cast<double>(n);
    m.Vrms = static_cast<double>(std::sqrt(squares / static_cast<long double>(n)));
    long double deviations = 0.0L;
    for (std::size_t i = 0; i < n; ++i) {
        const long double d = static_cast<long double>(transform(i)) - m.Mean;
        deviations += d * d;
    }
    m.Rms = static_cast<double>(std::sqrt(deviations / static_cast<long double>(n)));
    return m;
}

NoiseFigures FiguresOf(const Moments& m, double vppCounts, double bits, double referenceVolts, double fullScale)
{
    NoiseFigures f;
    f.Mean = m.Mean;
    f.Vrms = m.Vrms;
    f.RmsCounts = m.Rms;
    f.VppCounts = vppCounts;
    CompleteFigures(f, bits, referenceVolts, fullScale);
    return f;
}

} // namespace

NoiseFigures SingleChannelStatistics(std::span<const double> codes, const NoiseScale& scale, bool temperatureScaled)
{
    const double d = scale.divisor();
    const double factor = temperatureScaled ? kTemperatureFactor : 1.0;
    const Moments m =
        MomentsOf(codes.size(), [&](std::size_t i) { return ShiftedValue(codes[i], d) * factor; });
    const double fullScale = temperatureScaled ? kTemperatureFullScale : scale.fullScale();
    return FiguresOf(m, PeakToPeakCounts(codes, d, factor), scale.bits(), scale.ReferenceVolts, fullScale);
}

PairFigures PairStatistics(std::span<const double> adcCodes, std::span<const double> tempCodes,
                           const NoiseScale& scale)
{
    const std::size_t n = std::min(adcCodes.size(), tempCodes.size());
    adcCodes = adcCodes.first(n);
    tempCodes = tempCodes.first(n);
    const double d = scale.divisor();

    const Moments adc = MomentsOf(n, [&](std::size_t i) { return ShiftedValue(adcCodes[i], d); });
    const Moments temp = MomentsOf(n, [&](std::size_t i) { return tempCodes[i] * kTemperatureFactor; });

    PairFigures out;
    out.Adc = FiguresOf(adc, PeakToPeakCounts(adcCodes, d), scale.bits(), scale.ReferenceVolts, scale.fullScale());
    out.Temperature = FiguresOf(temp, PeakToPeakCounts(tempCodes, d, kTemperatureFactor), kTemperatureBits,
                                scale.ReferenceVolts, kTemperatureFullScale);
    return out;
}

} // namespace qm::bench
