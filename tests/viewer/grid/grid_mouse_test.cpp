/*
 * Tests mouse handling in CVirtualGrid: left clicks on cells, header sections and dividers, right
 * clicks, dragging a divider, fitting a width by double-click, the sizing cursor and title tips.
 * The fixture installs a notify handler that records header-click, cell-click and right-button
 * notifications with their cell and section column. It also installs a cell-data callback that
 * answers text requests with cellText, so tests change cellText to control what width fitting and
 * title tips measure. The view's counters are reset after setup, so each test sees only the
 * effects of its own actions.
 */
#include "viewer/grid/virtual_grid.h"

#include "grid_test_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::viewer {
namespace {

using test::AttachedGrid;

// Client 300 x 217: header 0..17, rows of 20 from y = 17; columns 40 then
// five of 60 (dividers at x = 40, 100, 160, ...); five rows.
class GridMouseTest : public ::testing::Test {
protected:
    GridMouseTest()
    {
        g.grid.AddColumn("Row", 40, 0);
        for (int i = 1; i <= 5; ++i)
            g.grid.AddColumn(QString::number(i), 60, 1);
        g.grid.SetRowHeight(20);
        g.grid.SetRowCount(5);
        g.grid.SetNotifyHandler([this](std::uint32_t, GridNotify* n) {
            // Only these three codes are recorded, so events holds clicks alone. A notification
            // without a section records -1.
            if (n->code == GVN_HEADERCLICK || n->code == GVN_CELLCLICK || n->code == GVN_RBUTTONDOWN)
                events.push_back({n->code, {n->column, n->row}, n->section ? n->section->GetColumnIndex() : -1});
        });
        g.grid.SetCellDataCallback([this](GridNotify* n) {
            // Only a request whose mask is exactly GVIF_TEXT gets cellText, and every cell answers
            // with the same text.
            if (n->mask == GVIF_TEXT)
                n->text = cellText;
        });
        g.grid.UpdateAll();
        g.view.Reset();
    }

    struct Event {
        int code;
        GridCell cell;
        int sectionColumn;
    };

    // Gives the y of a point 5 pixels into the row, counted below the 17-pixel header; for
    // example, row 3 gives 17 + 60 + 5 = 82.
    static int RowY(int row) { return 17 + 20 * row + 5; }

    AttachedGrid g {300, 217};
    std::vector<Event> events;
    QString cellText = "12";
};

TEST_F(GridMouseTest, LeftClicksActOnCellsAndHeaderSections)
{
    struct Case {
        const char* name;
        int x, y;
        GridCell focus;
        GridCell lastClicked;
        int eventCode; // 0: none
        bool resizing;
    };
    // Only rows 0..4 exist, so RowY(7) lands on empty space: the focus stays at 0,0, the last
    // clicked cell becomes -1,-1, and no event is sent. In the header, x 39 is 1 pixel left of the
    // divider at 40, inside its band, so the press starts a resize instead of a header click. x 20
    // lies mid-section and gives a header click without moving the focus. x 299 is the last client
    // pixel, inside column 5 at 280..340.
    const Case cases[] = {
        {"cell", 45, RowY(3), {1, 3}, {1, 3}, GVN_CELLCLICK, false},
        {"cell of the first column", 10, RowY(4), {0, 4}, {0, 4}, GVN_CELLCLICK, false},
        {"partly shown last column", 299, RowY(1), {5, 1}, {5, 1}, GVN_CELLCLICK, false},
        {"below the last row", 45, RowY(7), {0, 0}, {-1, -1}, 0, false},
        {"header section", 20, 5, {0, 0}, {-1, -1}, GVN_HEADERCLICK, false},
        {"header divider", 39, 5, {0, 0}, {-1, -1}, 0, true},
    };
    // Header clicks keep the last clicked cell of the click before them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus, horizontal scroll, events and counters are reset for every case, so each press
        // starts from the same state.
        g.grid.SetFocusedCell({0, 0}, false, false);
        g.grid.HorzScroll(GridScrollCode::ThumbPosition, 0);
        events.clear();
        g.view.Reset();
        g.grid.LButtonDown(c.x, c.y);
        EXPECT_GE(g.view.tipsHidden, 1);
        EXPECT_EQ(g.view.focusTaken, 1);
        EXPECT_EQ(g.grid.GetFocusedCell(), c.focus);
        EXPECT_EQ(g.grid.GetLastClickedCell(), c.lastClicked);
        if (c.eventCode == 0) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].code, c.eventCode);
        }
        EXPECT_EQ(g.grid.IsResizing(), c.resizing);
        // Every press is paired with a release, and the release ends any resize.
        g.grid.LButtonUp(c.x, c.y);
        EXPECT_FALSE(g.grid.IsResizing());
    }
}

TEST_F(GridMouseTest, ClickResultsInDetail)
{
    g.grid.LButtonDown(45, RowY(3));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].cell, (GridCell {1, 3}));
    EXPECT_TRUE(g.grid.GetFocusShown());
    EXPECT_EQ(g.grid.GetLastClickedCell(), (GridCell {1, 3}));

    // A click below the rows keeps the focus but forgets the last click.
    g.grid.LButtonDown(45, RowY(8));
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {1, 3}));
    EXPECT_EQ(g.grid.GetLastClickedCell(), (GridCell {-1, -1}));

    events.clear();
    // x 120 lies in column 2's section (100..160). The click is reported through that section, and
    // the focus does not move.
    g.grid.LButtonDown(120, 5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sectionColumn, 2);
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {1, 3}));
}

TEST_F(GridMouseTest, AGridThatCannotTakeTheFocusIgnoresTheClick)
{
    // When the view cannot take the focus, the press only releases the mouse once. A double-click
    // on the divider then leaves column 0 at its width of 40.
    g.view.canFocus = false;
    g.grid.LButtonDown(45, RowY(3));
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {0, 0}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(g.view.releases, 1);
    g.grid.LButtonDblClk(39, 5);
    EXPECT_EQ(g.grid.GetColumn(0)->GetWidth(), 40);
}

TEST_F(GridMouseTest, RightClickReportsTheCellWithoutMovingTheFocus)
{
    // x 165 is in column 3 (160..220). The click is reported and the tip hidden, but the focus
    // stays on 0,0.
    g.grid.RButtonDown(165, RowY(2));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, GVN_RBUTTONDOWN);
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {0, 0}));
    EXPECT_EQ(g.view.tipsHidden, 1);
}

TEST_F(GridMouseTest, DraggingADividerResizesTheColumn)
{
    struct Case {
        const char* name;
        std::vector<int> moves;
        int width;
        std::vector<int> lines; // x of every drag-line drawing
    };
    // Moving to 118 puts the divider at 120, so the width is 120 - 40 = 80. Each drag-line
    // position is recorded twice, once when drawn and once when erased. A second move to 98
    // changes nothing and draws nothing more. Moving to 0 would put the divider left of the
    // column's left edge at 40, so the width becomes 0 and the line stays at 40. Moving to 20000
    // caps the width at 10000 and puts the line at 10040.
    const Case cases[] = {
        // Pressed at x = 98: the divider at 100 is grabbed 2 pixels right.
        {"release without moving", {}, 60, {}},
        {"wider", {118}, 80, {120, 120}},
        {"two moves erase the old line", {118, 78}, 40, {120, 120, 80, 80}},
        {"a first move in place draws the line", {98, 98}, 60, {100, 100}},
        {"left of the column's left gives width 0", {0}, 0, {40, 40}},
        {"past the maximum", {20000}, 10000, {10040, 10040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Column 1's width is put back for each case, since earlier cases resized it.
        g.grid.GetColumn(1)->SetWidth(60);
        g.grid.UpdateAll();
        g.view.Reset();
        g.grid.LButtonDown(98, 5);
        ASSERT_TRUE(g.grid.IsResizing());
        EXPECT_EQ(g.view.captures, 1);
        for (int x : c.moves)
            g.grid.MouseMove(x, 8);
        g.grid.LButtonUp(c.moves.empty() ? 98 : c.moves.back(), 8);
        EXPECT_FALSE(g.grid.IsResizing());
        EXPECT_EQ(g.view.releases, 1);
        EXPECT_EQ(g.grid.GetColumn(1)->GetWidth(), c.width);
        EXPECT_EQ(g.view.dragLines, c.lines);
        // A drag offers no title tip, even though the pointer moves over the header.
        EXPECT_TRUE(g.view.tips.empty());
    }
}

TEST_F(GridMouseTest, TheSizingCursorShowsOnDividersOnly)
{
    // The cursor shows 1 pixel left of the divider at 40 and 1 pixel right of the divider at 100,
    // but not mid-section at 70 or below the header in row 1. A fixed-size column turns it off.
    EXPECT_TRUE(g.grid.WantsSizingCursor(39, 5));
    EXPECT_TRUE(g.grid.WantsSizingCursor(101, 5));
    EXPECT_FALSE(g.grid.WantsSizingCursor(70, 5));
    EXPECT_FALSE(g.grid.WantsSizingCursor(39, RowY(1)));
    g.grid.GetColumn(0)->SetFixedSize(true);
    EXPECT_FALSE(g.grid.WantsSizingCursor(39, 5));
}

TEST_F(GridMouseTest, DoubleClickOnADividerFitsTheWidestVisibleText)
{
    cellText = "1";
    g.grid.LButtonDblClk(98, 5);
    // The fitted width depends on how the text is measured, so only bounds are checked.
    const int narrow = g.grid.GetColumn(1)->GetWidth();
    EXPECT_GT(narrow, 12);
    EXPECT_LT(narrow, 60);

    cellText = QString(40, QChar('8'));
    // The divider has moved to 40 + narrow, so the double-click is aimed 2 pixels left of its new
    // position.
    g.grid.LButtonDblClk(narrow - 2 + 40, 5);
    const int wide = g.grid.GetColumn(1)->GetWidth();
    EXPECT_GT(wide, 200);

    g.grid.GetColumn(1)->SetWidth(60);
    g.grid.UpdateAll();
    cellText = QString(5000, QChar('W'));
    // Five thousand characters measure wider than the maximum, so the width is capped at 10000.
    g.grid.LButtonDblClk(98, 5);
    EXPECT_EQ(g.grid.GetColumn(1)->GetWidth(), 10000);
}

TEST_F(GridMouseTest, DoubleClickWithoutVisibleRowsKeepsTheWidth)
{
    g.grid.SetRowCount(0);
    g.grid.UpdateAll();
    cellText = QString(40, QChar('8'));
    g.grid.LButtonDblClk(98, 5);
    // With no rows there is no text to measure, so the width stays at 60.
    EXPECT_EQ(g.grid.GetColumn(1)->GetWidth(), 60);
}

TEST_F(GridMouseTest, DoubleClickOnACellActsAsAClick)
{
    // Cell 3,2 gets what a single click gives: the focus, the last clicked cell, and one
    // cell-click event.
    g.grid.LButtonDblClk(165, RowY(2));
    EXPECT_EQ(g.grid.GetFocusedCell(), (GridCell {3, 2}));
    EXPECT_EQ(g.grid.GetLastClickedCell(), (GridCell {3, 2}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, GVN_CELLCLICK);
}

TEST_F(GridMouseTest, TitleTipsOfferTheTextUnderThePointer)
{
    struct Case {
        const char* name;
        int x, y;
        QString expectedText; // empty: no offer
        GridRect rect;
    };
    // Each tip rectangle is the cell or section with its right edge 6 pixels in: cell 40..100 by
    // 37..57 gives 40..94, and section 100..160 gives 100..154. The hover rectangle reaches 2
    // pixels further right than the tip rectangle.
    const Case cases[] = {
        {"cell", 45, RowY(1), "12", {40, 37, 94, 57}},
        {"header section", 110, 5, "Two", {100, 0, 154, 17}},
        {"below the rows", 45, RowY(7), "", {}},
    };
    // Section 2 is column 2's leaf at 100..160, which takes in x 110; its caption "Two" is the
    // text the tip offers.
    g.grid.GetHeader().GetSections().GetItem(2)->SetCaption("Two");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.view.Reset();
        g.grid.MouseMove(c.x, c.y);
        if (c.expectedText.isEmpty()) {
            EXPECT_TRUE(g.view.tips.empty());
            continue;
        }
        ASSERT_EQ(g.view.tips.size(), 1u);
        EXPECT_EQ(g.view.tips[0].text, c.expectedText);
        EXPECT_EQ(g.view.tips[0].rect, c.rect);
        GridRect hover = c.rect;
        hover.right += 2;
        EXPECT_EQ(g.view.tips[0].hover, hover);
    }
}

TEST_F(GridMouseTest, NoTitleTipForEmptyTextsOrWhenSwitchedOff)
{
    cellText.clear();
    g.grid.MouseMove(45, RowY(1));
    EXPECT_TRUE(g.view.tips.empty());
    cellText = "12";
    g.grid.SetTitleTips(false);
    g.grid.MouseMove(45, RowY(1));
    // Once title tips are switched off, no tip is offered, even over a cell whose text is
    // non-empty.
    EXPECT_TRUE(g.view.tips.empty());
}

} // namespace
} // namespace qm::viewer
