#pragma once
// A request to end the program (a termination signal, a desktop logout).
// Long waits look at it between two looks at the clock and give up, so that
// a close is honoured within a fraction of a second whatever is running.
// request() only stores into a lock-free atomic, so a signal handler may
// call it.
#include <atomic>

namespace qm::platform {

class CloseRequest {
public:
    static_assert(std::atomic<bool>::is_always_lock_free);

    bool pending() const { return flag_.load(std::memory_order_relaxed); }
    void request() { flag_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> flag_{false};
};

} // namespace qm::platform
