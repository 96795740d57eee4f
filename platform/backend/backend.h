#pragma once
// Choosing and starting a backend. ORVALIS_VIDEO=headless|sdl chooses; without it, sdl
// when DISPLAY (or WAYLAND_DISPLAY) is set, else headless. sdl opens its window on the
// display named there (or on the driver SDL_VIDEODRIVER names); one that cannot start (a
// display that is gone) falls back to headless. A headless program ends (exit code 3, with
// one line on standard error that names the display that could not open) once its loop
// waits with nothing that can wake it (no timer, no watched descriptor): no input can ever
// come. When ORVALIS_VIDEO did not ask for headless, no test script answers its dialogs
// either.
#include <string>

namespace plat {

class App;

inline constexpr int kNoDisplayExitCode = 3;

// Where a program's real window opens on a desktop the user's other windows share.
enum class WindowPlacement {
    Cascade,  // the first free place of a short cascade: two players' windows lie side by side
    Centred,  // in the middle of the desktop, whatever lies there
};
// Said before the backend starts; Cascade unless said.
void setWindowPlacement(WindowPlacement placement);
WindowPlacement windowPlacement();

// Installs the chosen backend's display (once; later calls keep it) and
// returns the backend's name ("headless" or "sdl").
std::string startBackend();
// Uninstalls the display (closing any real window).
void stopBackend();

// A program's main: the backend, the arguments, app.run(), the backend's end.
int runApp(App& app, int argc, char** argv);

}  // namespace plat
