#include "viewer/queued_view_sink.h"

#include "viewer/dlg_enob_view.h"

#include <QMetaObject>

namespace qm::viewer {

QueuedViewSink::QueuedViewSink(CDlgENOBView* view)
    : view_(view), handle_(static_cast<std::uint32_t>(view->winId()))
{
}

// The view is the context object: calls still queued when it is destroyed
// are dropped by the event loop.
void QueuedViewSink::OnLiveSample(std::int32_t value, std::int32_t time, int channel)
{
    CDlgENOBView* v = view_;
    QMetaObject::invokeMethod(v, [v, value, time, channel] { v->OnLiveSample(value, time, channel); },
        Qt::QueuedConnection);
}

void QueuedViewSink::OnRunStart(std::uint8_t speedClass)
{
    CDlgENOBView* v = view_;
    QMetaObject::invokeMethod(v, [v, speedClass] { v->OnRunStart(speedClass); }, Qt::QueuedConnection);
}

void QueuedViewSink::OnRunEnd()
{
    CDlgENOBView* v = view_;
    QMetaObject::invokeMethod(v, [v] { v->OnRunEnd(); }, Qt::QueuedConnection);
}

void QueuedViewSink::SetFigures(const EnobFigures& figures)
{
    CDlgENOBView* v = view_;
    QMetaObject::invokeMethod(v, [v, figures] { v->SetFigures(figures); }, Qt::QueuedConnection);
}

} // namespace qm::viewer
