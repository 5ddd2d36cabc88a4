/*
 * Keeps the header's tree of sections: each section owns a child collection, and each collection
 * points back to its header and owning section. Leaves get consecutive column indices in
 * depth-first order, and each parent takes the index of its last leaf. SynchronizeSections numbers
 * and lays out the sections, adds or trims them to match the column count, copies widths from the
 * columns (plus captions and alignment in full mode), and lays them out again. While it runs,
 * rebuilding_ keeps Add from calling SectionsChanged.
 */
#include "viewer/grid/grid_header.h"

#include "viewer/grid/grid_column.h"
#include "viewer/grid/virtual_grid.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qm::viewer {

namespace {

const CGridColumns* ColumnsOf(const CVirtualGrid* grid)
{
    // Null without a grid, so sections of a detached header fall back to their own stored widths.
    return grid ? &grid->GetColumns() : nullptr;
}

} // namespace

// ---- section ---------------------------------------------------------------

CGridHeaderSection::CGridHeaderSection(CGridHeaderSections* collection)
    : collection_(collection)
{
    // The child collection uses the same header as the collection holding this section, or none
    // when there is no collection.
    children_ = std::make_unique<CGridHeaderSections>(collection ? collection->GetHeader() : nullptr, this);
}

CGridHeaderSection::~CGridHeaderSection() = default;

CGridHeader* CGridHeaderSection::GetHeader() const
{
    return collection_ ? collection_->GetHeader() : nullptr;
}

CVirtualGrid* CGridHeaderSection::GetGrid() const
{
    CGridHeader* header = GetHeader();
    return header ? header->GetGrid() : nullptr;
}

CGridHeaderSection* CGridHeaderSection::GetParent() const
{
    return collection_ ? collection_->GetOwnerSection() : nullptr;
}

void CGridHeaderSection::SetCaption(const QString& caption)
{
    if (caption_ != caption)
        caption_ = caption;
}

bool CGridHeaderSection::IsLeaf() const
{
    return children_->GetCount() == 0;
}

int CGridHeaderSection::GetWidth() const
{
    // A parent's width is the sum of its children, recursively down to the leaves.
    if (!IsLeaf())
        return children_->GetWidth();
    const CGridColumns* columns = ColumnsOf(GetGrid());
    // A leaf follows its column's visible width; width_ counts only when no column matches, such
    // as past the last column.
    if (const CGridColumn* column = columns ? columns->Find(columnIndex_) : nullptr)
        return column->GetVisibleWidth();
    return width_;
}

void CGridHeaderSection::SetWidth(int width)
{
    const CGridColumns* columns = ColumnsOf(GetGrid());
    const int lastColumn = columns ? columns->GetCount() - 1 : -1;
    CGridHeaderSection* section = this;
    // A parent past the last column passes the change down to its last child. Example: a 150 px
    // parent whose last child is 50 px, set to 180, gives delta 30 and a child width of 80.
    // Otherwise the width is stored on the section reached.
    while (!section->IsLeaf() && section->columnIndex_ > lastColumn) {
        const int delta = width - section->GetWidth();
        CGridHeaderSections& kids = *section->children_;
        section = kids.GetItem(kids.GetCount() - 1);
        width = section->GetWidth() + delta;
    }
    section->width_ = width;
}

int CGridHeaderSection::GetLevel() const
{
    int level = 0;
    // The level counts ancestors, so top-level sections are level 0.
    for (const CGridHeaderSection* p = GetParent(); p; p = p->GetParent())
        ++level;
    return level;
}

bool CGridHeaderSection::GetVisible() const
{
    if (!IsLeaf()) {
        for (int i = 0; i < children_->GetCount(); ++i)
            if (children_->GetItem(i)->GetVisible())
                return true;
        return false;
    }
    const CGridColumns* columns = ColumnsOf(GetGrid());
    const CGridColumn* column = columns ? columns->Find(columnIndex_) : nullptr;
    // A leaf with no matching column counts as visible.
    return column ? column->GetVisible() : true;
}

int CGridHeaderSection::GetFirstColumnIndex() const
{
    const CGridHeaderSection* s = this;
    // Follows first children down to the leftmost leaf.
    while (!s->IsLeaf())
        s = s->children_->GetItem(0);
    return s->columnIndex_;
}

int CGridHeaderSection::GetLastVisibleColumn() const
{
    const CGridHeaderSection* s = this;
    // Descends into the rightmost visible child at each level. If none is visible it stops at that
    // parent, whose index NumberLeaves set to its last leaf's index.
    while (!s->IsLeaf()) {
        const CGridHeaderSection* next = nullptr;
        for (int i = s->children_->GetCount() - 1; i >= 0 && !next; --i)
            if (s->children_->GetItem(i)->GetVisible())
                next = s->children_->GetItem(i);
        if (!next)
            break;
        s = next;
    }
    return s->columnIndex_;
}

bool CGridHeaderSection::IsInFixedColumns() const
{
    const CVirtualGrid* grid = GetGrid();
    // A section is fixed when its first leaf's column lies among the grid's fixed columns; without
    // a grid it is not fixed.
    return grid && GetFirstColumnIndex() < grid->GetFixed().GetCount();
}

GridRect CGridHeaderSection::GetScreenRect() const
{
    const CVirtualGrid* grid = GetGrid();
    if (!grid)
        return {};
    // LaySections stores bounds_ unscrolled; non-fixed sections move left by the horizontal
    // position, as in ColumnRect.
    GridRect r = bounds_;
    if (!IsInFixedColumns()) {
        const int shift = grid->HorzScrollBar().pos;
        r.left -= shift;
        r.right -= shift;
    }
    return r;
}

// ---- section collection ----------------------------------------------------

CGridHeaderSections::~CGridHeaderSections()
{
    while (!sections_.empty())
        sections_.pop_back(); // last first
}

CGridHeaderSection* CGridHeaderSections::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw std::invalid_argument("header section index " + std::to_string(index) + " out of range");
    return sections_[static_cast<std::size_t>(index)].get();
}

CGridHeaderSection* CGridHeaderSections::Add()
{
    sections_.push_back(std::make_unique<CGridHeaderSection>(this));
    CGridHeaderSection* added = sections_.back().get();
    // Skipped during SynchronizeSections, which lays out the sections itself when it finishes.
    if (header_ && !header_->Rebuilding())
        header_->SectionsChanged();
    return added;
}

void CGridHeaderSections::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // The vector owns the section, so erasing it destroys the section and its whole subtree.
    sections_.erase(sections_.begin() + index);
}

int CGridHeaderSections::GetWidth() const
{
    int width = 0;
    for (const auto& s : sections_)
        width += s->GetWidth();
    return width;
}

int CGridHeaderSections::GetMaxLevel() const
{
    int level = 0;
    for (const auto& s : sections_) {
        // An empty child collection yields 0, so a leaf contributes only its own level.
        level = std::max(level, s->GetLevel());
        level = std::max(level, s->GetSections().GetMaxLevel());
    }
    return level;
}

// ---- header ----------------------------------------------------------------

CGridHeader::CGridHeader(CVirtualGrid* grid)
    : grid_(grid), sections_(std::make_unique<CGridHeaderSections>(this, nullptr)),
      color_(QColor(240, 240, 240))
{
}

CGridHeader::~CGridHeader() = default;

void CGridHeader::SetSectionHeight(int height)
{
    // Negative heights become 0; an unchanged height triggers no layout.
    height = std::max(height, 0);
    if (sectionHeight_ == height)
        return;
    sectionHeight_ = height;
    if (grid_)
        grid_->LayoutUpdate();
}

int CGridHeader::GetHeight() const
{
    // Example: sections nested one level deep (max level 1) at 17 px give a 34 px header.
    return (GetMaxLevel() + 1) * sectionHeight_;
}

void CGridHeader::NumberLeaves(CGridHeaderSections& sections, int& next)
{
    for (int i = 0; i < sections.GetCount(); ++i) {
        CGridHeaderSection* s = sections.GetItem(i);
        if (s->IsLeaf()) {
            // Leaves are numbered left to right across the whole tree, because next is shared
            // through the recursion.
            s->columnIndex_ = next++;
        } else {
            NumberLeaves(*s->children_, next);
            // Runs after the children are numbered, so the parent gets its last leaf's index.
            s->columnIndex_ = s->children_->GetItem(s->children_->GetCount() - 1)->columnIndex_;
        }
    }
}

void CGridHeader::LaySections(CGridHeaderSections& sections, GridRect rect, int sectionHeight)
{
    int x = rect.left;
    for (int i = 0; i < sections.GetCount(); ++i) {
        CGridHeaderSection* s = sections.GetItem(i);
        const int width = s->GetWidth();
        // Sections sit side by side. A leaf fills the whole remaining height, so leaves under
        // shallow parents reach the header bottom.
        s->bounds_ = {x, rect.top, x + width, rect.bottom};
        if (!s->IsLeaf()) {
            // A parent takes one section height, and its children are laid out in the band below
            // it.
            s->bounds_.bottom = std::min(rect.bottom, rect.top + sectionHeight);
            LaySections(*s->children_, {x, s->bounds_.bottom, x + width, rect.bottom}, sectionHeight);
        }
        x += width;
    }
}

void CGridHeader::TrimLeaves(CGridHeaderSections& sections, int lastColumn)
{
    // Runs right to left, so deleting index i leaves the unvisited lower indices in place.
    for (int i = sections.GetCount() - 1; i >= 0; --i) {
        CGridHeaderSection* s = sections.GetItem(i);
        if (!s->IsLeaf()) {
            TrimLeaves(*s->children_, lastColumn);
            if (!s->IsLeaf())
                continue;
        }
        // A leaf, or a section whose children are all gone.
        if (s->columnIndex_ > lastColumn)
            sections.Delete(i);
    }
}

void CGridHeader::CopyFromColumns(CGridHeaderSections& sections)
{
    const CGridColumns* columns = ColumnsOf(grid_);
    for (int i = sections.GetCount() - 1; i >= 0; --i) {
        CGridHeaderSection* s = sections.GetItem(i);
        if (!s->IsLeaf()) {
            CopyFromColumns(*s->children_);
            continue;
        }
        const CGridColumn* column = columns ? columns->Find(s->columnIndex_) : nullptr;
        // A leaf with no matching column keeps its stored width.
        if (!column)
            continue;
        s->width_ = column->GetVisibleWidth();
        // Widths are always copied; captions and alignment only in full synchronizing mode.
        if (fullSynchronizing_) {
            s->caption_ = column->GetCaption();
            s->alignment_ = column->GetAlignment();
        }
    }
}

void CGridHeader::UpdateSections()
{
    int next = 0;
    NumberLeaves(*sections_, next);
    GridRect rect = grid_ ? grid_->ClientRect() : GridRect {};
    const CGridColumns* columns = ColumnsOf(grid_);
    int total = 0;
    for (int i = 0; columns && i < columns->GetCount(); ++i)
        total += columns->GetItem(i)->GetVisibleWidth();
    // The laid-out width is the columns' total visible width, not the sum of the sections.
    rect.right = rect.left + total;
    rect.bottom = rect.top + GetHeight();
    LaySections(*sections_, rect, sectionHeight_);
}

void CGridHeader::SynchronizeSections()
{
    // Numbering first makes the last section's column index current for the comparison below.
    UpdateSections();
    const CGridColumns* columns = ColumnsOf(grid_);
    const int count = columns ? columns->GetCount() : 0;
    const int lastColumn = count - 1;
    rebuilding_ = true;
    // An empty header gets one top-level section per column, with that column's caption and
    // alignment.
    if (sections_->GetCount() == 0) {
        for (int i = 0; i < count; ++i) {
            CGridHeaderSection* s = sections_->Add();
            s->caption_ = columns->GetItem(i)->GetCaption();
            s->alignment_ = columns->GetItem(i)->GetAlignment();
        }
    } else {
        // A top-level section's index is its last leaf's index, so this is the highest numbered
        // column. Missing columns get plain new sections; surplus leaves are trimmed.
        const int lastIndex = sections_->GetItem(sections_->GetCount() - 1)->columnIndex_;
        if (lastIndex < lastColumn) {
            for (int i = lastIndex + 1; i <= lastColumn; ++i)
                sections_->Add();
        } else if (lastIndex > lastColumn) {
            TrimLeaves(*sections_, lastColumn);
        }
    }
    rebuilding_ = false;
    // Renumbers after the adds or deletes, so CopyFromColumns matches each leaf to its column,
    // then lays out once more.
    UpdateSections();
    CopyFromColumns(*sections_);
    UpdateSections();
}

void CGridHeader::LayoutUpdate()
{
    // Without auto-synchronize the mark is cleared afterwards, so only the first update after
    // SetSynchronized(true) rebuilds.
    if (synchronized_ || autoSynchronize_)
        SynchronizeSections();
    else
        UpdateSections();
    if (!autoSynchronize_)
        synchronized_ = false;
}

void CGridHeader::SectionsChanged()
{
    // Lay out only: a rebuild here would trim a section the owner is still
    // filling with children.
    UpdateSections();
    if (grid_)
        grid_->UpdateAll();
}

namespace {

CGridHeaderSection* FindIn(const CGridHeaderSections& sections, int column, int level)
{
    for (int i = 0; i < sections.GetCount(); ++i) {
        CGridHeaderSection* s = sections.GetItem(i);
        // Level -1 matches any leaf; otherwise the depth must match. A matching section is
        // returned before its children are searched.
        const bool levelMatches = level < 0 ? s->IsLeaf() : s->GetLevel() == level;
        if (levelMatches && s->GetColumnIndex() >= column)
            return s;
        if (CGridHeaderSection* found = FindIn(s->GetSections(), column, level))
            return found;
    }
    return nullptr;
}

} // namespace

CGridHeaderSection* CGridHeader::FindSection(int column, int level) const
{
    return FindIn(*sections_, column, level);
}

} // namespace qm::viewer
