/*
 * Tests the main ENOB window. A fixture builds a CDlgENOBView over a scripted dialog service and a
 * virtual clock and shows it. Each test then drives the view by sending mouse presses into its tab
 * strip, by resizing it, or by calling its entry points directly, and checks which page is
 * visible, page and button geometry, grid cell text widths, what reaches each page, and the status
 * line. The last test checks CControlPos on its own, against a plain parent widget.
 */
#include "viewer/dialogs/button_ex.h"
#include "viewer/dialogs/control_pos.h"
#include "viewer/dialogs/dlg_curve_display.h"
#include "viewer/dialogs/dlg_enob_grid.h"
#include "viewer/app/dlg_enob_view.h"
#include "viewer/grid/grid_geometry.h"

#include "platform/clock.h"
#include "platform/qt/dialog_service.h"
#include "tests/support/fifo_peer.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace qm::viewer {
namespace {

class MainViewTest : public ::testing::Test {
protected:
    MainViewTest() : view(nullptr, dialogs, clock) { view.show(); }

    // Sends only the press, with no release, so the tests below expect a tab to switch on the
    // press alone; the global position is mapped from the same view point.
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(view.mapToGlobal(at)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
    }

    // Declared before view so both are constructed before the view's constructor receives them,
    // and are destroyed after it.
    platform::ScriptedDialogService dialogs;
    platform::VirtualClock clock {1000};
    CDlgENOBView view;
};

TEST_F(MainViewTest, TabsSwitchThePagesAndClicksBesideThemChangeNothing)
{
    EXPECT_EQ(view.windowTitle(), QStringLiteral("ENOB View"));
    EXPECT_TRUE(view.curveDialog()->isVisible());
    EXPECT_FALSE(view.gridDialog()->isVisible());
    const struct {
        QPoint at;
        bool gridShown;
    } clicks[] = {
        {{5 + 97 + 40, 20}, true},  // "Grid"
        {{5 + 97 + 40, 20}, true},  // again: stays
        {{250, 20}, true},          // in the strip, beside the tabs
        {{101, 20}, true},          // between the tabs
        {{99 + 97, 20}, true},      // the last pixel of "Grid"
        {{400, 20}, true},          // outside the strip
        {{30, 30}, false},          // "View"
    };
    // The rows run in order against one view, so each expectation depends on the state the row
    // before it left: the clicks beside or between the tabs keep the Grid page only because "Grid"
    // was chosen earlier.
    for (const auto& c : clicks) {
        Click(c.at);
        EXPECT_EQ(view.gridDialog()->isVisible(), c.gridShown) << c.at.x();
        EXPECT_EQ(view.curveDialog()->isVisible(), !c.gridShown) << c.at.x();
        EXPECT_EQ(view.tabSelected(1), c.gridShown);
    }
}

TEST_F(MainViewTest, OnlyTheLeftButtonSwitchesTabs)
{
    const QPoint grid(5 + 97 + 40, 20);
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        Click(grid, button);
        EXPECT_FALSE(view.tabSelected(1)) << button;
        EXPECT_TRUE(view.curveDialog()->isVisible()) << button;
        EXPECT_FALSE(view.gridDialog()->isVisible()) << button;
    }
    Click(grid);
    EXPECT_TRUE(view.gridDialog()->isVisible());
    Click({30, 20}, Qt::RightButton); // and not back either
    EXPECT_TRUE(view.gridDialog()->isVisible());
}

TEST_F(MainViewTest, PagesFillTheAreaUnderTheStripWhenResized)
{
    // Down to the smallest the window allows, whatever keeps it so.
    for (QSize size : {QSize(1017, 530), QSize(1400, 700), view.minimumSize()}) {
        view.resize(size);
        ASSERT_EQ(view.size(), size);
        // The two pages must exactly fill the window below a 28-pixel strip; at 1017x530 that is
        // the rectangle (0, 28, 1017, 502).
        const QRect area(0, 28, size.width(), size.height() - 28);
        EXPECT_EQ(view.curveDialog()->geometry(), area);
        EXPECT_EQ(view.gridDialog()->geometry(), area);
    }
}

TEST_F(MainViewTest, AtItsSmallestEveryButtonIsWhole)
{
    // The window clamps this request to its minimum size, so window is the smallest rectangle a
    // button has to fit in.
    view.resize(1, 1); // as far down as the window lets a user drag it
    const QRect window = view.rect();
    CDlgCurveDisplay& page = *view.curveDialog();
    for (int b = 0; b < CDlgCurveDisplay::kButtonCount; ++b) {
        const QWidget* button = page.button(static_cast<CDlgCurveDisplay::Button>(b));
        // The button's top-left corner is mapped into view coordinates so that contains() compares
        // both rectangles in the same frame, which requires the whole button and not just its
        // corner.
        const QRect at(button->mapTo(&view, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window.contains(at)) << b << ": " << at.bottom() << " below " << window.bottom();
    }
}

TEST_F(MainViewTest, AtTheOpeningSizeEveryGridCellShowsItsWholeText)
{
    ASSERT_EQ(view.size(), QSize(1017, 530));
    Click({5 + 97 + 40, 20});
    CDlgENOBGrid& page = *view.gridDialog();
    ASSERT_TRUE(page.isVisible());
    // Enough values for six-digit row numbers, the widest ones among them.
    const std::int32_t widest[] = {-8388608, 8388607, -1000000, 0};
    // At 20 value columns per row, 2000007 values make 100000 full rows and one row of 7, so the
    // last row number is the six-digit 100001 expected below; the four values cycle so every row
    // holds each of them.
    constexpr std::int32_t kValues = 20 * 100000 + 7;
    for (std::int32_t i = 0; i < kValues; ++i)
        page.AppendValue(widest[i % 4], 0);
    // Runs the page's refresh tick kRefreshEvery times and then processes events, so the appended
    // values are on view when the grid is read.
    for (int i = 0; i < CDlgENOBGrid::kRefreshEvery; ++i)
        page.OnRefreshTick();
    QCoreApplication::processEvents();

    CVirtualGrid& grid = page.grid().Grid();
    const GridVisibleRange& visible = grid.GetVisibleRange();
    ASSERT_EQ(visible.firstColumn, 0);
    ASSERT_EQ(visible.columnCount, 21); // every column in view, none cut off
    EXPECT_LE(CGridGeometry(grid).ColumnRect(20).right, grid.ClientRect().right);
    EXPECT_EQ(grid.QueryCellText({0, visible.firstRow + visible.rowCount - 1}), QStringLiteral("100001"));
    const QFontMetrics metrics(grid.GetFont());
    int cells = 0;
    for (int r = visible.firstRow; r < visible.firstRow + visible.rowCount; ++r)
        for (int c = 0; c < 21; ++c) {
            const QString text = grid.QueryCellText({c, r});
            ++cells;
            // Every cell's text, measured in the grid's own font, must fit within the room its
            // column gives for text; column 0 holds the row number.
            EXPECT_LE(metrics.horizontalAdvance(text), grid.CellTextRoom(c))
                << text.toStdString() << " in column " << c << " of row " << r;
        }
    // Requires more than 20 full rows to have been measured, so the loop above did check real text
    // and not just a few rows.
    EXPECT_GT(cells, 20 * 21);
    EXPECT_EQ(grid.GetFont().pointSize(), CDlgENOBGrid::kFontPoints);
}

TEST_F(MainViewTest, EntryPointsFeedBothPages)
{
    view.OnRunStart(7);
    EXPECT_FALSE(view.curveDialog()->button(CDlgCurveDisplay::kSave)->isEnabled());
    // The second argument is the sample time, so the last sample, i = 44, leaves lastLiveTime at
    // 100 * 44 = 4400.
    for (int i = 0; i < 45; ++i)
        view.OnLiveSample(i, 100 * i, i % 3);
    EXPECT_EQ(view.gridDialog()->values().Count(), 45u);
    EXPECT_EQ(view.curveDialog()->liveStore().Count(), 45u);
    EXPECT_EQ(view.lastLiveTime(), 4400);
    view.SetFigures({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(view.figures()[3], 4.0);
    view.OnRunEnd();
    EXPECT_EQ(view.lastLiveTime(), 0);
    EXPECT_TRUE(view.curveDialog()->button(CDlgCurveDisplay::kSave)->isEnabled());
    // A played-back value goes to the grid only.
    view.OnPlaybackSample(99, 1);
    EXPECT_EQ(view.gridDialog()->values().Count(), 46u);
    EXPECT_EQ(view.curveDialog()->liveStore().Count(), 45u);
    // A new run clears the grid.
    view.OnRunStart(3);
    EXPECT_EQ(view.gridDialog()->values().Count(), 0u);
}

TEST_F(MainViewTest, ARunStartFromAnotherThreadIsCarriedOutOnTheWindowThread)
{
    std::thread worker([&] { view.OnRunStart(9); });
    worker.join();
    // The call from the worker has not yet changed the rate class; it changes only after the
    // window thread processes its queued events.
    EXPECT_EQ(view.rateClass(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.rateClass(), 9);
    EXPECT_EQ(view.curveDialog()->slider()->maximum(), 600);
}

// "Save", "Load", "Load&&Play" and "Excel" of the curve page, as the user
// clicks them: a refused file is named in the line beside the tabs, with no
// box, and the next file that is written or loaded clears the line.
TEST_F(MainViewTest, ARefusedFileIsNamedBesideTheTabsUntilAFileGoesThrough)
{
    test::TempDir dir;
    // A named pipe sits where the export file would go, so the Excel export must refuse it as not
    // a regular file; opened() staying false shows that it never opened the pipe.
    test::FifoPeer fifo(dir.file("values.xls"), test::FifoPeer::Side::Reader);
    ASSERT_TRUE(fifo.created());
    CDlgCurveDisplay& curve = *view.curveDialog();
    for (std::int32_t v : {7, -1, 12})
        view.OnLiveSample(v, v, 0);

    dialogs.queueSaveFile(QString::fromStdString(dir.file("values.xls").string()));
    curve.button(CDlgCurveDisplay::kExcel)->click();
    EXPECT_TRUE(view.statusText().contains(QString::fromStdString(dir.file("values.xls").string())))
        << view.statusText().toStdString();
    EXPECT_TRUE(view.statusText().contains(QStringLiteral("not a regular file"))) << view.statusText().toStdString();
    EXPECT_FALSE(fifo.opened());

    // A nullopt answer acts as a cancelled file dialog, which writes nothing and leaves the error
    // line unchanged.
    dialogs.queueSaveFile(std::nullopt); // cancelled: the line stays
    curve.button(CDlgCurveDisplay::kExcel)->click();
    EXPECT_TRUE(view.statusText().contains(QStringLiteral("values.xls")));

    dialogs.queueOpenFile(QString::fromStdString(dir.file("absent.ccf").string()));
    curve.button(CDlgCurveDisplay::kLoad)->click();
    EXPECT_TRUE(view.statusText().startsWith(QStringLiteral("Cannot open ")));
    EXPECT_TRUE(view.statusText().contains(QStringLiteral("absent.ccf"))) << view.statusText().toStdString();

    dialogs.queueSaveFile(QString::fromStdString(dir.file("values2.xls").string()));
    curve.button(CDlgCurveDisplay::kExcel)->click();
    EXPECT_EQ(view.statusText(), QString());
    EXPECT_TRUE(std::filesystem::exists(dir.file("values2.xls")));
    // Every refusal above went only to the status line; the scripted service was never asked to
    // show a message box.
    EXPECT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), 0);
}

TEST(ControlAnchoring, RightEdgeControlsFollowButNotBelowTheInitialSize)
{
    QWidget parent;
    parent.resize(500, 300);
    auto* child = new QPushButton(&parent);
    child->setObjectName(QStringLiteral("1129"));
    child->setGeometry(400, 10, 80, 20);
    CControlPos pos;
    pos.SetParent(&parent);
    EXPECT_TRUE(pos.AddControl(QStringLiteral("1129"), CControlPos::kMoveRight));
    // No child carries this object name, so AddControl refuses it.
    EXPECT_FALSE(pos.AddControl(QStringLiteral("1121"), CControlPos::kMoveRight));
    const struct {
        int width;
        int left;
    } steps[] = {{600, 500}, {450, 400}, {300, 400}, {520, 420}};
    for (const auto& s : steps) {
        parent.resize(s.width, 300);
        pos.Reposition();
        EXPECT_EQ(child->geometry().left(), s.left) << s.width;
    }
}

} // namespace
} // namespace qm::viewer
