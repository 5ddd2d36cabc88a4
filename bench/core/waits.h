#pragma once
// The bench program's two waits. DelayMs keeps the windows alive by handling
// pending events; WaitDays does not. Both run on the injected clock, so tests
// drive them in virtual time.
#include "platform/clock.h"
#include "platform/event_pump.h"

#include <cstdint>

namespace qm::bench {

class Waits {
public:
    Waits(platform::Clock& clock, platform::EventPump& pump) : clock_(clock), pump_(pump) {}

    // Busy wait until the clock has moved on by more than the span (in days).
    void WaitDays(double span);
    // Handle events at least once, then until at least ms milliseconds passed.
    void DelayMs(std::int32_t ms);

    platform::Clock& clock() { return clock_; }
    platform::EventPump& pump() { return pump_; }

private:
    platform::Clock& clock_;
    platform::EventPump& pump_;
};

constexpr double kOneMsInDays = 1.0 / 86400000.0;
constexpr double secondsToDays(double seconds) { return seconds / 86400.0; }

} // namespace qm::bench
