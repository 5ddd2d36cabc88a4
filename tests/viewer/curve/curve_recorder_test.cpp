/*
 * Checks the bounded curve store. It takes samples one at a time or as a hand-over of channel
 * runs, refuses them once kCapacity records are held, and is emptied by Clear or by a successful
 * save. Append takes value, time, channel, but each stored record reads channel, value, time. A
 * hand-over returns how many samples it took, keeping the leading ones in order. A failed SaveTo
 * leaves every record in place.
 */
#include "viewer/curve/curve_recorder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <span>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace qm::viewer {
namespace {

TEST(CurveRecorder, StoresSamplesAsChannelValueTimeInArrivalOrder)
{
    CurveRecorder recorder;
    EXPECT_TRUE(recorder.Append(100, 5, 0));
    EXPECT_TRUE(recorder.Append(-7, 6, 4));
    // Note the reordering: Append(100, 5, 0) is stored as {channel 0, value 100, time 5}.
    EXPECT_EQ(recorder.Snapshot(), (std::vector<CurveRecord>{{0, 100, 5}, {4, -7, 6}}));
}

TEST(CurveRecorder, AFullStoreRefusesFurtherSamplesUntilCleared)
{
    CurveRecorder recorder;
    for (std::size_t i = 0; i < CurveRecorder::kCapacity; ++i)
        ASSERT_TRUE(recorder.Append(static_cast<std::int32_t>(i), static_cast<std::int32_t>(i), 0));
    EXPECT_TRUE(recorder.IsFull());
    // A refused sample returns false and leaves both the count and the last record unchanged.
    EXPECT_FALSE(recorder.Append(-1, -1, 1));
    EXPECT_EQ(recorder.Count(), CurveRecorder::kCapacity);
    // The last accepted i is kCapacity - 1, so the expected record shows kCapacity as 131072.
    EXPECT_EQ(recorder.Snapshot().back(), (CurveRecord{0, 131071, 131071}));
    recorder.Clear();
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_TRUE(recorder.Append(1, 2, 3));
}

TEST(CurveRecorder, AHandOverIsStoredInOrderUpToTheCapacity)
{
    const std::vector<LiveSample> samples {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}};
    // Runs are {channel, count}: two samples on channel 0, one on channel 4, two on channel 0, so
    // sample 3 alone carries channel 4.
    const std::vector<LiveRun> runs {{0, 2}, {4, 1}, {0, 2}};
    const LiveFlushes flushes {samples, runs};
    struct Case {
        std::size_t storedBefore;
        std::size_t taken;
    };
    // The store is filled to 0, 5 short, 3 short and exactly full. The hand-over should then take
    // 5, 5, 3 and 0 samples.
    for (const Case c : {Case {0, 5}, Case {CurveRecorder::kCapacity - 5, 5}, Case {CurveRecorder::kCapacity - 3, 3},
             Case {CurveRecorder::kCapacity, 0}}) {
        SCOPED_TRACE(c.storedBefore);
        CurveRecorder recorder;
        for (std::size_t i = 0; i < c.storedBefore; ++i)
            recorder.Append(-1, -1, 1);
        EXPECT_EQ(recorder.Append(flushes), c.taken);
        const auto stored = recorder.Snapshot();
        ASSERT_EQ(stored.size(), c.storedBefore + c.taken);
        const std::vector<CurveRecord> all {{0, 1, 10}, {0, 2, 20}, {4, 3, 30}, {0, 4, 40}, {0, 5, 50}};
        // Only the newly stored tail is compared, with the first `taken` of the five expected
        // records.
        EXPECT_EQ(std::vector<CurveRecord>(stored.begin() + static_cast<long>(c.storedBefore), stored.end()),
            std::vector<CurveRecord>(all.begin(), all.begin() + static_cast<long>(c.taken)));
    }
}

// Flushes of every length up to a few groups of four, on different channels,
// leave the records that storing their samples one at a time leaves.
TEST(CurveRecorder, AHandOverOfFlushesOfAnyLengthIsStoredAsSampleBySample)
{
    std::vector<LiveSample> samples;
    std::vector<LiveRun> runs;
    // Lengths 0 to 13 include empty runs and runs on either side of multiples of four. Channels
    // cycle through 0 to 4, and values and times change with every sample.
    for (std::size_t length = 0; length <= 13; ++length) {
        for (std::size_t i = 0; i < length; ++i) {
            const auto n = static_cast<std::int32_t>(samples.size());
            samples.push_back(LiveSample {n * 7919 - 40000, INT32_MAX - n});
        }
        runs.push_back(LiveRun {static_cast<int>(length % 5), length});
    }
    CurveRecorder whole, oneByOne;
    // A hand-over into an empty store takes all 91 samples (0 + 1 + … + 13), far below capacity.
    EXPECT_EQ(whole.Append(LiveFlushes {samples, runs}), samples.size());
    // ForEachRun hands each run's channel and samples to the reference store, one Append per
    // sample.
    LiveFlushes {samples, runs}.ForEachRun([&](int channel, std::span<const LiveSample> run) {
        for (const LiveSample& s : run)
            oneByOne.Append(s.value, s.time, channel);
    });
    EXPECT_EQ(whole.Snapshot(), oneByOne.Snapshot());
}

TEST(CurveRecorder, SaveWritesTheRecordsInUseAndEmptiesTheStore)
{
    test::TempDir dir;
    CurveRecorder recorder;
    recorder.Append(10, 1, 0);
    recorder.Append(20, 2, 1);
    const auto path = dir.file("live.ccf");
    // The store empties only after SaveTo reports Ok.
    ASSERT_EQ(recorder.SaveTo(path), CurveFileStatus::Ok);
    EXPECT_EQ(recorder.Count(), 0u);
    std::vector<CurveRecord> back;
    ASSERT_EQ(ReadCurveFile(path, back), CurveFileStatus::Ok);
    EXPECT_EQ(back, (std::vector<CurveRecord>{{0, 10, 1}, {1, 20, 2}}));

    // A second save of the now empty store still makes a (empty) file.
    ASSERT_EQ(recorder.SaveTo(path), CurveFileStatus::Ok);
    // With no records the saved file has no bytes at all, not even a header.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(CurveRecorder, AFailedSaveKeepsTheRecordsForAnotherTry)
{
    test::TempDir dir;
    CurveRecorder recorder;
    recorder.Append(10, 1, 0);
    std::string reason;
    // The parent directory "missing" does not exist, so the write fails, and the reason names the
    // target file.
    EXPECT_EQ(recorder.SaveTo(dir.file("missing") / "x.ccf", &reason), CurveFileStatus::WriteError);
    EXPECT_NE(reason.find("x.ccf"), std::string::npos) << reason;
    EXPECT_EQ(recorder.Count(), 1u);
    for (int i = 0; i < 5000; ++i)
        recorder.Append(i, i, 0);
    // The file-size limit lets the write start and fail part way. The 5001 records must all
    // survive.
    test::FileSizeLimit disk(1000); // full part way
    EXPECT_EQ(recorder.SaveTo(dir.file("x.ccf")), CurveFileStatus::WriteError);
    EXPECT_EQ(recorder.Count(), 5001u);
}

} // namespace
} // namespace qm::viewer
