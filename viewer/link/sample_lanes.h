#pragma once
// Decoded samples four at a time in vector registers, for the stores that
// take every sample of the stream: a pair of 32-bit whole numbers a sample,
// value first, as LiveSample lays them out.
#if defined(__SSE2__)
#include <emmintrin.h>

namespace qm::viewer {

// The values and the times of the four samples at `in`, each in order.
inline void LoadFourSamples(const void* in, __m128i& values, __m128i& times)
{
    const auto* p = static_cast<const __m128i*>(in);
    const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(p));     // v0 t0 v1 t1
    const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(p + 1)); // v2 t2 v3 t3
    values = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    times = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

} // namespace qm::viewer
#endif
