#include "viewer/link/link_threads.h"

#include "tests/viewer/link/raw_producer.h"
#include "tests/viewer/link/recording_sink.h"

#include <gtest/gtest.h>


namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

LinkMessagePtr Message(const std::vector<std::uint8_t>& record)
{
    return CopyLinkRecord(record.data(), record.size());
}

// Sample packets stamped 60 ms apart from the run start at `base`: each one
// is past its channel's collecting window and is delivered at once.
std::vector<std::uint8_t> Packet(std::uint32_t base, int index, int channel, std::int32_t firstValue, int count)
{
    std::vector<std::int32_t> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = firstValue + i;
    return test::MakeRecord(kLinkSamples, static_cast<std::uint8_t>(channel), 0,
        base + 60u * static_cast<std::uint32_t>(index + 1), test::SamplePayload(values));
}

TEST(ProcessThread, SamplePacketsWaitForOneWakeUpAndAreDecodedInOrderWithoutLoss)
{
    platform::VirtualClock clock {5000};
    test::RecordingSink sink;
    LinkTimings timings;
    timings.processPoll = std::chrono::hours(1); // only a queued control message wakes the thread here
    CThreadMapViewProcess process(clock, sink, nullptr, timings);
    ASSERT_TRUE(process.Start());

    ASSERT_TRUE(process.QueueMessage(Message(test::MakeRecord(kLinkRunStart, 0, 3))));
    ASSERT_TRUE(sink.WaitUntil([&] { return sink.events.size() == 1; }));
    EXPECT_EQ(process.batches(), 1u);

    // 101 packets on each of two channels.
    constexpr int kPackets = 101;
    constexpr int kPerPacket = 7;
    for (int i = 0; i < kPackets; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(process.QueueMessage(Message(Packet(5000, i, c, 1000 * c * kPackets + i * kPerPacket, kPerPacket))));
    // Queued quietly: nothing asks the thread to wake. (Had anything asked,
    // either the request would still be there or the thread would have
    // taken messages by now.)
    EXPECT_FALSE(process.wakeUpPending());
    EXPECT_EQ(process.batches(), 1u);
    EXPECT_EQ(process.queued(), 2u * kPackets);
    EXPECT_EQ(sink.Read<std::size_t>([&] { return sink.samples.size(); }), 0u);

    // The next control message takes them all with it, in one wake-up.
    ASSERT_TRUE(process.QueueMessage(Message(test::MakeRecord(kLinkRunEnd))));
    ASSERT_TRUE(sink.WaitUntil([&] { return !sink.events.empty() && sink.events.back() == "end"; }));
    EXPECT_EQ(process.batches(), 2u);
    EXPECT_EQ(process.queued(), 0u);

    const auto samples = sink.Read<std::vector<test::LiveSample>>([&] { return sink.samples; });
    ASSERT_EQ(samples.size(), 2u * kPackets * kPerPacket);
    std::int32_t expected[2] = {0, 1000 * kPackets};
    std::int32_t lastTime[2] = {0, 0};
    for (const auto& s : samples) {
        ASSERT_TRUE(s.channel == 0 || s.channel == 1);
        EXPECT_EQ(s.value, expected[s.channel]++);
        EXPECT_GT(s.time, lastTime[s.channel]);
        lastTime[s.channel] = s.time;
    }
    process.Shutdown(5s);
}

TEST(ProcessThread, SamplesQueuedQuietlyAreTakenOnTheNextPollWithoutAnyOtherMessage)
{
    platform::VirtualClock clock {5000};
    test::RecordingSink sink;
    LinkTimings timings;
    timings.processPoll = 5ms;
    CThreadMapViewProcess process(clock, sink, nullptr, timings);
    ASSERT_TRUE(process.Start());
    ASSERT_TRUE(process.QueueMessage(Message(test::MakeRecord(kLinkRunStart, 0, 3))));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(process.QueueMessage(Message(Packet(5000, i, 0, 10 * i, 2))));
    ASSERT_TRUE(sink.WaitUntil([&] { return sink.samples.size() == 6; }));
    EXPECT_EQ(process.queued(), 0u);
    process.Shutdown(5s);
}

TEST(CBufferList, QuietAddsWaitForTheNextEventAndRemoveAllTakesEverythingInOrder)
{
    EventGroup group;
    CBufferList list(group);
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto m = NewLinkMessage(0);
        m->setTime(i);
        ASSERT_TRUE(list.AddTailQuietly(std::move(m)));
    }
    EXPECT_FALSE(list.event().IsSet());
    EXPECT_EQ(list.size(), 3u);
    auto m = NewLinkMessage(0);
    m->setTime(3);
    ASSERT_TRUE(list.AddTail(std::move(m)));
    EXPECT_TRUE(list.event().IsSet());
    const auto all = list.RemoveAll();
    ASSERT_EQ(all.size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(all[i]->time(), i);
    EXPECT_FALSE(list.event().IsSet());
    EXPECT_TRUE(list.RemoveAll().empty());
    EXPECT_FALSE(list.AddTailQuietly(nullptr));
}

} // namespace
} // namespace qm::viewer
