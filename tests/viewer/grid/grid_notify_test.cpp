/*
 * Checks how the grid asks its owner for per-cell answers and how the focused cell reacts to those
 * answers and to column changes. A query for text, image or colours goes to the cell-data callback
 * once one is set, and to the notify handler otherwise. Indents, focus, custom draw, font and
 * click notifications always go to the handler. Every query refills one shared GridNotify record,
 * the one LastNotify returns, so no answer from an earlier query reaches a later one. The focus
 * cases cover fixed columns, tab stops, owner refusals, deleted, hidden or zero-width columns, and
 * grids with no rows.
 */
#include "viewer/grid/grid_notify.h"

#include "grid_test_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::viewer {
namespace {

using test::AttachedGrid;

// Fixture grid of three columns 50 wide and five rows, attached to a test view so repaints and
// scroll bars are live.
class OwnerQueries : public ::testing::Test {
protected:
    OwnerQueries()
    {
        for (int i = 0; i < 3; ++i)
            g.grid.AddColumn(QString::number(i), 50, 0);
        g.grid.SetRowCount(5);
    }
    AttachedGrid g;
};

// With neither handler nor callback set, every query falls back to its default: empty text, image
// -1, indents (6, 2), default drawing on, no font, and focus allowed.
TEST_F(OwnerQueries, AnOwnerThatAnswersNothingGetsTheDefaults)
{
    const GridCell cell {1, 2};
    EXPECT_TRUE(g.grid.QueryCellText(cell).isEmpty());
    EXPECT_EQ(g.grid.QueryImageIndex(cell), -1);
    EXPECT_EQ(g.grid.QueryIndents(cell), std::make_pair(6, 2));
    GridCellColors colors {Qt::white, Qt::black};
    EXPECT_TRUE(g.grid.QueryCustomDraw(cell, {0, 0, 5, 5}, colors));
    // Nobody answers the colour query, so the colours passed in come back unchanged.
    g.grid.QueryCellColors(cell, colors);
    EXPECT_EQ(colors.background, QColor(Qt::white));
    EXPECT_EQ(colors.text, QColor(Qt::black));
    EXPECT_EQ(g.grid.QueryCellFont(cell), nullptr);
    EXPECT_TRUE(g.grid.QueryCanFocus(cell));
}

// Column 0 refuses focus because it is fixed, column 2 because its tab stop is off, and column 3
// because only columns 0 to 2 exist.
TEST_F(OwnerQueries, DefaultFocusAnswerFollowsFixedColumnsAndTabStop)
{
    g.grid.SetFixedCount(1);
    g.grid.GetColumn(2)->SetTabStop(false);
    struct Case {
        int column;
        bool mayFocus;
    };
    // Row 0 is used for every case, so only the column decides the answer.
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, false}};
    for (const Case& c : cases)
        EXPECT_EQ(g.grid.QueryCanFocus({c.column, 0}), c.mayFocus) << c.column;
}

TEST_F(OwnerQueries, CellDataGoesToTheCallbackAndEverythingElseToTheHandler)
{
    std::vector<std::pair<int, std::uint32_t>> toHandler;
    std::vector<std::uint32_t> toCallback;
    // The handler is called with 1000 as its id here, and it records each notification's code and
    // mask.
    g.grid.SetNotifyHandler([&](std::uint32_t id, GridNotify* n) {
        EXPECT_EQ(id, 1000u);
        toHandler.emplace_back(n->code, n->mask);
    });
    // Without a callback the handler gets the cell-data query too.
    g.grid.QueryCellText({0, 0});
    ASSERT_EQ(toHandler.size(), 1u);
    EXPECT_EQ(toHandler[0], std::make_pair(GVN_GETCELLDATA, GVIF_TEXT));

    toHandler.clear();
    // Once a callback is set, only the text, image and colour queries reach it. The other four
    // queries and both clicks still go to the handler.
    g.grid.SetCellDataCallback([&](GridNotify* n) {
        EXPECT_EQ(n->code, GVN_GETCELLDATA);
        toCallback.push_back(n->mask);
    });
    GridCellColors colors;
    g.grid.QueryCellText({0, 0});
    g.grid.QueryImageIndex({0, 0});
    g.grid.QueryCellColors({0, 0}, colors);
    g.grid.QueryIndents({0, 0});
    g.grid.QueryCanFocus({0, 0});
    g.grid.QueryCustomDraw({0, 0}, {}, colors);
    g.grid.QueryCellFont({0, 0});
    g.grid.SendCellClick({0, 0});
    g.grid.SendHeaderClick(g.grid.GetHeader().GetSections()[1]);
    // The callback sees the masks in call order, one per query, with no extra calls.
    EXPECT_EQ(toCallback, (std::vector<std::uint32_t> {GVIF_TEXT, GVIF_IMAGE, GVIF_COLORS}));
    std::vector<int> codes;
    for (const auto& [code, mask] : toHandler)
        codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<int> {GVN_GETINDENTS, GVN_CANFOCUS, GVN_CUSTOMDRAW, GVN_GETCELLFONT, GVN_CELLCLICK,
                                        GVN_HEADERCLICK}));
    // A header click leaves the clicked section in the shared record.
    EXPECT_EQ(g.grid.LastNotify().section, g.grid.GetHeader().GetSections()[1]);
}

// The callback answers text only for row 1, so an empty text for row 3 shows that the record is
// cleared before each query. All pointers collected must equal the address of LastNotify.
TEST_F(OwnerQueries, AnswersAreTakenAndTheOneRecordIsRefilledForEachQuery)
{
    std::vector<const GridNotify*> records;
    const QFont bold("Arial", 9, QFont::Bold);
    g.grid.SetCellDataCallback([&](GridNotify* n) {
        records.push_back(n);
        if (n->mask == GVIF_TEXT && n->row == 1)
            n->text = QString("%1/%2").arg(n->column).arg(n->row);
        if (n->mask == GVIF_COLORS)
            n->colors->background = Qt::yellow;
    });
    g.grid.SetNotifyHandler([&](std::uint32_t, GridNotify* n) {
        records.push_back(n);
        switch (n->code) {
        case GVN_GETINDENTS: n->indentLeft = 1; break;
        case GVN_CANFOCUS: n->mayFocus = n->column != 1; break;
        case GVN_CUSTOMDRAW: n->defaultDraw = false; break;
        case GVN_GETCELLFONT: n->font = &bold; break;
        default: break;
        }
    });
    // Column 2, row 1 is formatted as "2/1".
    EXPECT_EQ(g.grid.QueryCellText({2, 1}), "2/1");
    EXPECT_TRUE(g.grid.QueryCellText({2, 3}).isEmpty()) << "an earlier answer does not leak";
    GridCellColors colors {Qt::white, Qt::black};
    g.grid.QueryCellColors({0, 0}, colors);
    EXPECT_EQ(colors.background, QColor(Qt::yellow));
    // The handler sets only the left indent to 1, so the right indent keeps its default of 2.
    EXPECT_EQ(g.grid.QueryIndents({0, 0}), std::make_pair(1, 2));
    EXPECT_FALSE(g.grid.QueryCanFocus({1, 0}));
    // Clearing defaultDraw makes QueryCustomDraw return false.
    EXPECT_FALSE(g.grid.QueryCustomDraw({0, 0}, {}, colors));
    EXPECT_EQ(g.grid.QueryCellFont({0, 0}), &bold);
    ASSERT_FALSE(records.empty());
    for (const GridNotify* r : records)
        EXPECT_EQ(r, &g.grid.LastNotify());
}

// The owner refuses column 1. With focus at (2,3), a request for (1,3) scans towards column 2 and
// lands there. With focus at (0,3), the same request scans towards column 0 and lands on (0,3).
TEST_F(OwnerQueries, RefusedCellsPassTheFocusToTheNearestFocusableOne)
{
    g.grid.SetNotifyHandler([](std::uint32_t, GridNotify* n) {
        if (n->code == GVN_CANFOCUS)
            n->mayFocus = n->column != 1;
    });
    g.grid.SetFocusedCell({2, 3}, true, true);
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {2, 3}));
    EXPECT_TRUE(g.grid.GetFocusShown());
    g.grid.SetFocusedCell({1, 3}, true, true);
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {2, 3})) << "scans from the refused cell towards the focus";
    g.grid.SetFocusedCell({0, 3}, true, true);
    g.grid.SetFocusedCell({1, 3}, true, true);
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {0, 3}));
}

// Each case builds a fresh grid focused on (2,3), applies one change, and checks where the focus
// ends up. The focus must stay shown afterwards.
TEST_F(OwnerQueries, UpdateMovesTheFocusOffColumnsThatCannotHoldIt)
{
    struct Case {
        const char* name;
        void (*change)(CVirtualGrid&);
        GridCell expected;
    };
    // Deleting column 2 moves the focus to column 1 on the same row. Hiding column 2 or making it
    // 0 wide resets the focus to (0,0). Changing the row count or the row height leaves the focus
    // where it was.
    const Case cases[] = {
        {"focused column deleted", [](CVirtualGrid& grid) { grid.GetColumns().Delete(2); }, {1, 3}},
        {"focused column hidden", [](CVirtualGrid& grid) { grid.GetColumn(2)->SetVisible(false); }, {0, 0}},
        {"focused column 0 wide", [](CVirtualGrid& grid) { grid.GetColumn(2)->SetWidth(0); }, {0, 0}},
        {"rows shrink", [](CVirtualGrid& grid) { grid.SetRowCount(1); }, {2, 3}},
        {"row height changes", [](CVirtualGrid& grid) { grid.SetRowHeight(30); }, {2, 3}},
    };
    for (const Case& c : cases) {
        AttachedGrid fresh;
        for (int i = 0; i < 3; ++i)
            fresh.grid.AddColumn(QString::number(i), 50, 0);
        fresh.grid.SetRowCount(5);
        fresh.grid.SetFocusedCell({2, 3}, true, true);
        c.change(fresh.grid);
        EXPECT_EQ(fresh.grid.GetFocusedCell(), c.expected) << c.name;
        EXPECT_TRUE(fresh.grid.GetFocusShown()) << c.name;
    }
}

// Fixing one column moves the initial focus from (0,0) to (1,0). A later request for (0,2) lands
// on (1,2).
TEST_F(OwnerQueries, FixedColumnsNeverHoldTheFocus)
{
    g.grid.SetFixedCount(1);
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {1, 0}));
    g.grid.SetFocusedCell({0, 2}, true, false);
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {1, 2}));
}

// A single column but no rows: asking to show the focus has no effect until rows exist.
TEST(GridFocus, SelectionNeedsRowsAndColumns)
{
    AttachedGrid g;
    g.grid.AddColumn("a", 50, 0);
    g.grid.SetFocusedCell({0, 0}, true, false);
    EXPECT_FALSE(g.grid.GetFocusShown()) << "no rows yet";
    g.grid.SetRowCount(2);
    g.grid.SetFocusedCell({0, 1}, true, false);
    EXPECT_TRUE(g.grid.GetFocusShown());
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {0, 1}));
}

// The only column is 0 wide, so no cell can take focus. Row height 1 lets two billion rows stay
// under the largest count, which is 2147483643 for that height.
TEST(GridFocus, AGridWithoutFocusableColumnsKeepsItsFocusCheaply)
{
    AttachedGrid g;
    g.grid.AddColumn("a", 0, 0);
    g.grid.SetRowHeight(1);
    // Two billion rows: the focus check must not walk them.
    g.grid.SetRowCount(2000000000);
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {0, 0}));
}

} // namespace
} // namespace qm::viewer
