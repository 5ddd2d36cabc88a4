#pragma once
// Keeps a window on the screen: at least 20 pixels of a window that starts
// inside the screen stay visible.

namespace qm::bench {

struct WindowRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const WindowRect&) const = default;
};

WindowRect FitRectToScreen(WindowRect rect, int screenWidth, int screenHeight);

} // namespace qm::bench
