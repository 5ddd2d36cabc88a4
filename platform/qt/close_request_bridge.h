#pragma once
// Turns SIGTERM and SIGINT (a desktop logout, Ctrl+C in a terminal) into a
// close of one window on the user-interface thread, so that the program shuts
// down exactly as when the user closes that window. The signal handler only
// writes the signal number into a pipe; a socket notifier on the pipe's read
// end does the close from the event loop. One bridge may exist at a time; the
// previous signal handlers come back when it is destroyed.
//
// A close request is honoured whatever is on screen: the handler also marks
// the CloseRequest it was given (so that busy waits give up at once), and the
// close first ends every open modal window (a message box of the start-up or
// of the close itself), each time a request comes.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/close_request.h"

#include <csignal>

class QSocketNotifier;

namespace qm::platform {

class CloseRequestBridge : public QObject {
    Q_OBJECT
public:
    explicit CloseRequestBridge(QWidget* window, CloseRequest* request = nullptr, QObject* parent = nullptr);
    ~CloseRequestBridge() override;
    CloseRequestBridge(const CloseRequestBridge&) = delete;
    CloseRequestBridge& operator=(const CloseRequestBridge&) = delete;

    // False when the pipe or the handlers could not be set up (or another
    // bridge is active); the program then still runs, without the bridge.
    bool isActive() const { return active_; }
    // Signals received so far.
    int requests() const { return requests_; }

signals:
    void closeRequested(int signalNumber);

private:
    void onReadable();
    // Ends the open modal windows above the bridge's window, innermost first.
    void dismissModalWindows();

    QPointer<QWidget> window_;
    CloseRequest* request_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    int readFd_ = -1;
    bool active_ = false;
    int requests_ = 0;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};

} // namespace qm::platform
