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

// The decoded records of a wake-up go back to the receive thread to be
// filled again: at the fastest stream a 10 ms batch holds thousands of
// them, and every one not kept would be allocated anew. Their bytes are
// bounded, and a record too large to be an ordinary one is freed.
TEST(ProcessThread, DecodedRecordsOfAWholeBatchComeBackAsSparesWithinTheirBound)
{
    struct Case {
        const char* what;
        int records;
        int samplesEach;
        std::size_t leastKept; // of the sample records
        std::size_t mostKept;  // with the run start and end
    };
    constexpr std::size_t kRecordBytes = kLinkHeaderSize + 400;
    constexpr std::size_t kAllFit = CThreadMapViewProcess::kMaxSpareBytes / kRecordBytes;
    const Case cases[] = {
        {"a 10 ms batch of 100-sample records at the fastest stream", 4500, 100, 4500, 4502},
        {"more than the bound holds", static_cast<int>(kAllFit) + 50, 100, kAllFit - 1, kAllFit + 1},
        {"records too large to keep", 20, 1100, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::VirtualClock clock {5000};
        test::RecordingSink sink;
        LinkTimings timings;
        timings.processPoll = std::chrono::hours(1);
        CThreadMapViewProcess process(clock, sink, nullptr, timings);
        ASSERT_TRUE(process.Start());
        ASSERT_TRUE(process.QueueMessage(Message(test::MakeRecord(kLinkRunStart, 0, 3))));
        for (int i = 0; i < c.records; ++i)
            ASSERT_TRUE(process.QueueMessage(Message(Packet(5000, i, 0, i, c.samplesEach))));
        ASSERT_TRUE(process.QueueMessage(Message(test::MakeRecord(kLinkRunEnd))));
        ASSERT_TRUE(sink.WaitUntil([&] { return !sink.events.empty() && sink.events.back() == "end"; }));
        process.Shutdown(5s); // the spares of the last batch are kept by then
        std::vector<LinkMessagePtr> spares;
        process.TakeSpares(spares);
        std::size_t bytes = 0;
        for (const auto& m : spares) {
            bytes += m->capacity();
            EXPECT_LE(m->capacity(), CThreadMapViewProcess::kMaxSpareRecordBytes);
        }
        EXPECT_GE(spares.size(), c.leastKept);
        EXPECT_LE(spares.size(), c.mostKept);
        EXPECT_LE(bytes, CThreadMapViewProcess::kMaxSpareBytes);
    }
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
