#pragma once
// Arithmetic of the plot's scales, grid divisions and axis labels.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace qm::viewer {

// Width of the value labels left of the plot area, and the margin right of it.
constexpr int kPlotLeft = 45;
constexpr int kPlotRight = 27;
// Both margins together: the plot area is the client width less this.
constexpr int kPlotMargins = kPlotLeft + kPlotRight;
// Height of the time strip below the plot area.
constexpr int kTimeStrip = 25;

// Truncation toward zero that never overflows: values beyond the 32-bit range
// are limited to it and a value that is not a number (a zero scale, say)
// becomes 0.
inline std::int32_t TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

inline std::uint32_t TruncToUInt(double v)
{
    if (std::isnan(v) || v <= 0.0)
        return 0;
    if (v >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// Number of quarter grid steps of (gridStep × dpiY / dpiX) pixels that fit
// in `height`; 0 when the plot is too small for one.
int QuarterSteps(int height, int gridStep, int dpiX, int dpiY);

// Height of one grid step in pixels for a horizontal step, as a real number.
double GridStepHeight(int gridStep, int dpiX, int dpiY);

// A time tick value (100 us units) as shown under the x axis: "5", "005,6",
// "123,4", "12,345,6".
std::string FormatTimeLabel(std::int32_t v);

} // namespace qm::viewer
