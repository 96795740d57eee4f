#pragma once
// The downloads' password check, made affordable and slow to guess: each check is a
// memory-hard hash, so only a few run at once (on threads of their own, off the event
// loop), the same player and digest asked again soon is answered from memory, and failed
// attempts are limited per player and address, and per address.
#include <chrono>
#include <condition_variable>
#include <cstddef>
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
    std::size_t maxWaiting = 64;  // checks queued for a hash; beyond this the server is busy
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
    // Takes a token for `key`; false (and nothing taken) when none is left.
    bool Take(const std::string& key, Clock::time_point now);
    void GiveBack(const std::string& key);
    // Tokens `key` has spent and not yet regained (0 for a key never seen).
    double Spent(const std::string& key, Clock::time_point now) const;
    // How long until `key` has a token again (zero when it has one).
    Clock::duration UntilToken(const std::string& key, Clock::time_point now) const;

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

class DigestGate {
public:
    DigestGate(Store& store, EventLoop& loop, AuthLimits limits);
    // Checks on the loop's thread; `done` runs there too, at once or when a hash is done.
    // The same player and digest asked while a check runs wait for that check.
    void Check(const std::string& player, long long digest, const std::string& address,
               std::function<void(AuthResult)> done);

private:
    struct Waiter {
        std::string address;
        std::function<void(AuthResult)> done;
    };
    void Finish(const std::string& key, const std::string& player, const std::string& playerKey, long long digest,
                bool ok);

    Store& m_store;
    EventLoop& m_loop;
    AuthLimits m_limits;
    VerifiedCache m_cache;
    AttemptLimiter m_players, m_addresses;
    std::unordered_map<std::string, std::vector<Waiter>> m_running;  // by cache key
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);          // answers posted after the gate has gone are dropped
    WorkerPool m_pool;  // last: its threads end before the rest goes
};

}  // namespace orv_server
