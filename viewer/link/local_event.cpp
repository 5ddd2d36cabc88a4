/*
 * Lets one thread wait for whichever of several manual-reset events is set first. All events in a
 * group share the group's mutex and condition variable. Set and Reset change a flag under that
 * mutex, and WaitAny tests the flags under it too, so a Set cannot fall between a waiter's check
 * and its sleep. Wait is WaitAny over a single event.
 */
#include "viewer/link/local_event.h"

namespace qm::viewer {

int EventGroup::WaitAny(std::initializer_list<const ManualResetEvent*> events, std::chrono::milliseconds timeout)
{
    // Events are tested in list order, so WaitAny({a, b}) with both set returns 0 and with only b
    // set returns 1.
    auto firstSet = [&]() {
        int index = 0;
        for (const ManualResetEvent* e : events) {
            if (e->set_.load(std::memory_order_relaxed))
                return index;
            ++index;
        }
        return kTimedOut;
    };
    std::unique_lock lock(mutex_);
    // An event that is already set returns at once, without touching the condition variable.
    int hit = firstSet();
    if (hit != kTimedOut)
        return hit;
    if (timeout.count() < 0) {
        changed_.wait(lock, [&] { return (hit = firstSet()) != kTimedOut; });
        return hit;
    }
    changed_.wait_for(lock, timeout, [&] { return (hit = firstSet()) != kTimedOut; });
    return hit;
}

void ManualResetEvent::Set()
{
    bool wasSet;
    {
        std::lock_guard lock(group_.mutex_);
        wasSet = set_.exchange(true, std::memory_order_acq_rel);
    }
    // Nobody can be waiting for an event that was set already.
    if (!wasSet)
        group_.changed_.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard lock(group_.mutex_);
    set_.store(false, std::memory_order_release);
}

bool ManualResetEvent::Wait(std::chrono::milliseconds timeout) const
{
    return group_.WaitAny({this}, timeout) == 0;
}

} // namespace qm::viewer
