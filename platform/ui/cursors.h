#pragma once
// Cursors beyond the standard shapes of platform/core/cursor.h: cursors made
// from pictures with a hot spot, the "not allowed" cursor, and the wait
// cursor for the length of a busy stretch.
//
// A window shows a cursor through its cursor slot (Window::setCursor); a
// window that holds the mouse capture sets the current cursor itself
// (plat::setCursor), which then stays until the capture ends.
#include "platform/core/cursor.h"
#include "platform/gfx/surface.h"

namespace plat {

// A cursor from a picture (32 x 32 in the programs' files); pixels of the
// transparent colour are see-through. The hot spot is clamped into the picture.
CursorPtr cursorFromPicture(const Surface& picture, Point hotSpot, ColorRef transparent);

// A red ring with a bar, its hot spot in the middle.
CursorPtr noCursor();

// Shows the wait cursor while it lives, then puts back the cursor shown
// before. Nested waits keep the wait cursor until the outermost ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The same for callers that begin and end in different places; an end
// without a begin does nothing.
void beginWaitCursor();
void endWaitCursor();
bool waitCursorShown();

}  // namespace plat
