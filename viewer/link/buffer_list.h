#pragma once
// A queue of link messages between threads, with an event that is set exactly
// while the queue holds messages. The queue owns the messages in it; whoever
// removes one owns it from then on.
#include "viewer/link/link_message.h"
#include "viewer/link/local_event.h"

#include <cstddef>
#include <deque>
#include <mutex>

namespace qm::viewer {

class CBufferList {
public:
    // The event joins `group`, so the consumer can wait for it together with
    // its stop event.
    explicit CBufferList(EventGroup& group) : event_(group) {}
    CBufferList(const CBufferList&) = delete;
    CBufferList& operator=(const CBufferList&) = delete;

    // False (message freed, event untouched) when the list cannot grow.
    bool AddTail(LinkMessagePtr message);
    // Null when empty.
    LinkMessagePtr RemoveHead();
    std::size_t size() const;

    const ManualResetEvent& event() const { return event_; }
    // Sets the event again without adding (a consumer that could not deliver
    // the head yet and wants to be woken for it later).
    void Resignal() { event_.Set(); }
    // Clears the event when the list is empty (a consumer woken late, after
    // the items it was woken for were taken); true when it was empty.
    bool ClearEventIfEmpty();

private:
    mutable std::mutex mutex_;
    std::deque<LinkMessagePtr> items_;
    ManualResetEvent event_;
};

} // namespace qm::viewer
