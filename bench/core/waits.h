#pragma once
// The bench program's two waits. DelayMs keeps the windows alive by handling
// pending events; WaitDays does not. Both run on the injected clock's steady
// scale (a change of the system time neither stretches nor cuts them), so
// tests drive them in virtual time. Whoever handles events through these
// waits holds the link's busy state meanwhile (see link_busy.h).
#include "bench/core/link/link_busy.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

#include <cstdint>

namespace qm::bench {

class Waits {
public:
    Waits(platform::Clock& clock, platform::EventPump& pump, LinkBusy* busy = nullptr)
        : clock_(clock), guarded_(pump, busy)
    {
    }

    // Busy wait until the clock has moved on by more than the span (in days).
    void WaitDays(double span);
    // Handle events at least once, then until at least ms milliseconds passed.
    void DelayMs(std::int32_t ms);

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
};

constexpr double kOneMsInDays = 1.0 / 86400000.0;
constexpr double secondsToDays(double seconds) { return seconds / 86400.0; }

} // namespace qm::bench
