#pragma once
// In-process manual-reset events that one thread can wait on together: all
// events of a group share one lock and one condition, so a wait for "any of"
// them needs no polling.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>

namespace qm::viewer {

class ManualResetEvent;

class EventGroup {
public:
    static constexpr int kTimedOut = -1;

    EventGroup() = default;
    EventGroup(const EventGroup&) = delete;
    EventGroup& operator=(const EventGroup&) = delete;

    // Index in `events` of the first one that is set, or kTimedOut. A negative
    // timeout waits without limit.
    int WaitAny(std::initializer_list<const ManualResetEvent*> events, std::chrono::milliseconds timeout);

private:
    friend class ManualResetEvent;
    std::mutex mutex_;
    std::condition_variable changed_;
};

class ManualResetEvent {
public:
    explicit ManualResetEvent(EventGroup& group) : group_(group) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    // Reads without taking the group's lock: a loop may look at its stop
    // event on every turn at no cost.
    bool IsSet() const { return set_.load(std::memory_order_acquire); }
    // True when set within the timeout.
    bool Wait(std::chrono::milliseconds timeout) const;

    // For callers that already hold the group's lock (the buffer list sets or
    // resets its event while its own list lock is held).
    EventGroup& group() const { return group_; }

private:
    friend class EventGroup;
    EventGroup& group_;
    std::atomic<bool> set_ {false}; // changed under group_.mutex_, so waiters see every change
};

} // namespace qm::viewer
