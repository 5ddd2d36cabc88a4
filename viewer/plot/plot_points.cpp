#include "viewer/plot/plot_points.h"

namespace qm::viewer {

PlotPoints::PlotPoints()
    : pixelX_(kCapacity, 0), pixelY_(kCapacity, 0), time_(kCapacity, 0), value_(kCapacity, 0)
{
}

std::uint32_t PlotPoints::Append(std::uint32_t time, std::int32_t value)
{
    const std::uint32_t slot = writeIndex;
    time_[slot] = time;
    value_[slot] = value;
    ++count;
    lastIndex = slot;
    writeIndex = Next(slot);
    return slot;
}

void PlotPoints::Clear()
{
    readIndex = 0;
    writeIndex = 0;
    lastIndex = 0;
    count = 0;
}

} // namespace qm::viewer
