// The real server program under hostile clients and load: whatever one client does, a
// normal request is still answered at once, and the hostile connection is ended soon.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/password_digest.h"
#include "server_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Short limits, so the tests wait little.
constexpr int kRequestTimeoutMs = 400;
constexpr int kIdleTimeoutMs = 300;
// A normal request must be answered within this, whatever else is going on.
constexpr milliseconds kPrompt{300};

// A plain TCP connection from `source` (any 127.x.y.z address reaches the loopback server,
// and counts as another client address).
int Connect(int port, const char* source = "127.0.0.1") {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, source, &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

struct Received {
    std::string data;
    bool closed = false;  // the server ended the connection
};

// Reads until the server closes or `ms` pass.
Received ReadUntilClosed(int fd, int ms) {
    Received r;
    const auto end = Clock::now() + milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
        if (left <= 0) return r;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return r;
        char buf[65536];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            r.closed = true;
            return r;
        }
        r.data.append(buf, static_cast<std::size_t>(n));
    }
}

struct Answer {
    int status = 0;
    std::string body;
    milliseconds took{0};
};

// One request on a new connection, answer read to the end (the wait ends at the close; its
// bound only stops a server that never answers, and allows for a slow password check).
Answer Request(int port, const std::string& head, const char* source = "127.0.0.1", int waitMs = 60000) {
    const auto start = Clock::now();
    Answer a;
    const int fd = Connect(port, source);
    if (fd < 0 || !SendAll(fd, head)) {
        if (fd >= 0) close(fd);
        return a;
    }
    const Received r = ReadUntilClosed(fd, waitMs);
    close(fd);
    a.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    if (r.data.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(r.data.c_str() + 9);
    const auto body = r.data.find("\r\n\r\n");
    if (body != std::string::npos) a.body = r.data.substr(body + 4);
    return a;
}

Answer Get(int port, const std::string& target, const char* source = "127.0.0.1") {
    return Request(port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", source);
}

std::string Headers(int n) {
    std::string h;
    for (int i = 0; i < n; ++i) h += "X-Header-" + std::to_string(i) + ": some value\r\n";
    return h;
}

std::string Digest() { return std::to_string(QM_Misc::HashPassword(orv_test::DemoPassword())); }

void CloseAll(std::vector<int>& fds) {
    for (int fd : fds)
        if (fd >= 0) close(fd);
    fds.clear();
}

class HostileClients : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<orv_test::ServerProcess>(std::vector<std::string>{
            "--port", "0", "--data", data.path().string(), "--seed", orv_test::SeedDir().string(), "--request-timeout",
            std::to_string(kRequestTimeoutMs), "--idle-timeout", std::to_string(kIdleTimeoutMs)});
        ASSERT_GT(server->port(), 0) << server->output();
        port = server->port();
    }
    void TearDown() override {
        // A clean exit also means the sanitizers found nothing in the server.
        if (server && !stopped) {
            EXPECT_EQ(server->Stop(), 0) << server->output();
        }
    }
    int StopServer() {
        stopped = true;
        return server->Stop();
    }

    // A normal request from `source`, answered in full and promptly.
    void ExpectPrompt(const char* source, const std::string& why) {
        const Answer a = Get(port, "/config/servers?login=alice", source);
        EXPECT_EQ(a.status, 200) << why << " from " << source;
        EXPECT_EQ(a.body.rfind("www ", 0), 0u) << why;
        EXPECT_LT(a.took.count(), kPrompt.count()) << why << " from " << source;
    }

    // A download's password check takes as long as an installation's: the concurrent clients
    // are timed against it.
    const orv_test::RealPasswordHashes realHashes;
    orv_test::TempFolder data{"web_hostile"};
    std::unique_ptr<orv_test::ServerProcess> server;
    int port = -1;
    bool stopped = false;
};

TEST_F(HostileClients, EachIsEndedSoonAndOthersAreStillServed) {
    const std::string flood = "GET /config/servers HTTP/1.1\r\n" + Headers(20000) + "\r\n";
    struct Case {
        const char* what;
        int connections;
        std::function<void(int fd)> start;  // what the hostile client sends first
        std::function<void(int fd)> keepUp;  // sent again while the normal request runs
        bool overBound;                      // more than one address may hold: some are refused at once
    };
    const Case cases[] = {
        {"slow headers", 80, [](int fd) { SendAll(fd, "GET /config/servers HTTP/1.1\r\nHo"); },
         [](int fd) { SendAll(fd, "s"); }, true},
        {"idle connections", 80, [](int) {}, nullptr, false},  // the oldest idle ones give way
        {"kept open after a 400", 80, [](int fd) { SendAll(fd, "NOT A REQUEST\r\n\r\n"); }, nullptr, true},
        {"header flood", 4, [&flood](int fd) { SendAll(fd, flood); }, nullptr, false},
        {"one endless header", 4,
         [](int fd) { SendAll(fd, "GET / HTTP/1.1\r\nX: " + std::string(200000, 'a')); }, nullptr, false},
        {"endless body", 4, [](int fd) { SendAll(fd, "GET / HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n"); },
         nullptr, false},
        {"chunked body", 4, [](int fd) { SendAll(fd, "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"); },
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> fds;
        for (int i = 0; i < c.connections; ++i) {
            const int fd = Connect(port);
            ASSERT_GE(fd, 0);
            c.start(fd);
            fds.push_back(fd);
        }
        if (c.keepUp)
            for (int fd : fds) c.keepUp(fd);
        // Another address is never shut out, and this one only while its connections last.
        ExpectPrompt("127.0.0.2", c.what);
        // Every hostile connection is ended by the server within the request deadline.
        const auto start = Clock::now();
        int busy = 0;
        for (int fd : fds) {
            const int left = kRequestTimeoutMs * 3 -
                             static_cast<int>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
            const Received r = ReadUntilClosed(fd, std::max(left, 1));
            EXPECT_TRUE(r.closed);
            busy += r.data.rfind("HTTP/1.1 503 ", 0) == 0;
        }
        EXPECT_EQ(busy > 0, c.overBound) << busy << " refused for too many connections from one address";
        CloseAll(fds);
        ExpectPrompt("127.0.0.1", c.what);
    }
}

// Refusals end the connection, and a head that breaks a bound is refused before its end.
TEST_F(HostileClients, MalformedHeadsAreRefusedAndClosed) {
    struct Case {
        const char* what;
        std::string head;
        int status;
    };
    const Case cases[] = {
        {"garbage", "NOT A REQUEST\r\n\r\n", 400},
        {"control character in the target", "GET /config/\x1b[2Jservers HTTP/1.1\r\n\r\n", 400},
        {"no HTTP version", "GET /config/servers\r\n\r\n", 400},
        {"another HTTP version", "GET /config/servers HTTP/2.0\r\n\r\n", 505},
        {"folded header", "GET /config/servers HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400},
        {"two lengths", "GET /config/servers HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"too many headers", "GET /config/servers HTTP/1.1\r\n" + Headers(70) + "\r\n", 431},
        {"broken escape in the path", "GET /config/%zz HTTP/1.1\r\n\r\n", 400},
        {"a method that is not served", "POST /config/servers HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = Request(port, c.head);
        EXPECT_EQ(a.status, c.status);
        EXPECT_LT(a.took.count(), kPrompt.count()) << "closed at once, not at a time-out";
    }
}

// Ranges are not served: a page many ranges long comes back once, whole.
TEST_F(HostileClients, RangesAreIgnored) {
    const std::string target = "/config/Orvalis/urls?HelpContents";
    const Answer plain = Get(port, target);
    ASSERT_EQ(plain.status, 200);
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 2000; ++i) ranges += ",0-";
    const Answer ranged =
        Request(port, "GET " + target + " HTTP/1.1\r\nRange: " + ranges + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(ranged.status, 200);
    EXPECT_EQ(ranged.body, plain.body);
}

// A line end in the path cannot forge a line in the log.
TEST_F(HostileClients, ControlCharactersInThePathAreEscapedInTheLog) {
    EXPECT_EQ(Get(port, "/config/%0aorvalis-server:%20127.0.0.1%20GET%20/forged%20-%3E%20200").status, 404);
    EXPECT_EQ(StopServer(), 0) << server->output();
    EXPECT_EQ(server->output().find("\norvalis-server: 127.0.0.1 GET /forged"), std::string::npos) << server->output();
    EXPECT_NE(server->output().find("GET /config/\\x0aorvalis-server"), std::string::npos) << server->output();
}

TEST_F(HostileClients, ASecondServerOnTheSamePortIsRefused) {
    std::string out;
    EXPECT_EQ(orv_test::ServerProcess::RunToEnd({"--port", std::to_string(port), "--data", data.path().string(),
                                                 "--seed", orv_test::SeedDir().string()},
                                                out),
              1);
    EXPECT_NE(out.find("cannot listen on 127.0.0.1 port " + std::to_string(port) + ":"), std::string::npos) << out;
    EXPECT_NE(out.find("in use"), std::string::npos) << out;
    ExpectPrompt("127.0.0.1", "the first server keeps its port");
}

// Many clients at once are all served without the stalls of a short listen queue, and a
// kept-alive connection answers without waiting on delayed acknowledgements.
TEST_F(HostileClients, ConcurrentClientsAndReusedConnections) {
    constexpr int kClients = 20;
    // What one password check takes on this machine now (another player's, so nothing of it
    // is kept for alice's): twenty checks in turn would take many times that.
    const Answer single = Get(port, "/config/Orvalis/coll?player=carol&pass=" + Digest() + "&key=1");
    ASSERT_EQ(single.body.rfind("* Collection of carol\n", 0), 0u) << single.body;
    const auto oneHash = std::max<long long>(3000, 3 * single.took.count());
    std::vector<Answer> lists(kClients), downloads(kClients);
    std::vector<std::thread> threads;
    const std::string coll = "/config/Orvalis/coll?player=alice&pass=" + Digest() + "&key=1";
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] { lists[i] = Get(port, "/config/servers"); });
        threads.emplace_back([&, i] { downloads[i] = Get(port, coll); });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(lists[i].status, 200);
        EXPECT_LT(lists[i].took.count(), 500) << "server list " << i;
        EXPECT_EQ(downloads[i].body.rfind("* Collection of alice\n", 0), 0u) << downloads[i].body;
        EXPECT_LT(downloads[i].took.count(), oneHash) << "one password hash serves them all";
    }

    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    const auto start = Clock::now();
    constexpr int kRequests = 20;
    for (int i = 0; i < kRequests; ++i) {
        ASSERT_TRUE(SendAll(fd, "GET /config/servers HTTP/1.1\r\nHost: x\r\n\r\n"));
        std::string got;
        while (got.find("lobby ") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 2000), 1) << "request " << i;
            char buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            ASSERT_GT(n, 0) << "request " << i << " after " << got;
            got.append(buf, static_cast<std::size_t>(n));
        }
        EXPECT_NE(got.find("Connection: keep-alive"), std::string::npos);
    }
    const auto each = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count() / kRequests;
    close(fd);
    EXPECT_LT(each, 10) << "ms a request on a kept-alive connection";
}

// Guesses of the small digest are limited per player and address; a wrong password and an
// unknown player still read alike, and other players and requests are served, and so is the
// player from another address.
TEST_F(HostileClients, RepeatedWrongDigestsAreLimited) {
    const std::string wrong = "!Unknown player or wrong password.\n";
    const std::string limited = "!Too many failed attempts. Try again later.\n";
    const int good = QM_Misc::HashPassword(orv_test::DemoPassword());
    // A player's guesses from one address: ten at once, then one more every 30 s. Each wrong
    // digest costs a check of the store, which a loaded machine can make slow: every 30 s the
    // guesses took allowed one more.
    constexpr auto kRefill = std::chrono::seconds(30);
    const auto began = Clock::now();
    int refused = 0, stopped = 0;
    for (int i = 1; i <= 14; ++i) {
        const Answer a = Get(port, "/config/Orvalis/coll?player=bob&pass=" + std::to_string((good + i) % 1000003));
        ASSERT_EQ(a.status, 200);
        if (a.body == wrong) ++refused;
        if (a.body == limited) ++stopped;
    }
    const auto lastGuess = Clock::now();
    const int refills = static_cast<int>((lastGuess - began) / kRefill);
    EXPECT_GE(refused, 10);
    EXPECT_LE(refused, 10 + refills);
    EXPECT_EQ(refused + stopped, 14);
    const std::string rightDigest = Get(port, "/config/Orvalis/coll?player=bob&pass=" + std::to_string(good)).body;
    if (Clock::now() - lastGuess < kRefill) {
        EXPECT_EQ(rightDigest, limited) << "the right digest waits too from the guessing address";
    }
    EXPECT_EQ(Get(port, "/config/Orvalis/coll?player=bob&pass=" + std::to_string(good), "127.0.0.2").body.rfind("* Collection", 0),
              0u)
        << "the owner elsewhere is not locked out";
    EXPECT_EQ(Get(port, "/config/Orvalis/coll?player=mallory&pass=" + std::to_string(good)).body, wrong);
    EXPECT_EQ(Get(port, "/config/Orvalis/coll?player=alice&pass=" + std::to_string(good)).body.rfind("* Collection", 0),
              0u);
    ExpectPrompt("127.0.0.1", "after the guesses");
}

// Downloads asking for players that do not exist, from many addresses, each address a few
// at a time and within its own limits, paced by their answers. Counts the answers by kind.
class DownloadGuessers {
public:
    DownloadGuessers(int port, int net, int addresses, int perAddress) : m_port(port) {
        for (int a = 0; a < addresses; ++a)
            for (int i = 0; i < perAddress; ++i)
                m_slots.emplace_back().source = "127." + std::to_string(net) + "." + std::to_string(1 + a / 250) +
                                                "." + std::to_string(1 + a % 250);
        m_thread = std::thread([this] { Run(); });
    }
    ~DownloadGuessers() { Stop(); }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (Slot& s : m_slots)
            if (s.fd >= 0) close(std::exchange(s.fd, -1));
    }
    int Count(const std::string& kind) {
        std::lock_guard lock(m_mutex);
        return m_counts[kind];
    }
    int Answered() { return Count("checked") + Count("limited") + Count("busy") + Count("other"); }
    int Slots() const { return static_cast<int>(m_slots.size()); }

private:
    struct Slot {
        std::string source;
        int fd = -1;
        std::string in;
        Clock::time_point notBefore{};
    };
    void Run() {
        std::vector<pollfd> fds;
        int guess = 0;
        while (!m_stop) {
            const auto now = Clock::now();
            for (Slot& s : m_slots) {
                if (s.fd >= 0 || now < s.notBefore || (s.fd = Connect(m_port, s.source.c_str())) < 0) continue;
                s.in.clear();
                ++guess;
                SendAll(s.fd, "GET /config/Orvalis/coll?player=nobody" + std::to_string(guess) + "&pass=" +
                                  std::to_string(guess) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            }
            fds.clear();
            for (const Slot& s : m_slots) fds.push_back({s.fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                Slot& s = m_slots[i];
                if (!fds[i].revents || s.fd < 0) continue;
                char buf[4096];
                const ssize_t n = recv(s.fd, buf, sizeof buf, 0);
                if (n > 0) {
                    s.in.append(buf, static_cast<std::size_t>(n));
                    continue;
                }
                close(std::exchange(s.fd, -1));
                const std::string kind = s.in.find("!Unknown player") != std::string::npos ? "checked"
                                         : s.in.find("!Too many") != std::string::npos     ? "limited"
                                         : s.in.find("!The server is busy") != std::string::npos ? "busy"
                                                                                                 : "other";
                // An answer without a check comes at once: the address asks again a little later.
                if (kind != "checked") s.notBefore = Clock::now() + milliseconds(200);
                std::lock_guard lock(m_mutex);
                ++m_counts[kind];
            }
        }
    }

    int m_port;
    std::vector<Slot> m_slots;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::map<std::string, int> m_counts;
    std::thread m_thread;
};

// Downloads guessing at players that do not exist, from many addresses, keep every hashing
// thread busy: a real player's download from another address still takes its turn soon and
// is answered, not told the server is busy.
TEST(HostileWebDownloads, GuessesFromManyAddressesLeaveRealPlayersTheirTurn) {
    struct Case {
        int addresses;
        int perAddress;
    };
    for (const Case c : {Case{40, 1}, Case{200, 2}}) {
        SCOPED_TRACE(std::to_string(c.addresses) + " addresses");
        const orv_test::RealPasswordHashes realHashes;
        orv_test::TempFolder data("web_download_guesses");
        orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed",
                                        orv_test::SeedDir().string(), "--log-bytes-per-minute", "20000"});
        ASSERT_GT(server.port(), 0) << server.output();
        const int port = server.port();
        // What one check takes on this machine with nothing else running.
        const Answer single = Get(port, "/config/Orvalis/costs?player=carol&pass=" + Digest());
        ASSERT_EQ(single.body.rfind("* Spell costs", 0), 0u) << single.body;
        DownloadGuessers guessers(port, 60, c.addresses, c.perAddress);
        // Under way: the hashing threads busy, each guessing address answered a few times.
        const auto warm = Clock::now() + std::chrono::seconds(3), late = warm + std::chrono::seconds(120);
        while ((Clock::now() < warm || guessers.Answered() < 2 * guessers.Slots()) && Clock::now() < late)
            std::this_thread::sleep_for(milliseconds(20));
        ASSERT_GE(guessers.Answered(), 2 * guessers.Slots()) << server.LastLines(20);
        for (const char* player : {"alice", "bob"}) {
            const Answer a = Get(port, "/config/Orvalis/coll?player=" + std::string(player) + "&pass=" + Digest(),
                                 "127.0.0.2");
            EXPECT_EQ(a.body.rfind("* Collection of " + std::string(player) + "\n", 0), 0u) << a.body;
            // Its turn comes after the checks running, not after those waiting.
            EXPECT_LT(a.took.count(), std::max<long long>(3000, 6 * single.took.count()))
                << player << "'s download; one check alone took " << single.took.count() << " ms";
        }
        guessers.Stop();
        EXPECT_EQ(guessers.Count("other"), 0);
        EXPECT_EQ(server.Stop(), 0) << server.LastLines(20);
    }
}

// Stopping does not wait for clients that hold connections open. The clients' deadlines are
// a minute here, so a stop well within that did not wait for them, however busy the machine.
TEST(HostileWebStop, StopsAtOnceWithConnectionsOpen) {
    orv_test::TempFolder data("web_stop");
    orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed",
                                    orv_test::SeedDir().string(), "--request-timeout", "60000", "--header-timeout",
                                    "60000", "--idle-timeout", "60000"});
    ASSERT_GT(server.port(), 0) << server.output();
    std::vector<int> fds;
    for (int i = 0; i < 20; ++i) {
        fds.push_back(Connect(server.port()));
        if (i % 2) SendAll(fds.back(), "GET /config/servers HTTP/1.1\r\n");
    }
    // Every connection taken in before the stop.
    ASSERT_EQ(Get(server.port(), "/config/servers").status, 200);
    const auto start = Clock::now();
    EXPECT_EQ(server.Stop(), 0) << server.output();
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count(), 20000);
    CloseAll(fds);
}

// Slow requests from many addresses, each within its own bound, fill every slot: the
// oldest of them gives way, so a new client is still served. The deadlines are long here,
// so only giving way can make room.
TEST(HostileWebSlots, SlowRequestsFromManyAddressesGiveWayToANewClient) {
    orv_test::TempFolder data("web_slots");
    orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed",
                                    orv_test::SeedDir().string(), "--request-timeout", "60000", "--header-timeout",
                                    "60000"});
    ASSERT_GT(server.port(), 0) << server.output();
    std::vector<int> fds;
    for (int address = 2; address <= 10; ++address) {  // 9 x 64: more than the 512 slots
        const std::string source = "127.0.0." + std::to_string(address);
        for (int i = 0; i < 64; ++i) {
            const int fd = Connect(server.port(), source.c_str());
            ASSERT_GE(fd, 0);
            SendAll(fd, "GET /config/servers HTTP/1.1\r\nHo");
            fds.push_back(fd);
        }
    }
    for (const char* source : {"127.0.0.20", "127.0.0.21"}) {
        const Answer a = Get(server.port(), "/config/servers", source);
        EXPECT_EQ(a.status, 200) << source;
        EXPECT_EQ(a.body.rfind("www ", 0), 0u) << source;
        // Well within the minute the slow requests may last: room was made, not waited for.
        EXPECT_LT(a.took.count(), 20000) << source;
    }
    // The oldest slow requests were the ones closed.
    const Received first = ReadUntilClosed(fds.front(), 2000);
    EXPECT_TRUE(first.closed);
    EXPECT_EQ(first.data.rfind("HTTP/1.1 408 ", 0), 0u) << first.data;
    CloseAll(fds);
    EXPECT_EQ(server.Stop(), 0) << server.output();
}

// A request's head has a deadline of its own, shorter than the whole request's.
TEST(HostileWebSlots, AHeadThatDoesNotArriveInTimeIsRefused) {
    orv_test::TempFolder data("web_head_deadline");
    orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed",
                                    orv_test::SeedDir().string(), "--request-timeout", "60000", "--header-timeout",
                                    "300"});
    ASSERT_GT(server.port(), 0) << server.output();
    const int silent = Connect(server.port());
    const int slow = Connect(server.port());
    const int body = Connect(server.port());
    SendAll(slow, "GET /config/servers HTTP/1.1\r\nHo");
    // A whole head with a body still to come has the request's time, not the head's.
    SendAll(body, "GET /config/servers HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 5\r\n\r\n");
    const auto start = Clock::now();
    const Received r = ReadUntilClosed(slow, 5000);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.data.rfind("HTTP/1.1 408 ", 0), 0u) << r.data;
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count(), 3000);
    EXPECT_TRUE(ReadUntilClosed(silent, 2000).closed);
    EXPECT_FALSE(ReadUntilClosed(body, 300).closed);
    SendAll(body, "12345");
    EXPECT_EQ(ReadUntilClosed(body, 2000).data.rfind("HTTP/1.1 200 ", 0), 0u);
    for (int fd : {silent, slow, body}) close(fd);
    EXPECT_EQ(server.Stop(), 0) << server.output();
}

// Every request is a line in the log, so pipelined requests for long paths from several
// connections would fill the disk: the web part's lines keep to the log's budget like the
// lobby's, and a line shows only the start of a long path.
TEST(HostileWebLog, PipelinedRequestsForLongPathsKeepTheLogInItsBudget) {
    constexpr int kBudget = 6000;
    orv_test::TempFolder data("web_log_budget");
    const auto started = Clock::now();
    orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed",
                                    orv_test::SeedDir().string(), "--log-bytes-per-minute", std::to_string(kBudget)});
    ASSERT_GT(server.port(), 0) << server.output();
    // A connection serves 100 requests; each of these asks for them all at once.
    std::string escaped;
    for (int i = 0; i < 1500; ++i) escaped += "%ff";
    const std::string request = "GET /no/such/" + escaped + " HTTP/1.1\r\nHost: x\r\n\r\n";
    std::string requests;
    for (int i = 0; i < 100; ++i) requests += request;
    std::vector<std::thread> clients;
    std::vector<int> answered(8, 0);
    for (int k = 0; k < 8; ++k) {
        clients.emplace_back([&, k] {
            const int fd = Connect(server.port());
            if (fd < 0) return;
            std::thread sender([&] { SendAll(fd, requests); });
            const Received r = ReadUntilClosed(fd, 60000);
            shutdown(fd, SHUT_RDWR);
            sender.join();
            close(fd);
            for (std::size_t at = r.data.find("HTTP/1.1 404 "); at != std::string::npos;
                 at = r.data.find("HTTP/1.1 404 ", at + 1))
                ++answered[static_cast<std::size_t>(k)];
        });
    }
    for (std::thread& t : clients) t.join();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(answered[static_cast<std::size_t>(k)], 100) << "connection " << k;
    EXPECT_EQ(Get(server.port(), "/config/servers").status, 200) << "the site still serves";
    ASSERT_EQ(server.Stop(), 0) << server.output().substr(0, 4000);
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(Clock::now() - started).count() + 1;
    const std::string& log = server.output();
    EXPECT_NE(log.find("lines are dropped until the next"), std::string::npos) << log.substr(0, 4000);
    EXPECT_LT(log.size(), static_cast<std::size_t>(kBudget * minutes + 2000)) << "the log grew past its budget";
    std::size_t longest = 0;
    for (std::size_t at = 0, nl; at < log.size(); at = nl + 1) {
        nl = std::min(log.find('\n', at), log.size());
        longest = std::max(longest, nl - at);
    }
    EXPECT_LT(longest, 400u) << "a request line is cut short";
    EXPECT_NE(log.find("GET /no/such/\\xff\\xff"), std::string::npos) << log.substr(0, 4000);
}

}  // namespace

// A test's server is never left blocked on its own output: a log larger than a pipe holds
// (some 200 KB of request lines here) is read while the program runs.
TEST(HostileWebLog, ALogLargerThanAPipeLeavesTheServerServing) {
    orv_test::TempFolder data("web_log_pipe");
    orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed",
                                    orv_test::SeedDir().string()});
    ASSERT_GT(server.port(), 0) << server.output();
    const std::string request = "GET /no/such/" + std::string(300, 'x') + " HTTP/1.1\r\nHost: x\r\n\r\n";
    std::string requests;
    for (int i = 0; i < 100; ++i) requests += request;
    for (int round = 0; round < 8; ++round) {
        const int fd = Connect(server.port());
        ASSERT_GE(fd, 0);
        std::thread sender([&] { SendAll(fd, requests); });
        const Received r = ReadUntilClosed(fd, 60000);
        shutdown(fd, SHUT_RDWR);
        sender.join();
        close(fd);
        int answered = 0;
        for (std::size_t at = r.data.find("HTTP/1.1 404 "); at != std::string::npos;
             at = r.data.find("HTTP/1.1 404 ", at + 1))
            ++answered;
        ASSERT_EQ(answered, 100) << "round " << round << "\n" << server.LastLines(20);
    }
    EXPECT_EQ(Get(server.port(), "/config/servers").status, 200);
    EXPECT_EQ(server.Stop(), 0) << server.LastLines(20);
    EXPECT_GT(server.output().size(), 128u * 1024);
}
