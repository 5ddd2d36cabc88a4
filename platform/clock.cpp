/*
 * Implements both clocks. SystemClock takes milliseconds from the steady clock and days from the
 * system clock, and sleeps half a millisecond when idle. VirtualClock keeps its own millisecond
 * counter, derives days from the distance to its start, and runs its listeners after each advance.
 */
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qm::platform {

std::int64_t SystemClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::nowDays() const
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // There are 86400e6 microseconds in a day; for example, 43200e6 µs since the epoch gives 0.5
    // days.
    return static_cast<double>(us) / 86400e6;
}

void SystemClock::idle()
{
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

VirtualClock::VirtualClock(std::int64_t startMs, double startDays)
    : nowMs_(startMs), startMs_(startMs), startDays_(startDays)
{
}

double VirtualClock::nowDays() const
{
    // Days follow the virtual milliseconds: with startDays 46000.0, 43200000 ms after the start
    // gives 46000.5.
    return startDays_ + static_cast<double>(nowMs_ - startMs_) / 86400000.0;
}

void VirtualClock::advance(std::int64_t ms)
{
    nowMs_ += ms;
    // Copy: a listener may add or remove listeners. One removed meanwhile is
    // not called any more; one added meanwhile waits for the next move.
    const auto current = listeners_;
    for (const auto& [id, fn] : current) {
        const bool stillListening = std::any_of(listeners_.begin(), listeners_.end(),
            [id = id](const auto& entry) { return entry.first == id; });
        if (stillListening)
            fn(nowMs_);
    }
}

int VirtualClock::addListener(Listener listener)
{
    listeners_.emplace_back(nextId_, std::move(listener));
    // Ids start at 1 and only grow, so ids handed out stay distinct while the counter grows.
    return nextId_++;
}

void VirtualClock::removeListener(int id)
{
    // An unknown id removes nothing.
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

} // namespace qm::platform
