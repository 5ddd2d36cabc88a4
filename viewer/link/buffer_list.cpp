#include "viewer/link/buffer_list.h"

#include <new>

namespace qm::viewer {

bool CBufferList::Append(LinkMessagePtr message)
{
    if (!message)
        return false;
    std::lock_guard lock(mutex_);
    if (capacity_ != 0 && items_.size() >= capacity_)
        return false;
    try {
        items_.push_back(std::move(message));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CBufferList::AddTail(LinkMessagePtr message)
{
    if (!Append(std::move(message)))
        return false;
    // Set after the lock is left: a consumer may wake and find the list
    // already emptied by an earlier wake, which it treats as nothing to do.
    event_.Set();
    return true;
}

bool CBufferList::AddTailQuietly(LinkMessagePtr message)
{
    return Append(std::move(message));
}

std::deque<LinkMessagePtr> CBufferList::RemoveAll()
{
    std::deque<LinkMessagePtr> all;
    std::lock_guard lock(mutex_);
    all.swap(items_);
    event_.Reset();
    return all;
}

LinkMessagePtr CBufferList::RemoveHead()
{
    std::lock_guard lock(mutex_);
    LinkMessagePtr head;
    if (!items_.empty()) {
        head = std::move(items_.front());
        items_.pop_front();
    }
    if (items_.empty())
        event_.Reset();
    else
        event_.Set();
    return head;
}

bool CBufferList::ClearEventIfEmpty()
{
    std::lock_guard lock(mutex_);
    if (!items_.empty())
        return false;
    event_.Reset();
    return true;
}

std::size_t CBufferList::size() const
{
    std::lock_guard lock(mutex_);
    return items_.size();
}

} // namespace qm::viewer
