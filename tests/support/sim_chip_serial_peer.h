#pragma once
// The chip's end of the RS232 link, for tests: answers the 55 handshake with
// AA, a read frame [C0 A H n] with n memory bytes and a write frame
// [40 A H n data...] with AA. SyncedPeerPort puts it behind a real
// pseudo-terminal and lets it answer each write before the caller looks
// for the reply, so the link's waits can run in virtual time.
#include "platform/serial_port.h"
#include "tests/support/pty_pair.h"

#include <array>
#include <cstdint>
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

    int handshakes = 0;
    // Read and write frames as received (handshake bytes not included).
    std::vector<std::vector<std::uint8_t>> frames;

private:
    std::vector<std::uint8_t> pending_;
};

// A serial port that forwards to the pseudo-terminal slave, and after each
// write hands the bytes to the peer at the master end and waits until the
// peer's answer is queued for the slave.
class SyncedPeerPort final : public platform::SerialPort {
public:
    SyncedPeerPort(std::shared_ptr<platform::SerialPort> inner, PtyPair& pair, SimChipSerialPeer& peer)
        : inner_(std::move(inner)), pair_(pair), peer_(peer)
    {
    }

    bool configure(const platform::SerialSettings& s) override { return inner_->configure(s); }
    bool setDtr(bool on) override { return inner_->setDtr(on); }
    bool setRts(bool on) override { return inner_->setRts(on); }
    int write(const std::uint8_t* data, std::size_t size, int timeoutMs) override;
    int read(std::uint8_t* data, std::size_t size, int timeoutMs) override { return inner_->read(data, size, timeoutMs); }
    int bytesQueued() override { return inner_->bytesQueued(); }
    std::uint32_t takeLineErrors() override { return inner_->takeLineErrors(); }
    void purge() override { inner_->purge(); }
    int handle() const override { return inner_->handle(); }

private:
    std::shared_ptr<platform::SerialPort> inner_;
    PtyPair& pair_;
    SimChipSerialPeer& peer_;
};

} // namespace qm::test
