#pragma once
// Shared set-up of the network tests: the real clock, loopback helpers and
// a window whose timer shows that the loop kept running during a wait.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"

namespace plat::test {

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClockMode(ClockMode::Real);
        ::setenv("no_proxy", "*", 1);  // loopback only, whatever the environment says
        settle();
    }
    void TearDown() override {
        settle();
        setClockMode(ClockMode::Real);
    }
    static void settle() {
        pumpPending();
        if (quitPending()) runMessageLoop();
    }
    // Pumps until pred holds or timeoutMs pass; the final value of pred.
    static bool pumpFor(const std::function<bool()>& pred, int timeoutMs = 3000) {
        pumpUntil(pred, timeoutMs);
        return pred();
    }
};

inline std::int64_t elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// A window with a timer that counts its ticks.
class TickWindow : public Window {
public:
    int ticks = 0;
    explicit TickWindow(unsigned periodMs) {
        CreateParams p;
        p.kind = WindowKind::Popup;
        p.rect = Rect::fromXywh(0, 0, 10, 10);
        create(p);
        setTimer(1, periodMs, [this](std::uintptr_t) { ++ticks; });
    }
};

// A plain POSIX listener on 127.0.0.1, outside the event loop.
class RawListener {
public:
    explicit RawListener(int backlog) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, backlog);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~RawListener() {
        for (int fd : waiting_) ::close(fd);
        ::close(fd_);
    }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }

    // Connects until the accept queue is full (it is never accepted), so
    // that the next connection attempt hangs. False when that never happens.
    bool fillQueue() {
        for (int i = 0; i < 16; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port_);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) {
                ::close(fd);
                return true;
            }
            waiting_.push_back(fd);
        }
        return false;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> waiting_;
};

// A port on 127.0.0.1 where nothing listens.
inline std::uint16_t closedPort() {
    RawListener l(1);
    return l.port();
}

}  // namespace plat::test
