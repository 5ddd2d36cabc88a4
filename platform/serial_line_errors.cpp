#include "platform/serial_line_errors.h"

#include "platform/serial_port.h"

namespace qm::platform {

std::uint32_t lineErrorWord(const LineErrorCounts& before, const LineErrorCounts& after)
{
    // Counters only grow, but they wrap and restart when the driver resets
    // them: any change counts.
    std::uint32_t word = 0;
    if (after.rxOverflow != before.rxOverflow)
        word |= kLineErrorRxOverflow;
    if (after.overrun != before.overrun)
        word |= kLineErrorOverrun;
    if (after.parity != before.parity)
        word |= kLineErrorParity;
    if (after.frame != before.frame)
        word |= kLineErrorFrame;
    if (after.breaks != before.breaks)
        word |= kLineErrorBreak;
    return word;
}

} // namespace qm::platform
