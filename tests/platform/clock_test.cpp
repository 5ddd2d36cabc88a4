#include "platform/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::platform {
namespace {

TEST(VirtualClock, IdleMovesTimeOnByTheStep)
{
    VirtualClock clock(1000);
    clock.idle();
    EXPECT_EQ(clock.nowMs(), 1001);
    clock.setIdleStep(25);
    clock.idle();
    clock.idle();
    EXPECT_EQ(clock.nowMs(), 1051);
    EXPECT_EQ(clock.idleCalls(), 3);
    clock.advance(4000);
    EXPECT_EQ(clock.nowMs(), 5051);
    EXPECT_EQ(clock.idleCalls(), 3) << "advance() is not an idle call";
}

TEST(VirtualClock, DaysFollowMilliseconds)
{
    VirtualClock clock(0, 45000.5);
    EXPECT_DOUBLE_EQ(clock.nowDays(), 45000.5);
    clock.advance(86400000 / 2);
    EXPECT_DOUBLE_EQ(clock.nowDays(), 45001.0);
    clock.advance(100);
    EXPECT_NEAR((clock.nowDays() - 45001.0) * 86400.0, 0.1, 1e-6);
}

TEST(VirtualClock, BusyWaitEndsAfterTheSpanInVirtualTime)
{
    // A four-second wait as the protocol code writes it: look at the clock,
    // idle, look again.
    VirtualClock clock;
    const double start = clock.nowDays();
    const double span = 4.0 / 86400.0;
    while (clock.nowDays() - start <= span)
        clock.idle();
    // Day fractions near 46000 days resolve to about a microsecond, so the
    // exact four-second mark may or may not count as "more than" the span.
    EXPECT_GE(clock.nowMs(), 4000);
    EXPECT_LE(clock.nowMs(), 4001);
}

TEST(VirtualClock, ListenersSeeEveryMoveInOrderOfRegistration)
{
    VirtualClock clock;
    std::vector<std::pair<int, std::int64_t>> calls;
    clock.addListener([&](std::int64_t now) { calls.emplace_back(1, now); });
    clock.addListener([&](std::int64_t now) { calls.emplace_back(2, now); });
    clock.idle();
    clock.advance(10);
    EXPECT_EQ(calls, (std::vector<std::pair<int, std::int64_t>>{{1, 1}, {2, 1}, {1, 11}, {2, 11}}));
}

TEST(VirtualClock, RemovedListenerIsNotCalledEvenWithinTheSameMove)
{
    VirtualClock clock;
    int secondCalls = 0;
    int secondId = 0;
    const int firstId = clock.addListener([&](std::int64_t) { clock.removeListener(secondId); });
    secondId = clock.addListener([&](std::int64_t) { ++secondCalls; });
    clock.advance(1);
    EXPECT_EQ(secondCalls, 0);
    clock.removeListener(firstId);
    clock.removeListener(firstId); // unknown ids are ignored
    clock.advance(1);
    EXPECT_EQ(secondCalls, 0);
}

TEST(VirtualClock, ListenerMayActOnceAndRemoveItself)
{
    // A simulated peer that answers "later": at 100 ms it acts and goes away.
    VirtualClock clock;
    int acted = 0;
    int id = 0;
    id = clock.addListener([&](std::int64_t now) {
        if (now >= 100) {
            ++acted;
            clock.removeListener(id);
        }
    });
    for (int i = 0; i < 300; ++i)
        clock.idle();
    EXPECT_EQ(acted, 1);
}

TEST(VirtualClock, ListenerAddedDuringAMoveWaitsForTheNext)
{
    VirtualClock clock;
    std::vector<std::int64_t> lateCalls;
    bool added = false;
    clock.addListener([&](std::int64_t) {
        if (!added) {
            added = true;
            clock.addListener([&](std::int64_t now) { lateCalls.push_back(now); });
        }
    });
    clock.advance(5);
    EXPECT_TRUE(lateCalls.empty());
    clock.advance(5);
    EXPECT_EQ(lateCalls, std::vector<std::int64_t>{10});
}

TEST(SystemClock, IsMonotonicAndIdleLetsTimePass)
{
    SystemClock clock;
    const auto startMs = clock.nowMs();
    const double startDays = clock.nowDays();
    std::int64_t last = startMs;
    // Idle until the millisecond clock moves; bounded so a stuck clock fails.
    for (int i = 0; i < 100000 && clock.nowMs() == startMs; ++i) {
        clock.idle();
        EXPECT_GE(clock.nowMs(), last);
        last = clock.nowMs();
    }
    EXPECT_GT(clock.nowMs(), startMs);
    // Wall-clock days: after 2020 and moving forward.
    EXPECT_GT(startDays, 18262.0);
    EXPECT_GE(clock.nowDays(), startDays);
}

} // namespace
} // namespace qm::platform
