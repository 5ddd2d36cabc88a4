#pragma once
// Where the decoded stream goes: the main view's entry points, called on the
// process thread.
#include <array>
#include <cstdint>

namespace qm::viewer {

using EnobFigures = std::array<double, 7>; // VPP, VRMS, Nrms, ENOB, CRMS, CNrs, CNFREE

class LinkSink {
public:
    virtual ~LinkSink() = default;
    // time: 100-microsecond units since the run start.
    virtual void OnLiveSample(std::int32_t value, std::int32_t time, int channel) = 0;
    virtual void OnRunStart(std::uint8_t speedClass) = 0;
    virtual void OnRunEnd() = 0;
    virtual void SetFigures(const EnobFigures& figures) = 0;
    // The main window's native id, sent to a producer that asks for it.
    virtual std::uint32_t WindowHandle() const = 0;
};

} // namespace qm::viewer
