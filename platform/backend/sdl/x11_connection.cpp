#include "platform/backend/sdl/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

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
#endif

}  // namespace

void endProgramWhenConnectionBreaks(int exitCode) {
    g_brokenConnectionExitCode = exitCode;
#if defined(SDL_VIDEO_DRIVER_X11)
    XSetIOErrorHandler(onBrokenConnection);
#endif
}

void* x11Display(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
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
