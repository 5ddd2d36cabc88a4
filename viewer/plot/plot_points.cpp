/*
 * Allocates all four arrays at full capacity once. Clear resets only the indices and the count.
 */
#include "viewer/plot/plot_points.h"

namespace qm::viewer {

PlotPoints::PlotPoints()
    : pixelX_(kCapacity, 0), pixelY_(kCapacity, 0), time_(kCapacity, 0), value_(kCapacity, 0)
{
}

void PlotPoints::Clear()
{
    readIndex = 0;
    writeIndex = 0;
    lastIndex = 0;
    count = 0;
}

} // namespace qm::viewer
