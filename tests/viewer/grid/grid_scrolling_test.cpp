/*
 * Checks scroll-bar ranges and scroll requests, using the shared geometry header. The vertical bar
 * counts rows and the horizontal bar counts pixels, leaving out the fixed columns. ThumbPosition
 * first sets a known starting position, then the request under test runs, and the case checks the
 * bar position and the grid's visible range. The cases also check what each request repaints.
 * MakeCellVisible must scroll just far enough to show the whole cell, with special handling for a
 * partly shown last row and for areas smaller than one row.
 */
#include "viewer/grid/grid_geometry.h"

#include "grid_test_view.h"

#include <gtest/gtest.h>

namespace qm::viewer {
namespace {

using test::AttachedGrid;

// The last position is max - page + 1, so 1000 rows with a page of 10 stop at 990.
TEST(GridScrollBars, VerticalRangeAndVisibility)
{
    struct Case {
        const char* name;
        int rows;
        int height;
        int max;
        int page;
        bool shown;
        bool enabled;
    };
    // Cell area 200 high.
    const Case cases[] = {
        {"no rows", 0, 20, 0, 0, true, false},
        {"one row fits", 1, 20, 0, 10, false, false},
        {"ten rows fit", 10, 20, 9, 10, false, false},
        {"eleven rows", 11, 20, 10, 10, true, true},
        {"height 0", 50, 0, 0, 0, true, false},
        {"many rows", 1000, 20, 999, 10, true, true},
    };
    // Each case uses a new grid, so no scroll position carries over.
    for (const Case& c : cases) {
        AttachedGrid g(300, 217);
        g.grid.AddColumn("a", 50, 0);
        g.grid.SetRowHeight(c.height);
        g.grid.SetRowCount(c.rows);
        const GridScrollBar& v = g.grid.VertScrollBar();
        EXPECT_EQ(v.max, c.max) << c.name;
        EXPECT_EQ(v.page, c.page) << c.name;
        EXPECT_EQ(v.shown, c.shown) << c.name;
        EXPECT_EQ(v.enabled, c.enabled) << c.name;
    }
}

// Without columns, the horizontal maximum is 0 and the bar is hidden. Two columns totalling 250
// fit the 300-pixel client, so the bar stays hidden.
TEST(GridScrollBars, HorizontalRangeLeavesOutTheFixedColumns)
{
    AttachedGrid g(300, 217);
    EXPECT_EQ(g.grid.HorzScrollBar().max, 0);
    EXPECT_FALSE(g.grid.HorzScrollBar().shown);
    g.grid.AddColumn("a", 100, 0);
    g.grid.AddColumn("b", 150, 0);
    EXPECT_EQ(g.grid.HorzScrollBar().max, 250);
    EXPECT_EQ(g.grid.HorzScrollBar().page, 300);
    EXPECT_FALSE(g.grid.HorzScrollBar().shown);
    g.grid.AddColumn("c", 150, 0);
    // With a 100-wide fixed column, the maximum becomes 400 - 100 = 300 and the page 300 - 100 =
    // 200. The last position is 300 - 200 + 1 = 101.
    g.grid.SetFixedCount(1);
    EXPECT_EQ(g.grid.HorzScrollBar().max, 300);
    EXPECT_EQ(g.grid.HorzScrollBar().page, 200);
    EXPECT_TRUE(g.grid.HorzScrollBar().shown);
    EXPECT_EQ(g.grid.HorzScrollBar().MaxPos(), 101);
}

// 1000 rows of 20 in a cell area 205 high: page 10, last position 990.
class VerticalScroll : public ::testing::Test {
protected:
    // The view counters are reset, so the cases see only their own repaints.
    VerticalScroll()
    {
        g.grid.AddColumn("a", 50, 0);
        g.grid.SetRowHeight(20);
        g.grid.SetRowCount(1000);
        g.view.Reset();
    }
    AttachedGrid g {300, 222};
};

TEST_F(VerticalScroll, RequestCodes)
{
    struct Case {
        int start;
        GridScrollCode code;
        int track;
        int end;
    };
    // A line is one row and PageDown or PageUp moves 100 rows; both clamp to 0 and 990. ThumbTrack
    // and ThumbPosition go to the track value, clamped. Bottom goes to 990, while Top and
    // EndScroll leave the position as it was.
    const Case cases[] = {
        {0, GridScrollCode::LineDown, 0, 1},       {5, GridScrollCode::LineUp, 0, 4},
        {0, GridScrollCode::PageDown, 0, 100},     {150, GridScrollCode::PageUp, 0, 50},
        {50, GridScrollCode::PageUp, 0, 0},        {950, GridScrollCode::PageDown, 0, 990},
        {990, GridScrollCode::LineDown, 0, 990},   {3, GridScrollCode::ThumbTrack, 700, 700},
        {3, GridScrollCode::ThumbPosition, 5000, 990}, {3, GridScrollCode::Bottom, 0, 990},
        {300, GridScrollCode::Top, 0, 300},        {300, GridScrollCode::EndScroll, 0, 300},
    };
    for (const Case& c : cases) {
        g.grid.VertScroll(GridScrollCode::ThumbPosition, c.start);
        ASSERT_EQ(g.grid.VertScrollBar().pos, c.start);
        g.grid.VertScroll(c.code, c.track);
        EXPECT_EQ(g.grid.VertScrollBar().pos, c.end) << "from " << c.start << " code " << int(c.code);
        // The first visible row always equals the bar position.
        EXPECT_EQ(g.grid.GetVisibleRange().firstRow, c.end);
    }
}

// Bottom shows rows 990 to 999, repaints the grid, and hides tips once.
TEST_F(VerticalScroll, BottomShowsTheLastTenRows)
{
    g.grid.VertScroll(GridScrollCode::Bottom);
    EXPECT_EQ(g.grid.VertScrollBar().page, 10);
    EXPECT_EQ(g.grid.VertScrollBar().pos, 990);
    EXPECT_EQ(g.grid.GetVisibleRange().firstRow, 990);
    EXPECT_EQ(g.grid.GetVisibleRange().rowCount, 10);
    EXPECT_GT(g.view.invalidateAll, 0);
    EXPECT_EQ(g.view.tipsHidden, 1);
}

// A request that cannot move the position must not repaint either.
TEST_F(VerticalScroll, UpRequestsAtTheTopDoNothingAtAll)
{
    for (GridScrollCode code : {GridScrollCode::LineUp, GridScrollCode::PageUp}) {
        g.view.Reset();
        g.grid.VertScroll(code);
        EXPECT_EQ(g.grid.VertScrollBar().pos, 0);
        EXPECT_EQ(g.view.Repaints(), 0);
    }
}

// After scrolling to 990, cutting the count to 20 pulls the position back to 10, the last position
// for 20 rows with a page of 10. Cutting the count to 1 pulls it back to 0.
TEST_F(VerticalScroll, ShrinkingTheRowCountPullsThePositionBack)
{
    g.grid.VertScroll(GridScrollCode::Bottom);
    g.grid.SetRowCountNoUpdate(20);
    g.grid.UpdateAll();
    EXPECT_EQ(g.grid.VertScrollBar().pos, 10);
    EXPECT_EQ(g.grid.GetVisibleRange(), (GridVisibleRange {0, 10, 1, 10}));
    g.grid.SetRowCount(1);
    EXPECT_EQ(g.grid.VertScrollBar().pos, 0);
    EXPECT_EQ(g.grid.GetVisibleRange().rowCount, 1);
}

TEST(HorizontalScroll, RequestCodesAndRepaintAreas)
{
    AttachedGrid g(300, 217);
    g.grid.AddColumn("fixed", 50, 0);
    for (int i = 0; i < 4; ++i)
        g.grid.AddColumn("c", 100, 0);
    g.grid.SetFixedCount(1);
    // Range 400, page 250: positions 0 .. 151.
    struct Case {
        int start;
        GridScrollCode code;
        int track;
        int end;
        bool lineRepaint;
    };
    // Range 400 and page 250 give positions 0 to 151. A line is 8 pixels: LineUp from 5 clamps to
    // 0, and from 20 goes to 12. PageDown from 100 clamps to 151. Bottom leaves horizontal
    // scrolling unchanged.
    const Case cases[] = {
        {0, GridScrollCode::LineDown, 0, 8, true},    {5, GridScrollCode::LineUp, 0, 0, true},
        {20, GridScrollCode::LineUp, 0, 12, true},     {0, GridScrollCode::PageDown, 0, 100, false},
        {100, GridScrollCode::PageDown, 0, 151, false}, {60, GridScrollCode::PageUp, 0, 0, false},
        {0, GridScrollCode::ThumbTrack, 77, 77, false}, {10, GridScrollCode::Bottom, 0, 10, false},
    };
    for (const Case& c : cases) {
        g.grid.HorzScroll(GridScrollCode::ThumbPosition, c.start);
        g.view.Reset();
        g.grid.HorzScroll(c.code, c.track);
        EXPECT_EQ(g.grid.HorzScrollBar().pos, c.end) << "from " << c.start << " code " << int(c.code);
        // Line scrolls invalidate only the area right of the 50-wide fixed column. Pages and thumb
        // moves invalidate everything.
        if (c.code == GridScrollCode::Bottom) {
            EXPECT_EQ(g.view.Repaints(), 0) << "unknown horizontal code repaints nothing";
        } else if (c.lineRepaint) {
            ASSERT_EQ(g.view.invalidRects.size(), 1u);
            EXPECT_EQ(g.view.invalidRects[0], (GridRect {50, 0, 300, 217})) << "right of the fixed area";
        } else {
            EXPECT_EQ(g.view.invalidateAll, 1);
        }
    }
}

// Client 300 x 217 (cell area 200 = ten rows), columns 40 + 5 x 60.
class BringIntoView : public ::testing::Test {
protected:
    // No fixed columns here, so column 0 scrolls with the rest.
    BringIntoView()
    {
        g.grid.AddColumn("Row", 40, 0);
        for (int i = 0; i < 5; ++i)
            g.grid.AddColumn("c", 60, 0);
        g.grid.SetRowHeight(20);
        g.grid.SetRowCount(100);
    }
    AttachedGrid g {300, 217};
};

TEST_F(BringIntoView, ScrollsJustEnoughToShowTheWholeCell)
{
    struct Case {
        int hpos;
        int vpos;
        GridCell cell;
        int endH;
        int endV;
    };
    // Column 5 spans 280 to 340, so showing it in the 300-wide client needs position 40. Row 15
    // needs first row 6, so that rows 6 to 15 fill the ten visible rows. Row 10 seen from position
    // 50 becomes the top row.
    const Case cases[] = {
        {0, 0, {5, 15}, 40, 6},  // right and down
        {0, 50, {1, 10}, 0, 10}, // up
        {41, 0, {0, 0}, 0, 0},   // left
        {0, 0, {2, 4}, 0, 0},    // already in view
        {0, 0, {1, 99}, 0, 90},  // the last row
    };
    for (const Case& c : cases) {
        g.grid.HorzScroll(GridScrollCode::ThumbPosition, c.hpos);
        g.grid.VertScroll(GridScrollCode::ThumbPosition, c.vpos);
        g.grid.MakeCellVisible(c.cell);
        EXPECT_EQ(g.grid.HorzScrollBar().pos, c.endH) << c.cell.column << "," << c.cell.row;
        EXPECT_EQ(g.grid.VertScrollBar().pos, c.endV) << c.cell.column << "," << c.cell.row;
        EXPECT_TRUE(CGridGeometry(g.grid).IsCellVisible(c.cell, false)) << c.cell.column << "," << c.cell.row;
    }
}

// Row 10 shows only 5 of its 20 pixels, so showing it scrolls one row. Row 15 then needs position
// 6.
TEST(BringIntoViewPartial, APartlyShownLastRowScrollsOneExtraRow)
{
    // Area 205: ten whole rows and five pixels of the eleventh.
    AttachedGrid g(300, 222);
    g.grid.AddColumn("a", 50, 0);
    g.grid.SetRowHeight(20);
    g.grid.SetRowCount(100);
    g.grid.MakeCellVisible({0, 10});
    EXPECT_EQ(g.grid.VertScrollBar().pos, 1);
    g.grid.MakeCellVisible({0, 15});
    EXPECT_EQ(g.grid.VertScrollBar().pos, 6);
}

// The partly shown second row counts in the visible row count. Showing row 3 scrolls it to the
// top.
TEST(BringIntoViewPartial, RowsTallerThanTheAreaAlignAtTheirTop)
{
    // Area 30: one whole row and half of the next.
    AttachedGrid g(300, 47);
    g.grid.AddColumn("a", 50, 0);
    g.grid.SetRowHeight(20);
    g.grid.SetRowCount(100);
    ASSERT_EQ(g.grid.GetVisibleRange().rowCount, 2);
    g.grid.MakeCellVisible({0, 3});
    EXPECT_EQ(g.grid.VertScrollBar().pos, 3);

    // In a 15-pixel area, row 3 goes to position 3. Its top lands at 17, right below the header.
    AttachedGrid one(300, 32); // area 15: less than one row
    one.grid.AddColumn("a", 50, 0);
    one.grid.SetRowHeight(20);
    one.grid.SetRowCount(100);
    ASSERT_EQ(one.grid.GetVisibleRange().rowCount, 1);
    one.grid.MakeCellVisible({0, 3});
    // The row does not fit: its top goes to the area's top.
    EXPECT_EQ(one.grid.VertScrollBar().pos, 3);
    EXPECT_EQ(CGridGeometry(one.grid).RowRect(3).top, 17);
}

} // namespace
} // namespace qm::viewer
