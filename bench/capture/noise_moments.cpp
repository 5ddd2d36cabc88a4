#include "bench/capture/noise_moments.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm::bench {
namespace {

using Int128 = __int128;

constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo53 = 9007199254740992.0;
constexpr Int128 kTwo64 = static_cast<Int128>(1) << 64;

// What one pass over the codes gathers. The values enter the sums shifted by
// the first value, so that for noise around any level the sums stay small
// and exact in double, whatever order the lanes add them in.
struct Pass {
    double SumT = 0;      // sum of t = value - first value
    double SumT2 = 0;     // sum of t^2
    double Lowest = 0;    // lowest code
    double Highest = 0;   // highest code
    double NotFinite = 0; // NaN when a code is infinite or NaN
    double NotWhole = 0;  // codes that are not whole numbers (rule without shift)
};

// The value of a code whose quotient lies within +-2^31: the quotient
// truncated toward zero (through a 32-bit integer), times the factor. The
// clamp keeps the conversion defined for the codes the range check refuses
// afterwards (NaN included).
template <bool kReciprocal>
double ValueOf(double code, double divisorOrReciprocal, double factor, bool shift)
{
    double q = code;
    if (shift)
        q = kReciprocal ? code * divisorOrReciprocal : code / divisorOrReciprocal;
    q = q > -kTwo31 ? q : -kTwo31;
    q = q < kTwo31 - 1 ? q : kTwo31 - 1;
    return static_cast<double>(static_cast<std::int32_t>(q)) * factor;
}

void AddCode(Pass& p, double code, double k, bool shift, double factor, double first)
{
    if (!shift && k != code)
        p.NotWhole += 1;
    const double t = k * factor - first;
    p.SumT += t;
    p.SumT2 += t * t;
    p.Lowest = code < p.Lowest ? code : p.Lowest;
    p.Highest = code > p.Highest ? code : p.Highest;
    p.NotFinite += code - code;
}

#if defined(__SSE2__)
// Two codes per step in two independent sets of sums. A quotient outside the
// 32-bit range converts to the "indefinite" integer; the range check after
// the pass refuses such blocks.
struct Lanes {
    __m128d SumT = _mm_setzero_pd(), SumT2 = _mm_setzero_pd(), NotFinite = _mm_setzero_pd(),
            NotWhole = _mm_setzero_pd(), Lowest, Highest;
    explicit Lanes(double code) : Lowest(_mm_set1_pd(code)), Highest(_mm_set1_pd(code)) {}

    template <bool kReciprocal, bool kShift>
    void Add(__m128d code, __m128d divisorOrReciprocal, __m128d factor, __m128d first)
    {
        __m128d q = code;
        if constexpr (kShift)
            q = kReciprocal ? _mm_mul_pd(code, divisorOrReciprocal) : _mm_div_pd(code, divisorOrReciprocal);
        const __m128d k = _mm_cvtepi32_pd(_mm_cvttpd_epi32(q));
        if constexpr (!kShift)
            NotWhole = _mm_sub_pd(NotWhole, _mm_and_pd(_mm_cmpneq_pd(k, code), _mm_set1_pd(-1.0)));
        const __m128d t = _mm_sub_pd(_mm_mul_pd(k, factor), first);
        SumT = _mm_add_pd(SumT, t);
        SumT2 = _mm_add_pd(SumT2, _mm_mul_pd(t, t));
        Lowest = _mm_min_pd(Lowest, code);
        Highest = _mm_max_pd(Highest, code);
        NotFinite = _mm_add_pd(NotFinite, _mm_sub_pd(code, code));
    }

    void Into(Pass& p) const
    {
        alignas(16) double v[6][2];
        _mm_store_pd(v[0], SumT);
        _mm_store_pd(v[1], SumT2);
        _mm_store_pd(v[2], NotFinite);
        _mm_store_pd(v[3], NotWhole);
        _mm_store_pd(v[4], Lowest);
        _mm_store_pd(v[5], Highest);
        for (int l = 0; l < 2; ++l) {
            p.SumT += v[0][l];
            p.SumT2 += v[1][l];
            p.NotFinite += v[2][l];
            p.NotWhole += v[3][l];
            p.Lowest = v[4][l] < p.Lowest ? v[4][l] : p.Lowest;
            p.Highest = v[5][l] > p.Highest ? v[5][l] : p.Highest;
        }
    }
};
#endif

template <bool kReciprocal, bool kShift>
Pass Gather(std::span<const double> codes, double divisorOrReciprocal, double factor, double first)
{
    const std::size_t n = codes.size();
    Pass p;
    p.Lowest = p.Highest = codes[0];
    std::size_t i = 0;
#if defined(__SSE2__)
    Lanes a(codes[0]), b(codes[0]);
    const __m128d dr = _mm_set1_pd(divisorOrReciprocal);
    const __m128d fv = _mm_set1_pd(factor);
    const __m128d fs = _mm_set1_pd(first);
    for (; i + 4 <= n; i += 4) {
        a.Add<kReciprocal, kShift>(_mm_loadu_pd(codes.data() + i), dr, fv, fs);
        b.Add<kReciprocal, kShift>(_mm_loadu_pd(codes.data() + i + 2), dr, fv, fs);
    }
    a.Into(p);
    b.Into(p);
#endif
    for (; i < n; ++i)
        AddCode(p, codes[i], ValueOf<kReciprocal>(codes[i], divisorOrReciprocal, 1.0, kShift), kShift, factor, first);
    return p;
}

bool IsPowerOfTwo(double x)
{
    int exponent = 0;
    return std::frexp(x, &exponent) == 0.5;
}

// M as a whole number a over 2^f, f as small as it can be (M is finite and
// below 2^53 in magnitude).
void AsFraction(double m, std::int64_t& a, int& f)
{
    int exponent = 0;
    const double mantissa = std::frexp(m, &exponent);
    a = static_cast<std::int64_t>(std::ldexp(mantissa, 53));
    f = 53 - exponent;
    while (f > 0 && a % 2 == 0) {
        a /= 2;
        --f;
    }
    while (f < 0) {
        a *= 2;
        ++f;
    }
}

} // namespace

std::optional<CodeMoments> WholeValueMoments(std::span<const double> codes, const ValueRule& rule)
{
    const std::size_t n = codes.size();
    const double d = rule.Divisor;
    const double factor = rule.Factor;
    if (n == 0 || !(d > 0) || !std::isfinite(d) || !(factor >= 1 && factor <= 1048576 && std::trunc(factor) == factor))
        return std::nullopt;
    // Dividing by a power of two is multiplying by its reciprocal, exactly.
    const bool reciprocal = rule.Shift && IsPowerOfTwo(d) && d <= 0x1p1000;
    const double divisorOrReciprocal = reciprocal ? 1.0 / d : d;
    const double first = (reciprocal ? ValueOf<true>(codes[0], divisorOrReciprocal, factor, rule.Shift)
                                     : ValueOf<false>(codes[0], divisorOrReciprocal, factor, rule.Shift));
    Pass p;
    if (!rule.Shift)
        p = Gather<false, false>(codes, divisorOrReciprocal, factor, first);
    else if (reciprocal)
        p = Gather<true, true>(codes, divisorOrReciprocal, factor, first);
    else
        p = Gather<false, true>(codes, divisorOrReciprocal, factor, first);

    // Every code finite and whole where it must be, every quotient inside
    // the 32-bit conversion.
    if (p.NotFinite != 0 || p.NotWhole != 0)
        return std::nullopt;
    const double qLow = rule.Shift ? p.Lowest / d : p.Lowest;
    const double qHigh = rule.Shift ? p.Highest / d : p.Highest;
    if (!(qLow > -kTwo31 && qHigh < kTwo31 - 1))
        return std::nullopt;
    // The values run from vLow to vHigh, since the rule keeps the order.
    const double vLow = std::trunc(qLow) * factor;
    const double vHigh = std::trunc(qHigh) * factor;
    const double spread = vHigh - vLow;
    const double count = static_cast<double>(n);
    const double largest = std::fmax(std::fabs(vLow), std::fabs(vHigh));
    // The pass's sums are exact when every partial sum of t^2 stays below
    // 2^53; the extended loop's plain sum of the values when every partial
    // sum of those does, and its squares when each fits 64 bits.
    if (!(spread * spread * count < kTwo53) || !(largest * count < kTwo53) || !(largest < 4294967296.0))
        return std::nullopt;

    const auto c = static_cast<std::int64_t>(first);
    const auto t1 = static_cast<std::int64_t>(p.SumT);
    const auto t2 = static_cast<std::int64_t>(p.SumT2);
    const Int128 nn = static_cast<Int128>(n);
    const Int128 sum = t1 + nn * c;
    const Int128 squares = t2 + 2 * static_cast<Int128>(c) * t1 + nn * c * c;
    if (squares >= kTwo64)
        return std::nullopt;

    CodeMoments out;
    out.LowestCode = p.Lowest;
    out.HighestCode = p.Highest;
    Moments& m = out.Values;
    m.Mean = static_cast<double>(sum) / count;
    m.Vrms = static_cast<double>(std::sqrt(static_cast<long double>(squares) / static_cast<long double>(n)));

    // The deviations v - mean are e / 2^f with whole e = t 2^f - b. The
    // extended loop holds each of them and its square exactly, and adds the
    // squares without rounding, while the sum of e^2 stays below 2^64. (A
    // mean with more than 31 fraction bits never gets there.)
    std::int64_t a = 0;
    int f = 0;
    AsFraction(m.Mean, a, f);
    if (f > 31)
        return std::nullopt;
    const Int128 scale = static_cast<Int128>(1) << f;
    const Int128 b = a - static_cast<Int128>(c) * scale;
    const Int128 deviations = scale * scale * t2 - 2 * scale * b * t1 + nn * b * b;
    if (deviations < 0 || deviations >= kTwo64)
        return std::nullopt;
    const long double exact = std::ldexp(static_cast<long double>(deviations), -2 * f);
    m.Rms = static_cast<double>(std::sqrt(exact / static_cast<long double>(n)));
    return out;
}

} // namespace qm::bench
