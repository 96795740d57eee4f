/*
 * Checks a store that keeps secrets in memory and one that reaches the desktop's secret service
 * over the D-Bus session bus. The desktop store is tried with no bus, with a bus that stays silent
 * and with a bus that has no secret service. Each of these tests sets the environment first, then
 * makes the store and passes it to expectUnavailable with a time limit. Meanwhile LogCapture
 * collects the log and finally checks that the password is not in it.
 */
#include "platform/sys/process.h"
#include "platform/sys/secrets.h"
#include "platform/sys/syslog.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using plat::SecretStore;
using orv::test::ScopedEnv;
using orv::test::TempDir;
using Result = SecretStore::Result;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kPassword = "hunter2-not-in-any-log";

// Declared before the store in the tests below, so it is destroyed after it and also sees what the
// store logs while closing.
class LogCapture {
public:
    LogCapture() { plat::setSysLogSink([this](std::string_view l) { lines.emplace_back(l); }); }
    ~LogCapture() {
        // The sink writes into lines, so it is removed before the lines are walked.
        plat::setSysLogSink({});
        for (const std::string& l : lines) EXPECT_EQ(l.find(kPassword), std::string::npos) << l;
    }
    std::vector<std::string> lines;
};

// Every call of a store that cannot keep anything says so, and none takes long.
void expectUnavailable(SecretStore& store, std::chrono::milliseconds bound) {
    auto start = Clock::now();
    // A marker that shows whether a failed lookup leaves the caller's string alone.
    std::string out = "untouched";
    EXPECT_EQ(store.store("LocalPWD", kPassword), Result::Unavailable);
    EXPECT_EQ(store.lookup("LocalPWD", &out), Result::Unavailable);
    EXPECT_EQ(store.remove("LocalPWD"), Result::Unavailable);
    EXPECT_EQ(out, "untouched");
    // The limit covers the three calls together, not each one.
    EXPECT_LT(Clock::now() - start, bound);
}

TEST(MemorySecretStore, KeepsReplacesAndForgets) {
    plat::MemorySecretStore s;
    std::string out;
    EXPECT_EQ(s.lookup("LocalPWD", &out), Result::NotFound);
    EXPECT_EQ(s.store("LocalPWD", "one"), Result::Ok);
    EXPECT_EQ(s.store("LocalPWD", kPassword), Result::Ok);
    // An empty secret counts as a stored one: the lookup below answers Ok with an empty text, not
    // NotFound. The string still holds the password by then, so the empty text must really be
    // written to it.
    EXPECT_EQ(s.store("Other", ""), Result::Ok);
    EXPECT_EQ(s.lookup("LocalPWD", &out), Result::Ok);
    EXPECT_EQ(out, kPassword);
    EXPECT_EQ(s.lookup("Other", &out), Result::Ok);
    EXPECT_EQ(out, "");
    EXPECT_EQ(s.remove("LocalPWD"), Result::Ok);
    EXPECT_EQ(s.remove("LocalPWD"), Result::NotFound);
    EXPECT_EQ(s.lookup("LocalPWD", &out), Result::NotFound);
}

TEST(DesktopSecretStore, WithoutASessionBusNothingIsKept) {
    TempDir t;
    LogCapture log;
    // Both usual ways to a bus are closed: no address is given, and the runtime folder, where a
    // socket named bus would be looked for, is empty.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", t.path().c_str());  // holds no bus socket
    auto store = plat::makeDesktopSecretStore(std::chrono::seconds(5));
    // The limit of one second lies well below the store's timeout of five, so a missing bus must
    // be noticed without waiting that long.
    expectUnavailable(*store, std::chrono::seconds(1));
}

// A bus socket that accepts connections but never speaks must not hold the caller up.
TEST(DesktopSecretStore, SilentBusTimesOut) {
    TempDir t;
    LogCapture log;
    fs::path socketPath = t.path() / "bus";
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is a small fixed array; snprintf keeps within it and ends the text with a zero.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Nothing accepts the connections. The kernel completes them from the backlog, so the store
    // connects and then waits for an answer that does not come.
    ASSERT_EQ(::listen(listener, 8), 0);

    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath.string()).c_str());
    auto store = plat::makeDesktopSecretStore(std::chrono::milliseconds(300));
    // Even if each of the three calls used its full 300 ms, they would need 900 ms together, which
    // fits into the two seconds.
    expectUnavailable(*store, std::chrono::seconds(2));
    ::close(listener);  // lets the abandoned connection attempt end
}

// A real session bus on which no secret service runs or can be started.
TEST(DesktopSecretStore, BusWithoutSecretServiceIsToldAtOnce) {
    TempDir t;
    LogCapture log;
    fs::path socketPath = t.path() / "bus";
    fs::path config = t.path() / "session.conf";
    // The configuration names no folder of service files, so the bus has nothing it could start
    // when a secret service is asked for.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << socketPath.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    std::string error;
    // With --nofork the daemon stays the direct child, so the pid used to stop it below is the
    // right one.
    auto daemon = plat::startProcess({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"},
                                     {}, &error);
    if (!daemon) GTEST_SKIP() << "no dbus-daemon: " << error;
    // The socket appears some time after the start, so it is awaited for up to about 3 seconds
    // before a store tries to connect.
    for (int i = 0; i < 300 && !fs::exists(socketPath); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(socketPath));

    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath.string()).c_str());
    auto store = plat::makeDesktopSecretStore(std::chrono::seconds(5));
    // A working bus can say at once that nobody owns the name, so the calls must end well before
    // the timeout of five seconds.
    expectUnavailable(*store, std::chrono::seconds(2));
    ::kill(daemon->pid(), SIGTERM);
    // Reaps the daemon; how it ended does not matter here.
    daemon->wait();
}

}  // namespace
