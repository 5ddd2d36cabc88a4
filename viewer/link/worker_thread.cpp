/*
 * Runs a derived class's Run on a std::thread. running_ is kept under stateMutex_, and ended_ is
 * signalled when Run returns. Start sets running_ before it launches the thread, so IsRunning is
 * true as soon as Start succeeds. Stop requests an end, waits up to the limit, then joins.
 */
#include "viewer/link/worker_thread.h"

#include <system_error>

#include <pthread.h>

namespace qm::viewer {

CWorkerThread::~CWorkerThread()
{
    // Derived classes have joined already; this only guards against misuse.
    if (thread_.joinable())
        thread_.join();
}

bool CWorkerThread::Start()
{
    if (thread_.joinable())
        return false;
    {
        std::lock_guard lock(stateMutex_);
        running_ = true;
    }
    try {
        thread_ = std::thread([this] { Main(); });
    } catch (const std::system_error&) {
        // Thread creation threw, so the flag set above is put back.
        std::lock_guard lock(stateMutex_);
        running_ = false;
        return false;
    }
    return true;
}

void CWorkerThread::Main()
{
    if (const char* name = ThreadName())
        ::pthread_setname_np(::pthread_self(), name);
    Run();
    {
        std::lock_guard lock(stateMutex_);
        running_ = false;
    }
    ended_.notify_all();
}

bool CWorkerThread::Stop(bool wait, std::chrono::milliseconds limit)
{
    // With wait false, no stop is requested and nothing is joined.
    if (!wait)
        return false;
    RequestStop();
    bool inTime;
    {
        std::unique_lock lock(stateMutex_);
        // When the limit passes, inTime is false, yet the join below still blocks until Run
        // returns.
        inTime = ended_.wait_for(lock, limit, [this] { return !running_; });
    }
    if (thread_.joinable())
        thread_.join();
    return inTime;
}

bool CWorkerThread::IsRunning() const
{
    std::lock_guard lock(stateMutex_);
    return running_;
}

void CWorkerThread::StopAndJoin()
{
    if (thread_.joinable())
        Stop(true, std::chrono::milliseconds(5000));
}

} // namespace qm::viewer
