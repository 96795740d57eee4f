#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace orv_test {

namespace {

// Every listener the arguments do not name takes any free port: a server of the player's on
// the default ports, or anything else there, never meets a test. Put first, so that an option
// left without its value at the end stays the last argument.
std::vector<std::string> WithFreePorts(const std::vector<std::string>& args) {
    std::vector<std::string> all;
    for (const char* option : {"--port", "--lobby-port", "--game-port"})
        if (std::find(args.begin(), args.end(), option) == args.end()) all.insert(all.end(), {option, "0"});
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// Set while an InstalledServer lives.
std::atomic<bool> g_installed{false};

// With `inputFd`, the program's standard input is a pipe whose writing end it gets. The tests'
// build of the server unless `program` or an InstalledServer names another.
pid_t Spawn(const std::vector<std::string>& args, int& readFd, int* inputFd = nullptr, long fileLimit = 0,
            const char* program = nullptr) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    int in[2] = {-1, -1};
    if (inputFd && pipe2(in, O_CLOEXEC) != 0) return -1;
    // Everything the child needs is made before the fork: another thread of the test may hold
    // the allocator's lock at that moment, and the child would wait for it for ever.
    std::string path = program ? program : g_installed ? ORV_INSTALLED_SERVER_PROGRAM : ORV_SERVER_PROGRAM;
    std::vector<std::string> copy = WithFreePorts(args);
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (fileLimit > 0) {
            const rlimit files{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
            if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(126);
        }
        if (inputFd) dup2(in[0], STDIN_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    readFd = fds[0];
    if (inputFd) {
        close(in[0]);
        *inputFd = in[1];
    }
    return pid;
}

// Reads what is there within `ms` milliseconds; false at the end of the output.
bool ReadSome(int fd, std::string& into, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<std::size_t>(n));
    return true;
}

int WaitExit(pid_t pid, int timeoutSeconds);

// Runs a program to its end; its exit status.
int RunProgramToEnd(const char* program, const std::vector<std::string>& args, std::string& output,
                    int timeoutSeconds) {
    int fd = -1;
    const pid_t pid = Spawn(args, fd, nullptr, 0, program);
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline && ReadSome(fd, output, 100)) {
    }
    close(fd);
    return WaitExit(pid, timeoutSeconds);
}

int WaitExit(pid_t pid, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// A key for one seed folder as this build's server would store it: the program's size and
// time, and every seed file's name and content.
std::string SeedKey(const std::filesystem::path& seed) {
    namespace fs = std::filesystem;
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const std::string& bytes) {
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xff) * 1099511628211ull;
    };
    std::error_code ec;
    const fs::path program = ORV_SERVER_PROGRAM;
    mix(std::to_string(fs::file_size(program, ec)));
    mix(std::to_string(fs::last_write_time(program, ec).time_since_epoch().count()));
    // Hashes of either cost (RealPasswordHashes) are kept apart.
    const char* cheap = std::getenv("ORV_TEST_CHEAP_PASSWORD_HASHES");
    mix(cheap ? cheap : "");
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(seed, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    if (ec) return {};
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        mix(fs::relative(f, seed).string());
        mix(text.str());
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

}  // namespace

// Seeding a store hashes every demo password slowly on purpose, which a busy machine
// multiplies by every server a test starts. A store seeded once per seed folder and build
// (by the program's own --list-players, which seeds a new store) is copied into a data
// folder that is empty, or does not exist yet below one that does. Tests that watch the
// server create its folders name one whose parent is missing; a seed the program refuses
// starts as before.
void PrepareStore(const std::vector<std::string>& args) {
    namespace fs = std::filesystem;
    const auto value = [&args](const char* option) -> std::string {
        const auto at = std::find(args.begin(), args.end(), option);
        return at != args.end() && at + 1 != args.end() ? *(at + 1) : std::string();
    };
    const fs::path data = value("--data"), seed = value("--seed");
    std::error_code ec;
    const bool made = fs::exists(data, ec);
    if (data.empty() || seed.empty() || !fs::is_directory(seed, ec) ||
        (made ? !fs::is_directory(data, ec) || !fs::is_empty(data, ec) : !fs::is_directory(data.parent_path(), ec)))
        return;
    const std::string key = SeedKey(seed);
    if (key.empty()) return;
    const fs::path cache = fs::path(ORV_SERVER_PROGRAM).parent_path().parent_path() / "test-stores" / key;
    const fs::path store = cache / "orvalis-server.db";
    if (!fs::exists(store, ec)) {
        // Made aside and renamed into place: tests running side by side never see half of it.
        fs::create_directories(cache.parent_path(), ec);
        const fs::path making = cache.string() + ".making." + std::to_string(getpid());
        std::string output;
        // Always by the tests' build, whose stores these are.
        if (RunProgramToEnd(ORV_SERVER_PROGRAM, {"--data", making.string(), "--seed", seed.string(), "--list-players"},
                            output, 240) != 0) {
            fs::remove_all(making, ec);
            return;
        }
        fs::rename(making, cache, ec);
        if (ec) fs::remove_all(making, ec);
        if (!fs::exists(store, ec)) return;
    }
    if (!made) {
        if (!fs::create_directory(data, ec)) return;
        fs::permissions(data, fs::perms::owner_all, ec);
    }
    fs::copy_file(store, data / store.filename(), ec);
    if (ec) fs::remove(data / store.filename(), ec);
}

ServerProcess::ServerProcess(std::vector<std::string> args, int timeoutSeconds, long fileLimit) {
    PrepareStore(args);
    m_pid = Spawn(args, m_fd, nullptr, fileLimit);
    if (m_pid < 0) return;
    m_reader = std::thread([this] { Read(); });
    const std::regex portLine("web on \\S+ port (\\d+)");
    std::unique_lock lock(m_mutex);
    m_more.wait_for(lock, std::chrono::seconds(timeoutSeconds), [&] {
        std::smatch m;
        if (std::regex_search(m_output, m, portLine)) {
            m_port = std::stoi(m[1]);
            return true;
        }
        return m_ended;
    });
}

ServerProcess::~ServerProcess() { Stop(); }

void ServerProcess::Read() {
    std::string chunk;
    bool open = true;
    while (open && !m_stopReading) {
        chunk.clear();
        open = ReadSome(m_fd, chunk, 100);
        if (chunk.empty() && open) continue;
        {
            std::lock_guard lock(m_mutex);
            m_output += chunk;
            m_ended = !open;
        }
        m_more.notify_all();
    }
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_more.notify_all();
}

std::string ServerProcess::output() const {
    std::lock_guard lock(m_mutex);
    return m_output;
}

int ServerProcess::PortOf(const std::string& part) const {
    const std::regex line(part + " on \\S+ port (\\d+)");
    std::smatch m;
    const std::string out = output();
    return std::regex_search(out, m, line) ? std::stoi(m[1]) : -1;
}

std::string ServerProcess::LastLines(int count) const { return orv::test::LastLines(output(), count); }

int ServerProcess::Stop(int timeoutSeconds) {
    if (m_pid < 0) return -1;
    kill(m_pid, SIGTERM);
    const int status = WaitExit(m_pid, timeoutSeconds);
    m_pid = -1;
    if (m_reader.joinable()) {
        // The program is gone, so its output ends once the pipe is read empty; a descendant
        // that kept the pipe open is not waited for beyond a few seconds.
        {
            std::unique_lock lock(m_mutex);
            m_more.wait_for(lock, std::chrono::seconds(5), [this] { return m_ended; });
        }
        m_stopReading = true;
        m_reader.join();
    }
    close(m_fd);
    m_fd = -1;
    return status;
}

int ServerProcess::RunToEnd(std::vector<std::string> args, std::string& output, int timeoutSeconds) {
    return RunProgramToEnd(nullptr, args, output, timeoutSeconds);
}

InstalledServer::InstalledServer() { g_installed = true; }
InstalledServer::~InstalledServer() { g_installed = false; }

int ServerProcess::RunWithInput(std::vector<std::string> args, const std::string& input, std::string& output,
                                int timeoutSeconds) {
    signal(SIGPIPE, SIG_IGN);  // the program may end before it reads
    int fd = -1, inputFd = -1;
    const pid_t pid = Spawn(args, fd, &inputFd);
    if (pid < 0) return -1;
    // Small inputs fit the pipe; a program that stops reading early must not block the test.
    [[maybe_unused]] const ssize_t n = write(inputFd, input.data(), std::min<std::size_t>(input.size(), 4096));
    close(inputFd);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline && ReadSome(fd, output, 100)) {
    }
    close(fd);
    return WaitExit(pid, timeoutSeconds);
}

std::filesystem::path SeedDir() { return ORV_SERVER_SEED; }

std::string DemoPassword() {
    std::ifstream in(SeedDir() / "demo_password.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.front() != '*') return line;
    return {};
}

}  // namespace orv_test
