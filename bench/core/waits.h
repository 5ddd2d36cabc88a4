#pragma once
// The bench program's two waits. DelayMs keeps the windows alive by handling
// pending events; WaitDays does not. Both run on the injected clock's steady
// scale (a change of the system time neither stretches nor cuts them), so
// tests drive them in virtual time. Whoever handles events through these
// waits holds the link's busy state meanwhile (see link_busy.h).
#include "bench/core/link_busy.h"
#include "platform/clock.h"
#include "platform/close_request.h"
#include "platform/event_pump.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace qm::bench {

class Waits {
public:
    Waits(platform::Clock& clock, platform::EventPump& pump, LinkBusy* busy = nullptr)
        : clock_(clock), guarded_(pump, busy)
    {
    }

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
    void setCloseRequest(platform::CloseRequest* request) { closeRequest_ = request; }
    bool closeRequested() const { return closeRequest_ != nullptr && closeRequest_->pending(); }
    // The program is closing (its main window was closed): whatever waits
    // now gives up, as on a termination signal.
    void requestClose()
    {
        if (closeRequest_ != nullptr)
            closeRequest_->request();
    }

    platform::Clock& clock() { return clock_; }
    // Handles pending events with the link marked busy.
    platform::EventPump& pump() { return guarded_; }

private:
    class GuardedPump final : public platform::EventPump {
    public:
        GuardedPump(platform::EventPump& inner, LinkBusy* busy) : inner_(inner), busy_(busy) {}
        void processEvents() override
        {
            if (busy_ == nullptr) {
                inner_.processEvents();
                return;
            }
            const LinkBusy::Scope scope(*busy_);
            inner_.processEvents();
        }

    private:
        platform::EventPump& inner_;
        LinkBusy* busy_;
    };

    platform::Clock& clock_;
    GuardedPump guarded_;
    platform::CloseRequest* closeRequest_ = nullptr;
};

constexpr double kOneMsInDays = 1.0 / 86400000.0;
constexpr double secondsToDays(double seconds) { return seconds / 86400.0; }

} // namespace qm::bench
