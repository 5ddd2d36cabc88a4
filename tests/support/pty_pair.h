#pragma once
// Pseudo-terminals as serial peers for tests: the code under test opens the
// slave path like a serial device, and the test plays the instrument or chip
// on the master side, either directly or through a PtyPeer thread.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class PtyPair {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The device path to hand to the code under test (/dev/pts/N).
    const std::string& slavePath() const { return slavePath_; }
    // The peer's end, non-blocking and raw.
    int masterFd() const { return masterFd_; }

    // Writes every byte to the peer's end, waiting up to timeoutMs for room.
    bool send(std::span<const std::uint8_t> bytes, int timeoutMs = 5000);
    bool send(const std::string& text, int timeoutMs = 5000);
    // Reads from the peer's end until `count` bytes came or timeoutMs passed.
    std::vector<std::uint8_t> receive(std::size_t count, int timeoutMs = 5000);
    // Bytes the code under test wrote that wait at the peer's end now.
    std::vector<std::uint8_t> receiveAvailable();

    // Waits until the code under test can see at least `count` bytes in its
    // input queue (data written to the master reaches the slave a moment later).
    bool waitUntilSlaveQueued(std::size_t count, int timeoutMs = 5000);

    // Simulates the device going away: the slave side sees a hang-up.
    void hangUp();

private:
    int masterFd_ = -1;
    int slaveHoldFd_ = -1; // keeps the pair alive and raw while nobody else has it open
    std::string slavePath_;
};

// Runs a simulated peer on its own thread: every chunk the code under test
// writes is logged and handed to the handler, which may answer with send().
class PtyPeer {
public:
    using Handler = std::function<void(PtyPeer& peer, std::span<const std::uint8_t> bytes)>;

    PtyPeer(PtyPair& pair, Handler handler);
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    // Safe from the handler and from the test thread.
    bool send(std::span<const std::uint8_t> bytes);
    bool send(const std::string& text);

    // Everything received so far, in order.
    std::vector<std::uint8_t> received() const;
    // Waits until at least `count` bytes were received in total.
    bool waitForReceived(std::size_t count, int timeoutMs = 5000) const;

    // Stops and joins the thread; called by the destructor.
    void stop();

private:
    void run();

    PtyPair& pair_;
    Handler handler_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex sendMutex_;
    mutable std::mutex logMutex_;
    mutable std::condition_variable logChanged_;
    std::vector<std::uint8_t> log_;
    std::thread thread_;
};

} // namespace qm::test
