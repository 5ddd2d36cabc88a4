#pragma once
// Bytes for the chip over the RS232 link leave here and only here, on the
// command's turn (see link_busy.h); the USB transport is the other way out.
#include "bench/core/chip_state.h"
#include "bench/core/link_busy.h"
#include "platform/serial_port.h"

#include <cstddef>
#include <cstdint>

namespace qm::bench {

inline constexpr char kStatusNoSerialPort[] = "No serial port open: command not sent";

// Bytes written, or -1 with nothing sent: a refused turn or no open port.
inline int SendChipBytes(const LinkTurn& turn, DevcRS232& link, const std::uint8_t* data, std::size_t size,
                         int timeoutMs)
{
    if (!turn || !serialLinkOpen(link))
        return -1;
    return link.Port->write(data, size, timeoutMs);
}

} // namespace qm::bench
