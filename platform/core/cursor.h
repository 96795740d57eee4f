#pragma once
// A mouse cursor: a standard shape or a picture with a hot spot. Windows
// hold one in their cursor slot; the display shows the current one.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

namespace plat {

struct Cursor {
    enum class Shape { Arrow, Wait, AppStarting, Hand, IBeam, Cross, Picture };
    Shape shape = Shape::Arrow;
    Surface image;                      // Picture only
    std::vector<std::uint8_t> opaque;   // Picture only: one byte per pixel, 0 = see-through
    Point hotSpot;
};
using CursorPtr = std::shared_ptr<const Cursor>;

// Shared standard cursors.
CursorPtr standardCursor(Cursor::Shape shape);

// The cursor shown now; null shows the arrow. Returns the previous one.
// While no window holds the mouse capture, moving over a window with a
// cursor slot replaces the current cursor with the slot's.
CursorPtr setCursor(CursorPtr cursor);
CursorPtr currentCursor();

}  // namespace plat
