/*
 * feed appends its bytes to pending_ and consumes complete frames from the front, collecting the
 * chip's answers. An incomplete read or write frame stays pending until a later call completes it.
 * A 0x55 handshake is answered with 0x55 while refusals remain and with 0xAA afterwards. Any other
 * byte that starts neither a read nor a write frame is dropped.
 */
#include "tests/support/sim_chip_serial_peer.h"

namespace qm::test {

std::vector<std::uint8_t> SimChipSerialPeer::feed(std::span<const std::uint8_t> bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<std::uint8_t> reply;
    for (;;) {
        if (pending_.empty())
            return reply;
        const std::uint8_t head = pending_[0];
        if (head == 0x55) {
            ++handshakes;
            pending_.erase(pending_.begin());
            reply.push_back(refusedHandshakes > 0 ? 0x55 : 0xAA);
            if (refusedHandshakes > 0)
                --refusedHandshakes;
            continue;
        }
        if (head != 0xC0 && head != 0x40) {
            pending_.erase(pending_.begin()); // noise: dropped
            continue;
        }
        if (pending_.size() < 4)
            return reply;
        // The address is little-endian and wraps: bytes 01 04 give 0x0401 = 1025, which becomes 1.
        const std::size_t address = (pending_[1] | (pending_[2] << 8)) % memory.size();
        const std::size_t count = pending_[3];
        if (head == 0xC0) {
            // Read frames are logged even when they get no answer.
            frames.emplace_back(pending_.begin(), pending_.begin() + 4);
            pending_.erase(pending_.begin(), pending_.begin() + 4);
            if (silentToReads)
                continue;
            // A shortReply of 0 sends nothing, and any positive value replaces the requested
            // count.
            const std::size_t n = shortReply >= 0 ? static_cast<std::size_t>(shortReply) : count;
            for (std::size_t k = 0; k < n; ++k)
                reply.push_back(memory[(address + k) % memory.size()]);
            continue;
        }
        // A write frame waits for all its data: [40 00 00 03 a b c] needs 7 bytes.
        if (pending_.size() < 4 + count)
            return reply;
        frames.emplace_back(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(4 + count));
        for (std::size_t k = 0; k < count; ++k)
            memory[(address + k) % memory.size()] = pending_[4 + k];
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(4 + count));
        reply.push_back(writeAck);
    }
}

} // namespace qm::test
