#include "viewer/link/link_threads.h"

#include <algorithm>

namespace qm::viewer {

namespace {

enum class Wake { Stop, Signalled, TimedOut };

// Waits for a named object in slices, so that a stop request is seen within
// one slice whatever the limit.
template <typename TryTake>
Wake WaitSliced(const ManualResetEvent& stop, std::chrono::milliseconds limit, std::chrono::milliseconds slice,
    TryTake tryTake)
{
    using clock = std::chrono::steady_clock;
    if (stop.IsSet())
        return Wake::Stop;
    // Most of the time the object is there already: take it without reading
    // any clock.
    if (tryTake(std::chrono::milliseconds(0)))
        return Wake::Signalled;
    const auto deadline = clock::now() + limit;
    for (;;) {
        if (stop.IsSet())
            return Wake::Stop;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0)
            return tryTake(std::chrono::milliseconds(0)) ? Wake::Signalled : Wake::TimedOut;
        if (tryTake(std::min(left, slice)))
            return Wake::Signalled;
    }
}

} // namespace

LinkMessagePtr MakeClickMessage()
{
    auto m = NewLinkMessage(0);
    m->setType(kLinkClick);
    return m;
}

LinkMessagePtr MakeWindowHandleReply(std::uint32_t handle)
{
    auto m = NewLinkMessage(4);
    m->setType(kLinkWindowHandle);
    WriteLe32(m->payload(), handle);
    return m;
}

// ---- access thread ----

CThreadMapViewAccess::CThreadMapViewAccess(SharedMapping* mapping, NamedEvent* copyEvent, NamedEvent* emptyEvent,
    const LinkTimings& timings)
    : mapping_(mapping), copyEvent_(copyEvent), emptyEvent_(emptyEvent), timings_(timings)
{
}

CThreadMapViewAccess::~CThreadMapViewAccess()
{
    StopAndJoin();
    // Messages still queued are freed with the queue.
}

bool CThreadMapViewAccess::QueueMessage(LinkMessagePtr message)
{
    if (queue_.AddTail(std::move(message)))
        return true;
    overflowed_.fetch_add(1);
    return false;
}

void CThreadMapViewAccess::Run()
{
    for (;;) {
        const int hit = group_.WaitAny({&stop_, &queue_.event()}, std::chrono::milliseconds(-1));
        if (hit == 0)
            return;
        // A late wake finds nothing to send; waiting for the producer's
        // mapping then would take a grant no message uses.
        if (queue_.ClearEventIfEmpty())
            continue;
        if (emptyEvent_) {
            const Wake w = WaitSliced(stop_, timings_.emptyWait, timings_.stopCheck,
                [this](std::chrono::milliseconds t) { return emptyEvent_->Wait(t); });
            if (w == Wake::Stop)
                return;
            if (w == Wake::TimedOut) {
                // The producer has not read the last message yet: keep this
                // one queued and try again later.
                queue_.Resignal();
                if (stop_.Wait(timings_.retryPause))
                    return;
                continue;
            }
        }
        LinkMessagePtr message = queue_.RemoveHead();
        if (!message) {
            // The free mapping we were granted is still free: hand the grant back.
            if (emptyEvent_)
                emptyEvent_->Set();
            continue;
        }
        Write(*message);
    }
}

void CThreadMapViewAccess::Write(const LinkMessage& message)
{
    if (!mapping_ || !mapping_->WriteRecord(message)) {
        dropped_.fetch_add(1);
        if (emptyEvent_)
            emptyEvent_->Set(); // nothing usable was written, the mapping stays free
        return;
    }
    if (copyEvent_)
        copyEvent_->Set();
}

// ---- process thread ----

CThreadMapViewProcess::CThreadMapViewProcess(platform::Clock& clock, LinkSink& sink, CThreadMapViewAccess* access,
    const LinkTimings& timings)
    : sink_(sink), access_(access), timings_(timings), decoder_(clock, sink, [this] { ReplyWindowHandle(); })
{
}

CThreadMapViewProcess::~CThreadMapViewProcess()
{
    StopAndJoin();
}

bool CThreadMapViewProcess::QueueMessage(LinkMessagePtr message)
{
    if (message && message->type() == kLinkSamples)
        return queue_.AddTailQuietly(std::move(message));
    return queue_.AddTail(std::move(message));
}

void CThreadMapViewProcess::Run()
{
    for (;;) {
        const int hit = group_.WaitAny({&stop_, &queue_.event()}, timings_.processPoll);
        if (hit == 0)
            return;
        // Everything queued so far, in order, for one wake-up.
        std::deque<LinkMessagePtr> batch = queue_.RemoveAll();
        if (batch.empty()) {
            // The idle flush looks only after a whole poll without any message.
            if (hit == EventGroup::kTimedOut) {
                sink_.OnBatchBegin();
                decoder_.IdleFlush();
                sink_.OnBatchEnd();
            }
            continue;
        }
        batches_.fetch_add(1);
        sink_.OnBatchBegin();
        for (const LinkMessagePtr& message : batch)
            decoder_.DispatchLinkMessage(*message);
        sink_.OnBatchEnd();
        KeepSpares(batch);
    }
}

void CThreadMapViewProcess::KeepSpares(std::deque<LinkMessagePtr>& used)
{
    // Bounded by the bytes they hold, enough for the records of a whole
    // batch at the fastest stream, so that the receive thread allocates
    // nothing while the stream keeps its pace; and only ordinary sizes: a
    // rare huge record is freed.
    std::lock_guard lock(spareMutex_);
    for (LinkMessagePtr& m : used) {
        const std::size_t bytes = m->capacity();
        if (spareBytes_ + bytes > kMaxSpareBytes)
            break;
        if (bytes <= kMaxSpareRecordBytes) {
            spares_.push_back(std::move(m));
            spareBytes_ += bytes;
        }
    }
    spareCount_.store(spares_.size(), std::memory_order_relaxed);
}

void CThreadMapViewProcess::TakeSpares(std::vector<LinkMessagePtr>& into)
{
    // Most calls find none while a batch is being decoded: they take no lock.
    if (spareCount_.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard lock(spareMutex_);
    into.swap(spares_);
    spareBytes_ = 0;
    spareCount_.store(spares_.size(), std::memory_order_relaxed);
}

void CThreadMapViewProcess::ReplyWindowHandle()
{
    if (access_)
        access_->QueueMessage(MakeWindowHandleReply(sink_.WindowHandle()));
}

// ---- receive thread ----

CThreadMapViewReceive::CThreadMapViewReceive(SharedMapping* mapping, NamedMutex* mutex, NamedEvent* copyEvent,
    NamedEvent* emptyEvent, CThreadMapViewProcess& process, const LinkTimings& timings)
    : mapping_(mapping), mutex_(mutex), copyEvent_(copyEvent), emptyEvent_(emptyEvent), process_(process),
      timings_(timings)
{
}

CThreadMapViewReceive::~CThreadMapViewReceive()
{
    StopAndJoin();
}

void CThreadMapViewReceive::Run()
{
    for (;;) {
        if (!copyEvent_) {
            // Nothing will ever announce a message: just stay stoppable.
            if (stop_.Wait(timings_.receivePoll))
                return;
            continue;
        }
        const Wake w = WaitSliced(stop_, timings_.receivePoll, timings_.stopCheck,
            [this](std::chrono::milliseconds t) { return copyEvent_->Wait(t); });
        if (w == Wake::Stop)
            return;
        if (w == Wake::TimedOut)
            continue;
        copyEvent_->Reset();
        if (mutex_) {
            const Wake m = WaitSliced(stop_, timings_.mutexWait, timings_.stopCheck,
                [this](std::chrono::milliseconds t) { return mutex_->Lock(t); });
            if (m == Wake::Stop)
                return;
            if (m == Wake::TimedOut) {
                // The producer still holds the record: take it later.
                retried_.fetch_add(1);
                copyEvent_->Set();
                if (stop_.Wait(timings_.retryPause))
                    return;
                continue;
            }
        }
        LinkMessagePtr message = TakeRecord();
        if (mutex_)
            mutex_->Unlock();
        if (message)
            process_.QueueMessage(std::move(message));
        // Last, so that this thread goes straight back to waiting once the
        // producer is woken, and the two take turns like a bare handshake.
        if (emptyEvent_)
            emptyEvent_->Set();
    }
}

LinkMessagePtr CThreadMapViewReceive::TakeRecord()
{
    if (!mapping_)
        return nullptr;
    if (spares_.empty())
        process_.TakeSpares(spares_);
    LinkMessagePtr reuse;
    if (!spares_.empty()) {
        reuse = std::move(spares_.back());
        spares_.pop_back();
    }
    LinkMessagePtr message = mapping_->ReadRecord(std::move(reuse));
    if (!message) {
        dropped_.fetch_add(1);
        return nullptr;
    }
    received_.fetch_add(1);
    return message;
}

} // namespace qm::viewer
