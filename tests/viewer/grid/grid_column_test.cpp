/*
 * Tests a grid column on its own and through a grid's column collection: its defaults, width
 * clamping, width when hidden, which setters lay an attached grid out again, out-of-range
 * indexing, deletion and the index AddColumn returns. Tests that count repaints use AttachedGrid
 * and call its view's Reset before each measured step, so the view's counters hold only that
 * step's invalidations. The other tests use a bare CVirtualGrid.
 */
#include "viewer/grid/grid_column.h"

#include "grid_test_view.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm::viewer {
namespace {

using test::AttachedGrid;

TEST(GridColumn, NewColumnHasTheDefaultsTheOwnerQueriesRelyOn)
{
    CGridColumn column;
    EXPECT_EQ(column.GetCollection(), nullptr);
    EXPECT_TRUE(column.GetCaption().isEmpty());
    EXPECT_EQ(column.GetWidth(), 64);
    EXPECT_EQ(column.GetAlignment(), 0);
    EXPECT_FALSE(column.GetReadOnly());
    EXPECT_FALSE(column.GetMultiLine());
    EXPECT_FALSE(column.GetWordWrap());
    EXPECT_EQ(column.GetMaxLength(), 0);
    EXPECT_EQ(column.GetCheckKind(), 0);
    EXPECT_TRUE(column.GetTabStop());
    EXPECT_TRUE(column.GetVisible());
    EXPECT_TRUE(column.GetCaptionWrap());
    EXPECT_FALSE(column.GetFixedSize());
    EXPECT_TRUE(column.GetPickList().isEmpty());
}

TEST(GridColumn, WidthIsClampedToItsLimits)
{
    struct Case {
        int set;
        int stored;
    };
    // Each pair is the value passed in and the value read back. 20000 is cut to 10000 (kMaxWidth,
    // as the AddColumn test confirms), -5 is raised to 0, and the two limits themselves pass
    // through unchanged.
    const Case cases[] = {{20000, 10000}, {-5, 0}, {10000, 10000}, {0, 0}, {50, 50}};
    for (const Case& c : cases) {
        CGridColumn column;
        column.SetWidth(c.set);
        EXPECT_EQ(column.GetWidth(), c.stored) << "SetWidth(" << c.set << ")";
    }
}

TEST(GridColumn, HiddenColumnTakesNoWidth)
{
    CGridColumn column;
    column.SetWidth(80);
    column.SetVisible(false);
    // Hiding keeps the stored width, so the column comes back at 80 when shown again. Only
    // GetVisibleWidth reports 0.
    EXPECT_EQ(column.GetWidth(), 80);
    EXPECT_EQ(column.GetVisibleWidth(), 0);
}

TEST(GridColumn, SettersLayOutTheGridOnlyOnARealChange)
{
    AttachedGrid g;
    CGridColumn* column = g.grid.GetColumns().Add();
    struct Case {
        const char* name;
        void (*apply)(CGridColumn&);
        bool repaints;
    };
    // The cases run in order on one column, so each starts from the state the one before left
    // behind. The width starts at the default 64 and becomes 70. In "clamped to same", -1 is
    // stored as 0, which is a change from 70, and -9 is also stored as 0. Turning read-only on
    // lays nothing out, but turning it off always does.
    const Case cases[] = {
        {"same width", [](CGridColumn& c) { c.SetWidth(64); }, false},
        {"new width", [](CGridColumn& c) { c.SetWidth(70); }, true},
        {"clamped to same", [](CGridColumn& c) { c.SetWidth(-1); c.SetWidth(-9); }, true},
        {"same caption", [](CGridColumn& c) { c.SetCaption(c.GetCaption()); }, false},
        {"new caption", [](CGridColumn& c) { c.SetCaption(c.GetCaption() + "x"); }, true},
        {"same alignment", [](CGridColumn& c) { c.SetAlignment(c.GetAlignment()); }, false},
        {"new alignment", [](CGridColumn& c) { c.SetAlignment(c.GetAlignment() + 1); }, true},
        {"same visibility", [](CGridColumn& c) { c.SetVisible(c.GetVisible()); }, false},
        {"new max length", [](CGridColumn& c) { c.SetMaxLength(c.GetMaxLength() + 1); }, true},
        {"read-only on", [](CGridColumn& c) { c.SetReadOnly(true); }, false},
        {"read-only off twice", [](CGridColumn& c) { c.SetReadOnly(false); }, true},
    };
    for (const Case& c : cases) {
        // Clears the counters so each case sees only what its own apply caused.
        g.view.Reset();
        c.apply(*column);
        EXPECT_EQ(g.view.invalidateAll > 0, c.repaints) << c.name;
    }
    // Clearing read-only lays out again even when it was already clear.
    g.view.Reset();
    column->SetReadOnly(false);
    EXPECT_GT(g.view.invalidateAll, 0);
}

TEST(GridColumns, IndexOutsideTheCollectionRaisesInvalidArgument)
{
    CVirtualGrid grid;
    grid.AddColumn("a", 10, 0);
    grid.AddColumn("b", 10, 0);
    for (int index : {-1, 2, 100}) {
        // Both the collection's GetItem and the grid's GetColumn shortcut check the index. With
        // two columns, 2 is the first index out of range.
        EXPECT_THROW(grid.GetColumns().GetItem(index), std::invalid_argument) << index;
        EXPECT_THROW(grid.GetColumn(index), std::invalid_argument) << index;
    }
    EXPECT_EQ(grid.GetColumn(1)->GetCaption(), "b");
}

TEST(GridColumns, DeleteOutsideTheRangeChangesNothing)
{
    AttachedGrid g;
    for (int i = 0; i < 3; ++i)
        g.grid.AddColumn(QString::number(i), 10 * (i + 1), 0);
    g.view.Reset();
    for (int index : {-1, 3, 7}) {
        // An out-of-range Delete is ignored: it does not throw, does not change the count and does
        // not repaint, unlike GetItem, which throws.
        g.grid.GetColumns().Delete(index);
        EXPECT_EQ(g.grid.GetColumns().GetCount(), 3) << index;
    }
    EXPECT_EQ(g.view.Repaints(), 0);

    // Deleting the middle column shifts column 2 down to index 1, and the header loses a section
    // too, keeping one leaf per column.
    g.grid.GetColumns().Delete(1);
    ASSERT_EQ(g.grid.GetColumns().GetCount(), 2);
    EXPECT_EQ(g.grid.GetColumn(0)->GetCaption(), "0");
    EXPECT_EQ(g.grid.GetColumn(1)->GetCaption(), "2");
    EXPECT_GT(g.view.invalidateAll, 0);
    EXPECT_EQ(g.grid.GetHeader().GetSections().GetCount(), 2);
}

TEST(GridColumns, AddColumnSetsCaptionWidthAlignmentAndReturnsItsIndex)
{
    CVirtualGrid grid;
    EXPECT_EQ(grid.AddColumn("Row", 40, 0), 0);
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(grid.AddColumn(QString::number(i), 50, 2), i);
    EXPECT_EQ(grid.GetColumns().GetCount(), 21);
    EXPECT_EQ(grid.GetColumn(0)->GetWidth(), 40);
    EXPECT_EQ(grid.GetColumn(20)->GetCaption(), "20");
    EXPECT_EQ(grid.GetColumn(20)->GetAlignment(), 2);
    EXPECT_EQ(grid.GetColumn(0)->GetCollection(), &grid.GetColumns());
    // AddColumn clamps the width the same way SetWidth does, so 50000 is stored as kMaxWidth while
    // the index still counts up to 21.
    EXPECT_EQ(grid.AddColumn("wide", 50000, 1), 21);
    EXPECT_EQ(grid.GetColumn(21)->GetWidth(), CGridColumn::kMaxWidth);
}

} // namespace
} // namespace qm::viewer
