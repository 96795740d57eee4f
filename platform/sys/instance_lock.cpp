#include "platform/sys/instance_lock.h"

#include "platform/sys/dirs.h"
#include "platform/sys/syslog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

std::string InstanceLock::fileNameFor(std::string_view name) {
    std::string out;
    for (char c : name.substr(0, 100)) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
        out += keep ? c : '_';
    }
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    return out + ".lock";
}

InstanceLock::InstanceLock(std::string_view name) : InstanceLock(name, runtimeDir()) {}

InstanceLock::InstanceLock(std::string_view name, const std::filesystem::path& dir) {
    if (dir.empty()) {
        error_ = "no private runtime folder";
        sysLog("Instance lock not taken: " + error_);
        return;
    }
    file_ = dir / fileNameFor(name);
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = file_.string() + ": " + std::strerror(errno);
        sysLog("Instance lock not taken: " + error_);
        return;
    }
    int r;
    do {
        r = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
        state_ = State::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        state_ = State::Refused;
        // Written by another process: one line of plain characters at most.
        char text[256];
        const ssize_t n = ::pread(fd_, text, sizeof text, 0);
        for (ssize_t i = 0; i < n && text[i] != '\n'; ++i)
            if (text[i] >= ' ' && text[i] <= '~') holder_ += text[i];
    } else {
        error_ = file_.string() + ": " + std::strerror(errno);
        sysLog("Instance lock not taken: " + error_);
    }
    ::close(fd_);
    fd_ = -1;
}

bool InstanceLock::describeHolder(std::string_view line) {
    if (fd_ < 0) return false;
    // Written over the old line, then cut after the new one: a reader finds one whole line, never none.
    const std::string text = std::string(line) + "\n";
    return ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
           ::ftruncate(fd_, static_cast<off_t>(text.size())) == 0;
}

InstanceLock::~InstanceLock() {
    // The file stays: removing it could let a third process lock a new file while a second
    // one still holds the old one.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat
