// Without a display (none named, or one that is gone) the programs have no window and no input
// can reach them: started from a terminal, the game program and the deck editor say so in one
// line and end (exit 3) instead of waiting for ever, also when headless is asked for, and
// scripts/run says so before it sets up or builds anything. "--help" needs no display at all.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/sys/files.h"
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

// When the output so far is enough, the program (one that would run on) is ended with SIGTERM.
Ended RunWithEnvironment(const std::vector<std::string>& argv, const Environment& env, int timeoutSeconds,
                         const std::function<bool(const std::string&)>& enough = {}) {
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
        if (enough && enough(ended.output)) {
            ::kill(pid, SIGTERM);
            break;
        }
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
            {"SDL_VIDEODRIVER", std::nullopt},
            {"ORVALIS_VIDEO", std::nullopt},
            {"ORVALIS_HOME", home.string()},
            {"ORVALIS_WEB_SERVER", orv_test::DeadAddress()}};
}

// A display number no X server holds, where `stale` leaves a server's socket file behind with
// nothing listening (a stopped Xvfb); the file goes when this does. Empty when none is found.
class DeadDisplay {
public:
    explicit DeadDisplay(bool stale) {
        const fs::path sockets = "/tmp/.X11-unix";
        for (int n = 9000; n < 9100 && m_name.empty(); ++n) {
            const fs::path socket = sockets / ("X" + std::to_string(n));
            std::error_code ec;
            if (fs::exists(socket, ec) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock", ec)) continue;
            if (stale) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un a{};
                a.sun_family = AF_UNIX;
                std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket.c_str());
                const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
                if (fd >= 0) ::close(fd);
                if (!bound) continue;  // taken meanwhile, or no socket directory
                m_stale = socket;
            }
            m_name = ":" + std::to_string(n);
        }
    }
    ~DeadDisplay() {
        std::error_code ec;
        if (!m_stale.empty()) fs::remove(m_stale, ec);
    }
    DeadDisplay(const DeadDisplay&) = delete;
    DeadDisplay& operator=(const DeadDisplay&) = delete;
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    fs::path m_stale;
};

// Also with DISPLAY naming a display that is gone: no window anywhere else (the library's own
// off-screen one), but the same one line, naming the display.
TEST(NoDisplay, TheProgramsSaySoInOneLineAndEnd) {
    DeadDisplay stale(true), gone(false);  // in this order, so that they differ
    ASSERT_FALSE(gone.name().empty());
    struct Display {
        const char* what;
        std::string display;  // DISPLAY; empty: unset
        std::string says;
    };
    std::vector<Display> displays{{"no display", "", "no display (DISPLAY is not set)"},
                                  {"a display that is gone", gone.name(), "on DISPLAY=" + gone.name() + " "}};
    // The server's socket directory exists where an X server ran.
    if (!stale.name().empty())
        displays.push_back({"a stopped server's socket", stale.name(), "on DISPLAY=" + stale.name() + " "});
    for (const char* program : {ORV_ORVALIS_PROGRAM, ORV_CARDWRIGHT_PROGRAM}) {
        for (const Display& d : displays) {
            SCOPED_TRACE(std::string(program) + ", " + d.what);
            orv::test::TempDir home("no_display");
            Environment env = NoDisplay(home.path());
            if (!d.display.empty()) env["DISPLAY"] = d.display;
            // In the sanitizer build the leak checker's summary of the display libraries'
            // suppressed leaks is not the program's output.
            const char* lsan = std::getenv("LSAN_OPTIONS");
            env["LSAN_OPTIONS"] = (lsan && *lsan ? std::string(lsan) + ":" : "") + "print_suppressions=0";
            // Generous for a busy machine: the programs end within a second or two when idle.
            const Ended ended = RunWithEnvironment({program}, env, 180);
            EXPECT_EQ(ended.code, std::optional<int>(plat::kNoDisplayExitCode)) << ended.output;
            EXPECT_EQ(CountOf(ended.output, d.says), 1) << ended.output;
            EXPECT_EQ(CountOf(ended.output, "\n"), 1) << ended.output;
            EXPECT_EQ(ended.output.rfind("plat: ", 0), 0u) << ended.output;
            EXPECT_NE(ended.output.find("duelrun"), std::string::npos) << ended.output;
        }
    }
}

// Headless asked for (as the README offers), started by hand: nothing answers the splash screen.
TEST(NoDisplay, HeadlessAskedForEndsWhenNothingCanWakeIt) {
    orv::test::TempDir home("headless_asked");
    Environment env = NoDisplay(home.path());
    env["ORVALIS_VIDEO"] = "headless";
    const Ended ended = RunWithEnvironment({ORV_ORVALIS_PROGRAM}, env, 180);
    EXPECT_EQ(ended.code, std::optional<int>(plat::kNoDisplayExitCode)) << ended.output;
    EXPECT_EQ(CountOf(ended.output, "nothing that can wake it"), 1) << ended.output;
    EXPECT_EQ(CountOf(ended.output, "\n"), 1) << ended.output;
}

TEST(NoDisplay, HelpPrintsTheUsageAndEndsWithZero) {
    struct Case {
        const char* program;
        const char* name;
        const char* option;  // an option of the program's own that the usage names
    };
    const Case programs[] = {{ORV_ORVALIS_PROGRAM, "orvalis", "--training"},
                             {ORV_CARDWRIGHT_PROGRAM, "cardwright", "PLAYER"}};
    struct Display {
        const char* what;
        const char* display;  // DISPLAY
        const char* video;    // ORVALIS_VIDEO
    };
    // A display that cannot open stands for one that can: the usage must not need it.
    const Display displays[] = {{"no display", nullptr, nullptr},
                                {"headless asked for", nullptr, "headless"},
                                {"a display named", ":9999", nullptr}};
    for (const Case& c : programs) {
        for (const Display& d : displays) {
            for (const char* option : {"--help", "-h"}) {
                SCOPED_TRACE(std::string(c.name) + " " + option + ", " + d.what);
                orv::test::TempDir home("help");
                Environment env = NoDisplay(home.path());
                if (d.display) env["DISPLAY"] = d.display;
                if (d.video) env["ORVALIS_VIDEO"] = d.video;
                const Ended ended = RunWithEnvironment({c.program, option}, env, 180);
                EXPECT_EQ(ended.code, std::optional<int>(0)) << ended.output;
                EXPECT_EQ(ended.output.rfind(std::string("usage: ") + c.name, 0), 0u) << ended.output;
                for (const char* named : {c.option, "--help"})
                    EXPECT_NE(ended.output.find(named), std::string::npos) << named << "\n" << ended.output;
                // Every variable a player, a packager or a tester may set has its line.
                for (const char* variable :
                     {"ORVALIS_HOME", "ORVALIS_DATA_ROOT", "ORVALIS_VIDEO", "ORVALIS_SCREEN", "ORVALIS_SOUND",
                      "ORVALIS_BROWSER", "ORVALIS_WEB_SERVER", "ORVALIS_SECRETS", "ORVALIS_DEBUG_OUTPUT",
                      "ORVALIS_CLOCK"}) {
                    EXPECT_NE(ended.output.find("\n  " + std::string(variable) + "="), std::string::npos)
                        << variable << "\n" << ended.output;
                }
                // Nothing started: no log in the per-user folder.
                EXPECT_TRUE(fs::is_empty(home.path())) << ended.output;
            }
        }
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

// A loopback socket bound to a port of its own, listening or not, for as long as it lives.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            (listening && ::listen(m_fd, 16) != 0) || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~LoopbackPort() {
        if (m_fd >= 0) ::close(m_fd);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    std::string port() const { return std::to_string(m_port); }
    // Lets the port go, for a program to take.
    std::string release() {
        ::close(m_fd);
        m_fd = -1;
        return port();
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// scripts/run, copied into a tree of its own where setup-deps and cmake are stand-ins (cmake
// notes the targets it is asked to build, and in the first case refuses a game program built
// without the deck editor it starts, before any server is started), the real server is build/bin/orvalis-server and the game program is a
// stand-in that prints the web server it was given and the lobby that web server names.
TEST(ScriptsRun, BuildsBothProgramsAndItsServerTakesThePortsItIsGiven) {
    orv::test::TempDir tree("scripts_run_ports");
    const fs::path root = tree.path();
    fs::create_directories(root / "scripts");
    fs::create_directories(root / "stubs");
    fs::create_directories(root / "build" / "bin");
    fs::copy_file(fs::path(ORV_SOURCE_DIR) / "scripts" / "run", root / "scripts" / "run");
    const fs::path builds = root / "cmake-builds";
    auto script = [](const fs::path& path, const std::string& text) {
        std::ofstream(path) << "#!/usr/bin/env bash\n" << text;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    };
    script(root / "scripts" / "setup-deps", "exit 0\n");
    script(root / "stubs" / "cmake",
           "if [ \"$1\" = --build ]; then echo \"$*\" >> '" + builds.string() +
               "'\n"
               "  case \" $* \" in *\" orvalis \"*) case \" $* \" in *\" cardwright \"*) ;; *)\n"
               "    if [ -n \"$CHECK_BOTH_BUILT\" ]; then\n"
               "      echo 'cmake stand-in: the game program is built without the deck editor'; exit 1\n"
               "    fi ;; esac ;; esac\n"
               "fi\n");
    script(root / "build" / "bin" / "orvalis",
           "echo \"program: web server $ORVALIS_WEB_SERVER\"\n"
           "exec 3<>\"/dev/tcp/${ORVALIS_WEB_SERVER%:*}/${ORVALIS_WEB_SERVER#*:}\" || exit 1\n"
           "printf 'GET /config/servers HTTP/1.0\\r\\nHost: 127.0.0.1\\r\\nConnection: close\\r\\n\\r\\n' >&3\n"
           "timeout 20 cat <&3 | grep '^lobby ' | sed 's/^/program: /'\n");
    fs::create_symlink(ORV_SERVER_PROGRAM, root / "build" / "bin" / "orvalis-server");

    // Another program's port: it takes connections and never answers (as one busy elsewhere).
    LoopbackPort foreign(true);
    ASSERT_NE(foreign.port(), "0");
    struct Case {
        const char* what;
        std::vector<std::string> args;   // after scripts/run; "<web>", "<lobby>", "<game>" stand for free ports
        bool webPortHeld;                // ORVALIS_WEB_PORT names the foreign program's port
        std::optional<int> code;         // nothing: a server that runs on (ended once it listens)
        std::vector<std::string> says;   // in its output, the ports filled in
        std::vector<std::string> never;
    };
    const Case cases[] = {
        {"the game program on ports of its own",
         {},
         false,
         0,
         {"program: web server 127.0.0.1:<web>", "program: lobby 127.0.0.1:<lobby>", "game on 127.0.0.1 port <game>"},
         {}},
        {"the game program, another program on the web port",
         {},
         true,
         1,
         {"scripts/run: port <held> (127.0.0.1) is held by another program", "ORVALIS_WEB_PORT=N",
          "ORVALIS_LOBBY_PORT=N", "ORVALIS_GAME_PORT=N"},
         {"program:", "orvalis-server:"}},
        {"the server alone with --port, another program on the default web port",
         {"server", "--port", "<web>", "--lobby-port", "<lobby>", "--game-port", "<game>"},
         true,
         std::nullopt,
         {"web on 127.0.0.1 port <web>", "lobby on 127.0.0.1 port <lobby>", "game on 127.0.0.1 port <game>"},
         {"scripts/run:"}},
        {"the server alone, another program on its web port",
         {"server"},
         true,
         1,
         {"scripts/run: port <held> (127.0.0.1) is held by another program", "--port N"},
         {"orvalis-server:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(builds);
        orv::test::TempDir home("scripts_run_ports_home");
        LoopbackPort web(false), lobby(false), game(false);
        std::map<std::string, std::string> ports{
            {"<web>", web.release()}, {"<lobby>", lobby.release()}, {"<game>", game.release()}, {"<held>", foreign.port()}};
        auto fill = [&](std::string text) {
            for (const auto& [name, port] : ports)
                for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), port);
            return text;
        };
        std::vector<std::string> argv{"bash", (root / "scripts" / "run").string()};
        for (const std::string& a : c.args) argv.push_back(fill(a));
        Environment env = NoDisplay(home.path());
        env["ORVALIS_VIDEO"] = "headless";
        env["PATH"] = (root / "stubs").string() + ":" + std::getenv("PATH");
        env["ORVALIS_WEB_PORT"] = c.webPortHeld ? foreign.port() : ports["<web>"];
        env["ORVALIS_LOBBY_PORT"] = ports["<lobby>"];
        env["ORVALIS_GAME_PORT"] = ports["<game>"];
        if (&c == &cases[0]) env["CHECK_BOTH_BUILT"] = "1";
        std::vector<std::string> says;
        for (const std::string& s : c.says) says.push_back(fill(s));
        const Ended ended = RunWithEnvironment(argv, env, 180, [&](const std::string& out) {
            if (c.code) return false;
            for (const std::string& s : says)
                if (out.find(s) == std::string::npos) return false;
            return true;
        });
        if (c.code) {
            EXPECT_EQ(ended.code, c.code) << ended.output;
        }
        for (const std::string& s : says) EXPECT_NE(ended.output.find(s), std::string::npos) << s << "\n" << ended.output;
        for (const std::string& s : c.never) EXPECT_EQ(ended.output.find(s), std::string::npos) << s << "\n" << ended.output;
        if (c.args.empty()) {
            EXPECT_NE(plat::readFile(builds).value_or("").find(" cardwright"), std::string::npos) << ended.output;
        }
    }
}

}  // namespace
