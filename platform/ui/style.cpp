/*
 * Draws the bevels, focus dots and arrows of the controls from plain fills and single pixels, with
 * edge3d() as the base of both two-pixel edges.
 */
#include "platform/ui/style.h"

#include <algorithm>

namespace plat::sys {

void edge3d(Dc& dc, const Rect& r, ColorRef topLeft, ColorRef bottomRight) {
    if (r.empty()) return;
    // The top and left strips stop one pixel short, leaving the top-right and bottom-left corners
    // to the second colour.
    dc.fillRect({r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    dc.fillRect({r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    dc.fillRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    dc.fillRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

Rect raisedEdge(Dc& dc, const Rect& r) {
    edge3d(dc, r, Highlight, DarkShadow);
    // The second ring lies one pixel further in, so the area left for content starts two pixels
    // from the outside.
    edge3d(dc, r.inflate(-1, -1), Light, Shadow);
    return r.inflate(-2, -2);
}

Rect sunkenEdge(Dc& dc, const Rect& r) {
    edge3d(dc, r, Shadow, Highlight);
    edge3d(dc, r.inflate(-1, -1), DarkShadow, Light);
    return r.inflate(-2, -2);
}

void focusRect(Dc& dc, const Rect& r, ColorRef color) {
    if (r.empty()) return;
    // Every second pixel is set, starting from the left and top, which gives the dotted look.
    for (int x = r.left; x < r.right; x += 2) {
        dc.setPixel(x, r.top, color);
        dc.setPixel(x, r.bottom - 1, color);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dc.setPixel(r.left, y, color);
        dc.setPixel(r.right - 1, y, color);
    }
}

void arrow(Dc& dc, const Rect& r, int direction, ColorRef color) {
    // A third of the shorter side, but at least 2 rows. A 16 by 16 button gets 5 rows, 1, 3, 5, 7
    // and 9 pixels wide, drawn from the tip towards the base.
    const int size = std::max(2, std::min(r.width(), r.height()) / 3);
    const int cx = r.left + r.width() / 2;
    const int cy = r.top + r.height() / 2;
    for (int i = 0; i < size; ++i) {
        const int half = i;  // row i of the triangle spans 2i+1 pixels
        switch (direction) {
            case 0: dc.fillRect({cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1}, color); break;
            case 1: dc.fillRect({cx - half, cy + size / 2 - i, cx + half + 1, cy + size / 2 - i + 1}, color); break;
            case 2: dc.fillRect({cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1}, color); break;
            default: dc.fillRect({cx + size / 2 - i, cy - half, cx + size / 2 - i + 1, cy + half + 1}, color); break;
        }
    }
}

}  // namespace plat::sys
