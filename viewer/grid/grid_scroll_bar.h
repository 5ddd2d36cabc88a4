#pragma once
// The state of one scroll bar of the grid window. The grid keeps its scroll
// positions here (horizontal in pixels, vertical in rows); the window only
// mirrors them. A position is always kept within min .. max - page + 1.
#include <algorithm>

namespace qm::viewer {

struct GridScrollBar {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    bool shown = true;
    bool enabled = false;

    // Largest position the bar accepts.
    int MaxPos() const { return std::max(min, max - std::max(page - 1, 0)); }
    bool Scrollable() const { return MaxPos() > min; }

    void SetPos(int p) { pos = std::clamp(p, min, MaxPos()); }

    // Sets range and page and re-clamps the position. With disableNoScroll an
    // unneeded bar stays shown but disabled; otherwise it is hidden.
    void SetRange(int newMax, int newPage, bool disableNoScroll)
    {
        min = 0;
        max = std::max(newMax, 0);
        page = std::max(newPage, 0);
        enabled = Scrollable();
        shown = disableNoScroll ? true : enabled;
        SetPos(pos);
    }
};

// Request codes of a scroll message (the values of the platform's codes).
enum class GridScrollCode : int {
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,
    Bottom = 7,
    EndScroll = 8,
};

} // namespace qm::viewer
