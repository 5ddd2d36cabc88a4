#include "viewer/link/enob_app.h"

#include <cstdio>
#include <string>

namespace qm::viewer {

namespace {

void ReportOtherViewer(pid_t other)
{
    const std::string who = other != 0 ? " (process " + std::to_string(other) + ")" : std::string();
    std::fprintf(stderr, "ENOB: another ENOB%s already shows this producer's stream; this one takes nothing from "
                         "it and ends\n", who.c_str());
}

} // namespace

CENOBApp::CENOBApp(platform::Clock& clock, LinkNames names, LinkTimings timings)
    : clock_(clock), names_(std::move(names)), timings_(timings)
{
}

CENOBApp::~CENOBApp()
{
    CloseLink();
}

bool CENOBApp::InitInstance(EnobMainDialog& dialog)
{
    dialog.Create();
    const bool connected = OpenLink();
    dialog.RunModal(!connected);
    CloseLink();
    dialog.Destroy();
    return false;
}

int CENOBApp::ExitInstance()
{
    CloseLink();
    return otherViewer_ ? 1 : 0;
}

bool CENOBApp::OpenLink()
{
    if (access_ || receive_ || process_)
        return true;
    otherViewer_.reset();
    // The presence test: without these two the producer is not running.
    pcmMutex_ = NamedMutex::Open(names_.pcmMutex);
    if (!pcmMutex_)
        return false;
    // One viewer to a producer: each record goes to whichever viewer copies
    // it out first, so a second one would split the stream with the first.
    // The lock makes one of two viewers started at once the winner.
    pcmMapping_ = SharedMapping::Open(names_.pcmMapping, SharedMapping::Claim::ViewerAlone, &otherViewer_);
    if (!pcmMapping_) {
        if (otherViewer_)
            ReportOtherViewer(*otherViewer_);
        return false;
    }
    // The rest may be missing; each thread then does without.
    pcmCopyEvent_ = NamedEvent::Open(names_.pcmCopyEvent);
    pcmEmptyEvent_ = NamedEvent::Open(names_.pcmEmptyEvent);
    dcMutex_ = NamedMutex::Open(names_.dcMutex);
    dcMapping_ = SharedMapping::Open(names_.dcMapping);
    dcCopyEvent_ = NamedEvent::Open(names_.dcCopyEvent);
    dcEmptyEvent_ = NamedEvent::Open(names_.dcEmptyEvent);
    watch_ = ProducerWatch::Capture(names_);

    access_ = std::make_unique<CThreadMapViewAccess>(pcmMapping_.get(), pcmCopyEvent_.get(), pcmEmptyEvent_.get(),
        timings_);
    access_->Start();
    process_ = std::make_unique<CThreadMapViewProcess>(clock_, mainView_, access_.get(), timings_);
    receive_ = std::make_unique<CThreadMapViewReceive>(dcMapping_.get(), dcMutex_.get(), dcCopyEvent_.get(),
        dcEmptyEvent_.get(), *process_, timings_);
    // The receive thread feeds the process queue: start it once that exists.
    receive_->Start();
    process_->Start();
    return true;
}

void CENOBApp::CloseLink()
{
    // Every thread is ended before any thread object is deleted: the receive
    // thread queues into the process thread and the process thread into the
    // access thread, so a stopped access thread may still be handed a reply,
    // which its queue frees.
    if (access_)
        access_->Shutdown(timings_.shutdownLimit);
    if (receive_)
        receive_->Shutdown(timings_.shutdownLimit);
    if (process_)
        process_->Shutdown(timings_.shutdownLimit);
    receive_.reset();
    process_.reset();
    access_.reset();

    watch_.reset();
    pcmMutex_.reset();
    pcmMapping_.reset();
    pcmCopyEvent_.reset();
    pcmEmptyEvent_.reset();
    dcMutex_.reset();
    dcMapping_.reset();
    dcCopyEvent_.reset();
    dcEmptyEvent_.reset();
}

void CENOBApp::SendClickMessage()
{
    if (access_)
        access_->QueueMessage(MakeClickMessage());
}

int CENOBApp::openObjectCount() const
{
    return (pcmMapping_ ? 1 : 0) + (pcmMutex_ ? 1 : 0) + (pcmCopyEvent_ ? 1 : 0) + (pcmEmptyEvent_ ? 1 : 0)
        + (dcMapping_ ? 1 : 0) + (dcMutex_ ? 1 : 0) + (dcCopyEvent_ ? 1 : 0) + (dcEmptyEvent_ ? 1 : 0);
}

int CENOBApp::runningThreadCount() const
{
    return (access_ && access_->IsRunning() ? 1 : 0) + (receive_ && receive_->IsRunning() ? 1 : 0)
        + (process_ && process_->IsRunning() ? 1 : 0);
}

} // namespace qm::viewer
