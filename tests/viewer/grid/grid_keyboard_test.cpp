/*
 * Tests keyboard navigation in CVirtualGrid. Each case puts the focus back on the top-left cell,
 * feeds a key sequence through KeyDown, and checks where the focus ends up and that it is shown.
 * The fixture has six columns and 100 rows in a view tall enough for ten rows, and calls UpdateAll
 * once that shape is set. Other tests cover scrolling the focus into view, skipping columns that
 * cannot take the focus, a shrunk row count, an empty grid, and the repaints a move causes.
 */
#include "viewer/grid/virtual_grid.h"

#include "grid_test_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::viewer {
namespace {

using test::AttachedGrid;

// Client 300 x 217: header 0..17, ten rows of 20 in view; six columns
// (40, then five of 60), a hundred rows.
class GridKeyboardTest : public ::testing::Test {
protected:
    GridKeyboardTest()
    {
        g.grid.AddColumn("Row", 40, 0);
        for (int i = 1; i <= 5; ++i)
            g.grid.AddColumn(QString::number(i), 60, 1);
        g.grid.SetRowHeight(20);
        g.grid.SetRowCount(100);
        g.grid.UpdateAll();
    }

    struct Key {
        GridKey key;
        bool ctrl = false;
    };

    // Every navigation key must report that it was handled; a false return fails the test at that
    // key.
    void Press(const std::vector<Key>& keys)
    {
        for (const Key& k : keys)
            EXPECT_TRUE(g.grid.KeyDown(k.key, k.ctrl));
    }

    AttachedGrid g {300, 217};
};

constexpr GridKey L = GridKey::Left;
constexpr GridKey R = GridKey::Right;
constexpr GridKey U = GridKey::Up;
constexpr GridKey D = GridKey::Down;
constexpr GridKey PU = GridKey::PageUp;
constexpr GridKey PD = GridKey::PageDown;
constexpr GridKey H = GridKey::Home;
constexpr GridKey E = GridKey::End;

TEST_F(GridKeyboardTest, KeySequencesMoveTheFocus)
{
    ASSERT_EQ(g.grid.GetVisibleRange().rowCount, 10);
    struct Case {
        const char* name;
        std::vector<Key> keys;
        GridCell expected;
    };
    // A page move goes by the visible rows minus one: ten rows show, so each page is 9 rows, 0 to
    // 9 to 18. Twelve page-downs would reach row 108 but stop at 99. End and Home without Ctrl
    // stay in the current row and go to the last or first column. With Ctrl they go to the last
    // cell (5, 99) or the first cell.
    const Case cases[] = {
        {"right three", {{R}, {R}, {R}}, {3, 0}},
        {"right stops at the last column", {{R}, {R}, {R}, {R}, {R}, {R}, {R}}, {5, 0}},
        {"left stops at the first column", {{R}, {L}, {L}, {L}}, {0, 0}},
        {"up stops at row 0", {{D}, {U}, {U}}, {0, 0}},
        {"page down moves visible rows - 1", {{PD}}, {0, 9}},
        {"page down twice", {{PD}, {PD}}, {0, 18}},
        {"page up stops at row 0", {{D}, {D}, {D}, {PU}}, {0, 0}},
        {"page down stops at the last row", {{PD}, {PD}, {PD}, {PD}, {PD}, {PD}, {PD}, {PD}, {PD}, {PD}, {PD}, {PD}}, {0, 99}},
        {"down stops at the last row", {{E, true}, {D}}, {5, 99}},
        {"end keeps the row", {{D}, {D}, {E}}, {5, 2}},
        {"home keeps the row", {{D}, {R}, {R}, {H}}, {0, 1}},
        {"ctrl end is the last cell", {{E, true}}, {5, 99}},
        {"ctrl home is the first cell", {{E, true}, {H, true}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from cell 0,0, so no sequence builds on the focus left by the case
        // before it.
        g.grid.SetFocusedCell({0, 0}, false, true);
        Press(c.keys);
        EXPECT_EQ(g.grid.GetFocusedCell(), c.expected);
        EXPECT_TRUE(g.grid.GetFocusShown());
    }
}

TEST_F(GridKeyboardTest, MovesScrollTheFocusIntoView)
{
    Press({{PD}, {PD}});
    const GridVisibleRange v = g.grid.GetVisibleRange();
    // Two page-downs put the focus on row 18, outside the first ten rows, so the view must scroll
    // to show it. End then moves to column 5, whose right edge at 340 is past the 300-pixel
    // client, so the horizontal thumb moves off 0.
    EXPECT_LE(v.firstRow, 18);
    EXPECT_GT(v.firstRow + v.rowCount, 18);
    Press({{E}});
    EXPECT_GT(g.grid.HorzScrollBar().pos, 0);
}

TEST_F(GridKeyboardTest, MovesSkipCellsThatCannotTakeTheFocus)
{
    struct Case {
        const char* name;
        void (*setUp)(CVirtualGrid&);
        GridCell start;
        std::vector<Key> keys;
        GridCell expected;
    };
    // Each case builds its own grid because setUp changes the columns. Zero-wide columns, columns
    // without a tab stop and hidden columns are all passed over. End stops at column 4 when column
    // 5 cannot take the focus. With two fixed columns, Left and Home stop at column 2, the first
    // one not fixed. Ctrl+Home goes to row 0 in the first column that can take the focus, column
    // 1.
    const Case cases[] = {
        {"right skips a zero-wide column", [](CVirtualGrid& gr) { gr.GetColumn(2)->SetWidth(0); }, {1, 0}, {{R}}, {3, 0}},
        {"left skips a zero-wide column", [](CVirtualGrid& gr) { gr.GetColumn(2)->SetWidth(0); }, {3, 0}, {{L}}, {1, 0}},
        {"right skips a column without tab stop", [](CVirtualGrid& gr) { gr.GetColumn(2)->SetTabStop(false); }, {1, 0}, {{R}}, {3, 0}},
        {"right skips a hidden column", [](CVirtualGrid& gr) { gr.GetColumn(2)->SetVisible(false); }, {1, 0}, {{R}}, {3, 0}},
        {"end stops before an unfocusable last column", [](CVirtualGrid& gr) { gr.GetColumn(5)->SetTabStop(false); }, {0, 4}, {{E}}, {4, 4}},
        {"left never enters the fixed columns", [](CVirtualGrid& gr) { gr.SetFixedCount(2); }, {3, 0}, {{L}, {L}}, {2, 0}},
        {"home stops at the first non-fixed column", [](CVirtualGrid& gr) { gr.SetFixedCount(2); }, {4, 0}, {{H}}, {2, 0}},
        {"ctrl home skips unfocusable columns", [](CVirtualGrid& gr) { gr.GetColumn(0)->SetTabStop(false); }, {3, 7}, {{H, true}}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttachedGrid fresh {300, 217};
        fresh.grid.AddColumn("Row", 40, 0);
        for (int i = 1; i <= 5; ++i)
            fresh.grid.AddColumn(QString::number(i), 60, 1);
        fresh.grid.SetRowHeight(20);
        fresh.grid.SetRowCount(100);
        c.setUp(fresh.grid);
        fresh.grid.UpdateAll();
        fresh.grid.SetFocusedCell(c.start, false, true);
        // Confirms the start cell itself was accepted, so a failed placement is not blamed on the
        // keys.
        ASSERT_EQ(fresh.grid.GetFocusedCell(), c.start);
        for (const Key& k : c.keys)
            fresh.grid.KeyDown(k.key, k.ctrl);
        EXPECT_EQ(fresh.grid.GetFocusedCell(), c.expected);
    }
}

TEST_F(GridKeyboardTest, AFocusPastAShrunkRowCountStaysUntilDownMovesItToTheLastRow)
{
    g.grid.SetFocusedCell({2, 50}, true, true);
    g.grid.SetRowCount(1);
    g.grid.UpdateAll();
    // Shrinking the row count does not clamp a focus already past it.
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {2, 50}));
    Press({{D}});
    // The first Down brings the focus to the last remaining row, 0, and keeps its column.
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {2, 0}));
}

TEST_F(GridKeyboardTest, MovesInAnEmptyGridStayPut)
{
    g.grid.SetRowCount(0);
    g.grid.UpdateAll();
    // With no rows, the vertical keys leave the focus at 0,0 and keep it hidden. KeyDown's return
    // value is not checked here.
    for (GridKey key : {D, U, PD, PU}) {
        g.grid.KeyDown(key, false);
        EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {0, 0}));
        EXPECT_FALSE(g.grid.GetFocusShown());
    }
}

TEST_F(GridKeyboardTest, OtherKeysAreNotHandledAndAMoveRepaintsOldAndNewFocus)
{
    EXPECT_FALSE(g.grid.KeyDown(GridKey::Other, false));
    g.view.Reset();
    Press({{R}});
    // One move to the right invalidates at least two rectangles and hides the title tip once.
    EXPECT_GE(g.view.invalidRects.size(), 2u);
    EXPECT_EQ(g.view.tipsHidden, 1);
}

} // namespace
} // namespace qm::viewer
