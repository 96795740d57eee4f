/*
 * Starts other programs, tracks their end and hands a secret to them through a pipe. Starting
 * prepares arguments, environment and pipes before the fork, and a second pipe tells the parent
 * whether the exec worked. A Process owns the child's pid until its status is collected; one
 * destroyed earlier leaves the pid in a shared list, guarded by a mutex, which later starts sweep.
 * The receiving program collects the secret from the descriptor named in its environment. Opening
 * a URL checks the address first and then uses the same start path.
 */
#include "platform/sys/process.h"

#include "platform/sys/dirs.h"
#include "platform/sys/syslog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {
namespace {

std::mutex& orphanMutex() {
    static std::mutex m;
    return m;
}
// Pids of children whose Process was destroyed while they still ran. Access needs orphanMutex
// held.
std::vector<pid_t>& orphans() {
    static std::vector<pid_t> list;
    return list;
}

// Follows the shell's convention: exit code 3 gives 3, and death by signal 9 gives 128 + 9 = 137.
int statusToCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool fail(std::string* error, const std::string& msg) {
    sysLog(msg);
    if (error) *error = msg;
    return false;
}

// A name containing a slash is returned unchecked, so a missing file shows up later as an exec
// error instead of "program not found".
std::optional<std::string> findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* env = std::getenv("PATH");
    std::string path = (env && *env) ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The bound includes the end of the string so that a trailing colon counts: "/bin:" yields
    // "/bin" and then an empty entry, which means the current directory.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Closes lo to hi, both included. When the close_range call fails, for example on a kernel without
// it, descriptors are closed one by one, stopping at maxFd to keep the loop bounded.
void closeRange(int lo, int hi, int maxFd) {
    if (lo > hi) return;
    if (::close_range(static_cast<unsigned>(lo), static_cast<unsigned>(hi), 0) == 0) return;
    for (int fd = lo; fd <= hi && fd < maxFd; ++fd) ::close(fd);
}

// Runs in the forked child: only async-signal-safe calls from here to the exec.
[[noreturn]] void execChild(const char* path, char* const* argv, char* const* envp, int secretFd, int errFd,
                            int maxFd) {
    // A blocked signal mask survives exec, so the new program would otherwise start with the
    // forking thread's mask.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);  // ignored signals stay ignored across exec

    // The pipe was made close-on-exec; clearing the flag on this one descriptor lets the new
    // program inherit it.
    if (secretFd >= 0) ::fcntl(secretFd, F_SETFD, 0);
    // Close everything but 0-2, the secret and the error pipe (which closes on exec).
    int keepLow = secretFd >= 0 && secretFd < errFd ? secretFd : errFd;
    // With the secret at 5 and the error pipe at 7, the calls below close 3 to 4, then 6, then 8
    // upwards. Without a secret both bounds equal the error pipe and the middle range is skipped.
    int keepHigh = secretFd >= 0 && secretFd > errFd ? secretFd : errFd;
    closeRange(3, keepLow - 1, maxFd);
    if (keepLow != keepHigh) closeRange(keepLow + 1, keepHigh - 1, maxFd);
    closeRange(keepHigh + 1, ~0u >> 1, maxFd);

    ::execve(path, argv, envp);
    // Reached only when execve failed. The number goes to the parent, which turns it into the
    // error text of the start.
    int err = errno;
    ssize_t ignored = ::write(errFd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
}

// Forks and execs; returns the pid of the direct child, or -1 with `error` set.
// When `detach` is set the direct child forks the program and ends at once.
pid_t spawn(const std::vector<std::string>& args, const SpawnOptions& options, bool detach, std::string* error) {
    reapExitedChildren();
    if (args.empty() || args[0].empty()) {
        fail(error, "Cannot start a program: no program named");
        return -1;
    }
    if (options.secret && options.secret->size() > kMaxSecretBytes) {
        fail(error, "Cannot start " + args[0] + ": secret too long");
        return -1;
    }
    std::optional<std::string> path = findProgram(args[0]);
    if (!path) {
        fail(error, "Cannot start " + args[0] + ": program not found");
        return -1;
    }

    // Everything the child needs is built before the fork.
    std::vector<char*> argv;
    // These pointers refer to the caller's strings, which stay alive through the fork; execve does
    // not modify them despite the non-const type.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int secretPipe[2] = {-1, -1};
    if (options.secret) {
        if (::pipe2(secretPipe, O_CLOEXEC) != 0) {
            fail(error, std::string("Cannot start ") + args[0] + ": pipe: " + std::strerror(errno));
            return -1;
        }
        // The pipe holds far more than kMaxSecretBytes, so this never blocks; closing the
        // write end now lets the child read to the end.
        const std::string& s = *options.secret;
        ssize_t n = s.empty() ? 0 : ::write(secretPipe[1], s.data(), s.size());
        ::close(secretPipe[1]);
        if (n != static_cast<ssize_t>(s.size())) {
            ::close(secretPipe[0]);
            fail(error, "Cannot start " + args[0] + ": secret not handed over");
            return -1;
        }
    }
    // The descriptor keeps its number across fork and exec, so a read end at 9 is announced as
    // "=9". The variable is passed on only when there is a secret.
    std::string secretVar = std::string(kSecretFdVariable) + "=" + std::to_string(secretPipe[0]);
    // A started program works from a folder of its own: the folders this one resolved are
    // handed on absolute, so that a relative value does not name another folder there.
    std::vector<std::string> replaced = {kSecretFdVariable};
    std::vector<std::string> folderVars;
    for (const char* name : kFolderVariables) {
        const std::filesystem::path folder = folderVariable(name);
        if (folder.empty()) continue;
        replaced.emplace_back(name);
        folderVars.push_back(std::string(name) + "=" + folder.string());
    }
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const bool dropped = std::any_of(replaced.begin(), replaced.end(), [&](const std::string& name) {
            // The '=' must follow directly, so that a longer variable name that merely begins with
            // a listed name is kept.
            return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
        });
        if (!dropped) envp.push_back(*e);
    }
    for (std::string& var : folderVars) envp.push_back(var.data());
    if (options.secret) envp.push_back(secretVar.data());
    envp.push_back(nullptr);

    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        if (secretPipe[0] >= 0) ::close(secretPipe[0]);
        fail(error, std::string("Cannot start ") + args[0] + ": pipe: " + std::strerror(errno));
        return -1;
    }
    rlimit lim {};
    // Used only by the one-by-one closing fallback; the cap keeps a huge or unlimited setting from
    // making that loop very long.
    int maxFd = (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < 65536) ? static_cast<int>(lim.rlim_cur) : 65536;

    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(errPipe[0]);
        if (detach) {
            ::setsid();
            // The second fork lets the direct child end at once. The program is then adopted by
            // another process, so this one does not have to collect its exit status.
            pid_t grandchild = ::fork();
            if (grandchild < 0) {
                int err = errno;
                ssize_t ignored = ::write(errPipe[1], &err, sizeof err);
                (void)ignored;
                ::_exit(127);
            }
            if (grandchild > 0) ::_exit(0);
        } else if (options.newSession) {
            ::setsid();
        }
        execChild(path->c_str(), argv.data(), envp.data(), secretPipe[0], errPipe[1], maxFd);
    }
    // Saved before the closes below, which may change errno.
    int forkErr = errno;
    ::close(errPipe[1]);
    if (secretPipe[0] >= 0) ::close(secretPipe[0]);
    if (pid < 0) {
        ::close(errPipe[0]);
        fail(error, "Cannot start " + args[0] + ": fork: " + std::strerror(forkErr));
        return -1;
    }

    // The error pipe closes on a successful exec; otherwise it brings the exec's errno.
    int childErr = 0;
    // A result of 0 means exec succeeded, a positive one that an error number arrived. The
    // parent's own write end had to be closed first, or the end of the pipe would not show. When
    // detaching, the short-lived child exits without writing, so the read lasts until the second
    // child execs or fails.
    ssize_t n;
    do {
        n = ::read(errPipe[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    ::close(errPipe[0]);

    // In both cases the direct child is ending, so waiting is brief and leaves no zombie. A child
    // that started normally is left for its Process to wait on.
    if (detach || n > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (n > 0) {
        fail(error, "Cannot start " + *path + ": " + std::strerror(childErr));
        return -1;
    }
    // After a detached start this pid has already been reaped; it only signals success and must
    // not be waited on or signalled.
    return pid;
}

}  // namespace

// The source loses its pid and descriptor, so only one object waits for the child and closes the
// descriptor.
Process::Process(Process&& other) noexcept : pid_(other.pid_), status_(other.status_), endFd_(other.endFd_) {
    other.pid_ = -1;
    other.endFd_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        this->~Process();
        pid_ = other.pid_;
        status_ = other.status_;
        endFd_ = other.endFd_;
        other.pid_ = -1;
        other.endFd_ = -1;
    }
    return *this;
}

// Neither kills nor waits for a running child. One last non-blocking check collects a child that
// has already ended; otherwise its pid goes to the shared list so that a later sweep can reap it.
Process::~Process() {
    if (pid_ > 0 && !status_ && !tryWait()) {
        std::lock_guard<std::mutex> lock(orphanMutex());
        orphans().push_back(pid_);
    }
    if (endFd_ >= 0) ::close(endFd_);
    endFd_ = -1;
    pid_ = -1;
}

// Empty while the child runs, since waitpid then returns 0. Once collected, the code is kept and
// returned again, because a child can be reaped only once.
std::optional<int> Process::tryWait() {
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) status_ = statusToCode(status);
    return status_;
}

int Process::wait() {
    if (status_ || pid_ <= 0) return status_.value_or(-1);
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    // A failed wait is stored as -1 too, so later calls return at once instead of waiting again.
    status_ = r == pid_ ? statusToCode(status) : -1;
    return *status_;
}

// The pidfd becomes readable when the child ends, so it can be polled together with other
// descriptors. It is opened once and closed by the destructor, so callers must not close it. It is
// -1 when the child's status was collected before the first call or the system call failed.
int Process::endDescriptor() {
    // Opened while the child is ours and not yet reaped, so the number names no other process.
    // Called by number: the C library's declaration is not usable from C++ everywhere.
    if (endFd_ < 0 && pid_ > 0 && !status_) endFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    return endFd_;
}

void reapExitedChildren() {
    std::lock_guard<std::mutex> lock(orphanMutex());
    auto& list = orphans();
    for (size_t i = 0; i < list.size();) {
        int status = 0;
        pid_t r = ::waitpid(list[i], &status, WNOHANG);
        // ECHILD means the pid is no longer a child to wait for, so keeping it would serve
        // nothing.
        if (r == list[i] || (r < 0 && errno == ECHILD)) {
            // The last entry fills the gap and the index stays put, so the moved pid is checked
            // next; the order of the list does not matter.
            list[i] = list.back();
            list.pop_back();
        } else {
            ++i;
        }
    }
}

std::optional<Process> startProcess(const std::vector<std::string>& argv, const SpawnOptions& options,
                                    std::string* error) {
    pid_t pid = spawn(argv, options, false, error);
    if (pid < 0) return std::nullopt;
    return Process(pid);
}

bool startDetached(const std::vector<std::string>& argv, const SpawnOptions& options, std::string* error) {
    return spawn(argv, options, true, error) >= 0;
}

// The receiving side of the pipe set up in spawn. It can succeed only once, as the variable is
// removed on the first call. An empty string is a secret of length zero; no value means none was
// announced or the hand-over failed.
std::optional<std::string> takeInheritedSecret() {
    const char* var = std::getenv(kSecretFdVariable);
    if (!var) return std::nullopt;
    std::string text = var;
    ::unsetenv(kSecretFdVariable);  // programs this one starts must not look for it

    char* end = nullptr;
    long fd = std::strtol(text.c_str(), &end, 10);
    struct stat st {};
    // The whole text must be a number and must name an open pipe. Starting at 3 keeps the standard
    // streams from being read and closed here.
    if (text.empty() || *end != '\0' || fd < 3 || fd > 1 << 20 || ::fstat(static_cast<int>(fd), &st) != 0 ||
        !S_ISFIFO(st.st_mode)) {
        sysLog("Secret hand-over: no usable pipe");
        return std::nullopt;
    }
    int pfd = static_cast<int>(fd);
    ::fcntl(pfd, F_SETFD, FD_CLOEXEC);

    std::string secret;
    char buf[512];
    // The limit applies to each wait for data, not to the whole hand-over.
    const int timeoutMs = 5000;
    for (;;) {
        pollfd p{pfd, POLLIN, 0};
        int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            sysLog("Secret hand-over: nothing came");
            ::close(pfd);
            return std::nullopt;
        }
        ssize_t n = ::read(pfd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            sysLog("Secret hand-over: read failed");
            ::close(pfd);
            return std::nullopt;
        }
        // The end of the pipe, not a length or terminator, marks the secret as complete, which
        // needs each copy of the write end closed.
        if (n == 0) break;
        // Tested before appending, so the string does not grow past the limit.
        if (secret.size() + static_cast<size_t>(n) > kMaxSecretBytes) {
            sysLog("Secret hand-over: too long");
            ::close(pfd);
            return std::nullopt;
        }
        secret.append(buf, static_cast<size_t>(n));
    }
    ::close(pfd);
    return secret;
}

bool isBrowsableUrl(std::string_view url) {
    auto startsNoCase = [&](std::string_view prefix) {
        // Equal length is refused as well: a bare scheme with nothing after it is not an address.
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    if (url.size() > 8192 || !(startsNoCase("http://") || startsNoCase("https://"))) return false;
    // Taken as unsigned, bytes of non-ASCII text are 128 or more and fall under the upper bound.
    for (unsigned char c : url) {
        // Printable ASCII only; characters that could end or quote an argument are refused.
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '`' || c == '<' || c == '>' || c == '\\') {
            return false;
        }
    }
    return true;
}

// Without `started` the browser is detached and cannot be followed. With it the caller receives
// the Process, running in its own session, or an empty value on failure. The URL is passed as a
// single argument and no shell is started here.
bool openUrlInBrowser(std::string_view url, std::string* error, std::optional<Process>* started) {
    if (!isBrowsableUrl(url)) return fail(error, "Refused to open a URL that is not a plain http or https address");
    if (!started) return startDetached({browserProgram(), std::string(url)}, {}, error);
    SpawnOptions options;
    options.newSession = true;
    *started = startProcess({browserProgram(), std::string(url)}, options, error);
    return started->has_value();
}

// The variable's whole value is one program name or path, with no splitting into arguments; a name
// without a slash is looked up in PATH.
std::string browserProgram() {
    const char* own = std::getenv("ORVALIS_BROWSER");
    return (own && *own) ? own : "xdg-open";
}

}  // namespace plat
