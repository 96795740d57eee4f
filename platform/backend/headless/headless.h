#pragma once
// The headless backend: frames live in memory only. Its test API plays the
// user: every action is reported as input at a point of a window (in that
// window's client coordinates, turned into a screen point, so whatever
// window lies on top there gets it, as on a real screen) and then the loop
// handles what is pending, which may run modal loops to their end.
//
// The screen is ORVALIS_SCREEN=WxH (default 1024x768); the work area is the
// whole screen.
#include <functional>
#include <string_view>

#include "platform/core/event_loop.h"
#include "platform/core/input.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

namespace plat {
class Window;
}

namespace plat::headless {

// Installs the headless display, replacing any other. A non-empty size
// overrides ORVALIS_SCREEN. The screen is its own desktop, unless a desktop
// size is given (a screen that is a window on a desktop of another size).
void install(Size screen = {}, Size desktop = {});

void mouseMove(Window& w, Point p);
void mouseDown(Window& w, Point p, MouseButton b = MouseButton::Left);
void mouseUp(Window& w, Point p, MouseButton b = MouseButton::Left);
void click(Window& w, Point p, MouseButton b = MouseButton::Left);
// Two clicks in quick succession (a double click where the window takes them).
void doubleClick(Window& w, Point p, MouseButton b = MouseButton::Left);
// Press at from, moves in steps, release at to.
void drag(Window& w, Point from, Point to, int steps = 4);
void wheel(Window& w, Point p, int delta);

void keyDown(int key);
void keyUp(int key);
void pressKey(int key);  // down and up
// Types UTF-8 text: key down, character, key up for each character.
void typeText(std::string_view utf8);

// The window as it is on screen now (pending repaints done first), cut from
// its top-level frame; children included. Empty for a window that does not exist.
Surface snapshot(Window& w);
// The whole screen: the visible top-level frames in z-order over black.
Surface screenshot();

// Runs the loop with the virtual clock until done() or timeoutMs of layer
// time; restores the previous clock mode afterwards.
PumpResult runVirtual(const std::function<bool()>& done, int timeoutMs);

// See plat::setModalObserver: answers modal loops from a script.
inline void setModalObserver(ModalObserver observer) { plat::setModalObserver(std::move(observer)); }

}  // namespace plat::headless
