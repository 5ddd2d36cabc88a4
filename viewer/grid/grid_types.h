#pragma once
// Small value types shared by the grid's layout, geometry and painting.
#include <algorithm>
#include <climits>
#include <cstdint>

namespace qm::viewer {

// A pixel rectangle in the grid's client coordinates; right and bottom are
// exclusive, so width = right - left.
struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Intersects(const GridRect& o) const
    {
        return std::max(left, o.left) < std::min(right, o.right)
            && std::max(top, o.top) < std::min(bottom, o.bottom);
    }
    bool operator==(const GridRect&) const = default;
};

// A (column, row) pair; (-1, -1) names no cell.
struct GridCell {
    int column = 0;
    int row = 0;
    bool operator==(const GridCell&) const = default;
};

// First visible column and row and how many of each are (partly) in view.
struct GridVisibleRange {
    int firstColumn = 0;
    int firstRow = 0;
    int columnCount = 0;
    int rowCount = 0;
    bool operator==(const GridVisibleRange&) const = default;
};

// Pixel positions far outside the view are computed in 64 bits and kept
// inside int so that huge row counts never overflow a rectangle.
inline int SaturateToInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

} // namespace qm::viewer
