#pragma once
// Where the decoded stream goes: the main view's entry points, called on the
// process thread.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::viewer {

using EnobFigures = std::array<double, 7>; // VPP, VRMS, Nrms, ENOB, CRMS, CNrs, CNFREE

// One decoded sample; time in 100-microsecond units since the run start.
struct LiveSample {
    std::int32_t value;
    std::int32_t time;
};

// `count` samples of one channel: one flush of the decoder.
struct LiveRun {
    int channel;
    std::size_t count;
};

// Flushes one after the other, in arrival order: the samples of all of them
// back to back, and for each flush its channel and length. This is how the
// window takes the stream, so that each consumer takes a whole hand-over
// at once instead of sample by sample.
struct LiveFlushes {
    std::span<const LiveSample> samples;
    std::span<const LiveRun> runs;

    // fn(channel, samples of one flush), flush by flush, among the first
    // `limit` samples.
    template <typename Fn>
    void ForEachRun(Fn&& fn, std::size_t limit = SIZE_MAX) const
    {
        std::size_t at = 0;
        for (const LiveRun& run : runs) {
            if (at >= limit)
                return;
            const std::size_t count = std::min(run.count, limit - at);
            fn(run.channel, samples.subspan(at, count));
            at += run.count;
        }
    }
};

class LinkSink {
public:
    virtual ~LinkSink() = default;
    virtual void OnLiveSample(std::int32_t value, std::int32_t time, int channel) = 0;
    // One flush of a channel, in order. The decoder passes whole flushes so
    // that a sink crossing threads need not carry samples one by one; by
    // default every sample goes to OnLiveSample.
    virtual void OnLiveSamples(int channel, std::span<const LiveSample> samples)
    {
        for (const LiveSample& s : samples)
            OnLiveSample(s.value, s.time, channel);
    }
    // Room for one whole flush of `count` samples of `channel`, which the
    // caller fills in at once, before any other call to the sink: a sink
    // that gathers flushes takes them where the decoder writes them instead
    // of copying them. Null when it has no room to give; the flush then goes
    // to OnLiveSamples.
    virtual LiveSample* ReserveLiveSamples(int channel, std::size_t count)
    {
        (void)channel;
        (void)count;
        return nullptr;
    }
    // Around everything the process thread decodes in one wake-up: a sink
    // crossing threads hands the whole batch over at its end.
    virtual void OnBatchBegin() {}
    virtual void OnBatchEnd() {}
    virtual void OnRunStart(std::uint8_t speedClass) = 0;
    virtual void OnRunEnd() = 0;
    virtual void SetFigures(const EnobFigures& figures) = 0;
    // The main window's native id, sent to a producer that asks for it.
    virtual std::uint32_t WindowHandle() const = 0;
};

} // namespace qm::viewer
