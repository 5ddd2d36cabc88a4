#pragma once
// What the grid's logic asks of the window that shows it. The window widget
// implements it; tests use a recording fake.
#include "viewer/grid/grid_types.h"

#include <QString>

namespace qm::viewer {

class IGridView {
public:
    virtual ~IGridView() = default;
    virtual void InvalidateAll() = 0;
    virtual void InvalidateRect(const GridRect& rect) = 0;
    // Scroll ranges, pages, positions or bar visibility changed.
    virtual void ScrollBarsChanged() = 0;
    virtual void HideTitleTip() {}
    // Offers the text under the pointer to the title tip, which shows it only
    // when it does not fit rect; the tip stays while the pointer is in hover.
    virtual void ShowTitleTip(const GridRect& rect, const QString& text, const GridRect& hover)
    {
        (void)rect;
        (void)text;
        (void)hover;
    }
    // Gives the grid the keyboard focus on a click; false when it cannot.
    virtual bool TakeFocus() { return true; }
    virtual void CaptureMouse() {}
    virtual void ReleaseMouse() {}
    // XOR line of a column resize from (x, top) to the client bottom;
    // drawing it twice at the same x erases it.
    virtual void DrawDragLine(int x, int top)
    {
        (void)x;
        (void)top;
    }
};

} // namespace qm::viewer
