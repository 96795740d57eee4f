/*
 * Caps the log bytes written per minute: the writer asks the budget about each line, then prints
 * any note about drops, then the line if admitted.
 */
#include "server/log_budget.h"

#include <ostream>

namespace orv_server {

bool LogBudget::Admit(std::size_t bytes, Clock::time_point now, std::string& notes, bool record) {
    notes.clear();
    if (m_budget == 0) return true;
    // The window moves only when a line arrives, so the count of drops waits for the first line
    // after the minute.
    if (now - m_windowStart >= std::chrono::minutes(1)) {
        m_windowStart = now;
        m_used = 0;
        if (m_dropped > 0) notes = "log: " + std::to_string(m_dropped) + " lines were not logged (too many)";
        m_dropped = 0;
    }
    // With budget 1000 and reserve 200, a 50-byte ordinary line passes up to 750 used, a record up
    // to 950.
    if (m_used + bytes <= (record ? m_budget : m_budget - m_reserve)) {
        m_used += bytes;
        return true;
    }
    // Only a window's first drop is announced; later ones are just counted.
    if (m_dropped++ == 0)
        notes = "log: more than " + std::to_string(m_budget - m_reserve) +
                " bytes this minute; lines are dropped until the next, all but duel starts and ends (" +
                std::to_string(m_reserve) + " bytes are kept for them)";
    return false;
}

}  // namespace orv_server

namespace orv_server {

void ServerLog::Write(const std::string& line, bool record) {
    std::lock_guard lock(m_mutex);
    std::string notes;
    // The budget counts what is written: the name in front and the line end too.
    const bool admitted = m_budget.Admit(line.size() + 17, LogBudget::Clock::now(), notes, record);
    if (!notes.empty()) m_out << "orvalis-server: " << notes << std::endl;
    if (admitted) m_out << "orvalis-server: " << line << std::endl;
}

}  // namespace orv_server
