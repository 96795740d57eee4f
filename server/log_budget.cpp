#include "server/log_budget.h"

namespace orv_server {

bool LogBudget::Admit(std::size_t bytes, Clock::time_point now, std::string& notes) {
    notes.clear();
    if (m_budget == 0) return true;
    if (now - m_windowStart >= std::chrono::minutes(1)) {
        m_windowStart = now;
        m_used = 0;
        if (m_dropped > 0) notes = "log: " + std::to_string(m_dropped) + " lines were not logged (too many)";
        m_dropped = 0;
    }
    if (m_used + bytes <= m_budget) {
        m_used += bytes;
        return true;
    }
    if (m_dropped++ == 0)
        notes = "log: more than " + std::to_string(m_budget) + " bytes this minute; lines are dropped until the next";
    return false;
}

}  // namespace orv_server
