/*
 * Tests StatusBarPanels, a bar of three text panels plus a progress gauge. The panels start 300
 * and 50 wide with the last taking what remains, each panel keeps its own text, and indexes
 * outside 0..2 are ignored. The gauge stays hidden until asked for. Layout is read from the real
 * labels under the child named "StatusBar1", after the bar has been shown and its pending events
 * processed.
 */
#include "platform/qt/status_bar_panels.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

using qm::platform::StatusBarPanels;

// The three panels as they are laid out, left to right.
QList<QLabel*> shownPanels(StatusBarPanels& bar, int width)
{
    // The height is fixed at 40; only the width decides how much room is left for the last panel.
    bar.resize(width, 40);
    bar.show();
    // Lets the pending layout run, so the labels have their final geometry before it is read.
    QCoreApplication::processEvents();
    // Only labels under the panel container are collected, so the gauge, a QProgressBar, is never
    // among them.
    return bar.findChild<QWidget*>(QStringLiteral("StatusBar1"))->findChildren<QLabel*>();
}

TEST(StatusBarPanels, StartsWithTheDesignWidthsAndAHiddenGauge)
{
    StatusBarPanels bar;
    const QList<QLabel*> panels = shownPanels(bar, 800);
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0]->width(), 300);
    EXPECT_EQ(panels[1]->width(), 50);
    // At least 50 rather than exactly, because the last panel stretches over the rest of the
    // 800-pixel bar.
    EXPECT_GE(panels[2]->width(), 50);
    // panelWidth reports the design width, not one measured from the screen.
    EXPECT_EQ(bar.panelWidth(0), 300);
    EXPECT_FALSE(bar.gauge()->isVisible());
    for (int i = 0; i < StatusBarPanels::kPanelCount; ++i)
        EXPECT_EQ(bar.panelText(i), "");
}

TEST(StatusBarPanels, KeepsEachPanelsTextApart)
{
    StatusBarPanels bar;
    bar.setPanelText(0, "USB On Line");
    bar.setPanelText(1, "Parity Fail");
    bar.setPanelText(2, "12.5 s");
    EXPECT_EQ(bar.panelText(0), "USB On Line");
    EXPECT_EQ(bar.panelText(1), "Parity Fail");
    EXPECT_EQ(bar.panelText(2), "12.5 s");
    bar.setPanelText(1, "");
    EXPECT_EQ(bar.panelText(0), "USB On Line");
    EXPECT_EQ(bar.panelText(1), "");
}

TEST(StatusBarPanels, IgnoresPanelsOutsideTheBar)
{
    StatusBarPanels bar;
    bar.setPanelText(3, "x");
    bar.setPanelText(-1, "x");
    bar.setPanelWidth(5, 99);
    EXPECT_EQ(bar.panelText(3), "");
    EXPECT_EQ(bar.panelText(-1), "");
    // A width read for a panel that does not exist is 0.
    EXPECT_EQ(bar.panelWidth(5), 0);
    for (int i = 0; i < StatusBarPanels::kPanelCount; ++i)
        EXPECT_EQ(bar.panelText(i), "");
}

TEST(StatusBarPanels, ShowsTheGaugeOnlyOnDemand)
{
    StatusBarPanels bar;
    bar.show();
    // Showing the bar does not show the gauge with it.
    EXPECT_FALSE(bar.gauge()->isVisible());
    bar.setGaugeVisible(true);
    bar.gauge()->setRange(0, 10);
    bar.gauge()->setValue(4);
    EXPECT_TRUE(bar.gauge()->isVisible());
    EXPECT_TRUE(bar.gaugeVisible());
    bar.setGaugeVisible(false);
    EXPECT_FALSE(bar.gauge()->isVisible());
}

TEST(StatusBarPanels, PanelsTakeTheirWidthsOnTheScreenAndTheLastOneTheRest)
{
    StatusBarPanels bar;
    bar.setPanelWidth(0, 341);
    bar.setPanelWidth(1, 200);
    // A negative width is dropped, so panel 1 keeps its 200.
    bar.setPanelWidth(1, -4); // ignored
    const QList<QLabel*> panels = shownPanels(bar, 1000);
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0]->x(), 0);
    EXPECT_EQ(panels[0]->width(), 341);
    EXPECT_EQ(panels[1]->width(), 200);
    // Strictly less, so adjacent panels never overlap.
    EXPECT_LT(panels[0]->geometry().right(), panels[1]->x());
    EXPECT_LT(panels[1]->geometry().right(), panels[2]->x());
    // The last panel reaches the bar's right edge; at a width of 1000 its right() is 999.
    EXPECT_EQ(panels[2]->geometry().right(), bar.width() - 1);
    // A width set while shown moves the panels at once.
    bar.setPanelWidth(0, 120);
    // The move lands only once the queued layout event has been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(panels[0]->width(), 120);
    EXPECT_EQ(panels[2]->geometry().right(), bar.width() - 1);
}

} // namespace
