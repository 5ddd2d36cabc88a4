#include "platform/qt/string_grid.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include <algorithm>

namespace qm::platform {

namespace {

// Holds the "changed by code" mark for the length of one change.
class ProgrammaticChange {
public:
    explicit ProgrammaticChange(int& depth) : depth_(depth) { ++depth_; }
    ~ProgrammaticChange() { --depth_; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    int& depth_;
};

} // namespace

StringGrid::StringGrid(int colCount, int rowCount, QWidget* parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (programmatic_ == 0)
            emit cellEdited(item->column(), item->row());
    });
    {
        const ProgrammaticChange change(programmatic_);
        setColumnCount(std::max(colCount, 0));
        setRowCount(std::max(rowCount, 0));
    }
    refreshCellKinds();
}

QString StringGrid::Cells(int col, int row) const
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return {};
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void StringGrid::SetCells(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return;
    const ProgrammaticChange change(programmatic_);
    ensureItem(col, row)->setText(text);
}

void StringGrid::SetColCount(int count)
{
    {
        const ProgrammaticChange change(programmatic_);
        setColumnCount(std::max(count, 0));
    }
    refreshCellKinds();
}

void StringGrid::SetRowCount(int count)
{
    {
        const ProgrammaticChange change(programmatic_);
        setRowCount(std::max(count, 0));
    }
    refreshCellKinds();
}

void StringGrid::SetFixedCols(int count)
{
    fixedCols_ = std::clamp(count, 0, columnCount());
    refreshCellKinds();
}

void StringGrid::SetFixedRows(int count)
{
    fixedRows_ = std::clamp(count, 0, rowCount());
    refreshCellKinds();
}

void StringGrid::SetDefaultRowHeight(int height)
{
    verticalHeader()->setMinimumSectionSize(1); // allow the small row heights of the panels
    verticalHeader()->setDefaultSectionSize(height);
}

void StringGrid::SetEditable(bool editable)
{
    editable_ = editable;
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    refreshCellKinds();
}

void StringGrid::SetCurrentCellQuietly(int col, int row)
{
    const QSignalBlocker block(this);
    setCurrentCell(row, col);
}

void StringGrid::ClearCells()
{
    const ProgrammaticChange change(programmatic_);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* cell = item(r, c))
                cell->setText(QString());
}

QTableWidgetItem* StringGrid::ensureItem(int col, int row)
{
    QTableWidgetItem* cell = item(row, col);
    if (!cell) {
        const ProgrammaticChange change(programmatic_);
        cell = new QTableWidgetItem;
        applyKind(cell, col, row);
        setItem(row, col, cell);
    }
    return cell;
}

void StringGrid::refreshCellKinds()
{
    const ProgrammaticChange change(programmatic_);
    fixedCols_ = std::min(fixedCols_, columnCount());
    fixedRows_ = std::min(fixedRows_, rowCount());
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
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
    if (fixed) {
        if (cell->data(Qt::BackgroundRole) != QVariant(palette().button()))
            cell->setBackground(palette().button());
        if (cell->data(Qt::ForegroundRole) != QVariant(palette().buttonText()))
            cell->setForeground(palette().buttonText());
    } else {
        if (cell->data(Qt::BackgroundRole).isValid())
            cell->setData(Qt::BackgroundRole, QVariant());
        if (cell->data(Qt::ForegroundRole).isValid())
            cell->setData(Qt::ForegroundRole, QVariant());
    }
}

} // namespace qm::platform
