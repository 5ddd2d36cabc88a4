#pragma once
// Carries the process thread's calls to the main dialog as queued calls on the
// user-interface thread, in the order they were made. The worker thread never
// touches the widget itself.
#include "viewer/link/link_sink.h"

#include <cstdint>

namespace qm::viewer {

class CDlgENOBView;

class QueuedViewSink final : public LinkSink {
public:
    // Construct on the user-interface thread: reads the window's native id.
    explicit QueuedViewSink(CDlgENOBView* view);

    void OnLiveSample(std::int32_t value, std::int32_t time, int channel) override;
    void OnRunStart(std::uint8_t speedClass) override;
    void OnRunEnd() override;
    void SetFigures(const EnobFigures& figures) override;
    std::uint32_t WindowHandle() const override { return handle_; }

private:
    CDlgENOBView* view_;
    std::uint32_t handle_;
};

} // namespace qm::viewer
