#pragma once
// Columns of the virtual grid: layout only (caption, width, alignment and the
// flags that the owner queries default to). Every change is reported to the
// collection, which makes the grid lay itself out again.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qm::viewer {

class CGridColumns;
class CVirtualGrid;

class CGridColumn {
public:
    static constexpr int kMinWidth = 0;
    static constexpr int kMaxWidth = 10000;

    // A column made on its own belongs to no collection.
    CGridColumn() = default;
    CGridColumn(const CGridColumn&) = delete;
    CGridColumn& operator=(const CGridColumn&) = delete;

    CGridColumns* GetCollection() const { return collection_; }

    const QString& GetCaption() const { return caption_; }
    void SetCaption(const QString& caption);

    int GetWidth() const { return width_; }
    // An invisible column takes no room anywhere.
    int GetVisibleWidth() const { return visible_ ? width_ : 0; }
    void SetWidth(int width);
    int GetMinWidth() const { return kMinWidth; }
    int GetMaxWidth() const { return kMaxWidth; }

    bool GetFixedSize() const { return fixedSize_; }
    void SetFixedSize(bool fixedSize);

    int GetTag() const { return tag_; }
    void SetTag(int tag);

    // 0 left, 1 right, 2 centre.
    int GetAlignment() const { return alignment_; }
    void SetAlignment(int alignment);

    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    bool GetMultiLine() const { return multiLine_; }
    void SetMultiLine(bool multiLine);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);

    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(int maxLength);

    const QString& GetTagText() const { return tagText_; }
    void SetTagText(const QString& text);

    // 0 none, 1 box, 2 radio, 3 space.
    int GetCheckKind() const { return checkKind_; }
    void SetCheckKind(int kind);

    bool GetTabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);

    bool GetVisible() const { return visible_; }
    void SetVisible(bool visible);

    const QStringList& GetPickList() const { return pickList_; }
    void SetPickList(const QStringList& list);

    bool GetCaptionWrap() const { return captionWrap_; }
    void SetCaptionWrap(bool wrap);

    int GetReserved1() const { return reserved1_; }
    int GetReserved2() const { return reserved2_; }

private:
    friend class CGridColumns;
    // sizeChange: 1 for width and visibility, 0 otherwise.
    void Changed(int sizeChange);

    CGridColumns* collection_ = nullptr;
    QString caption_;
    int width_ = 64;
    bool fixedSize_ = false;
    int tag_ = 0;
    int alignment_ = 0;
    bool readOnly_ = false;
    bool multiLine_ = false;
    bool wordWrap_ = false;
    int maxLength_ = 0;
    QString tagText_;
    int checkKind_ = 0;
    bool tabStop_ = true;
    bool visible_ = true;
    QStringList pickList_;
    bool captionWrap_ = true;
    int reserved1_ = 0;
    int reserved2_ = 0;
};

class CGridColumns {
public:
    explicit CGridColumns(CVirtualGrid* grid = nullptr) : grid_(grid) {}
    ~CGridColumns();
    CGridColumns(const CGridColumns&) = delete;
    CGridColumns& operator=(const CGridColumns&) = delete;

    CVirtualGrid* GetGrid() const { return grid_; }
    int GetCount() const { return static_cast<int>(columns_.size()); }
    // Throws std::invalid_argument outside 0 .. count - 1.
    CGridColumn* GetItem(int index) const;
    CGridColumn* operator[](int index) const { return GetItem(index); }
    // nullptr outside the range, for the geometry's tolerant walks.
    CGridColumn* Find(int index) const;

    CGridColumn* Add();
    // An index outside 0 .. count - 1 does nothing.
    void Delete(int index);
    void Update(CGridColumn* column);

private:
    std::vector<std::unique_ptr<CGridColumn>> columns_;
    CVirtualGrid* grid_;
};

} // namespace qm::viewer
