/*
 * Reaches windows of the X server as a separate client would, mostly over connections opened here
 * instead of the one SDL holds. The functions that send open a connection, queue their requests
 * and close it, which flushes them. The classes keep theirs for the object's life, because the
 * server ties created windows and event selections to the connection. RootRequests and
 * FullScreenRefuser hear only what is sent after they are built, and read it by polling. A
 * connection that cannot be opened ends in 0 or false, or in a count that stays put.
 */
#include "x11_client.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

#include "platform/backend/sdl/x11_connection.h"

namespace plat::test {

void rootWindowSize(int& width, int& height) {
    width = height = 0;
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    // Xlib answers these from what the server told it at connection, so the fresh connection of
    // each call is what makes the size current.
    width = DisplayWidth(dpy, DefaultScreen(dpy));
    height = DisplayHeight(dpy, DefaultScreen(dpy));
    XCloseDisplay(dpy);
}

unsigned long x11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn the layout of the struct the caller passes, so it has to be
    // filled in before the call.
    SDL_VERSION(&info.version);
    // The window number sits in a union shared by the video systems; under another one the x11
    // member would hold unrelated bytes.
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

namespace {
// A 32-bit client message about a window, over a connection of its own: to the window itself,
// or to the root window where a window manager hears it. Its second number is the atom of
// `name`, or the current time without one.
bool sendClientMessage(unsigned long x11Window, const char* kind, long first, const char* name, bool toRoot,
                       long fourth) {
    if (!x11Window) return false;
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = x11Window;
    ev.xclient.message_type = XInternAtom(dpy, kind, False);
    // Format 32 means five longs in data.l, of which the low 32 bits travel. The third and fifth
    // stay 0 from the initialiser.
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = first;
    ev.xclient.data.l[1] = name ? static_cast<long>(XInternAtom(dpy, name, False)) : CurrentTime;
    ev.xclient.data.l[3] = fourth;
    // An event sent with a mask goes to the clients that selected one of its bits on the root: a
    // window manager, but also RootRequests and FullScreenRefuser. With NoEventMask it goes to the
    // client that created the window, whatever that one selected.
    const Status sent = toRoot ? XSendEvent(dpy, DefaultRootWindow(dpy), False,
                                            SubstructureRedirectMask | SubstructureNotifyMask, &ev)
                               : XSendEvent(dpy, x11Window, False, NoEventMask, &ev);
    XCloseDisplay(dpy);  // flushes the request
    // Nonzero means only that the event could be encoded for the wire, not that a client received
    // it or acted on it.
    return sent != 0;
}
}  // namespace

bool sendWindowManagerClose(unsigned long x11Window) {
    if (!x11Window) return false;
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    // Atoms belong to the server and not to a connection, so the number is still good on the
    // second connection that sendClientMessage opens.
    const long deleteWindow = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    XCloseDisplay(dpy);
    return sendClientMessage(x11Window, "WM_PROTOCOLS", deleteWindow, nullptr, false, 0);
}

OtherProgram::OtherProgram() : display_(XOpenDisplay(nullptr)) {
    auto* dpy = static_cast<::Display*>(display_);
    // window_ stays 0 here, which takeFocus checks.
    if (!dpy) return;
    // In a corner, away from the test's window.
    window_ = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 16, 16, 0, 0, 0);
}

OtherProgram::~OtherProgram() {
    // Closing is enough to remove the window: the server destroys what a client created when its
    // connection ends.
    if (display_) XCloseDisplay(static_cast<::Display*>(display_));
}

bool OtherProgram::takeFocus(int timeoutMs) {
    auto* dpy = static_cast<::Display*>(display_);
    if (!dpy || !window_) return false;
    XMapRaised(dpy, window_);
    // The focus can only go to a viewable window; a window manager maps it in its own time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        XWindowAttributes a{};
        // This call waits for a reply, so it also pushes the buffered map request out to the
        // server.
        if (XGetWindowAttributes(dpy, window_, &a) && a.map_state == IsViewable) break;
        // Tested after the look at the window, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XSetInputFocus(dpy, window_, RevertToPointerRoot, CurrentTime);
    ::Window focus = 0;
    int revert = 0;
    // The server handles a connection's requests in order, so the reply comes after the focus
    // change. If a window manager has moved the focus on by then, the result is false.
    XGetInputFocus(dpy, &focus, &revert);
    return focus == window_;
}

bool focusAndClick(unsigned long x11Window, int x, int y) {
    if (!x11Window) return false;
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    // Nothing from here to the close waits for a reply, so focus, motion, press and release leave
    // in this order with no pause between them. The window has to be viewable to accept the focus.
    XSetInputFocus(dpy, x11Window, RevertToParent, CurrentTime);
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = x11Window;
    motion.xmotion.root = DefaultRootWindow(dpy);
    motion.xmotion.x = x;
    motion.xmotion.y = y;
    motion.xmotion.same_screen = True;
    bool sent = XSendEvent(dpy, x11Window, False, PointerMotionMask, &motion) != 0;
    for (const int type : {ButtonPress, ButtonRelease}) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.window = x11Window;
        ev.xbutton.root = DefaultRootWindow(dpy);
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        ev.xbutton.button = Button1;
        ev.xbutton.same_screen = True;
        // The state tells the buttons held just before the event: none for the press, the first
        // button for the release.
        ev.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        sent = sent && XSendEvent(dpy, x11Window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                                  &ev) != 0;
    }
    XCloseDisplay(dpy);  // flushes the requests together
    return sent;
}

RootRequests::RootRequests() : display_(XOpenDisplay(nullptr)) {
    auto* dpy = static_cast<::Display*>(display_);
    if (!dpy) return;
    // Many clients may select this mask on the root, while SubstructureRedirectMask is granted to
    // one alone; so this listens beside a running window manager.
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    // Waits until the server has taken the selection. Left in the buffer, it could arrive after
    // the program's request, which would then go unheard.
    XSync(dpy, False);
}

RootRequests::~RootRequests() {
    if (display_) XCloseDisplay(static_cast<::Display*>(display_));
}

// Reads the queue until a message matches; a second of 0 matches any value. Events passed over are
// gone: if iconifyAsked reads past a full screen request, a later fullScreenAsked will not find
// it. Ask in the order the requests are expected.
bool RootRequests::asked(unsigned long x11Window, const char* kind, long first, long second, int timeoutMs) {
    auto* dpy = static_cast<::Display*>(display_);
    if (!dpy || !x11Window) return false;
    const Atom type = XInternAtom(dpy, kind, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == ClientMessage && ev.xclient.window == x11Window && ev.xclient.message_type == type &&
                ev.xclient.data.l[0] == first && (second == 0 || ev.xclient.data.l[1] == second))
                return true;
        }
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool RootRequests::iconifyAsked(unsigned long x11Window, int timeoutMs) {
    return asked(x11Window, "WM_CHANGE_STATE", IconicState, 0, timeoutMs);
}

bool RootRequests::fullScreenAsked(unsigned long x11Window, bool on, int timeoutMs) {
    auto* dpy = static_cast<::Display*>(display_);
    if (!dpy) return false;
    const long fullScreen = static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False));
    // In _NET_WM_STATE the first number is the action, 1 to add and 0 to remove, and the second is
    // the state it concerns.
    return asked(x11Window, "_NET_WM_STATE", on ? 1 : 0, fullScreen, timeoutMs);
}

bool windowManagerRuns() {
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    // A missing property also returns Success, with a count of 0, so the count decides. One item
    // is read because only its presence matters.
    const bool runs = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, AnyPropertyType, &type,
                                         &format, &count, &after, &data) == Success &&
                      count > 0;
    if (data) XFree(data);
    XCloseDisplay(dpy);
    return runs;
}

bool askWindowManager(unsigned long x11Window, const char* kind, long first, const char* name) {
    // The source: the player, through a pager or a taskbar.
    return sendClientMessage(x11Window, kind, first, name, true, 2);
}

FullScreenRefuser::FullScreenRefuser(unsigned long x11Window) : display_(XOpenDisplay(nullptr)), window_(x11Window) {
    auto* dpy = static_cast<::Display*>(display_);
    if (!dpy) return;
    // Selected before the first refusal, so that a request made right after it is already queued
    // for answer().
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    refuse();
}

FullScreenRefuser::~FullScreenRefuser() {
    if (display_) XCloseDisplay(static_cast<::Display*>(display_));
}

// Replaces the whole list with an empty one, so other states of the window go too. Callers have
// checked the connection; the flush is needed as no reply is awaited here.
void FullScreenRefuser::refuse() {
    auto* dpy = static_cast<::Display*>(display_);
    XChangeProperty(dpy, window_, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace, nullptr,
                    0);
    XFlush(dpy);
}

// Never waits: it handles what has arrived, so a test calls it repeatedly while the program runs.
// Two queued requests give two refusals and raise the total by 2; requests to leave full screen
// (0) are passed over.
int FullScreenRefuser::answer() {
    auto* dpy = static_cast<::Display*>(display_);
    if (!dpy) return answered_;
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const long fullScreen = static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False));
    while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == ClientMessage && ev.xclient.window == window_ && ev.xclient.message_type == state &&
            ev.xclient.data.l[0] == 1 && ev.xclient.data.l[1] == fullScreen) {
            ++answered_;
            refuse();
        }
    }
    return answered_;
}

bool refusedRequestOn(SDL_Window* window) {
    auto* dpy = static_cast<::Display*>(sdl::x11Display(window));
    if (!dpy) return false;
    // The focus cannot go to a window that is not viewable: the server answers BadMatch.
    const ::Window hidden = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XSetInputFocus(dpy, hidden, RevertToParent, CurrentTime);
    // Waits for the server's answer, so the error has reached the process's X error handler before
    // this function returns.
    XSync(dpy, False);
    // The connection is SDL's and stays open, so the window has to be destroyed by hand.
    XDestroyWindow(dpy, hidden);
    XSync(dpy, False);
    return true;
}

}  // namespace plat::test
