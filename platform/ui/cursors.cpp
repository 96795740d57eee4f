/*
 * Builds picture cursors with a per-pixel opacity mask, draws the ring-and-bar cursor through the
 * same path, and counts nested waits. The ring cursor is drawn once and shared. Wait calls share
 * one depth counter and one saved cursor, so begins and ends must balance.
 */
#include "platform/ui/cursors.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {
struct WaitState {
    int depth = 0;
    CursorPtr before;
};
WaitState& waitState() {
    static WaitState s;
    return s;
}
}  // namespace

CursorPtr cursorFromPicture(const Surface& picture, Point hotSpot, ColorRef transparent) {
    auto c = std::make_shared<Cursor>();
    c->shape = Cursor::Shape::Picture;
    c->image = picture;
    // The key is compared in 555 form, so a picture colour that converts to the same 555 value
    // also becomes see-through.
    const Pixel555 key = toPixel555(transparent);
    c->opaque.resize(static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            c->opaque[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width()) + static_cast<std::size_t>(x)] =
                picture.at(x, y) != key ? 1 : 0;
    // The inner max keeps the clamp's upper bound from going below 0 for an empty picture. In a 32
    // x 32 picture, a hot spot of (40, -3) becomes (31, 0).
    c->hotSpot = {std::clamp(hotSpot.x, 0, std::max(0, picture.width() - 1)),
                  std::clamp(hotSpot.y, 0, std::max(0, picture.height() - 1))};
    return c;
}

CursorPtr noCursor() {
    static CursorPtr shared = [] {
        const ColorRef key = rgb(255, 0, 255);
        Surface s(32, 32, toPixel555(key));
        // The middle of pixels 0 to 31, lying between 15 and 16, which keeps the ring symmetric.
        // Pixel (26, 15) has d of about 10.5 and is red; pixels matching neither test keep the key
        // colour.
        const double c = 15.5;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const double dx = x - c, dy = y - c;
                const double d = std::sqrt(dx * dx + dy * dy);
                // The bar from top-left to bottom-right, inside the ring.
                const bool bar = std::abs(dx - dy) < 3.2 && d < 11.5;
                if ((d >= 9 && d < 12) || bar) s.set(x, y, toPixel555(rgb(255, 0, 0)));
                else if ((d >= 12 && d < 13.5) || (std::abs(dx - dy) < 4.6 && d < 9 && !bar)) s.set(x, y, toPixel555(rgb(255, 255, 255)));
            }
        }
        return cursorFromPicture(s, {16, 16}, key);
    }();
    return shared;
}

void beginWaitCursor() {
    WaitState& w = waitState();
    // Only the outermost begin saves the cursor; a nested one would save the wait cursor itself.
    if (w.depth++ == 0) w.before = setCursor(standardCursor(Cursor::Shape::Wait));
}

void endWaitCursor() {
    WaitState& w = waitState();
    if (w.depth == 0) return;
    if (--w.depth == 0) {
        setCursor(w.before);
        w.before.reset();
    }
}

bool waitCursorShown() { return waitState().depth > 0; }

WaitCursor::WaitCursor() { beginWaitCursor(); }
WaitCursor::~WaitCursor() { endWaitCursor(); }

}  // namespace plat
