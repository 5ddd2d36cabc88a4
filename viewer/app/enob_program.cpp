/*
 * Runs the viewer as one modal dialog. RunEnobProgram builds the clock, the real dialog service,
 * the application and a ModalMainDialog, hands control to the application's InitInstance, and
 * returns what ExitInstance returns. The application drives the dialog through Create, RunModal
 * and Destroy. A dialog service passed in is used instead of the real one.
 */
#include "viewer/app/enob_program.h"

#include "platform/clock.h"
#include "platform/qt/close_request_bridge.h"
#include "platform/qt/dialog_service.h"
#include "viewer/app/dlg_enob_view.h"
#include "viewer/link/enob_app.h"

#include <QMetaObject>

#include <memory>

namespace qm::viewer {

namespace {

class ModalMainDialog final : public EnobMainDialog {
public:
    ModalMainDialog(CENOBApp& app, DialogShownHook& onShown, platform::DialogService& dialogs,
        platform::Clock& clock)
        : app_(app), onShown_(onShown), dialogs_(dialogs), clock_(clock)
    {
    }

    void Create() override { view_ = std::make_unique<CDlgENOBView>(&app_, dialogs_, clock_); }

    void RunModal(bool quitAtOnce) override
    {
        // Closes the dialog as the user would, on the user-interface thread.
        platform::CloseRequestBridge bridge(view_.get());
        // With quitAtOnce a reject is queued before exec, so the dialog closes as soon as its
        // event loop runs, after onShown has been called.
        if (quitAtOnce)
            QMetaObject::invokeMethod(view_.get(), &QDialog::reject, Qt::QueuedConnection);
        if (onShown_)
            onShown_(*view_, app_);
        view_->exec();
    }

    void Destroy() override { view_.reset(); }

private:
    CENOBApp& app_;
    DialogShownHook& onShown_;
    platform::DialogService& dialogs_;
    platform::Clock& clock_;
    std::unique_ptr<CDlgENOBView> view_;
};

} // namespace

int RunEnobProgram(const LinkNames& names, const LinkTimings& timings, DialogShownHook onShown,
    platform::DialogService* dialogs)
{
    platform::SystemClock clock;
    platform::QtDialogService realDialogs;
    CENOBApp app(clock, names, timings);
    // clock and realDialogs are declared before app and dialog, so they outlive both.
    ModalMainDialog dialog(app, onShown, dialogs ? *dialogs : realDialogs, clock);
    app.InitInstance(dialog);
    return app.ExitInstance();
}

} // namespace qm::viewer
