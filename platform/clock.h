#pragma once
// Time source of every wait in the programs. Production code uses SystemClock;
// tests use VirtualClock, where waiting advances time instead of sleeping, so a
// multi-second protocol wait runs in microseconds.
#include <cstdint>
#include <functional>
#include <vector>

namespace qm::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale (the origin is unspecified).
    virtual std::int64_t nowMs() const = 0;
    // Wall-clock time as a day count (1 day = 86400 s), as busy waits measure it.
    virtual double nowDays() const = 0;
    // Called by busy waits between two looks at the clock: gives the processor
    // away for about a millisecond (real) or moves virtual time on.
    virtual void idle() = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override;
    double nowDays() const override;
    void idle() override;
};

// Manual time for tests. Every idle() moves time on by the step (1 ms unless
// set), and advance() moves it by any amount. Listeners run after each move,
// which lets a simulated peer act "later" without threads.
class VirtualClock final : public Clock {
public:
    using Listener = std::function<void(std::int64_t nowMs)>;

    explicit VirtualClock(std::int64_t startMs = 0, double startDays = 46000.0);
    std::int64_t nowMs() const override { return nowMs_; }
    double nowDays() const override;
    void idle() override
    {
        ++idleCalls_;
        advance(stepMs_);
    }

    void advance(std::int64_t ms);
    void setIdleStep(std::int64_t ms) { stepMs_ = ms; }
    // How often idle() ran (advance() alone does not count).
    std::int64_t idleCalls() const { return idleCalls_; }
    // Returns an id usable with removeListener.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    std::int64_t nowMs_;
    std::int64_t startMs_;
    double startDays_;
    std::int64_t stepMs_ = 1;
    std::int64_t idleCalls_ = 0;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

} // namespace qm::platform
