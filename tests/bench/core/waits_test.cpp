/*
 * Tests Waits, which runs timed waits on a Clock while handing events to an EventPump.
 * VirtualClock moves by a set step on each idle, and CountingEventPump counts processEvents calls.
 * DelayMs pumps before every clock reading and ends once the span has passed; for zero or negative
 * spans it pumps once and leaves the clock alone. WaitDays takes a span in days and spins on the
 * clock without pumping. Waits must measure on nowMs even when nowDays steps back, and with a
 * LinkBusy they hold the link during each event they pump.
 */
#include "bench/core/waits.h"

#include "platform/clock.h"
#include "platform/event_pump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // For 20 ms at a 7 ms step the clock reads 0, 7, 14 and 21, so the wait ends at 21 after 21/7
    // + 1 = 4 pumps.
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
        // This is the span in milliseconds; the wait may end at most one tick after it.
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

// A clock whose wall time was set back by a day while its steady scale went on.
class SteppedBackClock final : public qm::platform::Clock {
public:
    std::int64_t nowMs() const override { return ms; }
    // nowDays falls back one whole day once ms reaches 50, while nowMs keeps rising.
    double nowDays() const override { return 46000.0 + (ms >= 50 ? -1.0 : 0.0) + ms / 86400000.0; }
    void idle() override { ++ms; }
    std::int64_t ms = 0;
};

TEST(WaitsSteadyClock, WaitsKeepTheirLengthWhenTheSystemTimeStepsBack)
{
    SteppedBackClock clock;
    CountingEventPump pump;
    Waits waits{clock, pump};
    waits.WaitDays(secondsToDays(0.1));
    // A wait measured on nowDays would last about a day here, so ending near 100 ms shows the span
    // is measured on nowMs.
    EXPECT_LE(clock.ms, 102);
    const std::int64_t start = clock.ms;
    waits.DelayMs(200);
    EXPECT_EQ(clock.ms - start, 200);
}

TEST(WaitsLinkBusy, EventsHandledByAWaitRunWithTheLinkBusyAndRefusalsAreReported)
{
    VirtualClock clock;
    LinkBusy busy;
    std::vector<std::string> reports;
    busy.setReporter([&](const std::string& text) { reports.push_back(text); });
    struct Pump final : qm::platform::EventPump {
        LinkBusy* busy = nullptr;
        std::vector<bool> seen;
        void processEvents() override { seen.push_back(!busy->take()); }
    } pump;
    pump.busy = &busy;
    Waits waits{clock, pump, &busy};
    // DelayMs(3) pumps four times, at readings 0 to 3, and waits.pump() pumps a fifth time. Each
    // of the five finds the link held, which gives five refusals and five reports.
    waits.DelayMs(3);
    waits.pump().processEvents();
    EXPECT_EQ(pump.seen, std::vector<bool>(5, true));
    EXPECT_FALSE(busy.busy()); // released when the wait returns
    EXPECT_TRUE(busy.take());
    EXPECT_EQ(busy.refusals(), 5);
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports.front(), kStatusLinkBusy);
}

} // namespace
