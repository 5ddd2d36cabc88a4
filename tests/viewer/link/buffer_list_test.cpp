/*
 * Checks CBufferList, a queue of link messages whose event stays set while items remain. It also
 * checks EventGroup, which waits on several events. Numbered builds a message whose time field
 * carries a number, so order can be checked after the trip through the list. One test runs four
 * producer threads against one consumer that wakes on the list's event and drains it.
 */
#include "viewer/link/buffer_list.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qm::viewer {
namespace {

LinkMessagePtr Numbered(std::uint32_t n)
{
    auto m = NewLinkMessage(0);
    // The time field serves only as a tag for checking order.
    m->setTime(n);
    return m;
}

TEST(CBufferList, FirstInFirstOutWithTheEventSetExactlyWhileItemsRemain)
{
    EventGroup group;
    CBufferList list(group);
    EXPECT_FALSE(list.event().IsSet());
    EXPECT_EQ(list.RemoveHead(), nullptr);
    ASSERT_TRUE(list.AddTail(Numbered(1)));
    ASSERT_TRUE(list.AddTail(Numbered(2)));
    EXPECT_TRUE(list.event().IsSet());
    EXPECT_EQ(list.RemoveHead()->time(), 1u);
    EXPECT_TRUE(list.event().IsSet());
    EXPECT_EQ(list.RemoveHead()->time(), 2u);
    EXPECT_FALSE(list.event().IsSet());
    EXPECT_EQ(list.RemoveHead(), nullptr);
    // A null message is refused and leaves the event clear.
    EXPECT_FALSE(list.AddTail(nullptr));
    EXPECT_FALSE(list.event().IsSet());

    // A late wake clears the event only while nothing is queued.
    list.Resignal();
    // Resignal sets the event with nothing queued, and ClearEventIfEmpty then clears it and
    // returns true. With one item queued it returns false and leaves the event set.
    EXPECT_TRUE(list.ClearEventIfEmpty());
    EXPECT_FALSE(list.event().IsSet());
    ASSERT_TRUE(list.AddTail(Numbered(3)));
    EXPECT_FALSE(list.ClearEventIfEmpty());
    EXPECT_TRUE(list.event().IsSet());
    EXPECT_EQ(list.size(), 1u);
}

TEST(CBufferList, ConcurrentProducersDeliverEveryMessageOnceInEachProducersOrder)
{
    constexpr int kProducers = 4;
    constexpr std::uint32_t kEach = 2000;
    EventGroup group;
    ManualResetEvent stop(group);
    CBufferList list(group);
    std::vector<std::uint32_t> next(kProducers, 0);
    std::uint32_t received = 0;
    bool inOrder = true;

    std::thread consumer([&] {
        while (received < kProducers * kEach) {
            // Index 1 is the list's event. Stop, a timeout or any other result ends the consumer
            // early, and the count check below then fails.
            if (group.WaitAny({&stop, &list.event()}, std::chrono::seconds(20)) != 1)
                return;
            while (auto m = list.RemoveHead()) {
                // The top 8 bits carry the producer and the low 24 bits its sequence: producer 2,
                // message 5 is (2 << 24) | 5.
                const std::uint32_t producer = m->time() >> 24;
                const std::uint32_t seq = m->time() & 0xFFFFFF;
                // Each producer's numbers must arrive as 0, 1, 2 and so on, with no gap or repeat.
                // Messages from different producers may interleave.
                inOrder = inOrder && seq == next[producer];
                next[producer] = seq + 1;
                ++received;
            }
        }
    });
    std::vector<std::thread> producers;
    for (std::uint32_t p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (std::uint32_t i = 0; i < kEach; ++i)
                list.AddTail(Numbered((p << 24) | i));
        });
    for (auto& t : producers)
        t.join();
    consumer.join();
    EXPECT_EQ(received, kProducers * kEach);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(list.size(), 0u);
}

TEST(EventGroup, WaitAnyReportsTheFirstSetEventOrTimesOut)
{
    EventGroup group;
    ManualResetEvent a(group);
    ManualResetEvent b(group);
    EXPECT_EQ(group.WaitAny({&a, &b}, std::chrono::milliseconds(1)), EventGroup::kTimedOut);
    std::thread setter([&] { b.Set(); });
    // b is set from another thread, so the wait returns b's index, 1.
    EXPECT_EQ(group.WaitAny({&a, &b}, std::chrono::seconds(20)), 1);
    setter.join();
    a.Set();
    // b is still set from the wait above and a is now set too, so the lower index, 0, is reported.
    EXPECT_EQ(group.WaitAny({&a, &b}, std::chrono::milliseconds(-1)), 0); // manual reset: both stay set
    a.Reset();
    b.Reset();
    // After Reset, a zero-timeout Wait on b returns false at once.
    EXPECT_FALSE(b.Wait(std::chrono::milliseconds(0)));
}

} // namespace
} // namespace qm::viewer
