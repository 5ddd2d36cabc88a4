#include "platform/qt/close_request_bridge.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qm::platform {

namespace {

// The write end for the signal handler; -1 while no bridge is active.
std::atomic<int> gWriteFd{-1};
// The request the handler marks; null when the bridge was given none.
std::atomic<CloseRequest*> gRequest{nullptr};
static_assert(std::atomic<CloseRequest*>::is_always_lock_free);

extern "C" void onCloseSignal(int signalNumber)
{
    const int savedErrno = errno;
    if (CloseRequest* request = gRequest.load())
        request->request();
    const int fd = gWriteFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a pending request; dropping this one is fine.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

CloseRequestBridge::CloseRequestBridge(QWidget* window, CloseRequest* request, QObject* parent)
    : QObject(parent), window_(window), request_(request)
{
    if (gWriteFd.load() >= 0)
        return; // another bridge owns the signals
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd_ = fds[0];
    gRequest.store(request_);
    gWriteFd.store(fds[1]);

    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &oldTerm_) != 0) {
        ::close(gWriteFd.exchange(-1));
        gRequest.store(nullptr);
        ::close(readFd_);
        readFd_ = -1;
        return;
    }
    if (::sigaction(SIGINT, &action, &oldInt_) != 0) {
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::close(gWriteFd.exchange(-1));
        gRequest.store(nullptr);
        ::close(readFd_);
        readFd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CloseRequestBridge::onReadable);
    active_ = true;
}

CloseRequestBridge::~CloseRequestBridge()
{
    if (!active_)
        return;
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    delete notifier_;
    ::close(gWriteFd.exchange(-1));
    gRequest.store(nullptr);
    ::close(readFd_);
}

void CloseRequestBridge::dismissModalWindows()
{
    // Bounded: a window that refuses to go must not hold the close up. The
    // bridge's own window (a modal main dialog) is closed as such below.
    QWidget* last = nullptr;
    for (int round = 0; round < 32; ++round) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == last || modal == window_)
            return;
        last = modal;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

void CloseRequestBridge::onReadable()
{
    unsigned char bytes[16];
    ssize_t n;
    int last = 0;
    int received = 0;
    while ((n = ::read(readFd_, bytes, sizeof bytes)) > 0) {
        received += static_cast<int>(n);
        last = bytes[n - 1];
    }
    if (received == 0)
        return;
    requests_ += received;
    if (request_)
        request_->request();
    emit closeRequested(last);
    // A box open now (at start-up, or one the close itself raised) would hold
    // the close up: it goes first. Several signals in a row close the window
    // once; a window already closing goes on closing once its box is gone.
    dismissModalWindows();
    if (window_)
        window_->close();
}

} // namespace qm::platform
