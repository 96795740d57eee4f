#include "server/web_auth.h"

#include <sodium.h>

#include <algorithm>

namespace orv_server {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

AttemptLimiter::AttemptLimiter(int burst, std::chrono::milliseconds refill, std::size_t maxKeys)
    : m_burst(burst), m_refill(refill), m_maxKeys(maxKeys) {}

void AttemptLimiter::Refill(Bucket& b, Clock::time_point now) const {
    if (now <= b.at) return;
    const double gained = m_refill.count() > 0 ? std::chrono::duration<double, std::milli>(now - b.at).count() /
                                                     static_cast<double>(m_refill.count())
                                               : m_burst;
    b.tokens = std::min<double>(m_burst, b.tokens + gained);
    b.at = now;
}

bool AttemptLimiter::Take(const std::string& key, Clock::time_point now) {
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= m_maxKeys) {
            // Keys whose bucket has filled again carry nothing worth keeping.
            for (auto i = m_buckets.begin(); i != m_buckets.end();) {
                Refill(i->second, now);
                i = i->second.tokens >= m_burst ? m_buckets.erase(i) : std::next(i);
            }
            if (m_buckets.size() >= m_maxKeys) return false;  // flooded: refuse rather than forget
        }
        it = m_buckets.emplace(key, Bucket{static_cast<double>(m_burst), now}).first;
    }
    Refill(it->second, now);
    if (it->second.tokens < 1) return false;
    it->second.tokens -= 1;
    return true;
}

void AttemptLimiter::GiveBack(const std::string& key) {
    auto it = m_buckets.find(key);
    if (it != m_buckets.end()) it->second.tokens = std::min<double>(m_burst, it->second.tokens + 1);
}

double AttemptLimiter::TokensAt(const std::string& key, Clock::time_point now) const {
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) return m_burst;
    Bucket b = it->second;
    Refill(b, now);
    return b.tokens;
}

double AttemptLimiter::Spent(const std::string& key, Clock::time_point now) const {
    return m_burst - TokensAt(key, now);
}

AttemptLimiter::Clock::duration AttemptLimiter::UntilToken(const std::string& key, Clock::time_point now) const {
    const double missing = 1 - TokensAt(key, now);
    if (missing <= 0) return Clock::duration::zero();
    return std::chrono::ceil<Clock::duration>(std::chrono::duration<double, std::milli>(missing * m_refill.count()));
}

VerifiedCache::VerifiedCache(std::chrono::milliseconds keep, std::size_t maxEntries) : m_keep(keep), m_max(maxEntries) {
    if (sodium_init() < 0) std::fill(std::begin(m_secret), std::end(m_secret), 0);  // cannot happen once the store opened
    randombytes_buf(m_secret, sizeof m_secret);
}

std::string VerifiedCache::KeyOf(std::string_view player, long long digest) const {
    const std::string text = Lower(player) + "\n" + std::to_string(digest);
    unsigned char out[16];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), m_secret,
                       sizeof m_secret);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

bool VerifiedCache::Has(std::string_view player, long long digest, Clock::time_point now) {
    auto it = m_until.find(KeyOf(player, digest));
    if (it == m_until.end()) return false;
    if (it->second > now) return true;
    m_until.erase(it);
    return false;
}

void VerifiedCache::Add(std::string_view player, long long digest, Clock::time_point now) {
    if (m_keep.count() <= 0) return;
    if (m_until.size() >= m_max) {
        std::erase_if(m_until, [now](const auto& e) { return e.second <= now; });
        if (m_until.size() >= m_max) m_until.clear();
    }
    m_until[KeyOf(player, digest)] = now + m_keep;
}

WorkerPool::WorkerPool(int threads, std::size_t maxWaiting) : m_maxWaiting(maxWaiting) {
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this] {
            for (;;) {
                std::function<void()> work;
                {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait(lock, [this] { return m_stop || !m_work.empty(); });
                    if (m_stop) return;
                    work = std::move(m_work.front());
                    m_work.pop_front();
                }
                work();
            }
        });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads) t.join();
}

bool WorkerPool::Submit(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        if (m_work.size() >= m_maxWaiting) return false;
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
    return true;
}

DigestGate::DigestGate(Store& store, EventLoop& loop, AuthLimits limits)
    : m_store(store),
      m_loop(loop),
      m_limits(limits),
      m_cache(limits.rememberFor),
      m_players(limits.playerBurst, limits.playerRefill),
      m_addresses(limits.addressBurst, limits.addressRefill),
      m_pool(limits.concurrentHashes, limits.maxWaiting) {}

void DigestGate::Check(const std::string& player, long long digest, const std::string& address,
                       std::function<void(AuthResult)> done) {
    const auto now = EventLoop::Clock::now();
    if (m_cache.Has(player, digest, now)) return done(AuthResult::Ok);
    const std::string key = m_cache.KeyOf(player, digest);
    if (auto running = m_running.find(key); running != m_running.end()) {
        if (!m_addresses.Take(address, now)) return done(AuthResult::TooManyAttempts);
        running->second.push_back({address, std::move(done)});
        return;
    }
    // A player's guesses are counted per address: no one elsewhere can lock the owner out.
    const std::string playerKey = Lower(player) + "\n" + address;
    if (!m_players.Take(playerKey, now)) return done(AuthResult::TooManyAttempts);
    if (!m_addresses.Take(address, now)) {
        m_players.GiveBack(playerKey);
        return done(AuthResult::TooManyAttempts);
    }
    const bool queued = m_pool.Submit([this, alive = std::weak_ptr<int>(m_alive), key, player, playerKey, digest] {
        const bool ok = m_store.CheckDigest(player, digest);
        m_loop.Post([this, alive, key, player, playerKey, digest, ok] {
            if (alive.lock()) Finish(key, player, playerKey, digest, ok);
        });
    });
    if (!queued) {
        m_players.GiveBack(playerKey);
        m_addresses.GiveBack(address);
        return done(AuthResult::Busy);
    }
    m_running[key].push_back({address, std::move(done)});
}

void DigestGate::Finish(const std::string& key, const std::string& player, const std::string& playerKey,
                        long long digest, bool ok) {
    auto node = m_running.extract(key);
    if (node.empty()) return;
    if (ok) {
        m_cache.Add(player, digest, EventLoop::Clock::now());
        m_players.GiveBack(playerKey);
        for (const Waiter& w : node.mapped()) m_addresses.GiveBack(w.address);
    }
    for (Waiter& w : node.mapped()) w.done(ok ? AuthResult::Ok : AuthResult::Refused);
}

}  // namespace orv_server
