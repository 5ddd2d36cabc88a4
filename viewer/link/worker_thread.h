#pragma once
// Base of the viewer's worker threads. Threads are never killed: every wait
// inside Run is bounded and looks at the stop request, so a stop always ends
// the thread within its limit; the owner stops a thread before deleting it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qm::viewer {

class CWorkerThread {
public:
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // False when the thread could not be created.
    bool Start();
    // Asks the thread to stop and, with `wait`, waits up to `limit` for it.
    // True when it has ended within the limit. A thread that overruns is
    // still waited for to the end, so no object is deleted under it.
    bool Stop(bool wait, std::chrono::milliseconds limit);
    // How the owner ends a link thread: stop request, then wait up to `limit`.
    bool Shutdown(std::chrono::milliseconds limit) { return Stop(true, limit); }
    bool IsRunning() const;

protected:
    CWorkerThread() = default;
    virtual void Run() = 0;
    // Wakes Run's waits and makes it return.
    virtual void RequestStop() = 0;
    // The name the thread shows in ps, top and profilers (at most 15 characters).
    virtual const char* ThreadName() const { return nullptr; }
    // Derived destructors call this first, while their members still exist.
    void StopAndJoin();

private:
    void Main();

    std::thread thread_;
    mutable std::mutex stateMutex_;
    std::condition_variable ended_;
    bool running_ = false;
};

} // namespace qm::viewer
