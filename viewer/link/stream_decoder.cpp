#include "viewer/link/stream_decoder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm::viewer {

namespace {

// Milliseconds from `from` to `to` on the 32-bit tick count, across its wrap
// every 49.7 days; negative for a packet stamped before the last flush.
std::int32_t ElapsedMs(std::uint32_t from, std::uint32_t to)
{
    return static_cast<std::int32_t>(to - from);
}

} // namespace

StreamDecoder::StreamDecoder(platform::Clock& clock, LinkSink& sink, std::function<void()> replyWindowHandle)
    : clock_(clock), sink_(sink), replyWindowHandle_(std::move(replyWindowHandle))
{
}

std::uint32_t StreamDecoder::Now() const
{
    return static_cast<std::uint32_t>(clock_.nowMs());
}

void StreamDecoder::DispatchLinkMessage(const LinkMessage& message)
{
    switch (message.type()) {
    case kLinkSamples:
        DecodeSamples(message.payload(), message.payloadLength(), message.channel(), message.time());
        break;
    case kLinkRunStart:
        StartRun(message.parameter());
        sink_.OnRunStart(message.parameter());
        break;
    case kLinkRunEnd:
        sink_.OnRunEnd();
        break;
    case kLinkFigures: {
        EnobFigures figures {};
        // A short record would leave figures half-read: ignore it.
        if (message.payloadLength() < sizeof figures)
            break;
        std::memcpy(figures.data(), message.payload(), sizeof figures);
        sink_.SetFigures(figures);
        break;
    }
    case kLinkWindowHandle:
        if (replyWindowHandle_)
            replyWindowHandle_();
        break;
    default:
        break; // clicks echoed back and unknown types change nothing
    }
}

void StreamDecoder::StartRun(std::uint8_t speedClass)
{
    const std::uint32_t now = Now();
    baseTime_ = now;
    lastFlush_.fill(now);
    fill_.fill(0);
    for (auto& b : buffer_)
        b.fill(0);
    speedClass_ = speedClass;
    started_ = true;
}

void StreamDecoder::DecodeSamples(const std::uint8_t* payload, std::uint16_t length, std::uint8_t channel,
    std::uint32_t time)
{
    if (channel >= kChannels || length < 4)
        return;
    // A stream joined in the middle of a run has no run start: count time
    // from the first packet seen, so its stamps stay small and increasing.
    if (!started_)
        StartRun(0);
    auto& fill = fill_[channel];
    if (fill + length <= kBufferBytes) {
        std::memcpy(buffer_[channel].data() + fill, payload, length);
        fill += length;
    }
    if (ElapsedMs(lastFlush_[channel], time) > static_cast<std::int32_t>(kCollectMs))
        FlushChannel(channel, time);
}

namespace {

// The samples that take a remainder unit: those whose index modulo `modulus`
// is one of the residues (bit k of `residues` set: residue k).
struct RemainderPattern {
    std::uint32_t modulus;
    std::uint32_t residues;
};

// The row depends on r and n only, so it is chosen once per flush.
RemainderPattern PatternFor(std::uint32_t r, std::uint32_t n)
{
    const double rd = r;
    const double nd = n;
    if (rd <= nd * 0.25)
        return {4, 1u << 2};
    if (rd <= nd / 3.0)
        return {3, 1u << 1};
    if (rd <= (nd + nd) / 5.0)
        return {5, 1u << 0 | 1u << 2};
    if (rd <= nd * 0.5)
        return {2, 1u << 0};
    if (rd <= nd * 3.0 / 5.0)
        return {5, 1u << 0 | 1u << 2 | 1u << 4};
    if (rd <= (nd + nd) / 3.0)
        return {3, 1u << 0 | 1u << 2};
    if (rd <= nd * 3.0 * 0.25)
        return {4, 1u << 0 | 1u << 2 | 1u << 3};
    return {5, 1u << 0 | 1u << 2 | 1u << 3 | 1u << 4};
}

} // namespace

void SpreadStamps(std::uint32_t start, std::uint32_t span, std::uint32_t n, std::uint32_t* stamps)
{
    if (n == 0)
        return;
    const std::uint32_t step = span / n;
    const std::uint32_t r = span % n;
    if (r == 0) {
        // Nothing to hand out: even steps (the common case of a steady rate).
        for (std::uint32_t i = 0; i < n; ++i)
            stamps[i] = start + (i + 1) * step;
        return;
    }
    const RemainderPattern pattern = PatternFor(r, n);
    std::uint32_t w = r;
    std::uint32_t residue = 0; // i modulo the pattern's modulus, kept without dividing
    std::uint32_t stamp = start;
    for (std::uint32_t i = 1; i < n; ++i) {
        if (++residue == pattern.modulus)
            residue = 0;
        if (w > 0 && ((pattern.residues >> residue) & 1u))
            --w;
        stamp += step;
        stamps[i - 1] = stamp + (r - w);
    }
    // The last sample carries the exact end whatever the pattern gave out.
    stamps[n - 1] = start + span;
}

void StreamDecoder::FlushChannel(int channel, std::uint32_t endTime)
{
    const auto n = static_cast<std::uint32_t>(fill_[channel] / 4);
    if (n > 0) {
        const std::uint32_t last = lastFlush_[channel];
        std::array<std::uint32_t, kBufferBytes / 4> stamps;
        SpreadStamps((last - baseTime_) * 10u, (endTime - last) * 10u, n, stamps.data());
        const std::uint8_t* bytes = buffer_[channel].data();
        // Written where the view keeps it when it gives room, else passed
        // whole in one call: the view takes it as one burst either way.
        LiveSample* room = sink_.ReserveLiveSamples(channel, n);
        LiveSample* out = room ? room : burst_.data();
        std::uint32_t i = 0;
#if defined(__SSE2__)
        // Four samples at a time: x86 reads the packets' little-endian
        // values as they lie, and interleaves them with their stamps.
        for (; i + 4 <= n; i += 4) {
            const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * i));
            const __m128i times = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stamps.data() + i));
            auto* o = reinterpret_cast<__m128i*>(out + i);
            _mm_storeu_si128(o, _mm_unpacklo_epi32(values, times));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(values, times));
        }
#endif
        for (; i < n; ++i) {
            out[i].value = static_cast<std::int32_t>(ReadLe32(bytes + 4 * i));
            out[i].time = static_cast<std::int32_t>(stamps[i]);
        }
        if (!room)
            sink_.OnLiveSamples(channel, std::span<const LiveSample>(burst_.data(), n));
    }
    lastFlush_[channel] = endTime;
    fill_[channel] = 0;
}

void StreamDecoder::IdleFlush()
{
    if (!started_ || speedClass_ < kIdleFlushFromClass)
        return;
    const std::uint32_t now = Now();
    for (int c = 0; c < kChannels; ++c) {
        if (fill_[c] > 0 && ElapsedMs(lastFlush_[c], now) >= static_cast<std::int32_t>(kIdleFlushMs))
            FlushChannel(c, now);
    }
}

} // namespace qm::viewer
