#include "platform/qt/status_bar_panels.h"

#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

using qm::platform::StatusBarPanels;

TEST(StatusBarPanels, StartsWithTheDesignWidthsAndAHiddenGauge)
{
    StatusBarPanels bar;
    EXPECT_EQ(bar.panelWidth(0), 300);
    EXPECT_EQ(bar.panelWidth(1), 50);
    EXPECT_EQ(bar.panelWidth(2), 50);
    EXPECT_FALSE(bar.gaugeVisible());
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
    EXPECT_EQ(bar.panelWidth(5), 0);
    for (int i = 0; i < StatusBarPanels::kPanelCount; ++i)
        EXPECT_EQ(bar.panelText(i), "");
}

TEST(StatusBarPanels, ShowsTheGaugeOnlyOnDemand)
{
    StatusBarPanels bar;
    bar.show();
    EXPECT_FALSE(bar.gauge()->isVisible());
    bar.setGaugeVisible(true);
    bar.gauge()->setRange(0, 10);
    bar.gauge()->setValue(4);
    EXPECT_TRUE(bar.gauge()->isVisible());
    EXPECT_TRUE(bar.gaugeVisible());
    bar.setGaugeVisible(false);
    EXPECT_FALSE(bar.gauge()->isVisible());
}

TEST(StatusBarPanels, SetsPanelWidths)
{
    StatusBarPanels bar;
    bar.setPanelWidth(0, 341);
    bar.setPanelWidth(1, 341);
    EXPECT_EQ(bar.panelWidth(0), 341);
    EXPECT_EQ(bar.panelWidth(1), 341);
    bar.setPanelWidth(1, -4); // ignored
    EXPECT_EQ(bar.panelWidth(1), 341);
}

} // namespace
