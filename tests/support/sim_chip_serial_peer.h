#pragma once
// The chip's end of the RS232 link, for tests: answers the 55 handshake with
// AA, a read frame [C0 A H n] with n memory bytes and a write frame
// [40 A H n data...] with AA. SyncedPeerPort puts it behind a real
// pseudo-terminal and lets it answer each write before the caller looks
// for the reply, so the link's waits can run in virtual time.
#include "platform/serial_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/synced_pty_port.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace qm::test {

class SimChipSerialPeer {
public:
    // Bytes in from the link; returns what the chip sends back.
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes);

    std::array<std::uint8_t, 1024> memory{};
    // The first `refusedHandshakes` handshakes are answered with 55, not AA.
    int refusedHandshakes = 0;
    // Read frames get no answer.
    bool silentToReads = false;
    // Read frames get only this many bytes (when not negative).
    int shortReply = -1;
    // Byte that acknowledges a write frame.
    std::uint8_t writeAck = 0xAA;
    // The chip has gone (unplugged, powered off): nothing is answered, and
    // the bytes that still arrive are only counted.
    bool vanished = false;
    std::size_t bytesWhileVanished = 0;
    // The converter's stream: with adcWave set, the count query 81 answers
    // the bytes of recordsPerPoll fresh records and [82 n] sends n of them,
    // three bytes a record, low byte first.
    std::function<std::int32_t(std::uint64_t)> adcWave;
    int recordsPerPoll = 10;
    std::uint64_t conversions = 0;

    int handshakes = 0;
    // Read and write frames as received (handshake bytes not included).
    std::vector<std::vector<std::uint8_t>> frames;

private:
    std::vector<std::uint8_t> pending_;
    std::vector<std::uint8_t> stream_;
};

// The pseudo-terminal port whose peer is this simulator.
class SyncedPeerPort final : public SyncedPtyPort {
public:
    SyncedPeerPort(std::shared_ptr<platform::SerialPort> inner, PtyPair& pair, SimChipSerialPeer& peer)
        : SyncedPtyPort(std::move(inner), pair, [&peer](std::span<const std::uint8_t> bytes) { return peer.feed(bytes); })
    {
    }
};

} // namespace qm::test
