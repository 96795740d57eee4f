// The lobby and game listeners of the real server program against hostile clients: lines
// too long, floods before login, silent connections, guessing from other addresses,
// descriptors running out, logins in bursts and over and over, and what a well-behaved
// client must still get meanwhile.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "common/cipher.h"
#include "lobby_peer.h"
#include "platform/sys/dirs.h"
#include "server_process.h"

namespace {

using orv_test::Peer;
using Clock = std::chrono::steady_clock;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The "127.0.0.<n>" source address, or "127.<net>.0.<n>".
std::string Source(int n, int net = 0) { return "127." + std::to_string(net) + ".0." + std::to_string(n); }

// A connected socket from `source`, not blocking; -1 when it could not connect.
int ConnectFrom(int port, const std::string& source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &a.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Connections from many addresses driven on a thread of their own until stopped: each slot
// runs `step` on what it reads and opens again when the server closes it (up to `opensEach`
// times, when that is not 0).
class Swarm {
public:
    struct Slot {
        std::string source;
        int fd = -1;
        std::string in;
        std::string nick;
        bool answeredPing = false;  // the registration lines, and with them the password, were sent
        int opens = 0;
    };
    // Called with a slot and its new bytes; false closes it (to be opened again).
    using Step = std::function<bool(Slot&)>;
    using Open = std::function<void(Slot&)>;

    Swarm(int port, const std::vector<std::string>& sources, int perSource, Open open, Step step, int opensEach = 0)
        : m_port(port), m_opensEach(opensEach), m_open(std::move(open)), m_step(std::move(step)) {
        for (const std::string& source : sources)
            for (int i = 0; i < perSource; ++i) {
                m_slots.emplace_back();
                m_slots.back().source = source;
            }
        m_thread = std::thread([this] { Run(); });
    }
    ~Swarm() { Stop(); }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (Slot& slot : m_slots)
            if (slot.fd >= 0) ::close(std::exchange(slot.fd, -1));
    }
    int Opened() const { return m_opened; }
    int Closed() const { return m_closed; }

private:
    void Run() {
        std::vector<pollfd> fds;
        while (!m_stop) {
            for (Slot& slot : m_slots)
                if (slot.fd < 0 && (m_opensEach == 0 || slot.opens < m_opensEach) &&
                    (slot.fd = ConnectFrom(m_port, slot.source)) >= 0) {
                    ++m_opened;
                    ++slot.opens;
                    slot.in.clear();
                    slot.answeredPing = false;
                    m_open(slot);
                }
            fds.clear();
            for (const Slot& slot : m_slots) fds.push_back({slot.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                Slot& slot = m_slots[i];
                if (!fds[i].revents || slot.fd < 0) continue;
                char buf[4096];
                const ssize_t n = ::recv(slot.fd, buf, sizeof buf, 0);
                if (n > 0) slot.in.append(buf, static_cast<std::size_t>(n));
                if (n == 0 || (n < 0 && errno != EAGAIN) || (n > 0 && !m_step(slot))) {
                    ::close(std::exchange(slot.fd, -1));
                    ++m_closed;
                }
            }
        }
    }

    int m_port;
    int m_opensEach;
    Open m_open;
    Step m_step;
    std::vector<Slot> m_slots;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0}, m_closed{0};
    std::thread m_thread;
};

// Logs `nick` in with `password` over and over from every slot (`loginsEach` times, when that
// is not 0), each connection closed at its answer; counts the answers by kind.
class LoginStorm {
public:
    LoginStorm(int port, const std::string& nick, const std::string& password, const std::vector<std::string>& sources,
               int perSource, int loginsEach = 0)
        : m_swarm(
              port, sources, perSource,
              [nick](Swarm::Slot& slot) {
                  std::string challenge;
                  slot.nick = nick;
                  const std::string line = orv_test::NickLine(nick, challenge);
                  [[maybe_unused]] const ssize_t n = ::send(slot.fd, line.data(), line.size(), MSG_NOSIGNAL);
              },
              [this, password](Swarm::Slot& slot) {
                  for (std::size_t nl; (nl = slot.in.find('\n')) != std::string::npos;) {
                      const std::string line = slot.in.substr(0, nl);
                      slot.in.erase(0, nl + 1);
                      if (line.rfind("PING :", 0) == 0) {
                          const std::string reply =
                              orv_test::RegistrationLines(orv_test::SessionKey(line), slot.nick, password, "x");
                          [[maybe_unused]] const ssize_t n = ::send(slot.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                          slot.answeredPing = true;
                          Note("passes");
                          continue;
                      }
                      // A nick in use is refused at NICK, before any password, while the
                      // account's last login is still registered; after the password, it
                      // follows a check.
                      Note(line.find(" 001 ") != std::string::npos                ? "001"
                           : line.find(" 433 ") != std::string::npos              ? (slot.answeredPing ? "433" : "in use")
                           : line.find(" 464 ") != std::string::npos              ? "464"
                           : line.find(" :The server is busy") != std::string::npos ? "busy"
                           : line.find(" :Too many attempts") != std::string::npos  ? "attempts"
                                                                                      : "other");
                      return false;
                  }
                  return true;
              },
              loginsEach) {}
    void Stop() { m_swarm.Stop(); }
    int Count(const std::string& kind) {
        std::lock_guard lock(m_mutex);
        return m_counts[kind];
    }
    // Answers that came from a password check.
    int Checked() { return Count("001") + Count("433") + Count("464"); }
    int Answered() { return Checked() + Count("in use") + Count("busy") + Count("attempts") + Count("other"); }

private:
    void Note(const std::string& kind) {
        std::lock_guard lock(m_mutex);
        ++m_counts[kind];
    }
    std::mutex m_mutex;
    std::map<std::string, int> m_counts;
    Swarm m_swarm;
};

// Waits (up to `ms`) until `done` holds.
template <class Done>
bool WaitFor(Done done, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!done() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

class LobbyHostile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
    }
    // `fileLimit`: the descriptors the server may have; `players`: accounts "p1" .. "p<n>" with
    // the demo password besides the demo accounts.
    void Start(std::vector<std::string> extra = {}, long fileLimit = 0, int players = 0) {
        data = std::make_unique<orv_test::TempFolder>("lobby_hostile");
        std::vector<std::string> args{"--port", "0", "--data", data->path().string(), "--seed",
                                      orv_test::SeedDir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        if (players > 0) AddPlayers(args, players);
        server = std::make_unique<orv_test::ServerProcess>(args, 240, fileLimit);
        ASSERT_GT(server->port(), 0) << server->output();
        lobby = server->PortOf("lobby");
        game = server->PortOf("game");
        ASSERT_GT(lobby, 0);
    }
    void TearDown() override {
        if (server) {
            EXPECT_EQ(server->Stop(), 0) << server->output();
        }
    }
    // A login of a demo account from `source`; the reply up to 001 or the close.
    std::string LogIn(const std::string& nick, const std::string& source = {}, const std::string& password = {}) {
        Peer peer(lobby, source);
        if (!peer.connected()) return "not connected";
        peer.Login(nick, password.empty() ? orv_test::DemoPassword() : password, "x");
        return peer.ReadUntil(" 001 ", 30000);
    }

    // Accounts sharing alice's password rows (a salted hash verifies whatever the name):
    // hashing each would take a while.
    void AddPlayers(const std::vector<std::string>& args, int players) {
        orv_test::PrepareStore(args);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data->path() / "orvalis-server.db").c_str(), &db), SQLITE_OK);
        for (int i = 1; i <= players; ++i) {
            const std::string sql = "INSERT INTO accounts(name, password_hash, digest_hash) SELECT 'p" +
                                    std::to_string(i) + "', password_hash, digest_hash FROM accounts WHERE name = 'alice'";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        }
        sqlite3_close(db);
    }

    std::unique_ptr<orv_test::TempFolder> data;
    std::unique_ptr<orv_test::ServerProcess> server;
    int lobby = -1, game = -1;
};

// Lines too long are logged once per connection and close it when they go on; the log as
// a whole keeps to its budget however often the client comes back.
TEST_F(LobbyHostile, OversizedLinesAreLoggedOnceAndTheLogKeepsItsBudget) {
    Start({"--log-bytes-per-minute", "6000"});
    {
        Peer peer(lobby);
        std::string lines;
        for (int i = 0; i < 2000; ++i) lines += std::string(600, 'x') + "\n";
        peer.Send(lines);
        EXPECT_NE(peer.ReadUntil("lines too long", 10000).find("ERROR :Closing link (lines too long)"), std::string::npos)
            << peer.received();
        peer.ReadUntil({}, 5000);
        EXPECT_TRUE(peer.closed());
    }
    // Coming back again and again from many addresses.
    for (int i = 0; i < 120; ++i) {
        Peer peer(lobby, Source(2 + i % 40));
        peer.Send(std::string(600, 'y') + "\n" + std::string(600, 'y') + "\n");
    }
    EXPECT_NE(LogIn("alice").find(" 001 alice "), std::string::npos) << "the lobby still serves";
    ASSERT_EQ(server->Stop(), 0);
    const std::string log = server->output();
    server.reset();
    EXPECT_NE(log.find("lines are dropped until the next"), std::string::npos) << log.size();
    EXPECT_LT(log.size(), 6000u + 2000u) << "the log grew past its budget";
}

// Users without a seat who JOIN a duel's channel over and over, and lines too long from many
// connections, spend the log's budget; each refused JOIN is logged once per connection, and
// the duel's start, ready and result are still logged from the budget's reserve.
TEST_F(LobbyHostile, RefusedJoinsAreLoggedOnceAndADuelsRecordKeepsItsPlaceInTheLog) {
    Start({"--log-bytes-per-minute", "8000"}, 0, 7);
    Peer alice(lobby), bob(lobby);
    for (auto [peer, nick] : {std::pair{&alice, "alice"}, {&bob, "bob"}}) {
        peer->Login(nick, orv_test::DemoPassword(), "x");
        ASSERT_NE(peer->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << peer->received();
        peer->Send("JOIN #Unranked\n");
        ASSERT_NE(peer->ReadUntil(" JOIN #Unranked").find(" JOIN #Unranked"), std::string::npos) << peer->received();
    }
    ASSERT_NE(alice.ReadUntil(":bob!bob@orvalis JOIN").find(":bob!bob@orvalis JOIN"), std::string::npos);
    alice.Send("PRIVMSG #Unranked :CHAL_bob 1 1\n");
    ASSERT_NE(bob.ReadUntil("CHAL_bob").find("CHAL_bob"), std::string::npos) << bob.received();
    bob.Send("PRIVMSG #Unranked :ACPT_alice\n");
    std::string channel;
    {
        const std::string in = alice.ReadUntil("PLAY_");
        std::smatch m;
        const std::string rest = in.substr(std::min(in.size(), in.find("PLAY_")));
        ASSERT_TRUE(std::regex_search(rest, m, std::regex("#g[0-9]+"))) << in;
        channel = m.str();
    }
    const std::string id = channel.substr(2);

    // Eight users without a seat, each joining 200 times: within the game server's flood limit
    // (a burst of 256 lines), so that each is refused rather than closed.
    std::vector<std::unique_ptr<Peer>> intruders;
    for (const std::string nick : {"carol", "p1", "p2", "p3", "p4", "p5", "p6", "p7"}) {
        intruders.push_back(std::make_unique<Peer>(game));
        intruders.back()->Login(nick, orv_test::DemoPassword(), "x");
    }
    for (auto& p : intruders) {
        ASSERT_NE(p->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << p->received();
        std::string joins;
        for (int i = 0; i < 200; ++i) joins += "JOIN " + channel + "\n";
        p->Send(joins + "PING :joined\n");
    }
    for (auto& p : intruders) {
        EXPECT_NE(p->ReadUntil("PONG :joined").find("PONG :joined"), std::string::npos);
        EXPECT_EQ(Count(p->received(), " 471 "), 200);
    }
    // Lines too long from many connections: each is logged, and they spend the budget.
    for (int i = 0; i < 60; ++i) {
        Peer peer(lobby, Source(2 + i % 40));
        std::string lines;
        for (int j = 0; j < 8; ++j) lines += std::string(600, 'y') + "\n";
        peer.Send(lines);
        EXPECT_NE(peer.ReadUntil("lines too long", 10000).find("(lines too long)"), std::string::npos);
    }

    // The duel is played to its end meanwhile.
    Peer aliceGame(game), bobGame(game);
    for (auto [peer, nick] : {std::pair{&aliceGame, "alice"}, {&bobGame, "bob"}}) {
        peer->Login(nick, orv_test::DemoPassword(), "x");
        ASSERT_NE(peer->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << peer->received();
        peer->Send("JOIN " + channel + "\n");
    }
    for (Peer* p : {&aliceGame, &bobGame})
        ASSERT_NE(p->ReadUntil(":G_30_0__").find(":G_30_0__"), std::string::npos) << p->received();
    aliceGame.Send("PRIVMSG " + channel + " :G_40_1__1_\n");
    ASSERT_NE(bobGame.ReadUntil(":G_40_").find(":G_40_"), std::string::npos) << bobGame.received();
    bobGame.Send("PRIVMSG " + channel + " :G_41_1__1_\nPING :sent\n");
    ASSERT_NE(bobGame.ReadUntil("PONG :sent").find("PONG :sent"), std::string::npos);

    ASSERT_EQ(server->Stop(), 0);
    const std::string log = server->output();
    server.reset();
    EXPECT_NE(log.find("lines are dropped until the next"), std::string::npos) << "the budget was never spent: " << log;
    EXPECT_EQ(Count(log, " refused the channel " + channel), 8) << log;
    for (const std::string& line : {"lobby: duel " + id + " of alice and bob in " + channel, "game: duel " + id + " ready",
                                    "game: duel " + id + " won (alice)"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " is missing from the log:\n" << log;
    EXPECT_LT(log.size(), 8000u + 2000u) << "the log grew past its budget";
}

// Before login a client sends a handful of lines; a flood of them closes the connection, and
// another client's login goes on meanwhile.
TEST_F(LobbyHostile, AFloodBeforeLoginIsClosed) {
    Start();
    Peer flooder(lobby, Source(2));
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "PING :" + std::to_string(i) + "\n";
    std::thread send([&] { flooder.Send(lines); });
    EXPECT_NE(LogIn("bob").find(" 001 bob "), std::string::npos);
    const std::string got = flooder.ReadUntil("(flooding)", 10000);
    send.join();
    EXPECT_NE(got.find("ERROR :Closing link (flooding)"), std::string::npos);
    EXPECT_LT(Count(got, "PONG"), 20) << "answered " << Count(got, "PONG") << " pings before login";
}

// A logged-in user's every line costs its flood limit, whatever the command: in the lobby a
// flood is dropped with a notice and the flooder is no longer read (the kernel's buffers fill
// and hold its sender back) while another user's chat still arrives; on the game server it
// closes the connection.
TEST_F(LobbyHostile, EveryLineOfALoggedInUserCountsTowardItsFloodLimit) {
    Start({}, 0, 3);
    Peer alice(lobby), bob(lobby);
    for (auto [peer, nick] : {std::pair{&alice, "alice"}, {&bob, "bob"}}) {
        peer->Login(nick, orv_test::DemoPassword(), "x");
        ASSERT_NE(peer->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << peer->received();
        peer->Send("JOIN #Unranked\n");
    }
    ASSERT_NE(alice.ReadUntil(":bob!bob@orvalis JOIN").find("JOIN"), std::string::npos) << alice.received();
    int player = 0;
    for (const std::string line : {"PONG :1", "PING :1", ""}) {
        SCOPED_TRACE("lobby: '" + line + "'");
        Peer flooder(lobby, Source(2));
        flooder.Login("p" + std::to_string(++player), orv_test::DemoPassword(), "x");
        ASSERT_NE(flooder.ReadUntil(" 001 ").find(" 001 "), std::string::npos) << flooder.received();
        ::fcntl(flooder.fd(), F_SETFL, ::fcntl(flooder.fd(), F_GETFL) | O_NONBLOCK);
        std::string chunk;
        while (chunk.size() < 65536) chunk += line + "\n";
        // Sent until the socket takes nothing for a second: the server has stopped reading.
        constexpr std::size_t kEnough = 64u << 20;
        std::size_t sent = 0;
        for (int idle = 0; sent < kEnough && idle < 1;) {
            const ssize_t n = ::send(flooder.fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<std::size_t>(n);
            pollfd p{flooder.fd(), POLLOUT, 0};
            if (n <= 0 && ::poll(&p, 1, 1000) == 0) ++idle;
        }
        EXPECT_LT(sent, kEnough) << "the server read all of a flood";
        alice.Send("PRIVMSG #Unranked :CHAT_meanwhile\n");
        EXPECT_NE(bob.ReadUntil("CHAT_meanwhile").find("CHAT_meanwhile"), std::string::npos) << bob.received();
        EXPECT_NE(flooder.ReadUntil("sending_too_fast").find("sending_too_fast"), std::string::npos)
            << flooder.received().substr(0, 2000);
        bob.Forget();
    }
    for (const std::string line : {"PING :1", "JOIN #g1", "PART #g1"}) {
        SCOPED_TRACE("game: " + line);
        Peer flooder(game, Source(3));
        flooder.Login("carol", orv_test::DemoPassword(), "x");
        ASSERT_NE(flooder.ReadUntil(" 001 ").find(" 001 "), std::string::npos) << flooder.received();
        std::string lines;
        for (int i = 0; i < 2000; ++i) lines += line + "\n";
        flooder.Send(lines);
        EXPECT_NE(flooder.ReadUntil("(flooding)", 30000).find("ERROR :Closing link (flooding)"), std::string::npos)
            << flooder.received().substr(0, 2000);
    }
}

// New connections from one address beyond its bound a second are refused before they cost
// anyone their room, on either listener, while another address still gets in and the first
// gets in again a moment later.
TEST_F(LobbyHostile, NewConnectionsFromOneAddressAreBoundedASecond) {
    Start();
    constexpr int kBurst = 160, kPerSecond = 32;
    const auto started = Clock::now();
    for (const bool gamePort : {false, true}) {
        SCOPED_TRACE(gamePort ? "game" : "lobby");
        const int port = gamePort ? game : lobby;
        const std::string source = Source(gamePort ? 5 : 4);
        const auto start = Clock::now();
        std::vector<std::unique_ptr<Peer>> burst;
        for (int i = 0; i < kBurst; ++i) {
            burst.push_back(std::make_unique<Peer>(port, source));
            std::string challenge;
            burst.back()->Send(orv_test::NickLine("x" + std::to_string(i), challenge));
        }
        // Each is answered: a PING when taken in, an ERROR when refused.
        int refused = 0;
        for (auto& p : burst) {
            const std::string got = p->ReadUntil("\n", 30000);
            ASSERT_TRUE(got.rfind("PING :", 0) == 0 || got.rfind("ERROR :", 0) == 0) << got;
            refused += Count(got, "ERROR :Closing link (too many new connections from this address)");
        }
        // The server took them in within this time: at most its bucket and the refill.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GE(refused, kBurst - kPerSecond - static_cast<int>(seconds * kPerSecond) - 1) << "in " << seconds << " s";
        burst.clear();
        Peer other(port, Source(6));
        other.Login("alice", orv_test::DemoPassword(), "x");
        EXPECT_NE(other.ReadUntil(" 001 ").find(" 001 alice"), std::string::npos) << other.received();
        // The address itself again, once its bucket has refilled a little.
        std::string reply;
        bool taken = false;
        WaitFor(
            [&] {
                if (taken) return true;
                Peer again(port, source);
                std::string challenge;
                again.Send(orv_test::NickLine("bob", challenge));
                reply = again.ReadUntil("\n", 30000);
                return taken = reply.rfind("PING :", 0) == 0;
            },
            30000);
        EXPECT_TRUE(taken) << reply;
    }
    ASSERT_EQ(server->Stop(), 0);
    const int logged = Count(server->output(), "too many new connections from this address");
    EXPECT_GE(logged, 2);
    EXPECT_LE(logged, 4 + 2 * static_cast<int>(std::chrono::duration<double>(Clock::now() - started).count()))
        << "logged about once a second, not once a refusal";
    server.reset();
}

// Silent connections are closed after a few seconds and, until then, make room for new
// logins: neither from many addresses nor from the owner's own do they keep anyone out. (With
// 1024 descriptors the table of logins under way holds fewer than they are.)
TEST_F(LobbyHostile, SilentConnectionsMakeRoomAndAreClosed) {
    Start({"--silent-seconds", "2"}, 1024);
    {
        std::vector<std::unique_ptr<Peer>> silent;
        for (int a = 0; a < 32; ++a)
            for (int i = 0; i < 8; ++i) silent.push_back(std::make_unique<Peer>(lobby, Source(2 + a)));
        for (int i = 0; i < 8; ++i) silent.push_back(std::make_unique<Peer>(lobby));
        silent.back()->ReadUntil({}, 300);  // taken in by now
        EXPECT_NE(LogIn("alice").find(" 001 alice "), std::string::npos) << "a login beside 264 silent connections";
        EXPECT_NE(LogIn("bob", Source(2)).find(" 001 bob "), std::string::npos) << "from a silent address";
        // They go by themselves soon.
        for (auto& p : silent) p->ReadUntil({}, 8000);
        const int closed =
            static_cast<int>(std::count_if(silent.begin(), silent.end(), [](const auto& p) { return p->closed(); }));
        EXPECT_EQ(closed, static_cast<int>(silent.size()));
        EXPECT_NE(silent.back()->received().find("ERROR :Closing link (nothing sent)"), std::string::npos)
            << silent.back()->received();
    }
    ASSERT_EQ(server->Stop(), 0);
    EXPECT_NE(server->output().find("room made for a new connection"), std::string::npos);
    server.reset();
}

// Guessing a password from other addresses, and empty passwords, never lock the owner out:
// the guessing address is told to wait, the owner's right password is accepted.
TEST_F(LobbyHostile, GuessesFromElsewhereDoNotLockTheOwnerOut) {
    Start();
    int incorrect = 0, wait = 0;
    for (int i = 0; i < 7; ++i) {
        const std::string reply = LogIn("alice", Source(2), "wrong-" + std::to_string(i));
        incorrect += Count(reply, " 464 alice :Password incorrect");
        wait += Count(reply, " 900 alice :Too many attempts, wait ");
    }
    EXPECT_EQ(incorrect, 5);
    EXPECT_EQ(wait, 2);
    // An empty password guesses nothing and counts nowhere.
    for (int i = 0; i < 12; ++i) {
        Peer peer(lobby, Source(3));
        const std::string key = peer.Nick("bob");
        ASSERT_EQ(key.size(), 40u);
        std::string pong = key;
        EncipherText({}, pong, 3);
        peer.Send("PONG :" + pong + "\r\nPASS :\r\nUSER bob@h 1(x) 0 :x\r\n");
        const std::string reply = peer.ReadUntil({}, 10000);
        EXPECT_NE(reply.find(" 464 bob :Password incorrect"), std::string::npos) << reply;
    }
    EXPECT_NE(LogIn("alice").find(" 001 alice "), std::string::npos) << "the owner from its own address";
    EXPECT_NE(LogIn("bob", Source(3)).find(" 001 bob "), std::string::npos) << "after empty passwords";
    EXPECT_NE(LogIn("alice", Source(2)).find(" 900 alice :Too many attempts, wait "), std::string::npos)
        << "the guessing address waits, right password or not";
}

// Names that do not exist are limited like the others, and one address's guesses queue
// behind their own: the owner's login is checked before them, and each guess is checked or
// told the server is busy, never refused for the others waiting.
TEST_F(LobbyHostile, GuessingUnknownNamesIsLimitedAndQueuedFairly) {
    // Each check costs a hash of the installation's cost, so that the guesses wait in the queue.
    const orv_test::RealPasswordHashes real;
    Start();
    int incorrect = 0, wait = 0;
    for (int i = 0; i < 12; ++i) {
        const std::string reply = LogIn("nobody" + std::to_string(i), Source(2), "guess");
        incorrect += Count(reply, " 464 nobody");
        wait += Count(reply, " :Too many attempts, wait ");
    }
    EXPECT_EQ(incorrect, 10);
    EXPECT_EQ(wait, 2);
    // Eight at once from each of three addresses queue for the four hashing threads; bob's
    // login, from an address that has cost nothing, comes after them and is checked before
    // most of them.
    std::vector<std::unique_ptr<Peer>> guessers;
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 8; ++i) {
            guessers.push_back(std::make_unique<Peer>(lobby, Source(10 + a)));
            guessers.back()->Login("x" + std::to_string(a) + "n" + std::to_string(i), "guess", "x");
        }
    EXPECT_NE(LogIn("bob").find(" 001 bob "), std::string::npos);
    std::vector<pollfd> waiting;
    for (auto& g : guessers) waiting.push_back({g->fd(), POLLIN, 0});
    const int answeredFirst = ::poll(waiting.data(), waiting.size(), 0);
    EXPECT_LT(answeredFirst, 16) << "guesses answered before bob's login";
    int answered = 0;
    for (auto& g : guessers) {
        const std::string reply = g->ReadUntil({}, 60000);
        EXPECT_EQ(Count(reply, " :Too many attempts"), 0) << reply;
        answered += Count(reply, " :Password incorrect") + Count(reply, " :The server is busy");
    }
    EXPECT_EQ(answered, 24);
}

// An account guessed at from many addresses, each within its own limits and one guess at a
// time, costs all the checks the account may have: its owner still gets in, from an address
// that has logged in to it before and, while the guessing addresses are few, from a new one.
// From its own address it gets in at once, also when each guess comes from an address of its
// own that has asked no more than the owner's and came first.
TEST_F(LobbyHostile, AnAccountGuessedFromManyAddressesStillLetsItsOwnerIn) {
    Start({}, 0, 3);
    struct Case {
        const char* account;
        int addresses;
        int guessesEach;
        bool fromANewAddressToo;
    };
    const Case cases[] = {{"p1", 20, 5, true}, {"p2", 150, 4, false}, {"p3", 60, 1, false}};
    int net = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const std::string home = Source(1, ++net), elsewhere = Source(2, net);
        auto logIn = [&](const std::string& from) {
            Peer owner(lobby, from);
            const auto start = Clock::now();
            owner.Login(c.account, orv_test::DemoPassword(), "x");
            const std::string reply = owner.ReadUntil(" 001 ", 60000);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            owner.Send("QUIT\n");
            owner.ReadUntil({}, 10000);
            return std::make_pair(reply, seconds);
        };
        ASSERT_NE(logIn(home).first.find(" 001 "), std::string::npos) << "before the guessing";
        std::vector<std::string> sources;
        ++net;
        for (int a = 1; a <= c.addresses; ++a) sources.push_back(Source(a, net));
        LoginStorm guesses(lobby, c.account, "guess", sources, 1, c.guessesEach);
        // Every address has sent a guess (the first ones a second too), and the account's checks
        // of the minute that others may have (all but the quarter kept for the owner's addresses)
        // are spent.
        const int sent = std::min(c.addresses * c.guessesEach, c.addresses + 20);
        ASSERT_TRUE(WaitFor([&] { return guesses.Count("passes") >= sent && guesses.Checked() >= 15; }, 120000))
            << guesses.Count("passes") << " guesses sent, " << guesses.Checked() << " checked";
        std::vector<std::string> owners{home, home};
        if (c.fromANewAddressToo) owners.push_back(elsewhere);
        for (const std::string& from : owners) {
            const auto [reply, seconds] = logIn(from);
            EXPECT_NE(reply.find(" 001 " + std::string(c.account) + " "), std::string::npos)
                << "from " << from << " after " << seconds << " s: " << reply;
            // The kept share: not behind the guesses that came first, which take the account's
            // checks one every 3 s until they have waited 20 s.
            if (from == home) {
                EXPECT_LT(seconds, 10) << "from " << from;
            }
        }
        guesses.Stop();
        EXPECT_EQ(guesses.Count("attempts") + guesses.Count("other"), 0) << "each address kept to its limits";
    }
}

// Silent connections from a few dozen addresses, opened again as soon as the server closes
// them, fill the table of logins under way; a login that answers the PING late, and then
// waits on its password check, is never what goes to make room.
TEST_F(LobbyHostile, ChurnedSilentConnectionsNeverPushOutALoginThatAnswered) {
    // 1024 descriptors: fewer logins under way than the churn holds. The log is kept short, as
    // the test reads it only at the end.
    Start({"--log-bytes-per-minute", "30000"}, 1024);
    std::vector<std::string> sources;
    for (int a = 1; a <= 33; ++a) sources.push_back(Source(a, 3));
    Swarm churn(lobby, sources, 8, [](Swarm::Slot&) {}, [](Swarm::Slot&) { return true; });
    ASSERT_TRUE(WaitFor([&] { return churn.Opened() >= 33 * 8 && churn.Closed() >= 50; }, 60000))
        << churn.Opened() << " opened, " << churn.Closed() << " closed";
    for (int i = 0; i < 3; ++i) {
        Peer player(lobby, Source(1, 4));
        player.Login("alice", orv_test::DemoPassword(), "x", std::chrono::milliseconds(300));
        const std::string reply = player.ReadUntil(" 001 ", 60000);
        EXPECT_NE(reply.find(" 001 alice "), std::string::npos) << reply;
        player.Send("QUIT\n");
        player.ReadUntil({}, 10000);
    }
    churn.Stop();
    ASSERT_EQ(server->Stop(), 0);
    EXPECT_NE(server->output().find("room made for a new connection"), std::string::npos) << "the table never filled";
    server.reset();
}

// One account's owner logging in with the right password over and over, from 40 addresses
// two at a time, keeps no one else out: another player's logins are checked first, the
// account costs only so many checks a minute, and its right password is never answered "too
// many attempts".
TEST_F(LobbyHostile, OneAccountLoggingInOverAndOverStarvesNoOne) {
    Start();
    std::vector<std::string> sources;
    for (int a = 1; a <= 40; ++a) sources.push_back(Source(a, 5));
    const auto start = Clock::now();
    LoginStorm storm(lobby, "carol", orv_test::DemoPassword(), sources, 2);
    ASSERT_TRUE(WaitFor([&] { return storm.Count("passes") >= 80 && storm.Answered() >= 4; }, 120000))
        << storm.Count("passes") << " passwords sent, " << storm.Answered() << " answered";
    for (int i = 0; i < 4; ++i) {
        Peer player(lobby);
        player.Login("bob", orv_test::DemoPassword(), "x");
        const std::string reply = player.ReadUntil(" 001 ", 60000);
        EXPECT_NE(reply.find(" 001 bob "), std::string::npos) << reply;
        player.Send("QUIT\n");
        player.ReadUntil({}, 10000);
    }
    storm.Stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(storm.Count("attempts"), 0) << "the right password was told to wait";
    EXPECT_EQ(storm.Count("other"), 0);
    // 20 a minute: a burst of 20, then one each 3 s.
    EXPECT_LE(storm.Checked(), 20 + static_cast<int>(seconds / 3) + 2) << "in " << seconds << " s";
}

// Right passwords of many accounts from one address at once (players behind one router
// coming back after a restart) all get in.
TEST_F(LobbyHostile, ABurstOfRightPasswordsFromOneAddressAllGetsIn) {
    Start({}, 0, 12);
    std::vector<std::unique_ptr<Peer>> players;
    for (int i = 1; i <= 12; ++i) {
        players.push_back(std::make_unique<Peer>(lobby, Source(2)));
        players.back()->Login("p" + std::to_string(i), orv_test::DemoPassword(), "x");
    }
    for (int i = 1; i <= 12; ++i) {
        const std::string reply = players[static_cast<std::size_t>(i - 1)]->ReadUntil(" 001 ", 60000);
        EXPECT_NE(reply.find(" 001 p" + std::to_string(i) + " "), std::string::npos) << reply;
    }
}

// The lobby and the game listener each have their own room: with the lobby full, two players
// who agree on a duel get their game connections, beside silent ones on the game port.
TEST_F(LobbyHostile, AFullLobbyLeavesRoomForTheDuelsGameConnections) {
    // 128 descriptors: a lobby of a few dozen.
    Start({}, 128, 60);
    Peer alice(lobby), bob(lobby);
    for (auto [peer, nick] : {std::pair{&alice, "alice"}, {&bob, "bob"}}) {
        peer->Login(nick, orv_test::DemoPassword(), "x");
        ASSERT_NE(peer->ReadUntil(" 001 ", 60000).find(" 001 "), std::string::npos) << peer->received();
        peer->Send("JOIN #Unranked\n");
        ASSERT_NE(peer->ReadUntil(" JOIN #Unranked").find(" JOIN #Unranked"), std::string::npos) << peer->received();
    }
    // Players log in, eight at a time, until the lobby turns one away.
    std::vector<std::unique_ptr<Peer>> crowd;
    bool full = false;
    for (int next = 1; !full && next <= 60;) {
        std::vector<Peer*> batch;
        for (int i = 0; i < 8 && next <= 60; ++i, ++next) {
            crowd.push_back(std::make_unique<Peer>(lobby, Source(2 + next % 4)));
            Peer& p = *crowd.back();
            const std::string nick = "p" + std::to_string(next);
            const std::string key = p.Nick(nick);
            if (key.empty()) {
                ASSERT_NE(p.received().find("ERROR :Closing link (too many connections)"), std::string::npos)
                    << p.received();
                full = true;
                break;
            }
            p.Send(orv_test::RegistrationLines(key, nick, orv_test::DemoPassword(), "x"));
            batch.push_back(&p);
        }
        for (Peer* p : batch) ASSERT_NE(p->ReadUntil(" 001 ", 60000).find(" 001 "), std::string::npos) << p->received();
    }
    ASSERT_TRUE(full) << "the lobby took " << crowd.size() << " players";
    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i < 20; ++i) silent.push_back(std::make_unique<Peer>(game, Source(60 + i % 2)));
    alice.Send("PRIVMSG #Unranked :CHAL_bob 1 1\n");
    ASSERT_NE(bob.ReadUntil("CHAL_bob").find("CHAL_bob"), std::string::npos) << bob.received();
    bob.Send("PRIVMSG #Unranked :ACPT_alice\n");
    std::string channel;
    for (Peer* p : {&alice, &bob}) {
        const std::string in = p->ReadUntil("PLAY_");
        std::smatch m;
        const std::string rest = in.substr(std::min(in.size(), in.find("PLAY_")));
        ASSERT_TRUE(std::regex_search(rest, m, std::regex("#g[0-9]+"))) << in;
        channel = m.str();
    }
    Peer aliceGame(game), bobGame(game);
    for (auto [peer, nick] : {std::pair{&aliceGame, "alice"}, {&bobGame, "bob"}}) {
        peer->Login(nick, orv_test::DemoPassword(), "x");
        ASSERT_NE(peer->ReadUntil(" 001 ", 60000).find(" 001 "), std::string::npos) << peer->received();
        peer->Send("JOIN " + channel + "\n");
    }
    for (Peer* p : {&aliceGame, &bobGame}) EXPECT_NE(p->ReadUntil(":G_30_0__").find(":G_30_0__"), std::string::npos) << p->received();
}

// Out of descriptors the lobby rests rather than spins, and serves again once some are free.
TEST_F(LobbyHostile, DescriptorsRunningOutDoNotSpinTheLobby) {
    Start({"--silent-seconds", "30", "--register-seconds", "60"});
    // A login first, so that every thread of the server has started and each kind of
    // connection has been served once: in the sanitizer build a first check of an object's type
    // needs a pipe, which a process without descriptors cannot make (a false report).
    ASSERT_NE(LogIn("bob").find(" 001 bob "), std::string::npos);
    const rlimit low{48, 48};
    ASSERT_EQ(::prlimit(server->pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    std::vector<std::unique_ptr<Peer>> held;
    for (int a = 0; a < 10; ++a)
        for (int i = 0; i < 7; ++i) held.push_back(std::make_unique<Peer>(lobby, Source(2 + a)));
    held.back()->ReadUntil({}, 500);
    auto cpuTicks = [&] {
        std::ifstream stat("/proc/" + std::to_string(server->pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stoll(field);
            if (i == 15) stime = std::stoll(field);
        }
        return utime + stime;
    };
    const long long before = cpuTicks();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double used = static_cast<double>(cpuTicks() - before) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    EXPECT_LT(used, 0.3 * seconds) << "the lobby spins while no descriptor is left";
    held.clear();
    EXPECT_NE(LogIn("alice").find(" 001 alice "), std::string::npos);
    ASSERT_EQ(server->Stop(), 0);
    EXPECT_NE(server->output().find("cannot accept a connection"), std::string::npos);
    server.reset();
}

// Replies of several lines leave in one write, and the lobby's sockets do not wait for
// acknowledgements: a LIST is there whole at the first read.
TEST_F(LobbyHostile, ARepliesLinesArriveTogether) {
    Start();
    Peer peer(lobby);
    peer.Login("carol", orv_test::DemoPassword(), "x");
    ASSERT_NE(peer.ReadUntil(" 001 ", 30000).find(" 001 "), std::string::npos);
    peer.ReadUntil("never", 200);
    for (int i = 0; i < 5; ++i) {
        peer.Forget();
        peer.Send("LIST\n");
        pollfd p{peer.fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        char buf[65536];
        const ssize_t n = ::recv(peer.fd(), buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        const std::string first(buf, static_cast<std::size_t>(n));
        EXPECT_NE(first.find(" 321 "), std::string::npos) << first;
        EXPECT_NE(first.find(" 323 "), std::string::npos) << "LIST came in pieces: " << first;
    }
}

// A tab in a chat line is a blank; the line reaches the realm.
TEST_F(LobbyHostile, AChatLineWithATabIsRelayed) {
    // bob's connection stays silent while alice's password is checked.
    Start({"--silent-seconds", "60"});
    Peer alice(lobby), bob(lobby);
    for (auto [peer, nick] : {std::pair{&alice, "alice"}, {&bob, "bob"}}) {
        peer->Login(nick, orv_test::DemoPassword(), "x");
        ASSERT_NE(peer->ReadUntil(" 001 ", 30000).find(" 001 "), std::string::npos);
        peer->Send("JOIN #Unranked\n");
    }
    ASSERT_NE(alice.ReadUntil(":bob!bob@orvalis JOIN").find("JOIN"), std::string::npos);
    alice.Send("PRIVMSG #Unranked :CHAT_tab\there\n");
    EXPECT_NE(bob.ReadUntil("CHAT_").find("PRIVMSG #Unranked :CHAT_tab here"), std::string::npos) << bob.received();
    alice.Send("PRIVMSG #Unranked :CHAT_bell\x07here\n");
    // The notice's blanks travel as '_'.
    EXPECT_NE(alice.ReadUntil("control_character").find("NOTICE alice :Your_line_held_a_control_character"),
              std::string::npos)
        << alice.received();
}

// Chat text is UTF-8, as the programs' edits make it; the server refuses what the programs
// would show as a control character: C0, DEL, C1 (U+0080 to U+009F, and the bytes that are
// no UTF-8 and that Windows Latin 1 leaves unassigned), and relays every other character,
// those whose UTF-8 holds bytes 0x80 to 0x9F among them.
TEST_F(LobbyHostile, ChatRefusesDelAndC1ControlsAndRelaysOtherCharacters) {
    Start({"--silent-seconds", "60"});
    Peer alice(lobby), carol(lobby), bob(lobby);
    for (auto [peer, nick] : {std::pair{&alice, "alice"}, {&carol, "carol"}, {&bob, "bob"}}) {
        peer->Login(nick, orv_test::DemoPassword(), "x");
        ASSERT_NE(peer->ReadUntil(" 001 ", 30000).find(" 001 "), std::string::npos);
        peer->Send("JOIN #Unranked\n");
        ASSERT_NE(peer->ReadUntil(" JOIN #Unranked").find(" JOIN #Unranked"), std::string::npos);
    }
    ASSERT_NE(alice.ReadUntil(":bob!bob@orvalis JOIN").find("JOIN"), std::string::npos);
    ASSERT_NE(carol.ReadUntil(":bob!bob@orvalis JOIN").find("JOIN"), std::string::npos);
    const struct {
        const char* what;
        std::string text;
        bool relayed;
    } cases[] = {
        {"DEL", "a\x7f" "b", false},
        {"U+0085 (next line)", "a\xc2\x85" "b", false},
        {"U+0080", "a\xc2\x80" "b", false},
        {"U+009F", "a\xc2\x9f" "b", false},
        {"a stray byte 0x81, shown as U+0081", "a\x81" "b", false},
        {"e acute", "caf\xc3\xa9", true},
        {"euro sign (E2 82 AC)", "5 \xe2\x82\xac", true},
        {"a with macron (C4 81)", "\xc4\x81" "b", true},
        {"no-break space U+00A0", "a\xc2\xa0" "b", true},
        {"a stray byte 0x85, shown as an ellipsis", "a\x85", true},
    };
    // Two senders, so that neither reaches the flood limit.
    int refused[2] = {0, 0};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Peer& sender = i % 2 ? carol : alice;
        sender.Send("PRIVMSG #Unranked :CHAT_c" + std::to_string(i) + "x" + cases[i].text + "\n");
        refused[i % 2] += cases[i].relayed ? 0 : 1;
    }
    alice.Send("PRIVMSG #Unranked :CHAT_end-a\n");
    carol.Send("PRIVMSG #Unranked :CHAT_end-c\n");
    bob.ReadUntil(":CHAT_end-a");
    const std::string got = bob.ReadUntil(":CHAT_end-c");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const bool relayed = got.find(":CHAT_c" + std::to_string(i) + "x" + cases[i].text + "\r") != std::string::npos ||
                             got.find(":CHAT_c" + std::to_string(i) + "x" + cases[i].text + "\n") != std::string::npos;
        EXPECT_EQ(relayed, cases[i].relayed);
        if (!cases[i].relayed) {
            EXPECT_EQ(got.find(":CHAT_c" + std::to_string(i) + "x"), std::string::npos);
        }
    }
    EXPECT_EQ(Count(alice.ReadUntil({}, 500), "Your_line_held_a_control_character"), refused[0]) << alice.received();
    EXPECT_EQ(Count(carol.ReadUntil({}, 500), "Your_line_held_a_control_character"), refused[1]) << carol.received();
}

// Forty accounts challenging one player over and over: the player hears each challenger once
// in the repeat time, the challengers are told to wait, and another player's challenge gets
// through meanwhile.
TEST_F(LobbyHostile, OnePlayerHearsEachChallengerOnceInAWhile) {
    Start({"--silent-seconds", "60"}, 0, 40);
    auto inRealm = [&](const std::string& nick, const std::string& source) {
        auto peer = std::make_unique<Peer>(lobby, source);
        peer->Login(nick, orv_test::DemoPassword(), "x");
        return peer;
    };
    auto bob = inRealm("bob", {});
    auto carol = inRealm("carol", {});
    std::vector<std::unique_ptr<Peer>> spammers;
    for (int i = 1; i <= 40; ++i) spammers.push_back(inRealm("p" + std::to_string(i), Source(2 + i % 4)));
    for (Peer* p : {bob.get(), carol.get()}) {
        ASSERT_NE(p->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << p->received();
        p->Send("JOIN #Unranked\n");
    }
    for (auto& p : spammers) {
        ASSERT_NE(p->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << p->received();
        p->Send("JOIN #Unranked\n");
    }
    for (auto& p : spammers) ASSERT_NE(p->ReadUntil(" JOIN #Unranked").find(" JOIN #Unranked"), std::string::npos);
    ASSERT_NE(bob->ReadUntil(":p40!p40@orvalis JOIN").find(":p40!p40@orvalis JOIN"), std::string::npos);
    // Each sends five challenges at once (within the lobby's flood burst).
    for (auto& p : spammers) {
        std::string lines;
        for (int k = 0; k < 5; ++k) lines += "PRIVMSG #Unranked :CHAL_bob 1 1\n";
        p->Send(lines + "PING :sent\n");
    }
    for (auto& p : spammers) ASSERT_NE(p->ReadUntil("PONG :sent").find("PONG :sent"), std::string::npos);
    carol->Send("PRIVMSG #Unranked :CHAL_bob 1 1\n");
    EXPECT_NE(bob->ReadUntil(":carol!carol@orvalis PRIVMSG #Unranked :CHAL_bob").find(":carol!carol@orvalis PRIVMSG"),
              std::string::npos)
        << "a real challenge did not get through";
    bob->Send("PING :counted\n");
    const std::string got = bob->ReadUntil("PONG :counted");
    EXPECT_EQ(Count(got, " :CHAL_bob"), 41) << "one from each challenger";
    // Their challenges are still open, so their repeats were not relayed. Once bob declines
    // five of them, their new challenges are repeats, each of its own challenger's: all five
    // reach bob (a declined player may well be asked again).
    for (int i = 1; i <= 5; ++i) bob->Send("PRIVMSG #Unranked :DCLN_p" + std::to_string(i) + " 0 1\n");
    for (int i = 0; i < 5; ++i) {
        Peer& p = *spammers[static_cast<std::size_t>(i)];
        ASSERT_NE(p.ReadUntil(":DCLN_p").find(":DCLN_p"), std::string::npos);
        p.Forget();
    }
    for (int i = 0; i < 5; ++i) spammers[static_cast<std::size_t>(i)]->Send("PRIVMSG #Unranked :CHAL_bob 1 1\nPING :again\n");
    for (int i = 0; i < 5; ++i) {
        const std::string told = spammers[static_cast<std::size_t>(i)]->ReadUntil("PONG :again");
        EXPECT_EQ(told.find("DCLN_p"), std::string::npos) << told;
    }
    bob->Forget();
    bob->Send("PING :again\n");
    EXPECT_EQ(Count(bob->ReadUntil("PONG :again"), " :CHAL_bob"), 5);
}

// A third player who challenges bob and withdraws (a challenge to carol replaces it) over and
// over spends only its own repeats: bob hears it once and four repeats, then it is told to
// wait the repeat time; alice, declined by bob a moment before, is still heard when she asks
// again.
TEST_F(LobbyHostile, AThirdPlayerSpendsOnlyItsOwnChallengeRepeats) {
    Start({}, 0, 1);
    Peer third(lobby), alice(lobby), bob(lobby), carol(lobby);
    Clock::time_point thirdJoined;
    for (auto [peer, nick] : {std::pair{&third, "p1"}, {&alice, "alice"}, {&bob, "bob"}, {&carol, "carol"}}) {
        peer->Login(nick, orv_test::DemoPassword(), "x");
        ASSERT_NE(peer->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << peer->received();
        peer->Send("JOIN #Unranked\n");
        ASSERT_NE(peer->ReadUntil(" JOIN #Unranked").find(" JOIN #Unranked"), std::string::npos) << peer->received();
        if (peer == &third) thirdJoined = Clock::now();
    }
    alice.Send("PRIVMSG #Unranked :CHAL_bob 1 1\n");
    ASSERT_NE(bob.ReadUntil(":alice!alice@orvalis PRIVMSG #Unranked :CHAL_bob").find(":alice!"), std::string::npos);
    bob.Send("PRIVMSG #Unranked :DCLN_alice 0 1\n");
    ASSERT_NE(alice.ReadUntil(":DCLN_alice").find(":DCLN_alice"), std::string::npos) << alice.received();
    bob.Forget();

    // Within the lobby's flood limit (a burst of 10, two a second): its login's lines given back first.
    std::this_thread::sleep_until(thirdJoined + std::chrono::milliseconds(2600));
    std::string lines;
    for (int i = 0; i < 4; ++i) lines += "PRIVMSG #Unranked :CHAL_bob 1 1\nPRIVMSG #Unranked :CHAL_carol 1 1\n";
    third.Send(lines + "PRIVMSG #Unranked :CHAL_bob 1 1\nPING :a\n");
    ASSERT_NE(third.ReadUntil("PONG :a").find("PONG :a"), std::string::npos) << third.received();
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    third.Send("PRIVMSG #Unranked :CHAL_carol 1 1\nPRIVMSG #Unranked :CHAL_bob 1 1\nPING :b\n");
    const std::string told = third.ReadUntil("PONG :b");
    EXPECT_EQ(Count(told, "You_are_sending_too_fast"), 0) << told;
    std::smatch wait;
    ASSERT_TRUE(std::regex_search(told, wait, std::regex("you_may_challenge_bob_again_in_([0-9]+)_s"))) << told;
    EXPECT_GE(std::stoi(wait[1]), 20) << "the repeat time counts from the last one heard";
    EXPECT_NE(told.find(":qorxCentral!service@orvalis PRIVMSG #Unranked :DCLN_p1_1_1"), std::string::npos) << told;

    alice.Forget();
    alice.Send("PRIVMSG #Unranked :CHAL_bob 1 1\nPING :again\n");
    EXPECT_EQ(alice.ReadUntil("PONG :again").find("DCLN_alice"), std::string::npos) << alice.received();
    bob.Send("PING :counted\n");
    const std::string heard = bob.ReadUntil("PONG :counted");
    EXPECT_EQ(Count(heard, ":p1!p1@orvalis PRIVMSG #Unranked :CHAL_bob"), 5) << "once and four repeats";
    EXPECT_EQ(Count(heard, ":alice!alice@orvalis PRIVMSG #Unranked :CHAL_bob"), 1) << heard;
}

// A second server whose ports are held exits before it touches a store or announces a port.
TEST_F(LobbyHostile, ASecondServerOnHeldPortsLeavesNoTrace) {
    Start();
    const struct {
        const char* what;
        std::vector<std::string> ports;
    } cases[] = {
        {"lobby port", {"--port", "0", "--lobby-port", std::to_string(lobby), "--game-port", "0"}},
        {"game port", {"--port", "0", "--lobby-port", "0", "--game-port", std::to_string(game)}},
        {"web port", {"--port", std::to_string(server->port()), "--lobby-port", "0", "--game-port", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orv_test::TempFolder second("lobby_second");
        std::vector<std::string> args = c.ports;
        args.insert(args.end(), {"--data", (second.path() / "data").string(), "--seed", orv_test::SeedDir().string()});
        std::string output;
        EXPECT_EQ(orv_test::ServerProcess::RunToEnd(args, output), 1) << output;
        for (const char* part : {"lobby on ", "game on ", "web on "}) EXPECT_EQ(output.find(part), std::string::npos) << output;
        EXPECT_EQ(output.find("seeded"), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(second.path() / "data" / "orvalis-server.db"));
    }
}

}  // namespace
