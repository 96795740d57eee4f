#pragma once
// Password checks waiting for a hash (the lobby's logins, the web side's downloads), on one
// thread. A check's turn comes by what its address and its account have cost: the checks
// they asked for lately (each counting less as it ages, by a minute; one whose password was
// right gives its count back) and the checks they have waiting, least first (so addresses and
// accounts take turns, round robin, and those that keep asking in vain wait behind those that
// ask seldom); each may run only so many checks a minute whatever their outcome, and no check
// waits past a bound. A full queue makes room from the costliest waiting check. A quarter of
// an account's checks is kept for the addresses that have logged in to it: guesses from
// elsewhere never use up what its owner needs.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/web_auth.h"

namespace orv_server {

class CheckQueue {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::size_t maxWaiting = 512;
        int perAddressPerMinute = 240;
        int perAccountPerMinute = 20;
        std::chrono::seconds maxWait{20};
    };
    struct Job {
        std::uint64_t id = 0;
        std::string address;
        std::string account;  // lower case
        std::string password;
        Clock::time_point queuedAt{};
    };

    explicit CheckQueue(Limits limits);
    ~CheckQueue();  // the passwords still waiting are wiped
    CheckQueue(const CheckQueue&) = delete;
    CheckQueue& operator=(const CheckQueue&) = delete;

    // Queues a check (the caller's copy of the password is wiped). A full queue makes room from
    // the waiting check that costs the most, if it costs more than this one would: its id goes
    // to `pushedOut`. False when there is no room.
    bool Add(Job& job, Clock::time_point now, std::optional<std::uint64_t>& pushedOut);
    // The next check to run, its cost counted; nothing when none may run now. The caller wipes
    // the password it gets.
    std::optional<Job> Take(Clock::time_point now);
    // `address` logged in to `account` (lower case): the check is not counted against either,
    // and the address's checks of that account may have the account's kept share.
    void Succeeded(const std::string& address, const std::string& account, Clock::time_point now);
    // Drops a waiting check; false when it was not waiting.
    bool Remove(std::uint64_t id);
    // Drops the checks that waited past the bound; their ids.
    std::vector<std::uint64_t> TakeExpired(Clock::time_point now);
    // When a waiting check may next expire, or run if a worker is free (nothing: none waits).
    std::optional<Clock::time_point> NextChange(Clock::time_point now, bool workerFree) const;
    std::size_t size() const { return m_waiting.size(); }

private:
    struct Asked {
        double count;
        Clock::time_point at;
    };
    double Cost(const Job& job, Clock::time_point now) const;
    double AskedLately(const std::string& key, Clock::time_point now) const;
    void NoteAsked(const std::string& key, double more, Clock::time_point now);
    // The account's tokens a check must leave: none for an address that has logged in to it.
    double KeptFrom(const Job& job) const;
    void Drop(std::list<Job>::iterator it);

    Limits m_limits;
    AttemptLimiter m_addresses, m_accounts;
    std::unordered_map<std::string, Asked> m_asked;  // "a <address>" and "n <account>"
    std::size_t m_pruneAskedAt = 4096;
    std::unordered_map<std::string, Clock::time_point> m_known;  // "<account> <address>": last login
    std::list<Job> m_waiting;  // in the order they came
    std::map<std::string, int> m_waitingBy;  // "a <address>" and "n <account>"
};

}  // namespace orv_server
