/*
 * Decides whether a player's digest is right while keeping the number of costly hashes low. On the
 * loop's thread Check tries the recent successes, then an identical check already pending, then
 * the two token buckets, and last the queue. Dispatch hands queued jobs to the worker threads,
 * whose result is posted back to the loop and ends in Finish, which answers the waiters and
 * dispatches again. The gate's maps, buckets and counters are therefore used on the loop's thread
 * alone and carry no lock; the pool's work list has its own. A check stays in m_pending until it
 * is answered, but in m_waiting only until it is handed to the pool.
 */
#include "server/web_auth.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "server/check_queue.h"

namespace orv_server {

namespace {

// Changes ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

AttemptLimiter::AttemptLimiter(int burst, std::chrono::milliseconds refill, std::size_t maxKeys)
    : m_burst(burst), m_refill(refill), m_maxKeys(maxKeys) {}

// Credits the time since the last visit, fractions included: with a burst of 10 and a period of 30
// s, 45 s add 1.5 tokens, never going past 10. A period of zero or less fills the bucket at once
// instead of dividing by it.
void AttemptLimiter::Refill(Bucket& b, Clock::time_point now) const {
    if (now <= b.at) return;
    const double gained = m_refill.count() > 0 ? std::chrono::duration<double, std::milli>(now - b.at).count() /
                                                     static_cast<double>(m_refill.count())
                                               : m_burst;
    b.tokens = std::min<double>(m_burst, b.tokens + gained);
    b.at = now;
}

bool AttemptLimiter::Take(const std::string& key, Clock::time_point now, double keep) {
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) {
        // The sweep over the whole map runs only when a new key meets a full one; known keys skip
        // it.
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
    // With `keep` 2 a bucket needs 3 tokens to give one. A refused attempt costs nothing, so
    // asking again does not put off the refill.
    if (it->second.tokens < 1 + keep) return false;
    it->second.tokens -= 1;
    return true;
}

// A key that is gone needs nothing back, since it was swept only when full and starts full again.
// The cap matters when the bucket refilled between the attempt and its success.
void AttemptLimiter::GiveBack(const std::string& key) {
    auto it = m_buckets.find(key);
    if (it != m_buckets.end()) it->second.tokens = std::min<double>(m_burst, it->second.tokens + 1);
}

double AttemptLimiter::TokensAt(const std::string& key, Clock::time_point now) const {
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) return m_burst;
    // Works on a copy, so asking leaves the stored bucket as it was.
    Bucket b = it->second;
    Refill(b, now);
    return b.tokens;
}

AttemptLimiter::Clock::duration AttemptLimiter::UntilToken(const std::string& key, Clock::time_point now,
                                                           double keep) const {
    const double missing = 1 + keep - TokensAt(key, now);
    if (missing <= 0) return Clock::duration::zero();
    // Rounded up so that the token is there once the wait is over: 0.25 tokens with a 30 s period
    // lack 0.75, which is 22.5 s.
    return std::chrono::ceil<Clock::duration>(std::chrono::duration<double, std::milli>(missing * m_refill.count()));
}

VerifiedCache::VerifiedCache(std::chrono::milliseconds keep, std::size_t maxEntries) : m_keep(keep), m_max(maxEntries) {
    if (sodium_init() < 0) std::fill(std::begin(m_secret), std::end(m_secret), 0);  // cannot happen once the store opened
    randombytes_buf(m_secret, sizeof m_secret);
}

std::string VerifiedCache::KeyOf(std::string_view player, long long digest) const {
    // The line break keeps pairs apart: without it "ann1" with 2 and "ann" with 12 would both read
    // "ann12".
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
    // Expired entries go first; if that frees nothing, all go. Forgetting a success only costs
    // another hash, whereas AttemptLimiter must refuse instead, as a forgotten bucket would come
    // back full.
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
                    // Tested before the work is taken, which is what drops the waiting items at
                    // shutdown.
                    if (m_stop) return;
                    work = std::move(m_work.front());
                    m_work.pop_front();
                }
                // Runs without the lock, so Submit and the other threads do not wait for a hash.
                // The work must not let an exception out, as that would end the process.
                work();
            }
        });
}

WorkerPool::~WorkerPool() {
    {
        // Set under the lock, or a thread that has just found nothing to do could miss the wake-up
        // and block the join.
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

// The pool's list is as long as its thread count, because handed-over work sits there until a
// thread wakes: with 2 threads both items may be waiting for a moment.
DigestGate::DigestGate(Store& store, EventLoop& loop, AuthLimits limits)
    : m_store(store),
      m_loop(loop),
      m_limits(limits),
      m_cache(limits.rememberFor),
      m_players(limits.playerBurst, limits.playerRefill),
      m_addresses(limits.addressBurst, limits.addressRefill),
      m_queue(std::make_unique<CheckQueue>(CheckQueue::Limits{std::max<std::size_t>(1, limits.maxWaiting),
                                                              limits.checksPerAddressPerMinute,
                                                              limits.checksPerAccountPerMinute, limits.checkWait})),
      m_pool(std::max(1, limits.concurrentHashes), static_cast<std::size_t>(std::max(1, limits.concurrentHashes))) {}

DigestGate::~DigestGate() {
    // The timer's callback holds `this`, so it must not outlive the gate. Waiters still pending
    // now get no answer.
    if (m_timer) m_loop.Cancel(m_timer);
}

void DigestGate::Check(const std::string& player, long long digest, const std::string& address,
                       std::function<void(AuthResult)> done) {
    const auto now = EventLoop::Clock::now();
    if (m_cache.Has(player, digest, now)) return done(AuthResult::Ok);
    const std::string key = m_cache.KeyOf(player, digest);
    if (auto pending = m_pending.find(key); pending != m_pending.end()) {
        // Joining costs the address a token but not the player, whose bucket is charged once for
        // each hash.
        if (!m_addresses.Take(address, now)) return done(AuthResult::TooManyAttempts);
        pending->second.waiters.push_back({address, std::move(done)});
        return;
    }
    // A player's guesses are counted per address: no one elsewhere can lock the owner out.
    const std::string playerKey = Lower(player) + "\n" + address;
    if (!m_players.Take(playerKey, now)) return done(AuthResult::TooManyAttempts);
    if (!m_addresses.Take(address, now)) {
        // A refusal for the address must not use up the player's attempts as well.
        m_players.GiveBack(playerKey);
        return done(AuthResult::TooManyAttempts);
    }
    CheckQueue::Job job{m_nextJob++, address, Lower(player), {}, {}};
    std::optional<std::uint64_t> pushedOut;
    const bool queued = m_queue->Add(job, now, pushedOut);
    if (pushedOut) AnswerBusy(*pushedOut);
    if (!queued) {
        m_players.GiveBack(playerKey);
        m_addresses.GiveBack(address);
        return done(AuthResult::Busy);
    }
    // Both maps must be filled before Dispatch, which finds the key by job id and the player and
    // digest by key.
    m_waiting[job.id] = key;
    Pending& p = m_pending[key];
    p = Pending{player, playerKey, digest, job.id, {}};
    p.waiters.push_back({address, std::move(done)});
    Dispatch();
}

void DigestGate::Dispatch() {
    const auto now = EventLoop::Clock::now();
    for (const std::uint64_t id : m_queue->TakeExpired(now)) AnswerBusy(id);
    while (m_hashing < std::max(1, m_limits.concurrentHashes)) {
        std::optional<CheckQueue::Job> job = m_queue->Take(now);
        if (!job) break;
        auto waiting = m_waiting.find(job->id);
        if (waiting == m_waiting.end()) continue;
        // Taken out of m_waiting before the hand-over, so AnswerBusy can no longer drop a check
        // that has started.
        const std::string key = std::move(waiting->second);
        m_waiting.erase(waiting);
        const Pending& p = m_pending.at(key);
        // The worker gets copies of the player and digest and touches none of the gate's maps.
        // Several workers may be inside CheckDigest at once, so the store has to allow that.
        const bool started =
            m_pool.Submit([this, alive = std::weak_ptr<int>(m_alive), key, player = p.player, digest = p.digest] {
                const bool ok = m_store.CheckDigest(player, digest);
                m_loop.Post([this, alive, key, ok] {
                    if (alive.lock()) Finish(key, ok);
                });
            });
        if (!started) {  // cannot happen: never more are handed over than there are threads
            m_waiting[job->id] = key;
            AnswerBusy(job->id);
            continue;
        }
        ++m_hashing;
    }
    // At most one timer is set; it is replaced each time because the queue's next change may have
    // moved.
    if (m_timer) m_loop.Cancel(std::exchange(m_timer, 0));
    // The wait is at least 1 ms, so a moment already past does not make the loop spin.
    if (const auto next = m_queue->NextChange(now, m_hashing < std::max(1, m_limits.concurrentHashes)))
        m_timer = m_loop.After(std::max<EventLoop::Clock::duration>(*next - now, std::chrono::milliseconds(1)), [this] {
            m_timer = 0;
            Dispatch();
        });
}

void DigestGate::AnswerBusy(std::uint64_t job) {
    auto waiting = m_waiting.find(job);
    if (waiting == m_waiting.end()) return;
    // The entry leaves the map before any callback runs, since `done` may call Check again for the
    // same pair and must not join this finished one.
    auto node = m_pending.extract(waiting->second);
    m_waiting.erase(waiting);
    m_queue->Remove(job);
    if (node.empty()) return;
    m_players.GiveBack(node.mapped().playerKey);
    // Refunds mirror what Check took: three waiters mean one player token and three address
    // tokens. They come before the answers, so a callback that tries again finds them.
    for (const Waiter& w : node.mapped().waiters) m_addresses.GiveBack(w.address);
    for (Waiter& w : node.mapped().waiters) w.done(AuthResult::Busy);
}

void DigestGate::Finish(const std::string& key, bool ok) {
    // The slot is freed first, because a callback below may reach Dispatch through Check.
    --m_hashing;
    auto node = m_pending.extract(key);
    if (!node.empty()) {
        const Pending& p = node.mapped();
        // Only a success refunds tokens; after a wrong digest they stay spent until time refills
        // them.
        if (ok) {
            const auto now = EventLoop::Clock::now();
            m_cache.Add(p.player, p.digest, now);
            m_players.GiveBack(p.playerKey);
            for (const Waiter& w : p.waiters) {
                m_addresses.GiveBack(w.address);
                m_queue->Succeeded(w.address, Lower(p.player), now);
            }
        }
        for (const Waiter& w : node.mapped().waiters) w.done(ok ? AuthResult::Ok : AuthResult::Refused);
    }
    Dispatch();
}

}  // namespace orv_server
