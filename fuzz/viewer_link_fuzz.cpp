// Any bytes as what producers leave in the shared mappings: each snapshot of a
// mapping is copied out as the receive thread copies it, and every record
// that comes out goes through the process thread's decoder, with time moving
// on between records as the input says.
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "viewer/link/link_message.h"
#include "viewer/link/stream_decoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace qm::viewer;

class CheckingSink final : public LinkSink {
public:
    void OnLiveSample(std::int32_t, std::int32_t, int channel) override
    {
        FUZZ_CHECK(channel >= 0 && channel < StreamDecoder::kChannels);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    qm::platform::VirtualClock clock(in.ConsumeIntegral<std::uint32_t>());
    CheckingSink sink;
    int replies = 0;
    StreamDecoder decoder(clock, sink, [&replies] { ++replies; });
    std::uint64_t sampleBytes = 0;

    while (in.remaining_bytes() > 0) {
        const auto step = in.ConsumeIntegral<std::uint8_t>();
        clock.advance(step & 0x7F);
        if (step & 0x80)
            decoder.IdleFlush();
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

        if (message->type() == kLinkSamples)
            sampleBytes += message->payloadLength();
        decoder.DispatchLinkMessage(*message);
        for (int c = 0; c < StreamDecoder::kChannels; ++c)
            FUZZ_CHECK(decoder.fill(c) >= 0 && decoder.fill(c) <= StreamDecoder::kBufferBytes);
        // Every sample handed on came from four bytes of some packet.
        FUZZ_CHECK(sink.samples <= sampleBytes / 4);
    }
    // QM_FUZZ_TRACE=1 prints what reached the view (for writing seeds).
    if (std::getenv("QM_FUZZ_TRACE"))
        std::fprintf(stderr, "samples %llu, run starts %d, figures %d, handle replies %d\n",
            static_cast<unsigned long long>(sink.samples), sink.runStarts, sink.figures, replies);
    return 0;
}
