/*
 * Implements the grid's logic without a window. Layout changes funnel into UpdateAll, which
 * refreshes the scroll bars, visible range and focus, then repaints through the attached
 * IGridView. Every owner query goes through the one reused notify_ record. BeginNotify clears it
 * and fills in the window, identifier, code and cell; the caller adds defaults; SendNotify or
 * SendCellData hands it to the owner; and the answer is read back from notify_. A handler that
 * starts another query while answering one overwrites the record.
 */
#include "viewer/grid/virtual_grid.h"

#include "viewer/grid/grid_geometry.h"

#include <algorithm>

namespace qm::viewer {

namespace {

QFont DefaultGridFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Size 16 is the height of the character cell: an em of 14 pixels.
    font.setPixelSize(14);
    font.setWeight(QFont::Light);
    return font;
}

} // namespace

CVirtualGrid::CVirtualGrid()
    : header_(this), columns_(this), rows_(this), fixed_(this), font_(DefaultGridFont())
{
    // font_ is declared after header_ and fixed_, so it is built after them. The font therefore
    // reaches them here in the body, once every member exists.
    header_.SetFont(font_);
    fixed_.SetFont(font_);
}

CVirtualGrid::~CVirtualGrid()
{
    view_ = nullptr;
}

void CVirtualGrid::AttachWindow(IGridView* view, const void* windowId, std::uint32_t controlId)
{
    view_ = view;
    windowId_ = windowId;
    controlId_ = controlId;
}

void CVirtualGrid::DetachWindow()
{
    view_ = nullptr;
}

void CVirtualGrid::SetClientRect(const GridRect& rect)
{
    // An unchanged rect costs nothing; a new one rebuilds the header sections and runs the full
    // update.
    if (client_ == rect)
        return;
    client_ = rect;
    header_.UpdateSections();
    UpdateAll();
}

int CVirtualGrid::AddColumn(const QString& caption, int width, int alignment)
{
    CGridColumn* column = columns_.Add();
    column->SetCaption(caption);
    column->SetWidth(width);
    column->SetAlignment(alignment);
    return columns_.GetCount() - 1;
}

void CVirtualGrid::SetAllowEdit(bool allow)
{
    // No in-place editor exists in this grid; the flag is only kept.
    allowEdit_ = allow;
}

void CVirtualGrid::SetShowHeader(bool show)
{
    if (showHeader_ == show)
        return;
    showHeader_ = show;
    LayoutUpdate();
}

void CVirtualGrid::SetFont(const QFont& font)
{
    // Only a repaint follows: no layout or scroll update runs here.
    font_ = font;
    header_.SetFont(font);
    fixed_.SetFont(font);
    if (view_)
        view_->InvalidateAll();
}

void CVirtualGrid::SetTextIndents(int left, int right, int top)
{
    textLeftIndent_ = left;
    textRightIndent_ = right;
    textTopIndent_ = top;
    if (view_)
        view_->InvalidateAll();
}

int CVirtualGrid::CellTextRoom(int column) const
{
    const CGridColumn* col = columns_.Find(column);
    if (!col)
        return 0;
    // Example: visible width 100, vertical lines of width 1, indents 6 and 6: 100 - 2 - 12 = 86. A
    // 10-pixel column gives -6, which is clamped to 0.
    const int lines = HasVertLines() ? 2 * lineWidth_ : 0;
    return std::max(col->GetVisibleWidth() - lines - textLeftIndent_ - textRightIndent_, 0);
}

void CVirtualGrid::UpdateAll()
{
    // Each step may run owner code; check the window before every one.
    if (!view_)
        return;
    UpdateScrollBars();
    if (!view_)
        return;
    UpdateVisibleRange();
    if (!view_)
        return;
    ValidateFocus();
    if (!view_)
        return;
    view_->InvalidateAll();
}

void CVirtualGrid::LayoutUpdate()
{
    header_.LayoutUpdate();
    UpdateAll();
}

void CVirtualGrid::FixedChanged()
{
    // Applying the row height again changes nothing while automatic height
    // is off; the rest is the full update.
    UpdateAll();
}

// ---- owner queries ----------------------------------------------------------

GridNotify& CVirtualGrid::BeginNotify(int code, GridCell cell)
{
    // Clearing first drops every field the previous query left behind, so an owner that ignores
    // this query leaves only the defaults the caller sets next.
    notify_ = GridNotify {};
    notify_.window = windowId_;
    notify_.identifier = controlId_;
    notify_.code = code;
    notify_.column = cell.column;
    notify_.row = cell.row;
    return notify_;
}

void CVirtualGrid::SendNotify()
{
    if (notifyHandler_)
        notifyHandler_(controlId_, &notify_);
}

void CVirtualGrid::SendCellData()
{
    // When set, the cell-data callback answers data queries in place of the notify handler; with
    // neither set, the defaults from BeginNotify stand.
    if (cellDataCallback_)
        cellDataCallback_(&notify_);
    else
        SendNotify();
}

QString CVirtualGrid::QueryCellText(GridCell cell)
{
    BeginNotify(GVN_GETCELLDATA, cell).mask = GVIF_TEXT;
    SendCellData();
    return notify_.text;
}

int CVirtualGrid::QueryImageIndex(GridCell cell)
{
    BeginNotify(GVN_GETCELLDATA, cell).mask = GVIF_IMAGE;
    SendCellData();
    return notify_.imageIndex;
}

void CVirtualGrid::QueryCellColors(GridCell cell, GridCellColors& colors)
{
    GridNotify& n = BeginNotify(GVN_GETCELLDATA, cell);
    n.mask = GVIF_COLORS;
    n.colors = &colors;
    SendCellData();
    // The colours belong to the caller. The pointer is cleared so that the record, which outlives
    // this call, does not point at them.
    notify_.colors = nullptr;
}

bool CVirtualGrid::QueryCanFocus(GridCell cell)
{
    const CGridColumn* column = columns_.Find(cell.column);
    GridNotify& n = BeginNotify(GVN_CANFOCUS, cell);
    // Default: the column exists, lies past the fixed columns and is a tab stop. With one fixed
    // column, column 0 is not focusable unless the owner's handler changes mayFocus.
    n.mayFocus = column && cell.column >= fixed_.GetCount() && column->GetTabStop();
    SendNotify();
    return notify_.mayFocus;
}

std::pair<int, int> CVirtualGrid::QueryIndents(GridCell cell)
{
    GridNotify& n = BeginNotify(GVN_GETINDENTS, cell);
    n.indentLeft = textLeftIndent_;
    n.indentTop = textTopIndent_;
    SendNotify();
    return {notify_.indentLeft, notify_.indentTop};
}

bool CVirtualGrid::QueryCustomDraw(GridCell cell, const GridRect& rect, GridCellColors& colors)
{
    GridNotify& n = BeginNotify(GVN_CUSTOMDRAW, cell);
    // Left true, the grid draws the cell; the owner sets it false to draw the cell itself.
    n.defaultDraw = true;
    n.rect = rect;
    n.colors = &colors;
    SendNotify();
    notify_.colors = nullptr;
    return notify_.defaultDraw;
}

const QFont* CVirtualGrid::QueryCellFont(GridCell cell)
{
    BeginNotify(GVN_GETCELLFONT, cell).font = nullptr;
    SendNotify();
    return notify_.font;
}

void CVirtualGrid::SendHeaderClick(CGridHeaderSection* section)
{
    // The cell fields are 0 here; the section pointer tells which header was clicked.
    BeginNotify(GVN_HEADERCLICK, {0, 0}).section = section;
    SendNotify();
}

void CVirtualGrid::SendCellClick(GridCell cell)
{
    BeginNotify(GVN_CELLCLICK, cell).mask = 0;
    SendNotify();
}

} // namespace qm::viewer
