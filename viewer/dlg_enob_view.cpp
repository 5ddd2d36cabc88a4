/*
 * Ties the main dialog to the application's main-view slot through a queued sink made at
 * construction, and undoes that on close and on destruction. The stream entry points only record
 * the latest time, the sample count, the speed class and the figures for the accessors.
 */
#include "viewer/dlg_enob_view.h"

#include "viewer/link/enob_app.h"
#include "viewer/queued_view_sink.h"

namespace qm::viewer {

CDlgENOBView::CDlgENOBView(CENOBApp* app, QWidget* parent)
    : QDialog(parent), app_(app)
{
    setWindowTitle(QStringLiteral("ENOB View"));
    resize(1017, 530);
    // The sink exists before it is attached; without an app the dialog stays unattached.
    sink_ = std::make_unique<QueuedViewSink>(this);
    if (app_)
        app_->mainView().Attach(sink_.get());
}

CDlgENOBView::~CDlgENOBView()
{
    DetachFromLink();
}

void CDlgENOBView::DetachFromLink()
{
    if (!app_)
        return;
    // The link is closed before the sink is detached, so no link thread calls through the sink
    // afterwards. Both done and the destructor come here.
    app_->CloseLink();
    app_->mainView().Detach(sink_.get());
}

void CDlgENOBView::done(int result)
{
    DetachFromLink();
    QDialog::done(result);
}

void CDlgENOBView::OnLiveSample(std::int32_t /*value*/, std::int32_t time, int /*channel*/)
{
    ++liveSamples_;
    lastLiveTime_ = time;
}

void CDlgENOBView::OnRunStart(std::uint8_t speedClass)
{
    rateClass_ = speedClass;
}

void CDlgENOBView::OnRunEnd()
{
    lastLiveTime_ = 0;
}

void CDlgENOBView::SetFigures(const EnobFigures& figures)
{
    figures_ = figures;
    hasFigures_ = true;
}

} // namespace qm::viewer
