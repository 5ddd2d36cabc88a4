/*
 * Keeps the live curve records in one vector allocated at full capacity, with count_ marking how
 * many are in use. Every member takes the mutex. Batched appends unpack runs of value-time samples
 * into 12-byte records. Where SSE2 is built in, they are written four at a time, and the remainder
 * one by one.
 */
#include "viewer/curve/curve_recorder.h"

#include <cstddef>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm::viewer {

namespace {

// Stores the first samples of one channel four at a time (three vector
// writes of four records); returns how many it stored.
std::size_t StoreFourAtATime(std::int32_t channel, const LiveSample* in, std::size_t count, CurveRecord* out)
{
#if defined(__SSE2__)
    // The lane shuffles below rely on exactly this layout, where three 16-byte stores cover four
    // 12-byte records.
    static_assert(sizeof(CurveRecord) == 12 && offsetof(CurveRecord, channel) == 0 &&
        offsetof(CurveRecord, value) == 4 && offsetof(CurveRecord, time) == 8);
    const __m128i c = _mm_set1_epi32(channel);
    const __m128i lanes03 = _mm_setr_epi32(-1, 0, 0, -1);
    const __m128i lane2 = _mm_setr_epi32(0, 0, -1, 0);
    const __m128i lane1 = _mm_setr_epi32(0, -1, 0, 0);
    std::size_t i = 0;
    // Only whole groups of four are stored: of 10 samples, 8 are stored here and the caller writes
    // the last 2.
    for (; i + 4 <= count; i += 4) {
        const auto* p = reinterpret_cast<const __m128i*>(in + i);
        const __m128i a = _mm_loadu_si128(p);     // v0 t0 v1 t1
        const __m128i b = _mm_loadu_si128(p + 1); // v2 t2 v3 t3
        // c v0 t0 c | v1 t1 c v2 | t2 c v3 t3
        const __m128i r0 = _mm_or_si128(_mm_andnot_si128(lanes03, _mm_slli_si128(a, 4)), _mm_and_si128(lanes03, c));
        // a shifted right by 8 bytes gives v1 t1 0 0, and b shifted left by 12 gives 0 0 0 v2. The
        // channel then fills lane 2.
        const __m128i r1 = _mm_or_si128(_mm_or_si128(_mm_srli_si128(a, 8), _mm_slli_si128(b, 12)), _mm_and_si128(lane2, c));
        // The shuffle orders b as t2 v2 v3 t3, and the channel then replaces v2 in lane 1.
        const __m128i r2 = _mm_or_si128(
            _mm_andnot_si128(lane1, _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 2, 0, 1))), _mm_and_si128(lane1, c));
        auto* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o, r0);
        _mm_storeu_si128(o + 1, r1);
        _mm_storeu_si128(o + 2, r2);
    }
    return i;
#else
    (void)channel;
    (void)in;
    (void)count;
    (void)out;
    // Without SSE2 nothing is stored here, and the caller's loop writes every record.
    return 0;
#endif
}

} // namespace

CurveRecorder::CurveRecorder() : records_(kCapacity) {}

bool CurveRecorder::Append(std::int32_t value, std::int32_t time, std::int32_t channel)
{
    std::lock_guard lock(mutex_);
    if (count_ >= kCapacity)
        return false;
    records_[count_++] = CurveRecord{channel, value, time};
    return true;
}

std::size_t CurveRecorder::Append(const LiveFlushes& flushes)
{
    std::lock_guard lock(mutex_);
    // Only the room left is taken: with 10 free records and 25 samples, 10 are stored and the
    // other 15 are dropped.
    const std::size_t taken = std::min(flushes.samples.size(), kCapacity - count_);
    CurveRecord* out = records_.data() + count_;
    flushes.ForEachRun(
        [&](int channel, std::span<const LiveSample> samples) {
            const std::size_t stored = StoreFourAtATime(channel, samples.data(), samples.size(), out);
            out += stored;
            for (const LiveSample& s : samples.subspan(stored))
                *out++ = CurveRecord {channel, s.value, s.time};
        },
        taken);
    count_ += taken;
    return taken;
}

std::size_t CurveRecorder::Count() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

bool CurveRecorder::IsFull() const
{
    std::lock_guard lock(mutex_);
    return count_ >= kCapacity;
}

std::vector<CurveRecord> CurveRecorder::Snapshot() const
{
    std::lock_guard lock(mutex_);
    // Copies only the records in use; the vector beyond count_ still holds earlier records.
    return {records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(count_)};
}

void CurveRecorder::Clear()
{
    std::lock_guard lock(mutex_);
    // The records stay allocated and only the count goes back, so the store never reallocates.
    count_ = 0;
}

CurveFileStatus CurveRecorder::SaveTo(const std::filesystem::path& path, std::string* reason)
{
    // Held across the write so that no sample appended meanwhile is dropped
    // by the reset below.
    std::lock_guard lock(mutex_);
    const CurveFileStatus status = WriteCurveFile(path, std::span<const CurveRecord>(records_.data(), count_), reason);
    // After a failed write count_ is unchanged, so the same records can be saved again.
    if (status == CurveFileStatus::Ok)
        count_ = 0;
    return status;
}

} // namespace qm::viewer
