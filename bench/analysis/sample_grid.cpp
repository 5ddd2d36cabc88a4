#include "bench/analysis/sample_grid.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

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
    widest_ = std::max(widest_, static_cast<int>(text.size()));
    const QModelIndex at = index(row, col);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void SampleGridModel::setRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == rows_)
        return;
    // One reset rather than rows removed or inserted: a screen reader that
    // has read the cells holds a persistent index for each, and the model's
    // bookkeeping of those over a removal of 3584 rows took minutes.
    beginResetModel();
    rows_ = rows;
    cells_.resize(static_cast<std::size_t>(rows) * kColumns);
    remeasure();
    endResetModel();
}

void SampleGridModel::remeasure()
{
    widest_ = 0;
    for (const QString& text : cells_)
        widest_ = std::max(widest_, static_cast<int>(text.size()));
}

SampleGrid::SampleGrid(QWidget* parent) : QTableView(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // The form's own font; a text too wide for its column ends in "...".
    setTextElideMode(Qt::ElideRight);
}

void SampleGrid::SetCells(int col, int row, const QString& text)
{
    const int before = model_.widestText();
    model_.setCell(col, row, text);
    if (model_.widestText() > before)
        applyColWidth();
}

void SampleGrid::SetRowCount(int rows)
{
    model_.setRows(rows);
    applyColWidth();
}

void SampleGrid::SetDefaultColWidth(int width)
{
    askedColWidth_ = std::max(width, 1);
    applyColWidth();
}

int SampleGrid::ColWidth() const { return horizontalHeader()->defaultSectionSize(); }

void SampleGrid::FitColumnsToText()
{
    model_.remeasure();
    applyColWidth();
}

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

int SampleGrid::WidthNeededFor(const QString& text) const
{
    // The item view leaves the focus frame's margin and one pixel on each
    // side of the text, and the grid line takes one more.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin + 1;
}

void SampleGrid::AttachModel()
{
    if (model() != &model_)
        setModel(&model_);
}

void SampleGrid::showEvent(QShowEvent* event)
{
    AttachModel();
    QTableView::showEvent(event);
}

void SampleGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        applyColWidth();
}

void SampleGrid::applyColWidth()
{
    // Digits are the widest characters the cells hold (signs, points and
    // the hexadecimal headers are no wider), so a run of eights measures
    // the longest text.
    const int needed = model_.widestText() > 0 ? WidthNeededFor(QString(model_.widestText(), QLatin1Char('8'))) : 1;
    horizontalHeader()->setDefaultSectionSize(std::max(askedColWidth_, needed));
}

} // namespace qm::bench
