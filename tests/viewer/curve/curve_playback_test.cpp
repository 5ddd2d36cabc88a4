/*
 * Tests CurvePlaybackStepper, which hands each record to a sink as a plot point and a sample and
 * returns the wait before the next record. Also tests CThreadCurve, which plays a record list on
 * its own thread, either instantly or in real time, and can be stopped, replaced by a new Play, or
 * shut down. RecordingPlaybackSink logs both sink calls under one mutex because they arrive on the
 * playback thread, and wakes waiters on each sample. StepHoldingSink blocks inside one record so
 * that a stop is forced to land mid-record.
 */
#include "viewer/curve/curve_playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <utility>
#include <thread>
#include <mutex>
#include <vector>

#include "tests/viewer/link/wait_for.h"

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

// One AddPlaybackPoint call; the fields follow the call's argument order of channel, time and
// value.
struct PlotPoint {
    int channel;
    std::int32_t time;
    std::int32_t value;
    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

// One OnPlaybackSample call, with the channel as the byte the sink receives.
struct Sample {
    std::int32_t value;
    std::uint8_t channel;
    friend bool operator==(const Sample&, const Sample&) = default;
};

class RecordingPlaybackSink : public CurvePlaybackSink {
public:
    void AddPlaybackPoint(int channel, std::int32_t time, std::int32_t value) override
    {
        std::lock_guard lock(mutex_);
        points_.push_back({channel, time, value});
    }
    void OnPlaybackSample(std::int32_t value, std::uint8_t channel) override
    {
        {
            std::lock_guard lock(mutex_);
            samples_.push_back({value, channel});
        }
        // Notifies after the lock is released, so a woken waiter can take the lock at once.
        arrived_.notify_all();
    }
    // Waits until n samples have arrived; false after a generous bound.
    bool WaitSamples(std::size_t n)
    {
        std::unique_lock lock(mutex_);
        // The predicate is checked under the lock, so samples that arrived before the wait began
        // are still counted.
        return arrived_.wait_for(lock, 20s, [&] { return samples_.size() >= n; });
    }
    // Returns a copy taken under the lock, so the test reads a consistent snapshot while playback
    // may still be appending.
    std::vector<PlotPoint> Points() const
    {
        std::lock_guard lock(mutex_);
        return points_;
    }
    std::vector<Sample> Samples() const
    {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    std::size_t SampleCount() const
    {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }

private:
    // Mutable, so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<PlotPoint> points_;
    std::vector<Sample> samples_;
};

// Record i has channel 0, value i and time first + interval * i; for example, Evenly(3, 100,
// 2000000000) has times 2000000000, 2000000100 and 2000000200.
std::vector<CurveRecord> Evenly(std::size_t count, std::int32_t interval, std::int32_t first = 0)
{
    std::vector<CurveRecord> records;
    for (std::size_t i = 0; i < count; ++i)
        records.push_back({0, static_cast<std::int32_t>(i), first + interval * static_cast<std::int32_t>(i)});
    return records;
}

// Steps every record in order through a fresh stepper and converts each result with
// PlaybackSleepMs, so a row can compare the whole sequence of sleeps.
std::vector<std::int64_t> SleepsFor(const std::vector<CurveRecord>& records)
{
    RecordingPlaybackSink sink;
    CurvePlaybackStepper stepper(records, sink);
    std::vector<std::int64_t> sleeps;
    for (std::size_t i = 0; i < records.size(); ++i)
        sleeps.push_back(PlaybackSleepMs(stepper.Step(i)));
    return sleeps;
}

TEST(CurvePlaybackStepper, ShortIntervalsAccumulateIntoTheSleepsAfterEachRecord)
{
    struct Row {
        const char* name;
        std::vector<CurveRecord> records;
        std::vector<std::int64_t> sleeps;
    };
    // The rows imply 10 time units per millisecond: in "saved mid-run", a gap of 100 gives a 10 ms
    // sleep, and the first record sleeps 0 in every row.
    const Row rows[] = {
        {"20 units apart", Evenly(7, 20), {0, 2, 4, 2, 4, 2, 4}},
        {"10 units apart", Evenly(7, 10), {0, 0, 2, 3, 0, 2, 3}},
        {"saved mid-run", Evenly(3, 100, 2000000000), {0, 10, 10}},
        {"time runs backwards", {{0, 1, 500}, {0, 2, 100}, {0, 3, 600}}, {0, 0, 10}},
        {"extreme stamps", {{0, 1, INT32_MIN}, {0, 2, INT32_MAX}}, {0, (std::int64_t{INT32_MAX} - INT32_MIN) / 10}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SleepsFor(row.records), row.sleeps);
    }
}

TEST(CurvePlaybackStepper, OnlyTheChannelsLowByteIsUsedAndOnlyChannelsZeroToFourArePlotted)
{
    // Channel 0x103 keeps low byte 3 and is plotted; 5 and -1 (low byte 255) still reach
    // OnPlaybackSample but are not plotted.
    const std::vector<CurveRecord> records{{0, 10, 1}, {0x103, 11, 2}, {5, 12, 3}, {-1, 13, 4}, {4, 14, 5}};
    RecordingPlaybackSink sink;
    CurvePlaybackStepper stepper(records, sink);
    for (std::size_t i = 0; i < records.size(); ++i)
        stepper.Step(i);
    EXPECT_EQ(sink.Points(), (std::vector<PlotPoint>{{0, 1, 10}, {3, 2, 11}, {4, 5, 14}}));
    EXPECT_EQ(sink.Samples(), (std::vector<Sample>{{10, 0}, {11, 3}, {12, 5}, {13, 255}, {14, 4}}));
}

// Starts the thread for each test and requires it to stop, with waiting, within 1000 ms at
// teardown.
class CurvePlaybackThread : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(thread_.Start()); }
    void TearDown() override { EXPECT_TRUE(thread_.Stop(true, 1000ms)); }

    bool WaitIdle() { return test::WaitFor([this] { return !thread_.IsPlaying(); }); }

    RecordingPlaybackSink sink_;
    // Declared after sink_, so the sink is constructed before the thread and destroyed after it.
    CThreadCurve thread_{sink_};
};

TEST_F(CurvePlaybackThread, InstantPlaybackDeliversEveryRecordInFileOrderThenGoesIdle)
{
    // Gaps of 100000 units are 10 s each, so finishing in time shows that instant mode ignores the
    // stamps.
    const auto records = Evenly(5000, 100000); // 10 s gaps that real time would sleep through
    thread_.Play(records, false);
    ASSERT_TRUE(sink_.WaitSamples(5000));
    ASSERT_TRUE(WaitIdle());
    const auto points = sink_.Points();
    ASSERT_EQ(points.size(), 5000u);
    for (std::size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(points[i], (PlotPoint{0, records[i].time, records[i].value})) << i;
}

TEST_F(CurvePlaybackThread, RealTimePlaybackKeepsFileOrder)
{
    // Gaps of 30 units are 3 ms each.
    const auto records = Evenly(30, 30); // 3 ms apart
    thread_.Play(records, true);
    ASSERT_TRUE(sink_.WaitSamples(30));
    ASSERT_TRUE(WaitIdle());
    const auto samples = sink_.Samples();
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i].value, static_cast<std::int32_t>(i));
}

TEST_F(CurvePlaybackThread, AnEmptyFilePlaysNothing)
{
    thread_.Play({}, true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(sink_.SampleCount(), 0u);
}

TEST_F(CurvePlaybackThread, StopPlayingEndsALongRealTimeWaitAndNothingMoreIsPlayed)
{
    // The wait after a record is its distance from the reference record, so
    // the second record is followed by a wait of 10000 s.
    thread_.Play({{0, 1, 0}, {0, 2, 100000000}, {0, 3, 100000001}}, true);
    // Two samples mean playback is now in the 10000 s wait.
    ASSERT_TRUE(sink_.WaitSamples(2));
    thread_.StopPlaying();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(sink_.Samples(), (std::vector<Sample>{{1, 0}, {2, 0}}));
}

TEST_F(CurvePlaybackThread, ANewLoadReplacesARunningPlaybackFromItsFirstRecord)
{
    thread_.Play({{0, 1, 0}, {0, 2, 100000000}, {0, 3, 100000001}}, true);
    ASSERT_TRUE(sink_.WaitSamples(2));
    // The second Play arrives during the long wait; its channels 1, 2 and 3 tell its samples apart
    // from the first playback's.
    thread_.Play({{1, 10, 0}, {2, 20, 5}, {3, 30, 10}}, false);
    ASSERT_TRUE(sink_.WaitSamples(5));
    ASSERT_TRUE(WaitIdle());
    // The first playback's third record never arrives, and the new list plays from its first
    // record.
    EXPECT_EQ(sink_.Samples(), (std::vector<Sample>{{1, 0}, {2, 0}, {10, 1}, {20, 2}, {30, 3}}));
}

TEST(CurvePlaybackThreadStop, AStopRequestEndsTheThreadWithinItsBoundWhilePlayingOrIdle)
{
    struct Row {
        const char* name;
        std::vector<CurveRecord> records;
        bool play;
    };
    const Row rows[] = {
        {"idle", {}, false},
        {"in a long real-time wait", {{0, 1, 0}, {0, 2, 100000000}, {0, 3, 100000001}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingPlaybackSink sink;
        CThreadCurve thread(sink);
        ASSERT_TRUE(thread.Start());
        if (row.play) {
            thread.Play(row.records, true);
            ASSERT_TRUE(sink.WaitSamples(2));
        }
        // Stop with waiting returns true only once the thread has ended within the bound, whether
        // it was idle or mid-wait.
        EXPECT_TRUE(thread.Stop(true, 1000ms));
        EXPECT_FALSE(thread.IsRunning());
    }
}

TEST(CurvePlaybackThreadStop, StopWithoutWaitLeavesTheThreadRunning)
{
    RecordingPlaybackSink sink;
    CThreadCurve thread(sink);
    ASSERT_TRUE(thread.Start());
    // Without waiting, Stop reports false and the thread keeps running, as the later Play shows.
    EXPECT_FALSE(thread.Stop(false, 1000ms));
    EXPECT_TRUE(thread.IsRunning());
    thread.Play({{0, 7, 0}}, false);
    EXPECT_TRUE(sink.WaitSamples(1));
}

} // namespace
} // namespace qm::viewer

namespace qm::viewer {
namespace {

// Holds the playback inside one record until a stop has begun (the stop
// clears the playing flag first), so the stop always lands in the middle of
// a record being handed on; then keeps the record open a little longer,
// unless the stop has already returned, which it must not do while a record
// is in hand.
class StepHoldingSink final : public CurvePlaybackSink {
public:
    explicit StepHoldingSink(std::int32_t holdAt) : holdAt_(holdAt) {}
    void Attach(const CThreadCurve& thread) { thread_ = &thread; }

    void AddPlaybackPoint(int, std::int32_t, std::int32_t value) override
    {
        // inStep is true from a record's point until its sample, which marks the record as in
        // hand.
        inStep.store(true);
        if (value != holdAt_)
            return;
        {
            std::lock_guard lock(mutex_);
            held_ = true;
        }
        changed_.notify_all();
        // Spins until the stop clears the playing flag, or until the stop has already returned.
        while (thread_->IsPlaying() && !stopReturned.load())
            std::this_thread::yield();
        // Keeps the record open up to 10000 more yields, so a stop that returns too early finds
        // inStep still true.
        for (int i = 0; i < 10000 && !stopReturned.load(); ++i)
            std::this_thread::yield();
    }
    void OnPlaybackSample(std::int32_t value, std::uint8_t) override
    {
        {
            std::lock_guard lock(mutex_);
            values_.push_back(value);
        }
        // Cleared only after the value is stored, so a stop that returns after this point sees the
        // value recorded.
        inStep.store(false);
        changed_.notify_all();
    }

    bool WaitHeld()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return held_; });
    }
    bool WaitValues(std::size_t n)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return values_.size() >= n; });
    }
    std::vector<std::int32_t> TakeValues()
    {
        std::lock_guard lock(mutex_);
        // Resets held_, so the next round's WaitHeld waits for a fresh hold.
        held_ = false;
        return std::exchange(values_, {});
    }

    std::atomic<bool> inStep {false};
    std::atomic<bool> stopReturned {false};

private:
    const std::int32_t holdAt_;
    // Must be set through Attach before playback reaches holdAt_, where it is dereferenced.
    const CThreadCurve* thread_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::vector<std::int32_t> values_;
};

TEST(CThreadCurveStop, StopPlayingReturnsOnceTheRecordInHandIsHandedOnAndNothingOfThatPlaybackFollows)
{
    constexpr std::int32_t kHoldAt = 500;
    StepHoldingSink sink(kHoldAt);
    CThreadCurve thread(sink);
    sink.Attach(thread);
    ASSERT_TRUE(thread.Start());
    std::vector<CurveRecord> records;
    for (std::int32_t i = 0; i < 1000; ++i)
        records.push_back({0, i, i});
    // Expected values are 0 through 500, with the held record finished and nothing after it,
    // followed by the next playback's single value -1.
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 0; i <= kHoldAt; ++i)
        expected.push_back(i);
    expected.push_back(-1);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Reset each round, so the sink holds again in the new playback.
        sink.stopReturned.store(false);
        thread.Play(records, false);
        ASSERT_TRUE(sink.WaitHeld());
        thread.StopPlaying();
        // Set right after StopPlaying returns, to release the sink's spin loops.
        sink.stopReturned.store(true);
        // If this were still true, StopPlaying would have returned before the held record was
        // handed on.
        EXPECT_FALSE(sink.inStep.load()) << "returned with a record still in hand";
        EXPECT_FALSE(thread.IsPlaying());
        // The next playback's record comes straight after the one the stop
        // landed in: nothing of the stopped playback in between.
        thread.Play({{0, -1, 0}}, false);
        ASSERT_TRUE(sink.WaitValues(expected.size()));
        EXPECT_EQ(sink.TakeValues(), expected);
    }
    EXPECT_TRUE(thread.Stop(true, std::chrono::milliseconds(1000)));
}

} // namespace
} // namespace qm::viewer
