/*
 * Checks CTitleTip on its own, and how CVirtualGridCtrl handles keys and mouse events. The first
 * tests call Show and Hide directly with a fixed font. The fixture builds a 400 by 300 control
 * with a 40-pixel first column, five 50-pixel columns, 20-pixel rows and 50 rows, and its callback
 * gives column 2 a text too long for its cell. Key, Mouse and Click send synthetic Qt events
 * straight to a widget, so the tests need no real pointer or keyboard.
 */
#include "viewer/grid/title_tip.h"
#include "viewer/grid/virtual_grid_ctrl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace qm::viewer {
namespace {

TEST(TitleTip, ShowsOnlyTextsThatDoNotFitWithTheirBlanks)
{
    const QFont font("Arial", 16);
    // This is the text's width with one blank on each side. The cases run from 10 pixels wider,
    // through exactly equal, to one pixel less and 5 pixels. Only the last two expect the tip to
    // show.
    const int padded = QFontMetrics(font).horizontalAdvance(QStringLiteral(" 12345 "));
    struct Case {
        int width;
        bool shown;
    };
    for (const Case& c : {Case {padded + 10, false}, Case {padded, false}, Case {padded - 1, true}, Case {5, true}}) {
        SCOPED_TRACE(c.width);
        CTitleTip tip(nullptr);
        const GridRect rect {10, 10, 10 + c.width, 30};
        EXPECT_EQ(tip.Show(rect, "12345", rect, font), c.shown);
        EXPECT_EQ(tip.isVisible(), c.shown);
    }
}

TEST(TitleTip, ASecondShowWhileUpChangesNothingAndHideEndsIt)
{
    const QFont font("Arial", 16);
    CTitleTip tip(nullptr);
    ASSERT_TRUE(tip.Show({0, 0, 10, 20}, "a long text", {0, 0, 12, 20}, font));
    const QRect first = tip.geometry();
    // While the tip is up, a second Show returns false and keeps the geometry from the first call.
    EXPECT_FALSE(tip.Show({50, 50, 60, 70}, "another much longer text", {50, 50, 62, 70}, font));
    EXPECT_EQ(tip.geometry(), first);
    // The hover rect {0, 0, 12, 20} counts its right and bottom edges as inside. So (12, 20) is
    // in, while (13, 5) lies one pixel past the right edge.
    EXPECT_TRUE(tip.InHover(12, 20));
    EXPECT_FALSE(tip.InHover(13, 5));
    tip.Hide();
    EXPECT_FALSE(tip.isVisible());
    EXPECT_FALSE(tip.Show({}, "text", {}, font));
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
}

void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint p)
{
    // Only a press reports the button as held. A release carries no held buttons, and a move
    // carries no button at all.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void Click(QWidget* w, Qt::MouseButton button, QPoint p)
{
    Mouse(w, QEvent::MouseButtonPress, button, p);
    Mouse(w, QEvent::MouseButtonRelease, button, p);
}

// The widget maps keys and pointer events onto the grid.
class GridCtrlInputTest : public ::testing::Test {
protected:
    GridCtrlInputTest()
    {
        ctrl.resize(400, 300);
        ctrl.AddColumn("Row", 40, 0);
        for (int i = 1; i <= 5; ++i)
            ctrl.AddColumn(QString::number(i), 50, 1);
        ctrl.SetRowHeight(20);
        ctrl.SetRowCount(50);
        ctrl.SetCellDataCallback([](GridNotify* n) {
            if (n->mask == GVIF_TEXT)
                n->text = n->column == 2 ? QStringLiteral("a text far too long for its cell") : QStringLiteral("1");
        });
        ctrl.show();
        ctrl.UpdateAll();
        QApplication::processEvents();
    }

    CVirtualGridCtrl ctrl;
};

TEST_F(GridCtrlInputTest, KeysMoveTheFocusAndOtherKeysGoToTheParent)
{
    Key(&ctrl, Qt::Key_Right);
    Key(&ctrl, Qt::Key_Down);
    EXPECT_EQ(ctrl.Grid().GetFocusedCell(), (GridCell {1, 1}));
    // Ctrl+End goes to the last column and the last row. With columns 0 to 5 and rows 0 to 49,
    // that gives {5, 49}.
    Key(&ctrl, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ctrl.Grid().GetFocusedCell(), (GridCell {5, 49}));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&ctrl, &other);
    // A key the grid does not handle is left unaccepted so it can go on to the parent, and the
    // focus stays where it was.
    EXPECT_FALSE(other.isAccepted());
    EXPECT_EQ(ctrl.Grid().GetFocusedCell(), (GridCell {5, 49}));
}

TEST_F(GridCtrlInputTest, ClicksFocusCellsAndHoveringAClippedTextShowsTheTip)
{
    const int headerHeight = ctrl.Grid().GetHeader().GetHeight();
    // x 45 lies past the 40-pixel first column, inside column 1. y is 5 pixels into row 3 below
    // the header, so the click lands on cell {1, 3}.
    Click(ctrl.viewport(), Qt::LeftButton, QPoint(45, headerHeight + 20 * 3 + 5));
    EXPECT_EQ(ctrl.Grid().GetFocusedCell(), (GridCell {1, 3}));
    EXPECT_EQ(ctrl.Grid().GetLastClickedCell(), (GridCell {1, 3}));

    Mouse(ctrl.viewport(), QEvent::MouseMove, Qt::NoButton, QPoint(45, headerHeight + 5));
    EXPECT_FALSE(ctrl.TitleTip().isVisible());
    // x 95 falls in column 2, which spans 90 to 140, and its long text does not fit, so the tip
    // shows. At 45 the short "1" fits and no tip shows.
    Mouse(ctrl.viewport(), QEvent::MouseMove, Qt::NoButton, QPoint(95, headerHeight + 5));
    EXPECT_TRUE(ctrl.TitleTip().isVisible());
    // A right click over the tipped cell hides the tip.
    Click(ctrl.viewport(), Qt::RightButton, QPoint(95, headerHeight + 5));
    EXPECT_FALSE(ctrl.TitleTip().isVisible());
}

} // namespace
} // namespace qm::viewer
