// The instrument step grid shared by the calibrator and power-supply forms:
// its layout and the way its step rows become a table and back.
#include "bench/step_tables/instrument_step_grid.h"

#include "platform/qt/string_grid.h"

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

// The layout gives the grid three titled columns in row 0 and resets the fixed rows to 1, although
// the grid was made with three. It also fixes column 0, turns on editing and sets the widget to
// 338 by 622, while the ten rows the grid was made with stay.
TEST(InstrumentStepGrid, LayoutGivesTitledEditableColumns)
{
    platform::StringGrid grid(5, 10);
    grid.SetFixedRows(3);
    LayoutInstrumentStepGrid(grid);

    struct Column {
        int col;
        const char* title;
        int width;
    };
    // The titles are built with QString::fromUtf8, so the Chinese titles are compared as Unicode
    // text and not as raw bytes.
    const Column columns[] = {{0, "序號", 28}, {1, "Step", 30}, {2, "輸入值", 240}};
    ASSERT_EQ(grid.ColCount(), 3);
    for (const auto& c : columns) {
        EXPECT_EQ(grid.Cells(c.col, 0), QString::fromUtf8(c.title)) << c.col;
        // The design widths are minimums: a title wider in the font in use widens its column.
        EXPECT_GE(grid.ColWidth(c.col), c.width) << c.col;
    }
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_TRUE(grid.Editable());
    EXPECT_EQ(grid.width(), 338);
    EXPECT_EQ(grid.height(), 622);
    EXPECT_EQ(grid.RowCount(), 10) << "the layout leaves the step count alone";
}

// NumberInstrumentStepRows writes 1..n into column 0 of rows 1..n, limited to the rows the grid
// has. A grid of 6 rows has step rows 1..5, so n = 3 leaves row 4 empty and n = 50 stops at row 5.
TEST(InstrumentStepGrid, NumbersOnlyTheRowsAskedForAndThatExist)
{
    platform::StringGrid grid(3, 6);
    NumberInstrumentStepRows(grid, 3);
    EXPECT_EQ(grid.Cells(0, 1), "1");
    EXPECT_EQ(grid.Cells(0, 3), "3");
    EXPECT_EQ(grid.Cells(0, 4), "");
    EXPECT_EQ(grid.Cells(0, 0), "") << "the title row is no step";

    NumberInstrumentStepRows(grid, 50); // more than the grid has: no crash, every row numbered
    EXPECT_EQ(grid.Cells(0, 5), "5");
}

// InstrumentStepsOf reads column 1 as Step and column 2 as Command for every row below the title.
// A row whose step is empty still gives a table row, so table row i stays tied to grid row i + 1.
TEST(InstrumentStepGrid, StepRowsRoundTripThroughATable)
{
    platform::StringGrid grid(3, 4);
    LayoutInstrumentStepGrid(grid);
    grid.SetCells(1, 1, "1");
    grid.SetCells(2, 1, "OUT 1V");
    grid.SetCells(2, 2, "no step marker");
    grid.SetCells(1, 3, "A");
    grid.SetCells(2, 3, "VOLT 3.3");

    // The grid has 4 rows, so the table gets 4 - 1 = 3 rows.
    const InstrumentStepTable table = InstrumentStepsOf(grid);
    ASSERT_EQ(table.Rows.size(), 3u) << "one row per step, the title row excluded";
    EXPECT_EQ(table.Rows[0].Step, "1");
    EXPECT_EQ(table.Rows[0].Command, "OUT 1V");
    EXPECT_EQ(table.Rows[1].Step, "");
    EXPECT_EQ(table.Rows[1].Command, "no step marker");
    EXPECT_EQ(table.Rows[2].Step, "A");

    platform::StringGrid copy(3, 4);
    ShowInstrumentSteps(copy, table);
    EXPECT_EQ(InstrumentStepsOf(copy).Rows.size(), 3u);
    for (int row = 1; row < 4; ++row)
        for (int col = 1; col < 3; ++col)
            EXPECT_EQ(copy.Cells(col, row), grid.Cells(col, row)) << col << "," << row;
}

// ShowInstrumentSteps writes table row i into grid row i + 1. It empties the step and command of
// grid rows the table does not reach, leaves column 0 alone and never adds rows.
TEST(InstrumentStepGrid, ShowingATableOfAnotherSizeEmptiesOrDropsRows)
{
    platform::StringGrid grid(3, 4);
    for (int row = 1; row < 4; ++row) {
        grid.SetCells(0, row, QString::number(row));
        grid.SetCells(1, row, "1");
        grid.SetCells(2, row, "old");
    }
    // A one-row table fills row 1 only, so rows 2 and 3 lose their old "1" and "old".
    ShowInstrumentSteps(grid, InstrumentStepTable{{{"2", "new"}}});
    EXPECT_EQ(grid.Cells(1, 1), "2");
    EXPECT_EQ(grid.Cells(2, 1), "new");
    EXPECT_EQ(grid.Cells(1, 2), "");
    EXPECT_EQ(grid.Cells(2, 3), "") << "rows the table lacks are emptied, not left stale";
    EXPECT_EQ(grid.Cells(0, 3), "3") << "the row numbers stay";

    InstrumentStepTable longer;
    // Ten rows meet three step rows: only rows 1..3 are written, so row 3 ends up with "x" and
    // RowCount stays 4.
    longer.Rows.assign(10, {"5", "x"});
    ShowInstrumentSteps(grid, longer);
    EXPECT_EQ(grid.RowCount(), 4) << "steps beyond the grid are dropped";
    EXPECT_EQ(grid.Cells(2, 3), "x");
}

// Command text with CJK characters and a degree sign comes through the table and back into a grid
// unchanged.
TEST(InstrumentStepGrid, KeepsNonAsciiCommandTextIntact)
{
    platform::StringGrid grid(3, 2);
    grid.SetCells(2, 1, QString::fromUtf8("溫度 25°C"));
    const InstrumentStepTable table = InstrumentStepsOf(grid);
    platform::StringGrid copy(3, 2);
    ShowInstrumentSteps(copy, table);
    EXPECT_EQ(copy.Cells(2, 1), QString::fromUtf8("溫度 25°C"));
}

} // namespace
} // namespace qm::bench
