#pragma once
// Carries the process thread's calls to the main dialog onto the
// user-interface thread, in the order they were made. The worker thread never
// touches the widget itself.
//
// Calls are gathered in a pending list, and the user-interface thread is sent
// one queued call that plays everything gathered by then through the
// dialog's per-sample entry points: at the end of each process-thread batch
// (all the flushes of one wake-up), or at once for a call made outside a
// batch. Calls made while a hand-over is still on its way join it. So the
// window thread wakes at most once per batch, never once per sample.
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
        std::uint8_t speedClass = 0;
        int channel = 0;
        std::size_t first = 0; // Samples: range in the sample list
        std::size_t count = 0;
        EnobFigures figures {};
    };
    struct Pending {
        std::vector<Call> calls;
        std::vector<LiveSample> samples;
    };

    // Appends under the lock; outside a batch, sends the queued call when
    // none is on its way.
    template <typename Append>
    void Gather(Append append);
    // Under the lock: whether a hand-over is to be sent now (and marks it sent).
    bool TakeHandOverTurn();
    void SendHandOver();
    // On the user-interface thread: plays what was gathered.
    void Deliver();

    CDlgENOBView* view_;
    std::uint32_t handle_;
    std::mutex mutex_;
    Pending pending_;       // guarded by mutex_
    bool handOverSent_ = false; // guarded by mutex_
    bool inBatch_ = false;      // guarded by mutex_
    std::atomic<std::uint64_t> handOvers_ {0};
};

} // namespace qm::viewer
