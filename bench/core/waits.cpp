#include "bench/core/waits.h"

namespace qm::bench {

void Waits::WaitDays(double span)
{
    const double start = clock_.nowDays();
    while (clock_.nowDays() - start <= span)
        clock_.idle();
}

void Waits::DelayMs(std::int32_t ms)
{
    const std::int64_t start = clock_.nowMs();
    for (;;) {
        pump_.processEvents();
        if (clock_.nowMs() - start >= ms)
            return;
        clock_.idle();
    }
}

} // namespace qm::bench
