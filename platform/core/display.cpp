/*
 * Keeps the one installed display in the core state and answers screen metrics from it, or from
 * the environment and a fixed default while none is installed.
 */
#include "platform/core/display.h"
#include <cstdio>
#include <cstdlib>

#include "platform/core/core_state.h"
#include "platform/core/window.h"

namespace plat {

std::unique_ptr<Display> installDisplay(std::unique_ptr<Display> d) {
    CoreState& c = core();
    std::unique_ptr<Display> old = std::move(c.display);
    c.display = std::move(d);
    // Makes the loop call present() on the new display even when no window has changed since.
    c.needsPresent = true;
    return old;
}

Display* display() { return core().display.get(); }

Size screenSize() {
    if (Display* d = display()) return d->screenSize();
    return screenSizeFromEnvironment({1024, 768});
}

Size desktopSize() {
    if (Display* d = display()) return d->desktopSize();
    return screenSize();
}

Rect workArea() {
    if (Display* d = display()) return d->workArea();
    Size s = screenSize();
    return {0, 0, s.cx, s.cy};
}

Size screenSizeFromEnvironment(Size fallback) {
    const char* env = std::getenv("ORVALIS_SCREEN");
    if (!env) return fallback;
    int w = 0, h = 0;
    char extra = 0;
    // The %c catches trailing text: "800x600" converts two items and passes, "800x600a" converts
    // three and is refused.
    if (std::sscanf(env, "%dx%d%c", &w, &h, &extra) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384) {
        coreWarn("ORVALIS_SCREEN is not WIDTHxHEIGHT; using the default size");
        return fallback;
    }
    return {w, h};
}

}  // namespace plat
