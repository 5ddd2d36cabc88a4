#pragma once
// The three link threads: receive (producer mapping to the process queue),
// process (decodes and feeds the main view) and access (viewer messages into
// the viewer-side mapping). Each named object may be missing; a thread then
// does what it can without it and stays stoppable.
#include "platform/clock.h"
#include "viewer/link/buffer_list.h"
#include "viewer/link/link_sink.h"
#include "viewer/link/link_timings.h"
#include "viewer/objects/named_objects.h"
#include "viewer/link/stream_decoder.h"
#include "viewer/link/worker_thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qm::viewer {

class CThreadMapViewAccess final : public CWorkerThread {
public:
    CThreadMapViewAccess(SharedMapping* mapping, NamedEvent* copyEvent, NamedEvent* emptyEvent,
        const LinkTimings& timings);
    ~CThreadMapViewAccess() override;

    // Messages wait here while the producer does not free its mapping; at
    // most kQueueLimit of them, later ones are dropped (and counted), so a
    // producer that asks and never reads cannot make the viewer grow.
    static constexpr std::size_t kQueueLimit = 1024;

    bool QueueMessage(LinkMessagePtr message);
    std::size_t queued() const { return queue_.size(); }
    // Messages that could not be written (too long for the mapping, or no mapping).
    std::uint64_t dropped() const { return dropped_.load(); }
    // Messages dropped because kQueueLimit were already waiting.
    std::uint64_t overflowed() const { return overflowed_.load(); }

protected:
    void Run() override;
    void RequestStop() override { stop_.Set(); }
    const char* ThreadName() const override { return "link access"; }

private:
    void Write(const LinkMessage& message);

    SharedMapping* mapping_;
    NamedEvent* copyEvent_;
    NamedEvent* emptyEvent_;
    LinkTimings timings_;
    EventGroup group_;
    ManualResetEvent stop_ {group_};
    CBufferList queue_ {group_, kQueueLimit};
    std::atomic<std::uint64_t> dropped_ {0};
    std::atomic<std::uint64_t> overflowed_ {0};
};

class CThreadMapViewProcess final : public CWorkerThread {
public:
    // Replies to window-handle requests go to `access` (may be null).
    CThreadMapViewProcess(platform::Clock& clock, LinkSink& sink, CThreadMapViewAccess* access,
        const LinkTimings& timings);
    ~CThreadMapViewProcess() override;

    // Sample messages are queued without waking the thread: the decoder holds
    // samples for 50 ms anyway, so they wait for the thread's next 10 ms
    // look (or the next other message) and are taken in one batch. Every
    // other message wakes it at once.
    bool QueueMessage(LinkMessagePtr message);
    std::size_t queued() const { return queue_.size(); }
    // Whether something queued has asked to wake the thread.
    bool wakeUpPending() const { return queue_.event().IsSet(); }
    // Wake-ups that found messages to decode (each takes all that are queued).
    std::uint64_t batches() const { return batches_.load(); }
    // Messages decoded already, handed back for the receive thread to fill
    // again, so that a steady stream allocates nothing. Swaps them into `into`.
    void TakeSpares(std::vector<LinkMessagePtr>& into);
    // What the spares may hold in all, and the largest record kept as one.
    static constexpr std::size_t kMaxSpareBytes = std::size_t {4} << 20;
    static constexpr std::size_t kMaxSpareRecordBytes = kLinkHeaderSize + 4096;

protected:
    void Run() override;
    void RequestStop() override { stop_.Set(); }
    const char* ThreadName() const override { return "link process"; }

private:
    void ReplyWindowHandle();
    void KeepSpares(std::deque<LinkMessagePtr>& used);

    LinkSink& sink_;
    CThreadMapViewAccess* access_;
    LinkTimings timings_;
    EventGroup group_;
    ManualResetEvent stop_ {group_};
    CBufferList queue_ {group_};
    StreamDecoder decoder_;
    std::atomic<std::uint64_t> batches_ {0};
    std::mutex spareMutex_;
    std::vector<LinkMessagePtr> spares_; // guarded by spareMutex_
    std::size_t spareBytes_ = 0;         // guarded by spareMutex_: their capacities
    std::atomic<std::size_t> spareCount_ {0}; // spares_.size(), read without the lock
};

class CThreadMapViewReceive final : public CWorkerThread {
public:
    CThreadMapViewReceive(SharedMapping* mapping, NamedMutex* mutex, NamedEvent* copyEvent, NamedEvent* emptyEvent,
        CThreadMapViewProcess& process, const LinkTimings& timings);
    ~CThreadMapViewReceive() override;

    std::uint64_t received() const { return received_.load(); }
    // Records whose length field does not fit the mapping.
    std::uint64_t dropped() const { return dropped_.load(); }
    // Announced records put back because the producer held the mutex too long.
    std::uint64_t retried() const { return retried_.load(); }

protected:
    void Run() override;
    void RequestStop() override { stop_.Set(); }
    const char* ThreadName() const override { return "link receive"; }

private:
    LinkMessagePtr TakeRecord();

    SharedMapping* mapping_;
    NamedMutex* mutex_;
    NamedEvent* copyEvent_;
    NamedEvent* emptyEvent_;
    CThreadMapViewProcess& process_;
    std::vector<LinkMessagePtr> spares_; // from the process thread, to fill again
    LinkTimings timings_;
    EventGroup group_;
    ManualResetEvent stop_ {group_};
    std::atomic<std::uint64_t> received_ {0};
    std::atomic<std::uint64_t> dropped_ {0};
    std::atomic<std::uint64_t> retried_ {0};
};

// A type 5 message: a left mouse press in a plot.
LinkMessagePtr MakeClickMessage();
// A type 6 reply carrying the main window's id.
LinkMessagePtr MakeWindowHandleReply(std::uint32_t handle);

} // namespace qm::viewer
