#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

namespace orv_test {

namespace {

// With `inputFd`, the program's standard input is a pipe whose writing end it gets.
pid_t Spawn(const std::vector<std::string>& args, int& readFd, int* inputFd = nullptr) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    int in[2] = {-1, -1};
    if (inputFd && pipe2(in, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (inputFd) dup2(in[0], STDIN_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        std::vector<char*> argv;
        std::string program = ORV_SERVER_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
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

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> args, int timeoutSeconds) {
    for (const char* option : {"--lobby-port", "--game-port"})
        if (std::find(args.begin(), args.end(), option) == args.end()) args.insert(args.end(), {option, "0"});
    m_pid = Spawn(args, m_fd);
    if (m_pid < 0) return;
    const std::regex portLine("web on \\S+ port (\\d+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!ReadSome(m_fd, m_output, 100)) break;
        std::smatch m;
        if (std::regex_search(m_output, m, portLine)) {
            m_port = std::stoi(m[1]);
            break;
        }
    }
}

ServerProcess::~ServerProcess() { Stop(); }

int ServerProcess::PortOf(const std::string& part) const {
    const std::regex line(part + " on \\S+ port (\\d+)");
    std::smatch m;
    return std::regex_search(m_output, m, line) ? std::stoi(m[1]) : -1;
}

int ServerProcess::Stop(int timeoutSeconds) {
    if (m_pid < 0) return -1;
    kill(m_pid, SIGTERM);
    const int status = WaitExit(m_pid, timeoutSeconds);
    m_pid = -1;
    for (int i = 0; i < 50 && ReadSome(m_fd, m_output, 100); ++i) {
    }
    close(m_fd);
    m_fd = -1;
    return status;
}

int ServerProcess::RunToEnd(std::vector<std::string> args, std::string& output, int timeoutSeconds) {
    int fd = -1;
    const pid_t pid = Spawn(args, fd);
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline && ReadSome(fd, output, 100)) {
    }
    close(fd);
    return WaitExit(pid, timeoutSeconds);
}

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
