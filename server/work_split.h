#pragma once
// Runs one piece of work for each index of a range on the calling thread and a few helper
// threads side by side, and returns when every piece is done. The lobby writes a line that
// goes to a whole realm this way: over loopback each write also carries the receiving side's
// work, a thousand of them a line.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orv_server {

class WorkSplit {
public:
    explicit WorkSplit(int helpers);
    ~WorkSplit();
    WorkSplit(const WorkSplit&) = delete;
    WorkSplit& operator=(const WorkSplit&) = delete;

    // Calls `work(i)` once for each i below `count`; pieces of different indices may run at
    // the same time on different threads.
    void ForEach(std::size_t count, const std::function<void(std::size_t)>& work);
    int Helpers() const { return static_cast<int>(m_threads.size()); }

    // Helpers for this process: one fewer than the processors it may run on, at most three.
    static int HelpersForThisMachine();

private:
    // The next indices of round `round` to do (none: false).
    bool Take(std::uint64_t round, std::size_t& first, std::size_t& end);
    void Done(std::size_t pieces);
    void Help();

    std::mutex m_mutex;
    std::condition_variable m_start, m_finished;
    const std::function<void(std::size_t)>* m_work = nullptr;
    std::size_t m_count = 0, m_next = 0, m_done = 0;
    std::uint64_t m_round = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace orv_server
