#include "platform/backend/backend.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/headless/headless.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/core/app.h"
#include "platform/core/display.h"
#include "platform/core/event_loop.h"
#include "platform/ui/responder.h"

namespace plat {

namespace {
std::string g_backend;
bool g_endedWithoutDisplay = false;
WindowPlacement g_placement = WindowPlacement::Cascade;

// The displays the environment names ("DISPLAY=:1"), empty when none.
std::string namedDisplays() {
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value)
            named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
    return named;
}

// Headless: no window, so no input can reach the program but through a timer or a watched
// descriptor. Once the loop waits with nothing that can wake it, the program says why in one
// line and ends instead of hanging. Headless that nobody asked for also leaves its dialogs
// waiting as they would for a person (no test script answers them for the user); asked for,
// the responder answers them as in the tests.
void endWhenNothingCanHappen(const std::string& why, bool answerDialogs) {
    responder::setAutoInstall(answerDialogs);
    setNothingToWaitForHandler([why] {
        if (g_endedWithoutDisplay) return;
        g_endedWithoutDisplay = true;
        std::fprintf(stderr,
                     "plat: %s: start the program on a display "
                     "(DISPLAY=:N of an X server or Xvfb); a duel without one: bash scripts/run duelrun --help\n",
                     why.c_str());
        postQuitMessage(kNoDisplayExitCode);
    });
}
}  // namespace

void setWindowPlacement(WindowPlacement placement) { g_placement = placement; }
WindowPlacement windowPlacement() { return g_placement; }

std::string startBackend() {
    if (!g_backend.empty() && display()) return g_backend;
    const char* env = std::getenv("ORVALIS_VIDEO");
    std::string want = env && *env ? env : (namedDisplays().empty() ? "headless" : "sdl");
    if (want != "sdl" && want != "headless") {
        std::fprintf(stderr, "plat: unknown ORVALIS_VIDEO \"%s\"; using headless\n", want.c_str());
        want = "headless";
    }
    std::string whyHeadless = want == "headless" && !(env && *env) ? "no display (DISPLAY is not set)" : "";
    if (want == "sdl") {
        std::string error;
        if (auto d = sdl::createDisplay(error)) {
            installDisplay(std::move(d));
            return g_backend = "sdl";
        }
        // Said once, when the program ends for want of a window.
        const std::string named = namedDisplays();
        whyHeadless = "no window could open" + (named.empty() ? "" : " on " + named) + " (" + error + ")";
    }
    headless::install();
    g_endedWithoutDisplay = false;
    if (whyHeadless.empty())
        endWhenNothingCanHappen("ORVALIS_VIDEO=headless and the event loop waits with nothing that can wake it "
                                "(no window, no timer, no connection)",
                                true);
    else
        endWhenNothingCanHappen(whyHeadless + " and nothing to wait for without a window", false);
    return g_backend = "headless";
}

void stopBackend() {
    setNothingToWaitForHandler({});
    responder::setAutoInstall(true);
    installDisplay(nullptr);
    g_backend.clear();
}

int runApp(App& app, int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    app.setArgs(std::move(args));
    startBackend();
    const int rc = app.run();
    stopBackend();
    return g_endedWithoutDisplay ? kNoDisplayExitCode : rc;
}

}  // namespace plat
