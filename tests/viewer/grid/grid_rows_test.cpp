/*
 * Checks the row-count and fixed-column limits of CVirtualGrid. GridMaxRowCount gives the largest
 * row count for a row height. Both SetRowCount and SetRowCountNoUpdate clamp to the range from
 * zero to that limit. Only SetRowCount repaints and moves the scroll bars; the other waits for the
 * next UpdateAll and may be called from another thread while updates run. A height change
 * re-clamps the current count. The fixed-column count is clamped to the last column index.
 */
#include "viewer/grid/grid_rows.h"

#include "grid_test_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qm::viewer {
namespace {

using test::AttachedGrid;

// All zero and negative heights share one limit. For height 20 the limit times the height is
// 2147483600, just under INT32_MAX.
TEST(GridRows, LargestRowCountDependsOnTheRowHeight)
{
    struct Case {
        std::int32_t height;
        std::int32_t largest;
    };
    const Case cases[] = {
        {20, 107374180}, {0, 2147483645}, {-3, 2147483645}, {1, 2147483643}, {17, 126322565},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridMaxRowCount(c.height), c.largest) << "height " << c.height;
}

// Each case runs once through the updating setter and once through the quiet one. Both must store
// the same clamped value: negative counts become 0 and too-large counts become the limit for the
// height.
TEST(GridRows, CountIsClampedToZeroAndTheLargest)
{
    struct Case {
        std::int32_t height;
        std::int32_t set;
        std::int32_t stored;
    };
    const Case cases[] = {
        {20, -1, 0}, {20, 5, 5}, {20, 107374181, 107374180}, {20, INT32_MAX, 107374180},
        {0, INT32_MAX, 2147483645}, {17, 1, 1},
    };
    for (const Case& c : cases) {
        CVirtualGrid grid;
        grid.SetRowHeight(c.height);
        grid.SetRowCount(c.set);
        EXPECT_EQ(grid.GetRowCount(), c.stored) << "height " << c.height << " count " << c.set;
        CVirtualGrid quiet;
        quiet.SetRowHeight(c.height);
        quiet.SetRowCountNoUpdate(c.set);
        EXPECT_EQ(quiet.GetRowCount(), c.stored) << "no update, height " << c.height << " count " << c.set;
    }
}

// The quiet setter stores 500 rows without repainting or touching the scroll bars. The next
// UpdateAll sets the vertical maximum to 499, one less than the count.
TEST(GridRows, CountWithoutUpdateNeverRepaints)
{
    AttachedGrid g;
    g.grid.AddColumn("a", 50, 0);
    g.view.Reset();
    g.grid.SetRowCountNoUpdate(500);
    EXPECT_EQ(g.grid.GetRowCount(), 500);
    EXPECT_EQ(g.view.Repaints(), 0);
    EXPECT_EQ(g.view.scrollBarsChanged, 0);
    EXPECT_EQ(g.grid.VertScrollBar().max, 0) << "bars follow only at the next update";
    g.grid.UpdateAll();
    EXPECT_EQ(g.grid.VertScrollBar().max, 499);
}

// A second thread raises the count to 20000 through the quiet setter while this thread keeps
// calling UpdateAll. A final update after the join must see the last count and a maximum of 19999.
TEST(GridRows, CountWithoutUpdateMayComeFromAnotherThread)
{
    // The stream threads grow the count while the window thread updates.
    AttachedGrid g;
    g.grid.AddColumn("a", 50, 0);
    g.grid.SetRowHeight(20);
    std::atomic<bool> done {false};
    std::thread writer([&] {
        for (std::int32_t n = 1; n <= 20000; ++n)
            g.grid.SetRowCountNoUpdate(n);
        done = true;
    });
    while (!done)
        g.grid.UpdateAll();
    writer.join();
    g.grid.UpdateAll();
    EXPECT_EQ(g.grid.GetRowCount(), 20000);
    EXPECT_EQ(g.grid.VertScrollBar().max, 19999);
}

// Only a changed count triggers a full invalidate, so setting 3 again leaves the counter at 1.
TEST(GridRows, ChangedCountUpdatesTheGridAndTheSameCountDoesNot)
{
    AttachedGrid g;
    g.grid.SetRowCount(3);
    EXPECT_EQ(g.view.invalidateAll, 1);
    g.grid.SetRowCount(3);
    EXPECT_EQ(g.view.invalidateAll, 1);
}

// The default height is 17. Setting 17 again repaints nothing, and -4 is stored as 0 with one full
// invalidate.
TEST(GridRows, HeightChanges)
{
    AttachedGrid g;
    EXPECT_EQ(g.grid.GetRowHeight(), 17);
    g.grid.SetRowHeight(17);
    EXPECT_EQ(g.view.Repaints(), 0) << "unchanged height repaints nothing";
    g.grid.SetRowHeight(-4);
    EXPECT_EQ(g.grid.GetRowHeight(), 0);
    EXPECT_EQ(g.view.invalidateAll, 1);

    // A count above the largest for the new height is clamped.
    g.grid.SetRowHeight(1);
    g.grid.SetRowCount(200000000);
    ASSERT_EQ(g.grid.GetRowCount(), 200000000);
    // At height 20, the 200000000 rows allowed at height 1 drop to that height's limit of
    // 107374180.
    g.grid.SetRowHeight(20);
    EXPECT_EQ(g.grid.GetRowCount(), 107374180);
}

TEST(GridFixed, CountIsClampedToTheLastColumnIndex)
{
    struct Case {
        int columns;
        int set;
        int stored;
    };
    // Three columns allow at most index 2; zero or one column allow only 0, and negative counts
    // become 0.
    const Case cases[] = {{3, 5, 2}, {0, 5, 0}, {3, -1, 0}, {3, 3, 2}, {3, 1, 1}, {1, 1, 0}};
    for (const Case& c : cases) {
        CVirtualGrid grid;
        for (int i = 0; i < c.columns; ++i)
            grid.AddColumn("c", 30, 0);
        grid.SetFixedCount(c.set);
        EXPECT_EQ(grid.GetFixedCount(), c.stored) << c.columns << " columns, SetFixedCount(" << c.set << ")";
    }
}

// Three columns of 200 give a horizontal maximum of 600. Fixing the first removes its 200 from the
// maximum and from the page. Setting the same fixed count again does not invalidate.
TEST(GridFixed, ChangeUpdatesScrollBarsAndRepaints)
{
    AttachedGrid g;
    for (int i = 0; i < 3; ++i)
        g.grid.AddColumn("c", 200, 0);
    ASSERT_EQ(g.grid.HorzScrollBar().max, 600);
    g.view.Reset();
    g.grid.SetFixedCount(1);
    EXPECT_EQ(g.grid.HorzScrollBar().max, 400);
    EXPECT_EQ(g.grid.HorzScrollBar().page, 100);
    EXPECT_EQ(g.view.invalidateAll, 1);
    g.grid.SetFixedCount(1);
    EXPECT_EQ(g.view.invalidateAll, 1);
}

} // namespace
} // namespace qm::viewer
