#pragma once
// Acts on the test's SDL window as another X client would (a window manager),
// so that the event arrives over the X connection and nowhere else.
struct SDL_Window;

namespace plat::test {

// The X window behind an SDL window, or 0.
unsigned long x11WindowOf(SDL_Window* window);
// Asks the X window to close (WM_DELETE_WINDOW) over a connection of its
// own; callable from any thread.
bool sendWindowManagerClose(unsigned long x11Window);

}  // namespace plat::test
