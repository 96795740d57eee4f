#pragma once
// Input routing: displays (and headless tests) report raw input here in
// screen coordinates; the core picks the target window and queues the
// window messages.
//
// Mouse: the capture window gets every mouse message; otherwise the deepest
// visible, mouse-taking window under the point, where a disabled child
// passes the message to its parent and a disabled top-level drops it. A
// release goes there only when that window got the button's press. A
// press activates its top-level window (brought to top; focus moves into it
// when it lies elsewhere). A second press of the same button on the same
// window within 500 ms and 4 pixels becomes a double click for windows
// created with doubleClicks. Wheel messages go to the focus window.
//
// Keys: go to the focus window, else to the topmost visible, enabled top-level.
// Return, Escape, Tab and Back produce a Char message right after their
// KeyDown is dispatched (not when the pre-translate hook swallowed it). Text
// typed while a key is down comes with that key's press: it is not typed when
// the hook swallowed the press's KeyDown.
//
// While a modal loop runs (Window::runModalLoop), only the windows that belong to its window
// take input (Window::belongsTo: the windows it owns, and those its own windows showed
// meanwhile, such as a view opened by a double click in it): mouse messages elsewhere are
// dropped (a press there brings the modal window to the front), a capture held elsewhere is
// let go, and keys go to the modal window whatever window was given the focus meanwhile.
#include <cstdint>
#include <string_view>

#include "platform/gfx/geometry.h"

namespace plat {

enum class MouseButton { Left, Right, Middle };

namespace input {
void mouseMove(Point screen);
void mouseButton(MouseButton button, bool down, Point screen);
// delta: 120 per notch, positive away from the user.
void mouseWheel(int delta, Point screen);
void key(int key, bool down, bool repeat = false);
// Characters typed (UTF-8); each becomes a Char message.
void text(std::string_view utf8);
// The user asked to close the program's window (main window, else quit).
void closeRequest();
}  // namespace input

// Whether a key (keys.h) or mouse button is held, as the input reported it.
bool isKeyDown(int key);
Point cursorPos();

}  // namespace plat
