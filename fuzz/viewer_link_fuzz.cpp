// Any bytes as what producers leave in the shared mappings: each snapshot of a
// mapping is copied out as the receive thread copies it, and every record
// that comes out goes through the process thread's decoder, with time moving
// on between records as the input says.
//
// In the steady mode the sample packets carry what a working producer puts
// there: its millisecond clock (the viewer's, as both read the same one) at
// most 31 ms before the record is taken, never going back. Then no channel
// may keep bytes waiting for more than the collect time plus that lag: the
// view would stand still while the producer sends.
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "viewer/objects/link_message.h"
#include "viewer/link/stream_decoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using namespace qm::viewer;

constexpr std::uint32_t kMaxLagMs = 31;
constexpr int kChannels = StreamDecoder::kChannels;

class CheckingSink final : public LinkSink {
public:
    void OnLiveSample(std::int32_t, std::int32_t, int channel) override
    {
        FUZZ_CHECK(channel >= 0 && channel < kChannels);
        ++samples;
    }
    void OnRunStart(std::uint8_t) override { ++runStarts; }
    void OnRunEnd() override {}
    void SetFigures(const EnobFigures&) override { ++figures; }
    std::uint32_t WindowHandle() const override { return 0x1234; }

    std::uint64_t samples = 0;
    int runStarts = 0;
    int figures = 0;
};

// A steady producer's time for a packet of `channel`, taken now.
class SteadyTimes {
public:
    std::uint32_t Stamp(std::uint32_t now, std::uint32_t lag, int channel)
    {
        std::uint32_t t = now - lag;
        auto& last = last_[static_cast<std::size_t>(channel)];
        if (last && static_cast<std::int32_t>(t - *last) < 0)
            t = *last;
        last = t;
        return t;
    }

private:
    std::array<std::optional<std::uint32_t>, kChannels> last_ {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    qm::platform::VirtualClock clock(in.ConsumeIntegral<std::uint32_t>());
    const bool steady = in.ConsumeBool();
    CheckingSink sink;
    int replies = 0;
    StreamDecoder decoder(clock, sink, [&replies] { ++replies; });
    std::uint64_t sampleBytes = 0;
    SteadyTimes times;
    // Steady mode: the time of the oldest packet whose bytes still wait.
    std::array<std::optional<std::uint32_t>, kChannels> waitingSince {};
    const auto noteWaiting = [&] {
        for (int c = 0; c < kChannels; ++c)
            if (decoder.fill(c) == 0)
                waitingSince[static_cast<std::size_t>(c)].reset();
    };

    while (in.remaining_bytes() > 0) {
        const auto step = in.ConsumeIntegral<std::uint8_t>();
        clock.advance(step & 0x7F);
        if (step & 0x80) {
            decoder.IdleFlush();
            noteWaiting();
        }
        // One look at a mapping: its size, then what the producer left in it.
        const auto mappingSize = in.ConsumeIntegralInRange<std::size_t>(0, 2100);
        std::vector<std::uint8_t> mapping = in.ConsumeBytes<std::uint8_t>(mappingSize);
        mapping.resize(mappingSize, 0);

        LinkMessagePtr message = CopyLinkRecord(mapping.data(), mapping.size());
        const bool fits = mapping.size() >= kLinkHeaderSize
            && ReadLe16(mapping.data() + link_offset::kLength) <= mapping.size() - kLinkHeaderSize;
        FUZZ_CHECK(static_cast<bool>(message) == fits);
        if (!message)
            continue;
        FUZZ_CHECK(message->size() == kLinkHeaderSize + message->payloadLength());
        FUZZ_CHECK(std::memcmp(message->data(), mapping.data(), message->size()) == 0);

        const bool packet = message->type() == kLinkSamples && message->channel() < kChannels
            && message->payloadLength() >= 4;
        if (steady && packet)
            message->setTime(times.Stamp(static_cast<std::uint32_t>(clock.nowMs()), message->time() & kMaxLagMs,
                message->channel()));
        if (message->type() == kLinkSamples)
            sampleBytes += message->payloadLength();

        decoder.DispatchLinkMessage(*message);

        for (int c = 0; c < kChannels; ++c)
            FUZZ_CHECK(decoder.fill(c) >= 0 && decoder.fill(c) <= StreamDecoder::kBufferBytes);
        // Every sample handed on came from four bytes of some packet.
        FUZZ_CHECK(sink.samples <= sampleBytes / 4);

        if (!steady)
            continue;
        noteWaiting();
        if (!packet)
            continue;
        auto& since = waitingSince[message->channel()];
        if (decoder.fill(message->channel()) > 0 && !since)
            since = message->time();
        if (since) {
            const std::uint32_t waited = message->time() - *since;
            if (waited > StreamDecoder::kCollectMs + kMaxLagMs) {
                std::fprintf(stderr, "channel %d: bytes from %u ms still wait at %u ms (clock %lld)\n",
                    message->channel(), *since, message->time(), static_cast<long long>(clock.nowMs()));
                FUZZ_CHECK(waited <= StreamDecoder::kCollectMs + kMaxLagMs);
            }
        }
    }
    // QM_FUZZ_TRACE=1 prints what reached the view (for writing seeds).
    if (std::getenv("QM_FUZZ_TRACE"))
        std::fprintf(stderr, "samples %llu, run starts %d, figures %d, handle replies %d\n",
            static_cast<unsigned long long>(sink.samples), sink.runStarts, sink.figures, replies);
    return 0;
}
