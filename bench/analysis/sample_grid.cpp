#include "bench/analysis/sample_grid.h"

#include <QHeaderView>

namespace qm::bench {

QVariant SampleGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const bool header = index.row() == 0 || index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.column(), index.row());
    case Qt::TextAlignmentRole:
        return static_cast<int>(header ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        return header ? QVariant(QColor(0xF0, 0xF0, 0xF0)) : QVariant();
    default:
        return {};
    }
}

QString SampleGridModel::cell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= kColumns || row >= rows_)
        return {};
    return cells_[static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(col)];
}

void SampleGridModel::setCell(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= kColumns || row >= rows_)
        return;
    QString& slot = cells_[static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(col)];
    if (slot == text)
        return;
    slot = text;
    const QModelIndex at = index(row, col);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void SampleGridModel::setRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == rows_)
        return;
    if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        cells_.resize(static_cast<std::size_t>(rows) * kColumns);
        endRemoveRows();
    } else {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        cells_.resize(static_cast<std::size_t>(rows) * kColumns);
        endInsertRows();
    }
}

SampleGrid::SampleGrid(QWidget* parent) : QTableView(parent)
{
    setModel(&model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // Narrow columns hold six or seven digits: no ellipsis, little padding.
    setTextElideMode(Qt::ElideNone);
    setStyleSheet(QStringLiteral("QTableView::item { padding: 0px 1px; }"));
    QFont small = font();
    if (small.pointSizeF() > 8.0)
        small.setPointSizeF(small.pointSizeF() - 1.0);
    setFont(small);
}

void SampleGrid::SetDefaultColWidth(int width)
{
    horizontalHeader()->setDefaultSectionSize(std::max(width, 1));
}

int SampleGrid::DefaultColWidth() const { return horizontalHeader()->defaultSectionSize(); }

void SampleGrid::SetDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(std::max(height, 1));
}

QString SampleGrid::SampleText(int index) const
{
    return index < 0 ? QString() : Cells(index % 16 + 1, index / 16 + 1);
}

void SampleGrid::SetSampleText(int index, const QString& text)
{
    if (index >= 0)
        SetCells(index % 16 + 1, index / 16 + 1, text);
}

} // namespace qm::bench
