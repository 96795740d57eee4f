#include "server/check_queue.h"

#include <sodium.h>

#include <algorithm>

namespace orv_server {

namespace {

std::chrono::milliseconds RefillOf(int perMinute) { return std::chrono::milliseconds(60000 / std::max(1, perMinute)); }

}  // namespace

CheckQueue::CheckQueue(Limits limits)
    : m_limits(limits),
      m_addresses(std::max(1, limits.perAddressPerMinute), RefillOf(limits.perAddressPerMinute), 100000),
      m_accounts(std::max(1, limits.perAccountPerMinute), RefillOf(limits.perAccountPerMinute), 100000) {}

CheckQueue::~CheckQueue() {
    for (Job& job : m_waiting) sodium_memzero(job.password.data(), job.password.size());
}

double CheckQueue::Cost(const Job& job, Clock::time_point now) const {
    double cost = m_addresses.Spent(job.address, now) + m_accounts.Spent(job.account, now);
    for (const std::string& key : {"a " + job.address, "n " + job.account})
        if (auto it = m_waitingBy.find(key); it != m_waitingBy.end()) cost += it->second;
    return cost;
}

void CheckQueue::Drop(std::list<Job>::iterator it) {
    for (const std::string& key : {"a " + it->address, "n " + it->account})
        if (auto w = m_waitingBy.find(key); w != m_waitingBy.end() && --w->second <= 0) m_waitingBy.erase(w);
    sodium_memzero(it->password.data(), it->password.size());
    m_waiting.erase(it);
}

bool CheckQueue::Add(Job& job, Clock::time_point now, std::optional<std::uint64_t>& pushedOut) {
    pushedOut.reset();
    if (m_waiting.size() >= m_limits.maxWaiting) {
        // Its cost as it would be once waiting, against the costliest waiting (the newest of equals).
        const double cost = Cost(job, now) + 2;
        auto costliest = m_waiting.end();
        double most = 0;
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
            if (const double c = Cost(*it, now); costliest == m_waiting.end() || c >= most) {
                costliest = it;
                most = c;
            }
        if (costliest == m_waiting.end() || most <= cost) {
            sodium_memzero(job.password.data(), job.password.size());
            return false;
        }
        pushedOut = costliest->id;
        Drop(costliest);
    }
    ++m_waitingBy["a " + job.address];
    ++m_waitingBy["n " + job.account];
    job.queuedAt = now;
    m_waiting.push_back(job);
    sodium_memzero(job.password.data(), job.password.size());
    return true;
}

std::optional<CheckQueue::Job> CheckQueue::Take(Clock::time_point now) {
    std::vector<std::pair<double, std::list<Job>::iterator>> ready;
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
        if (m_addresses.UntilToken(it->address, now) == Clock::duration::zero() &&
            m_accounts.UntilToken(it->account, now) == Clock::duration::zero())
            ready.emplace_back(Cost(*it, now), it);
    // Least cost first; equals in the order they came.
    std::stable_sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [cost, it] : ready) {
        if (!m_addresses.Take(it->address, now)) continue;
        if (!m_accounts.Take(it->account, now)) {
            m_addresses.GiveBack(it->address);
            continue;
        }
        std::optional<Job> taken(*it);
        Drop(it);
        return taken;
    }
    return std::nullopt;
}

bool CheckQueue::Remove(std::uint64_t id) {
    auto it = std::find_if(m_waiting.begin(), m_waiting.end(), [id](const Job& j) { return j.id == id; });
    if (it == m_waiting.end()) return false;
    Drop(it);
    return true;
}

std::vector<std::uint64_t> CheckQueue::TakeExpired(Clock::time_point now) {
    std::vector<std::uint64_t> expired;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const auto next = std::next(it);
        if (now - it->queuedAt >= m_limits.maxWait) {
            expired.push_back(it->id);
            Drop(it);
        }
        it = next;
    }
    return expired;
}

std::optional<CheckQueue::Clock::time_point> CheckQueue::NextChange(Clock::time_point now, bool workerFree) const {
    std::optional<Clock::time_point> next;
    for (const Job& job : m_waiting) {
        Clock::time_point at = job.queuedAt + m_limits.maxWait;
        if (workerFree)
            at = std::min(at, now + std::max(m_addresses.UntilToken(job.address, now),
                                             m_accounts.UntilToken(job.account, now)));
        if (!next || at < *next) next = at;
    }
    return next;
}

}  // namespace orv_server
