/*
 * Keeps the first live App as the program's instance, runs its start-up, loop and exit hooks in
 * order, and offers a message to its target window's chain. The main window is kept as a handle
 * and looked up at each use.
 */
#include "platform/core/app.h"

#include "platform/core/core_state.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"

namespace plat {

namespace {
App* g_app = nullptr;
}

App::App() {
    if (!g_app) g_app = this;
}

App::~App() {
    if (g_app == this) g_app = nullptr;
}

App* App::instance() { return g_app; }

bool App::preTranslateMessage(Message& m) {
    // The target, then its ancestors up to its top-level window.
    for (Window* w = lookupWindow(m.window); w;) {
        // Read before the hook runs, since the hook may delete w; afterwards only a fresh lookup
        // tells.
        const WindowHandle h = w->handle();
        const bool parentNext = !w->isTopLevel();
        if (w->preTranslateMessage(m)) return true;
        Window* again = lookupWindow(h);
        if (!again || !parentNext) break;
        w = again->parent();
    }
    return false;
}

bool App::onIdle(long) { return false; }

int App::run() {
    if (!initInstance()) return exitInstance();
    exitCode_ = runMessageLoop();
    return exitInstance();
}

Window* App::mainWindow() const { return lookupWindow(main_); }

void App::setMainWindow(Window* window) { main_ = window && window->exists() ? window->handle() : 0; }

}  // namespace plat
