/*
 * Implements the waits on the injected clock. WaitDays and WaitForQueued poll without handling
 * events, while DelayMs handles events through the guarded pump on each round. All three check the
 * close request on each round and call the clock's idle between checks.
 */
#include "bench/core/waits.h"

#include <cmath>

namespace qm::bench {

bool Waits::WaitDays(double span)
{
    // The span is counted on the steady millisecond scale.
    const double spanMs = span * 86400000.0;
    const std::int64_t start = clock_.nowMs();
    // Because of <= the wait lasts longer than the span; a zero span still runs until the clock
    // moves at least one millisecond.
    while (static_cast<double>(clock_.nowMs() - start) <= spanMs) {
        if (closeRequested())
            return false;
        clock_.idle();
    }
    return true;
}

bool Waits::DelayMs(std::int32_t ms)
{
    const std::int64_t start = clock_.nowMs();
    for (;;) {
        // Events are handled before the first time check, so even DelayMs(0) handles them once.
        guarded_.processEvents();
        if (closeRequested())
            return false;
        if (clock_.nowMs() - start >= ms)
            return true;
        clock_.idle();
    }
}

Waits::QueueWait Waits::WaitForQueued(const std::function<std::optional<int>()>& queued, int count,
    std::int64_t startMs, std::int64_t ms)
{
    for (;;) {
        // The queue is read before the deadline is checked, so even a zero ms polls once, and a
        // count already present counts as reached.
        QueueWait result{queued(), false};
        if (result.queued && *result.queued >= count) {
            result.reached = true;
            return result;
        }
        if (closeRequested() || clock_.nowMs() - startMs >= ms)
            return result;
        clock_.idle();
    }
}

} // namespace qm::bench
