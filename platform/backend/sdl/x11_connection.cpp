#include "platform/backend/sdl/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace plat::sdl {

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
