#pragma once
// What the grid's logic asks of the window that shows it. The window widget
// implements it; tests use a recording fake.
#include "viewer/grid/grid_types.h"

namespace qm::viewer {

class IGridView {
public:
    virtual ~IGridView() = default;
    virtual void InvalidateAll() = 0;
    virtual void InvalidateRect(const GridRect& rect) = 0;
    // Scroll ranges, pages, positions or bar visibility changed.
    virtual void ScrollBarsChanged() = 0;
    virtual void HideTitleTip() {}
};

} // namespace qm::viewer
