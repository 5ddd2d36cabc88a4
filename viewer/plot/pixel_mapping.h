#pragma once
// Mapping stored points to pixels: pixel x = trunc((time - xmin) / xscale),
// the difference taken as unsigned 32-bit, and pixel y = trunc((value -
// ymin) / yscale), each limited to its 32-bit range (not a number gives 0).
#include <cstddef>
#include <cstdint>

namespace qm::viewer {

struct PixelScales {
    std::int32_t xmin = 0;
    std::int32_t ymin = 0;
    double xscale = 1.0;
    double yscale = 1.0;
    // A point below the plot maps to its bottom edge (pixel y 0).
    bool clampBelow = false;
};

// Truncation of a mapped x: below 0 and not a number give 0.
inline std::uint32_t PixelX(double v)
{
    double c = v > 0.0 ? v : 0.0;
    c = c < 4294967295.0 ? c : 4294967295.0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(c));
}

// Truncation of a mapped y, no lower than `low`; not a number gives 0.
inline std::int32_t PixelY(double v, double low)
{
    double c = v == v ? v : 0.0;
    c = c > low ? c : low;
    c = c < 2147483647.0 ? c : 2147483647.0;
    return static_cast<std::int32_t>(c);
}

// Maps n points, the same divisions for each as one at a time, four points
// at a time where the processor divides four numbers in one instruction,
// else two at a time where it divides two.
void MapToPixels(const PixelScales& scales, const std::uint32_t* time, const std::int32_t* value, std::uint32_t* px,
                 std::int32_t* py, std::size_t n);
// Two at a time (and the rest one by one), whatever the processor.
void MapToPixelsTwoAtATime(const PixelScales& scales, const std::uint32_t* time, const std::int32_t* value,
                           std::uint32_t* px, std::int32_t* py, std::size_t n);
// One point at a time: the reference the above must match.
void MapToPixelsOneByOne(const PixelScales& scales, const std::uint32_t* time, const std::int32_t* value,
                         std::uint32_t* px, std::int32_t* py, std::size_t n);

} // namespace qm::viewer
