/*
 * Hands out one shared object per standard shape and keeps the current cursor in the core state,
 * telling an installed display when it changes.
 */
#include "platform/core/cursor.h"

#include <array>

#include "platform/core/core_state.h"

namespace plat {

CursorPtr standardCursor(Cursor::Shape shape) {
    // One slot per Shape value, Picture included: a shape added to the enum needs a larger array.
    static std::array<CursorPtr, 7> shared;
    auto& slot = shared[static_cast<std::size_t>(shape)];
    if (!slot) {
        auto c = std::make_shared<Cursor>();
        c->shape = shape;
        slot = c;
    }
    return slot;
}

CursorPtr setCursor(CursorPtr cursor) {
    CoreState& c = core();
    if (cursor == c.cursor) return cursor;
    CursorPtr old = std::move(c.cursor);
    c.cursor = std::move(cursor);
    if (c.display) c.display->cursorChanged(c.cursor);
    return old;
}

CursorPtr currentCursor() { return core().cursor; }

}  // namespace plat
