#pragma once
// The SDL backend: one SDL window the size of the layer's screen (default
// 800 x 600, or ORVALIS_SCREEN) on which the visible top-level windows are
// composited in z-order; the screen is presented as an RGB555 texture. SDL
// input becomes the layer's input (platform/core/input.h). The desktop size is
// the monitor's; the window has a title bar while a frame window shows.
#include <memory>
#include <string>

#include "platform/core/display.h"
#include "platform/gfx/surface.h"

struct SDL_Window;

namespace plat::sdl {

// Opens the SDL window; null (and the reason in error) when SDL cannot start.
std::unique_ptr<Display> createDisplay(std::string& error);

}  // namespace plat::sdl

namespace plat::sdl {

// What the SDL window shows now, read back from the renderer (for tests);
// false when no SDL display is installed.
bool readBack(Surface& out);

// The SDL window of the installed SDL display, or null (for tests).
SDL_Window* currentWindow();

}  // namespace plat::sdl
