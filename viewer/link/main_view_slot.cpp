/*
 * Forwards the process thread's calls to whichever view is attached, under a mutex that Attach and
 * Detach also take. OnBatchBegin locks that mutex through batchLock_ and holds it until
 * OnBatchEnd. Inside a batch, Forward sees owns_lock and skips its own lock, since taking the
 * non-recursive mutex twice would deadlock. ReserveLiveSamples gives room only while the batch
 * lock is held.
 */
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
    // A view is cleared only by its own Detach, so a view replaced by a later Attach cannot remove
    // its successor.
    if (view_ == view)
        view_ = nullptr;
}

template <typename Fn>
void MainViewSlot::Forward(Fn&& fn) const
{
    if (batchLock_.owns_lock()) {
        if (view_)
            fn(*view_);
        return;
    }
    std::lock_guard lock(mutex_);
    if (view_)
        fn(*view_);
}

void MainViewSlot::OnLiveSample(std::int32_t value, std::int32_t time, int channel)
{
    Forward([&](LinkSink& v) { v.OnLiveSample(value, time, channel); });
}

void MainViewSlot::OnLiveSamples(int channel, std::span<const LiveSample> samples)
{
    Forward([&](LinkSink& v) { v.OnLiveSamples(channel, samples); });
}

LiveSample* MainViewSlot::ReserveLiveSamples(int channel, std::size_t count)
{
    if (!batchLock_.owns_lock() || !view_)
        return nullptr;
    return view_->ReserveLiveSamples(channel, count);
}

void MainViewSlot::OnBatchBegin()
{
    // A second begin without an end is ignored, so the mutex is locked once.
    if (batchLock_.owns_lock())
        return;
    batchLock_.lock();
    if (view_)
        view_->OnBatchBegin();
}

void MainViewSlot::OnBatchEnd()
{
    // An end without a matching begin does nothing.
    if (!batchLock_.owns_lock())
        return;
    if (view_)
        view_->OnBatchEnd();
    batchLock_.unlock();
}

void MainViewSlot::OnRunStart(std::uint8_t speedClass)
{
    Forward([&](LinkSink& v) { v.OnRunStart(speedClass); });
}

void MainViewSlot::OnRunEnd()
{
    Forward([](LinkSink& v) { v.OnRunEnd(); });
}

void MainViewSlot::SetFigures(const EnobFigures& figures)
{
    Forward([&](LinkSink& v) { v.SetFigures(figures); });
}

std::uint32_t MainViewSlot::WindowHandle() const
{
    // This stays 0 when no view is attached.
    std::uint32_t handle = 0;
    Forward([&](LinkSink& v) { handle = v.WindowHandle(); });
    return handle;
}

} // namespace qm::viewer
