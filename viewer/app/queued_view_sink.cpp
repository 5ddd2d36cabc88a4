#include "viewer/app/queued_view_sink.h"

#include "viewer/app/dlg_enob_view.h"

#include <QMetaObject>

namespace qm::viewer {

QueuedViewSink::QueuedViewSink(CDlgENOBView* view)
    : view_(view), handle_(static_cast<std::uint32_t>(view->winId()))
{
}

bool QueuedViewSink::TakeHandOverTurn()
{
    if (handOverSent_ || pending_.calls.empty())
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

template <typename Append>
void QueuedViewSink::Gather(Append append)
{
    bool send = false;
    {
        std::lock_guard lock(mutex_);
        append(pending_);
        send = !inBatch_ && TakeHandOverTurn();
    }
    if (send)
        SendHandOver();
}

void QueuedViewSink::OnBatchBegin()
{
    std::lock_guard lock(mutex_);
    inBatch_ = true;
}

void QueuedViewSink::OnBatchEnd()
{
    bool send = false;
    {
        std::lock_guard lock(mutex_);
        inBatch_ = false;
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
    Gather([&](Pending& p) {
        Call c {Kind::Samples};
        c.channel = channel;
        c.first = p.samples.size();
        c.count = samples.size();
        p.samples.insert(p.samples.end(), samples.begin(), samples.end());
        p.calls.push_back(c);
    });
}

void QueuedViewSink::OnRunStart(std::uint8_t speedClass)
{
    Gather([&](Pending& p) {
        Call c {Kind::RunStart};
        c.speedClass = speedClass;
        p.calls.push_back(c);
    });
}

void QueuedViewSink::OnRunEnd()
{
    Gather([](Pending& p) { p.calls.push_back(Call {Kind::RunEnd}); });
}

void QueuedViewSink::SetFigures(const EnobFigures& figures)
{
    Gather([&](Pending& p) {
        Call c {Kind::Figures};
        c.figures = figures;
        p.calls.push_back(c);
    });
}

void QueuedViewSink::Deliver()
{
    // Taken out whole: the process thread gathers the next calls while the
    // view works through these, and the lock is never held across a view call.
    Pending taken;
    {
        std::lock_guard lock(mutex_);
        std::swap(taken, pending_);
        handOverSent_ = false;
    }
    for (const Call& c : taken.calls) {
        switch (c.kind) {
        case Kind::Samples:
            for (std::size_t i = c.first; i < c.first + c.count; ++i)
                view_->OnLiveSample(taken.samples[i].value, taken.samples[i].time, c.channel);
            break;
        case Kind::RunStart:
            view_->OnRunStart(c.speedClass);
            break;
        case Kind::RunEnd:
            view_->OnRunEnd();
            break;
        case Kind::Figures:
            view_->SetFigures(c.figures);
            break;
        }
    }
    // Hand the emptied lists back when nothing was gathered meanwhile, so a
    // steady stream reuses them instead of growing new ones each time.
    taken.calls.clear();
    taken.samples.clear();
    std::lock_guard lock(mutex_);
    if (pending_.calls.empty() && pending_.samples.empty())
        std::swap(taken, pending_);
}

} // namespace qm::viewer
