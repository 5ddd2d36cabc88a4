/*
 * Checks what CVirtualGridCtrl asks for when it paints, and how its Qt scroll bars follow the
 * grid. The fixture builds a 400 by 300 control with a 40-pixel "Row" column, twenty 50-pixel
 * columns and one row. Its callback records every (column, row) asked for text and every one asked
 * for colours. Paint clears both sets and grabs the viewport so that one full paint runs. The
 * tests then compare what was asked against the grid's visible range and scroll state.
 */
#include "viewer/grid/virtual_grid_ctrl.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace qm::viewer {
namespace {

// The sample grid's set-up: a "Row" column and twenty value columns.
class GridCtrlTest : public ::testing::Test {
protected:
    GridCtrlTest()
    {
        ctrl.resize(400, 300);
        ctrl.AddColumn("Row", 40, 0);
        for (int i = 1; i <= 20; ++i)
            ctrl.AddColumn(QString::number(i), 50, 1);
        ctrl.SetFixedCount(0);
        ctrl.SetAllowEdit(false);
        ctrl.SetRowHeight(20);
        ctrl.SetRowCount(1);
        ctrl.SetCellDataCallback([this](GridNotify* n) {
            if (n->mask == GVIF_TEXT) {
                texts.insert({n->column, n->row});
                // The text encodes the cell: row 3, column 7 gives "307".
                n->text = QString::number(n->row * 100 + n->column);
            } else if (n->mask == GVIF_COLORS) {
                colours.insert({n->column, n->row});
            }
        });
        ctrl.show();
        QApplication::processEvents();
    }

    void Paint()
    {
        texts.clear();
        colours.clear();
        (void)ctrl.viewport()->grab();
    }

    CVirtualGridCtrl ctrl;
    std::set<std::pair<int, int>> texts;
    std::set<std::pair<int, int>> colours;
};

TEST_F(GridCtrlTest, PaintsOnlyTheCellsInViewAndNeverAsksTheFocusedCellsColours)
{
    ctrl.SetRowCountNoUpdate(5000);
    ctrl.UpdateAll();
    ctrl.Grid().VertScroll(GridScrollCode::Bottom);
    const GridVisibleRange v = ctrl.Grid().GetVisibleRange();
    ASSERT_GT(v.rowCount, 0);
    ASSERT_GT(v.columnCount, 0);
    // After scrolling to the bottom the last visible row is 4999, so the first row plus the row
    // count is exactly 5000.
    EXPECT_EQ(v.firstRow + v.rowCount, 5000);

    Paint();
    // Each visible cell is asked for its text, and nothing outside the view is: 12 rows by 8
    // columns would give 96 entries.
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(v.rowCount * v.columnCount));
    for (const auto& [column, row] : texts) {
        EXPECT_GE(row, v.firstRow);
        EXPECT_LT(row, v.firstRow + v.rowCount);
        EXPECT_GE(column, v.firstColumn);
        EXPECT_LT(column, v.firstColumn + v.columnCount);
    }
    // With the focus on (0, 0) and the view at the bottom, every painted cell is asked for its
    // colours too.
    EXPECT_EQ(colours, texts) << "focused cell (0, 0) is not in view";

    ctrl.Grid().VertScroll(GridScrollCode::ThumbPosition, 0);
    Paint();
    EXPECT_TRUE(texts.count({0, 0}));
    // Back at the top, (0, 0) is painted but not asked for colours, so the colour set is exactly
    // one short of the text set.
    EXPECT_FALSE(colours.count({0, 0}));
    EXPECT_EQ(colours.size() + 1, texts.size());
}

TEST_F(GridCtrlTest, ScrollBarsMirrorTheGridsScrollState)
{
    ctrl.SetRowCount(1000);
    const GridScrollBar& v = ctrl.Grid().VertScrollBar();
    EXPECT_EQ(ctrl.verticalScrollBar()->maximum(), v.MaxPos());
    EXPECT_EQ(ctrl.verticalScrollBar()->pageStep(), v.page);
    ctrl.Grid().VertScroll(GridScrollCode::Bottom);
    EXPECT_EQ(ctrl.verticalScrollBar()->value(), v.MaxPos());
    EXPECT_EQ(ctrl.Grid().ClientRect().Width(), ctrl.viewport()->width());

    // A user step on the bar goes through the grid's own scroll rules.
    ctrl.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // One step up from the bottom lands one below MaxPos, and the Qt bar is set to the grid's
    // position.
    EXPECT_EQ(v.pos, v.MaxPos() - 1);
    EXPECT_EQ(ctrl.verticalScrollBar()->value(), v.pos);
    ctrl.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step right is resolved by the grid's own rule to position 8, and the Qt bar shows the
    // same value.
    EXPECT_EQ(ctrl.Grid().HorzScrollBar().pos, 8);
    EXPECT_EQ(ctrl.horizontalScrollBar()->value(), 8);
}

TEST_F(GridCtrlTest, BarsThatAppearKeepTheViewportAndTheGridInStep)
{
    // 21 columns are wider than the window: the horizontal bar shows and
    // takes height from the cell area.
    ctrl.SetRowCount(1000);
    QApplication::processEvents();
    const GridRect client = ctrl.Grid().ClientRect();
    EXPECT_EQ(client.Width(), ctrl.viewport()->width());
    EXPECT_EQ(client.Height(), ctrl.viewport()->height());
    EXPECT_TRUE(ctrl.Grid().HorzScrollBar().shown);
    EXPECT_EQ(ctrl.verticalScrollBar()->maximum(), ctrl.Grid().VertScrollBar().MaxPos());
    // 1000 rows force the vertical bar on. Going back to one row turns it off, and the grid's
    // client width again matches the viewport.
    EXPECT_EQ(ctrl.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    ctrl.SetRowCount(1);
    QApplication::processEvents();
    EXPECT_EQ(ctrl.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(ctrl.Grid().ClientRect().Width(), ctrl.viewport()->width());
}

TEST_F(GridCtrlTest, EmptyGridPaintsWithoutAskingForCells)
{
    ctrl.SetRowCount(0);
    Paint();
    EXPECT_TRUE(texts.empty());
    // With no rows the vertical bar is still shown, but disabled.
    EXPECT_FALSE(ctrl.Grid().VertScrollBar().enabled);
    EXPECT_TRUE(ctrl.Grid().VertScrollBar().shown);
}

TEST_F(GridCtrlTest, ZeroWidthColumnsAreNeverAsked)
{
    // Column 1 gets zero width. Other columns are still asked, but no request may name column 1.
    ctrl.GetColumn(1)->SetWidth(0);
    ctrl.SetRowCount(3);
    Paint();
    ASSERT_FALSE(texts.empty());
    for (const auto& [column, row] : texts)
        EXPECT_NE(column, 1) << row;
}

} // namespace
} // namespace qm::viewer
