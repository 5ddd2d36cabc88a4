#pragma once
// The process thread's way to the main view. The view attaches itself while
// it exists; calls made while none is attached go nowhere, and detaching
// waits for a call in progress, so no call reaches a view being destroyed.
#include "viewer/link/link_sink.h"

#include <mutex>

namespace qm::viewer {

class MainViewSlot final : public LinkSink {
public:
    void Attach(LinkSink* view);
    void Detach(LinkSink* view);

    void OnLiveSample(std::int32_t value, std::int32_t time, int channel) override;
    void OnLiveSamples(int channel, std::span<const LiveSample> samples) override;
    void OnBatchBegin() override;
    void OnBatchEnd() override;
    void OnRunStart(std::uint8_t speedClass) override;
    void OnRunEnd() override;
    void SetFigures(const EnobFigures& figures) override;
    std::uint32_t WindowHandle() const override;

private:
    mutable std::mutex mutex_;
    LinkSink* view_ = nullptr;
};

} // namespace qm::viewer
