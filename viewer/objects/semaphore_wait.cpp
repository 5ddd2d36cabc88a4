/*
 * Waits on and sets POSIX semaphores; the timed wait turns its relative timeout into an absolute
 * deadline on the monotonic clock, so a retry after a signal keeps the same end.
 */
#include "viewer/objects/semaphore_wait.h"

#include <cerrno>
#include <ctime>

namespace qm::viewer {

bool WaitSemaphore(sem_t* sem, std::chrono::milliseconds timeout)
{
    if (timeout.count() <= 0) {
        while (::sem_trywait(sem) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    timespec deadline {};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long ms = timeout.count();
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    // For example, 2500 ms adds 2 s and 500000000 ns; a total at or past one second is carried
    // into tv_sec.
    deadline.tv_nsec += static_cast<long>((ms % 1000) * 1000000);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (::sem_clockwait(sem, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void SetSemaphoreFlag(sem_t* sem)
{
    int value = 0;
    ::sem_getvalue(sem, &value);
    if (value == 0)
        ::sem_post(sem);
}

} // namespace qm::viewer
