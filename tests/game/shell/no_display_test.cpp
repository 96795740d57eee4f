// Without a display the programs have no window and no input can reach them: started from
// a terminal, the game program and the deck editor say so in one line and end (exit 3)
// instead of waiting for ever, and scripts/run says so before it sets up or builds anything.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "tests/support/test_util.h"
#include "url_file_test_util.h"

namespace {

namespace fs = std::filesystem;

struct Ended {
    std::optional<int> code;  // nothing when it had to be killed at the deadline
    std::string output;       // standard output and error
};

// Runs argv with the environment changed (a null value unsets), its standard input from
// /dev/null, until it ends or the deadline passes.
using Environment = std::map<std::string, std::optional<std::string>>;

Ended RunWithEnvironment(const std::vector<std::string>& argv, const Environment& env, int timeoutSeconds) {
    Ended ended;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return ended;
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return ended;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 200))) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;  // every writer has ended
        ended.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) ended.code = WEXITSTATUS(status);
            else ended.code = 128 + WTERMSIG(status);
            return ended;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        ::usleep(20000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return ended;
}

int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// No display, no backend chosen: what a terminal without a desktop session gives.
Environment NoDisplay(const fs::path& home) {
    return {{"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"ORVALIS_VIDEO", std::nullopt},
            {"ORVALIS_HOME", home.string()},
            {"ORVALIS_WEB_SERVER", orv_test::DeadAddress()}};
}

TEST(NoDisplay, TheProgramsSaySoInOneLineAndEnd) {
    struct Case {
        const char* program;
    };
    const Case cases[] = {{ORV_ORVALIS_PROGRAM}, {ORV_CARDWRIGHT_PROGRAM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        orv::test::TempDir home("no_display");
        // Generous for a busy machine: the programs end within a second or two when idle.
        const Ended ended = RunWithEnvironment({c.program}, NoDisplay(home.path()), 180);
        EXPECT_EQ(ended.code, std::optional<int>(plat::kNoDisplayExitCode)) << ended.output;
        EXPECT_EQ(CountOf(ended.output, "no display (DISPLAY is not set)"), 1) << ended.output;
        EXPECT_EQ(CountOf(ended.output, "\n"), 1) << ended.output;
        EXPECT_NE(ended.output.find("duelrun"), std::string::npos) << ended.output;
    }
}

// scripts/run, copied beside a stand-in for the set-up step that only notes it ran.
TEST(NoDisplay, ScriptsRunSaysSoBeforeItSetsUpAnything) {
    orv::test::TempDir tree("scripts_run");
    fs::create_directories(tree.path() / "scripts");
    fs::copy_file(fs::path(ORV_SOURCE_DIR) / "scripts" / "run", tree.path() / "scripts" / "run");
    const fs::path marker = tree.path() / "setup-ran";
    {
        std::ofstream stub(tree.path() / "scripts" / "setup-deps");
        stub << "touch '" << marker.string() << "'\nexit 1\n";
    }
    orv::test::TempDir home("scripts_run_home");
    const std::string script = (tree.path() / "scripts" / "run").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* video;  // ORVALIS_VIDEO
        bool refused;
    };
    const Case cases[] = {
        {"the game program", {}, nullptr, true},
        {"the deck editor", {"cardwright"}, nullptr, true},
        {"a headless duel", {"duelrun", "--training"}, nullptr, false},
        {"headless asked for", {}, "headless", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(marker);
        std::vector<std::string> argv{"bash", script};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Environment env = NoDisplay(home.path());
        if (c.video) env["ORVALIS_VIDEO"] = c.video;
        const Ended ended = RunWithEnvironment(argv, env, 60);
        if (c.refused) {
            EXPECT_EQ(ended.code, std::optional<int>(2)) << ended.output;
            EXPECT_FALSE(fs::exists(marker)) << "it set up before it looked for a display";
            EXPECT_EQ(CountOf(ended.output, "\n"), 1) << ended.output;
            EXPECT_EQ(ended.output.rfind("scripts/run: no display (DISPLAY is not set)", 0), 0u) << ended.output;
            EXPECT_NE(ended.output.find("duelrun"), std::string::npos) << ended.output;
        } else {
            // It goes on to the set-up (the stand-in stops it there).
            EXPECT_TRUE(fs::exists(marker)) << ended.output;
            EXPECT_EQ(ended.output.find("no display"), std::string::npos) << ended.output;
        }
    }
}

}  // namespace
