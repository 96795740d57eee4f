#pragma once
// Starting other programs: by argument list, never through a shell. A secret (a password)
// can be handed to the started program on an inherited pipe: only the pipe's descriptor
// number travels in the environment, the secret itself never appears on a command line,
// in the environment or in a file.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace plat {

// Environment variable naming the inherited descriptor that carries the secret.
inline constexpr const char* kSecretFdVariable = "ORVALIS_SECRET_FD";
// Longest secret handed over.
inline constexpr std::size_t kMaxSecretBytes = 4096;

struct SpawnOptions {
    std::optional<std::string> secret;
    // The child leads a session of its own, as a detached one does: a hang-up or Ctrl+C on
    // this program's terminal does not reach it (a browser outlives the program).
    bool newSession = false;
};

// A started child this program waits for.
class Process {
public:
    Process() = default;
    explicit Process(pid_t pid) : pid_(pid) {}
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A child still running is reaped later by reapExitedChildren (no zombie is kept).
    ~Process();

    pid_t pid() const { return pid_; }
    // The exit code when the child has ended (128 + signal number when a signal ended it).
    std::optional<int> tryWait();
    int wait();
    // A descriptor that becomes readable once the child has ended, for the event loop to
    // watch instead of asking again and again; it lives as long as this Process. -1 where
    // the system gives none.
    int endDescriptor();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    int endFd_ = -1;
};

// Starts argv[0] (looked up on PATH when it holds no "/") with `argv` as its arguments.
// Nothing when it could not be started, including a failed exec; the reason is logged and
// put in `error`. The child inherits no descriptors but 0-2 and the secret pipe, and this
// program's environment with the folder variables made absolute (kFolderVariables in dirs.h).
std::optional<Process> startProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {},
                                    std::string* error = nullptr);

// Starts a program this one never waits for (the deck editor, the browser). It is handed
// over to the system at once, so no zombie remains whatever it does.
bool startDetached(const std::vector<std::string>& argv, const SpawnOptions& options = {},
                   std::string* error = nullptr);

// Reaps children whose Process was dropped while they ran. Also done by every start.
void reapExitedChildren();

// In a started program: the secret its starter handed over, taken once (the pipe is read,
// closed and the variable removed). Nothing when none was handed over or it cannot be read
// within a few seconds.
std::optional<std::string> takeInheritedSecret();

// Opens an http or https URL in the user's web browser (browserProgram()), with the URL as
// the program's only argument. Other URLs are refused. With `started`, the browser program is
// handed back to be watched (in a session of its own) instead of being detached.
bool isBrowsableUrl(std::string_view url);
bool openUrlInBrowser(std::string_view url, std::string* error = nullptr, std::optional<Process>* started = nullptr);
// The program that opens addresses: $ORVALIS_BROWSER, else xdg-open.
std::string browserProgram();

}  // namespace plat
