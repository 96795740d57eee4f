// bench_startup [--rounds R]: start-up of the headless game program to its first frame (the
// splash screen drawn) against the start and exit of a trivial program, both timed from the
// spawn on the wall clock, interleaved, medians compared. The game is started as this
// program with --child: the game program's own start, reporting its first frame on a pipe.
#include <spawn.h>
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
#include "game/shell/velmora_app.h"
#include "platform/backend/backend.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/event_loop.h"

extern char** environ;

namespace {

// The game's application with one addition: at its first idle moment it draws what is on
// screen, says so on the pipe and quits.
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
            const char mark = drawn ? '1' : '0';
            if (::write(m_fd, &mark, 1) != 1) std::perror("bench_startup: pipe");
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
    return plat::runApp(app, argc, argv);
}

// Seconds from the spawn to the program's exit; -1 when it did not start or failed.
double TimeTrivial(const char* path) {
    char* args[] = {const_cast<char*>(path), nullptr};
    const double start = bench::WallSeconds();
    pid_t pid = 0;
    if (posix_spawn(&pid, path, nullptr, nullptr, args, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double end = bench::WallSeconds();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? end - start : -1;
}

// Seconds from the spawn to the game's first frame; -1 when no frame came.
double TimeFirstFrame(const char* self) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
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
    char mark = 0;
    const bool framed = rc == 0 && ::read(pipeFds[0], &mark, 1) == 1 && mark == '1';
    const double end = bench::WallSeconds();
    ::close(pipeFds[0]);
    if (rc == 0) waitpid(pid, nullptr, 0);
    return framed ? end - start : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return RunChild(std::atoi(argv[2]), argc, argv);
    bench::SetUpEnvironment();
    const int rounds = bench::Option(argc, argv, "--rounds", 15);
    // A first run of each fills the caches and makes the home's files; it is not counted.
    if (TimeTrivial(ORV_BENCH_TRIVIAL) < 0 || TimeFirstFrame(argv[0]) < 0) {
        std::fprintf(stderr, "bench_startup: the trivial program or the game did not start\n");
        return 1;
    }
    std::vector<double> trivial, game;
    for (int r = 0; r < rounds; ++r) {
        const double t = TimeTrivial(ORV_BENCH_TRIVIAL);
        const double g = TimeFirstFrame(argv[0]);
        if (t < 0 || g < 0) {
            std::fprintf(stderr, "bench_startup: round %d failed\n", r + 1);
            return 1;
        }
        trivial.push_back(t);
        game.push_back(g);
    }
    const double t = bench::Median(trivial);
    const double g = bench::Median(game);
    std::printf("start-up: medians of %d rounds, wall time from the spawn\n", rounds);
    std::printf("  game to its first frame (splash)  %9.2f ms\n", g * 1e3);
    std::printf("  trivial program, start and exit   %9.2f ms\n", t * 1e3);
    std::printf("  ratio first frame / trivial            = %.1f\n", t > 0 ? g / t : 0);
    return 0;
}
