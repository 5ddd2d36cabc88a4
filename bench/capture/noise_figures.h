#pragma once
// The rules every noise figure shares: the reference voltage, the full scale,
// the peak-to-peak count, ENOB and noise-free bits, and how the analysis form
// shows a figure. The statistics and the block averaging are built on them.
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm::bench {

// Status panel 2 after a capture with statistics (the texts are the program's own).
inline constexpr char kStatusReadComplete[] = "Read Compelete";
inline constexpr char kStatusReadError[] = "Read Error !!!!!";
inline const char* CaptureStatusText(bool captured) { return captured ? kStatusReadComplete : kStatusReadError; }

// The reference used when the text gives no usable voltage.
inline constexpr double kDefaultReferenceVolts = 1.2;
// Above this the text is taken for a slip (no converter reference comes
// near it) and 1.2 V is used, as for any other text that is no voltage:
// the figures of up to 100 V fit their panels whole.
inline constexpr double kMaxReferenceVolts = 100.0;
// Full scale of the temperature channel and of temperature-scaled values: 2^23 x 4.
inline constexpr double kTemperatureFullScale = 33554432.0;
// Resolution the temperature channel's ENOB and noise-free bits are counted against.
inline constexpr std::int32_t kTemperatureBits = 24;

// The reference voltage of the text (C-locale number, volts) when it is one:
// positive, finite and at most kMaxReferenceVolts. Nothing otherwise.
std::optional<double> ReferenceVoltsGiven(std::string_view text);
// The same, 1.2 V when the text gives no usable voltage (0, negative, not a
// number, empty, huge): figures in nanovolts never turn negative or absurd.
double ReferenceVoltsFromText(std::string_view text);

// The resolution the figures use. The analysis form keeps 0 until a
// resolution is chosen; the statistics then work with 1 bit and store that
// back, so the field itself is raised (as is a negative value).
std::int32_t TakeResolutionBits(std::int32_t& resolutionBits);

// Everything that scales counts to figures.
struct NoiseScale {
    std::int32_t ShiftDivisor = 1;   // D = 2^(24 - bits); 0 or below counts as 1
    std::int32_t ResolutionBits = 24; // as TakeResolutionBits gave it; below 1 counts as 1
    double Gain = 1.0;                // analog gain; 0, negative or not finite counts as 1
    double ReferenceVolts = kDefaultReferenceVolts;
    // The reference text gave no usable voltage and 1.2 V stands in for it.
    bool ReferenceReplaced = false;

    double divisor() const { return ShiftDivisor > 0 ? static_cast<double>(ShiftDivisor) : 1.0; }
    std::int32_t bits() const { return ResolutionBits > 0 ? ResolutionBits : 1; }
    double gain() const;
    // 2^(bits - 1) x gain.
    double fullScale() const;
};

// The scale of one statistics run: the shift divisor, the resolution field
// (raised to 1 when it is 0, see TakeResolutionBits), the gain of GetGain and
// the reference voltage text (see ReferenceVoltsFromText).
NoiseScale MakeNoiseScale(std::int32_t shiftDivisor, std::int32_t& resolutionBits, double gain,
                          std::string_view referenceText);

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double x);

// The quotient v / D truncated toward zero, as the grid shows a code.
// Inline and free of library calls: the statistics call it per element
// between extended-precision sums, and any call there makes the compiler
// store those sums to memory and load them back on every element. Same
// result as std::trunc for every input: a quotient of 2^52 or more is whole
// already (infinities and NaN pass unchanged too), and the sign is put back
// so that -0.5 still gives -0.0.
inline double ShiftedValue(double code, double divisor)
{
    const double q = code / divisor;
    if (!(std::fabs(q) < 0x1p52))
        return q;
    return std::copysign(static_cast<double>(static_cast<std::int64_t>(q)), q);
}

// Peak-to-peak in counts over the values, each multiplied by `factor` and
// divided by D: |round(max / D) - round(min / D)|, at least 1. No value at
// all also gives 1 (there is no spread to show).
double PeakToPeakCounts(std::span<const double> values, double divisor, double factor = 1.0);
// The same from the lowest and the highest value.
double PeakToPeakOfExtremes(double lowest, double highest, double divisor, double factor = 1.0);

// bits - log2(rms) when rms > 0, else bits.
double EffectiveBits(double bits, double rms);
// bits - log2(vpp) when rms > 0 (the RMS decides, as for ENOB), else bits.
double NoiseFreeBits(double bits, double rms, double vpp);
// Counts to nanovolts: Vref x 1e9 x counts / fullScale.
double CountsToNanovolts(double counts, double referenceVolts, double fullScale);

// One set of figures, as the six panels and the result slots take them.
struct NoiseFigures {
    double Mean = 0.0;      // "Average"
    double Vrms = 0.0;      // root mean square of the values
    double RmsCounts = 0.0; // RMS noise around the mean, in counts
    double RmsNv = 0.0;     // "RMS Noise"
    double Enob = 0.0;      // "ENOB"
    double VppCounts = 1.0; // peak-to-peak noise in counts
    double VppNv = 0.0;     // "Vp-p Noise"
    double NoiseFree = 0.0; // "Noise Free"
};

// The figures of a series without a single value: none at all (NaN), so
// that nothing computed from nothing is shown or stored as a measurement.
NoiseFigures NoFigures();

// Fills the ENOB, noise-free and nanovolt figures from RmsCounts and VppCounts.
void CompleteFigures(NoiseFigures& figures, double bits, double referenceVolts, double fullScale);

// A figure as the panels, grids and result files show it: "%f" with two
// decimals, '.' as the decimal point whatever the locale; no figure (NaN,
// infinite) is an empty text.
std::string FigureText(double value);

// The texts of the six figure panels.
struct NoisePanelTexts {
    std::string Enob;      // TXENOB
    std::string Vrms;      // TXVRMS
    std::string NoiseFree; // TXNFREE
    std::string Offset;    // TXOffset
    std::string Vpp;       // TXVPP
    std::string Nrms;      // TXNrms
};
NoisePanelTexts PanelTextsOf(const NoiseFigures& figures);

} // namespace qm::bench
