#pragma once
// Helpers every test folder may use: scratch folders, scoped environment changes and a
// loopback address that refuses connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace orv::test {

// Makes a fresh folder "orv-<tag>-XXXXXX" below the system's temporary folder; empty
// when it could not be made. The caller removes it.
inline std::filesystem::path MakeTempDir(std::string tag) {
    for (char& c : tag)
        if (c == '/') c = '_';  // parameterised test names hold slashes
    std::string pattern = (std::filesystem::temp_directory_path() / ("orv-" + tag + "-XXXXXX")).string();
    const char* made = ::mkdtemp(pattern.data());
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

// A fresh folder for the life of the object, removed with all it holds (also where a
// test took away its permissions).
class TempDir {
public:
    explicit TempDir(const std::string& tag = "test") : path_(MakeTempDir(tag)) {}
    ~TempDir() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the life of the object (null: unset), then puts
// back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A loopback port this process keeps bound, and never listening, for as long as it runs:
// connections to it are refused, no other program's listener can take it, and no connection
// of ours gets it as its own end (which would connect the socket to itself). 0 when no port
// could be had.
inline int DeadPort() {
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            if (fd >= 0) ::close(fd);
            return 0;
        }
        return static_cast<int>(ntohs(a.sin_port));
    }();
    return port;
}

// "127.0.0.1:<DeadPort()>"; empty when no port could be had.
inline std::string DeadAddress() { return DeadPort() > 0 ? "127.0.0.1:" + std::to_string(DeadPort()) : std::string(); }

// The last `count` lines of `text` (all of it when it has fewer).
inline std::string LastLines(const std::string& text, int count) {
    std::size_t from = text.size();
    if (from > 0 && text.back() == '\n') --from;
    for (int n = 0; n < count && from > 0; ++n) {
        const std::size_t eol = text.rfind('\n', from - 1);
        if (eol == std::string::npos) return text;
        from = eol;
    }
    return from == 0 ? text : text.substr(from + 1);
}

}  // namespace orv::test
