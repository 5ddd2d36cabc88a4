#pragma once
// The process thread's way to the main view. The view attaches itself while
// it exists; calls made while none is attached go nowhere, and detaching
// waits for a call in progress, so no call reaches a view being destroyed.
// A batch holds the lock from its begin to its end, so the flushes inside
// it (one a record at the fastest stream) take no lock of their own; every
// call but Attach and Detach comes from one thread (the process thread).
#include "viewer/link/link_sink.h"

#include <mutex>

namespace qm::viewer {

class MainViewSlot final : public LinkSink {
public:
    void Attach(LinkSink* view);
    void Detach(LinkSink* view);

    void OnLiveSample(std::int32_t value, std::int32_t time, int channel) override;
    void OnLiveSamples(int channel, std::span<const LiveSample> samples) override;
    // Inside a batch only: the room stays the view's until the batch ends,
    // and the view cannot be detached before then.
    LiveSample* ReserveLiveSamples(int channel, std::size_t count) override;
    void OnBatchBegin() override;
    void OnBatchEnd() override;
    void OnRunStart(std::uint8_t speedClass) override;
    void OnRunEnd() override;
    void SetFigures(const EnobFigures& figures) override;
    std::uint32_t WindowHandle() const override;

private:
    // Runs fn on the attached view, if any, under the lock (held already
    // inside a batch).
    template <typename Fn>
    void Forward(Fn&& fn) const;

    mutable std::mutex mutex_;
    LinkSink* view_ = nullptr;
    std::unique_lock<std::mutex> batchLock_ {mutex_, std::defer_lock}; // the calling thread's own
};

} // namespace qm::viewer
