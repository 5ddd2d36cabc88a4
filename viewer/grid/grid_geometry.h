#pragma once
// How the virtual grid maps rows and columns to pixels: header band, cell
// area, fixed area, column/row/cell rectangles and the hit tests. A read-only
// view over the grid's current layout and scroll positions.
#include "viewer/grid/grid_types.h"

namespace qm::viewer {

class CVirtualGrid;
class CGridHeaderSection;

class CGridGeometry {
public:
    explicit CGridGeometry(const CVirtualGrid& grid) : grid_(grid) {}

    GridRect HeaderRect() const;
    GridRect CellArea() const;
    GridRect FixedArea() const;
    int FixedWidth() const;
    int ColumnsWidth() const;
    // Horizontal offset of the non-fixed columns (- horizontal position).
    int HorzOffset() const;
    // Vertical offset of every row (- row height x vertical position).
    std::int64_t VertOffset() const;

    GridRect ColumnRect(int column) const;
    GridRect ColumnSpan(int column) const;
    GridRect RowRect(int row) const;
    GridRect RowSpan(int row) const;
    GridRect CellRect(GridCell cell) const;
    GridRect CellContentRect(GridCell cell) const;
    GridRect FocusRect() const;

    int RowAt(int y) const;
    int ColumnAt(int x) const;
    GridCell CellAt(int x, int y) const;
    // The header section whose divider band holds the point and that may be
    // resized there, or nullptr.
    CGridHeaderSection* HeaderDividerAt(int x, int y) const;
    bool IsCellVisible(GridCell cell, bool partialOk) const;

    // Visible range for the current scroll positions.
    GridVisibleRange ComputeVisibleRange() const;

private:
    const CVirtualGrid& grid_;
};

} // namespace qm::viewer
