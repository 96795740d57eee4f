#pragma once
// What the core needs of a backend: screen metrics, a source of input
// events, and a place to show the top-level windows' frames. The backends
// in platform/backend implement it; without one installed the core behaves
// as an empty headless screen.
#include <memory>

#include "platform/core/cursor.h"
#include "platform/gfx/geometry.h"

namespace plat {

class Window;

class Display {
public:
    virtual ~Display() = default;
    virtual const char* name() const = 0;
    virtual Size screenSize() const = 0;
    virtual Rect workArea() const = 0;
    // The desktop the screen shows on. A backend whose screen is a window of its own on a
    // larger desktop reports that desktop; otherwise the screen is the desktop.
    virtual Size desktopSize() const { return screenSize(); }
    // A descriptor the loop polls for the display's events, or -1.
    virtual int eventFd() const { return -1; }
    // Longest time the loop may wait without calling pumpEvents (-1: no limit),
    // for displays whose events cannot be polled.
    virtual int maxWaitMs() const { return -1; }
    // Turns pending native events into input (platform/core/input.h).
    // Returns true when any event was handled.
    virtual bool pumpEvents() { return false; }
    // Frames changed (painting, a window shown, hidden or moved, z-order).
    virtual void present() {}
    virtual void cursorChanged(const CursorPtr&) {}
    // A top-level window was minimised or restored.
    virtual void minimizedChanged(Window&) {}
    // A top-level window that takes the keyboard was shown (a question, a dialog): a program
    // on the taskbar comes back to show it.
    virtual void windowShown(Window&) {}
};

// Installs the display (replacing and returning any earlier one); null
// uninstalls. Installing does not take ownership of the windows.
std::unique_ptr<Display> installDisplay(std::unique_ptr<Display> display);
Display* display();

// ORVALIS_SCREEN=WxH, or the fallback when it is unset or malformed.
Size screenSizeFromEnvironment(Size fallback);

}  // namespace plat
