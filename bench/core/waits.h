#pragma once
// The bench program's two waits. DelayMs keeps the windows alive by handling
// pending events; WaitDays does not. Both run on the injected clock, so tests
// drive them in virtual time.
#include "platform/clock.h"
#include "platform/close_request.h"
#include "platform/event_pump.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace qm::bench {

class Waits {
public:
    Waits(platform::Clock& clock, platform::EventPump& pump) : clock_(clock), pump_(pump) {}

    // Busy wait until the clock has moved on by more than the span (in days).
    // False when a close request cut the wait short.
    bool WaitDays(double span);
    // Handle events at least once, then until at least ms milliseconds passed.
    // False when a close request cut the wait short.
    bool DelayMs(std::int32_t ms);

    // Polls `queued` (the bytes a port holds; nothing on a port error) until
    // it reports at least `count` bytes, `ms` passed since `startMs`, or a
    // close is requested. `reached` tells whether the count came in time.
    struct QueueWait {
        std::optional<int> queued;
        bool reached = false;
    };
    QueueWait WaitForQueued(const std::function<std::optional<int>()>& queued, int count, std::int64_t startMs,
        std::int64_t ms);

    // Every wait gives up once this request is pending.
    void setCloseRequest(const platform::CloseRequest* request) { closeRequest_ = request; }
    bool closeRequested() const { return closeRequest_ != nullptr && closeRequest_->pending(); }

    platform::Clock& clock() { return clock_; }
    platform::EventPump& pump() { return pump_; }

private:
    platform::Clock& clock_;
    platform::EventPump& pump_;
    const platform::CloseRequest* closeRequest_ = nullptr;
};

constexpr double kOneMsInDays = 1.0 / 86400000.0;
constexpr double secondsToDays(double seconds) { return seconds / 86400.0; }

} // namespace qm::bench
