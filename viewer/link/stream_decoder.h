#pragma once
// Turns the producer's sample packets, each stamped only with the millisecond
// it was sent, into single samples with 100-microsecond time stamps counted
// from the run start. Each channel collects at least 50 ms of packets, then
// spreads them evenly over the time since its previous flush. Runs on one
// thread; nothing is allocated while decoding.
#include "platform/clock.h"
#include "viewer/objects/link_message.h"
#include "viewer/link/link_sink.h"

#include <array>
#include <cstdint>
#include <functional>

namespace qm::viewer {

class StreamDecoder {
public:
    static constexpr int kChannels = 5;
    static constexpr int kBufferBytes = 2000;
    static constexpr std::uint32_t kCollectMs = 50;
    static constexpr std::uint32_t kIdleFlushMs = 70;
    static constexpr std::uint8_t kIdleFlushFromClass = 7;

    // `replyWindowHandle` queues the answer to a window-handle request.
    StreamDecoder(platform::Clock& clock, LinkSink& sink, std::function<void()> replyWindowHandle);

    void DispatchLinkMessage(const LinkMessage& message);
    void IdleFlush();

    std::uint8_t speedClass() const { return speedClass_; }
    int fill(int channel) const { return fill_[channel]; }
    bool started() const { return started_; }

private:
    std::uint32_t Now() const;
    void StartRun(std::uint8_t speedClass);
    void DecodeSamples(const std::uint8_t* payload, std::uint16_t length, std::uint8_t channel, std::uint32_t time);
    void FlushChannel(int channel, std::uint32_t endTime);

    platform::Clock& clock_;
    LinkSink& sink_;
    std::function<void()> replyWindowHandle_;

    bool started_ = false;
    std::uint32_t baseTime_ = 0;
    std::array<std::uint32_t, kChannels> lastFlush_ {};
    std::array<std::int32_t, kChannels> fill_ {};
    std::array<std::array<std::uint8_t, kBufferBytes>, kChannels> buffer_ {};
    std::uint8_t speedClass_ = 0;
    std::array<LiveSample, kBufferBytes / 4> burst_ {}; // one flush, reused
};

// Time stamps of n samples spread over `span` after `start` (100-us units,
// wrapping): sample i gets start + i * (span div n) plus the remainder units
// handed out so far by the pattern; the last gets exactly start + span.
void SpreadStamps(std::uint32_t start, std::uint32_t span, std::uint32_t n, std::uint32_t* stamps);

} // namespace qm::viewer
