#pragma once
// The two operations on a POSIX named semaphore that both ends of the link
// need: a bounded wait on the monotonic clock, and "set" of a semaphore used
// as an event flag.
#include <chrono>

#include <semaphore.h>

namespace qm::viewer {

// Takes one count within `timeout` (0 or less only tries); a signal does not
// cut the wait short. False on time-out.
bool WaitSemaphore(sem_t* sem, std::chrono::milliseconds timeout);

// Posts only while the value is 0, so a flag never counts above 1.
void SetSemaphoreFlag(sem_t* sem);

} // namespace qm::viewer
