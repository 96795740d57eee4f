#pragma once
// Starts the server program (the tests' build, orvalis-server-test) as a child process on
// loopback and stops it again.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_util.h"

namespace orv_test {

// While it lives, the servers started and the stores opened hash passwords at the interactive
// cost, as an installation does, not at the test environment's lowest (test_env.cpp): for the
// tests that time a hash. Made before the server starts, with no other thread running.
class RealPasswordHashes : public orv::test::ScopedEnv {
public:
    RealPasswordHashes() : ScopedEnv("ORV_TEST_CHEAP_PASSWORD_HASHES", nullptr) {}
};

// While it lives, the servers started and the commands run are the installed program, not the
// tests' build (which alone honours ORV_TEST_CHEAP_PASSWORD_HASHES): for the tests of that
// difference. Made before the server starts. The stores PrepareStore copies stay the tests'.
class InstalledServer {
public:
    InstalledServer();
    ~InstalledServer();
    InstalledServer(const InstalledServer&) = delete;
    InstalledServer& operator=(const InstalledServer&) = delete;
};

class ServerProcess {
public:
    // Starts the program with `args` and waits (up to `timeoutSeconds`) for the line that
    // names its web port. On failure port() is -1 and output() tells what it printed. A new
    // store is copied from one seeded once per seed and build where it can (see
    // PrepareStore): seeding hashes each password slowly on purpose. Here and in RunToEnd
    // and RunWithInput, every listener (web, lobby, game) whose port `args` does not name
    // takes any free port, never a default one.
    // With `fileLimit`, the program starts with at most that many descriptors (soft and hard).
    // Its output is read all the time it runs: a test that never asks for it must not leave
    // the program blocked on a full pipe.
    explicit ServerProcess(std::vector<std::string> args, int timeoutSeconds = 240, long fileLimit = 0);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    // The port printed for a part ("lobby", "game", "web"); -1 when none was printed.
    int PortOf(const std::string& part) const;
    // What the program has printed so far.
    std::string output() const;
    // The last `count` lines the program has printed so far.
    std::string LastLines(int count) const;
    // Sends SIGTERM and waits for the exit; the exit status, or -1 when it had to be killed.
    int Stop(int timeoutSeconds = 30);

    // Runs the program to its end (for option errors); its exit status.
    static int RunToEnd(std::vector<std::string> args, std::string& output, int timeoutSeconds = 240);
    // The same with `input` as the program's standard input.
    static int RunWithInput(std::vector<std::string> args, const std::string& input, std::string& output,
                            int timeoutSeconds = 240);

private:
    void Read();

    pid_t m_pid = -1;
    int m_port = -1;
    int m_fd = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_more;
    std::string m_output;
    bool m_ended = false;  // the output reached its end (or reading was given up)
    std::atomic<bool> m_stopReading{false};
    std::thread m_reader;
};

// Puts the store seeded once per seed and build into the --data folder of `args` (when it is
// empty or missing), as a server started with them would; for tests that change the store
// before the server starts.
void PrepareStore(const std::vector<std::string>& args);

// Seed folder of the build, and the demo password written there.
std::filesystem::path SeedDir();
std::string DemoPassword();

// A fresh empty folder below the system's temporary folder, removed again by the destructor.
using TempFolder = orv::test::TempDir;

}  // namespace orv_test
