#pragma once
// One thread's poll() loop for the server's sockets: file descriptor watches, one-shot
// timers, and work posted from other threads. Every handler runs on the thread inside
// Run(), so the parts built on it need no locks of their own.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace orv_server {

class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    using IoHandler = std::function<void(short revents)>;
    using TimerId = std::uint64_t;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Calls `handler` with poll()'s revents when `fd` is ready for `events` (POLLIN,
    // POLLOUT; POLLHUP and POLLERR always). Replaces an earlier watch of the same fd. The
    // loop never closes the fd; unwatch it before closing it.
    void Watch(int fd, short events, IoHandler handler);
    void SetEvents(int fd, short events);
    void Unwatch(int fd);

    // Runs `fn` once after `delay`; Cancel() before then and it never runs. Ids are never 0.
    TimerId After(Clock::duration delay, std::function<void()> fn);
    void Cancel(TimerId id);

    // Runs `fn` on the loop's thread soon. Safe from any thread.
    void Post(std::function<void()> fn);

    // Serves until Stop(); false when the loop could not wait (poll failed).
    bool Run();
    // Safe from any thread, also before Run() (which then returns at once).
    void Stop();

private:
    struct Watched {
        short events;
        std::uint64_t generation;
        IoHandler handler;
    };
    void RunDue();
    void RunPosted();
    int WaitMs() const;

    std::unordered_map<int, Watched> m_watched;
    std::uint64_t m_generation = 0;
    std::map<std::pair<Clock::time_point, TimerId>, std::function<void()>> m_timers;
    std::unordered_map<TimerId, Clock::time_point> m_timerDue;
    TimerId m_nextTimer = 1;

    int m_wakeFd = -1;  // eventfd that Post() and Stop() write to
    std::mutex m_postMutex;
    std::deque<std::function<void()>> m_posted;
    bool m_stop = false;  // under m_postMutex
};

}  // namespace orv_server
