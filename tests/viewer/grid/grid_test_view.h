/*
 * RecordingGridView implements IGridView by counting or storing each call the grid makes to its
 * window, so tests can check repaints, tips, focus, mouse capture and drag lines without a real
 * window. AttachedGrid pairs one with a CVirtualGrid: it attaches the view, sets the client rect,
 * then resets the recorder so that calls made during set-up are not counted.
 */
#pragma once
// A window stand-in that records what the grid asks of its window.
#include "viewer/grid/grid_view.h"
#include "viewer/grid/virtual_grid.h"

#include <vector>

namespace qm::viewer::test {

struct RecordingGridView : IGridView {
    int invalidateAll = 0;
    int scrollBarsChanged = 0;
    int tipsHidden = 0;
    std::vector<GridRect> invalidRects;
    struct Tip {
        GridRect rect;
        QString text;
        GridRect hover;
    };
    std::vector<Tip> tips;
    std::vector<int> dragLines;
    bool canFocus = true;
    int focusTaken = 0;
    int captures = 0;
    int releases = 0;

    void InvalidateAll() override { ++invalidateAll; }
    void InvalidateRect(const GridRect& rect) override { invalidRects.push_back(rect); }
    void ScrollBarsChanged() override { ++scrollBarsChanged; }
    void HideTitleTip() override { ++tipsHidden; }
    void ShowTitleTip(const GridRect& rect, const QString& text, const GridRect& hover) override
    {
        tips.push_back({rect, text, hover});
    }
    bool TakeFocus() override
    {
        ++focusTaken;
        // The call is counted either way, and a test can set canFocus to false to see how the grid
        // copes when focus is refused.
        return canFocus;
    }
    void CaptureMouse() override { ++captures; }
    void ReleaseMouse() override { ++releases; }
    // Only the x of each drag line is kept; the second argument is ignored.
    void DrawDragLine(int x, int) override { dragLines.push_back(x); }

    // Counts whole-window and single-rect invalidations alike: one InvalidateAll plus two rects
    // gives 3.
    int Repaints() const { return invalidateAll + static_cast<int>(invalidRects.size()); }
    // Assigning a fresh object zeroes every counter, empties every list and sets canFocus back to
    // true.
    void Reset() { *this = RecordingGridView {}; }
};

// A grid attached to a recording view with a client area of the given size.
struct AttachedGrid {
    RecordingGridView view;
    CVirtualGrid grid;

    explicit AttachedGrid(int width = 300, int height = 217)
    {
        grid.AttachWindow(&view, &view, 1000);
        grid.SetClientRect({0, 0, width, height});
        view.Reset();
    }
    ~AttachedGrid() { grid.DetachWindow(); }
};

} // namespace qm::viewer::test
