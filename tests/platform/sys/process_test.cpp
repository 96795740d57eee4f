/*
 * Starts a small helper program as a real child and checks what the plat process functions hand to
 * it, report about it and clean up after it; instance locks and browser launching are tested
 * through the same helper. The helper writes what it saw to a file, and the test compares that
 * file with the exact text expected. runChild makes this round trip for a child that is waited
 * for, while waitForFile polls for output when the test must go on before the child has ended. The
 * check for leftover children asks about the whole process, so a child left by one test would make
 * a later one fail.
 */
#include "platform/sys/files.h"
#include "platform/sys/instance_lock.h"
#include "platform/sys/process.h"
#include "platform/sys/syslog.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using orv::test::ScopedEnv;
using orv::test::TempDir;

namespace {

// Path of the helper, supplied by the build as a macro. Its arguments are a mode, an output file
// and then whatever the mode needs; a dash takes the file's place where the test reads no output.
const std::string kChild = SYS_TEST_CHILD;

// Takes over the system log for its lifetime, so that expected failures can be inspected in lines.
// The sink holds a pointer to this object, so the destructor has to remove it before lines goes
// away.
class QuietLog {
public:
    QuietLog() { plat::setSysLogSink([this](std::string_view l) { lines.emplace_back(l); }); }
    ~QuietLog() { plat::setSysLogSink({}); }
    std::vector<std::string> lines;
};

// True when this process has no child left, running or waiting to be reaped.
bool noChildren() {
    // With WNOHANG, waitpid gives 0 while a child still runs and a pid if one had ended, so the
    // failure ECHILD is the one answer that means no child. An ended child is reaped by the
    // question itself, so asking twice could hide it.
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Tries every 10 ms, 500 times, so it gives up after about 5 seconds. The first successful read is
// returned whatever it holds, which suits files that appear with their full text.
std::optional<std::string> waitForFile(const fs::path& f) {
    for (int i = 0; i < 500; ++i) {
        if (auto text = plat::readFile(f)) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// Runs the helper to its end and returns what it wrote. A failed start or a missing file comes
// back as a marker in angle brackets, which then shows up in the caller's comparison.
std::string runChild(std::vector<std::string> args, const plat::SpawnOptions& options = {}) {
    TempDir t;
    fs::path out = t.path() / "out";
    // args must hold at least the mode, because the file goes in behind it. {"env",
    // "ORVALIS_HOME"} first becomes env, out, ORVALIS_HOME, and the next insert puts the helper's
    // path in front.
    args.insert(args.begin() + 1, out.string());
    args.insert(args.begin(), kChild);
    auto p = plat::startProcess(args, options);
    if (!p) return "<not started>";
    // Waiting before reading makes sure the child has finished writing. A wrong exit code fails
    // the test but still lets the output be compared.
    EXPECT_EQ(p->wait(), 0);
    return plat::readFile(out).value_or("<no output>");
}

// The helper's answer has two halves: the secret it received, or "none", and after the bar whether
// the variable that announces the pipe is gone from its environment.
TEST(Process, SecretArrivesOnThePipeAndNowhereElse) {
    struct Case {
        const char* what;
        // No value means that no secret is passed, which must stay distinct from an empty one: the
        // child answers "none" to the first and "secret:" to the second.
        std::optional<std::string> secret;
        const char* staleVariable;  // already in this program's environment
        std::string expected;
    };
    // The line break inside the password shows that the secret travels as bytes and not as one
    // line, and the longest secret sits exactly on the limit kMaxSecretBytes.
    const Case cases[] = {
        {"password", std::string("s3cr3t pass\nword"), nullptr, "secret:s3cr3t pass\nword|var gone"},
        {"empty secret", std::string(), nullptr, "secret:|var gone"},
        {"longest secret", std::string(plat::kMaxSecretBytes, 'k'), nullptr,
         "secret:" + std::string(plat::kMaxSecretBytes, 'k') + "|var gone"},
        {"no secret", std::nullopt, nullptr, "none|var gone"},
        {"no secret, stale variable here", std::nullopt, "0", "none|var gone"},
        {"secret, stale variable here", std::string("pw"), "0", "secret:pw|var gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stale value is in place when the child starts. Expecting "none" with it shows that a
        // variable inherited from this program is not mistaken for a secret.
        ScopedEnv stale(plat::kSecretFdVariable, c.staleVariable);
        EXPECT_EQ(runChild({"secret"}, {c.secret}), c.expected);
    }
    EXPECT_TRUE(noChildren());
}

TEST(Process, ArgumentsArriveAsGivenWithoutAShell) {
    TempDir t;
    fs::path out = t.path() / "out";
    fs::path owned = t.path() / "owned";
    // Holds a command separator, substitutions, quotes, a wildcard and a redirection. If a shell
    // read this text, touch would create the file that the last check expects to be absent.
    const std::string name = "Alice Smith; touch " + owned.string() + " $(id) `id` \"q\" * > x";
    auto p = plat::startProcess({kChild, "args", out.string(), name, ""});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->wait(), 0);
    // The helper writes one argument per line, starting with its own path, so the empty last
    // argument appears as the empty line at the end.
    EXPECT_EQ(plat::readFile(out), kChild + "\nargs\n" + out.string() + "\n" + name + "\n\n");
    EXPECT_FALSE(fs::exists(owned));
}

TEST(Process, ChildInheritsOnlyStandardStreamsAndTheSecretPipe) {
    // Such a descriptor survives exec by default, so its absence in the child shows that the start
    // itself keeps it out.
    int leaky = ::open("/dev/null", O_RDONLY);  // not close-on-exec
    ASSERT_GE(leaky, 0);
    std::string fds = runChild({"fds"}, {std::string("pw")});
    ::close(leaky);
    std::vector<std::string> kept;
    size_t pos = 0;
    // Entries under /proc/ are dropped, because looking through the descriptor table there keeps a
    // descriptor open for the search itself.
    while (pos < fds.size()) {
        size_t end = fds.find('\n', pos);
        std::string line = fds.substr(pos, end - pos);
        pos = end + 1;
        if (line.find("/proc/") == std::string::npos) kept.push_back(line);
    }
    // The helper's list leaves out the standard streams, so the secret pipe is the one entry
    // expected; an inherited /dev/null would make it two.
    ASSERT_EQ(kept.size(), 1u) << fds;
    EXPECT_NE(kept[0].find("pipe:"), std::string::npos) << fds;
}

// A started program works from a folder of its own (the deck editor from the installation):
// a relative folder in the environment reaches it counted from where this program started.
TEST(Process, FolderVariablesArriveAsThisProgramResolvedThem) {
    TempDir t;
    // Noted before the folder changes, because the relative paths below count from here and the
    // test has to return here before its temporary folder goes away.
    const fs::path start = fs::current_path();
    const fs::path home = t.path() / "players" / "alice";
    const std::string relHome = fs::relative(home, start).string();
    const std::string relData = fs::relative(t.path() / "share", start).string();
    ASSERT_TRUE(fs::path(relHome).is_relative());
    struct Case {
        const char* home;
        const char* dataRoot;
        std::string expected;  // ORVALIS_HOME, then ORVALIS_DATA_ROOT, as the child sees them
    };
    // The cases hold pointers into relHome and relData, which therefore must outlive them. A
    // relative folder reaches the child as an absolute path, an absolute one unchanged, and an
    // unset variable stays unset.
    const Case cases[] = {
        {relHome.c_str(), nullptr, home.string() + "\n<unset>\n"},
        {"/opt/p/home", relData.c_str(), "/opt/p/home\n" + (t.path() / "share").string() + "\n"},
        {nullptr, nullptr, "<unset>\n<unset>\n"},
    };
    fs::create_directories(t.path() / "install");
    // From here the relative paths would name other folders if they were resolved against the
    // current one. The expected texts therefore hold only if the folder the program started in is
    // used.
    fs::current_path(t.path() / "install");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv h("ORVALIS_HOME", c.home);
        ScopedEnv d("ORVALIS_DATA_ROOT", c.dataRoot);
        EXPECT_EQ(runChild({"env", "ORVALIS_HOME", "ORVALIS_DATA_ROOT"}), c.expected);
    }
    fs::current_path(start);
}

TEST(Process, FailedStartsAreReportedAndLeaveNoChild) {
    QuietLog log;
    TempDir t;
    fs::path notExecutable = t.path() / "plain.txt";
    // Written without execute permission, so the system refuses to run it although it begins like
    // a script.
    ASSERT_TRUE(plat::writeFileAtomic(notExecutable, std::string("#!/bin/sh\n")));
    struct Case {
        std::vector<std::string> argv;
        const char* reason;
    };
    // A path with a slash fails with the system's own reason, a bare name is searched for and not
    // found, and an empty command line or empty program name is turned down as no program.
    const Case cases[] = {
        {{"/nonexistent/cardwright", "alice"}, "No such file"},
        {{notExecutable.string()}, "Permission denied"},
        {{t.path().string()}, "Permission denied"},  // a folder
        {{"no-such-program-anywhere"}, "not found"},
        {{}, "no program"},
        {{""}, "no program"},
    };
    for (const Case& c : cases) {
        // The empty command line has no first element to show, so it needs a label of its own.
        SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv[0]);
        std::string error;
        // The secret is passed along so that the log check at the end has something to look for.
        EXPECT_FALSE(plat::startProcess(c.argv, {std::string("pw")}, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Without this, the reason left by the first call could satisfy the check of the second.
        error.clear();
        EXPECT_FALSE(plat::startDetached(c.argv, {}, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Even if a child was created before the program turned out not to run, it must be reaped
        // by the time the call returns.
        EXPECT_TRUE(noChildren());
    }
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("pw"), std::string::npos) << line;
}

TEST(Process, ExitCodesAndSignals) {
    TempDir t;
    // The helper answers a mode it does not know with exit code 2.
    auto bad = plat::startProcess({kChild, "no-such-mode", (t.path() / "o").string()});
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->wait(), 2);
    // The child is already reaped here, so the code must come from the handle, which keeps it for
    // later questions.
    EXPECT_EQ(bad->tryWait(), 2);

    // Ten seconds is far longer than the next lines take, so tryWait finds the child running and
    // has no code to give.
    auto sleeper = plat::startProcess({kChild, "sleep", "-", "10000"});
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(sleeper->tryWait(), std::nullopt);
    ::kill(sleeper->pid(), SIGTERM);
    // Death by a signal is reported as shells do it, 128 plus the signal number: SIGTERM is 15,
    // which gives 143.
    EXPECT_EQ(sleeper->wait(), 128 + SIGTERM);
    EXPECT_TRUE(noChildren());
}

// A browser is started in a session of its own, as a detached child is: a hang-up or
// Ctrl+C on this program's terminal does not reach it.
TEST(Process, ANewSessionIsLedByTheChild) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own);
        plat::SpawnOptions options;
        options.newSession = own;
        auto sleeper = plat::startProcess({kChild, "sleep", "-", "10000"}, options);
        ASSERT_TRUE(sleeper);
        // A process whose session id equals its own pid leads that session; otherwise the child
        // shares the session of this program. The session must already be set up when startProcess
        // returns, since nothing here waits for it.
        EXPECT_EQ(::getsid(sleeper->pid()), own ? sleeper->pid() : ::getsid(0));
        ::kill(sleeper->pid(), SIGTERM);
        EXPECT_EQ(sleeper->wait(), 128 + SIGTERM);
    }
    EXPECT_TRUE(noChildren());
}

TEST(Process, DetachedAndDroppedChildrenLeaveNoZombie) {
    TempDir t;
    fs::path out = t.path() / "out";
    ASSERT_TRUE(plat::startDetached({kChild, "args", out.string(), "detached"}));
    EXPECT_TRUE(noChildren());  // handed over at once
    // A detached child leaves no handle to wait on, so its output file is the sign that it ran.
    EXPECT_EQ(waitForFile(out), kChild + "\nargs\n" + out.string() + "\ndetached\n");

    // Kept outside the block because the handle that knows it is destroyed there.
    pid_t pid;
    {
        auto p = plat::startProcess({kChild, "sleep", "-", "100"});
        ASSERT_TRUE(p);
        pid = p->pid();
    }  // dropped while running
    // Reaped by a later call once it has ended; until then it is still our child.
    bool gone = false;
    // Signal 0 only asks whether the pid exists, and it still does for an ended child that is not
    // reaped. ESRCH thus means both ended and reaped, and the loop allows about 5 seconds for it.
    for (int i = 0; i < 500 && !gone; ++i) {
        plat::reapExitedChildren();
        gone = ::kill(pid, 0) != 0 && errno == ESRCH;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
    EXPECT_TRUE(noChildren());
}

TEST(InstanceLock, SecondHolderIsRefusedHereAndElsewhere) {
    TempDir t;
    // The lock file lies in this folder, so the variable must be set before the first lock is
    // made; the child inherits it and meets the same file.
    ScopedEnv home("ORVALIS_HOME", t.path().c_str());
    const char* name = "QUENDREL Mutex";
    {
        plat::InstanceLock first(name);
        ASSERT_TRUE(first.held()) << first.error();
        EXPECT_EQ(first.file(), t.path() / "QUENDREL_Mutex.lock");
        // The refusal must work inside one process too, so a kind of lock that a process can take
        // twice, such as a POSIX record lock, would not be enough.
        plat::InstanceLock second(name);
        EXPECT_EQ(second.state(), plat::InstanceLock::State::Refused);
        plat::InstanceLock other("another name");
        EXPECT_TRUE(other.held());

        // The helper exits with 3 when the lock is refused to it.
        auto child = plat::startProcess({kChild, "lock", "-", name});
        ASSERT_TRUE(child);
        EXPECT_EQ(child->wait(), 3);
    }
    // Released with its holder, here and when another process ends.
    plat::InstanceLock again(name);
    EXPECT_TRUE(again.held());
    // The lock taken just above lasts to the end of the test, so the child is refused as before.
    auto child = plat::startProcess({kChild, "lock", "-", name});
    ASSERT_TRUE(child);
    EXPECT_EQ(child->wait(), 3);
}

TEST(InstanceLock, HeldByAnotherProcessUntilItEnds) {
    TempDir t;
    ScopedEnv home("ORVALIS_HOME", t.path().c_str());
    fs::path held = t.path() / "held";
    // The helper takes the lock, writes "held" to the file and keeps the lock for 1000 ms before
    // it exits with 0.
    auto holder = plat::startProcess({kChild, "lock", held.string(), "editor", "1000"});
    ASSERT_TRUE(holder);
    // Seeing the file first avoids a race: without it the next line could take the lock before the
    // child does.
    ASSERT_EQ(waitForFile(held), "held");
    // A temporary lock is gone at the end of its statement, so this attempt leaves nothing behind
    // that could disturb the later one.
    EXPECT_EQ(plat::InstanceLock("editor").state(), plat::InstanceLock::State::Refused);
    EXPECT_EQ(holder->wait(), 0);
    EXPECT_TRUE(plat::InstanceLock("editor").held());
}

TEST(InstanceLock, LockFileNames) {
    EXPECT_EQ(plat::InstanceLock::fileNameFor("QUENDREL Mutex"), "QUENDREL_Mutex.lock");
    // Slashes and blanks become underscores, and a name that starts with a dot gets an underscore
    // in front. Here "../../etc/x" turns into ".._.._etc_x" and then "_.._.._etc_x.lock", a plain
    // file name that cannot lead out of the folder.
    EXPECT_EQ(plat::InstanceLock::fileNameFor("../../etc/x"), "_.._.._etc_x.lock");
    EXPECT_EQ(plat::InstanceLock::fileNameFor(""), "_.lock");
    EXPECT_EQ(plat::InstanceLock::fileNameFor(".hidden"), "_.hidden.lock");
}

TEST(Browser, OnlyPlainWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    };
    // Accepted are http and https in either case with something behind the slashes. Other schemes,
    // options, blanks, quotes, line breaks, backquotes and bytes outside ASCII are refused.
    const Case cases[] = {
        {"http://127.0.0.1:8080/config/Orvalis/urls?TopTen&login=al%20ice", true},
        {"HTTPS://example.org/help", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"--help", false},
        {"http://x/a b", false},
        {"http://x/\"; rm -rf ~; \"", false},
        {"http://x/\n", false},
        {"http://x/`id`", false},
        {"http://x/caf\xc3\xa9", false},
        {"", false},
    };
    TempDir t;
    fs::path out = t.path() / "browser";
    // The helper plays the browser. It is given just the address as its argument, so it learns the
    // output file from SYS_TEST_OUT instead.
    ScopedEnv browser("ORVALIS_BROWSER", kChild.c_str());
    ScopedEnv outVar("SYS_TEST_OUT", out.c_str());
    QuietLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(plat::isBrowsableUrl(c.url), c.ok);
        std::error_code ec;
        // Output of an earlier case would look like a fresh start. The error code form is used so
        // that a failed removal does not throw.
        fs::remove(out, ec);
        EXPECT_EQ(plat::openUrlInBrowser(c.url), c.ok);
        if (c.ok) {
            EXPECT_EQ(waitForFile(out), std::string(c.url) + "\n");
        } else {
            // A refused address produces nothing to wait for, so a wrongly started helper gets a
            // short time to show itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(fs::exists(out));
        }
    }
    // Overrides the helper while it lives. The address is fine here, so the failure has to come
    // from starting the program, and its reason must reach the caller.
    ScopedEnv missing("ORVALIS_BROWSER", "/nonexistent/browser");
    std::string error;
    EXPECT_FALSE(plat::openUrlInBrowser("http://example.org/", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
