#pragma once
// A bound on how much the server logs: so many bytes a minute, and past that the lines are
// dropped with one note, then counted in a note when logging resumes. Whatever a client
// does, the log grows by at most the budget a minute. A quarter of the budget is kept for
// records (duels started and ended): ordinary lines stop short of it, so that lines a client
// can provoke never crowd out what the operator needs to reconstruct the duels.
#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>

namespace orv_server {

class LogBudget {
public:
    using Clock = std::chrono::steady_clock;
    explicit LogBudget(std::size_t bytesPerMinute) : m_budget(bytesPerMinute), m_reserve(bytesPerMinute / 4) {}
    // Whether a line of `bytes` may be written now; a `record` may use the reserve. `notes`
    // gets the lines to write before it (or instead of it): the note that lines are being
    // dropped, or how many were.
    bool Admit(std::size_t bytes, Clock::time_point now, std::string& notes, bool record = false);

private:
    std::size_t m_budget;
    std::size_t m_reserve;
    Clock::time_point m_windowStart{};
    std::size_t m_used = 0;
    long long m_dropped = 0;
};

// Where the server's parts send their log lines (never a secret in them).
using LogSink = std::function<void(const std::string& line)>;

// The server's one log: every part's lines (web, lobby, game), from any thread, each with the
// program's name in front, within one budget.
class ServerLog {
public:
    ServerLog(std::size_t bytesPerMinute, std::ostream& out) : m_budget(bytesPerMinute), m_out(out) {}
    // `record`: a duel started or ended, written from the budget's reserve once the ordinary
    // lines have spent the rest.
    void Write(const std::string& line, bool record = false);
    LogSink Sink() {
        return [this](const std::string& line) { Write(line); };
    }
    LogSink RecordSink() {
        return [this](const std::string& line) { Write(line, true); };
    }

private:
    std::mutex m_mutex;
    LogBudget m_budget;
    std::ostream& m_out;
};

}  // namespace orv_server
