/*
 * Keeps the row count within a limit set by the row height, and the fixed-column count below the
 * column count, telling the owning grid when either changes. A height change that lowers the limit
 * below the current count re-clamps it through SetCount, which then updates the grid itself.
 */
#include "viewer/grid/grid_rows.h"

#include "viewer/grid/virtual_grid.h"

#include <algorithm>

namespace qm::viewer {

std::int32_t GridMaxRowCount(std::int32_t rowHeight)
{
    constexpr std::int32_t kLimit = 0x7FFFFFFD;
    // A non-positive height returns the whole limit.
    return rowHeight > 0 ? kLimit / rowHeight - 2 : kLimit;
}

std::int32_t CGridRows::ClampCount(std::int32_t count) const
{
    return std::clamp(count, 0, GridMaxRowCount(height_));
}

void CGridRows::SetCount(std::int32_t count)
{
    count = ClampCount(count);
    if (count == GetCount())
        return;
    count_.store(count, std::memory_order_relaxed);
    if (grid_)
        grid_->UpdateAll();
}

void CGridRows::SetCountNoUpdate(std::int32_t count)
{
    count_.store(ClampCount(count), std::memory_order_relaxed);
}

void CGridRows::SetHeight(std::int32_t height)
{
    // Only with auto height may the height stay negative.
    if (!autoHeight_)
        height = std::max(height, 0);
    if (height == height_)
        return;
    height_ = height;
    if (GetCount() > GridMaxRowCount(height_))
        SetCount(GetCount());
    else if (grid_)
        grid_->UpdateAll();
}

void CGridFixed::SetCount(int count)
{
    const int columns = grid_ ? grid_->GetColumns().GetCount() : 0;
    // For example, 3 columns allow at most 2 fixed; with no grid or no columns the count is 0.
    count = std::max(std::min(count, columns - 1), 0);
    if (count == count_)
        return;
    count_ = count;
    if (grid_)
        grid_->FixedChanged();
}

} // namespace qm::viewer
