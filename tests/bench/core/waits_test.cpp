#include "bench/core/waits.h"

#include "platform/clock.h"
#include "platform/event_pump.h"

#include <gtest/gtest.h>

namespace {

using namespace qm::bench;
using qm::platform::CountingEventPump;
using qm::platform::VirtualClock;

struct WaitsFixture : testing::Test {
    VirtualClock clock{1000};
    CountingEventPump pump;
    Waits waits{clock, pump};
};

TEST_F(WaitsFixture, DelayOfZeroStillHandlesPendingEventsOnce)
{
    waits.DelayMs(0);
    EXPECT_EQ(pump.count, 1);
    EXPECT_EQ(clock.nowMs(), 1000);
}

TEST_F(WaitsFixture, NegativeDelayActsLikeZero)
{
    waits.DelayMs(-50);
    EXPECT_EQ(pump.count, 1);
    EXPECT_EQ(clock.nowMs(), 1000);
}

TEST_F(WaitsFixture, DelayEndsOnceTheTimeHasPassedAndPumpsAllTheWhile)
{
    struct Case {
        std::int32_t ms;
        std::int64_t step;
        std::int64_t expectedElapsed;
    };
    for (const Case c : {Case{250, 1, 250}, Case{20, 7, 21}, Case{4000, 100, 4000}}) {
        SCOPED_TRACE(c.ms);
        VirtualClock local{0};
        CountingEventPump localPump;
        Waits w{local, localPump};
        local.setIdleStep(c.step);
        w.DelayMs(c.ms);
        EXPECT_EQ(local.nowMs(), c.expectedElapsed);
        // Events are handled before every look at the clock.
        EXPECT_EQ(localPump.count, c.expectedElapsed / c.step + 1);
    }
}

TEST_F(WaitsFixture, WaitDaysWaitsStrictlyLongerThanTheSpanWithoutHandlingEvents)
{
    struct Case {
        double seconds;
    };
    for (const Case c : {Case{0.1}, Case{1.0}, Case{4.0}}) {
        SCOPED_TRACE(c.seconds);
        const std::int64_t start = clock.nowMs();
        waits.WaitDays(secondsToDays(c.seconds));
        const std::int64_t elapsed = clock.nowMs() - start;
        const auto spanMs = static_cast<std::int64_t>(c.seconds * 1000);
        EXPECT_GE(elapsed, spanMs);
        EXPECT_LE(elapsed, spanMs + 1);
    }
    EXPECT_EQ(pump.count, 0);
}

TEST_F(WaitsFixture, WaitDaysOfZeroReturnsAsSoonAsTheClockMoves)
{
    waits.WaitDays(0.0);
    EXPECT_EQ(clock.nowMs(), 1001);
    EXPECT_EQ(pump.count, 0);
}

} // namespace
