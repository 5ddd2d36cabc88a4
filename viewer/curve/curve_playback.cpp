/*
 * Replays loaded curve records on a worker thread. CurvePlaybackStepper hands each record to the
 * sink and reports its time since a reference, and PlaybackSleepMs turns that into a wait.
 * CThreadCurve's Run idles until Play sets the playing flag, then PlayLoaded walks the records.
 * Play and StopPlaying bump a generation counter under the shared mutex, and a playback ends as
 * soon as that counter moves or a stop is requested.
 */
#include "viewer/curve/curve_playback.h"

#include <chrono>

namespace qm::viewer {

namespace {
constexpr std::int64_t kAccumulateUnits = 20; // 2 ms
constexpr auto kIdlePoll = std::chrono::milliseconds(100);
} // namespace

std::int64_t CurvePlaybackStepper::Step(std::size_t index)
{
    const CurveRecord& record = records_[index];
    // Only the low byte counts: a channel of 260 plays as 4 and reaches the plots, while 5 or 255
    // reaches only OnPlaybackSample.
    const auto channel = static_cast<std::uint8_t>(record.channel & 0xFF);
    if (channel <= 4)
        sink_.AddPlaybackPoint(channel, record.time, record.value);
    std::int64_t delay = 0;
    if (index == 0) {
        reference_ = record.time;
    } else {
        delay = std::int64_t{record.time} - reference_;
        // The reference moves only past 20 units, so close records measure from an older one:
        // times 0, 5, 12, 30 return 0, 5, 12 and 30, and only 30 becomes the new reference.
        if (delay > kAccumulateUnits)
            reference_ = record.time;
    }
    sink_.OnPlaybackSample(record.value, channel);
    return delay;
}

std::int64_t PlaybackSleepMs(std::int64_t delay)
{
    // Integer division makes this delay / 10 rounded down: 25 gives 2 ms, while 15 gives 1 and so
    // no wait. A negative delay also gives 0.
    const std::int64_t ms = delay * 100 / 1000;
    return ms > 1 ? ms : 0;
}

CThreadCurve::~CThreadCurve()
{
    StopAndJoin();
}

void CThreadCurve::Play(std::vector<CurveRecord> records, bool realTime)
{
    auto loaded = std::make_shared<const std::vector<CurveRecord>>(std::move(records));
    {
        std::lock_guard lock(mutex_);
        loaded_ = std::move(loaded);
        realTime_ = realTime;
        playing_ = true;
        ++generation_;
    }
    changed_.notify_all();
}

void CThreadCurve::StopPlaying()
{
    std::unique_lock lock(mutex_);
    playing_ = false;
    ++generation_;
    changed_.notify_all();
    // Waits out a record being handed to the sink with the lock released.
    changed_.wait(lock, [this] { return !stepping_; });
}

bool CThreadCurve::IsPlaying() const
{
    std::lock_guard lock(mutex_);
    return playing_;
}

void CThreadCurve::RequestStop()
{
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    changed_.notify_all();
}

void CThreadCurve::Run()
{
    std::unique_lock lock(mutex_);
    while (!stopRequested_) {
        if (playing_) {
            PlayLoaded(lock);
            continue;
        }
        changed_.wait_for(lock, kIdlePoll, [this] { return stopRequested_ || playing_; });
    }
}

void CThreadCurve::PlayLoaded(std::unique_lock<std::mutex>& lock)
{
    // Copied under the lock, so the records stay alive when Play replaces loaded_ during this
    // playback.
    const auto records = loaded_;
    const std::uint64_t generation = generation_;
    const bool realTime = realTime_;
    const auto superseded = [&] { return stopRequested_ || generation_ != generation; };
    if (records) {
        CurvePlaybackStepper stepper(*records, sink_);
        for (std::size_t i = 0; i < records->size() && !superseded(); ++i) {
            // The sink takes its own locks; never call it under ours.
            stepping_ = true;
            lock.unlock();
            const std::int64_t delay = stepper.Step(i);
            lock.lock();
            stepping_ = false;
            changed_.notify_all();
            if (!realTime)
                continue;
            const std::int64_t ms = PlaybackSleepMs(delay);
            // The predicate cuts the wait short once Play, StopPlaying or RequestStop changes the
            // state, so a superseded playback never sleeps out its delay.
            if (ms > 0)
                changed_.wait_for(lock, std::chrono::milliseconds(ms), superseded);
        }
    }
    // A load that came in meanwhile keeps its own playing flag.
    if (generation_ == generation)
        playing_ = false;
}

} // namespace qm::viewer
