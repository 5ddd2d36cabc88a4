#pragma once
#include "tools/sim/pty_pair.h"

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

// Runs a simulated peer on its own thread: every chunk the code under test
// writes is logged and handed to the handler, which may answer with send().
class PtyPeer {
public:
    using Handler = std::function<void(PtyPeer& peer, std::span<const std::uint8_t> bytes)>;

    PtyPeer(tools::PtyPair& pair, Handler handler);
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

    tools::PtyPair& pair_;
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
