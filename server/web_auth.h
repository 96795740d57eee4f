#pragma once
// The downloads' password check, made affordable and slow to guess: each check is a
// memory-hard hash, so only a few run at once (on threads of their own, off the event
// loop), fed from a queue fair between addresses and accounts (check_queue.h); the same
// player and digest asked again soon is answered from memory, and failed attempts are
// limited per player and address, and per address.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/event_loop.h"
#include "server/store.h"

namespace orv_server {

struct AuthLimits {
    int concurrentHashes = 2;
    // The queue for a hash: its bound, the checks each address and each account may run a
    // minute, and the longest wait; a check that finds no room or waits longer is "busy".
    std::size_t maxWaiting = 64;
    int checksPerAddressPerMinute = 240;
    int checksPerAccountPerMinute = 20;
    std::chrono::seconds checkWait{20};
    std::chrono::milliseconds rememberFor{120000};
    // Failed attempts: a burst, then one more for each refill period.
    int playerBurst = 10;
    std::chrono::milliseconds playerRefill{30000};
    int addressBurst = 30;
    std::chrono::milliseconds addressRefill{2000};
};

// Token buckets by key: each attempt takes a token, a success gives it back.
class AttemptLimiter {
public:
    using Clock = std::chrono::steady_clock;
    AttemptLimiter(int burst, std::chrono::milliseconds refill, std::size_t maxKeys = 10000);
    // Takes a token for `key`, leaving at least `keep`; false (and nothing taken) when none is
    // left.
    bool Take(const std::string& key, Clock::time_point now, double keep = 0);
    void GiveBack(const std::string& key);
    // How long until `key` has a token again beside `keep` (zero when it has one).
    Clock::duration UntilToken(const std::string& key, Clock::time_point now, double keep = 0) const;

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void Refill(Bucket& b, Clock::time_point now) const;
    double TokensAt(const std::string& key, Clock::time_point now) const;
    int m_burst;
    std::chrono::milliseconds m_refill;
    std::size_t m_maxKeys;
    std::unordered_map<std::string, Bucket> m_buckets;
};

// Recently verified (player, digest) pairs, held only as keyed hashes with a key made at
// start, so the memory holds no digest in clear.
class VerifiedCache {
public:
    using Clock = std::chrono::steady_clock;
    VerifiedCache(std::chrono::milliseconds keep, std::size_t maxEntries = 4096);
    bool Has(std::string_view player, long long digest, Clock::time_point now);
    void Add(std::string_view player, long long digest, Clock::time_point now);
    // The cache key of a pair; the same for any case of the player's name.
    std::string KeyOf(std::string_view player, long long digest) const;

private:
    std::chrono::milliseconds m_keep;
    std::size_t m_max;
    unsigned char m_secret[32];
    std::unordered_map<std::string, Clock::time_point> m_until;
};

// Threads that run blocking work, a bounded queue in front of them.
class WorkerPool {
public:
    WorkerPool(int threads, std::size_t maxWaiting);
    ~WorkerPool();  // finishes what is running, drops what waits
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // False when the queue is full.
    bool Submit(std::function<void()> work);

private:
    std::size_t m_maxWaiting;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

enum class AuthResult { Ok, Refused, TooManyAttempts, Busy };

class CheckQueue;

class DigestGate {
public:
    DigestGate(Store& store, EventLoop& loop, AuthLimits limits);
    ~DigestGate();
    // Checks on the loop's thread; `done` runs there too, at once or when a hash is done.
    // The same player and digest asked while a check waits or runs wait for that check.
    void Check(const std::string& player, long long digest, const std::string& address,
               std::function<void(AuthResult)> done);

private:
    struct Waiter {
        std::string address;
        std::function<void(AuthResult)> done;
    };
    struct Pending {
        std::string player, playerKey;
        long long digest = 0;
        std::uint64_t job = 0;  // its id in the queue
        std::vector<Waiter> waiters;
    };
    // Starts what may start, answers "busy" to what waited too long, and sets the timer.
    void Dispatch();
    // A check that could not start: nothing it did is counted against it.
    void AnswerBusy(std::uint64_t job);
    void Finish(const std::string& key, bool ok);

    Store& m_store;
    EventLoop& m_loop;
    AuthLimits m_limits;
    VerifiedCache m_cache;
    AttemptLimiter m_players, m_addresses;
    std::unique_ptr<CheckQueue> m_queue;
    std::unordered_map<std::string, Pending> m_pending;      // by cache key: waiting or hashing
    std::unordered_map<std::uint64_t, std::string> m_waiting;  // queued job -> cache key
    std::uint64_t m_nextJob = 1;
    int m_hashing = 0;
    EventLoop::TimerId m_timer = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // answers posted after the gate has gone are dropped
    WorkerPool m_pool;  // last: its threads end before the rest goes
};

}  // namespace orv_server
