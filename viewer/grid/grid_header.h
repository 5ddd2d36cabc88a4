#pragma once
// The grid's header: nested caption sections over the columns. A section with
// children spans them; a leaf stands for one column. The header can rebuild
// its sections from the columns and lays them out into rectangles.
#include "viewer/grid/grid_types.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>
#include <vector>

namespace qm::viewer {

class CGridHeader;
class CGridHeaderSections;
class CVirtualGrid;

class CGridHeaderSection {
public:
    explicit CGridHeaderSection(CGridHeaderSections* collection);
    ~CGridHeaderSection();
    CGridHeaderSection(const CGridHeaderSection&) = delete;
    CGridHeaderSection& operator=(const CGridHeaderSection&) = delete;

    CGridHeaderSections& GetSections() { return *children_; }
    const CGridHeaderSections& GetSections() const { return *children_; }
    CGridHeaderSections* GetCollection() const { return collection_; }
    CGridHeader* GetHeader() const;
    CVirtualGrid* GetGrid() const;
    CGridHeaderSection* GetParent() const;

    const QString& GetCaption() const { return caption_; }
    // Stores only; the next paint shows it.
    void SetCaption(const QString& caption);
    int GetAlignment() const { return alignment_; }
    void SetAlignment(int alignment) { alignment_ = alignment; }
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap) { wordWrap_ = wrap; }

    int GetColumnIndex() const { return columnIndex_; }
    const GridRect& GetBoundsRect() const { return bounds_; }

    bool IsLeaf() const;
    // Sum of the children, or the matching column's visible width, or the
    // section's own width while no column matches.
    int GetWidth() const;
    // Resizing: a parent past the last column hands the change to its last
    // child; the width is stored without notifying.
    void SetWidth(int width);
    int GetLevel() const;
    bool GetVisible() const;
    int GetFirstColumnIndex() const;
    int GetLastVisibleColumn() const;
    bool IsInFixedColumns() const;
    // Laid-out rectangle moved by the horizontal scroll unless fixed; empty
    // when the section belongs to no grid.
    GridRect GetScreenRect() const;

private:
    friend class CGridHeader;
    friend class CGridHeaderSections;

    std::unique_ptr<CGridHeaderSections> children_;
    CGridHeaderSections* collection_;
    QString caption_;
    int width_ = 64;
    int alignment_ = 0;
    bool wordWrap_ = false;
    GridRect bounds_;
    int columnIndex_ = 0;
};

class CGridHeaderSections {
public:
    CGridHeaderSections(CGridHeader* header, CGridHeaderSection* parent)
        : header_(header), parent_(parent) {}
    ~CGridHeaderSections();
    CGridHeaderSections(const CGridHeaderSections&) = delete;
    CGridHeaderSections& operator=(const CGridHeaderSections&) = delete;

    CGridHeader* GetHeader() const { return header_; }
    CGridHeaderSection* GetOwnerSection() const { return parent_; }
    int GetCount() const { return static_cast<int>(sections_.size()); }
    // Throws std::invalid_argument outside 0 .. count - 1.
    CGridHeaderSection* GetItem(int index) const;
    CGridHeaderSection* operator[](int index) const { return GetItem(index); }

    // Appends a section; on a header that belongs to a grid the header lays
    // out again and the grid updates.
    CGridHeaderSection* Add();
    // Out of range: nothing.
    void Delete(int index);
    // Sum of the sections' widths.
    int GetWidth() const;
    int GetMaxLevel() const;

private:
    friend class CGridHeader;
    CGridHeader* header_;
    CGridHeaderSection* parent_;
    std::vector<std::unique_ptr<CGridHeaderSection>> sections_;
};

class CGridHeader {
public:
    explicit CGridHeader(CVirtualGrid* grid = nullptr);
    ~CGridHeader();
    CGridHeader(const CGridHeader&) = delete;
    CGridHeader& operator=(const CGridHeader&) = delete;

    CVirtualGrid* GetGrid() const { return grid_; }
    CGridHeaderSections& GetSections() { return *sections_; }
    const CGridHeaderSections& GetSections() const { return *sections_; }

    int GetSectionHeight() const { return sectionHeight_; }
    void SetSectionHeight(int height);
    // (deepest nesting level + 1) x section height.
    int GetHeight() const;
    int GetMaxLevel() const { return sections_->GetMaxLevel(); }

    bool GetSynchronized() const { return synchronized_; }
    void SetSynchronized(bool on) { synchronized_ = on; }
    bool GetAutoSynchronize() const { return autoSynchronize_; }
    void SetAutoSynchronize(bool on) { autoSynchronize_ = on; }
    bool GetFullSynchronizing() const { return fullSynchronizing_; }
    void SetFullSynchronizing(bool on) { fullSynchronizing_ = on; }
    const QColor& GetColor() const { return color_; }
    void SetColor(const QColor& c) { color_ = c; }
    bool GetGridColor() const { return gridColor_; }
    const QFont& GetFont() const { return font_; }
    void SetFont(const QFont& font) { font_ = font; }
    bool GetFlat() const { return flat_; }

    // Numbers the leaves and lays every section into its rectangle.
    void UpdateSections();
    // Rebuilds the sections from the columns (adds, trims, copies widths).
    void SynchronizeSections();
    // Header-side half of the grid's layout update.
    void LayoutUpdate();

    // Depth first: the first section whose column index is at least column
    // and whose level is level (-1: the first such leaf); nullptr if none.
    CGridHeaderSection* FindSection(int column, int level) const;

    // Called by a section collection when a section was added.
    void SectionsChanged();

    // Collections that the rebuild edits without re-entering the update.
    bool Rebuilding() const { return rebuilding_; }

private:
    static void NumberLeaves(CGridHeaderSections& sections, int& next);
    static void LaySections(CGridHeaderSections& sections, GridRect rect, int sectionHeight);
    static void TrimLeaves(CGridHeaderSections& sections, int lastColumn);
    void CopyFromColumns(CGridHeaderSections& sections);

    CVirtualGrid* grid_;
    std::unique_ptr<CGridHeaderSections> sections_;
    int sectionHeight_ = 17;
    bool synchronized_ = true;
    bool autoSynchronize_ = true;
    bool fullSynchronizing_ = false;
    QColor color_;
    bool gridColor_ = false;
    QFont font_;
    bool flat_ = true;
    bool rebuilding_ = false;
};

} // namespace qm::viewer
