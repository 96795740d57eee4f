/*
 * Runs everything on one thread in rounds: check for a stop, poll the watched descriptors, then
 * run posted work, ready handlers and due timers. Watches and timers have no lock and belong to
 * the loop's thread; m_postMutex guards only the posted queue and the stop flag. Post and Stop
 * change those first and then write to the eventfd, which ends a poll in progress.
 */
#include "server/event_loop.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace orv_server {

// Non-blocking, so neither a wake nor its read can stall a thread. If creation fails the fd is -1
// and Run returns false.
EventLoop::EventLoop() : m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventLoop::~EventLoop() {
    if (m_wakeFd >= 0) close(m_wakeFd);
}

void EventLoop::Watch(int fd, short events, IoHandler handler) {
    // Each watch gets a new generation, even on the same fd, so Run can tell it from the one it
    // polled.
    m_watched[fd] = Watched{events, ++m_generation, std::move(handler)};
}

void EventLoop::SetEvents(int fd, short events) {
    auto it = m_watched.find(fd);
    if (it != m_watched.end()) it->second.events = events;
}

void EventLoop::Unwatch(int fd) { m_watched.erase(fd); }

EventLoop::TimerId EventLoop::After(Clock::duration delay, std::function<void()> fn) {
    const TimerId id = m_nextTimer++;
    const auto due = Clock::now() + delay;
    // The id in the key keeps timers with equal due times apart, in the order they were made;
    // m_timerDue leads Cancel from an id back to that key.
    m_timers.emplace(std::make_pair(due, id), std::move(fn));
    m_timerDue.emplace(id, due);
    return id;
}

void EventLoop::Cancel(TimerId id) {
    auto it = m_timerDue.find(id);
    if (it == m_timerDue.end()) return;
    m_timers.erase({it->second, id});
    m_timerDue.erase(it);
}

void EventLoop::Post(std::function<void()> fn) {
    {
        std::lock_guard lock(m_postMutex);
        m_posted.push_back(std::move(fn));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(m_wakeFd, &one, sizeof one);
}

void EventLoop::Stop() {
    {
        std::lock_guard lock(m_postMutex);
        m_stop = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(m_wakeFd, &one, sizeof one);
}

int EventLoop::WaitMs() const {
    if (m_timers.empty()) return -1;
    const auto left = m_timers.begin()->first.first - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up, so a timer is never woken for early and then waited for with 0 ms.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

void EventLoop::RunDue() {
    // Read once, so a callback that sets itself again with a positive delay waits for a later
    // round.
    const auto now = Clock::now();
    while (!m_timers.empty() && m_timers.begin()->first.first <= now) {
        // Taken out of both maps before the call, so the callback may add or cancel timers freely.
        auto node = m_timers.extract(m_timers.begin());
        m_timerDue.erase(node.key().second);
        node.mapped()();
    }
}

void EventLoop::RunPosted() {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(m_postMutex);
        // Swapped out so the work runs without the lock: a function may call Post, and what it
        // adds runs next round.
        work.swap(m_posted);
    }
    for (auto& fn : work) fn();
}

bool EventLoop::Run() {
    if (m_wakeFd < 0) return false;
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> generations;
    for (;;) {
        {
            std::lock_guard lock(m_postMutex);
            if (m_stop) {
                m_stop = false;
                return true;
            }
        }
        // Slot 0 is the wake fd; its generation 0 is a filler, as real ones start at 1.
        fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
        generations.assign(1, 0);
        for (const auto& [fd, w] : m_watched) {
            fds.push_back(pollfd{fd, w.events, 0});
            generations.push_back(w.generation);
        }
        const int n = poll(fds.data(), fds.size(), WaitMs());
        // An interrupted poll is no failure: the descriptors are skipped, but posted work and
        // timers still run.
        if (n < 0 && errno != EINTR) return false;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            // Reading resets the counter, without which poll would return at once every round. It
            // comes before RunPosted, so a later Post wakes the loop again.
            std::uint64_t count;
            [[maybe_unused]] auto r = read(m_wakeFd, &count, sizeof count);
        }
        RunPosted();
        for (std::size_t i = 1; n > 0 && i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            // A handler may have unwatched this fd, or closed it and watched a new one
            // under the same number: only the watch that was polled is told.
            auto it = m_watched.find(fds[i].fd);
            if (it == m_watched.end() || it->second.generation != generations[i]) continue;
            IoHandler handler = it->second.handler;  // the handler may unwatch itself
            handler(fds[i].revents);
        }
        RunDue();
    }
}

}  // namespace orv_server
