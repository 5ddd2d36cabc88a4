// The focused cell: which cells may take it, the nearest and first focusable
// cells, setting it and checking it after layout changes.
#include "viewer/grid/grid_geometry.h"
#include "viewer/grid/virtual_grid.h"

#include <algorithm>
#include <vector>

namespace qm::viewer {

// A cell can take the focus only in an existing, visible column of positive width, and then only
// if QueryCanFocus agrees. The row is not checked here.
bool CVirtualGrid::IsCellFocusable(GridCell cell)
{
    const CGridColumn* column = columns_.Find(cell.column);
    if (!column || !column->GetVisible() || column->GetWidth() <= 0)
        return false;
    return QueryCanFocus(cell);
}

// Returns the cell a move lands on. When no focusable cell is found it returns a fallback instead:
// from, focus_, or an edge column for Home and End. Columns below firstColumn are the fixed ones.
GridCell CVirtualGrid::MoveCell(GridCell from, GridMove move)
{
    const int firstColumn = fixed_.GetCount();
    const int lastColumn = columns_.GetCount() - 1;
    const int lastRow = GetRowCount() - 1;
    switch (move) {
    // Nearest searches from the cell towards the current focus, first along from's row and then
    // along its column. Example: with the focus in column 5 and from in column 8 and not
    // focusable, columns 8, 7, 6 and 5 of from's row are tried in turn.
    case GridMove::Nearest: {
        if (IsCellFocusable(from))
            return from;
        if (from.column < focus_.column) {
            for (int c = std::max(from.column, firstColumn); c <= focus_.column; ++c)
                if (IsCellFocusable({c, from.row}))
                    return {c, from.row};
        } else if (from.column > focus_.column) {
            for (int c = std::min(from.column, lastColumn); c >= focus_.column; --c)
                if (IsCellFocusable({c, from.row}))
                    return {c, from.row};
        }
        if (from.row < focus_.row) {
            for (int r = std::max(from.row, 0); r <= focus_.row; ++r)
                if (IsCellFocusable({from.column, r}))
                    return {from.column, r};
        } else if (from.row > focus_.row) {
            for (int r = std::min(from.row, lastRow); r >= focus_.row; --r)
                if (IsCellFocusable({from.column, r}))
                    return {from.column, r};
        }
        // Nothing found on either path, so the focus stays where it is.
        return focus_;
    }
    case GridMove::FirstFocusable: {
        // Columns that can never take the focus are left out before the row
        // walk, so a grid with none does not walk millions of rows.
        std::vector<int> candidates;
        for (int c = std::max(firstColumn, 0); c <= lastColumn; ++c) {
            const CGridColumn* column = columns_.Find(c);
            if (column->GetVisible() && column->GetWidth() > 0)
                candidates.push_back(c);
        }
        if (candidates.empty())
            return focus_;
        // Row by row, left to right, so the first focusable cell in reading order wins.
        for (int r = 0; r <= lastRow; ++r)
            for (int c : candidates)
                if (IsCellFocusable({c, r}))
                    return {c, r};
        return focus_;
    }
    case GridMove::Left:
        for (int c = std::max(from.column - 1, firstColumn); c >= firstColumn; --c)
            if (IsCellFocusable({c, from.row}))
                return {c, from.row};
        return from;
    case GridMove::Right:
        for (int c = std::min(from.column + 1, lastColumn); c >= 0 && c <= lastColumn; ++c)
            if (IsCellFocusable({c, from.row}))
                return {c, from.row};
        return from;
    case GridMove::Up:
    case GridMove::PageUp: {
        if (lastRow < 0)
            return from;
        // A page moves one row less than the visible count. With a single visible row the step is
        // 0, and the walk starts at from's own row.
        const int step = move == GridMove::Up ? 1 : visible_.rowCount - 1;
        // The start is clamped into 0 .. lastRow before walking up. Example: from row 3 with a
        // step of 10 starts at row 0.
        for (int r = std::min(std::max(from.row - step, 0), lastRow); r >= 0; --r)
            if (IsCellFocusable({from.column, r}))
                return {from.column, r};
        return from;
    }
    case GridMove::Down:
    case GridMove::PageDown: {
        if (lastRow < 0)
            return from;
        const int step = move == GridMove::Down ? 1 : visible_.rowCount - 1;
        // Adding in 64 bits keeps from.row + step from overflowing int before it is clamped to
        // lastRow.
        const std::int64_t start = std::min<std::int64_t>(std::int64_t {from.row} + step, lastRow);
        for (int r = static_cast<int>(std::max<std::int64_t>(start, 0)); r <= lastRow; ++r)
            if (IsCellFocusable({from.column, r}))
                return {from.column, r};
        return from;
    }
    case GridMove::Home:
        for (int c = firstColumn; c <= lastColumn; ++c)
            if (IsCellFocusable({c, from.row}))
                return {c, from.row};
        // When no cell is focusable, Home still returns the first non-fixed column, where Left and
        // Right keep from; End does the same with the last column.
        return {firstColumn, from.row};
    case GridMove::End:
        for (int c = lastColumn; c >= firstColumn; --c)
            if (IsCellFocusable({c, from.row}))
                return {c, from.row};
        return {lastColumn, from.row};
    // Walks the columns left to right up to from's column, each one from row 0 down to from's row,
    // so it finds the first focusable cell above and to the left of from. LastCell mirrors this
    // from the bottom right.
    case GridMove::FirstCell:
        for (int c = firstColumn; c <= from.column; ++c) {
            if (!ColumnCanFocus(c))
                continue;
            for (int r = 0; r <= std::min(from.row, lastRow); ++r)
                if (IsCellFocusable({c, r}))
                    return {c, r};
        }
        return from;
    case GridMove::LastCell:
        for (int c = lastColumn; c >= std::max(from.column, firstColumn); --c) {
            if (!ColumnCanFocus(c))
                continue;
            for (int r = lastRow; r >= std::max(from.row, 0); --r)
                if (IsCellFocusable({c, r}))
                    return {c, r};
        }
        return from;
    }
    return from;
}

bool CVirtualGrid::ColumnCanFocus(int column) const
{
    // A hidden or empty column never takes the focus, whatever the owner
    // says; skipping it early keeps the row walks short on huge grids.
    const CGridColumn* c = columns_.Find(column);
    return c && c->GetVisible() && c->GetWidth() > 0;
}

void CVirtualGrid::InvalidateFocus()
{
    if (view_)
        view_->InvalidateRect(CGridGeometry(*this).FocusRect());
}

void CVirtualGrid::SetFocusedCell(GridCell cell, bool select, bool scroll)
{
    // The column is clamped into the non-fixed range first: with 1 fixed column and 5 columns,
    // column -3 becomes 1 and column 9 becomes 4. With no columns at all the result is -1.
    cell.column = std::min(std::max(std::max(cell.column, fixed_.GetCount()), 0), columns_.GetCount() - 1);
    // The focus is shown only when the grid has both rows and columns.
    select = select && GetRowCount() > 0 && columns_.GetCount() > 0;
    cell = MoveCell(cell, GridMove::Nearest);
    // Same cell and same shown state: at most a scroll, with no repaint.
    if (cell == focus_ && select == focusShown_) {
        if (scroll)
            MakeCellVisible(cell);
        return;
    }
    if (cell == focus_) {
        InvalidateFocus();
        focusShown_ = select;
    } else {
        // The title tip is hidden only when the focus moves to another cell.
        if (view_)
            view_->HideTitleTip();
        // Invalidating before focus_ changes repaints the old place; the call at the end repaints
        // the new one after any scroll.
        InvalidateFocus();
        focus_ = cell;
        focusShown_ = select;
    }
    if (scroll)
        MakeCellVisible(cell);
    InvalidateFocus();
}

// A focus that can still take the focus stays. Otherwise it moves to the nearest focusable cell
// from its clamped column, or, failing that, to the first focusable cell of the grid.
void CVirtualGrid::ValidateFocus()
{
    if (IsCellFocusable(focus_))
        return;
    GridCell clamped = focus_;
    clamped.column = std::min(std::max(std::max(clamped.column, fixed_.GetCount()), 0), columns_.GetCount() - 1);
    GridCell target = MoveCell(clamped, GridMove::Nearest);
    // Nearest returns focus_ when it finds nothing, so equality means no cell near the focus can
    // take it.
    if (target == focus_)
        target = MoveCell(focus_, GridMove::FirstFocusable);
    // The shown state is kept, and the new cell is scrolled into view.
    SetFocusedCell(target, focusShown_, true);
}

} // namespace qm::viewer
