/*
 * Serves client logins and sessions on two listeners, lobby and game, from a single epoll loop,
 * and leaves the password checks to worker threads. Received bytes are cut into lines and
 * dispatched by command; replies collect in each connection's output buffer and go out at the
 * start of the loop's next turn. A login moves through the stages Nick, Pong, Pass, Checking and
 * User to Registered, and a step out of order closes it. Jobs and results cross between loop and
 * workers under one mutex, with a pipe to wake the loop. Handlers mark a connection as closing and
 * the loop erases it later, so work that outlives a turn refers to connections by id. Listen must
 * succeed before Run, which otherwise returns at once.
 */
#include "server/lobby_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sodium.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "server/lobby_internal.h"
#include "server/store.h"

namespace orv_server {

using namespace lobby_detail;

// Returns the reason a name is refused, or an empty string when it can be used. The validity test
// stays first because front() below needs a name of at least one character.
std::string LoginNameProblem(std::string_view nick) {
    if (!IsValidAccountName(nick)) return "a name is 1 to 16 letters, digits, _ or -";
    if (nick.front() == '-') return "a name cannot begin with -";
    // Compared in lower case, so "QoRx-1" is refused too. A name shorter than four characters is
    // compared whole, since substr cuts at the end.
    if (Lower(nick.substr(0, 4)) == "qorx") return "names beginning with qorx are the server's own";
    return {};
}

// The blank is looked for first so that it gets its own explanation; the general test after it
// would name only the characters allowed.
std::string LoginPasswordProblem(std::string_view password) {
    if (password.find(' ') != std::string_view::npos)
        return "a password cannot hold a blank (the login ends a password at its first blank)";
    if (password.empty() || password.size() > Cipher::kMaxWrapText || !IsCipherSafe(password))
        return "a password is 1 to " + std::to_string(Cipher::kMaxWrapText) +
               " characters: letters, digits and punctuation other than # $ % & : @";
    return {};
}

bool IsValidLobbyNick(std::string_view nick) { return LoginNameProblem(nick).empty(); }

// Gives 0 to 32767, each equally likely.
int ServerCipherRandom() { return static_cast<int>(randombytes_uniform(32768)); }

namespace {

constexpr const char* kBusyText = "The server is busy with other logins; please try again in a moment";
// New connections taken in one turn of the loop, so that the lines of those taken before are
// read between them.
constexpr int kAcceptsPerTurn = 32;

}  // namespace

// The checks the loop hands to the workers (never more than there are workers), and their
// results.
struct LobbyServer::Queues {
    // Guards every other member of this struct; the loop and all workers take it.
    std::mutex mutex;
    // Notified once for each job handed over, and to all the workers when stop is set.
    std::condition_variable ready;
    std::deque<CheckQueue::Job> jobs;
    std::deque<CheckResult> results;
    // Once set, workers return even if jobs are left, and the destructor wipes the passwords of
    // those.
    bool stop = false;
};

// Limits that would stall the server at zero (queue length, wait time) are raised to at least one.
// The workers start last, when the queues they wait on exist.
LobbyServer::LobbyServer(PasswordCheck check, LobbyLimits limits, CipherRandom random, LobbyLog log)
    : m_check(std::move(check)),
      m_limits(limits),
      m_random(std::move(random)),
      m_log(std::move(log)),
      m_realms(DefaultRealms()),
      m_checks(std::make_unique<CheckQueue>(CheckQueue::Limits{
          static_cast<std::size_t>(std::max(1, limits.maxQueuedChecks)), limits.checksPerAddressPerMinute,
          limits.checksPerAccountPerMinute, std::chrono::seconds(std::max(1, limits.checkWaitSeconds))})),
      m_queues(std::make_unique<Queues>()) {
    [[maybe_unused]] const int ready = sodium_init();  // also done by the store; safe twice
    // Neither end blocks: the loop can read until the pipe is empty, and a worker writing to a
    // full pipe returns instead of waiting.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) m_wake[0] = m_wake[1] = -1;
    // The same minimum of one worker is used in DispatchChecks and NextTimeoutMs; the three must
    // agree, or jobs would be counted against workers that do not exist.
    for (int i = 0; i < std::max(1, m_limits.hashWorkers); ++i) m_workers.emplace_back([this] { WorkerLoop(); });
}

// A check already running is not interrupted, so destruction can take as long as the slowest check
// under way.
LobbyServer::~LobbyServer() {
    {
        std::lock_guard lock(m_queues->mutex);
        m_queues->stop = true;
        // Workers leave without taking these jobs, so their passwords have to be wiped here.
        for (CheckQueue::Job& job : m_queues->jobs) sodium_memzero(job.password.data(), job.password.size());
    }
    m_queues->ready.notify_all();
    // Joined before the pipe is closed: a worker that finishes its check late still writes to it
    // through Wake.
    for (std::thread& worker : m_workers) worker.join();
    m_connections.clear();
    for (int& fd : m_listeners)
        if (fd >= 0) ::close(fd);
    for (int& fd : m_wake)
        if (fd >= 0) ::close(fd);
}

// Opens the lobby port as index 0 and the game port as index 1, the order that m_listeners,
// m_ports and m_connectionCount share. If the second fails, the first stays open until the
// destructor closes it.
bool LobbyServer::Listen(const std::string& host, int lobbyPort, int gamePort, std::string& error) {
    m_host = host;
    const int ports[2] = {lobbyPort, gamePort};
    for (int i = 0; i < 2; ++i) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // The host must be a numeric address: AI_NUMERICHOST rules out a name lookup, which could
        // block.
        hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(ports[i]);
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
            error = "bad listen address " + host;
            return false;
        }
        const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        int on = 1;
        // Lets a restarted server bind again while connections of the previous run linger in
        // TIME_WAIT.
        if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // A long backlog: players reconnecting all at once wait there, not in SYN retries.
        const bool ok = fd >= 0 && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
        ::freeaddrinfo(found);
        if (!ok) {
            error = std::string("cannot listen on ") + host + " port " + service + ": " + std::strerror(errno);
            if (fd >= 0) ::close(fd);
            return false;
        }
        // The port is read back from the socket because a requested port of 0 lets the kernel
        // choose one.
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
        m_ports[i] = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                 : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        m_listeners[i] = fd;
    }
    return true;
}

// The flag is set before the byte is written, so the turn that the byte wakes already sees it. Run
// does not reset the flag.
void LobbyServer::Stop() {
    m_stop = true;
    Wake();
}

void LobbyServer::Wake() {
    if (m_wake[1] >= 0) {
        const char b = 1;
        // The result can be ignored when the pipe is full: the bytes already in it will wake the
        // loop just as well.
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &b, 1);
    }
}

// Each worker takes one job at a time, checks it without the lock and posts the result under the
// connection's id, since the connection itself may be gone by then.
void LobbyServer::WorkerLoop() {
    for (;;) {
        CheckQueue::Job job;
        {
            std::unique_lock lock(m_queues->mutex);
            m_queues->ready.wait(lock, [this] { return m_queues->stop || !m_queues->jobs.empty(); });
            // Tested before the queue, so stopping does not wait for the remaining jobs.
            if (m_queues->stop) return;
            CheckQueue::Job& next = m_queues->jobs.front();
            job = next;
            // The queue's copy is wiped before it is popped, because freeing a string leaves its
            // characters in memory.
            sodium_memzero(next.password.data(), next.password.size());
            m_queues->jobs.pop_front();
        }
        // Run without the lock, so the loop and the other workers go on during a slow check. With
        // several workers m_check is called from several threads at once and must allow that. A
        // missing m_check refuses everyone.
        const bool ok = m_check && m_check(job.account, job.password);
        sodium_memzero(job.password.data(), job.password.size());
        {
            std::lock_guard lock(m_queues->mutex);
            m_queues->results.push_back({job.id, ok});
        }
        // Woken after the result is in the queue; the other way round, the loop could wake, find
        // nothing and sleep again.
        Wake();
    }
}

// One turn flushes output, updates what epoll watches, waits, and then handles check results,
// resumed connections, ready ones, new ones and timers, in that order. Closed connections are
// erased in the last step; the one other place that erases during a turn is MakeRoomFor.
void LobbyServer::Run() {
    if (m_listeners[0] < 0 || m_listeners[1] < 0) return;
    // An epoll set kept up to date rather than a poll() of every socket each turn: the kernel
    // no longer looks at a thousand idle connections twice for each line that comes.
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) {
        m_log("lobby: epoll_create1 failed: " + std::string(std::strerror(errno)));
        return;
    }
    // The pipe and the listeners take the three highest 64-bit keys, far above the connection ids,
    // which count up one by one, so one key field serves both kinds.
    constexpr std::uint64_t kWakeKey = ~std::uint64_t{0};
    constexpr std::uint64_t kListenerKey[2] = {kWakeKey - 1, kWakeKey - 2};
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.u64 = kWakeKey;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, m_wake[0], &wakeEvent);
    bool listening = false;
    std::vector<epoll_event> events;
    std::vector<std::pair<std::uint64_t, short>> ready;  // connection id, poll()'s revents
    while (!m_stop) {
        Flush();
        // Out of descriptors the listeners rest a moment rather than wake the loop at once.
        const bool accepting = Clock::now() >= m_acceptPausedUntil;
        // The listeners are added or removed only when the state changes, as adding a descriptor
        // twice or removing an absent one is an error in epoll.
        if (accepting != listening) {
            for (int i = 0; i < 2; ++i) {
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.u64 = kListenerKey[i];
                ::epoll_ctl(epoll, accepting ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, m_listeners[i], &ev);
            }
            listening = accepting;
        }
        m_resumed.clear();
        const Clock::time_point turn = Clock::now();
        for (const auto& [id, c] : m_connections) {
            if (c->fd < 0) continue;
            // A connection paused for its flood limit is left to the kernel's buffers, which
            // hold its sender back; when due, the lines it already sent are taken first.
            std::uint32_t want = EPOLLIN;
            // Three cases: not paused, watched for input; paused with time left, watched only for
            // the peer leaving; pause over, watched for input and also listed in m_resumed.
            if (c->readAt != Clock::time_point{} && !c->closing) {
                if (turn < c->readAt) want = EPOLLRDHUP;  // told only if it leaves
                else m_resumed.push_back(id);
            }
            // Asked for only while output is left over. A socket with room is reported as writable
            // on every wait, so a standing request would keep the loop spinning.
            if (!c->out.empty()) want |= EPOLLOUT;
            // The mask last given to the kernel is remembered, which spares a system call for each
            // connection that has not changed.
            if (c->epoll >= 0 && c->watched == want) continue;
            epoll_event ev{};
            ev.events = want;
            ev.data.u64 = id;
            if (::epoll_ctl(epoll, c->epoll >= 0 ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c->fd, &ev) == 0) {
                c->epoll = epoll;
                c->watched = want;
            } else {
                m_log("lobby: cannot watch connection " + std::to_string(id) + ": " + std::strerror(errno));
                // A connection epoll does not watch would never be heard again, so it is ended. It
                // is only marked here, because this loop is walking the map.
                EndedByPeer(*c);
            }
        }
        // Resumed connections may hold whole lines in their own buffer, which no kernel event will
        // announce, so the wait must not sleep.
        const int timeout = m_resumed.empty() ? NextTimeoutMs(Clock::now()) : 0;
        // Room for each connection plus the pipe and the two listeners, so one wait can report
        // everything that is ready.
        events.resize(m_connections.size() + 3);
        const int n = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), timeout);
        // After an interrupted wait n is -1: the event loop below runs zero times and the turn
        // goes on to its timers.
        if (n < 0 && errno != EINTR) {
            m_log("lobby: epoll_wait failed: " + std::string(std::strerror(errno)));
            break;
        }
        bool woken = false, listenerReady[2] = {false, false};
        ready.clear();
        for (int i = 0; i < n; ++i) {
            const std::uint64_t key = events[static_cast<std::size_t>(i)].data.u64;
            // On Linux the EPOLL flags used here have the same values as their POLL namesakes and
            // fit in a short.
            const short re = static_cast<short>(events[static_cast<std::size_t>(i)].events);
            if (key == kWakeKey) woken = true;
            else if (key == kListenerKey[0]) listenerReady[0] = true;
            else if (key == kListenerKey[1]) listenerReady[1] = true;
            else ready.emplace_back(key, re);
        }
        // In the order of the connections, as they were always served.
        std::sort(ready.begin(), ready.end());
        if (woken) {
            char drain[64];
            // The pipe is emptied before the results are taken. A worker that finishes after the
            // swap then writes a fresh byte and wakes the next wait; in the other order its byte
            // could be drained and its result left lying.
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
            std::deque<CheckResult> results;
            {
                std::lock_guard lock(m_queues->mutex);
                // Swapped out so that the lock is held only briefly and the answers are worked out
                // without it.
                results.swap(m_queues->results);
            }
            for (const CheckResult& r : results) {
                // Lowered for every result, also when the login has gone meanwhile, since the
                // worker is free either way.
                --m_runningChecks;
                FinishCheck(r);
            }
            DispatchChecks(Clock::now());
        }
        for (const std::uint64_t id : m_resumed)
            if (Connection* c = Find(id)) ReadFrom(*c);
        // Looked up again by id: something handled earlier in this turn may have closed the
        // connection.
        for (const auto& [id, re] : ready) {
            Connection* c = Find(id);
            if (!c || c->fd < 0) continue;
            if (re & POLLOUT) WriteTo(*c);
            // One that leaves while paused has its lines beyond its limit dropped.
            if ((re & (POLLRDHUP | POLLHUP | POLLERR)) && c->readAt != Clock::time_point{} && !c->closing)
                EndedByPeer(*c);
            else if (re & (POLLIN | POLLHUP | POLLERR))
                ReadFrom(*c);
        }
        // Accepting may erase a silent login through MakeRoomFor. That is allowed here because no
        // loop over m_connections is running.
        if (listenerReady[0]) AcceptFrom(0);
        if (listenerReady[1]) AcceptFrom(1);
        Tick(Clock::now());
        // Connections that are done go now, and their checks that wait with them.
        for (auto& [id, c] : m_connections) {
            // Done in a pass of its own before the erasing one, so that LeaveLobby runs while
            // every connection is still in the map.
            if (!c->closing) continue;
            if (!c->left) LeaveLobby(*c, "Connection closed");
            if (c->checkWaiting) {
                c->checkWaiting = false;
                // Frees the place in the queue. A check that a worker already has runs to its end,
                // and FinishCheck drops the result.
                m_checks->Remove(id);
            }
        }
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            Connection& c = *it->second;
            // With its descriptor closed a connection goes at once; otherwise it stays until
            // closeBy, which gives the peer time to read the last lines.
            if (c.closing && (c.fd < 0 || Clock::now() >= c.closeBy)) {
                Reindex(c);
                // The counterpart of the increment in AcceptFrom. MakeRoomFor erases by itself and
                // lowers the count itself.
                --m_connectionCount[c.role == Role::Lobby ? 0 : 1];
                it = m_connections.erase(it);
            }
            else ++it;
        }
    }
    m_connections.clear();
    ::close(epoll);
    m_connectionCount[0] = m_connectionCount[1] = 0;
    for (LoginIndex& logins : m_logins) logins.Clear();
    // Nothing waits on the loop any more: the ends not written yet wait for the store now.
    RecordPendingResults();
}

// Finds the earliest moment at which Tick or the sweep has something to do. The conditions mirror
// those in Tick: a new timer there needs its line here, or it can fire up to a second late, as a
// wait lasts one second at most.
int LobbyServer::NextTimeoutMs(Clock::time_point now) const {
    Clock::time_point next = now + std::chrono::seconds(1);
    if (m_acceptPausedUntil > now) next = std::min(next, m_acceptPausedUntil);
    for (const auto& [id, c] : m_connections) {
        if (c->readAt != Clock::time_point{} && !c->closing) next = std::min(next, c->readAt);
        // The first branch that fits decides, so a closing connection waits for closeBy alone and
        // its login or ping timers no longer count.
        if (c->closing) next = std::min(next, c->closeBy);
        else if (c->heldAnswer >= 0) next = std::min(next, c->answerAt);
        else if (!c->Registered() && !c->heardLine)
            next = std::min(next, c->connectedAt + std::chrono::seconds(m_limits.silentSeconds));
        else if (c->stage == Connection::Stage::Checking) continue;  // the check queue's to time
        else if (!c->Registered()) next = std::min(next, c->connectedAt + std::chrono::seconds(m_limits.registerSeconds));
        else if (!c->pingOutstanding) next = std::min(next, c->lastHeard + std::chrono::seconds(m_limits.pingSeconds));
        else next = std::min(next, c->lastHeard + std::chrono::seconds(m_limits.deadSeconds));
    }
    if (const auto checks = m_checks->NextChange(now, m_runningChecks < std::max(1, m_limits.hashWorkers)))
        next = std::min(next, *checks);
    for (const Challenge& ch : m_challenges) next = std::min(next, ch.deadline);
    for (const auto& [id, duel] : m_duels)
        if (duel.joinBy) next = std::min(next, *duel.joinBy);
    // The cast drops the fraction, so one is added: with 2.4 ms left the wait is 3 ms, not 2,
    // which would wake the loop before anything is due. A deadline 5 ms past gives -4 and is
    // clamped to 0.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::clamp<long long>(ms + 1, 0, 1000));
}

// Runs every timer of the server once a turn. Connections are only marked as closing here, so
// walking the map stays valid.
void LobbyServer::Tick(Clock::time_point now) {
    // Failure records that have been quiet for the window go (looked at once a second).
    if (now - m_failuresPrunedAt >= std::chrono::seconds(1)) {
        m_failuresPrunedAt = now;
        for (auto it = m_failures.begin(); it != m_failures.end();) {
            // Failures are stored oldest first, so once the newest has left the window, all of
            // them have.
            if (it->second.empty() ||
                now - it->second.back() >= std::chrono::seconds(m_limits.failedPasswordWindowSeconds))
                it = m_failures.erase(it);
            else
                ++it;
        }
    }
    // A bucket that is full again holds nothing against its address, so its entry goes; otherwise
    // the map would grow with each new address.
    if (now - m_ratesPrunedAt >= std::chrono::seconds(1)) {
        m_ratesPrunedAt = now;
        const double full = std::max(1, m_limits.connectionsPerAddressPerSecond);
        for (auto& rates : m_connectionRates)
            std::erase_if(rates, [&](const auto& entry) { return entry.second.bucket.Level(now, full, full) >= full; });
    }
    ChallengeTick(now);
    GameTick(now);
    NoticeRemovedAccounts(now);
    // Taken out before checks are dispatched, so that a login told the server is busy does not
    // also get a worker.
    for (const std::uint64_t id : m_checks->TakeExpired(now)) AnswerBusy(id);
    DispatchChecks(now);
    for (auto& [id, cp] : m_connections) {
        Connection& c = *cp;
        if (c.closing) continue;
        // heldAnswer is -1 for none, 0 for a wrong password and 1 for a right one. It is cleared
        // before Answer so that the same result is not given twice.
        if (c.heldAnswer >= 0 && now >= c.answerAt) {
            const bool ok = c.heldAnswer == 1;
            c.heldAnswer = -1;
            Answer(c, ok);
            continue;
        }
        if (!c.Registered()) {
            // Two limits run from connectedAt: a short one for a client that has not completed a
            // single line, and one for the whole login. The second is suspended during Checking,
            // as that wait is the server's own.
            if (!c.heardLine && now - c.connectedAt >= std::chrono::seconds(m_limits.silentSeconds)) {
                Send(c, "ERROR :Closing link (nothing sent)");
                StartClosing(c, "nothing sent");
            } else if (c.stage != Connection::Stage::Checking &&
                       now - c.connectedAt >= std::chrono::seconds(m_limits.registerSeconds)) {
                Numeric(c, 403, c.nick.empty() ? "*" : c.nick, "Registration time limit expired");
                StartClosing(c, "registration time limit");
            }
            continue;
        }
        // Both limits count from the last bytes received. With 60 and 90 seconds, a quiet client
        // gets one PING after 60 and is closed after 90; anything it sends restarts both.
        if (now - c.lastHeard >= std::chrono::seconds(m_limits.deadSeconds)) {
            Send(c, "ERROR :Closing link (ping timeout)");
            StartClosing(c, "ping timeout");
        } else if (!c.pingOutstanding && now - c.lastHeard >= std::chrono::seconds(m_limits.pingSeconds)) {
            Send(c, "PING :" + std::to_string(++m_pingCounter));
            c.pingOutstanding = true;
        }
    }
}

// Null when the connection has been erased. Ids are handed out in rising order and not reused, so
// an old id cannot reach a newer connection.
LobbyServer::Connection* LobbyServer::Find(std::uint64_t id) {
    auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.get();
}

// Counts the logins under way on one listener, for a single address or, with a null pointer, for
// all.
int LobbyServer::UnregisteredCount(Role role, const std::string* address) const {
    const LoginIndex& logins = m_logins[role == Role::Lobby ? 0 : 1];
    return address ? logins.UnderWay(*address) : logins.UnderWay();
}

// Keeps the logins under way of the connection's listener up to date with its stage; called
// wherever a connection's stage changes or it starts closing.
void LobbyServer::Reindex(Connection& c) {
    const LoginIndex::State state = c.Silent() ? LoginIndex::State::Silent
                                    : c.Early() ? LoginIndex::State::UnderWay
                                                : LoginIndex::State::None;
    // c.indexed remembers where the connection is filed now, so Move knows what to take it out of
    // before it files it anew.
    m_logins[c.role == Role::Lobby ? 0 : 1].Move(c.id, c.address, c.indexed, state);
    c.indexed = state;
}

// Each address has a bucket of new connections per listener. `logRefusal` is set for one
// refusal of the address a second at most.
bool LobbyServer::TakeConnectionToken(int listenerIndex, const std::string& address, Clock::time_point now,
                                      bool& logRefusal) {
    // A limit of zero or less counts as one.
    const double full = std::max(1, m_limits.connectionsPerAddressPerSecond);
    ConnectionRate& rate = m_connectionRates[listenerIndex][address];
    if (rate.bucket.Take(now, full, full)) return true;
    logRefusal = rate.refusalLoggedAt == Clock::time_point{} || now - rate.refusalLoggedAt >= std::chrono::seconds(1);
    if (logRefusal) rate.refusalLoggedAt = now;
    return false;
}

// Takes waiting connections until none is left or the turn's share is used up; epoll reports the
// listener again while more wait. The refusals are tried from the narrowest to the widest: rate of
// the address, logins of the address, all logins, all connections.
void LobbyServer::AcceptFrom(int listenerIndex) {
    const Role role = listenerIndex == 0 ? Role::Lobby : Role::Game;
    const int cap = role == Role::Lobby ? m_limits.maxLobbyConnections : m_limits.maxGameConnections;
    // A reference, because MakeRoomFor lowers the same counter. A connection accepted at the cap
    // after room was made thus keeps the total at the cap.
    int& held = m_connectionCount[listenerIndex];
    for (int turn = 0; turn < kAcceptsPerTurn; ++turn) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(m_listeners[listenerIndex], reinterpret_cast<sockaddr*>(&peer), &len,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Shortages that a retry at once would not cure. Other errors, such as nobody waiting
            // any more, just end the turn.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                const Clock::time_point now = Clock::now();
                // m_acceptPausedUntil still holds the end of the previous pause here, so the test
                // must come before the assignment. A pause that ended 3 seconds ago keeps the log
                // quiet, one that ended 12 seconds ago does not; a lasting shortage is logged
                // once.
                if (now - m_acceptPausedUntil >= std::chrono::seconds(10))
                    m_log(std::string("lobby: cannot accept a connection: ") + std::strerror(errno) +
                          "; accepting again in a moment");
                m_acceptPausedUntil = now + std::chrono::milliseconds(m_limits.acceptPauseMs);
            }
            return;
        }
        // Short protocol lines should leave at once, not wait for earlier data to be acknowledged.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Numeric only, so no name lookup holds up the loop. The question mark stays if the
        // conversion fails.
        char host[NI_MAXHOST] = "?";
        ::getnameinfo(reinterpret_cast<sockaddr*>(&peer), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
        const std::string address = host;
        const char* refusal = nullptr;
        // Only refusals for the rate are thinned out in the log; the others keep this value and
        // are all written.
        bool logRefusal = true;
        // An address coming too often is refused before it costs anyone else their room. A
        // silent login makes room for a new connection; nothing else does.
        if (!TakeConnectionToken(listenerIndex, address, Clock::now(), logRefusal))
            refusal = "too many new connections from this address";
        else if (UnregisteredCount(role, &address) >= m_limits.maxUnregisteredPerAddress && !MakeRoomFor(role, &address))
            refusal = "too many logins under way from this address";
        else if (UnregisteredCount(role, nullptr) >= m_limits.maxUnregistered && !MakeRoomFor(role, nullptr))
            refusal = "too many logins under way";
        else if (held >= cap && !MakeRoomFor(role, nullptr))
            refusal = "too many connections";
        if (refusal) {
            const std::string line = std::string("ERROR :Closing link (") + refusal + ")\n";
            // There is no Connection to queue the line in, so it is sent directly and only once;
            // the refusal stands whether it arrives or not.
            [[maybe_unused]] const ssize_t n = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
            ::close(fd);
            if (logRefusal) m_log(std::string("lobby: refused a connection from ") + address + ": " + refusal);
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->id = m_nextId++;
        c->fd = fd;
        c->role = role;
        ++held;
        c->address = address;
        c->connectedAt = c->lastHeard = Clock::now();
        // This allowance covers the lines of the login. TryRegister replaces it with a fresh one
        // for the role.
        c->floodTokens = m_limits.floodBurst;
        c->floodAt = c->connectedAt;
        m_log(std::string(listenerIndex == 0 ? "lobby" : "game") + ": connection " + std::to_string(c->id) +
              " from " + address);
        // Filed before the move below, after which c is empty.
        Reindex(*c);
        m_connections.emplace(c->id, std::move(c));
    }
}

// Called for input from the kernel, for a pause that has run out, and by MakeRoomFor to see
// whether an answer has just come. It may close or pause the connection but does not erase it.
void LobbyServer::ReadFrom(Connection& c) {
    if (c.readAt != Clock::time_point{} && !c.closing) {
        if (Clock::now() < c.readAt) return;
        // Cleared first, because TakeLines takes nothing while a pause is set. If the old lines
        // use up the allowance again, a new pause is set and the loop below reads nothing.
        c.readAt = {};
        TakeLines(c);  // those that came before the pause
    }
    char buf[4096];
    // A few reads a turn, so one busy peer cannot hold the loop.
    for (int round = 0; round < 16 && (c.readAt == Clock::time_point{} || c.closing); ++round) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        // Zero bytes mean that the peer has finished sending. An error other than "nothing there"
        // or an interruption is treated the same way.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            EndedByPeer(c);
            return;
        }
        if (n < 0) return;
        // Reading goes on although the bytes are unwanted: closing a TCP socket with unread input
        // can reset the connection and cost the peer our last lines.
        if (c.closing) continue;  // draining: what comes now is dropped
        c.in.append(buf, static_cast<std::size_t>(n));
        c.lastHeard = Clock::now();
        // Any bytes prove the peer alive, not only a PONG.
        c.pingOutstanding = false;
        TakeLines(c);
        // Paused, it holds whole lines still to be taken.
        if (!c.closing && c.readAt == Clock::time_point{} && c.in.size() > m_limits.maxPendingBytes) {
            // TakeLines has removed every whole line by now, so what remains is a single line
            // without an end that has grown beyond the limit.
            c.in.clear();
            Send(c, "ERROR :Closing link (line too long)");
            StartClosing(c, "too many bytes without a line end");
        }
    }
}

// No drain time is given, since nobody is left to read: closeBy is now and the descriptor is
// closed. The record stays until the sweep, because callers still hold a reference to it.
void LobbyServer::EndedByPeer(Connection& c) {
    if (!c.closing) m_log("lobby: connection " + std::to_string(c.id) + " ended by the peer");
    c.closing = true;
    c.closeBy = Clock::now();
    c.CloseFd();
    Reindex(c);
}

// The whole lines that came, until the connection closes or is paused for its flood limit.
void LobbyServer::TakeLines(Connection& c) {
    std::size_t nl;
    // All conditions are tested again after each line, since handling one can close or pause the
    // connection. From "NICK a\r\nPI" the line "NICK a" is taken and "PI" stays for the next read.
    while (!c.closing && c.readAt == Clock::time_point{} && (nl = c.in.find('\n')) != std::string::npos) {
        std::string line = c.in.substr(0, nl);
        c.in.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Set for overlong lines too: the client has sent something, so the limit for silent ones
        // no longer applies.
        c.heardLine = true;
        if (line.size() > m_limits.maxLineBytes) {
            NoteRefusedLine(c, line.size());
            continue;
        }
        HandleLine(c, std::move(line));
    }
}

// Sends as much as the kernel takes. The rest stays in c.out, and Run then asks epoll to report
// when there is room.
void LobbyServer::WriteTo(Connection& c) {
    while (!c.out.empty() && c.fd >= 0) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            // The socket is broken, so the output is dropped and the connection is due for the
            // sweep at once.
            c.out.clear();
            c.closing = true;
            c.closeBy = Clock::now();
            Reindex(c);
            return;
        }
        c.out.erase(0, static_cast<std::size_t>(n));
    }
    // Once a closing connection has sent its last line, only the write side is shut. The peer sees
    // the end of the stream after that line, while its own input is still drained until closeBy.
    if (c.closing && c.out.empty() && c.fd >= 0) ::shutdown(c.fd, SHUT_WR);
}

// Lines are written when the loop next waits, so that a reply of several lines leaves in
// one write.
void LobbyServer::Send(Connection& c, std::string_view line) {
    if (c.fd < 0) return;
    // The extra one is for the line end. A full buffer is first offered to the kernel, and only a
    // peer that still leaves no room is closed.
    if (c.out.size() + line.size() + 1 > m_limits.maxQueuedBytes) WriteTo(c);
    if (c.out.size() + line.size() + 1 > m_limits.maxQueuedBytes) {
        m_log("lobby: connection " + std::to_string(c.id) + " does not read its output; closed");
        c.out.clear();
        c.closing = true;
        c.closeBy = Clock::now();
        Reindex(c);
        return;
    }
    c.out.append(line);
    c.out.push_back('\n');
    // The flag keeps an id in m_unflushed at most once, so Flush does not give the same connection
    // to two threads.
    if (!c.unflushed) {
        c.unflushed = true;
        m_unflushed.push_back(c.id);
    }
}

// A line to a whole realm is written on a few threads side by side; WriteTo touches nothing
// but its own connection.
void LobbyServer::Flush() {
    m_flushing.clear();
    // Ids are collected rather than pointers because a connection may have been erased since its
    // line was queued; Find skips those.
    for (const std::uint64_t id : m_unflushed)
        if (Connection* c = Find(id)) {
            c->unflushed = false;
            m_flushing.push_back(c);
        }
    m_unflushed.clear();
    m_writers.ForEach(m_flushing.size(), [this](std::size_t i) { WriteTo(*m_flushing[i]); });
}

// Dropped lines are logged once per connection, with their count when it closes.
void LobbyServer::NoteRefusedLine(Connection& c, std::size_t bytes) {
    if (++c.refusedLines == 1)
        m_log("lobby: connection " + std::to_string(c.id) + " sent a line of " + std::to_string(bytes) +
              " bytes; dropped (more are only counted)");
    // With a limit of 3, the third overlong line closes the connection.
    if (c.refusedLines >= m_limits.maxRefusedLines) {
        Send(c, "ERROR :Closing link (lines too long)");
        StartClosing(c, std::to_string(c.refusedLines) + " lines too long");
    }
}

// Before login a client sends a handful of lines; one that sends more than the lobby's burst
// is closed.
bool LobbyServer::AllowUnregisteredLine(Connection& c, Clock::time_point now) {
    // Both listeners use the lobby's bucket until registration.
    if (TakeLobbyLineToken(c, now)) return true;
    Send(c, "ERROR :Closing link (flooding)");
    StartClosing(c, "lines too fast before login");
    return false;
}

// Closes a silent login of `role` (of `address` when given): of the address holding the most,
// its oldest. Its answer to the PING may be on the way: what it sent is read first, and a
// login that has answered is passed over. False when there is none.
bool LobbyServer::MakeRoomFor(Role role, const std::string* address) {
    LoginIndex& logins = m_logins[role == Role::Lobby ? 0 : 1];
    // Each pass either closes a login or refiles one that is no longer silent, so that it is not
    // offered again; the search therefore ends.
    for (;;) {
        const std::uint64_t id = logins.RoomFrom(address);
        Connection* c = id ? Find(id) : nullptr;
        if (!c) return false;
        // Reading can move the login on, or find that its peer has left; the test below covers
        // both.
        if (c->fd >= 0) ReadFrom(*c);
        if (!c->Silent()) {
            Reindex(*c);
            continue;
        }
        const std::string line = "ERROR :Closing link (room made for a new connection)\n";
        if (c->fd >= 0) [[maybe_unused]] const ssize_t n = ::send(c->fd, line.data(), line.size(), MSG_NOSIGNAL);
        m_log(std::string(role == Role::Lobby ? "lobby" : "game") + ": connection " + std::to_string(c->id) +
              " closed: room made for a new connection");
        // Erased here rather than in the sweep, because the caller needs the place now. It is
        // marked and refiled first, so that the index keeps no id that Find no longer knows. The
        // address pointer belongs to the caller and stays valid after the erase.
        c->closing = true;
        Reindex(*c);
        --m_connectionCount[role == Role::Lobby ? 0 : 1];
        m_connections.erase(id);
        return true;
    }
}

void LobbyServer::Numeric(Connection& c, int number, const std::string& target, const std::string& text) {
    char code[8];
    // Padded to three digits, so that 1 is sent as 001.
    std::snprintf(code, sizeof code, "%03d", number);
    Send(c, std::string(":") + kServerName + " " + code + " " + target + " :" + text);
}

// The first reason wins; later calls do nothing. A farewell line must be queued before this call,
// as WriteTo sends it here and then shuts the write side.
void LobbyServer::StartClosing(Connection& c, const std::string& why) {
    if (c.closing) return;
    m_log((c.role == Role::Lobby ? "lobby: connection " : "game: connection ") + std::to_string(c.id) + " closed: " + why);
    c.closing = true;
    c.closeBy = Clock::now() + std::chrono::milliseconds(kDrainMs);
    Reindex(c);
    WriteTo(c);
}

void LobbyServer::Refuse(Connection& c, const std::string& lines, const std::string& why) {
    Send(c, lines);
    StartClosing(c, why);
}

// Charges the line to the sender's allowance and then picks the handler. An excess closes the
// connection before login; a registered lobby connection is paused instead.
void LobbyServer::HandleLine(Connection& c, std::string line) {
    const Clock::time_point now = Clock::now();
    if (!c.Registered() && !AllowUnregisteredLine(c, now)) return;
    const auto [command, params] = SplitCommand(line);
    const std::string cmd = Lower(command);
    // Every line costs its flood limit, PING, PONG and blank ones too; only QUIT, which ends
    // the connection, goes through whatever is left.
    if (c.Registered() && cmd != "quit") {
        if (c.role == Role::Game && !AllowGameLine(c, now)) return;
        if (c.role == Role::Lobby && !AllowLobbyLine(c, now)) {
            // Its next lines wait in the kernel, which holds the sender back, until one is due.
            const double rate = m_limits.floodPerSecond;
            // The time until one whole token is back: with 0.4 tokens and 2 a second that is 0.6 /
            // 2 = 0.3 seconds. It is at most one second, also for a rate of zero, and at least a
            // millisecond, so that the pause lies in the future.
            const double wait = rate > 0 ? std::min(1.0, (1 - c.floodTokens) / rate) : 1.0;
            c.readAt = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(wait, 1e-3)));
            return;
        }
    }
    if (cmd.empty()) return;
    if (cmd == "quit") {
        // Leaves before the farewell line, while the connection is not yet marked as closing.
        LeaveLobby(c, "Quit");
        Send(c, "ERROR :Closing link (quit)");
        StartClosing(c, "quit");
    } else if (cmd == "ping") {
        std::string token(params);
        if (!token.empty() && token.front() == ':') token.erase(0, 1);
        // A token with unprintable characters is not echoed; the PONG then carries an empty one.
        Send(c, std::string("PONG :") + (IsPrintable(token) ? token : std::string()));
    } else if (cmd == "nick") {
        HandleNick(c, params);
    } else if (cmd == "pong") {
        HandlePong(c, params);
    } else if (cmd == "pass") {
        HandlePass(c, params);
    } else if (cmd == "user") {
        HandleUser(c, params);
    } else if (!c.Registered()) {
        // Placed after the login commands, so those work without registration and everything else
        // is turned away.
        Numeric(c, 451, "*", "You have not registered");
    } else if (c.role == Role::Lobby) {
        HandleLobbyCommand(c, cmd, params);
    } else {
        HandleGameCommand(c, cmd, params);
    }
    // Lines of registered users beyond these come with the lobby and the game channel.
}

// First login step: takes the name and the client's challenge, and answers with a session key that
// HandlePong expects back and HandlePass deciphers the password with.
void LobbyServer::HandleNick(Connection& c, std::string_view params) {
    if (c.Registered()) return;  // a nick is the account's name: it does not change
    if (c.stage != Connection::Stage::Nick) {
        Refuse(c, "ERROR :Closing link (bad registration)", "registration out of order");
        return;
    }
    const auto [nick, rest] = SplitCommand(params);
    std::string challenge;
    if (!IsValidLobbyNick(nick) || !TrailingParam(rest, challenge)) {
        Numeric(c, 432, Echoable(nick), "Erroneous nickname");
        StartClosing(c, "invalid nick");
        return;
    }
    // Only registered connections count here, so two logins of one name can both get past this
    // point; TryRegister asks again.
    if (NickInUse(c.role, std::string(nick), c.id)) {
        Numeric(c, 433, "* " + std::string(nick), "Nickname is already in use");
        StartClosing(c, "nick in use");
        return;
    }
    // A value too long to unwrap is emptied, so that the test below refuses it like a missing one.
    if (challenge.size() > Cipher::kMaxUnwrapText) challenge.clear();
    DecipherText({}, challenge, 3);
    UnconfuseValue(challenge);
    if (challenge.empty() || challenge.size() > Cipher::kMaxWrapText || !IsCipherSafe(challenge)) {
        Refuse(c, "ERROR :Closing link (incompatible client)", "incompatible client");
        return;
    }
    c.nick = std::string(nick);
    c.sessionKey = challenge;
    ConfuseValue(c.sessionKey, true, m_random);
    // A copy is enciphered for sending; c.sessionKey itself keeps the form that the later steps
    // compare and decipher with.
    std::string sent = c.sessionKey;
    EncipherText({}, sent, 1);
    Send(c, "PING :" + sent);
    sodium_memzero(challenge.data(), challenge.size());
    c.stage = Connection::Stage::Pong;
}

void LobbyServer::HandlePong(Connection& c, std::string_view params) {
    if (c.Registered() || c.closing) return;  // a keep-alive answer: hearing it is enough
    std::string key;
    // The lengths must match before the comparison below, which reads the same number of bytes
    // from both.
    bool ok = c.stage == Connection::Stage::Pong && TrailingParam(params, key) && key.size() == c.sessionKey.size();
    if (ok) {
        DecipherText({}, key, 3);
        // The time this comparison takes does not depend on where the two differ.
        ok = sodium_memcmp(key.data(), c.sessionKey.data(), key.size()) == 0;
    }
    sodium_memzero(key.data(), key.size());
    if (!ok) {
        Refuse(c, "ERROR :Closing link (bad registration)", "wrong key in the registration");
        return;
    }
    c.stage = Connection::Stage::Pass;
    // The login has answered now, so it must no longer be offered when room is sought for a new
    // connection.
    Reindex(c);
}

void LobbyServer::HandlePass(Connection& c, std::string_view params) {
    if (c.stage != Connection::Stage::Pass) {
        Refuse(c, "ERROR :Closing link (bad registration)", "registration out of order");
        return;
    }
    std::string password;
    if (TrailingParam(params, password) && password.size() <= Cipher::kMaxUnwrapText) {
        DecipherText(c.sessionKey, password, 0);
        UnconfuseValue(password);
    } else {
        // An absent or overlong parameter becomes an empty password and is refused as unusable
        // below.
        password.clear();
    }
    const Clock::time_point now = Clock::now();
    const bool usable = LoginPasswordProblem(password).empty();
    // Set before any outcome is known, so a second PASS counts as out of order whatever becomes of
    // the first.
    c.stage = Connection::Stage::Checking;
    Reindex(c);
    if (!usable) {
        // Nothing was guessed: counted nowhere.
        sodium_memzero(password.data(), password.size());
        Numeric(c, 464, c.nick, "Password incorrect");
        StartClosing(c, "empty or unusable password for " + c.nick);
        return;
    }
    // Failures are kept under three keys: "a" with the address, "n" with the account, and "n" with
    // both. Lower case makes all spellings of a name share one record.
    const std::string account = Lower(c.nick);
    const int wait = std::max(FailureWait("a " + c.address, m_limits.failuresPerAddress, now),
                              FailureWait("n " + account + " " + c.address, m_limits.failedPasswordLimit, now));
    if (wait > 0) {
        // A limit of this address's failures, never of the account: the owner elsewhere is let in.
        sodium_memzero(password.data(), password.size());
        Numeric(c, 900, c.nick, "Too many attempts, wait " + std::to_string(wait) + " s");
        StartClosing(c, "too many attempts from " + c.address);
        return;
    }
    // The job carries the connection's id, not a pointer, since the client may leave while it
    // waits.
    CheckQueue::Job job{c.id, c.address, account, password, {}};
    sodium_memzero(password.data(), password.size());
    std::optional<std::uint64_t> pushedOut;
    const bool queued = m_checks->Add(job, now, pushedOut);
    // Adding a job can push another login's job out of the queue. That login must be answered, as
    // the registration limit does not apply while it is in Checking.
    if (pushedOut) AnswerBusy(*pushedOut);
    if (!queued) {
        AnswerBusy(c.id);
        return;
    }
    // Set before DispatchChecks, which clears it again if the job goes straight to a worker. While
    // it is set, the sweep takes the job out of the queue when the client leaves.
    c.checkWaiting = true;
    // An account guessed at from anywhere is answered slowly, the right password too.
    if (FailureCount("n " + account, now) >= m_limits.failuresBeforeSlowing)
        c.answerAt = now + std::chrono::seconds(m_limits.slowSeconds);
    DispatchChecks(now);
}

// Hands waiting checks to the free workers.
void LobbyServer::DispatchChecks(Clock::time_point now) {
    // m_runningChecks counts the jobs handed over whose results the loop has not yet collected. It
    // is touched by the loop alone and needs no lock.
    while (m_runningChecks < std::max(1, m_limits.hashWorkers) && m_checks->size() > 0) {
        std::optional<CheckQueue::Job> job = m_checks->Take(now);
        // Jobs can be waiting while none may start yet; NextTimeoutMs asks the queue when that
        // changes.
        if (!job) return;
        // From here the job is no longer in m_checks, so a client that leaves has nothing to
        // remove there.
        if (Connection* c = Find(job->id)) c->checkWaiting = false;
        {
            std::lock_guard lock(m_queues->mutex);
            m_queues->jobs.push_back(*job);
        }
        sodium_memzero(job->password.data(), job->password.size());
        ++m_runningChecks;
        m_queues->ready.notify_one();
    }
}

// A login whose check could not start: nothing it did is counted against it.
void LobbyServer::AnswerBusy(std::uint64_t id) {
    Connection* c = Find(id);
    // The login may have closed since its job was queued, and then nothing is sent.
    if (!c || c->closing || c->stage != Connection::Stage::Checking) return;
    c->checkWaiting = false;
    Numeric(*c, 900, c->nick, kBusyText);
    StartClosing(*c, "the password check of " + c->nick + " did not start: the server is busy");
}

// USER may come at any point of the login; the first one counts. Whichever of USER and the
// password result comes last completes the registration.
void LobbyServer::HandleUser(Connection& c, std::string_view params) {
    if (c.Registered() || c.userSeen) return;
    // "USER <user>@hostname <version>(<system>) <serial> :<real name>"
    const std::size_t colon = params.find(" :");
    // From "ann@hostname 1(x) 7 :Ann B" the user is "ann" and the real name "Ann B". Without " :"
    // the whole text is searched for the user and the real name stays empty.
    const std::string_view user = SplitCommand(params.substr(0, colon)).first;
    c.user = std::string(user.substr(0, user.find('@')));
    c.realName = colon == std::string_view::npos ? std::string() : std::string(params.substr(colon + 2));
    c.userSeen = true;
    if (c.stage == Connection::Stage::User) TryRegister(c);
}

void LobbyServer::FinishCheck(const CheckResult& result) {
    Connection* c = Find(result.id);
    // A result can arrive after its client has gone or been closed; it is then dropped and counts
    // neither as a failure nor as a success.
    if (!c || c->closing || c->stage != Connection::Stage::Checking) return;
    if (Clock::now() < c->answerAt) {
        // Tick gives the answer once answerAt has come.
        c->heldAnswer = result.ok ? 1 : 0;
        return;
    }
    Answer(*c, result.ok);
}

void LobbyServer::Answer(Connection& c, bool ok) {
    const std::string account = Lower(c.nick);
    if (!ok) {
        const Clock::time_point now = Clock::now();
        // One wrong password counts against the address, the account and the pair of them, each of
        // which has its own limit.
        for (const std::string& key : {"a " + c.address, "n " + account, "n " + account + " " + c.address})
            NoteFailure(key, now);
        Numeric(c, 464, c.nick, "Password incorrect");
        StartClosing(c, "login refused for " + c.nick);
        return;
    }
    // Only the pair is forgiven. The address keeps its other failures, so logging in to one
    // account does not wipe out guesses at others.
    m_failures.erase("n " + account + " " + c.address);
    m_checks->Succeeded(c.address, account, Clock::now());
    c.stage = Connection::Stage::User;
    if (c.userSeen) TryRegister(c);
}

// Reached only when the password was right and USER has come.
void LobbyServer::TryRegister(Connection& c) {
    // Asked a second time because another login with this name may have registered during the
    // check.
    if (NickInUse(c.role, c.nick, c.id)) {
        Numeric(c, 433, "* " + c.nick, "Nickname is already in use");
        StartClosing(c, "nick in use");
        return;
    }
    c.stage = Connection::Stage::Registered;
    c.lastHeard = Clock::now();
    // Starts afresh, so lines spent on the login are not charged to the session.
    c.floodTokens = c.role == Role::Lobby ? m_limits.floodBurst : m_limits.gameLineBurst;
    c.floodAt = c.lastHeard;
    c.billboard = CanonicalBillboard(c.realName);
    Numeric(c, 1, c.nick, std::string("Welcome to the ") + (c.role == Role::Lobby ? "lobby" : "game server") + ", " + c.nick);
    m_log(std::string(c.role == Role::Lobby ? "lobby: " : "game: ") + c.nick + " registered (connection " +
          std::to_string(c.id) + ")");
}

// Names are compared without regard to case and within one role, so an account can be in the lobby
// and the game at the same time. A closing connection no longer holds its name.
bool LobbyServer::NickInUse(Role role, const std::string& nick, std::uint64_t except) const {
    const std::string wanted = Lower(nick);
    for (const auto& [id, c] : m_connections)
        if (id != except && c->role == role && c->Registered() && !c->closing && Lower(c->nick) == wanted) return true;
    return false;
}

// Drops what has left the window before it counts, and removes an empty record so that the map
// does not keep every key ever tried.
int LobbyServer::FailureCount(const std::string& key, Clock::time_point now) {
    auto it = m_failures.find(key);
    if (it == m_failures.end()) return 0;
    auto& times = it->second;
    while (!times.empty() && now - times.front() >= std::chrono::seconds(m_limits.failedPasswordWindowSeconds))
        times.pop_front();
    if (times.empty()) {
        m_failures.erase(it);
        return 0;
    }
    return static_cast<int>(times.size());
}

// Returns the seconds until the count falls below the limit, or 0 to go ahead; a limit below one
// switches it off. With failures at 0, 10, 20, 30 and 40, a limit of 3 and a window of 60, index 5
// - 3 = 2 is the one at 20. It expires at 80, so at 50 the wait is 30.
int LobbyServer::FailureWait(const std::string& key, int limit, Clock::time_point now) {
    const int count = FailureCount(key, now);
    if (count < limit || limit < 1) return 0;
    // Under the limit again once the failure `limit` places from the newest leaves the window.
    const Clock::time_point free =
        m_failures[key][static_cast<std::size_t>(count - limit)] + std::chrono::seconds(m_limits.failedPasswordWindowSeconds);
    // Rounded up and at least 1, because a result of 0 would let the attempt through.
    return static_cast<int>(std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(free - now).count()));
}

void LobbyServer::NoteFailure(const std::string& key, Clock::time_point now) {
    auto& times = m_failures[key];
    times.push_back(now);
    // No limit looks further back than its own number of newest failures, so the largest of the
    // three is enough to keep. With 5, 20 and 10, each key holds at most 20 times.
    const int keep = std::max({m_limits.failedPasswordLimit, m_limits.failuresPerAddress, m_limits.failuresBeforeSlowing});
    while (static_cast<int>(times.size()) > keep) times.pop_front();
}

}  // namespace orv_server
