/*
 * Tests StringGrid, which addresses cells as (column, row) over a QTableWidget addressed as (row,
 * column), with fixed leading columns and rows counted inside the grid's size. Cells set outside
 * the grid are dropped, shrinking discards cells, and fixed counts are clamped to the grid. Fixed
 * cells never become editable, and only edits committed through the table's model are reported.
 * The second group of tests requires that every call made before the table exists is replayed when
 * it is built. It compares a grid whose table was forced early with one built late, and checks
 * that the table appears on first show and takes the grid's place in layouts and the tab order.
 */
#include "platform/qt/string_grid.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTableWidget>

#include <utility>
#include <vector>

namespace {

using qm::platform::StringGrid;

TEST(StringGrid, AddressesCellsAsColumnThenRowWithFixedCellsIncluded)
{
    // 3 columns by 4 rows, with row 0 and column 0 counted in those sizes.
    StringGrid grid(3, 4);
    grid.SetCells(0, 0, "title");
    grid.SetCells(2, 1, "c2r1");
    grid.SetCells(1, 3, "c1r3");
    EXPECT_EQ(grid.Cells(0, 0), "title");
    EXPECT_EQ(grid.Cells(2, 1), "c2r1");
    EXPECT_EQ(grid.Cells(1, 3), "c1r3");
    EXPECT_EQ(grid.Cells(1, 2), "");
    // The underlying table is row-major: the same cell seen from Qt.
    ASSERT_NE(grid.table()->item(1, 2), nullptr);
    // Cell (column 2, row 1) is the table's item at row 1, column 2.
    EXPECT_EQ(grid.table()->item(1, 2)->text(), "c2r1");
}

TEST(StringGrid, IgnoresCellsOutsideTheGrid)
{
    StringGrid grid(2, 2);
    struct Cell {
        int col, row;
    };
    // Covers negative indexes, an index equal to the count, and one far past it.
    for (const Cell c : {Cell{-1, 0}, Cell{0, -1}, Cell{2, 0}, Cell{0, 2}, Cell{100, 100}}) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        grid.SetCells(c.col, c.row, "x");
        EXPECT_EQ(grid.Cells(c.col, c.row), "");
    }
    // Writes outside the grid must not grow it.
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST(StringGrid, ShrinkingDropsCellsAndGrowingBackGivesEmptyOnes)
{
    StringGrid grid(3, 3);
    grid.SetCells(2, 2, "corner");
    grid.SetCells(1, 1, "kept");
    // Shrinking to 2 by 2 removes the cell at (2, 2).
    grid.SetColCount(2);
    grid.SetRowCount(2);
    EXPECT_EQ(grid.Cells(2, 2), "");
    grid.SetColCount(3);
    grid.SetRowCount(3);
    // Growing back gives an empty cell there, not the text it held before the shrink.
    EXPECT_EQ(grid.Cells(2, 2), "");
    // A cell inside the smaller grid keeps its text through the shrink and the regrowth.
    EXPECT_EQ(grid.Cells(1, 1), "kept");
}

TEST(StringGrid, ReportsOnlyTheUsersEdits)
{
    StringGrid grid(3, 3);
    grid.SetEditable(true);
    std::vector<std::pair<int, int>> edits; // (col, row)
    // The lambda records into edits by reference; edits lives for the whole test.
    QObject::connect(&grid, &StringGrid::cellEdited, [&](int col, int row) { edits.emplace_back(col, row); });
    // Each of these code-side changes—setting text, resizing, fixing rows and clearing—must stay
    // silent on cellEdited.
    grid.SetCells(1, 1, "from code");
    grid.SetColCount(4);
    grid.SetFixedRows(2);
    grid.ClearCells();
    EXPECT_TRUE(edits.empty());

    // An editor commits through the model, as the user's typing does.
    grid.table()->model()->setData(grid.table()->model()->index(2, 1), QStringLiteral("typed"));
    // The model write at (row 2, column 1) is reported once, as (column 1, row 2).
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0], std::make_pair(1, 2));
    EXPECT_EQ(grid.Cells(1, 2), "typed");
}

TEST(StringGrid, FixedCellsAreNeverEditableAndOthersOnlyWhenEditingIsOn)
{
    StringGrid grid(3, 3);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    // The lambda takes (col, row) but the table wants item(row, col), so the order is swapped
    // here.
    auto editable = [&](int col, int row) { return (grid.table()->item(row, col)->flags() & Qt::ItemIsEditable) != 0; };
    // Editing is off by default, so even a non-fixed cell is read-only.
    EXPECT_FALSE(editable(1, 1));
    grid.SetEditable(true);
    EXPECT_TRUE(editable(1, 1));
    EXPECT_FALSE(editable(0, 1));
    EXPECT_FALSE(editable(1, 0));
    EXPECT_FALSE(editable(0, 0));
    // Cells that come with a larger grid follow the same rules.
    grid.SetRowCount(5);
    // The new row 4 gets the same flags: column 2 is editable, column 0 stays fixed.
    EXPECT_TRUE(editable(2, 4));
    EXPECT_FALSE(editable(0, 4));
}

TEST(StringGrid, FixedCountsStayWithinTheGrid)
{
    StringGrid grid(3, 2);
    // 10 is clamped to the 3 columns, and -1 is raised to 0.
    grid.SetFixedCols(10);
    grid.SetFixedRows(-1);
    EXPECT_EQ(grid.FixedCols(), 3);
    EXPECT_EQ(grid.FixedRows(), 0);
    grid.SetColCount(1);
    // Cutting columns to 1 pulls the fixed column count down with it.
    EXPECT_EQ(grid.FixedCols(), 1);
}

TEST(StringGrid, MovesTheCurrentCellWithoutCellChangeSignals)
{
    StringGrid grid(4, 4);
    int moves = 0;
    QObject::connect(&grid, &StringGrid::currentCellChanged, [&moves] { ++moves; });
    // The current cell moves to column 2, row 3 without a currentCellChanged signal.
    grid.SetCurrentCellQuietly(2, 3);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(moves, 0);
    // The table takes (row, column); a move made on the table itself is still reported once.
    grid.table()->setCurrentCell(1, 1);
    EXPECT_EQ(moves, 1);
}

} // namespace

namespace {

// The same calls on a grid whose table is built before them and on one whose
// table is built after: both must end with the same table.
struct GridCalls {
    // Name shown by SCOPED_TRACE when a case fails.
    const char* what;
    // Runs the same sequence of calls on whichever grid it is given.
    void (*apply)(StringGrid&);
};

// Each entry covers a kind of state a grid must keep until its table exists: text, resizing, fixed
// and editable flags, widths and heights, stretch, current cell and painting.
const GridCalls kCalls[] = {
    {"cells", [](StringGrid& g) { g.SetCells(0, 0, "t"); g.SetCells(2, 3, "x"); }},
    {"grown then shrunk", [](StringGrid& g) {
         g.SetCells(2, 2, "gone");
         g.SetCells(1, 1, "kept");
         g.SetColCount(5);
         g.SetRowCount(6);
         g.SetCells(4, 5, "new");
         g.SetColCount(2);
         g.SetRowCount(5);
     }},
    {"fixed and editable", [](StringGrid& g) { g.SetFixedCols(2); g.SetFixedRows(0); g.SetEditable(true); }},
    {"column widths", [](StringGrid& g) { g.SetColWidth(0, 20); g.SetColWidth(2, 61); g.SetColWidth(9, 5); }},
    {"row height", [](StringGrid& g) { g.SetDefaultRowHeight(9); }},
    {"last column stretched", [](StringGrid& g) { g.SetStretchLastCol(true); }},
    {"current cell", [](StringGrid& g) { g.SetCurrentCellQuietly(2, 3); }},
    {"current cell dropped with its row", [](StringGrid& g) { g.SetCurrentCellQuietly(2, 3); g.SetRowCount(2); }},
    {"cleared", [](StringGrid& g) { g.SetCells(1, 1, "a"); g.ClearCells(); }},
    {"painted", [](StringGrid& g) {
         g.PaintCell(0, 0, Qt::blue, Qt::white, Qt::AlignTop);
         g.PaintCell(2, 3, Qt::gray, Qt::black, Qt::AlignCenter);
         g.PaintCell(3, 0, Qt::red, Qt::red, Qt::AlignLeft);
     }},
    {"painted then resized", [](StringGrid& g) {
         g.PaintCell(1, 1, Qt::blue, Qt::white, Qt::AlignRight);
         g.PaintCell(0, 2, Qt::blue, Qt::white, Qt::AlignRight);
         g.SetRowCount(5);
         g.PaintCell(2, 4, Qt::green, Qt::black, Qt::AlignTop);
     }},
    {"painted then fixed cells changed", [](StringGrid& g) {
         g.PaintCell(1, 1, Qt::blue, Qt::white, Qt::AlignRight);
         g.PaintCell(0, 1, Qt::blue, Qt::white, Qt::AlignRight);
         // Painted cells, one of them in column 0, must look the same after the fixed rows change
         // on either grid.
         g.SetFixedRows(0);
     }},
};

// Everything visible in the table, gathered so two grids can be compared with one defaulted ==,
// field by field.
struct TableLook {
    int cols = 0, rows = 0, fixedCols = 0, fixedRows = 0;
    std::vector<QString> texts;
    std::vector<int> flags, widths;
    std::vector<QVariant> backgrounds, foregrounds, alignments;
    int rowHeight = 0;
    bool stretch = false;
    int col = -1, row = -1;
    bool operator==(const TableLook&) const = default;
};

TableLook look(StringGrid& grid)
{
    QTableWidget* table = grid.table();
    TableLook l;
    l.cols = grid.ColCount();
    l.rows = grid.RowCount();
    l.fixedCols = grid.FixedCols();
    l.fixedRows = grid.FixedRows();
    EXPECT_EQ(table->columnCount(), grid.ColCount());
    EXPECT_EQ(table->rowCount(), grid.RowCount());
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* cell = table->item(r, c);
            l.texts.push_back(cell ? cell->text() : QStringLiteral("<none>"));
            l.flags.push_back(cell ? static_cast<int>(cell->flags()) : -1);
            l.backgrounds.push_back(cell ? cell->data(Qt::BackgroundRole) : QVariant());
            l.foregrounds.push_back(cell ? cell->data(Qt::ForegroundRole) : QVariant());
            l.alignments.push_back(cell ? cell->data(Qt::TextAlignmentRole) : QVariant());
        }
    // Runs from -1 to columnCount inclusive, so out-of-range queries are compared too; 3 columns
    // give 5 entries.
    for (int c = -1; c <= table->columnCount(); ++c)
        l.widths.push_back(grid.ColWidth(c));
    l.rowHeight = table->verticalHeader()->defaultSectionSize();
    l.stretch = table->horizontalHeader()->stretchLastSection();
    l.col = grid.Col();
    l.row = grid.Row();
    return l;
}

TEST(StringGrid, ATableBuiltLaterStartsFromEverythingTheGridWasGiven)
{
    for (const GridCalls& s : kCalls) {
        SCOPED_TRACE(s.what);
        StringGrid early(3, 4);
        // Calling table() builds this grid's table before any of the calls are made.
        early.table();
        s.apply(early);
        StringGrid late(3, 4);
        s.apply(late);
        // The calls alone must not build the late grid's table.
        ASSERT_FALSE(late.IsBuilt());
        // What the grid reports does not wait for its table.
        const int cols = late.ColCount(), rows = late.RowCount();
        EXPECT_EQ(cols, early.ColCount());
        EXPECT_EQ(rows, early.RowCount());
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                EXPECT_EQ(late.Cells(c, r), early.Cells(c, r)) << c << "," << r;
        EXPECT_EQ(late.Col(), early.Col());
        EXPECT_EQ(late.Row(), early.Row());
        const int frame = late.FrameWidth();
        EXPECT_TRUE(look(late) == look(early));
        EXPECT_EQ(frame, late.FrameWidth());
    }
}

TEST(StringGrid, BuildsItsTableWhenFirstShownAndNotBefore)
{
    QWidget window;
    // Owned by window, which deletes it together with its other children.
    auto* grid = new StringGrid(2, 2, &window);
    grid->SetCells(1, 1, "x");
    grid->SetColWidth(0, 33);
    EXPECT_FALSE(grid->IsBuilt());
    // No table child exists before the first show.
    EXPECT_EQ(grid->findChild<QTableWidget*>(), nullptr);
    // Showing the parent is what builds the grid's table.
    window.show();
    ASSERT_TRUE(grid->IsBuilt());
    QTableWidget* table = grid->findChild<QTableWidget*>();
    ASSERT_EQ(table, grid->table());
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->item(1, 1)->text(), "x");
    EXPECT_EQ(table->columnWidth(0), 33);
    // The table fills the whole grid.
    EXPECT_EQ(table->geometry(), grid->rect());
}

TEST(StringGrid, ItsTableTakesTheGridsPlaceInLayoutsAndInTheTabOrder)
{
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* grid = new StringGrid(2, 2, &window);
    auto* after = new QLineEdit(&window);
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(grid), static_cast<QWidget*>(after)})
        box->addWidget(w);
    // The grid takes a table's default size policy, so layouts size it as they would a table.
    EXPECT_EQ(grid->sizePolicy(), QTableWidget().sizePolicy());
    QTableWidget* table = grid->table();
    std::vector<QWidget*> tabStops;
    // Follows the focus chain from before, keeping only the three widgets of interest in the order
    // they are met.
    for (QWidget* w = before; tabStops.size() < 3; w = w->nextInFocusChain())
        if (w == before || w == table || w == after)
            tabStops.push_back(w);
    // The table itself, not the grid, sits between the two line edits in the tab order.
    EXPECT_EQ(tabStops, (std::vector<QWidget*>{before, table, after}));
}

TEST(StringGrid, ReportsTheUsersClicksAndMovesAsColumnThenRow)
{
    StringGrid grid(4, 4);
    std::vector<std::pair<int, int>> clicks, moves;
    QObject::connect(&grid, &StringGrid::cellClicked, [&](int col, int row) { clicks.emplace_back(col, row); });
    QObject::connect(&grid, &StringGrid::currentCellChanged, [&](int col, int row) { moves.emplace_back(col, row); });
    // The table reports (row 3, column 1); the grid must pass it on as (1, 3).
    emit grid.table()->cellClicked(3, 1);
    grid.table()->setCurrentCell(2, 1);
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 2}}));
}

} // namespace
