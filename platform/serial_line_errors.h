#pragma once
// The line-error word of a serial port from the driver's error counters: a
// bit is set for every counter that moved since the previous look.
#include <cstdint>

namespace qm::platform {

struct LineErrorCounts {
    std::int64_t rxOverflow = 0; // input buffer overflowed
    std::int64_t overrun = 0;    // the UART lost a character
    std::int64_t parity = 0;
    std::int64_t frame = 0;
    std::int64_t breaks = 0;
};

std::uint32_t lineErrorWord(const LineErrorCounts& before, const LineErrorCounts& after);

} // namespace qm::platform
