/*
 * Turns a capture's count statistics into the noise panel's figures. A NoiseScale gathers divisor,
 * resolution, gain and reference volts, falling back on bad input. Peak-to-peak counts come from
 * rounded extremes. CompleteFigures derives ENOB, noise-free bits and nanovolt values from RMS and
 * peak-to-peak counts and the scale, and FigureText and PanelTextsOf format them with two
 * decimals, leaving non-finite figures empty.
 */
#include "bench/capture/noise_figures.h"

#include "platform/number_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm::bench {

std::optional<double> ReferenceVoltsGiven(std::string_view text)
{
    const auto parsed = platform::parseDouble(text);
    // Unparsable, NaN, infinite, zero, negative and above-limit text all give nothing.
    if (!parsed || !std::isfinite(*parsed) || *parsed <= 0.0 || *parsed > kMaxReferenceVolts)
        return std::nullopt;
    return parsed;
}

double ReferenceVoltsFromText(std::string_view text)
{
    return ReferenceVoltsGiven(text).value_or(kDefaultReferenceVolts);
}

std::int32_t TakeResolutionBits(std::int32_t& resolutionBits)
{
    // Writes the raised value back into the caller's variable as well as returning it.
    if (resolutionBits < 1)
        resolutionBits = 1;
    return resolutionBits;
}

double NoiseScale::gain() const
{
    // A gain of 0 would put every nanovolt figure at infinity; no gain setting means 0.
    return std::isfinite(Gain) && Gain > 0.0 ? Gain : 1.0;
}

double NoiseScale::fullScale() const
{
    // With bits() 24 and gain 1 this is 2^23 = 8388608.
    return std::ldexp(1.0, bits() - 1) * gain();
}

NoiseScale MakeNoiseScale(std::int32_t shiftDivisor, std::int32_t& resolutionBits, double gain,
                          std::string_view referenceText)
{
    NoiseScale scale;
    scale.ShiftDivisor = shiftDivisor;
    scale.ResolutionBits = TakeResolutionBits(resolutionBits);
    scale.Gain = gain;
    const std::optional<double> given = ReferenceVoltsGiven(referenceText);
    scale.ReferenceVolts = given.value_or(kDefaultReferenceVolts);
    // ReferenceReplaced is true exactly when the default stood in for the text.
    scale.ReferenceReplaced = !given;
    return scale;
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, odd) gives -2.
double RoundHalfEven(double x)
{
    const double lower = std::floor(x);
    const double fraction = x - lower;
    if (fraction < 0.5)
        return lower;
    if (fraction > 0.5)
        return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

double PeakToPeakCounts(std::span<const double> values, double divisor, double factor)
{
    // No values counts as 1, the same as a zero spread.
    if (values.empty())
        return 1.0;
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    return PeakToPeakOfExtremes(*lowest, *highest, divisor, factor);
}

double PeakToPeakOfExtremes(double lowest, double highest, double divisor, double factor)
{
    // Each extreme is scaled and rounded before subtracting: 10.6 and 8.4 with factor and divisor
    // 1 give 11 - 8 = 3; a zero result becomes 1 count.
    const double vpp = std::fabs(RoundHalfEven(highest * factor / divisor) - RoundHalfEven(lowest * factor / divisor));
    return vpp == 0.0 ? 1.0 : vpp;
}

double EffectiveBits(double bits, double rms)
{
    // Gives bits - log2(rms): rms 4 at 24 bits gives 22; zero, negative or NaN rms leaves bits.
    return rms > 0.0 ? bits - std::log(rms) / std::log(2.0) : bits;
}

double NoiseFreeBits(double bits, double rms, double vpp)
{
    // Uses vpp but also needs a positive rms; vpp 8 at 24 bits gives 21.
    return rms > 0.0 && vpp > 0.0 ? bits - std::log(vpp) / std::log(2.0) : bits;
}

double CountsToNanovolts(double counts, double referenceVolts, double fullScale)
{
    // One count at 2.5 V over a full scale of 8388608 is about 298 nV.
    return referenceVolts * 1e9 * counts / fullScale;
}

void CompleteFigures(NoiseFigures& figures, double bits, double referenceVolts, double fullScale)
{
    figures.Enob = EffectiveBits(bits, figures.RmsCounts);
    figures.NoiseFree = NoiseFreeBits(bits, figures.RmsCounts, figures.VppCounts);
    figures.RmsNv = CountsToNanovolts(figures.RmsCounts, referenceVolts, fullScale);
    figures.VppNv = CountsToNanovolts(figures.VppCounts, referenceVolts, fullScale);
}

NoiseFigures NoFigures()
{
    // Every field is NaN, so each panel text comes out empty.
    const double none = std::numeric_limits<double>::quiet_NaN();
    return NoiseFigures{none, none, none, none, none, none, none, none};
}

std::string FigureText(double value)
{
    if (!std::isfinite(value))
        return {};
    return platform::formatFixed(value, 2);
}

NoisePanelTexts PanelTextsOf(const NoiseFigures& figures)
{
    return NoisePanelTexts{
        FigureText(figures.Enob),   FigureText(figures.Vrms), FigureText(figures.NoiseFree),
        FigureText(figures.Mean),   FigureText(figures.VppNv), FigureText(figures.RmsNv),
    };
}

} // namespace qm::bench
