/*
 * Shares a range of indices between the caller of ForEach and sleeping helper threads. ForEach
 * publishes the work under a new round number and wakes the helpers; then both sides call Take for
 * blocks of indices and report them with Done until the counts match. The shared fields hold one
 * round at a time, so ForEach must not be called from two threads at once or from inside its own
 * work.
 */
#include "server/work_split.h"

#include <sched.h>

#include <algorithm>

namespace orv_server {

namespace {

// Indices taken at once: few enough to share the work, enough to keep the lock quiet.
constexpr std::size_t kPiecesATake = 16;

}  // namespace

WorkSplit::WorkSplit(int helpers) {
    for (int i = 0; i < helpers; ++i) m_threads.emplace_back([this] { Help(); });
}

WorkSplit::~WorkSplit() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_threads) t.join();
}

int WorkSplit::HelpersForThisMachine() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // If the processor set cannot be read, the count is 1 and there are no helpers; 8 processors
    // give 3.
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return std::clamp(count - 1, 0, 3);
}

bool WorkSplit::Take(std::uint64_t round, std::size_t& first, std::size_t& end) {
    std::lock_guard lock(m_mutex);
    // The round check stops a late helper from running an earlier, possibly destroyed function on
    // the indices of a new round.
    if (m_round != round || m_next >= m_count) return false;
    first = m_next;
    // For 40 indices the blocks are 0-15, 16-31 and 32-39.
    end = std::min(m_count, m_next + kPiecesATake);
    m_next = end;
    return true;
}

void WorkSplit::Done(std::size_t pieces) {
    std::lock_guard lock(m_mutex);
    m_done += pieces;
    if (m_done == m_count) m_finished.notify_all();
}

void WorkSplit::ForEach(std::size_t count, const std::function<void(std::size_t)>& work) {
    // A range that fits in one block would leave the helpers nothing.
    if (m_threads.empty() || count <= kPiecesATake) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::uint64_t round;
    {
        std::lock_guard lock(m_mutex);
        m_work = &work;
        m_count = count;
        m_next = m_done = 0;
        round = ++m_round;
    }
    m_start.notify_all();
    // The caller works too, and waits only for pieces a helper has taken: a helper that wakes
    // late finds nothing left.
    for (std::size_t first, end; Take(round, first, end);) {
        for (std::size_t i = first; i < end; ++i) work(i);
        Done(end - first);
    }
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_done == m_count; });
    // `work` belongs to the caller, so the pointer is cleared before returning; helpers waking now
    // go on sleeping.
    m_work = nullptr;
    m_count = m_next = 0;
}

void WorkSplit::Help() {
    std::uint64_t seen = 0;
    for (;;) {
        std::uint64_t round;
        const std::function<void(std::size_t)>* work;
        {
            std::unique_lock lock(m_mutex);
            m_start.wait(lock, [&] { return m_stop || (m_round != seen && m_work); });
            if (m_stop) return;
            round = seen = m_round;
            work = m_work;
        }
        for (std::size_t first, end; Take(round, first, end);) {
            for (std::size_t i = first; i < end; ++i) (*work)(i);
            Done(end - first);
        }
    }
}

}  // namespace orv_server
