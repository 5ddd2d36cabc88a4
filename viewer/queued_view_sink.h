#pragma once
// Carries the process thread's calls to the main dialog onto the
// user-interface thread, in the order they were made. The worker thread never
// touches the widget itself.
//
// Calls are gathered in a pending list; the user-interface thread is sent one
// queued call when the list goes from empty to non-empty, and that call plays
// everything gathered by then through the dialog's per-sample entry points.
// So a decoder flush costs at most one hand-over (flushes made while one is
// still pending join it), never one per sample.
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

    // Appends under the lock; sends the queued call when none is on its way.
    template <typename Append>
    void Gather(Append append);
    // On the user-interface thread: plays what was gathered.
    void Deliver();

    CDlgENOBView* view_;
    std::uint32_t handle_;
    std::mutex mutex_;
    Pending pending_;       // guarded by mutex_
    bool handOverSent_ = false; // guarded by mutex_
    std::atomic<std::uint64_t> handOvers_ {0};
};

} // namespace qm::viewer
