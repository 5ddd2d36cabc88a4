// Qm7206HID: the bench program.
#include "bench/app/bench_application.h"
#include "bench/main_window/main_panel.h"
#include "platform/clock.h"
#include "platform/close_request.h"
#include "platform/qt/close_request_bridge.h"
#include "platform/qt/dialog_service.h"
#include "platform/qt/qt_event_pump.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // QApplication adopts the user's locale
    // Only the main window's close ends the program, not the last visible window.
    QApplication::setQuitOnLastWindowClosed(false);

    qm::platform::SystemClock clock;
    qm::platform::QtEventPump pump;
    qm::platform::CloseRequest closeRequest;
    qm::platform::QtDialogService dialogs;
    dialogs.setCloseRequest(&closeRequest);
    qm::bench::BenchApplication bench({clock, pump, dialogs, {}, &closeRequest});
    bench.CreateForms();

    qm::bench::TMainPanel& mainPanel = bench.mainPanel();
    // A termination request closes the main window as the user would, saving
    // what it can, whatever box is open at the time; the program then ends
    // with exit code 0.
    qm::platform::CloseRequestBridge closeRequests(&mainPanel, &closeRequest);
    QObject::connect(&mainPanel, &qm::bench::TMainPanel::mainClosed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    mainPanel.FormActivate();
    // A request that came during the start-up (while one of its boxes was
    // open, or before any event was handled) ends the program here.
    if (!closeRequest.pending()) {
        mainPanel.show();
        app.exec();
    }
    if (closeRequest.pending())
        mainPanel.close(); // saves unless the request's close already did
    bench.Shutdown();
    return 0;
}
