#include "viewer/plot/pixel_mapping.h"

#include <climits>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm::viewer {

void MapToPixelsOneByOne(const PixelScales& scales, const std::uint32_t* time, const std::int32_t* value,
                         std::uint32_t* px, std::int32_t* py, std::size_t n)
{
    const auto xmin = static_cast<std::uint32_t>(scales.xmin);
    const double ymin = scales.ymin;
    const double low = scales.clampBelow ? 0.0 : -2147483648.0;
    for (std::size_t i = 0; i < n; ++i) {
        px[i] = PixelX(static_cast<double>(time[i] - xmin) / scales.xscale);
        py[i] = PixelY((static_cast<double>(value[i]) - ymin) / scales.yscale, low);
    }
}

void MapToPixels(const PixelScales& scales, const std::uint32_t* time, const std::int32_t* value, std::uint32_t* px,
                 std::int32_t* py, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // The same operations on two points at once. SSE2 converts only signed
    // 32-bit integers: unsigned ones are moved down by 2^31 on the way in and
    // up again on the way out. The limits take a quotient that is not a
    // number to the same ends as PixelX and PixelY do.
    const __m128d xscale = _mm_set1_pd(scales.xscale);
    const __m128d yscale = _mm_set1_pd(scales.yscale);
    const __m128d ymin = _mm_set1_pd(scales.ymin);
    const __m128d zero = _mm_setzero_pd();
    const __m128d xlimit = _mm_set1_pd(4294967295.0);
    const __m128d ylimit = _mm_set1_pd(2147483647.0);
    const __m128d low = _mm_set1_pd(scales.clampBelow ? 0.0 : -2147483648.0);
    const __m128d half = _mm_set1_pd(2147483648.0);
    const __m128i flip = _mm_set1_epi32(INT_MIN);
    const __m128i xmin = _mm_set1_epi32(scales.xmin);
    for (; i + 2 <= n; i += 2) {
        const __m128i offset = _mm_sub_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(time + i)), xmin);
        const __m128d dx = _mm_add_pd(_mm_cvtepi32_pd(_mm_xor_si128(offset, flip)), half);
        // max(q, 0) gives 0 for a quotient that is not a number.
        const __m128d qx = _mm_min_pd(_mm_max_pd(_mm_div_pd(dx, xscale), zero), xlimit);
        // Below 2^31 converted as it is, from there on moved down first.
        const __m128i small = _mm_cvttpd_epi32(qx);
        const __m128i big = _mm_xor_si128(_mm_cvttpd_epi32(_mm_sub_pd(qx, half)), flip);
        const __m128i isBig = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(qx, half)), _MM_SHUFFLE(3, 3, 2, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(px + i),
            _mm_or_si128(_mm_and_si128(isBig, big), _mm_andnot_si128(isBig, small)));

        const __m128d v = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(value + i)));
        __m128d qy = _mm_div_pd(_mm_sub_pd(v, ymin), yscale);
        qy = _mm_and_pd(qy, _mm_cmpord_pd(qy, qy)); // not a number: 0
        qy = _mm_min_pd(_mm_max_pd(qy, low), ylimit);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(py + i), _mm_cvttpd_epi32(qy));
    }
#endif
    MapToPixelsOneByOne(scales, time + i, value + i, px + i, py + i, n - i);
}

} // namespace qm::viewer
