#pragma once
// Replay of a loaded curve file: each record goes to the plots and the grid
// in file order, either at once or at the pace at which it was recorded.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "viewer/curve/curve_file.h"
#include "viewer/link/worker_thread.h"

namespace qm::viewer {

// Where replayed records go; called on the playback thread.
class CurvePlaybackSink {
public:
    virtual ~CurvePlaybackSink() = default;
    // Only for channel bytes 0 to 4 (one plot per channel).
    virtual void AddPlaybackPoint(int channel, std::int32_t time, std::int32_t value) = 0;
    // Every record, with the low byte of its channel.
    virtual void OnPlaybackSample(std::int32_t value, std::uint8_t channel) = 0;
};

// Feeds records one by one and tells how long to wait after each. Records
// closer together than 2 ms accumulate their intervals until the sum exceeds
// 20 units, so short intervals are not lost to sleep granularity.
class CurvePlaybackStepper {
public:
    CurvePlaybackStepper(std::span<const CurveRecord> records, CurvePlaybackSink& sink)
        : records_(records), sink_(sink) {}

    // Plays record `index` and returns its time since the reference record
    // (100-us units); the first record is its own reference.
    std::int64_t Step(std::size_t index);

private:
    std::span<const CurveRecord> records_;
    CurvePlaybackSink& sink_;
    std::int64_t reference_ = 0;
};

// The wait after a record played in real time, in ms (1 ms is not worth a sleep).
std::int64_t PlaybackSleepMs(std::int64_t delay);

class CThreadCurve : public CWorkerThread {
public:
    explicit CThreadCurve(CurvePlaybackSink& sink) : sink_(sink) {}
    ~CThreadCurve() override;

    // Replaces the loaded records and plays them from the first; a playback
    // still running ends within the record it is on.
    void Play(std::vector<CurveRecord> records, bool realTime);
    // Ends the playback: returns once the record being played (if any) has
    // been handed on, so nothing of this playback arrives afterwards.
    void StopPlaying();
    bool IsPlaying() const;

protected:
    void Run() override;
    void RequestStop() override;

private:
    void PlayLoaded(std::unique_lock<std::mutex>& lock);

    CurvePlaybackSink& sink_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Shared with the running loop, so a new load never frees records in use.
    std::shared_ptr<const std::vector<CurveRecord>> loaded_;
    std::uint64_t generation_ = 0; // bumped by every load and stop of playing
    bool playing_ = false;
    bool realTime_ = false;
    bool stopRequested_ = false;
    bool stepping_ = false; // a record is being handed to the sink
};

} // namespace qm::viewer
