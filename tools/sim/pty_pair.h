#pragma once
// A pseudo-terminal as a serial peer: the program (or the code under test)
// opens the slave path like a serial device, and a simulator plays the chip
// or instrument on the master side.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qm::tools {

class PtyPair {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The device path to hand to the program (/dev/pts/N).
    const std::string& slavePath() const { return slavePath_; }
    // The peer's end, non-blocking and raw.
    int masterFd() const { return masterFd_; }

    // Writes every byte to the peer's end, waiting up to timeoutMs for room.
    bool send(std::span<const std::uint8_t> bytes, int timeoutMs = 5000);
    bool send(const std::string& text, int timeoutMs = 5000);
    // Reads from the peer's end until `count` bytes came or timeoutMs passed.
    std::vector<std::uint8_t> receive(std::size_t count, int timeoutMs = 5000);
    // Bytes the program wrote that wait at the peer's end now.
    std::vector<std::uint8_t> receiveAvailable();

    // Waits until the program can see at least `count` bytes in its
    // input queue (data written to the master reaches the slave a moment later).
    bool waitUntilSlaveQueued(std::size_t count, int timeoutMs = 5000);

    // Simulates the device going away: the slave side sees a hang-up.
    void hangUp();

private:
    int masterFd_ = -1;
    int slaveHoldFd_ = -1; // keeps the pair alive and raw while nobody else has it open
    std::string slavePath_;
};

} // namespace qm::tools
