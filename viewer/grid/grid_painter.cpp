/*
 * Paints one frame of the grid onto a borrowed QPainter in a fixed order: a grid-colour fill of
 * the clip, the header, the empty areas, the grid lines, and then the cells and focus frame only
 * when some column and some row are in view. Each step builds its own CGridGeometry from the grid.
 * Colours, indents, text and font are asked of the grid cell by cell, and only for cells that meet
 * the clip. Header sections are walked twice, with paintFixed_ choosing the scrolled pass or the
 * fixed pass. save/restore pairs keep pen, font and clip from leaking into later steps.
 */
#include "viewer/grid/grid_painter.h"

#include "viewer/grid/grid_geometry.h"

namespace qm::viewer {

namespace {

// Turns exclusive right/bottom into a QRect width and height, clamping an inverted rectangle to
// zero size so fillRect draws nothing; {left 10, top 5, right 4, bottom 9} gives QRect(10, 5, 0,
// 4).
QRect ToQRect(const GridRect& r)
{
    return QRect(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}

// Alignment code 1 is right and 2 is centred; any other value falls back to left.
int AlignFlags(int alignment)
{
    switch (alignment) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

} // namespace

void CGridPainter::Paint(const QRect& clip, bool hasFocus, bool enabled)
{
    // The grid-colour fill covers whatever later steps leave unpainted inside the clip.
    painter_.fillRect(clip, grid_.GetGridColor());
    if (grid_.GetShowHeader())
        PaintHeader();
    PaintEmptyAreas();
    const GridVisibleRange& v = grid_.GetVisibleRange();
    if (grid_.GetGridLines())
        PaintGridLines();
    // Without a visible column and a visible row there are no cells to paint, so cells and the
    // focus frame are both skipped.
    if (v.columnCount > 0 && v.rowCount > 0) {
        PaintCells(clip, hasFocus, enabled);
        PaintFocusFrame();
    }
}

void CGridPainter::PaintHeader()
{
    const CGridGeometry geo(grid_);
    const GridRect header = geo.HeaderRect();
    painter_.fillRect(ToQRect(header), grid_.GetHeader().GetColor());
    painter_.save();
    painter_.setFont(grid_.GetHeader().GetFont());
    // Scrolled sections first, kept out of the fixed part; then the fixed ones.
    const int fixedRight = geo.FixedArea().right;
    // The clip runs from the fixed area's right edge to the header's right edge, which hides a
    // scrolled section sliding left under the fixed columns; the fixed sections are then painted
    // unclipped on top.
    painter_.setClipRect(QRect(fixedRight, header.top, std::max(header.right - fixedRight, 0), header.Height()));
    paintFixed_ = false;
    PaintSections(grid_.GetHeader().GetSections());
    painter_.setClipping(false);
    paintFixed_ = true;
    PaintSections(grid_.GetHeader().GetSections());
    painter_.setPen(palette_.color(QPalette::Dark));
    // A dark line at bottom-2 and a light line at bottom-1 give the header its lower edge.
    painter_.drawLine(header.left, header.bottom - 2, header.right, header.bottom - 2);
    painter_.setPen(palette_.color(QPalette::Light));
    painter_.drawLine(header.left, header.bottom - 1, header.right, header.bottom - 1);
    painter_.restore();
}

void CGridPainter::PaintSections(const CGridHeaderSections& sections)
{
    // A section is painted only in the pass matching its fixed state, and only when it is visible
    // with a non-empty screen rect. Its subsections are walked either way, after the parent, in
    // the same pass.
    for (int i = 0; i < sections.GetCount(); ++i) {
        const CGridHeaderSection* s = sections.GetItem(i);
        if (s->IsInFixedColumns() == paintFixed_ && !s->GetScreenRect().IsEmpty() && s->GetVisible())
            PaintSection(*s);
        PaintSections(s->GetSections());
    }
}

void CGridPainter::PaintSection(const CGridHeaderSection& section)
{
    const GridRect r = section.GetScreenRect();
    painter_.fillRect(ToQRect(r), grid_.GetHeader().GetColor());
    const CGridColumn* column = grid_.GetColumns().Find(section.GetColumnIndex());
    // The conditional binds as (IsLeaf && column) ? ...; only a leaf tied to a found column takes
    // the column's caption wrap, and every other section uses its own word wrap.
    const bool wrap = section.IsLeaf() && column ? column->GetCaptionWrap() : section.GetWordWrap();
    QRect text = ToQRect(r).adjusted(6, 0, -6, 0);
    painter_.setPen(palette_.color(QPalette::ButtonText));
    const int flags = AlignFlags(section.GetAlignment()) | Qt::AlignVCenter | (wrap ? Qt::TextWordWrap : 0);
    // When wrapping, the 1 << 20 width keeps the caption from being shortened so drawText can wrap
    // all of it; otherwise it is elided with an ellipsis to the 6-pixel-inset text width.
    const QString caption = painter_.fontMetrics().elidedText(section.GetCaption(), Qt::ElideRight,
                                                              wrap ? 1 << 20 : text.width());
    painter_.drawText(text, flags, caption);
    // Dark lines at bottom-2 and right-2 and light lines at bottom-1 and right-1 draw each
    // section's bevel.
    painter_.setPen(palette_.color(QPalette::Dark));
    painter_.drawLine(r.left, r.bottom - 2, r.right - 1, r.bottom - 2);
    painter_.drawLine(r.right - 2, r.top, r.right - 2, r.bottom - 1);
    painter_.setPen(palette_.color(QPalette::Light));
    painter_.drawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
    painter_.drawLine(r.right - 1, r.top, r.right - 1, r.bottom);
}

void CGridPainter::PaintEmptyAreas()
{
    const CGridGeometry geo(grid_);
    const GridRect area = geo.CellArea();
    const GridVisibleRange& v = grid_.GetVisibleRange();
    const int lastColumn = v.firstColumn + v.columnCount - 1;
    // The strip right of the last visible column gets the grid colour; with no visible column the
    // whole cell-area width is filled.
    const int right = v.columnCount > 0 ? geo.ColumnRect(lastColumn).right : area.left;
    painter_.fillRect(QRect(right, area.top, std::max(area.right - right, 0), area.Height()), grid_.GetGridColor());
    // Below the last visible row the scrolled part gets the grid colour and the fixed part gets
    // the fixed colour. For example, with area top 20, area bottom 200 and a last row ending at
    // 120, both strips are 80 pixels high.
    const int bottom = v.rowCount > 0 ? geo.RowRect(v.firstRow + v.rowCount - 1).bottom : area.top;
    const int fixedRight = geo.FixedArea().right;
    painter_.fillRect(QRect(fixedRight, bottom, std::max(area.right - fixedRight, 0), std::max(area.bottom - bottom, 0)),
                      grid_.GetGridColor());
    painter_.fillRect(QRect(area.left, bottom, fixedRight - area.left, std::max(area.bottom - bottom, 0)),
                      grid_.GetFixed().GetColor());
}

void CGridPainter::PaintGridLines()
{
    const CGridGeometry geo(grid_);
    const GridVisibleRange& v = grid_.GetVisibleRange();
    // RowRect and ColumnRect are taken at first + count - 1, which needs at least one visible row
    // and column.
    if (v.columnCount <= 0 || v.rowCount <= 0)
        return;
    const GridRect area = geo.CellArea();
    const int lastRowBottom = geo.RowRect(v.firstRow + v.rowCount - 1).bottom;
    const int lastColumnRight = geo.ColumnRect(v.firstColumn + v.columnCount - 1).right;
    painter_.save();
    painter_.setPen(palette_.color(QPalette::Mid));
    if (grid_.HasVertLines()) {
        for (int c = v.firstColumn; c < v.firstColumn + v.columnCount; ++c) {
            // Each vertical line sits at the column's right - 1 and stops at the last visible row
            // rather than at the area bottom.
            const int x = geo.ColumnRect(c).right - 1;
            painter_.drawLine(x, area.top, x, lastRowBottom - 1);
        }
    }
    if (grid_.HasHorzLines()) {
        // Horizontal lines start at the fixed area's right edge, so none cross the fixed columns.
        const int left = geo.FixedArea().right;
        for (int r = v.firstRow; r < v.firstRow + v.rowCount; ++r) {
            const int y = geo.RowRect(r).bottom - 1;
            painter_.drawLine(left, y, lastColumnRight - 1, y);
        }
    }
    painter_.restore();
}

void CGridPainter::PaintCells(const QRect& clip, bool hasFocus, bool enabled)
{
    const CGridGeometry geo(grid_);
    const GridVisibleRange& v = grid_.GetVisibleRange();
    const GridCell focus = grid_.GetFocusedCell();
    const int lw = grid_.GetGridLineWidth();
    for (int r = v.firstRow; r < v.firstRow + v.rowCount; ++r) {
        for (int c = v.firstColumn; c < v.firstColumn + v.columnCount; ++c) {
            const CGridColumn* column = grid_.GetColumns().Find(c);
            // Missing or zero-width columns and cells outside the clip are skipped before anything
            // is asked of the owner.
            if (!column || column->GetVisibleWidth() <= 0)
                continue;
            const GridCell cell {c, r};
            const GridRect rect = geo.CellRect(cell);
            if (!clip.intersects(ToQRect(rect)))
                continue;
            // Highlighting needs all four: the cell is the focus cell, the grid is enabled,
            // selection is shown and focus is shown.
            const bool focused = cell == focus && enabled && grid_.GetShowSelection() && grid_.GetFocusShown();
            // The grid's colours, then the owner's say (never for the focused
            // cell, whose colours are the grid's own).
            const auto setColors = [&](GridCellColors& colors) {
                colors = {grid_.GetGridColor(), palette_.color(QPalette::Text)};
                if (!enabled)
                    colors.text = palette_.color(QPalette::Disabled, QPalette::Text);
                if (focused) {
                    colors.background =
                        hasFocus ? palette_.color(QPalette::Highlight) : palette_.color(QPalette::Button);
                    if (hasFocus)
                        colors.text = palette_.color(QPalette::HighlightedText);
                }
                // The test is against the focus cell itself, not against focused, so the owner is
                // not asked even when the focus cell is painted unhighlighted because the grid is
                // disabled or selection is hidden.
                if (cell != focus)
                    grid_.QueryCellColors(cell, colors);
            };
            GridCellColors colors;
            setColors(colors);
            // A false answer from the custom-draw query leaves the cell as it is, with nothing
            // more queried or drawn.
            if (!grid_.QueryCustomDraw(cell, rect, colors))
                continue;
            // With lines on, each side shrinks by the line width; rect 0..80 with width 1 paints
            // 1..79.
            GridRect paint = rect;
            if (grid_.HasVertLines()) {
                paint.left += lw;
                paint.right -= lw;
            }
            if (grid_.HasHorzLines()) {
                paint.top += lw;
                paint.bottom -= lw;
            }
            grid_.QueryImageIndex(cell);
            // The colours are rebuilt from the grid and the owner, replacing whatever the
            // custom-draw query left in them.
            setColors(colors);
            // A cell no wider than twice the line width has nothing left to paint.
            if (paint.left >= paint.right)
                continue;
            const auto [indentLeft, indentTop] = grid_.QueryIndents(cell);
            const QString text = grid_.QueryCellText(cell);
            painter_.fillRect(ToQRect(paint), colors.background);
            const QFont* font = grid_.QueryCellFont(cell);
            painter_.save();
            painter_.setFont(font ? *font : grid_.GetFont());
            painter_.setPen(colors.text);
            // The owner's indents inset the left and top, and the grid's right indent insets the
            // right.
            QRect textRect = ToQRect(paint).adjusted(indentLeft, indentTop, -grid_.GetTextRightIndent(), 0);
            int flags = AlignFlags(column->GetAlignment()) | Qt::AlignTop;
            QString shown = text;
            // Word wrap wins over everything else. A column that is neither wrapped nor multi-line
            // draws a single line, elided only when alignment is exactly 0; right or centred text
            // is clipped instead.
            if (column->GetWordWrap()) {
                flags |= Qt::TextWordWrap;
            } else if (!column->GetMultiLine()) {
                flags |= Qt::TextSingleLine;
                if (column->GetAlignment() == 0)
                    shown = painter_.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
            }
            // Text too wide is cut at the margins, never drawn into them.
            painter_.setClipRect(QRect(textRect.left(), paint.top, std::max(textRect.width(), 0), paint.Height()));
            painter_.drawText(textRect, flags, shown);
            painter_.restore();
        }
    }
}

// The focus rect is shortened by the line width at the right and bottom so it stays off the grid
// lines. It is then clamped to the scrolled cell area right of the fixed columns, so a focus cell
// scrolled under the fixed columns draws nothing.
void CGridPainter::PaintFocusFrame()
{
    if (!grid_.GetShowFocusRect())
        return;
    const CGridGeometry geo(grid_);
    GridRect r = geo.FocusRect();
    if (grid_.HasVertLines())
        r.right -= grid_.GetGridLineWidth();
    if (grid_.HasHorzLines())
        r.bottom -= grid_.GetGridLineWidth();
    GridRect area = geo.CellArea();
    area.left = geo.FixedArea().right;
    r.left = std::max(r.left, area.left);
    r.top = std::max(r.top, area.top);
    r.right = std::min(r.right, area.right);
    r.bottom = std::min(r.bottom, area.bottom);
    if (r.IsEmpty())
        return;
    painter_.save();
    QPen pen(palette_.color(QPalette::Text));
    pen.setStyle(Qt::DotLine);
    painter_.setPen(pen);
    // A one-pixel pen outlines one pixel past width and height, so both shrink by 1 to stay inside
    // r.
    painter_.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    painter_.restore();
}

} // namespace qm::viewer
