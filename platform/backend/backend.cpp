#include "platform/backend/backend.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/headless/headless.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/core/app.h"
#include "platform/core/display.h"

namespace plat {

namespace {
std::string g_backend;

bool haveDisplayServer() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}
}  // namespace

std::string startBackend() {
    if (!g_backend.empty() && display()) return g_backend;
    const char* env = std::getenv("ORVALIS_VIDEO");
    std::string want = env && *env ? env : (haveDisplayServer() ? "sdl" : "headless");
    if (want != "sdl" && want != "headless") {
        std::fprintf(stderr, "plat: unknown ORVALIS_VIDEO \"%s\"; using headless\n", want.c_str());
        want = "headless";
    }
    if (want == "sdl") {
        std::string error;
        if (auto d = sdl::createDisplay(error)) {
            installDisplay(std::move(d));
            return g_backend = "sdl";
        }
        std::fprintf(stderr, "plat: SDL display failed (%s); running headless\n", error.c_str());
    }
    headless::install();
    return g_backend = "headless";
}

void stopBackend() {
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
    return rc;
}

}  // namespace plat
