#pragma once
// The viewer's application object: opens the producer's named objects, starts
// the three link threads, runs the main dialog and, on the way out, stops the
// threads and closes every object. Only opens: the producer owns the objects.
#include "platform/clock.h"
#include "viewer/link/link_threads.h"
#include "viewer/link/link_timings.h"
#include "viewer/link/main_view_slot.h"
#include "viewer/objects/named_objects.h"
#include "viewer/objects/producer_watch.h"

#include <memory>

namespace qm::viewer {

// The main dialog as the application runs it.
class EnobMainDialog {
public:
    virtual ~EnobMainDialog() = default;
    // Makes the dialog and attaches it as the main view. Runs before the link
    // threads start, so that nothing they decode, and no window-handle
    // request, arrives while there is no view to take it.
    virtual void Create() = 0;
    // Runs the dialog until it closes; with quitAtOnce it closes as soon as
    // it has opened.
    virtual void RunModal(bool quitAtOnce) = 0;
    // Destroys the dialog (the link is closed by then).
    virtual void Destroy() = 0;
};

class CENOBApp {
public:
    explicit CENOBApp(platform::Clock& clock, LinkNames names = {}, LinkTimings timings = {});
    ~CENOBApp();
    CENOBApp(const CENOBApp&) = delete;
    CENOBApp& operator=(const CENOBApp&) = delete;

    // The whole run: create the dialog, open the link, run the dialog, close
    // the link, destroy the dialog. Returns false: the program ends when the
    // dialog has closed.
    bool InitInstance(EnobMainDialog& dialog);
    // Closes the link; the process exit code: 1 when another viewer was on
    // the link, else 0.
    int ExitInstance();

    // True when the producer is there (its viewer-side mutex and mapping
    // exist) and the link threads were started. False too when another
    // viewer is on the link (said on the standard error): the program then
    // ends with exit code 1.
    bool OpenLink();
    // Stops the threads in the order access, receive, process, then closes
    // the objects. Safe to call any number of times.
    void CloseLink();

    // The main view attaches itself here while it exists.
    MainViewSlot& mainView() { return mainView_; }
    // A left mouse press in a plot, for the producer.
    void SendClickMessage();
    // True once the producer this link was opened on has ended, been killed
    // or been started again (the link cannot rejoin it; the window says so).
    // Looks afresh at each call: the window asks once a second.
    bool ProducerGone() { return watch_ && watch_->Gone(); }

    // The viewer already on the link when OpenLink found one (0: its
    // process could not be seen).
    std::optional<pid_t> otherViewer() const { return otherViewer_; }

    int openObjectCount() const;
    int runningThreadCount() const;
    const CThreadMapViewAccess* accessThread() const { return access_.get(); }
    const CThreadMapViewReceive* receiveThread() const { return receive_.get(); }
    const CThreadMapViewProcess* processThread() const { return process_.get(); }

private:
    platform::Clock& clock_;
    LinkNames names_;
    LinkTimings timings_;
    MainViewSlot mainView_;

    std::unique_ptr<SharedMapping> pcmMapping_;
    std::unique_ptr<NamedMutex> pcmMutex_;
    std::unique_ptr<NamedEvent> pcmCopyEvent_;
    std::unique_ptr<NamedEvent> pcmEmptyEvent_;
    std::unique_ptr<SharedMapping> dcMapping_;
    std::unique_ptr<NamedMutex> dcMutex_;
    std::unique_ptr<NamedEvent> dcCopyEvent_;
    std::unique_ptr<NamedEvent> dcEmptyEvent_;

    std::unique_ptr<CThreadMapViewAccess> access_;
    std::unique_ptr<CThreadMapViewReceive> receive_;
    std::unique_ptr<CThreadMapViewProcess> process_;
    std::optional<ProducerWatch> watch_;
    std::optional<pid_t> otherViewer_;
};

} // namespace qm::viewer
