#include "platform/qt/string_grid.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using qm::platform::StringGrid;

TEST(StringGrid, AddressesCellsAsColumnThenRowWithFixedCellsIncluded)
{
    StringGrid grid(3, 4);
    grid.SetCells(0, 0, "title");
    grid.SetCells(2, 1, "c2r1");
    grid.SetCells(1, 3, "c1r3");
    EXPECT_EQ(grid.Cells(0, 0), "title");
    EXPECT_EQ(grid.Cells(2, 1), "c2r1");
    EXPECT_EQ(grid.Cells(1, 3), "c1r3");
    EXPECT_EQ(grid.Cells(1, 2), "");
    // The underlying table is row-major: the same cell seen from Qt.
    ASSERT_NE(grid.item(1, 2), nullptr);
    EXPECT_EQ(grid.item(1, 2)->text(), "c2r1");
}

TEST(StringGrid, IgnoresCellsOutsideTheGrid)
{
    StringGrid grid(2, 2);
    struct Cell {
        int col, row;
    };
    for (const Cell c : {Cell{-1, 0}, Cell{0, -1}, Cell{2, 0}, Cell{0, 2}, Cell{100, 100}}) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        grid.SetCells(c.col, c.row, "x");
        EXPECT_EQ(grid.Cells(c.col, c.row), "");
    }
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST(StringGrid, ShrinkingDropsCellsAndGrowingBackGivesEmptyOnes)
{
    StringGrid grid(3, 3);
    grid.SetCells(2, 2, "corner");
    grid.SetCells(1, 1, "kept");
    grid.SetColCount(2);
    grid.SetRowCount(2);
    EXPECT_EQ(grid.Cells(2, 2), "");
    grid.SetColCount(3);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.Cells(2, 2), "");
    EXPECT_EQ(grid.Cells(1, 1), "kept");
}

TEST(StringGrid, ReportsOnlyTheUsersEdits)
{
    StringGrid grid(3, 3);
    grid.SetEditable(true);
    std::vector<std::pair<int, int>> edits; // (col, row)
    QObject::connect(&grid, &StringGrid::cellEdited, [&](int col, int row) { edits.emplace_back(col, row); });
    grid.SetCells(1, 1, "from code");
    grid.SetColCount(4);
    grid.SetFixedRows(2);
    grid.ClearCells();
    EXPECT_TRUE(edits.empty());

    // An editor commits through the model, as the user's typing does.
    grid.model()->setData(grid.model()->index(2, 1), QStringLiteral("typed"));
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0], std::make_pair(1, 2));
    EXPECT_EQ(grid.Cells(1, 2), "typed");
}

TEST(StringGrid, FixedCellsAreNeverEditableAndOthersOnlyWhenEditingIsOn)
{
    StringGrid grid(3, 3);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    auto editable = [&](int col, int row) { return (grid.item(row, col)->flags() & Qt::ItemIsEditable) != 0; };
    EXPECT_FALSE(editable(1, 1));
    grid.SetEditable(true);
    EXPECT_TRUE(editable(1, 1));
    EXPECT_FALSE(editable(0, 1));
    EXPECT_FALSE(editable(1, 0));
    EXPECT_FALSE(editable(0, 0));
    // Cells that come with a larger grid follow the same rules.
    grid.SetRowCount(5);
    EXPECT_TRUE(editable(2, 4));
    EXPECT_FALSE(editable(0, 4));
}

TEST(StringGrid, FixedCountsStayWithinTheGrid)
{
    StringGrid grid(3, 2);
    grid.SetFixedCols(10);
    grid.SetFixedRows(-1);
    EXPECT_EQ(grid.FixedCols(), 3);
    EXPECT_EQ(grid.FixedRows(), 0);
    grid.SetColCount(1);
    EXPECT_EQ(grid.FixedCols(), 1);
}

TEST(StringGrid, MovesTheCurrentCellWithoutCellChangeSignals)
{
    StringGrid grid(4, 4);
    int moves = 0;
    QObject::connect(&grid, &QTableWidget::currentCellChanged, [&moves] { ++moves; });
    grid.SetCurrentCellQuietly(2, 3);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(moves, 0);
    grid.setCurrentCell(1, 1);
    EXPECT_EQ(moves, 1);
}

} // namespace
