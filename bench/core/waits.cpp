#include "bench/core/waits.h"

#include <cmath>

namespace qm::bench {

void Waits::WaitDays(double span)
{
    // The span is counted on the steady millisecond scale.
    const double spanMs = span * 86400000.0;
    const std::int64_t start = clock_.nowMs();
    while (static_cast<double>(clock_.nowMs() - start) <= spanMs)
        clock_.idle();
}

void Waits::DelayMs(std::int32_t ms)
{
    const std::int64_t start = clock_.nowMs();
    for (;;) {
        guarded_.processEvents();
        if (clock_.nowMs() - start >= ms)
            return;
        clock_.idle();
    }
}

} // namespace qm::bench
