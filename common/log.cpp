/*
 * Writes time-stamped lines to one log file and, on request, a separate trace file that a
 * route-trace program appends to. All settings sit in one shared state behind a mutex; helpers
 * whose names end in Locked expect the caller to hold it. Opening a log only picks its name, and
 * the file is created by the first line whose level passes. A folder set later affects only names
 * chosen after that.
 */
#include "common/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "common/notice.h"
#include "common/registry.h"
#include "common/resources.h"
#include "common/server_config.h"
#include "platform/sys/dirs.h"

namespace fs = std::filesystem;

namespace QM_Misc {
namespace {

// The mutex is recursive so that code called while it is held may itself log on the same thread. A
// line is written when its level is at most the stored one: at the initial 1, level 2 lines stay
// out.
struct LogState {
    std::recursive_mutex mutex;
    FILE* file = nullptr;
    std::string name;  // empty until OpenLog: then "qm_log0.txt" in the log folder
    int level = 1;
    std::optional<fs::path> folder;
    TraceSettings trace;
};

// Never destroyed: static destructors and exit handlers may still log.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

fs::path FolderLocked(LogState& s) {
    if (s.folder) return *s.folder;
    return plat::stateDir();
}

// With an empty folder the name stays relative, so the file lands in the current directory.
std::string JoinFolder(const fs::path& folder, const std::string& name) {
    if (folder.empty()) return name;
    return (folder / name).string();
}

std::string TimeStamp(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

// Creates `path` afresh for writing, readable by the user only.
FILE* CreateFresh(const std::string& path) {
    std::error_code ec;
    // An existing file would keep its old permissions when truncated, since 0600 applies only on
    // creation; hence the removal first. O_CLOEXEC keeps the descriptor out of programs started
    // later.
    fs::remove(path, ec);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "w");
    // When fdopen fails no stream owns the descriptor, so it is closed here.
    if (!f) ::close(fd);
    return f;
}

bool OpenFileLocked(LogState& s) {
    if (s.file) return true;
    if (s.name.empty()) s.name = JoinFolder(FolderLocked(s), "qm_log0.txt");
    s.file = CreateFresh(s.name);
    return s.file != nullptr;
}

void CloseFileLocked(LogState& s) {
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
}

bool DebugOutputOn() {
    const char* v = std::getenv("ORVALIS_DEBUG_OUTPUT");
    return v && std::strcmp(v, "1") == 0;
}

std::string NumberedName(const std::string& base, int n) {
    return base + std::to_string(n) + ".txt";
}

// Full path of an executable found through PATH, or empty.
std::string FindProgram(const std::string& program) {
    if (program.empty()) return {};
    // A name with a slash is taken as a path and not searched for.
    if (program.find('/') != std::string::npos) {
        return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
    size_t start = 0;
    // For "/usr/bin:/bin" (13 characters) start goes 0, 9, 14 and the loop ends. Empty entries are
    // skipped, not read as the current directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Starts `argv` detached (no zombie, no wait for it) with its output appended to `outPath`.
bool SpawnDetached(const std::string& exe, const std::vector<std::string>& args,
                   const std::string& outPath) {
    // Built before the fork, because the child of a threaded process must not allocate. The
    // pointers refer to the strings in args, which outlive the call.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        pid_t grandchild = ::fork();
        // The first child exits at once and is reaped below, so the grandchild is adopted by the
        // system and never becomes this process's zombie.
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        // Opened without O_CREAT, so the output file must already exist.
        int out = ::open(outPath.c_str(), O_WRONLY | O_APPEND);
        int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // True means the second fork worked. A failed open or exec in the grandchild, status 127, is
    // not seen here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void LogExceptionText(const char* className, const char* message, int level) {
    std::string text = message;
    if (text.size() > 255) text.resize(255);
    Log(std::string(className) + " thrown: " + text, level);
}

}  // namespace

// No file is created yet, so IsLogOpen stays false until a line is written, while GetLogName
// already gives the new name.
void OpenLog(const std::string& baseName) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::string name = ChooseLogName(JoinFolder(FolderLocked(s), baseName));
    CloseFileLocked(s);
    s.name = name;
}

// False only when the file cannot be opened, in which case the stderr copy is skipped too. A line
// whose level is too high still returns true, and its stderr copy does not depend on the level.
bool Log(std::string_view text, int level) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (level <= s.level) {
        if (!OpenFileLocked(s)) return false;
        std::string line = TimeStamp("%m/%d/%y %H:%M:%S  ");
        line.append(text);
        line.push_back('\n');
        // A failed write is not the caller's problem; the next line tries again.
        std::fwrite(line.data(), 1, line.size(), s.file);
        // Flushed line by line, so lines already logged survive a crash of the program.
        std::fflush(s.file);
        std::clearerr(s.file);
    }
    if (DebugOutputOn()) {
        std::string line(text);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return true;
}

void SetLogLevel(int level) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.level = level;
}

int GetLogLevel() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.level;
}

std::string GetLogName() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Reports the default path without storing it, so a folder set afterwards still counts.
    if (s.name.empty()) return JoinFolder(FolderLocked(s), "qm_log0.txt");
    return s.name;
}

bool IsLogOpen() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.file != nullptr;
}

void SetLogFolder(const fs::path& folder) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.folder = folder;
}

fs::path GetLogFolder() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return FolderLocked(s);
}

void LogResourceString(int id, int level) {
    if (const char* text = FindResourceString(id)) {
        Log(text, level);
    } else {
        Log("****GLITCH: String resource " + std::to_string(id) + " not found", level);
    }
}

void LogException(const CInternetException& e, int level) {
    LogExceptionText("CInternetException", e.what(), level);
}

void LogException(const CFileException& e, int level) {
    LogExceptionText("CFileException", e.what(), level);
}

// Picks the name for a new file and may delete or rename older ones. n is the first free number: 0
// or 1 is used directly. With files 0 to 3 present n is 4, so 0, 1 and 2 are deleted, 3 becomes 0
// and the result is 1. The latest old file thus survives as 0. If a step fails, the unused number
// n is returned instead.
std::string ChooseLogName(const std::string& basePath) {
    std::error_code ec;
    int n = 0;
    while (fs::exists(NumberedName(basePath, n), ec)) ++n;
    if (n == 0) return NumberedName(basePath, 0);
    if (n == 1) return NumberedName(basePath, 1);
    for (int i = 0; i <= n - 2; ++i) {
        if (!fs::remove(NumberedName(basePath, i), ec) || ec) return NumberedName(basePath, n);
    }
    fs::rename(NumberedName(basePath, n - 1), NumberedName(basePath, 0), ec);
    if (ec) return NumberedName(basePath, n);
    return NumberedName(basePath, 1);
}

void SetTraceSettings(const TraceSettings& settings) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.trace = settings;
}

// True once the time stamp is on disk; a route trace that cannot be started is only logged.
bool WriteTraceLog() {
    TraceSettings trace;
    fs::path folder;
    {
        // Settings are copied under the lock and used after its release, so other threads can log
        // during the file and process work.
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        trace = s.trace;
        folder = FolderLocked(s);
    }
    const std::string name = ChooseLogName(JoinFolder(folder, GetProductName() + "_trace_log"));
    FILE* f = CreateFresh(name);
    if (!f) {
        Log("Error: cannot write the trace file " + name + ": " + std::strerror(errno), 1);
        return false;
    }
    std::string stamp = TimeStamp("%m/%d/%y %H:%M:%S") + "\n";
    bool written = std::fwrite(stamp.data(), 1, stamp.size(), f) == stamp.size();
    // fclose comes first in the condition so the file is closed even after a failed write. Closing
    // before the spawn also puts the stamp ahead of the appended output.
    written = (std::fclose(f) == 0) && written;
    if (!written) {
        Log("Error: cannot write the trace file " + name, 1);
        return false;
    }
    // The host is the installation's; without one the file holds only the time.
    const std::string host = CRegistryKey(GetMachineKeyPath(GetProductName())).ReadString(kTraceHostValue, "");
    if (host.empty()) {
        Log("No route-trace host is configured (TraceHost); no route trace", 3);
    } else if (host[0] == '-') {
        Log("****GLITCH: The route-trace host setting is not a host name; no route trace", 2);
    } else if (const std::string exe = FindProgram(trace.program); exe.empty()) {
        Log("Route trace program " + trace.program + " is not installed", 3);
    } else if (!SpawnDetached(exe, {trace.program, host}, name)) {
        Log("Error: could not start the route trace program " + exe, 1);
    } else {
        Log("Route trace to " + host + " started into " + name, 4);
    }
    std::string text;
    if (IsLogOpen()) text = "Execution log is " + GetLogName() + ". ";
    text += "Wrote trace information to " + name + ".";
    // The notice does not wait for the route trace, which may still be adding to the file.
    ShowNotice(text);
    return true;
}

}  // namespace QM_Misc
