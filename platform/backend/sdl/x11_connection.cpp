#include "platform/backend/sdl/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sys/syslog.h"

namespace plat::sdl {

namespace {

int g_brokenConnectionExitCode = 1;

#if defined(SDL_VIDEO_DRIVER_X11)
// Called by Xlib from inside whichever call found the connection broken; Xlib ends the process
// when it returns. Its own way runs the exit handlers, and their teardown of the window talks
// to the dead connection again and can wait on it for ever. Nothing here touches the
// connection or the program's state: what the program saved is whole on disk (its files are
// written aside and renamed), and a file half written stays aside.
int onBrokenConnection(::Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    char line[256];
    const int n = std::snprintf(line, sizeof line, "plat: the display %s went away (its X connection broke); the program ends\n",
                                name && *name ? name : "(unnamed)");
    if (n > 0) {
        const std::size_t length = std::min(static_cast<std::size_t>(n), sizeof line - 1);
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, length);
    }
    ::_exit(g_brokenConnectionExitCode);
}

// Called by Xlib for each refused request, from inside the call that read the error. Only
// local look-ups here: a request on the connection from inside its error handler is not
// allowed. A program that keeps getting errors logs the first few, then says it stops.
int g_protocolErrors = 0;

int onProtocolError(::Display* display, XErrorEvent* error) {
    switch (countProtocolError(g_protocolErrors)) {
        case ProtocolErrorLog::Full: break;
        case ProtocolErrorLog::NoMore: plat::sysLog("X errors keep coming; further X errors are not logged"); return 0;
        case ProtocolErrorLog::Nothing: return 0;
    }
    char what[128] = "";
    XGetErrorText(display, error->error_code, what, sizeof what);
    const std::string major = std::to_string(static_cast<int>(error->request_code));
    char request[128] = "";
    XGetErrorDatabaseText(display, "XRequest", major.c_str(), "", request, sizeof request);
    std::string line = "X error " + std::string(what) + " on request " + major;
    if (*request) line += " (" + std::string(request) + ")";
    line += " for resource " + std::to_string(error->resourceid) + "; the program goes on";
    plat::sysLog(line);
    return 0;
}

bool x11WindowOf(SDL_Window* window, ::Display*& display, ::Window& xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display != nullptr;
}

// The atoms of a window's _NET_WM_STATE ({} without it).
std::vector<Atom> stateAtoms(::Display* display, ::Window xwindow, Atom state) {
    std::vector<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xwindow, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == XA_ATOM && format == 32) {
        const auto* values = reinterpret_cast<const Atom*>(data);
        atoms.assign(values, values + count);
    }
    if (data) XFree(data);
    return atoms;
}

// Asks the window manager to act on the window: a client message to the root window, where
// the window manager hears it.
void askWindowManager(::Display* display, ::Window xwindow, const char* kind, long first, long second, long fourth) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xwindow;
    e.xclient.message_type = XInternAtom(display, kind, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = first;
    e.xclient.data.l[1] = second;
    e.xclient.data.l[3] = fourth;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display);
}
#endif

}  // namespace

ProtocolErrorLog countProtocolError(int& count) {
    if (count > kLoggedProtocolErrors) return ProtocolErrorLog::Nothing;
    ++count;
    return count <= kLoggedProtocolErrors ? ProtocolErrorLog::Full : ProtocolErrorLog::NoMore;
}

void logProtocolErrors() {
#if defined(SDL_VIDEO_DRIVER_X11)
    XSetErrorHandler(onProtocolError);
#endif
}

void x11AskFullScreen(SDL_Window* window, bool on) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!x11WindowOf(window, display, xwindow)) return;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) {
        // Not yet managed: the state it is mapped in is the window's own property.
        std::vector<Atom> atoms = stateAtoms(display, xwindow, state);
        atoms.erase(std::remove(atoms.begin(), atoms.end(), fullScreen), atoms.end());
        if (on) atoms.push_back(fullScreen);
        XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        XFlush(display);
        return;
    }
    // The window is managed (shown, or iconic): the state is the window manager's to change.
    // Its numbers: _NET_WM_STATE_ADD or _REMOVE, the state, and a program as the one asking.
    askWindowManager(display, xwindow, "_NET_WM_STATE", on ? 1 : 0, static_cast<long>(fullScreen), 1);
#else
    (void)window;
    (void)on;
#endif
}

bool x11IsFullScreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!x11WindowOf(window, display, xwindow)) return false;
    const std::vector<Atom> atoms = stateAtoms(display, xwindow, XInternAtom(display, "_NET_WM_STATE", False));
    return std::find(atoms.begin(), atoms.end(), XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)) !=
           atoms.end();
#else
    (void)window;
    return false;
#endif
}

void x11BringForward(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!x11WindowOf(window, display, xwindow)) return;
    XRaiseWindow(display, xwindow);
    // Asked as the player (2): starting the program was the player's request.
    askWindowManager(display, xwindow, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
#else
    (void)window;
#endif
}

void x11PlaceFrameAt(SDL_Window* window, int x, int y) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!x11WindowOf(window, display, xwindow)) return;
    // A window manager takes the position a framed window asks for as its frame's corner (the
    // window's gravity is the top left one).
    XMoveWindow(display, xwindow, x, y);
    XFlush(display);
#else
    (void)window;
    (void)x;
    (void)y;
#endif
}

bool x11StateChanged(SDL_Window* window, const void* sysWmMessage) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const auto* m = static_cast<const SDL_SysWMmsg*>(sysWmMessage);
    // Every X event comes this way (each move of the mouse): the cheap tests first.
    if (!m || m->subsystem != SDL_SYSWM_X11 || m->msg.x11.event.type != PropertyNotify) return false;
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    const XEvent& e = m->msg.x11.event;
    return x11WindowOf(window, display, xwindow) && e.xproperty.window == xwindow &&
           e.xproperty.atom == XInternAtom(display, "_NET_WM_STATE", False);
#else
    (void)window;
    (void)sysWmMessage;
    return false;
#endif
}

void endProgramWhenConnectionBreaks(int exitCode) {
    g_brokenConnectionExitCode = exitCode;
#if defined(SDL_VIDEO_DRIVER_X11)
    XSetIOErrorHandler(onBrokenConnection);
#endif
}

void* x11Display(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (x11WindowOf(window, display, xwindow)) return display;
#else
    (void)window;
#endif
    return nullptr;
}

int x11ConnectionFd(void* x11Display) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (x11Display) return XConnectionNumber(static_cast<::Display*>(x11Display));
#else
    (void)x11Display;
#endif
    return -1;
}

bool x11EventsQueued(void* x11Display) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (x11Display) return XPending(static_cast<::Display*>(x11Display)) > 0;
#else
    (void)x11Display;
#endif
    return false;
}

}  // namespace plat::sdl
