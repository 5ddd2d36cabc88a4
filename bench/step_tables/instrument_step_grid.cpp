/*
 * Lays out, numbers, reads and fills the three-column step grid that the instrument step forms
 * share. The layout and numbering functions shape the grid. InstrumentStepsOf and
 * ShowInstrumentSteps move step rows between the grid and an InstrumentStepTable, where grid row r
 * matches table row r - 1. Row 0 holds the titles and column 0 the row numbers, and neither data
 * function reads or writes them.
 */
#include "bench/step_tables/instrument_step_grid.h"

#include "platform/qt/string_grid.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace qm::bench {

namespace {

constexpr int kNumberColumn = 0;
constexpr int kStepColumn = 1;
constexpr int kCommandColumn = 2;
constexpr int kColumnCount = 3;
// Room a cell keeps beside its text.
constexpr int kTitleMargins = 8;

struct ColumnLayout {
    const char16_t* title;
    int width;
};

constexpr ColumnLayout kColumns[kColumnCount] = {
    {u"序號", 28},
    {u"Step", 30},
    {u"輸入值", 240},
};

} // namespace

void LayoutInstrumentStepGrid(platform::StringGrid& grid)
{
    if (grid.ColCount() != kColumnCount)
        grid.SetColCount(kColumnCount);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    grid.SetEditable(true);
    // The design widths are minimums: a title wider in the font in use widens
    // its column, and the command column takes what is left.
    const QFontMetrics metrics(grid.font());
    for (int c = 0; c < kColumnCount; ++c) {
        const QString title = QString::fromUtf16(kColumns[c].title);
        // The design width is a floor. For example, a title that measures 40 pixels gets 40 + 8 =
        // 48, which beats the step column's design width of 30; a shorter title keeps the design
        // width.
        grid.SetColWidth(c, std::max(kColumns[c].width, metrics.horizontalAdvance(title) + kTitleMargins));
        grid.SetCells(c, 0, title);
    }
    grid.SetStretchLastCol(true);
    grid.resize(kInstrumentGridWidth, kInstrumentGridHeight);
}

void NumberInstrumentStepRows(platform::StringGrid& grid, int count)
{
    // The loop also stops at the grid's last row, so a count larger than the grid fills only the
    // rows the grid has. A count of 0 or less writes nothing.
    for (int row = 1; row <= count && row < grid.RowCount(); ++row)
        grid.SetCells(kNumberColumn, row, QString::number(row));
}

InstrumentStepTable InstrumentStepsOf(const platform::StringGrid& grid)
{
    InstrumentStepTable table;
    // Every row after the title row is read, filled or not, so the table always has RowCount() - 1
    // rows.
    for (int row = 1; row < grid.RowCount(); ++row)
        table.Rows.push_back(
            {grid.Cells(kStepColumn, row).toStdString(), grid.Cells(kCommandColumn, row).toStdString()});
    return table;
}

void ShowInstrumentSteps(platform::StringGrid& grid, const InstrumentStepTable& table)
{
    // With 48 step rows and a 50-row table, table rows 49 and 50 are not shown. With a 10-row
    // table, grid rows 11 to 48 get empty texts.
    for (int row = 1; row < grid.RowCount(); ++row) {
        const std::size_t step = static_cast<std::size_t>(row - 1);
        const bool known = step < table.Rows.size();
        grid.SetCells(kStepColumn, row, known ? QString::fromStdString(table.Rows[step].Step) : QString());
        grid.SetCells(kCommandColumn, row, known ? QString::fromStdString(table.Rows[step].Command) : QString());
    }
}

} // namespace qm::bench
