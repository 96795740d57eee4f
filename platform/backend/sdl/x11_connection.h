#pragma once
// The X connection behind an SDL window, kept apart so that Xlib's names
// (Window, None, Status, ...) stay out of the backend's other sources.
struct SDL_Window;

namespace plat::sdl {

// The X display of the window, or null when SDL shows it some other way.
void* x11Display(SDL_Window* window);
// The connection's descriptor, readable when the X server sent something.
int x11ConnectionFd(void* x11Display);
// Whether events already read off the connection wait in Xlib's queue
// (they would not make the descriptor readable). Flushes requests first.
bool x11EventsQueued(void* x11Display);
// From now on, a connection to the X server that breaks (the server stopped, the desktop
// session ended) ends the program at once with `exitCode`, after one line on standard error,
// without a word more to the server: teardown would wait on the dead connection for ever.
void endProgramWhenConnectionBreaks(int exitCode);
// From now on, an X protocol error (a request the server refused: a focus on a window the
// window manager has just unmapped, a property of a window already gone) is logged through
// sysLog and the program goes on. Xlib's own handler would end the program for it.
void logProtocolErrors();
// How the next refused request is logged, given `count` of those seen before, which it counts:
// each of the first kLoggedProtocolErrors in full, the next one as a line saying that further
// ones are not logged, the rest not at all. The count stops there, however many come.
inline constexpr int kLoggedProtocolErrors = 20;
enum class ProtocolErrorLog { Full, NoMore, Nothing };
ProtocolErrorLog countProtocolError(int& count);
// Asks for the window over the whole desktop, above its panels (_NET_WM_STATE_FULLSCREEN), or
// to stop. A window not yet shown carries it as the state it is shown in, so that the window
// manager never places it otherwise; a shown one asks the window manager. Without a window
// manager nothing happens.
void x11AskFullScreen(SDL_Window* window, bool on);
// Whether the window's state, as the window manager keeps it, is over the whole desktop.
bool x11IsFullScreen(SDL_Window* window);
// Raises the window and asks the window manager to give it the focus, as the player's own
// request: a program just started comes up over what was there, also another program's
// full-screen window, which some window managers keep above a window that asks for itself.
void x11BringForward(SDL_Window* window);
// Asks for the window's frame to lie with its top left corner at (x, y), as the position of a
// framed window is meant; without a window manager the window itself goes there.
void x11PlaceFrameAt(SDL_Window* window, int x, int y);
// Whether an SDL_SYSWMEVENT's X event tells that the window manager changed the window's
// state (_NET_WM_STATE).
bool x11StateChanged(SDL_Window* window, const void* sysWmMessage);

}  // namespace plat::sdl
