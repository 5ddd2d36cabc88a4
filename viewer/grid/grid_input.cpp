// Keyboard and mouse input of the grid: focus moves, clicks on cells and
// header sections, column resizing by dragging or double-clicking a divider,
// and the text offered to the title tip under the pointer.
#include "viewer/grid/grid_geometry.h"
#include "viewer/grid/virtual_grid.h"

#include <QFontMetrics>

#include <algorithm>

namespace qm::viewer {

namespace {

CGridHeaderSection* SectionIn(const CGridHeaderSections& sections, int x, int y)
{
    // Children are checked before their parent, so the deepest visible section under the point
    // wins. A hidden section's subtree is skipped.
    for (int i = 0; i < sections.GetCount(); ++i) {
        CGridHeaderSection* s = sections.GetItem(i);
        if (!s->GetVisible())
            continue;
        if (CGridHeaderSection* child = SectionIn(s->GetSections(), x, y))
            return child;
        const GridRect r = s->GetScreenRect();
        if (!r.IsEmpty() && r.Contains(x, y))
            return s;
    }
    return nullptr;
}

} // namespace

bool CVirtualGrid::KeyDown(GridKey key, bool ctrl)
{
    // Keys are ignored unless the keyboard option bit is set; false reports the key as unhandled.
    if ((options_ & kGridOptionKeyboard) == 0)
        return false;
    GridMove move;
    switch (key) {
    case GridKey::Left: move = GridMove::Left; break;
    case GridKey::Right: move = GridMove::Right; break;
    case GridKey::Up: move = GridMove::Up; break;
    case GridKey::Down: move = GridMove::Down; break;
    case GridKey::PageUp: move = GridMove::PageUp; break;
    case GridKey::PageDown: move = GridMove::PageDown; break;
    // With Ctrl, Home and End jump to the first and last cell.
    case GridKey::Home: move = ctrl ? GridMove::FirstCell : GridMove::Home; break;
    case GridKey::End: move = ctrl ? GridMove::LastCell : GridMove::End; break;
    default: return false;
    }
    SetFocusedCell(MoveCell(focus_, move), true, true);
    return true;
}

void CVirtualGrid::SysKeyDown()
{
    if (view_)
        view_->HideTitleTip();
}

bool CVirtualGrid::TakeFocus()
{
    // When the view refuses focus, the mouse is released and false tells the caller to drop the
    // click.
    if (view_ && view_->TakeFocus())
        return true;
    if (view_)
        view_->ReleaseMouse();
    return false;
}

CGridHeaderSection* CVirtualGrid::HeaderSectionAt(int x, int y) const
{
    // Only points inside the shown header band are searched.
    if (!showHeader_ || !CGridGeometry(*this).HeaderRect().Contains(x, y))
        return nullptr;
    return SectionIn(header_.GetSections(), x, y);
}

void CVirtualGrid::ClickCell(int x, int y)
{
    const CGridGeometry geo(*this);
    // Ignored unless click-focus is enabled and the point lies in the cell area.
    if ((options_ & kGridOptionClickFocus) == 0 || !geo.CellArea().Contains(x, y))
        return;
    const GridCell cell = geo.CellAt(x, y);
    // Cleared first, so a click on empty space leaves no last-clicked cell.
    lastClicked_ = {-1, -1};
    if (cell.column < 0 || cell.row < 0) {
        if (view_)
            view_->HideTitleTip();
        SetFocusedCell(focus_, false, false);
        return;
    }
    SetFocusedCell(cell, true, true);
    SendCellClick(cell);
    // Recorded only after the click notification has been sent.
    lastClicked_ = cell;
}

void CVirtualGrid::LButtonDown(int x, int y)
{
    if (view_)
        view_->HideTitleTip();
    if (!TakeFocus())
        return;
    const CGridGeometry geo(*this);
    // A divider hit starts a resize in preference to a section click; a click inside the header
    // band never reaches the cells.
    if (showHeader_ && geo.HeaderRect().Contains(x, y)) {
        if (CGridHeaderSection* divider = geo.HeaderDividerAt(x, y))
            StartResize(divider, x);
        else if (CGridHeaderSection* section = HeaderSectionAt(x, y))
            SendHeaderClick(section);
        return;
    }
    ClickCell(x, y);
}

int CVirtualGrid::ContentWidth(int column)
{
    const CGridColumn* col = columns_.Find(column);
    // -1 for an unknown column or when no rows are visible; only visible rows are measured.
    if (!col || visible_.rowCount <= 0)
        return -1;
    // Alignment 1 maps to right, 2 to centre, and any other value to left.
    int flags = col->GetAlignment() == 1 ? Qt::AlignRight : col->GetAlignment() == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    if (col->GetWordWrap())
        flags |= Qt::TextWordWrap;
    else if (!col->GetMultiLine())
        flags |= Qt::TextSingleLine;
    // Wrapping is measured at the current width minus both text indents, never less than 1 px.
    const int available = std::max(col->GetWidth() - textLeftIndent_ - textRightIndent_, 1);
    int widest = 0;
    for (int r = visible_.firstRow; r < visible_.firstRow + visible_.rowCount; ++r) {
        const GridCell cell {column, r};
        GridCellColors colors {gridColor_, QColor(Qt::black)};
        if (!(cell == focus_))
            QueryCellColors(cell, colors);
        const int indentLeft = QueryIndents(cell).first;
        const QString text = QueryCellText(cell);
        const QFont* font = QueryCellFont(cell);
        const QFontMetrics metrics(font ? *font : font_);
        // The box is very tall so height never limits the result; only the width is used.
        const int textWidth = metrics.boundingRect(QRect(0, 0, available, 1 << 20), flags, text).width();
        // Example: 80 px of text, indents of 2 and 2 and a 1 px vertical line need 85 px.
        int width = textWidth + indentLeft + textRightIndent_;
        if (HasVertLines())
            width += lineWidth_;
        widest = std::max(widest, width);
    }
    return widest;
}

void CVirtualGrid::LButtonDblClk(int x, int y)
{
    if (!TakeFocus())
        return;
    const CGridGeometry geo(*this);
    if (showHeader_ && geo.HeaderRect().Contains(x, y)) {
        CGridHeaderSection* divider = geo.HeaderDividerAt(x, y);
        if (!divider)
            return;
        // A parent's divider sizes the last visible column beneath it.
        const int column = divider->GetLastVisibleColumn();
        CGridColumn* col = columns_.Find(column);
        if (!col)
            return;
        const int width = ContentWidth(column);
        if (width < 0)
            return;
        // Fitted width, capped at the column's maximum.
        col->SetWidth(std::min(col->GetMaxWidth(), width));
        UpdateAll();
        return;
    }
    ClickCell(x, y);
}

void CVirtualGrid::RButtonDown(int x, int y)
{
    if (view_)
        view_->HideTitleTip();
    const GridCell cell = CGridGeometry(*this).CellAt(x, y);
    BeginNotify(GVN_RBUTTONDOWN, cell);
    SendNotify();
}

void CVirtualGrid::StartResize(CGridHeaderSection* section, int x)
{
    const CGridGeometry geo(*this);
    const GridRect r = section->GetScreenRect();
    resize_ = {};
    resize_.section = section;
    resize_.column = section->GetLastVisibleColumn();
    const CGridColumn* column = columns_.Find(resize_.column);
    // The width is measured from the column's left edge, or from the section's left when there is
    // no column.
    resize_.lineLeft = column ? geo.ColumnRect(resize_.column).left : r.left;
    // The drag line starts at the top of the section's nesting level.
    resize_.lineTop = section->GetLevel() * header_.GetSectionHeight();
    if (column) {
        resize_.minWidth = column->GetMinWidth();
        resize_.maxWidth = column->GetMaxWidth();
    }
    resize_.lineX = r.right;
    // Keeps the gap between pointer and edge so the edge does not jump: grabbing 3 px left of an
    // edge at 200 gives +3.
    resize_.grabOffset = resize_.lineX - x;
    resize_.active = true;
    if (view_)
        view_->CaptureMouse();
}

void CVirtualGrid::MouseMove(int x, int y)
{
    if (resize_.active) {
        // Example: lineLeft 100, offset 3 and x 250 give width 153, clamped to the column's
        // limits.
        const int width = std::clamp(x + resize_.grabOffset - resize_.lineLeft, resize_.minWidth, resize_.maxWidth);
        const int lineX = resize_.lineLeft + width;
        // On an unchanged position the line is drawn only on the first move. Otherwise, after the
        // first move, the old line is drawn again at its old place before the new one.
        if (lineX == resize_.lineX) {
            if (resize_.moves == 0 && view_)
                view_->DrawDragLine(lineX, resize_.lineTop);
        } else {
            if (resize_.moves > 0 && view_)
                view_->DrawDragLine(resize_.lineX, resize_.lineTop);
            resize_.lineX = lineX;
            if (view_)
                view_->DrawDragLine(lineX, resize_.lineTop);
        }
        ++resize_.moves;
        return;
    }
    if (!titleTips_ || !view_)
        return;
    GridRect rect;
    QString text;
    if (CGridHeaderSection* section = HeaderSectionAt(x, y)) {
        rect = section->GetScreenRect();
        text = section->GetCaption();
    } else {
        const CGridGeometry geo(*this);
        if (!geo.CellArea().Contains(x, y))
            return;
        const GridCell cell = geo.CellAt(x, y);
        if (cell.column < 0 || cell.row < 0)
            return;
        rect = geo.CellRect(cell);
        text = QueryCellText(cell);
    }
    if (text.isEmpty())
        return;
    // The tip rectangle loses the left indent from its right edge; the hover rectangle reaches 2
    // px further.
    rect.right -= textLeftIndent_;
    GridRect hover = rect;
    hover.right += 2;
    view_->ShowTitleTip(rect, text, hover);
}

void CVirtualGrid::LButtonUp(int, int)
{
    if (!resize_.active)
        return;
    if (view_)
        view_->ReleaseMouse();
    // A press without movement changes no width. Otherwise the last line is drawn once more, and
    // the clamped width goes to both the column and the section.
    if (resize_.moves > 0) {
        if (view_)
            view_->DrawDragLine(resize_.lineX, resize_.lineTop);
        const int width = std::clamp(resize_.lineX - resize_.lineLeft, resize_.minWidth, resize_.maxWidth);
        if (CGridColumn* column = columns_.Find(resize_.column))
            column->SetWidth(width);
        resize_.section->SetWidth(width);
    }
    resize_ = {};
    UpdateAll();
}

bool CVirtualGrid::WantsSizingCursor(int x, int y) const
{
    // During a drag the sizing cursor shows everywhere; otherwise only over a divider band that
    // may be resized.
    if (resize_.active)
        return true;
    const CGridGeometry geo(*this);
    return showHeader_ && geo.HeaderRect().Contains(x, y) && geo.HeaderDividerAt(x, y) != nullptr;
}

} // namespace qm::viewer
