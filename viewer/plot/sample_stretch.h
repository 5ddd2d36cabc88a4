#pragma once
// The two passes a plot makes over a stretch of appended samples: how many
// lie between the value bounds, and storing their times and values in the
// ring's two arrays. Samples that are a pair of 32-bit whole numbers, value
// first (as the live stream hands them over), go four at a time through
// vector registers; anything else sample by sample. Both give the same.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "viewer/link/sample_lanes.h"

namespace qm::viewer {

template <typename Sample>
inline constexpr bool kWholePairSample = std::is_standard_layout_v<Sample> && sizeof(Sample) == 8 &&
    std::is_same_v<decltype(Sample::value), std::int32_t> && sizeof(Sample::time) == 4 &&
    offsetof(Sample, value) == 0 && offsetof(Sample, time) == 4;

// How many of the first `count` samples have low <= value <= high (a value
// that is not a number ends the count).
template <typename Sample, typename Value>
std::size_t CountInRange(const Sample* in, std::size_t count, Value low, Value high)
{
    std::size_t n = 0;
#if defined(__SSE2__)
    if constexpr (kWholePairSample<Sample>) {
        const __m128i lo = _mm_set1_epi32(low);
        const __m128i hi = _mm_set1_epi32(high);
        for (; n + 4 <= count; n += 4) {
            __m128i values, times;
            LoadFourSamples(in + n, values, times);
            const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(values, lo), _mm_cmpgt_epi32(values, hi));
            if (_mm_movemask_epi8(outside) != 0)
                break; // the sample that ends it is among these four
        }
    }
#endif
    while (n < count && in[n].value >= low && in[n].value <= high)
        ++n;
    return n;
}

// Stores `count` samples' times and values, as the ring keeps them.
template <typename Sample>
void SplitStretch(const Sample* in, std::size_t count, std::uint32_t* time, std::int32_t* value)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    if constexpr (kWholePairSample<Sample>) {
        for (; k + 4 <= count; k += 4) {
            __m128i values, times;
            LoadFourSamples(in + k, values, times);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(time + k), times);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(value + k), values);
        }
    }
#endif
    for (; k < count; ++k) {
        time[k] = static_cast<std::uint32_t>(in[k].time);
        value[k] = static_cast<std::int32_t>(in[k].value);
    }
}

} // namespace qm::viewer
