/*
 * Table test of FitRectToScreen on a 1024x768 screen. A rectangle wider or taller than the screen
 * shrinks to it, a left or top edge near or past the far side is pulled back, and negative edges
 * stay.
 */
#include "bench/core/screen_fit.h"

#include <gtest/gtest.h>

namespace {

using qm::bench::FitRectToScreen;
using qm::bench::WindowRect;

TEST(FitRectToScreen, KeepsAtLeastTwentyPixelsOfTheWindowOnTheScreen)
{
    constexpr int W = 1024, H = 768;
    struct Case {
        const char* what;
        WindowRect in;
        WindowRect expected;
    };
    // Left 1100 is past the width and moves flush right to 1024 - 200 = 824, while left 1010 or
    // 1024 only comes back to 1004. The 2000-wide case shrinks to 1024 and so lands at 0.
    const Case cases[] = {
        {"inside stays", {10, 10, 200, 100}, {10, 10, 200, 100}},
        {"too wide and too high", {0, 0, 2000, 900}, {0, 0, W, H}},
        {"left beyond the screen", {1100, 0, 200, 100}, {W - 200, 0, 200, 100}},
        {"left at the screen's edge", {W, 0, 200, 100}, {W - 20, 0, 200, 100}},
        {"left in the last 20 pixels", {1010, 0, 200, 100}, {W - 20, 0, 200, 100}},
        {"left exactly 20 pixels in", {W - 20, 0, 200, 100}, {W - 20, 0, 200, 100}},
        {"top beyond the screen", {0, 800, 100, 50}, {0, H - 50, 100, 50}},
        {"top in the last 20 pixels", {0, 760, 100, 50}, {0, H - 20, 100, 50}},
        {"wide window far right", {2000, 0, 2000, 100}, {0, 0, W, 100}},
        {"off the left and top stays", {-50, -30, 200, 100}, {-50, -30, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowRect r = FitRectToScreen(c.in, W, H);
        EXPECT_EQ(r, c.expected) << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height;
    }
}

} // namespace
