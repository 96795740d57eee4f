/*
 * Holds password checks until they may run and picks which goes next. Add charges the address and
 * the account and queues the job; Take chooses the cheapest job for which both limiters have a
 * token; Remove, TakeExpired and a full queue discard jobs. Each of these removals goes through
 * Drop, which keeps m_waitingBy in step with m_waiting and wipes the password. Nothing here locks
 * or reads the clock: callers pass the time in.
 */
#include "server/check_queue.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace orv_server {

namespace {

// Time per token: 20 a minute gives 3000 ms, 240 gives 250 ms. A rate of zero or less counts as 1,
// which avoids dividing by zero.
std::chrono::milliseconds RefillOf(int perMinute) { return std::chrono::milliseconds(60000 / std::max(1, perMinute)); }

// Pairs of account and address that logged in, kept while the server runs; past this many the
// oldest goes (only a right password adds one).
constexpr std::size_t kMaxKnown = 65536;
// Addresses and accounts whose asking is remembered; past this many, the half that asked least
// is forgotten.
constexpr std::size_t kMaxAsked = 65536;

}  // namespace

CheckQueue::CheckQueue(Limits limits)
    : m_limits(limits),
      m_addresses(std::max(1, limits.perAddressPerMinute), RefillOf(limits.perAddressPerMinute), 100000),
      m_accounts(std::max(1, limits.perAccountPerMinute), RefillOf(limits.perAccountPerMinute), 100000) {}

CheckQueue::~CheckQueue() {
    for (Job& job : m_waiting) sodium_memzero(job.password.data(), job.password.size());
}

double CheckQueue::AskedLately(const std::string& key, Clock::time_point now) const {
    auto it = m_asked.find(key);
    if (it == m_asked.end()) return 0;
    const double minutes = std::chrono::duration<double>(now - it->second.at).count() / 60;
    return it->second.count * std::exp(-std::max(0.0, minutes));
}

void CheckQueue::NoteAsked(const std::string& key, double more, Clock::time_point now) {
    // The old count is faded to now before adding, because the entry's time is reset too. The
    // floor stops a returned check from leaving a negative count, which would be credit.
    const double count = std::max(0.0, AskedLately(key, now) + more);
    m_asked[key] = {count, now};
    if (m_asked.size() < m_pruneAskedAt) return;
    // What has faded carries nothing worth keeping; past a bound, the least goes.
    std::erase_if(m_asked, [&](const auto& e) { return AskedLately(e.first, now) < 0.05; });
    // nth_element puts the 32768 highest counts in front without a full sort; the rest are erased.
    if (m_asked.size() > kMaxAsked) {
        std::vector<std::pair<double, std::string>> byCount;
        for (const auto& [k, a] : m_asked) byCount.emplace_back(AskedLately(k, now), k);
        std::nth_element(byCount.begin(), byCount.begin() + kMaxAsked / 2, byCount.end(), std::greater<>());
        for (auto it = byCount.begin() + kMaxAsked / 2; it != byCount.end(); ++it) m_asked.erase(it->second);
    }
    // Waiting until the map doubles keeps the full scan rare: 3000 entries left means the next
    // prune at 6000, 1000 left means 4096.
    m_pruneAskedAt = std::max<std::size_t>(4096, 2 * m_asked.size());
}

double CheckQueue::Cost(const Job& job, Clock::time_point now) const {
    double cost = 0;
    // The prefixes keep an address and an account with the same text apart.
    for (const std::string& key : {"a " + job.address, "n " + job.account}) {
        cost += AskedLately(key, now);
        if (auto it = m_waitingBy.find(key); it != m_waitingBy.end()) cost += it->second;
    }
    return cost;
}

double CheckQueue::KeptFrom(const Job& job) const {
    if (m_known.contains(job.account + " " + job.address)) return 0;
    // Whole-number division: a limit of 20 keeps 5 tokens back, a limit below 4 keeps none.
    return std::max(1, m_limits.perAccountPerMinute) / 4;
}

void CheckQueue::Succeeded(const std::string& address, const std::string& account, Clock::time_point now) {
    NoteAsked("a " + address, -1, now);
    NoteAsked("n " + account, -1, now);
    const std::string key = account + " " + address;
    // When full, a new pair replaces the one whose last login is oldest; a known pair only has its
    // time renewed.
    if (!m_known.contains(key) && m_known.size() >= kMaxKnown)
        m_known.erase(std::min_element(m_known.begin(), m_known.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; }));
    m_known[key] = now;
}

void CheckQueue::Drop(std::list<Job>::iterator it) {
    // A count that reaches zero is erased, so the map holds only keys with checks waiting.
    for (const std::string& key : {"a " + it->address, "n " + it->account})
        if (auto w = m_waitingBy.find(key); w != m_waitingBy.end() && --w->second <= 0) m_waitingBy.erase(w);
    sodium_memzero(it->password.data(), it->password.size());
    m_waiting.erase(it);
}

bool CheckQueue::Add(Job& job, Clock::time_point now, std::optional<std::uint64_t>& pushedOut) {
    pushedOut.reset();
    // Counted before the room check, so a refused request still raises the cost of later ones.
    NoteAsked("a " + job.address, 1, now);
    NoteAsked("n " + job.account, 1, now);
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
        // On equal cost the newcomer is refused, so equals cannot keep pushing each other out.
        // This also covers a limit of zero, where nothing waits.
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
    // This pass only asks about tokens and spends none, so jobs that are not chosen cost their
    // address and account nothing.
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
        if (m_addresses.UntilToken(it->address, now) == Clock::duration::zero() &&
            m_accounts.UntilToken(it->account, now, KeptFrom(*it)) == Clock::duration::zero())
            ready.emplace_back(Cost(*it, now), it);
    // Least cost first; equals in the order they came.
    std::stable_sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [cost, it] : ready) {
        if (!m_addresses.Take(it->address, now)) continue;
        if (!m_accounts.Take(it->account, now, KeptFrom(*it))) {
            // The check does not run, so the address must not pay for it.
            m_addresses.GiveBack(it->address);
            continue;
        }
        // Copied first, since Drop wipes and erases the queued job.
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
        // Fetched before Drop, which invalidates it.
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
        // Tokens matter only when a worker could use them. For a job queued 15 s ago with a 20 s
        // bound and a token due in 2 s, a free worker gives 2 s from now, a busy one 5 s.
        if (workerFree)
            at = std::min(at, now + std::max(m_addresses.UntilToken(job.address, now),
                                             m_accounts.UntilToken(job.account, now, KeptFrom(job))));
        if (!next || at < *next) next = at;
    }
    return next;
}

}  // namespace orv_server
