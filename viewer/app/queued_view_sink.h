#pragma once
// Carries the process thread's calls to the main dialog onto the
// user-interface thread, in the order they were made. The worker thread never
// touches the widget itself.
//
// Calls are gathered in a pending list, and the user-interface thread is sent
// one queued call that plays everything gathered by then: at the end of each
// process-thread batch (all the flushes of one wake-up), or at once for a
// call made outside a batch. Calls made while a hand-over is still on its way
// join it. Inside a batch the calls are gathered without any lock and join
// the pending list in one go at its end. On the window thread, consecutive
// flushes reach the dialog as one hand-over of samples, so the window thread
// wakes at most once per batch and its consumers take each hand-over whole.
//
// Every call but the delivery comes from one thread at a time (the process
// thread).
#include "viewer/dialogs/fill_later_allocator.h"
#include "viewer/link/link_sink.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qm::viewer {

class CDlgENOBView;

class QueuedViewSink final : public LinkSink {
public:
    // Construct on the user-interface thread: reads the window's native id.
    explicit QueuedViewSink(CDlgENOBView* view);

    void OnLiveSample(std::int32_t value, std::int32_t time, int channel) override;
    void OnLiveSamples(int channel, std::span<const LiveSample> samples) override;
    // Room in the batch being gathered; none outside a batch.
    LiveSample* ReserveLiveSamples(int channel, std::size_t count) override;
    void OnBatchBegin() override;
    void OnBatchEnd() override;
    void OnRunStart(std::uint8_t speedClass) override;
    void OnRunEnd() override;
    void SetFigures(const EnobFigures& figures) override;
    std::uint32_t WindowHandle() const override { return handle_; }

    // Queued calls sent to the user-interface thread so far.
    std::uint64_t handOvers() const { return handOvers_.load(std::memory_order_relaxed); }

private:
    enum class Kind : std::uint8_t { Samples, RunStart, RunEnd, Figures };
    struct Call {
        Kind kind;
        std::uint8_t speedClass = 0; // RunStart
        int channel = 0;             // Samples: the channel and how many of
        std::size_t count = 0;       // the calls' samples, in order
    };
    struct Calls {
        std::vector<Call> calls;
        // Grown by the room given to the decoder, which writes every sample.
        std::vector<LiveSample, FillLaterAllocator<LiveSample>> samples;
        std::vector<EnobFigures> figures; // one per Figures call, in order
        bool empty() const { return calls.empty(); }
        void clear();
        std::size_t capacity() const;
        void AppendFrom(const Calls& other);
    };

    // Records one call: straight into the batch being gathered, or, outside
    // a batch, into the pending list (and sends it when none is on its way).
    template <typename Add>
    void Gather(Add add);
    // Under the lock: whether a hand-over is to be sent now (and marks it sent).
    bool TakeHandOverTurn();
    void SendHandOver();
    // On the user-interface thread: plays what was gathered.
    void Deliver();

    CDlgENOBView* view_;
    std::uint32_t handle_;
    bool inBatch_ = false; // the calling thread's own
    Calls batch_;          // the calling thread's own: the batch being gathered
    std::mutex mutex_;
    Calls pending_;             // guarded by mutex_
    Calls spare_;               // guarded by mutex_: emptied lists kept for reuse
    bool handOverSent_ = false; // guarded by mutex_
    std::vector<LiveRun> runs_; // user-interface thread only
    std::atomic<std::uint64_t> handOvers_ {0};
};

} // namespace qm::viewer
