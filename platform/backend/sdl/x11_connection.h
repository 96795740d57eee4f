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
// Asks the window manager to show the window over the whole desktop, above its panels
// (_NET_WM_STATE_FULLSCREEN), or to stop. Without a window manager nothing happens.
void x11AskFullScreen(SDL_Window* window, bool on);

}  // namespace plat::sdl
