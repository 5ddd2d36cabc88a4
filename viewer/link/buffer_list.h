#pragma once
// A queue of link messages between threads, with an event that is set while
// the queue holds messages added with AddTail. The queue owns the messages in
// it; whoever removes one owns it from then on.
#include "viewer/objects/link_message.h"
#include "viewer/link/local_event.h"

#include <cstddef>
#include <deque>
#include <mutex>

namespace qm::viewer {

class CBufferList {
public:
    // The event joins `group`, so the consumer can wait for it together with
    // its stop event. A list with a capacity refuses messages once it holds
    // that many (0: no limit).
    explicit CBufferList(EventGroup& group, std::size_t capacity = 0) : capacity_(capacity), event_(group) {}
    CBufferList(const CBufferList&) = delete;
    CBufferList& operator=(const CBufferList&) = delete;

    // False (message freed, event untouched) when the list is full or cannot grow.
    bool AddTail(LinkMessagePtr message);
    // Appends without setting the event, for a consumer that looks at the
    // queue on its own time-outs anyway: it takes the message then, or with
    // the next one that sets the event, without a wake-up of its own.
    bool AddTailQuietly(LinkMessagePtr message);
    // Null when empty.
    LinkMessagePtr RemoveHead();
    // Everything queued, in order; clears the event.
    std::deque<LinkMessagePtr> RemoveAll();
    std::size_t size() const;

    const ManualResetEvent& event() const { return event_; }
    // Sets the event again without adding (a consumer that could not deliver
    // the head yet and wants to be woken for it later).
    void Resignal() { event_.Set(); }
    // Clears the event when the list is empty (a consumer woken late, after
    // the items it was woken for were taken); true when it was empty.
    bool ClearEventIfEmpty();

private:
    bool Append(LinkMessagePtr message);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<LinkMessagePtr> items_;
    ManualResetEvent event_;
};

} // namespace qm::viewer
