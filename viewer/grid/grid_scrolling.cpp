// Scroll bars, scroll messages, visible range and bringing a cell into view.
#include "viewer/grid/grid_geometry.h"
#include "viewer/grid/virtual_grid.h"

#include <algorithm>

namespace qm::viewer {

// The vertical range is in rows: max is the last row index and page is how many whole rows fit the
// cell area. For example, 100 rows, an area 170 high and rows 17 high give max 99, page 10 and
// positions 0 .. 90.
void CVirtualGrid::UpdateScrollBars()
{
    const CGridGeometry geo(*this);
    const int rows = GetRowCount();
    const int height = GetRowHeight();
    int vMax = 0;
    int vPage = 0;
    if (rows >= 1 && height >= 1) {
        vMax = rows - 1;
        vPage = std::max(geo.CellArea().Height(), 0) / height;
    }
    vScroll_.SetRange(vMax, vPage, true);
    // Shown while the range reaches the page; one fitting row hides it and
    // an empty grid shows it disabled.
    vScroll_.shown = static_cast<unsigned>(vMax) >= static_cast<unsigned>(vPage);

    int hMax = 0;
    int hPage = 0;
    if (columns_.GetCount() > 0) {
        const int fixedWidth = geo.FixedWidth();
        // Fixed columns never scroll, so their width is taken from both the total column width and
        // the client width; an unneeded horizontal bar is hidden.
        hMax = geo.ColumnsWidth() - fixedWidth;
        hPage = client_.Width() - fixedWidth;
    }
    hScroll_.SetRange(hMax, hPage, false);
    if (view_)
        view_->ScrollBarsChanged();
}

void CVirtualGrid::UpdateVisibleRange()
{
    visible_ = CGridGeometry(*this).ComputeVisibleRange();
}

// A line step repaints only the part right of the fixed columns, and any other step repaints
// everything. Codes with no case change nothing, but the visible range is still recomputed.
void CVirtualGrid::HorzScroll(GridScrollCode code, int track)
{
    if (view_)
        view_->HideTitleTip();
    int pos = hScroll_.pos;
    bool lineStep = false;
    bool changed = true;
    switch (code) {
    case GridScrollCode::LineUp:
        pos = std::max(pos - horzLine_, 0);
        lineStep = true;
        break;
    case GridScrollCode::LineDown:
        pos += horzLine_;
        lineStep = true;
        break;
    case GridScrollCode::PageUp:
        pos = std::max(pos - horzPage_, 0);
        break;
    case GridScrollCode::PageDown:
        pos += horzPage_;
        break;
    case GridScrollCode::ThumbPosition:
    case GridScrollCode::ThumbTrack:
        pos = track;
        break;
    default:
        changed = false;
        break;
    }
    if (changed) {
        hScroll_.SetPos(pos);
        if (view_) {
            view_->ScrollBarsChanged();
            if (lineStep) {
                GridRect r = client_;
                r.left = CGridGeometry(*this).FixedArea().right;
                view_->InvalidateRect(r);
            } else {
                view_->InvalidateAll();
            }
        }
    }
    UpdateVisibleRange();
}

void CVirtualGrid::VertScroll(GridScrollCode code, int track)
{
    if (view_)
        view_->HideTitleTip();
    int pos = vScroll_.pos;
    bool changed = true;
    switch (code) {
    case GridScrollCode::LineUp:
        // At position 0, an upward step returns before even the visible-range update; a page step
        // that overshoots is clamped to 0 by SetPos.
        if (pos <= 0)
            return;
        pos -= 1;
        break;
    case GridScrollCode::LineDown:
        pos += 1;
        break;
    case GridScrollCode::PageUp:
        if (pos <= 0)
            return;
        pos -= vertPage_;
        break;
    case GridScrollCode::PageDown:
        pos += vertPage_;
        break;
    case GridScrollCode::ThumbPosition:
    case GridScrollCode::ThumbTrack:
        pos = track;
        break;
    case GridScrollCode::Bottom:
        // Bottom asks for the last row, and SetPos clamps it to the last full page.
        pos = vScroll_.max;
        break;
    default:
        changed = false;
        break;
    }
    if (changed) {
        vScroll_.SetPos(pos);
        if (view_) {
            view_->ScrollBarsChanged();
            view_->InvalidateAll();
        }
    }
    UpdateVisibleRange();
}

void CVirtualGrid::ScrollByPixels(int dx)
{
    if (dx == 0)
        return;
    // A positive dx lowers the position, moving the content right.
    hScroll_.SetPos(hScroll_.pos - dx);
    if (view_) {
        view_->ScrollBarsChanged();
        view_->InvalidateAll();
    }
    UpdateVisibleRange();
}

void CVirtualGrid::MakeCellVisible(GridCell cell)
{
    const CGridGeometry geo(*this);
    if (geo.IsCellVisible(cell, false))
        return;
    const GridRect area = geo.CellArea();
    // In row-select mode only the vertical direction is corrected.
    if (!rowSelect_) {
        const GridRect span = geo.ColumnSpan(cell.column);
        const int b = area.left + geo.FixedWidth();
        int dx = 0;
        // b is the left edge of the scrolled region. A column left of it, or wider than the space
        // after it, has its left edge aligned to b; a column past the right has its right edge
        // aligned to the area's right. For example, b 100 and a span of 80 .. 160 give dx 20.
        if (span.left < b || span.Width() > area.right - b)
            dx = b - span.left;
        else if (span.right > area.right)
            dx = area.right - span.right;
        ScrollByPixels(dx);
    }
    const int height = GetRowHeight();
    if (visible_.rowCount >= 1 && height > 0) {
        const GridRect span = geo.RowSpan(cell.row);
        int distance = 0;
        if (span.bottom > area.bottom)
            distance = area.bottom - span.bottom;
        // The later tests override the earlier ones: top beats bottom, and a row taller than the
        // area aligns its top.
        if (span.top < area.top)
            distance = area.top - span.top;
        if (span.Height() > area.Height())
            distance = area.top - span.top;
        // Division truncates toward zero. Distance -8 with height 17 gives 0 rows; the remainder
        // then makes it -1 when more than one row is visible, so the position rises by one.
        int rows = distance / height;
        // A partly shown last row is brought in whole.
        if (visible_.rowCount > 1 && distance % height != 0)
            rows -= 1;
        // The same end position as that many single-row scroll steps.
        if (rows != 0) {
            vScroll_.SetPos(vScroll_.pos - rows);
            if (view_) {
                view_->HideTitleTip();
                view_->ScrollBarsChanged();
                view_->InvalidateAll();
            }
            UpdateVisibleRange();
        }
    }
}

} // namespace qm::viewer
