/*
 * Sends the platform layer's error lines to the log, opens that log and answers a request for
 * help. StartLogging connects the sink first, so that errors met while finding the folder or
 * opening the log already have somewhere to go. The help check uses neither sink nor log and can
 * run before them.
 */
#include "common/startup.h"

#include <cstdio>
#include <string>

#include "common/log.h"
#include "platform/sys/dirs.h"
#include "platform/sys/syslog.h"

namespace QM_Misc {

void ConnectSysLog() {
    plat::setSysLogSink([](std::string_view line) {
        // Log may itself cause a layer error, which calls this sink again on the same thread; the
        // flag ends that recursion. It is kept per thread, so a line from another thread is not
        // diverted meanwhile.
        static thread_local bool inside = false;
        if (inside) {
            // A string_view need not end in a zero byte, which "%s" needs, hence the copy.
            const std::string text(line);
            std::fprintf(stderr, "%s\n", text.c_str());
            return;
        }
        inside = true;
        Log(line, 1);
        inside = false;
    });
}

void StartLogging(const std::string& baseName) {
    ConnectSysLog();
    SetLogFolder(plat::stateDir());
    OpenLog(baseName);
}

bool PrintUsageIfAsked(int argc, char** argv, const std::string& programUsage) {
    bool asked = false;
    // Starts after the program name and compares whole arguments, wherever they stand; a null
    // argument counts as empty.
    for (int i = 1; i < argc && !asked; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        asked = a == "--help" || a == "-h";
    }
    if (!asked) return false;
    std::fputs(programUsage.c_str(), stdout);
    std::fputs("  --help, -h   print this and end\n"
               "Environment:\n"
               "  ORVALIS_HOME=DIR    keep every per-user file (settings, log, cache, decks) in DIR\n"
               "  ORVALIS_DATA_ROOT=DIR  the installed data (default: ../share/orvalis from the program)\n"
               "  ORVALIS_VIDEO=sdl|headless  a window (the default with DISPLAY or WAYLAND_DISPLAY set)\n"
               "                      or none; headless, the program ends with status 3 once nothing\n"
               "                      can reach it\n"
               "  ORVALIS_SCREEN=WxH  the screen's size (default: 800x600 in a window, 1024x768 headless)\n"
               "  ORVALIS_SOUND=sdl|null  the sound card or silence (default: silence when headless)\n"
               "  ORVALIS_BROWSER=PROGRAM  opens the web pages, given the address (default: xdg-open)\n"
               "  ORVALIS_WEB_SERVER=HOST:PORT  the server's web side, which names the lobby\n"
               "                      (default: the settings' ConfigServer, 127.0.0.1:8060)\n"
               "  ORVALIS_SECRETS=memory  a remembered password in memory only, not the secret service\n"
               "  ORVALIS_DEBUG_OUTPUT=1  copy every log line to standard error\n"
               "  ORVALIS_CLOCK=real|virtual|N  the clock: virtual skips idle waits, N runs N times faster\n"
               "A relative DIR counts from the folder the program is started in.\n",
               stdout);
    std::fflush(stdout);
    return true;
}

}  // namespace QM_Misc
