/*
 * Tests CGridGeometry, which maps between columns, rows, cells and client pixels using a grid's
 * current state. The fixture builds a 300x217 client with a 17-pixel header, six columns totalling
 * 340 pixels, and 100 rows of 20 pixels each. Scroll sets the fixed column count and both scroll
 * thumbs, then asserts that the thumbs landed where asked, so each case starts from a known
 * scroll. A fresh CGridGeometry is taken for every query after the grid changes.
 */
#include "viewer/grid/grid_geometry.h"

#include "grid_test_view.h"

#include <gtest/gtest.h>

namespace qm::viewer {
namespace {

using test::AttachedGrid;

// Client 300 x 217: header 0..17, cell area 17..217 (ten rows of 20).
// Columns 40, 60, 60, 60, 60, 60 (340 wide, so 41 pixels of horizontal scroll).
class GridGeometryTest : public ::testing::Test {
protected:
    GridGeometryTest()
    {
        g.grid.AddColumn("Row", 40, 0);
        for (int i = 1; i <= 5; ++i)
            g.grid.AddColumn(QString::number(i), 60, 1);
        g.grid.SetRowHeight(20);
        g.grid.SetRowCount(100);
    }

    // The ASSERTs stop a case whose requested thumb position was clamped by the scroll range;
    // without them, its expected rectangles would be measured against the wrong offset.
    void Scroll(int fixed, int hpos, int vpos)
    {
        g.grid.SetFixedCount(fixed);
        g.grid.HorzScroll(GridScrollCode::ThumbPosition, hpos);
        g.grid.VertScroll(GridScrollCode::ThumbPosition, vpos);
        ASSERT_EQ(g.grid.HorzScrollBar().pos, hpos);
        ASSERT_EQ(g.grid.VertScrollBar().pos, vpos);
    }

    CGridGeometry Geo() const { return CGridGeometry(g.grid); }

    AttachedGrid g {300, 217};
};

TEST_F(GridGeometryTest, AreasFollowTheHeaderAndTheFixedColumns)
{
    EXPECT_EQ(Geo().HeaderRect(), (GridRect {0, 0, 300, 17}));
    EXPECT_EQ(Geo().CellArea(), (GridRect {0, 17, 300, 217}));
    // With no fixed columns the fixed area has zero width at the left of the cell area. Two fixed
    // columns make it 40 + 60 = 100 wide.
    EXPECT_EQ(Geo().FixedArea(), (GridRect {0, 17, 0, 217}));
    g.grid.SetFixedCount(2);
    EXPECT_EQ(Geo().FixedArea(), (GridRect {0, 17, 100, 217}));
    g.grid.SetShowHeader(false);
    EXPECT_EQ(Geo().HeaderRect(), (GridRect {0, 0, 300, 0}));
    // Hiding the header collapses its rectangle to height 0 and moves the top of the cell area up
    // to 0.
    EXPECT_EQ(Geo().CellArea().top, 0);
}

TEST(GridGeometry, CellAreaIsEmptyWithoutAWindow)
{
    CVirtualGrid grid;
    grid.SetClientRect({0, 0, 300, 200});
    // Without an attached view the cell area is empty, even though a client rectangle was set.
    EXPECT_TRUE(CGridGeometry(grid).CellArea().IsEmpty());
}

TEST_F(GridGeometryTest, ColumnRectangles)
{
    struct Case {
        int fixed;
        int hpos;
        int column;
        int left;
        int right;
    };
    // Each case gives the fixed count, the horizontal thumb, the column, and the expected left and
    // right edges; top and bottom always span the client from 0 to 217. Unscrolled, column 2
    // starts at 40 + 60 = 100. At hpos 30 with no fixed column, everything moves left by 30, so
    // column 0 spans -30..10. With one fixed column, column 0 stays at 0..40 and column 1 moves
    // from 40..100 to 10..70. An index of -1 gives column 0's rectangle, and an index at or past
    // the count gives an empty rectangle at the total width: 340, or 310 when scrolled by 30.
    const Case cases[] = {
        {0, 0, 0, 0, 40},    {0, 0, 2, 100, 160}, {0, 0, -1, 0, 40},   {0, 0, 6, 340, 340},
        {0, 0, 99, 340, 340}, {0, 30, 0, -30, 10}, {0, 30, 2, 70, 130}, {1, 30, 0, 0, 40},
        {1, 30, 1, 10, 70},  {1, 30, 6, 310, 310},
    };
    for (const Case& c : cases) {
        Scroll(c.fixed, c.hpos, 0);
        const GridRect r = Geo().ColumnRect(c.column);
        EXPECT_EQ(r, (GridRect {c.left, 0, c.right, 217}))
            << "fixed " << c.fixed << " hpos " << c.hpos << " column " << c.column;
    }
}

TEST(GridGeometry, ColumnRectWithoutColumnsIsEmptyAtTheCellAreaLeft)
{
    AttachedGrid g;
    const GridRect r = CGridGeometry(g.grid).ColumnRect(3);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.Width(), 0);
}

TEST_F(GridGeometryTest, RowAndCellRectangles)
{
    // With the thumb at row 5, row 5 sits just under the header at y 17, and row 0 lies five rows
    // above it at 17 - 100 = -83. A negative row gives row 0's rectangle. The content rectangle is
    // one pixel short of the cell on the right and bottom. ColumnSpan runs through all 100 rows
    // (-83 + 2000 = 1917), and RowSpan covers the full column width of 340, not the 300-pixel
    // client.
    Scroll(0, 0, 5);
    EXPECT_EQ(Geo().RowRect(5), (GridRect {0, 17, 300, 37}));
    EXPECT_EQ(Geo().RowRect(0), (GridRect {0, -83, 300, -63}));
    EXPECT_EQ(Geo().RowRect(-4), Geo().RowRect(0));
    EXPECT_EQ(Geo().CellRect({2, 6}), (GridRect {100, 37, 160, 57}));
    EXPECT_EQ(Geo().CellContentRect({2, 6}), (GridRect {100, 37, 159, 56}));
    EXPECT_EQ(Geo().ColumnSpan(1), (GridRect {40, -83, 100, 1917}));
    EXPECT_EQ(Geo().RowSpan(6), (GridRect {0, 37, 340, 57}));
}

TEST(GridGeometry, ContentRectNeverTurnsInsideOut)
{
    AttachedGrid g;
    g.grid.AddColumn("narrow", 0, 0);
    g.grid.SetRowCount(1);
    const GridRect r = CGridGeometry(g.grid).CellContentRect({0, 0});
    // For a zero-wide column, taking the one-pixel border off would put right one pixel left of
    // left; the right edge stops at left instead.
    EXPECT_EQ(r.left, r.right);
}

TEST(GridGeometry, FarRowsSaturateInsteadOfOverflowing)
{
    AttachedGrid g;
    g.grid.AddColumn("a", 50, 0);
    g.grid.SetRowHeight(20);
    // GridMaxRowCount(20) is the largest row count allowed at height 20. The last row's top lands
    // past 2e9, and its bottom is held at or above the top instead of wrapping to a negative
    // value.
    g.grid.SetRowCount(GridMaxRowCount(20));
    const GridRect r = CGridGeometry(g.grid).RowRect(GridMaxRowCount(20) - 1);
    EXPECT_GT(r.top, 2000000000);
    EXPECT_GE(r.bottom, r.top);
}

TEST_F(GridGeometryTest, RowAtY)
{
    struct Case {
        int vpos;
        int y;
        int row;
    };
    // The cases fit row = vpos + floor((y - 17) / 20), with -1 for any result outside 0..99. At
    // vpos 0, y 36 is the last pixel of row 0 and 37 starts row 1. y 2016 is the last pixel of row
    // 99, and 2017 is past every row. Unscrolled, y 16 gives -1, but at vpos 5, y 0 gives
    // floor(-17/20) = -1, so row 4, a row that lies under the header.
    const Case cases[] = {
        {0, 17, 0}, {0, 16, -1}, {0, 36, 0}, {0, 37, 1}, {0, 216, 9}, {0, 2016, 99}, {0, 2017, -1},
        {5, 17, 5}, {5, 0, 4} /* rows scrolled up under the header */, {90, 216, 99},
    };
    for (const Case& c : cases) {
        Scroll(0, 0, c.vpos);
        EXPECT_EQ(Geo().RowAt(c.y), c.row) << "vpos " << c.vpos << " y " << c.y;
    }
}

TEST(GridGeometry, NoRowIsHitWithoutRowsOrWithZeroHeight)
{
    AttachedGrid g;
    g.grid.AddColumn("a", 50, 0);
    for (int y : {0, 17, 18, 100})
        EXPECT_EQ(CGridGeometry(g.grid).RowAt(y), -1) << "no rows, y " << y;
    g.grid.SetRowCount(10);
    g.grid.SetRowHeight(0);
    for (int y : {0, 17, 18, 100})
        EXPECT_EQ(CGridGeometry(g.grid).RowAt(y), -1) << "height 0, y " << y;
    // A zero row height also leaves the visible range with no rows.
    EXPECT_EQ(g.grid.GetVisibleRange().rowCount, 0);
}

TEST_F(GridGeometryTest, ColumnAtX)
{
    struct Case {
        int fixed;
        int hpos;
        int x;
        int column;
    };
    // Unscrolled, x 39 is the last pixel of column 0, and x 340 and x -1 fall outside every
    // column. At hpos 30, column 0 covers -30..10, so x 9 hits it and x 10 hits column 1. With one
    // fixed column, x 5 and x 39 land on the fixed column 0. The scrolled columns continue behind
    // it: column 1 sits at 10..70, so x 45 hits column 1 and x 70 hits column 2.
    const Case cases[] = {
        {0, 0, 0, 0},  {0, 0, 39, 0},  {0, 0, 40, 1},  {0, 0, 299, 5}, {0, 0, -1, -1},
        {0, 0, 340, -1}, {0, 30, 9, 0}, {0, 30, 10, 1}, {1, 30, 5, 0},  {1, 30, 39, 0},
        {1, 30, 45, 1}, {1, 30, 70, 2},
    };
    for (const Case& c : cases) {
        Scroll(c.fixed, c.hpos, 0);
        EXPECT_EQ(Geo().ColumnAt(c.x), c.column) << "fixed " << c.fixed << " hpos " << c.hpos << " x " << c.x;
    }
    // A column of width 0 is never hit.
    Scroll(0, 0, 0);
    g.grid.GetColumn(1)->SetWidth(0);
    // Once column 1 is 0 wide, columns 1 and 2 both start at x 40, and that point resolves to
    // column 2. CellAt needs both a row and a column: y 5 lies in the header and x 400 lies past
    // the columns, so each gives {-1, -1}.
    EXPECT_EQ(Geo().ColumnAt(40), 2);
    EXPECT_EQ(Geo().CellAt(40, 17), (GridCell {2, 0}));
    EXPECT_EQ(Geo().CellAt(40, 5), (GridCell {-1, -1}));
    EXPECT_EQ(Geo().CellAt(400, 30), (GridCell {-1, -1}));
}

TEST_F(GridGeometryTest, HeaderDividerBands)
{
    const CGridHeaderSections& top = g.grid.GetHeader().GetSections();
    struct Case {
        const char* name;
        int x;
        int y;
        int section; // -1: none
    };
    // Column 0's right edge is at 40, and the hit band around it runs from 7 pixels to its left
    // (33) to 4 pixels to its right (44). Section 4 ends at 280, so x 283 lies within the 4 pixels
    // to its right. y 17 is the first cell row, below the header, so it hits no divider.
    const Case cases[] = {
        {"7 left of the edge", 33, 5, 0},  {"8 left", 32, 5, -1},         {"4 right", 44, 5, 0},
        {"5 right", 45, 5, -1},            {"second divider", 95, 5, 1},  {"below the header", 40, 17, -1},
        {"fifth divider", 283, 5, 4}, {"past the client", 297, 5, -1},
    };
    for (const Case& c : cases) {
        CGridHeaderSection* hit = CGridGeometry(g.grid).HeaderDividerAt(c.x, c.y);
        CGridHeaderSection* expected = c.section < 0 ? nullptr : top[c.section];
        EXPECT_EQ(hit, expected) << c.name;
    }
}

TEST_F(GridGeometryTest, HeaderDividerBandsNarrowForNarrowColumnsAndRespectFixedSize)
{
    const CGridHeaderSections& top = g.grid.GetHeader().GetSections();
    g.grid.GetColumn(1)->SetWidth(15); // next column narrow: 3 right of column 0
    EXPECT_EQ(CGridGeometry(g.grid).HeaderDividerAt(42, 5), top[0]);
    EXPECT_EQ(CGridGeometry(g.grid).HeaderDividerAt(43, 5), nullptr);
    // Column 1 (15 wide): 3 left of its edge at 55.
    EXPECT_EQ(CGridGeometry(g.grid).HeaderDividerAt(52, 5), top[1]);
    EXPECT_EQ(CGridGeometry(g.grid).HeaderDividerAt(51, 5), nullptr);
    // A fixed-size column has no band at all, not even at x 36, which is 4 pixels left of its
    // edge.
    g.grid.GetColumn(0)->SetFixedSize(true);
    EXPECT_EQ(CGridGeometry(g.grid).HeaderDividerAt(36, 5), nullptr);
}

TEST_F(GridGeometryTest, CellVisibility)
{
    Scroll(1, 0, 0);
    struct Case {
        GridCell cell;
        bool whole;
        bool partly;
    };
    // With one fixed column and no scroll, rows 0..9 show whole. Column 5 spans 280..340 against a
    // 300-pixel client, so it is only partly shown. Row 10 starts at 217, the client's bottom
    // edge, so none of it shows. Fixed column 0 is shown whole.
    const Case cases[] = {
        {{1, 0}, true, true},  {{5, 0}, false, true},  {{1, 9}, true, true},
        {{1, 10}, false, false}, {{0, 3}, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geo().IsCellVisible(c.cell, false), c.whole) << c.cell.column << "," << c.cell.row;
        EXPECT_EQ(Geo().IsCellVisible(c.cell, true), c.partly) << c.cell.column << "," << c.cell.row;
    }
    // Partly scrolled under the fixed column: only partly visible.
    Scroll(1, 41, 0);
    EXPECT_FALSE(Geo().IsCellVisible({1, 0}, false));
    EXPECT_TRUE(Geo().IsCellVisible({1, 0}, true));
}

TEST_F(GridGeometryTest, VisibleRange)
{
    struct Case {
        int fixed;
        int hpos;
        int vpos;
        GridVisibleRange range;
    };
    // The cases fit the order first column, first row, column count, row count. At hpos 40, column
    // 0 (40 wide) is scrolled fully out, so counting starts at column 1 and five columns remain.
    // At hpos 39, one pixel of column 0 still shows, and it counts. With one fixed column the
    // range starts after it, and vpos 90 shows rows 90..99.
    const Case cases[] = {
        {0, 0, 0, {0, 0, 6, 10}},  {0, 40, 0, {1, 0, 5, 10}}, {0, 39, 0, {0, 0, 6, 10}},
        {1, 41, 90, {1, 90, 5, 10}}, {1, 0, 3, {1, 3, 5, 10}},
    };
    for (const Case& c : cases) {
        Scroll(c.fixed, c.hpos, c.vpos);
        EXPECT_EQ(g.grid.GetVisibleRange(), c.range) << "fixed " << c.fixed << " hpos " << c.hpos << " vpos " << c.vpos;
    }
}

TEST(GridGeometry, PartlyShownRowCountsAsVisible)
{
    AttachedGrid g(300, 222);
    g.grid.AddColumn("a", 50, 0);
    g.grid.SetRowHeight(20);
    g.grid.SetRowCount(100);
    // The 222 - 17 = 205 pixels below the header hold ten whole rows plus 5 pixels of an eleventh,
    // and that partial row counts. With only 4 rows, the count is capped at the row count.
    EXPECT_EQ(g.grid.GetVisibleRange().rowCount, 11);
    g.grid.SetRowCount(4);
    EXPECT_EQ(g.grid.GetVisibleRange().rowCount, 4);
}

} // namespace
} // namespace qm::viewer
