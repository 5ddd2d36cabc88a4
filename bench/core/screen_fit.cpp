/*
 * Clamps a window's size to the screen, then moves its left and top edges back so that part of it
 * stays on the screen.
 */
#include "bench/core/screen_fit.h"

namespace qm::bench {

WindowRect FitRectToScreen(WindowRect r, int w, int h)
{
    if (r.Width > w)
        r.Width = w;
    if (r.Height > h)
        r.Height = h;
    // On a 1920-wide screen, a 300-wide window at Left 2000 moves to 1620 and is fully visible; at
    // Left 1910 it moves to 1900, leaving 20 pixels in view.
    if (r.Left > w)
        r.Left = w - r.Width;
    else if (r.Left > w - 20)
        r.Left = w - 20;
    if (r.Top > h)
        r.Top = h - r.Height;
    else if (r.Top > h - 20)
        r.Top = h - 20;
    return r;
}

} // namespace qm::bench
