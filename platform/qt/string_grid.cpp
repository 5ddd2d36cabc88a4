/*
 * Wraps a QTableWidget that is created lazily. Until build() runs, the setters write into the
 * kept* members and the getters read them back. build() replays them into the new table once and
 * then frees the kept texts, looks and widths, so that from then on each call goes straight to the
 * table. The counter programmatic_ rises while code changes items, so the itemChanged handler
 * turns only user edits into cellEdited. refreshCellKinds and applyKind give each cell its flags
 * and colours from its position against the fixed row and column counts.
 */
#include "platform/qt/string_grid.h"

#include <QFrame>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qm::platform {

namespace {

// Holds the "changed by code" mark for the length of one change.
class ProgrammaticChange {
public:
    // A counter, not a flag, because the marks nest: refreshCellKinds holds one while ensureItem
    // takes another, and the mark must last until the outer one ends.
    explicit ProgrammaticChange(int& depth) : depth_(depth) { ++depth_; }
    ~ProgrammaticChange() { --depth_; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    int& depth_;
};

// Row-major index. In a grid 5 columns wide, col 2 of row 3 is 3*5+2 = 17, and at(0, rows, cols)
// gives rows*cols, the size of the whole grid.
std::size_t at(int col, int row, int cols)
{
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(col);
}

} // namespace

StringGrid::StringGrid(int colCount, int rowCount, QWidget* parent) : QWidget(parent)
{
    // In a layout the grid stands for its table from the start.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // cols_ and rows_ are still 0 here, so resizeKept carries nothing over and only sizes the kept
    // vectors. Negative counts give an empty grid.
    resizeKept(std::max(colCount, 0), std::max(rowCount, 0));
}

StringGrid::~StringGrid() = default;

void StringGrid::showEvent(QShowEvent* event)
{
    // Shown before anyone asked for the table: its children are already
    // shown, so the new table is shown by hand.
    if (!table_) {
        build();
        table_->show();
    }
    QWidget::showEvent(event);
}

QTableWidget* StringGrid::table()
{
    if (!table_)
        build();
    return table_;
}

void StringGrid::build()
{
    auto* table = new QTableWidget(this);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    emit tableBuilt(table);
    {
        const ProgrammaticChange change(programmatic_);
        table->setColumnCount(cols_);
        table->setRowCount(rows_);
    }
    if (keptRowHeight_ >= 0) {
        table->verticalHeader()->setMinimumSectionSize(1); // allow the small row heights of the panels
        table->verticalHeader()->setDefaultSectionSize(keptRowHeight_);
    }
    for (int c = 0; c < cols_; ++c)
        if (keptColWidths_[static_cast<std::size_t>(c)] >= 0)
            table->setColumnWidth(c, keptColWidths_[static_cast<std::size_t>(c)]);
    table->horizontalHeader()->setStretchLastSection(keptStretchLast_);
    // table_ must be set before SetEditable, which does nothing while there is no table, and
    // before applyKind, which reads table_'s palette.
    table_ = table;
    SetEditable(editable_); // edit triggers, and every cell made with its kind
    {
        const ProgrammaticChange change(programmatic_);
        // Every cell has an item here, made by refreshCellKinds through SetEditable. The kept
        // looks are laid over the title colours applyKind just gave, so a fixed cell painted
        // before the build keeps its own colours.
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                QTableWidgetItem* item = table->item(r, c);
                if (const QString& text = keptCells_[at(c, r, cols_)]; !text.isEmpty())
                    item->setText(text);
                const CellLook& look = keptLooks_[at(c, r, cols_)];
                if (look.background)
                    item->setBackground(*look.background);
                if (look.text)
                    item->setForeground(*look.text);
                if (look.alignment)
                    item->setTextAlignment(*look.alignment);
            }
    }
    // Blocked so the restored cell reaches no handler. keptCol_ and keptRow_ are either both -1 or
    // both in range.
    if (keptCol_ >= 0 || keptRow_ >= 0) {
        const QSignalBlocker block(table);
        table->setCurrentCell(keptRow_, keptCol_);
    }
    // Cells and the setters now read the table, so the kept copies are only freed here.
    keptCells_ = {};
    keptLooks_ = {};
    keptColWidths_ = {};

    // Connected after the cells are filled, so the build's own changes never reach these handlers.
    // Qt's (row, column) order becomes the grid's (col, row).
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (programmatic_ == 0)
            emit cellEdited(item->column(), item->row());
    });
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int col) { emit cellClicked(col, row); });
    connect(table, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { emit currentCellChanged(col, row); });

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(table);
    // Tab reaches the table where the grid stands among its neighbours, not
    // after every widget made before it (the order is only set between
    // widgets that take focus).
    const Qt::FocusPolicy own = focusPolicy();
    // The grid takes focus only long enough for setTabOrder to place the table after it, then gets
    // its own policy back. The focus proxy passes any focus the grid receives on to the table.
    setFocusPolicy(Qt::StrongFocus);
    setTabOrder(this, table);
    setFocusPolicy(own);
    setFocusProxy(table);
}

const QWidget* StringGrid::ViewportIfBuilt() const
{
    return table_ ? table_->viewport() : nullptr;
}

int StringGrid::FrameWidth() const
{
    if (table_)
        return table_->frameWidth();
    // Every scroll area, a table among them, is framed as a sunken styled panel.
    QFrame frame;
    frame.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return frame.frameWidth();
}

QString StringGrid::Cells(int col, int row) const
{
    if (!inside(col, row))
        return {};
    // Before the build this is the kept text; after it, a cell with no item reads as empty.
    if (!table_)
        return keptCells_[at(col, row, cols_)];
    const QTableWidgetItem* cell = table_->item(row, col);
    return cell ? cell->text() : QString();
}

void StringGrid::SetCells(int col, int row, const QString& text)
{
    if (!inside(col, row))
        return;
    if (!table_) {
        keptCells_[at(col, row, cols_)] = text;
        return;
    }
    const ProgrammaticChange change(programmatic_);
    ensureItem(col, row)->setText(text);
}

void StringGrid::resizeKept(int cols, int rows)
{
    // Only the overlap of the old and new sizes keeps its text, and of each look only the
    // alignment is kept. Example: shrinking 5x5 to 3x2 keeps the top-left 3x2 texts, and a current
    // cell at col 4, row 4 becomes col 2, row 1.
    std::vector<QString> cells(at(0, rows, cols));
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            cells[at(c, r, cols)] = std::move(keptCells_[at(c, r, cols_)]);
    keptCells_ = std::move(cells);
    std::vector<CellLook> looks(at(0, rows, cols));
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            looks[at(c, r, cols)].alignment = keptLooks_[at(c, r, cols_)].alignment;
    keptLooks_ = std::move(looks);
    keptColWidths_.resize(static_cast<std::size_t>(cols), -1);
    cols_ = cols;
    rows_ = rows;
    // The fixed counts shrink with the grid but do not grow back when it grows again.
    fixedCols_ = std::min(fixedCols_, cols_);
    fixedRows_ = std::min(fixedRows_, rows_);
    // As the table does when the current cell goes: the nearest cell left.
    if (keptCol_ >= 0) {
        keptCol_ = std::min(keptCol_, cols_ - 1);
        keptRow_ = std::min(keptRow_, rows_ - 1);
        // A grid left with no columns or no rows has no current cell: the min against -1 gives -1,
        // and both values are cleared together.
        if (keptCol_ < 0 || keptRow_ < 0)
            keptCol_ = keptRow_ = -1;
    }
}

void StringGrid::SetColCount(int count)
{
    count = std::max(count, 0);
    if (!table_) {
        resizeKept(count, rows_);
        return;
    }
    // cols_ changes first so that refreshCellKinds works on the new size, clamping the fixed
    // counts and making items for the added cells.
    cols_ = count;
    {
        const ProgrammaticChange change(programmatic_);
        table_->setColumnCount(count);
    }
    refreshCellKinds();
}

void StringGrid::SetRowCount(int count)
{
    count = std::max(count, 0);
    if (!table_) {
        resizeKept(cols_, count);
        return;
    }
    rows_ = count;
    {
        const ProgrammaticChange change(programmatic_);
        table_->setRowCount(count);
    }
    refreshCellKinds();
}

void StringGrid::SetFixedCols(int count)
{
    // Clamped to the present size: on a 3-column grid, SetFixedCols(5) gives 3.
    fixedCols_ = std::clamp(count, 0, cols_);
    refreshCellKinds();
}

void StringGrid::SetFixedRows(int count)
{
    fixedRows_ = std::clamp(count, 0, rows_);
    refreshCellKinds();
}

int StringGrid::ColWidth(int col)
{
    return table()->columnWidth(col);
}

void StringGrid::SetColWidth(int col, int width)
{
    // Once the table is built, the width goes to it unchecked here. Before the build, widths for
    // missing columns are dropped and negative widths become 0.
    if (table_)
        table_->setColumnWidth(col, width);
    else if (col >= 0 && col < cols_)
        keptColWidths_[static_cast<std::size_t>(col)] = std::max(width, 0);
}

void StringGrid::SetDefaultRowHeight(int height)
{
    if (!table_) {
        keptRowHeight_ = height;
        return;
    }
    table_->verticalHeader()->setMinimumSectionSize(1);
    table_->verticalHeader()->setDefaultSectionSize(height);
}

void StringGrid::SetStretchLastCol(bool stretch)
{
    if (table_)
        table_->horizontalHeader()->setStretchLastSection(stretch);
    else
        keptStretchLast_ = stretch;
}

void StringGrid::SetEditable(bool editable)
{
    editable_ = editable;
    if (!table_)
        return;
    table_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    // The editable bit lives in each item's flags, so every cell is re-kinded. This also drops the
    // colours PaintCell gave the non-fixed cells.
    refreshCellKinds();
}

int StringGrid::Col() const
{
    return table_ ? table_->currentColumn() : keptCol_;
}

int StringGrid::Row() const
{
    return table_ ? table_->currentRow() : keptRow_;
}

void StringGrid::SetCurrentCellQuietly(int col, int row)
{
    if (table_) {
        const QSignalBlocker block(table_);
        table_->setCurrentCell(row, col);
    } else if (inside(col, row)) {
        keptCol_ = col;
        keptRow_ = row;
    } else {
        keptCol_ = keptRow_ = -1;
    }
}

void StringGrid::ClearCells()
{
    if (!table_) {
        // Texts only; the kept looks stay.
        std::fill(keptCells_.begin(), keptCells_.end(), QString());
        return;
    }
    const ProgrammaticChange change(programmatic_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            if (QTableWidgetItem* cell = table_->item(r, c))
                cell->setText(QString());
}

void StringGrid::PaintCell(int col, int row, const QColor& background, const QColor& text, Qt::Alignment alignment)
{
    if (!inside(col, row))
        return;
    if (!table_) {
        // Stored whole and laid over the kind colours when build runs. A size or fixed-count
        // change before then wipes the colours but keeps the alignment.
        keptLooks_[at(col, row, cols_)] = {background, text, alignment};
        return;
    }
    const ProgrammaticChange change(programmatic_);
    QTableWidgetItem* cell = ensureItem(col, row);
    cell->setBackground(background);
    cell->setForeground(text);
    cell->setTextAlignment(alignment);
}

void StringGrid::Repaint()
{
    if (table_)
        table_->viewport()->update();
}

QTableWidgetItem* StringGrid::ensureItem(int col, int row)
{
    // applyKind runs before setItem, while the item is outside the table, so its flags and colours
    // raise no notification. The counter keeps setItem's own change from reading as a user edit.
    QTableWidgetItem* cell = table_->item(row, col);
    if (!cell) {
        const ProgrammaticChange change(programmatic_);
        cell = new QTableWidgetItem;
        applyKind(cell, col, row);
        table_->setItem(row, col, cell);
    }
    return cell;
}

void StringGrid::refreshCellKinds()
{
    fixedCols_ = std::min(fixedCols_, cols_);
    fixedRows_ = std::min(fixedRows_, rows_);
    // Before the build there are no items, and build gives the kind colours later, so only the
    // kept colours are dropped.
    if (!table_) {
        for (CellLook& look : keptLooks_)
            look.background = look.text = std::nullopt;
        return;
    }
    const ProgrammaticChange change(programmatic_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            applyKind(ensureItem(c, r), c, r);
}

void StringGrid::applyKind(QTableWidgetItem* cell, int col, int row) const
{
    // Only what differs is set: every change of an item that is in the grid
    // is a model notification, and the grids re-apply the kinds of all their
    // cells whenever their size or their fixed rows change.
    const bool fixed = col < fixedCols_ || row < fixedRows_;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!fixed) {
        flags |= Qt::ItemIsSelectable;
        if (editable_)
            flags |= Qt::ItemIsEditable;
    }
    if (cell->flags() != flags)
        cell->setFlags(flags);
    // The palette's button colours make titles look like header sections. This needs table_, which
    // exists on both paths that lead here.
    const QPalette& colours = table_->palette();
    if (fixed) {
        if (cell->data(Qt::BackgroundRole) != QVariant(colours.button()))
            cell->setBackground(colours.button());
        if (cell->data(Qt::ForegroundRole) != QVariant(colours.buttonText()))
            cell->setForeground(colours.buttonText());
    } else {
        // Clearing the roles, rather than setting the base colour, lets the table's palette and
        // its selection drawing show through.
        if (cell->data(Qt::BackgroundRole).isValid())
            cell->setData(Qt::BackgroundRole, QVariant());
        if (cell->data(Qt::ForegroundRole).isValid())
            cell->setData(Qt::ForegroundRole, QVariant());
    }
}

} // namespace qm::platform
