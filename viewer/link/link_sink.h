#pragma once
// Where the decoded stream goes: the main view's entry points, called on the
// process thread.
#include <array>
#include <cstdint>
#include <span>

namespace qm::viewer {

using EnobFigures = std::array<double, 7>; // VPP, VRMS, Nrms, ENOB, CRMS, CNrs, CNFREE

// One decoded sample; time in 100-microsecond units since the run start.
struct LiveSample {
    std::int32_t value;
    std::int32_t time;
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
