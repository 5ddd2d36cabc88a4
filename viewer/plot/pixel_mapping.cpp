#include "viewer/plot/pixel_mapping.h"

#include <climits>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QM_MAP_FOUR_AT_A_TIME 1
#endif

namespace qm::viewer {

#if QM_MAP_FOUR_AT_A_TIME
namespace {

// The two-at-a-time mapping below on four points at once, for processors
// with AVX2, which divide four numbers in the time two take otherwise.
// Returns how many points it mapped (a multiple of four).
__attribute__((target("avx2"))) std::size_t MapFourAtATime(const PixelScales& scales, const std::uint32_t* time,
    const std::int32_t* value, std::uint32_t* px, std::int32_t* py, std::size_t n)
{
    const __m256d xscale = _mm256_set1_pd(scales.xscale);
    const __m256d yscale = _mm256_set1_pd(scales.yscale);
    const __m256d ymin = _mm256_set1_pd(scales.ymin);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d xlimit = _mm256_set1_pd(4294967295.0);
    const __m256d ylimit = _mm256_set1_pd(2147483647.0);
    const __m256d low = _mm256_set1_pd(scales.clampBelow ? 0.0 : -2147483648.0);
    const __m256d half = _mm256_set1_pd(2147483648.0);
    const __m128i flip = _mm_set1_epi32(INT_MIN);
    const __m128i xmin = _mm_set1_epi32(scales.xmin);
    const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6); // a 32-bit lane of each 64-bit mask
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i offset = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(time + i)), xmin);
        const __m256d dx = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(offset, flip)), half);
        const __m256d qx = _mm256_min_pd(_mm256_max_pd(_mm256_div_pd(dx, xscale), zero), xlimit);
        const __m128i small = _mm256_cvttpd_epi32(qx);
        const __m128i big = _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(qx, half)), flip);
        const __m128i isBig = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(_mm256_cmp_pd(qx, half, _CMP_GE_OS)), lowHalves));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_blendv_epi8(small, big, isBig));

        const __m256d v = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(value + i)));
        __m256d qy = _mm256_div_pd(_mm256_sub_pd(v, ymin), yscale);
        qy = _mm256_and_pd(qy, _mm256_cmp_pd(qy, qy, _CMP_ORD_Q)); // not a number: 0
        qy = _mm256_min_pd(_mm256_max_pd(qy, low), ylimit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(py + i), _mm256_cvttpd_epi32(qy));
    }
    return i;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace
#endif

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
#if QM_MAP_FOUR_AT_A_TIME
    if (HasAvx2())
        i = MapFourAtATime(scales, time, value, px, py, n);
#endif
    MapToPixelsTwoAtATime(scales, time + i, value + i, px + i, py + i, n - i);
}

void MapToPixelsTwoAtATime(const PixelScales& scales, const std::uint32_t* time, const std::int32_t* value,
                           std::uint32_t* px, std::int32_t* py, std::size_t n)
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
