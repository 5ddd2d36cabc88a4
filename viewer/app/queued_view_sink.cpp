#include "viewer/app/queued_view_sink.h"

#include "viewer/app/dlg_enob_view.h"

#include <QMetaObject>

#include <algorithm>
#include <cstddef>

namespace qm::viewer {

QueuedViewSink::QueuedViewSink(CDlgENOBView* view)
    : view_(view), handle_(static_cast<std::uint32_t>(view->winId()))
{
}

void QueuedViewSink::Calls::clear()
{
    calls.clear();
    samples.clear();
    figures.clear();
}

std::size_t QueuedViewSink::Calls::capacity() const
{
    return samples.capacity();
}

void QueuedViewSink::Calls::AppendFrom(const Calls& other)
{
    calls.insert(calls.end(), other.calls.begin(), other.calls.end());
    // Grown unset and copied in one block: an insert would construct the
    // samples one by one through the allocator.
    const std::size_t at = samples.size();
    samples.resize(at + other.samples.size());
    std::copy(other.samples.begin(), other.samples.end(), samples.begin() + static_cast<std::ptrdiff_t>(at));
    figures.insert(figures.end(), other.figures.begin(), other.figures.end());
}

bool QueuedViewSink::TakeHandOverTurn()
{
    if (handOverSent_ || pending_.empty())
        return false;
    handOverSent_ = true;
    return true;
}

void QueuedViewSink::SendHandOver()
{
    handOvers_.fetch_add(1, std::memory_order_relaxed);
    // The view is the context object: a call still queued when it is
    // destroyed is dropped by the event loop (the sink goes with the view).
    QMetaObject::invokeMethod(view_, [this] { Deliver(); }, Qt::QueuedConnection);
}

template <typename Add>
void QueuedViewSink::Gather(Add add)
{
    if (inBatch_) {
        add(batch_);
        return;
    }
    bool send = false;
    {
        std::lock_guard lock(mutex_);
        add(pending_);
        send = TakeHandOverTurn();
    }
    if (send)
        SendHandOver();
}

void QueuedViewSink::OnBatchBegin()
{
    inBatch_ = true;
}

void QueuedViewSink::OnBatchEnd()
{
    inBatch_ = false;
    if (batch_.empty())
        return;
    bool send = false;
    {
        std::lock_guard lock(mutex_);
        // Swapped in whole when nothing waits, so the lists go back and
        // forth between the two sides and a steady stream allocates nothing.
        if (pending_.empty())
            std::swap(pending_, batch_);
        else
            pending_.AppendFrom(batch_);
        batch_.clear();
        if (batch_.capacity() < spare_.capacity())
            std::swap(batch_, spare_);
        send = TakeHandOverTurn();
    }
    if (send)
        SendHandOver();
}

void QueuedViewSink::OnLiveSample(std::int32_t value, std::int32_t time, int channel)
{
    const LiveSample one {value, time};
    OnLiveSamples(channel, std::span<const LiveSample>(&one, 1));
}

void QueuedViewSink::OnLiveSamples(int channel, std::span<const LiveSample> samples)
{
    if (samples.empty())
        return;
    Gather([&](Calls& c) {
        c.calls.push_back(Call {Kind::Samples, 0, channel, samples.size()});
        c.samples.insert(c.samples.end(), samples.begin(), samples.end());
    });
}

LiveSample* QueuedViewSink::ReserveLiveSamples(int channel, std::size_t count)
{
    // The batch is the calling thread's own; the pending list is shared.
    if (!inBatch_ || count == 0)
        return nullptr;
    batch_.calls.push_back(Call {Kind::Samples, 0, channel, count});
    const std::size_t at = batch_.samples.size();
    batch_.samples.resize(at + count);
    return batch_.samples.data() + at;
}

void QueuedViewSink::OnRunStart(std::uint8_t speedClass)
{
    Gather([&](Calls& c) { c.calls.push_back(Call {Kind::RunStart, speedClass}); });
}

void QueuedViewSink::OnRunEnd()
{
    Gather([](Calls& c) { c.calls.push_back(Call {Kind::RunEnd}); });
}

void QueuedViewSink::SetFigures(const EnobFigures& figures)
{
    Gather([&](Calls& c) {
        c.calls.push_back(Call {Kind::Figures});
        c.figures.push_back(figures);
    });
}

void QueuedViewSink::Deliver()
{
    // Taken out whole: the process thread gathers the next calls while the
    // view works through these, and the lock is never held across a view call.
    Calls taken;
    {
        std::lock_guard lock(mutex_);
        std::swap(taken, pending_);
        handOverSent_ = false;
    }
    std::size_t nextSample = 0;
    std::size_t nextFigures = 0;
    std::size_t runStart = 0; // first sample of the flushes gathered in runs_
    runs_.clear();
    const auto handOverRuns = [&] {
        if (runs_.empty())
            return;
        view_->OnLiveFlushes(LiveFlushes {std::span<const LiveSample>(taken.samples).subspan(runStart,
                                              nextSample - runStart),
            runs_});
        runs_.clear();
    };
    for (const Call& c : taken.calls) {
        if (c.kind == Kind::Samples) {
            if (runs_.empty())
                runStart = nextSample;
            runs_.push_back(LiveRun {c.channel, c.count});
            nextSample += c.count;
            continue;
        }
        // Flushes before a run boundary or figures reach the view first.
        handOverRuns();
        switch (c.kind) {
        case Kind::RunStart:
            view_->OnRunStart(c.speedClass);
            break;
        case Kind::RunEnd:
            view_->OnRunEnd();
            break;
        case Kind::Figures:
            view_->SetFigures(taken.figures[nextFigures++]);
            break;
        case Kind::Samples:
            break;
        }
    }
    handOverRuns();
    // Hand the emptied lists back when nothing was gathered meanwhile, so a
    // steady stream reuses them instead of growing new ones each time.
    taken.clear();
    std::lock_guard lock(mutex_);
    if (pending_.empty())
        std::swap(taken, pending_);
    else if (spare_.capacity() < taken.capacity())
        std::swap(taken, spare_); // for the next batch, when it finds none
}

} // namespace qm::viewer
