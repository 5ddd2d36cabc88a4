#include "viewer/link/main_view_slot.h"

namespace qm::viewer {

void MainViewSlot::Attach(LinkSink* view)
{
    std::lock_guard lock(mutex_);
    view_ = view;
}

void MainViewSlot::Detach(LinkSink* view)
{
    std::lock_guard lock(mutex_);
    if (view_ == view)
        view_ = nullptr;
}

void MainViewSlot::OnLiveSample(std::int32_t value, std::int32_t time, int channel)
{
    std::lock_guard lock(mutex_);
    if (view_)
        view_->OnLiveSample(value, time, channel);
}

void MainViewSlot::OnLiveSamples(int channel, std::span<const LiveSample> samples)
{
    std::lock_guard lock(mutex_);
    if (view_)
        view_->OnLiveSamples(channel, samples);
}

void MainViewSlot::OnBatchBegin()
{
    std::lock_guard lock(mutex_);
    if (view_)
        view_->OnBatchBegin();
}

void MainViewSlot::OnBatchEnd()
{
    std::lock_guard lock(mutex_);
    if (view_)
        view_->OnBatchEnd();
}

void MainViewSlot::OnRunStart(std::uint8_t speedClass)
{
    std::lock_guard lock(mutex_);
    if (view_)
        view_->OnRunStart(speedClass);
}

void MainViewSlot::OnRunEnd()
{
    std::lock_guard lock(mutex_);
    if (view_)
        view_->OnRunEnd();
}

void MainViewSlot::SetFigures(const EnobFigures& figures)
{
    std::lock_guard lock(mutex_);
    if (view_)
        view_->SetFigures(figures);
}

std::uint32_t MainViewSlot::WindowHandle() const
{
    std::lock_guard lock(mutex_);
    return view_ ? view_->WindowHandle() : 0u;
}

} // namespace qm::viewer
