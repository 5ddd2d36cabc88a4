#pragma once
// Mean, root mean square and RMS around the mean of a capture's values, the
// sums behind every noise figure.
//
// The figures are defined by ExtendedMoments: the sum in double, the squares
// and the squared deviations in extended precision, in sample order. Those
// loops cannot be vectorised. The values are whole numbers (shifted codes,
// or codes taken 256 times), so WholeValueMoments gets the same sums from
// exact integer arithmetic in one vectorised pass, and gives them only when
// it can prove that every partial sum of the extended loops was exact, so
// that the figures are the same bit for bit; otherwise it declines and the
// caller runs ExtendedMoments.
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

namespace qm::bench {

struct Moments {
    double Mean = 0.0;
    double Vrms = 0.0;
    double Rms = 0.0; // around the mean
};

// The reference: the values transform(i), i < n, summed in sample order.
template <class Transform>
Moments ExtendedMoments(std::size_t n, Transform transform)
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

// How a code becomes a value.
struct ValueRule {
    double Divisor = 1.0; // the shift divisor D, above 0
    double Factor = 1.0;  // 1, or 256 for temperature-scaled values
    // true: trunc(code / D) x factor, the shifted value; false: code x factor,
    // for codes that are whole numbers already.
    bool Shift = true;
};

struct CodeMoments {
    Moments Values;
    double LowestCode = 0.0;
    double HighestCode = 0.0;
};

// The moments of the values of the codes under `rule`, with the lowest and
// highest code, equal bit for bit to ExtendedMoments over the same values;
// nothing when that cannot be guaranteed (no codes, codes that are not
// finite or too large, values that are not whole, or sums whose extended
// loops would have rounded).
std::optional<CodeMoments> WholeValueMoments(std::span<const double> codes, const ValueRule& rule);

} // namespace qm::bench
