/*
 * Tests the grid header's tree of sections and how it keeps in step with the columns. By default
 * the header holds one leaf section per column, placed side by side from the column widths. The
 * NestedHeader fixture turns synchronising off, builds a two-level tree by hand and only then adds
 * four columns. Leaves then take columns in depth-first order, and each parent spans its children.
 * Other tests cover index errors, captions set by the owner, the rebuild after every section is
 * deleted, and how leaves are trimmed when columns go away.
 */
#include "viewer/grid/grid_header.h"

#include "grid_test_view.h"
#include "viewer/grid/grid_geometry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm::viewer {
namespace {

using test::AttachedGrid;

// Collects the captions of the given collection's direct sections only; nested children are not
// visited.
QStringList LeafCaptions(const CGridHeaderSections& sections)
{
    QStringList out;
    for (int i = 0; i < sections.GetCount(); ++i)
        out << sections[i]->GetCaption();
    return out;
}

TEST(GridHeader, FollowsTheColumnsOneLeafPerColumn)
{
    AttachedGrid g;
    for (int i = 0; i < 3; ++i)
        g.grid.AddColumn(QString::number(i), 30 + 10 * i, 0);
    const CGridHeaderSections& top = g.grid.GetHeader().GetSections();
    ASSERT_EQ(top.GetCount(), 3);
    // The leaves are 30, 40 and 50 wide, placed side by side from x 0, and all sit in one 17-pixel
    // header row.
    const GridRect expected[] = {{0, 0, 30, 17}, {30, 0, 70, 17}, {70, 0, 120, 17}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(top[i]->GetColumnIndex(), i);
        EXPECT_EQ(top[i]->GetBoundsRect(), expected[i]) << i;
        EXPECT_TRUE(top[i]->IsLeaf());
    }
    EXPECT_EQ(g.grid.GetHeader().GetHeight(), 17);

    // Widths follow the columns; a hidden column's section shrinks to 0.
    g.grid.GetColumn(1)->SetVisible(false);
    EXPECT_EQ(top[1]->GetWidth(), 0);
    EXPECT_FALSE(top[1]->GetVisible());
    // Hidden column 1 takes no width, so column 2's section starts straight after column 0, at x
    // 30.
    EXPECT_EQ(top[2]->GetBoundsRect().left, 30);

    g.grid.GetColumns().Delete(2);
    g.grid.GetColumns().Delete(0);
    EXPECT_EQ(top.GetCount(), 1);
}

TEST(GridHeader, ColumnsAddedToExistingSectionsGetEmptyCaptions)
{
    CVirtualGrid grid;
    grid.AddColumn("a", 20, 0);
    grid.AddColumn("b", 20, 0);
    // Captions of sections are the owner's to set.
    EXPECT_EQ(LeafCaptions(grid.GetHeader().GetSections()), QStringList({"", ""}));
    grid.GetHeader().GetSections()[0]->SetCaption("A");
    grid.AddColumn("c", 20, 0);
    // Adding column c keeps the caption "A" set on section 0 and appends an empty leaf rather than
    // copying "c".
    EXPECT_EQ(LeafCaptions(grid.GetHeader().GetSections()), QStringList({"A", "", ""}));
}

TEST(GridHeader, RebuildFromColumnsTakesTheirCaptionsAndAlignment)
{
    CVirtualGrid grid;
    grid.AddColumn("a", 20, 1);
    grid.AddColumn("b", 20, 2);
    CGridHeaderSections& top = grid.GetHeader().GetSections();
    top.Delete(1);
    top.Delete(0);
    // With every section deleted, LayoutUpdate builds one leaf per column again, and this rebuild
    // copies each column's caption and alignment.
    grid.LayoutUpdate();
    ASSERT_EQ(top.GetCount(), 2);
    EXPECT_EQ(LeafCaptions(top), QStringList({"a", "b"}));
    EXPECT_EQ(top[1]->GetAlignment(), 2);

    // With copy-captions on, every rebuild copies them.
    grid.GetHeader().SetFullSynchronizing(true);
    // With full synchronising on, changing the column's caption alone is enough to update the
    // section; no explicit LayoutUpdate is needed.
    grid.GetColumn(0)->SetCaption("x");
    EXPECT_EQ(top[0]->GetCaption(), "x");
}

TEST(GridHeader, SectionIndexOutsideTheCollectionRaisesInvalidArgument)
{
    CVirtualGrid grid;
    grid.AddColumn("a", 20, 0);
    const CGridHeaderSections& top = grid.GetHeader().GetSections();
    for (int index : {-1, 1, 5})
        EXPECT_THROW(top.GetItem(index), std::invalid_argument) << index;
    // A leaf's child collection is empty, so even index 0 throws.
    EXPECT_THROW(top[0]->GetSections().GetItem(0), std::invalid_argument);
}

// "A" spans columns 0 and 1, "B" is column 2, "C" spans only column 3.
class NestedHeader : public ::testing::Test {
protected:
    // With automatic synchronising off, adding the four columns afterwards leaves the hand-built
    // tree in place rather than replacing it with one leaf per column.
    NestedHeader()
    {
        CGridHeader& header = g.grid.GetHeader();
        header.SetAutoSynchronize(false);
        header.SetSynchronized(false);
        CGridHeaderSections& top = header.GetSections();
        a = top.Add();
        a->SetCaption("A");
        a1 = a->GetSections().Add();
        a2 = a->GetSections().Add();
        b = top.Add();
        c = top.Add();
        c1 = c->GetSections().Add();
        const int widths[] = {10, 20, 30, 40};
        for (int w : widths)
            g.grid.AddColumn("", w, 0);
    }

    AttachedGrid g {300, 217};
    CGridHeaderSection* a = nullptr;
    CGridHeaderSection* a1 = nullptr;
    CGridHeaderSection* a2 = nullptr;
    CGridHeaderSection* b = nullptr;
    CGridHeaderSection* c = nullptr;
    CGridHeaderSection* c1 = nullptr;
};

TEST_F(NestedHeader, LeavesAreNumberedDepthFirstAndParentsSpanTheirChildren)
{
    struct Case {
        const char* name;
        CGridHeaderSection* section;
        int column;
        int level;
        int width;
        GridRect rect;
    };
    // Leaves take columns depth-first: a1 is 0, a2 is 1, b is 2 and c1 is 3. A parent reports its
    // last leaf's column, so A gives 1 and C gives 3, and it is as wide as its children together:
    // A is 10 + 20 = 30. Parents and their children each take one 17-pixel row. Leaf b has no
    // children and fills both rows, 0..34. The header's height of 34 pushes the cell area down to
    // match.
    const Case cases[] = {
        {"A", a, 1, 0, 30, {0, 0, 30, 17}},     {"a1", a1, 0, 1, 10, {0, 17, 10, 34}},
        {"a2", a2, 1, 1, 20, {10, 17, 30, 34}}, {"B", b, 2, 0, 30, {30, 0, 60, 34}},
        {"C", c, 3, 0, 40, {60, 0, 100, 17}},   {"c1", c1, 3, 1, 40, {60, 17, 100, 34}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.section->GetColumnIndex(), k.column) << k.name;
        EXPECT_EQ(k.section->GetLevel(), k.level) << k.name;
        EXPECT_EQ(k.section->GetWidth(), k.width) << k.name;
        EXPECT_EQ(k.section->GetBoundsRect(), k.rect) << k.name;
    }
    EXPECT_EQ(g.grid.GetHeader().GetHeight(), 34);
    EXPECT_EQ(CGridGeometry(g.grid).CellArea().top, 34);
    EXPECT_FALSE(g.grid.GetHeader().GetSynchronized());
}

TEST_F(NestedHeader, FindSectionByColumnAndLevel)
{
    CGridHeader& header = g.grid.GetHeader();
    EXPECT_EQ(header.FindSection(0, 0), a);
    EXPECT_EQ(header.FindSection(2, 0), b);
    EXPECT_EQ(header.FindSection(0, 1), a1);
    EXPECT_EQ(header.FindSection(2, 1), c1);
    // Level -1 searches the leaves: column 0 gives a1, and column 2 gives b, which has no
    // children.
    EXPECT_EQ(header.FindSection(0, -1), a1);
    EXPECT_EQ(header.FindSection(2, -1), b);
    // Column 4 is past the four columns, so no section is found.
    EXPECT_EQ(header.FindSection(4, 0), nullptr);
}

TEST_F(NestedHeader, VisibilityAndLastVisibleColumnFollowTheLeaves)
{
    g.grid.GetColumn(1)->SetVisible(false);
    EXPECT_TRUE(a->GetVisible());
    EXPECT_EQ(a->GetLastVisibleColumn(), 0);
    // With both leaves hidden, A becomes invisible and 0 wide, and GetLastVisibleColumn falls back
    // to A's own column index, 1.
    g.grid.GetColumn(0)->SetVisible(false);
    EXPECT_FALSE(a->GetVisible());
    EXPECT_EQ(a->GetLastVisibleColumn(), 1) << "no visible child: its own index";
    EXPECT_EQ(a->GetWidth(), 0);
}

TEST_F(NestedHeader, FixedColumnsKeepTheirScreenRectWhileOthersScroll)
{
    // Widening column 3 to 400 makes the columns 460 wide in a 300-pixel client, so a scroll of 25
    // is possible. Only column 0 is fixed, yet A contains it and counts as being in the fixed
    // columns, so A's screen rectangle equals its bounds. B's bounds are 30..60, shifted left 25
    // to 5..35.
    g.grid.GetColumn(3)->SetWidth(400);
    g.grid.SetFixedCount(1);
    g.grid.HorzScroll(GridScrollCode::ThumbPosition, 25);
    ASSERT_EQ(g.grid.HorzScrollBar().pos, 25);
    EXPECT_TRUE(a->IsInFixedColumns());
    EXPECT_FALSE(b->IsInFixedColumns());
    EXPECT_EQ(a->GetScreenRect(), a->GetBoundsRect());
    EXPECT_EQ(b->GetScreenRect(), (GridRect {5, 0, 35, 34}));
}

TEST_F(NestedHeader, SynchronisingTrimsLeavesPastTheLastColumn)
{
    CGridHeader& header = g.grid.GetHeader();
    // Turning automatic synchronising on makes the next column change trim the tree.
    header.SetAutoSynchronize(true);
    g.grid.GetColumns().Delete(3);
    // "C" lost its only child and, then a leaf past the columns, went too.
    ASSERT_EQ(header.GetSections().GetCount(), 2);
    EXPECT_EQ(header.GetSections()[1], b);
    // Trimming goes by leaf number: the last leaf goes, whichever column did.
    g.grid.GetColumns().Delete(0);
    ASSERT_EQ(header.GetSections().GetCount(), 1);
    // Deleting column 0 removes b, the last leaf, not a1. A keeps both children, now on the
    // remaining widths 20 and 30, so it is 50 wide. The header stays 34 high because A still has
    // two levels.
    EXPECT_EQ(a->GetSections().GetCount(), 2);
    EXPECT_EQ(a->GetWidth(), 50);
    EXPECT_EQ(header.GetHeight(), 34);
    // The new column gets a new top-level leaf with an empty caption. It sits after A at 50..65
    // and fills both header rows.
    g.grid.AddColumn("new", 15, 0);
    ASSERT_EQ(header.GetSections().GetCount(), 2);
    EXPECT_EQ(header.GetSections()[1]->GetColumnIndex(), 2);
    EXPECT_EQ(header.GetSections()[1]->GetCaption(), "");
    EXPECT_EQ(header.GetSections()[1]->GetBoundsRect(), (GridRect {50, 0, 65, 34}));
}

TEST(GridHeader, SectionsAddedByTheOwnerAreLaidOutAndKept)
{
    AttachedGrid g;
    g.grid.AddColumn("a", 30, 0);
    g.grid.AddColumn("b", 40, 0);
    CGridHeaderSections& top = g.grid.GetHeader().GetSections();
    // Group both columns under one caption: a parent over two new leaves.
    top.Delete(1);
    top.Delete(0);
    // Resets the counters so the check below sees only the invalidations caused by the owner's Add
    // calls.
    g.view.Reset();
    CGridHeaderSection* group = top.Add();
    group->SetCaption("Group");
    group->GetSections().Add();
    group->GetSections().Add();
    EXPECT_GT(g.view.invalidateAll, 0);
    ASSERT_EQ(top.GetCount(), 1);
    EXPECT_EQ(group->GetBoundsRect(), (GridRect {0, 0, 70, 17}));
    // The group spans 30 + 40 = 70, and its second child takes column 1's 30..70 on the second
    // row.
    EXPECT_EQ(group->GetSections()[1]->GetBoundsRect(), (GridRect {30, 17, 70, 34}));
    // A later column change keeps the grouping.
    g.grid.GetColumn(0)->SetWidth(35);
    ASSERT_EQ(top.GetCount(), 1);
    EXPECT_EQ(group->GetCaption(), "Group");
    // The group's width follows the changed column: 35 + 40 = 75.
    EXPECT_EQ(group->GetBoundsRect(), (GridRect {0, 0, 75, 17}));
}

TEST(GridHeaderSection, ResizingAParentPastTheColumnsMovesTheChangeToItsLastChild)
{
    CVirtualGrid grid;
    grid.GetHeader().SetAutoSynchronize(false);
    grid.GetHeader().SetSynchronized(false);
    CGridHeaderSection* parent = grid.GetHeader().GetSections().Add();
    CGridHeaderSection* first = parent->GetSections().Add();
    CGridHeaderSection* last = parent->GetSections().Add();
    ASSERT_EQ(parent->GetWidth(), 128) << "sections without columns use their own width";
    // The parent's extra 22 pixels all go to its last child: the first child stays at 64 and the
    // last becomes 64 + 22 = 86.
    parent->SetWidth(150);
    EXPECT_EQ(first->GetWidth(), 64);
    EXPECT_EQ(last->GetWidth(), 86);
    EXPECT_EQ(parent->GetWidth(), 150);
}

} // namespace
} // namespace qm::viewer
