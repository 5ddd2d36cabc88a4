/*
 * Scales a horizontal grid step to its vertical pixel height by the DPI ratio, counts the quarter
 * steps that fit a plot height, and formats time tick labels.
 */
#include "viewer/plot/plot_scale.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace qm::viewer {

double GridStepHeight(int gridStep, int dpiX, int dpiY)
{
    if (dpiX <= 0 || dpiY <= 0)
        return gridStep;
    return static_cast<double>(gridStep) * dpiY / dpiX;
}

int QuarterSteps(int height, int gridStep, int dpiX, int dpiY)
{
    if (height <= 0 || gridStep <= 0)
        return 0;
    int whole = (dpiX > 0 && dpiY > 0) ? gridStep * dpiY / dpiX : gridStep;
    if (whole < 1)
        whole = 1;
    const double real = GridStepHeight(gridStep, dpiX, dpiY);
    const int a = height / whole;
    const double r = height / real;
    // Each whole step gives four quarters and the leftover fraction adds truncated quarters: step
    // 10 at equal DPI and height 35 gives a = 3, r = 3.5, so 12 + 2 = 14.
    return 4 * a + static_cast<int>(4.0 * (r - a));
}

std::string FormatTimeLabel(std::int32_t v)
{
    char text[40];
    if (v < 10)
        std::snprintf(text, sizeof text, "%d", v);
    else if (v < 10000)
        std::snprintf(text, sizeof text, "%03d,%d", v / 10, v % 10);
    else
        std::snprintf(text, sizeof text, "%d,%03d,%d", v / 10000, (v % 10000) / 10, v % 10);
    return text;
}

} // namespace qm::viewer
