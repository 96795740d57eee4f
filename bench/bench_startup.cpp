// bench_startup [--rounds R]: start-up of the headless game program to its first frame (the
// splash screen drawn) against the start and exit of a trivial program, both timed from the
// spawn, on the wall clock and in the process's CPU time, interleaved, medians compared. The game is started as this
// program with --child: the game program's own start, reporting its first frame on a pipe.
// The child also reports the CPU time at each stage of its start: the dynamic loader (to the
// program's first constructor), the static set-up (to main), the display, the application's
// set-up (log, settings, home), the main windows with the splash screen, and the first paint.
// Fonts and pictures are timed alone as well: the first font (fontconfig's set-up and the
// face) in a child of its own that does nothing else, and the splash screen's pictures loaded
// again once the frame is out.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "common/game_message_box.h"
#include "common/resources.h"
#include "common/sprite.h"
#include "game/duel/mage_window.h"
#include "game/shell/background_view.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_app.h"
#include "platform/backend/backend.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/event_loop.h"
#include "platform/gfx/font.h"

extern char** environ;

namespace {

// The process's CPU time at its first constructor: what the dynamic loader and the shared
// libraries' own set-up took. Runs before the program's other constructors.
double g_loaded = -1;
__attribute__((constructor(101))) void NoteLoaded() { g_loaded = bench::CpuSeconds(); }

// The stages of the start, as CPU seconds since the process began.
enum Stage { kLoaded, kMain, kInitBegin, kAppSetUp, kWindows, kFrame, kPicturesAgain, kStages };
constexpr const char* kStageNames[kStages] = {
    "dynamic loader, to the first constructor",
    "static set-up, to main",
    "display, to the application's start",
    "log, settings and home",
    "main windows and the splash screen",
    "first paint, to the first frame",
    "",  // the splash screen's pictures again, timed alone
};

// The game program's application, set up as its main does (RunChild), with one addition: at
// its first idle moment it draws what is on screen, says so on the pipe and quits.
class FirstFrameApp : public CVelmoraApp {
public:
    explicit FirstFrameApp(int fd) : m_fd(fd) {}
    std::array<double, kStages> marks{};

protected:
    bool initInstance() override {
        marks[kInitBegin] = bench::CpuSeconds();
        const bool ok = CVelmoraApp::initInstance();
        marks[kWindows] = bench::CpuSeconds();
        return ok;
    }
    // The last step before the main windows are made.
    bool InitSockets() override {
        const bool ok = CVelmoraApp::InitSockets();
        marks[kAppSetUp] = bench::CpuSeconds();
        return ok;
    }

public:
    bool onIdle(long count) override {
        if (!m_done) {
            m_done = true;
            // Before the check's own screenshot, which is no part of the start.
            marks[kFrame] = bench::CpuSeconds();
            const plat::Surface screen = plat::headless::screenshot();
            // A black screen means the splash pictures did not load.
            const bool drawn = std::any_of(screen.data(), screen.data() + screen.width() * screen.height(),
                                           [](plat::Pixel555 p) { return p != 0; });
            // The splash screen's two pictures, loaded as the screen loads them.
            CSprite back, panel;
            const double before = bench::CpuSeconds();
            const bool loaded = back.Load(CVelmoraView::kWidth, CVelmoraView::kHeight,
                                          LoadResourceString(CSplashView::IDS_BACKGROUND), false) &&
                                panel.Load(CVelmoraView::kPanelWidth, CVelmoraView::kHeight,
                                           LoadResourceString(CSplashView::IDS_PANEL), false);
            marks[kPicturesAgain] = bench::CpuSeconds() - before;
            // "1 CPU-SECONDS-OF-EACH-STAGE" once drawn.
            std::string text = drawn && loaded ? "1" : "0";
            for (double m : marks) text += " " + std::to_string(m);
            text += "\n";
            if (::write(m_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                std::perror("bench_startup: pipe");
            ::close(m_fd);
            plat::postQuitMessage(0);
        }
        return CVelmoraApp::onIdle(count);
    }

private:
    int m_fd;
    bool m_done = false;
};

int RunChild(int fd, int argc, char** argv, double atMain) {
    FirstFrameApp app(fd);
    app.marks[kLoaded] = g_loaded;
    app.marks[kMain] = atMain;
    app.SetGameMessageBox([](const std::string& text, unsigned type) -> std::optional<int> {
        int result = 0;
        if (CGameMessageBox::Show(text, type, 0, result)) return result;
        return std::nullopt;
    });
    CMageWindow::Install(app);
    return plat::runApp(app, argc, argv);
}

// The first font alone: fontconfig's set-up, the match and the face, and a word measured.
int RunFontChild(int fd) {
    const double before = bench::CpuSeconds();
    const plat::Font font(plat::Font::kDefaultFace, 16);
    const int width = font.width(U"Orvalis");
    const std::string text = std::string(width > 0 ? "1 " : "0 ") + std::to_string(bench::CpuSeconds() - before) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written ? 0 : 1;
}

// Wall seconds from the spawn, and the CPU seconds the program used.
struct Timing {
    double wall = -1;
    double cpu = -1;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// To the program's exit; wall -1 when it did not start or failed.
Timing TimeTrivial(const char* path) {
    char* args[] = {const_cast<char*>(path), nullptr};
    const double start = bench::WallSeconds();
    pid_t pid = 0;
    if (posix_spawn(&pid, path, nullptr, nullptr, args, environ) != 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double end = bench::WallSeconds();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {end - start, Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

// Runs this program with `mode` and the write end of a pipe, and reads the line it writes;
// wall seconds to the line, -1 when no line came.
double SpawnChild(const char* self, const char* mode, std::string& line) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const std::string fd = std::to_string(pipeFds[1]);
    char* args[] = {const_cast<char*>(self), const_cast<char*>(mode), const_cast<char*>(fd.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const double start = bench::WallSeconds();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    line.clear();
    char c = 0;
    while (rc == 0 && line.size() < 512 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    const double end = bench::WallSeconds();
    ::close(pipeFds[0]);
    if (rc == 0) waitpid(pid, nullptr, 0);
    return line.empty() ? -1 : end - start;
}

// The numbers after a leading "1"; empty when the child said "0" or wrote something else.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> out;
    const char* p = line.c_str();
    char* end = nullptr;
    if (std::strtol(p, &end, 10) != 1 || end == p) return out;
    for (p = end;;) {
        const double v = std::strtod(p, &end);
        if (end == p) break;
        out.push_back(v);
        p = end;
    }
    return out;
}

// To the game's first frame, with the CPU time at each stage; wall -1 when no frame came.
struct FrameTiming {
    double wall = -1;
    std::array<double, kStages> marks{};
};
FrameTiming TimeFirstFrame(const char* self) {
    std::string line;
    FrameTiming t;
    const double wall = SpawnChild(self, "--child", line);
    const std::vector<double> v = Numbers(line);
    if (wall < 0 || v.size() != kStages) return t;
    std::copy(v.begin(), v.end(), t.marks.begin());
    t.wall = wall;
    return t;
}

// CPU seconds of the first font in a child of its own; -1 when it failed.
double TimeFirstFont(const char* self) {
    std::string line;
    const std::vector<double> v = SpawnChild(self, "--fonts", line) < 0 ? std::vector<double>{} : Numbers(line);
    return v.size() == 1 ? v[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const double atMain = bench::CpuSeconds();
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return RunChild(std::atoi(argv[2]), argc, argv, atMain);
    if (argc >= 3 && std::strcmp(argv[1], "--fonts") == 0) return RunFontChild(std::atoi(argv[2]));
    bench::SetUpEnvironment();
    const int rounds = bench::Option(argc, argv, "--rounds", 15);
    // A first run of each fills the caches and makes the home's files; it is not counted.
    if (TimeTrivial(ORV_BENCH_TRIVIAL).wall < 0 || TimeFirstFrame(argv[0]).wall < 0 || TimeFirstFont(argv[0]) < 0) {
        std::fprintf(stderr, "bench_startup: the trivial program or the game did not start\n");
        return 1;
    }
    std::vector<double> trivialWall, trivialCpu, gameWall, gameCpu, font;
    std::array<std::vector<double>, kStages> stages;
    for (int r = 0; r < rounds; ++r) {
        const Timing t = TimeTrivial(ORV_BENCH_TRIVIAL);
        const FrameTiming g = TimeFirstFrame(argv[0]);
        const double f = TimeFirstFont(argv[0]);
        if (t.wall < 0 || g.wall < 0 || f < 0) {
            std::fprintf(stderr, "bench_startup: round %d failed\n", r + 1);
            return 1;
        }
        trivialWall.push_back(t.wall);
        trivialCpu.push_back(t.cpu);
        gameWall.push_back(g.wall);
        gameCpu.push_back(g.marks[kFrame]);
        font.push_back(f);
        // Each stage's own time: its mark less the one before.
        for (int s = 0; s < kStages; ++s) {
            const double from = s == kLoaded || s == kPicturesAgain ? 0 : g.marks[s - 1];
            stages[static_cast<std::size_t>(s)].push_back(g.marks[s] - from);
        }
    }
    const double tw = bench::Median(trivialWall), tc = bench::Median(trivialCpu);
    const double gw = bench::Median(gameWall), gc = bench::Median(gameCpu);
    std::printf("start-up: medians of %d rounds, from the spawn\n", rounds);
    std::printf("                                       wall        CPU\n");
    std::printf("  game to its first frame (splash)  %7.2f ms %7.2f ms\n", gw * 1e3, gc * 1e3);
    std::printf("  trivial program, start and exit   %7.2f ms %7.2f ms\n", tw * 1e3, tc * 1e3);
    std::printf("  ratio first frame / trivial, wall      = %.1f\n", tw > 0 ? gw / tw : 0);
    if (tc > 0) std::printf("  ratio first frame / trivial, CPU       = %.1f\n", gc / tc);
    std::printf("  by stage, CPU (medians of each stage, so they need not add up)\n");
    for (int s = kLoaded; s <= kFrame; ++s)
        std::printf("    %-42s %7.2f ms\n", kStageNames[s], bench::Median(stages[static_cast<std::size_t>(s)]) * 1e3);
    std::printf("  timed alone, CPU\n");
    std::printf("    %-42s %7.2f ms\n", "the first font (fontconfig, match, face)", bench::Median(font) * 1e3);
    std::printf("    %-42s %7.2f ms\n", "the splash screen's pictures, loaded again",
                bench::Median(stages[kPicturesAgain]) * 1e3);
    const double loader = bench::Median(stages[kLoaded]);
    if (gc > 0) std::printf("  ratio dynamic loader / first frame, CPU = %.2f\n", loader / gc);
    return 0;
}
