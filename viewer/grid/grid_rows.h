#pragma once
// Row model and leading fixed columns of the virtual grid. The grid stores no
// rows: only their count and common height.
#include <QColor>
#include <QFont>

#include <atomic>
#include <cstdint>

namespace qm::viewer {

class CVirtualGrid;

// Largest row count whose pixel extent still fits a 32-bit coordinate.
std::int32_t GridMaxRowCount(std::int32_t rowHeight);

class CGridRows {
public:
    explicit CGridRows(CVirtualGrid* grid = nullptr) : grid_(grid) {}
    CGridRows(const CGridRows&) = delete;
    CGridRows& operator=(const CGridRows&) = delete;

    // The count may be set from a worker thread while the window reads it.
    std::int32_t GetCount() const { return count_.load(std::memory_order_relaxed); }
    // Clamped to 0 .. GridMaxRowCount(height); a change updates the grid.
    void SetCount(std::int32_t count);
    // The same clamp, with no update or repaint.
    void SetCountNoUpdate(std::int32_t count);
    std::int32_t ClampCount(std::int32_t count) const;

    std::int32_t GetHeight() const { return height_; }
    void SetHeight(std::int32_t height);
    bool GetAutoHeight() const { return autoHeight_; }

private:
    CVirtualGrid* grid_;
    std::atomic<std::int32_t> count_ {0};
    std::int32_t height_ = 17;
    bool autoHeight_ = false;
};

class CGridFixed {
public:
    explicit CGridFixed(CVirtualGrid* grid = nullptr) : grid_(grid), color_(240, 240, 240) {}
    CGridFixed(const CGridFixed&) = delete;
    CGridFixed& operator=(const CGridFixed&) = delete;

    int GetCount() const { return count_; }
    // Clamped to at most the last column index and at least 0.
    void SetCount(int count);

    const QColor& GetColor() const { return color_; }
    void SetColor(const QColor& c) { color_ = c; }
    const QFont& GetFont() const { return font_; }
    void SetFont(const QFont& font) { font_ = font; }
    bool GetFlat() const { return flat_; }

private:
    CVirtualGrid* grid_;
    int count_ = 0;
    QColor color_;
    QFont font_;
    bool flat_ = true;
};

} // namespace qm::viewer
