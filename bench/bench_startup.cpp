// bench_startup [--rounds R]: start-up of the headless game program to its first frame (the
// splash screen drawn) against the start and exit of a trivial program, both timed from the
// spawn, on the wall clock and in the process's CPU time, interleaved, medians compared. The game is started as this
// program with --child: the game program's own start, reporting its first frame on a pipe.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "common/game_message_box.h"
#include "game/duel/mage_window.h"
#include "game/shell/velmora_app.h"
#include "platform/backend/backend.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/event_loop.h"

extern char** environ;

namespace {

// The game program's application, set up as its main does (RunChild), with one addition: at
// its first idle moment it draws what is on screen, says so on the pipe and quits.
class FirstFrameApp : public CVelmoraApp {
public:
    explicit FirstFrameApp(int fd) : m_fd(fd) {}
    bool onIdle(long count) override {
        if (!m_done) {
            m_done = true;
            const plat::Surface screen = plat::headless::screenshot();
            // A black screen means the splash pictures did not load.
            const bool drawn = std::any_of(screen.data(), screen.data() + screen.width() * screen.height(),
                                           [](plat::Pixel555 p) { return p != 0; });
            // "1 CPU-SECONDS" once drawn; the CPU time is the process's own up to here.
            char text[64];
            const int n = std::snprintf(text, sizeof text, "%d %.6f\n", drawn ? 1 : 0, bench::CpuSeconds());
            if (::write(m_fd, text, static_cast<std::size_t>(n)) != n) std::perror("bench_startup: pipe");
            ::close(m_fd);
            plat::postQuitMessage(0);
        }
        return CVelmoraApp::onIdle(count);
    }

private:
    int m_fd;
    bool m_done = false;
};

int RunChild(int fd, int argc, char** argv) {
    FirstFrameApp app(fd);
    app.SetGameMessageBox([](const std::string& text, unsigned type) -> std::optional<int> {
        int result = 0;
        if (CGameMessageBox::Show(text, type, 0, result)) return result;
        return std::nullopt;
    });
    CMageWindow::Install(app);
    return plat::runApp(app, argc, argv);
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

// To the game's first frame; wall -1 when no frame came.
Timing TimeFirstFrame(const char* self) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const std::string fd = std::to_string(pipeFds[1]);
    char* args[] = {const_cast<char*>(self), const_cast<char*>("--child"), const_cast<char*>(fd.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const double start = bench::WallSeconds();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    char c = 0;
    while (rc == 0 && text.size() < 64 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') text += c;
    const double end = bench::WallSeconds();
    ::close(pipeFds[0]);
    if (rc == 0) waitpid(pid, nullptr, 0);
    int drawn = 0;
    double cpu = -1;
    if (std::sscanf(text.c_str(), "%d %lf", &drawn, &cpu) != 2 || drawn != 1) return {};
    return {end - start, cpu};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return RunChild(std::atoi(argv[2]), argc, argv);
    bench::SetUpEnvironment();
    const int rounds = bench::Option(argc, argv, "--rounds", 15);
    // A first run of each fills the caches and makes the home's files; it is not counted.
    if (TimeTrivial(ORV_BENCH_TRIVIAL).wall < 0 || TimeFirstFrame(argv[0]).wall < 0) {
        std::fprintf(stderr, "bench_startup: the trivial program or the game did not start\n");
        return 1;
    }
    std::vector<double> trivialWall, trivialCpu, gameWall, gameCpu;
    for (int r = 0; r < rounds; ++r) {
        const Timing t = TimeTrivial(ORV_BENCH_TRIVIAL);
        const Timing g = TimeFirstFrame(argv[0]);
        if (t.wall < 0 || g.wall < 0) {
            std::fprintf(stderr, "bench_startup: round %d failed\n", r + 1);
            return 1;
        }
        trivialWall.push_back(t.wall);
        trivialCpu.push_back(t.cpu);
        gameWall.push_back(g.wall);
        gameCpu.push_back(g.cpu);
    }
    const double tw = bench::Median(trivialWall), tc = bench::Median(trivialCpu);
    const double gw = bench::Median(gameWall), gc = bench::Median(gameCpu);
    std::printf("start-up: medians of %d rounds, from the spawn\n", rounds);
    std::printf("                                       wall        CPU\n");
    std::printf("  game to its first frame (splash)  %7.2f ms %7.2f ms\n", gw * 1e3, gc * 1e3);
    std::printf("  trivial program, start and exit   %7.2f ms %7.2f ms\n", tw * 1e3, tc * 1e3);
    std::printf("  ratio first frame / trivial, wall      = %.1f\n", tw > 0 ? gw / tw : 0);
    if (tc > 0) std::printf("  ratio first frame / trivial, CPU       = %.1f\n", gc / tc);
    return 0;
}
