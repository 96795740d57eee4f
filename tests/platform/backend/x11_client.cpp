#include "x11_client.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace plat::test {

void rootWindowSize(int& width, int& height) {
    width = height = 0;
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    width = DisplayWidth(dpy, DefaultScreen(dpy));
    height = DisplayHeight(dpy, DefaultScreen(dpy));
    XCloseDisplay(dpy);
}

unsigned long x11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

bool sendWindowManagerClose(unsigned long x11Window) {
    if (!x11Window) return false;
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = x11Window;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(dpy, x11Window, False, NoEventMask, &ev);
    XCloseDisplay(dpy);  // flushes the request
    return sent != 0;
}

RootRequests::RootRequests() : display_(XOpenDisplay(nullptr)) {
    auto* dpy = static_cast<::Display*>(display_);
    if (!dpy) return;
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);
}

RootRequests::~RootRequests() {
    if (display_) XCloseDisplay(static_cast<::Display*>(display_));
}

bool RootRequests::iconifyAsked(unsigned long x11Window, int timeoutMs) {
    auto* dpy = static_cast<::Display*>(display_);
    if (!dpy || !x11Window) return false;
    const Atom changeState = XInternAtom(dpy, "WM_CHANGE_STATE", False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == ClientMessage && ev.xclient.window == x11Window && ev.xclient.message_type == changeState &&
                ev.xclient.data.l[0] == IconicState)
                return true;
        }
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace plat::test
