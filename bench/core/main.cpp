// Qm7206HID: the bench program.
#include "bench/core/bench_application.h"
#include "bench/core/forms/main_panel.h"
#include "platform/clock.h"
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
    qm::platform::QtDialogService dialogs;
    qm::bench::BenchApplication bench({clock, pump, dialogs, {}});
    bench.CreateForms();

    qm::bench::TMainPanel& mainPanel = bench.mainPanel();
    // A termination request closes the main window as the user would.
    qm::platform::CloseRequestBridge closeRequests(&mainPanel);
    QObject::connect(&mainPanel, &qm::bench::TMainPanel::mainClosed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    mainPanel.FormActivate();
    mainPanel.show();
    app.exec();
    bench.Shutdown();
    return 0;
}
