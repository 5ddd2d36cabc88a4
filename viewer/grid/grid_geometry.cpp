/*
 * Converts the virtual grid's client rectangle, column widths, row height and scroll positions
 * into pixel rectangles, and converts points back into cells. Nothing is cached: every method
 * reads the grid again, so each result follows the current layout and scroll position. The header
 * band sits at the top of the client area and the cell area lies below it. The first GetFixedCount
 * columns stay in place, the other columns shift by the horizontal scroll position, and rows shift
 * by row height times the vertical position. The hit tests reverse the same arithmetic that the
 * rectangle methods use.
 */
#include "viewer/grid/grid_geometry.h"

#include "viewer/grid/virtual_grid.h"

#include <algorithm>

namespace qm::viewer {

namespace {

// Returns 0 when Find yields no column, so sums over indices need no bounds check of their own.
int VisibleWidth(const CGridColumns& columns, int index)
{
    const CGridColumn* column = columns.Find(index);
    return column ? column->GetVisibleWidth() : 0;
}

} // namespace

GridRect CGridGeometry::HeaderRect() const
{
    GridRect r = grid_.ClientRect();
    // With the header hidden the band has zero height at the client top, so the cell area starts
    // at the top.
    r.bottom = grid_.GetShowHeader() ? r.top + grid_.GetHeader().GetHeight() : r.top;
    return r;
}

GridRect CGridGeometry::CellArea() const
{
    if (!grid_.WindowExists())
        return {};
    GridRect r = grid_.ClientRect();
    // Clamped so that a header taller than the client area leaves an empty cell area rather than
    // an inverted one.
    r.top = std::min(HeaderRect().bottom, r.bottom);
    return r;
}

int CGridGeometry::FixedWidth() const
{
    const CGridColumns& columns = grid_.GetColumns();
    int width = 0;
    // Bounded by both counts, so a fixed count larger than the column count sums only the columns
    // that exist.
    for (int i = 0; i < grid_.GetFixedCount() && i < columns.GetCount(); ++i)
        width += VisibleWidth(columns, i);
    return width;
}

int CGridGeometry::ColumnsWidth() const
{
    const CGridColumns& columns = grid_.GetColumns();
    int width = 0;
    for (int i = 0; i < columns.GetCount(); ++i)
        width += VisibleWidth(columns, i);
    return width;
}

GridRect CGridGeometry::FixedArea() const
{
    GridRect r = CellArea();
    r.right = r.left + FixedWidth();
    return r;
}

int CGridGeometry::HorzOffset() const
{
    // Horizontal position is in pixels: at position 30 the non-fixed columns sit 30 px further
    // left.
    return -grid_.HorzScrollBar().pos;
}

std::int64_t CGridGeometry::VertOffset() const
{
    // Vertical position counts rows, so it is scaled by the row height; the 64-bit product avoids
    // int overflow on large row counts.
    return -static_cast<std::int64_t>(grid_.GetRowHeight()) * grid_.VertScrollBar().pos;
}

GridRect CGridGeometry::ColumnRect(int column) const
{
    const CGridColumns& columns = grid_.GetColumns();
    const GridRect client = grid_.ClientRect();
    // With no columns the result is a zero-width rectangle at the cell area's left edge.
    if (columns.GetCount() == 0) {
        const int left = CellArea().left;
        return {left, client.top, left, client.bottom};
    }
    if (column < 0)
        column = 0;
    // Past the last column the result is a zero-width rectangle at the last column's right edge.
    if (column >= columns.GetCount()) {
        const int right = ColumnRect(columns.GetCount() - 1).right;
        return {right, client.top, right, client.bottom};
    }
    // The left edge is the sum of the visible widths before the column. For example, widths 50, 0
    // and 80 put column 2 at client.left + 50, plus the horizontal offset when the column is not
    // fixed.
    int left = client.left;
    for (int i = 0; i < column; ++i)
        left += VisibleWidth(columns, i);
    if (column >= grid_.GetFixedCount())
        left += HorzOffset();
    return {left, client.top, left + VisibleWidth(columns, column), client.bottom};
}

GridRect CGridGeometry::ColumnSpan(int column) const
{
    GridRect r = ColumnRect(column);
    // Runs from row 0 to the last row, both shifted by the scroll, so it can reach far outside the
    // client area.
    r.top = RowRect(0).top;
    r.bottom = RowRect(grid_.GetRowCount() - 1).bottom;
    return r;
}

GridRect CGridGeometry::RowRect(int row) const
{
    const GridRect client = grid_.ClientRect();
    const std::int64_t height = grid_.GetRowHeight();
    // Negative rows count as row 0. Example: cell top 17, height 20, vertical position 3 and row 5
    // give 17 + 100 - 60 = 57.
    const std::int64_t top = CellArea().top + height * std::max(row, 0) + VertOffset();
    // The 64-bit edges of rows far from the scroll position can exceed int range, hence
    // SaturateToInt.
    return {client.left, SaturateToInt(top), client.right, SaturateToInt(top + height)};
}

GridRect CGridGeometry::RowSpan(int row) const
{
    GridRect r = RowRect(row);
    // ColumnRect of the first non-fixed column falls left of the client when scrolled, so the span
    // also covers columns scrolled out of view.
    r.left = std::min(grid_.ClientRect().left, ColumnRect(grid_.GetFixedCount()).left);
    r.right = ColumnRect(grid_.GetColumns().GetCount() - 1).right;
    return r;
}

GridRect CGridGeometry::CellRect(GridCell cell) const
{
    const GridRect c = ColumnRect(cell.column);
    const GridRect r = RowRect(cell.row);
    return {c.left, r.top, c.right, r.bottom};
}

GridRect CGridGeometry::CellContentRect(GridCell cell) const
{
    GridRect r = CellRect(cell);
    if (grid_.HasVertLines())
        r.right = std::max(r.left, r.right - grid_.GetGridLineWidth());
    if (grid_.HasHorzLines())
        r.bottom -= grid_.GetGridLineWidth();
    return r;
}

GridRect CGridGeometry::FocusRect() const
{
    return CellRect(grid_.GetFocusedCell());
}

int CGridGeometry::RowAt(int y) const
{
    const std::int64_t height = grid_.GetRowHeight();
    // A row height of zero or less has no row to hit.
    if (height <= 0)
        return -1;
    // Offset from row 0's unscrolled top. For example, y 57 with cell top 17 and offset -60 gives
    // 100, and 100 / 20 is row 5.
    const std::int64_t offset = y - static_cast<std::int64_t>(CellArea().top) - VertOffset();
    if (offset < 0)
        return -1;
    const std::int64_t row = offset / height;
    // Gives -1 below the last row as well as above the first.
    return row < grid_.GetRowCount() ? static_cast<int>(row) : -1;
}

int CGridGeometry::ColumnAt(int x) const
{
    const CGridColumns& columns = grid_.GetColumns();
    const int fixed = std::min(grid_.GetFixedCount(), columns.GetCount());
    int left = grid_.ClientRect().left;
    for (int i = 0; i < columns.GetCount(); ++i) {
        // Shifting starts at index fixed, matching ColumnRect.
        if (i == fixed)
            left += HorzOffset();
        const int width = VisibleWidth(columns, i);
        // Columns of zero width are never hit. The right edge is exclusive, so a boundary pixel
        // belongs to the next column.
        if (width > 0 && x >= left && x < left + width)
            return i;
        left += width;
    }
    return -1;
}

GridCell CGridGeometry::CellAt(int x, int y) const
{
    const int column = ColumnAt(x);
    const int row = RowAt(y);
    // Both coordinates must hit; a half-valid cell is never returned.
    if (column >= 0 && row >= 0)
        return {column, row};
    return {-1, -1};
}

namespace {

// Divider band of one section: the pixels left and right of its right edge.
CGridHeaderSection* DividerIn(const CGridHeaderSections& sections, const CVirtualGrid& grid, int x, int y,
                              bool& decided)
{
    const CGridColumns& columns = grid.GetColumns();
    // Walks from right to left, so where neighbouring bands overlap the right-hand section wins.
    // The decided flag is shared with the recursion into children, so the first band holding the
    // point ends the whole search, even when that section may not be resized.
    for (int i = sections.GetCount() - 1; i >= 0 && !decided; --i) {
        CGridHeaderSection* s = sections.GetItem(i);
        const GridRect r = s->GetScreenRect();
        const int width = r.Width();
        const int column = s->GetColumnIndex();
        // The band left of the edge shrinks with the section: 1 px when narrower than 10, 3 px
        // when narrower than 20, otherwise 7 px, and none at zero width. A 15 px section next to a
        // 40 px column grabs from right - 3 up to right + 5.
        int before = width < 10 ? 1 : (width < 20 ? 3 : 7);
        if (width <= 0)
            before = 0;
        int after = 5;
        // The band right of the edge depends on the next column's width; it is 5 px when there is
        // no next column.
        if (const CGridColumn* next = columns.Find(column + 1)) {
            const int nextWidth = next->GetVisibleWidth();
            after = nextWidth < 10 ? 1 : (nextWidth < 20 ? 3 : 5);
        }
        if (y >= r.top && y < r.bottom && x >= r.right - before && x < r.right + after) {
            decided = true;
            const CGridColumn* own = columns.Find(column);
            // Only a section without a column of its own, or one over a column that is not
            // fixed-size while column sizing is on, is returned; any other hit yields nullptr.
            if (!own || (!own->GetFixedSize() && grid.GetColumnsSizing()))
                return s;
            return nullptr;
        }
        if (CGridHeaderSection* found = DividerIn(s->GetSections(), grid, x, y, decided))
            return found;
    }
    return nullptr;
}

} // namespace

CGridHeaderSection* CGridGeometry::HeaderDividerAt(int x, int y) const
{
    bool decided = false;
    return DividerIn(grid_.GetHeader().GetSections(), grid_, x, y, decided);
}

bool CGridGeometry::IsCellVisible(GridCell cell, bool partialOk) const
{
    const GridRect r = CellRect(cell);
    GridRect area = CellArea();
    // Non-fixed cells must also clear the fixed columns, because scrolled columns slide underneath
    // them.
    if (cell.column >= grid_.GetFixedCount())
        area.left = FixedArea().right;
    if (partialOk)
        return r.Intersects(area);
    // Fully visible means every edge lies within the area.
    return r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom;
}

GridVisibleRange CGridGeometry::ComputeVisibleRange() const
{
    GridVisibleRange range;
    const CGridColumns& columns = grid_.GetColumns();
    const int count = columns.GetCount();
    if (count > 0) {
        const GridRect area = CellArea();
        const int fixedRight = FixedArea().right;
        const int last = count - 1;
        // x starts where the first non-fixed column lies after scrolling: the fixed width minus
        // the scroll position.
        int x = grid_.ClientRect().left + FixedWidth() - grid_.HorzScrollBar().pos;
        int index = std::min(grid_.GetFixedCount(), last);
        // A column whose right edge sits at the fixed area's right is hidden.
        for (;;) {
            x += VisibleWidth(columns, index);
            // Stops at the first column whose right edge passes the fixed area. Example: left 0,
            // fixed width 100, position 70 and widths 50, 60 give x = 80 and then 140, so the
            // second non-fixed column is first.
            if (x > fixedRight || index == last)
                break;
            ++index;
        }
        range.firstColumn = index;
        // Keeps adding columns until one reaches the area's right edge or the last column, so a
        // partly shown column on the right counts.
        while (index < last && x < area.right) {
            ++index;
            x += VisibleWidth(columns, index);
        }
        range.columnCount = index - range.firstColumn + 1;
    }
    const int rows = grid_.GetRowCount();
    const int height = grid_.GetRowHeight();
    if (rows > 0 && height > 0) {
        const int areaHeight = std::max(CellArea().Height(), 0);
        range.firstRow = grid_.VertScrollBar().pos;
        // Rounds up so a partly shown row counts: a 95 px area with 20 px rows gives 5 rows.
        range.rowCount = areaHeight / height + (areaHeight % height ? 1 : 0);
        // Capped at the rows left after firstRow and never below 0; the 64-bit sum cannot
        // overflow.
        if (static_cast<std::int64_t>(range.firstRow) + range.rowCount > rows)
            range.rowCount = std::max(rows - range.firstRow, 0);
    }
    return range;
}

} // namespace qm::viewer
