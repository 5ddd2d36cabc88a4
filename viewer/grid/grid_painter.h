#pragma once
// Paints the virtual grid: header sections, empty areas, grid lines and the
// cells in view with the owner's texts. Only cells in view are asked for.
#include "viewer/grid/virtual_grid.h"

#include <QPainter>
#include <QPalette>
#include <QRect>

namespace qm::viewer {

class CGridPainter {
public:
    CGridPainter(CVirtualGrid& grid, QPainter& painter, const QPalette& palette)
        : grid_(grid), painter_(painter), palette_(palette) {}

    void Paint(const QRect& clip, bool hasFocus, bool enabled);

private:
    void PaintHeader();
    void PaintSections(const CGridHeaderSections& sections);
    void PaintSection(const CGridHeaderSection& section);
    void PaintEmptyAreas();
    void PaintGridLines();
    void PaintCells(const QRect& clip, bool hasFocus, bool enabled);
    void PaintFocusFrame();

    CVirtualGrid& grid_;
    QPainter& painter_;
    const QPalette& palette_;
    bool paintFixed_ = false;
};

} // namespace qm::viewer
