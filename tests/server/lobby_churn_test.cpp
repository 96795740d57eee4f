// New connections at the lobby's caps, on an in-process server through its sockets: which
// silent login goes to make room, and what a new connection costs the loop (its thread's CPU
// time, which others on a busy machine do not add to).
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/cipher.h"
#include "lobby_peer.h"
#include "platform/sys/dirs.h"
#include "server/lobby_server.h"

namespace {

using orv_test::Peer;

std::string Source(int n) { return "127.0.6." + std::to_string(n); }

class LobbyChurn : public ::testing::Test {
protected:
    void Start(orv_server::LobbyLimits limits) {
        std::string error;
        ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
        limits.silentSeconds = 120;  // the silent ones stay until room is made
        limits.registerSeconds = 120;
        server = std::make_unique<orv_server::LobbyServer>([](const std::string&, const std::string&) { return true; },
                                                           limits, orv_server::ServerCipherRandom,
                                                           [this](const std::string&) { std::lock_guard pass(logGate); });
        ASSERT_TRUE(server->Listen("127.0.0.1", 0, 0, error)) << error;
        loop = std::thread([this] { server->Run(); });
    }
    void TearDown() override {
        if (!server) return;
        server->Stop();
        loop.join();
    }
    // A connection from `source` the server has taken in: its NICK was answered. NICK leaves
    // it silent (it has not answered the PING).
    std::unique_ptr<Peer> Taken(const std::string& source, const std::string& nick) {
        auto peer = std::make_unique<Peer>(server->LobbyPort(), source);
        EXPECT_EQ(peer->Nick(nick).size(), 40u) << source << " " << peer->received();
        return peer;
    }
    // Whether `peer` was closed to make room.
    static bool RoomMade(Peer& peer) {
        return peer.ReadUntil("room made", 30000).find("ERROR :Closing link (room made for a new connection)") !=
               std::string::npos;
    }

    std::unique_ptr<orv_server::LobbyServer> server;
    std::thread loop;
    std::mutex logGate;  // held, it stops the loop at its next log line
};

// Room goes from the address holding the most silent logins, between equals the one whose
// oldest came first, and of that address its oldest.
TEST_F(LobbyChurn, RoomIsMadeFromTheAddressHoldingTheMostItsOldestFirst) {
    orv_server::LobbyLimits limits;
    limits.maxUnregistered = 9;
    Start(limits);
    // a: 2, b: 3, c: 3 (b's came before c's), in the order opened.
    std::vector<std::unique_ptr<Peer>> a, b, c;
    for (int i = 0; i < 2; ++i) a.push_back(Taken(Source(1), "a" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) b.push_back(Taken(Source(2), "b" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) c.push_back(Taken(Source(3), "c" + std::to_string(i)));
    auto d0 = Taken(Source(4), "d0");  // the ninth: no room needed
    // Each new one makes room: b (3 and 3, b's oldest first), then c (3), then a (2, 2 and 2:
    // a's oldest came first), then b (2), then c (2).
    const std::vector<Peer*> expected{b[0].get(), c[0].get(), a[0].get(), b[1].get(), c[1].get()};
    std::vector<std::unique_ptr<Peer>> newcomers;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        newcomers.push_back(Taken(Source(5 + static_cast<int>(i)), "n" + std::to_string(i)));
        EXPECT_TRUE(RoomMade(*expected[i])) << "room " << i << ": " << expected[i]->received();
    }
    for (Peer* kept : {a[1].get(), b[2].get(), c[2].get(), d0.get()}) {
        kept->ReadUntil({}, 200);
        EXPECT_FALSE(kept->closed()) << kept->received();
    }
}

// What a new connection at the caps costs the loop beside thousands of logged-in users, from
// the loop thread's CPU time: a connection refused at a full table of logins under way costs
// about what one refused before the caps does (for its address's rate), each measured in a
// burst. A look at every connection for each (their count, a silent one to close) would cost
// many times more.
TEST_F(LobbyChurn, ANewConnectionAtTheCapsCostsAsLittleAsOneRefusedForItsRate) {
    // Both ends of every connection are in this process: its descriptors as many as it may have
    // while the test runs.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    const struct Restore {
        rlimit was;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &was); }
    } restore{files};
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
    constexpr int kUnderWay = 32, kBurst = 512, kPerSecond = 64;
    const int users = static_cast<int>(std::min<rlim_t>(6000, (files.rlim_cur - 2 * kBurst - 1024) / 2));
    if (users < 3000) GTEST_SKIP() << "too few descriptors for a large table: " << files.rlim_cur;
    orv_server::LobbyLimits limits;
    limits.maxUnregistered = limits.maxUnregisteredPerAddress = kUnderWay;
    limits.maxLobbyConnections = users + kUnderWay + kBurst;
    limits.connectionsPerAddressPerSecond = kPerSecond;
    limits.checksPerAddressPerMinute = 1 << 20;
    Start(limits);

    // The users log in as many at a time as the table of logins under way holds, each step for
    // all of them at once, so that the loop takes them in a few turns.
    std::vector<std::unique_ptr<Peer>> held;
    for (int done = 0; done < users; done += kUnderWay) {
        const std::size_t from = held.size();
        for (int i = done; i < std::min(users, done + kUnderWay); ++i) {
            held.push_back(std::make_unique<Peer>(server->LobbyPort(), Source(10 + i % 100)));
            std::string challenge;
            held.back()->Send(orv_test::NickLine("u" + std::to_string(held.size() - 1), challenge));
        }
        for (std::size_t i = from; i < held.size(); ++i) {
            const std::string ping = held[i]->ReadUntil("\n");
            held[i]->Send(orv_test::RegistrationLines(orv_test::SessionKey(ping.substr(0, ping.find('\n'))),
                                                      "u" + std::to_string(i), "pw", "x"));
        }
        for (std::size_t i = from; i < held.size(); ++i)
            ASSERT_NE(held[i]->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << held[i]->received();
    }
    // Logins that answered the PING fill the table; they never go to make room.
    for (int i = 0; i < kUnderWay; ++i) {
        held.push_back(std::make_unique<Peer>(server->LobbyPort(), Source(1)));
        std::string pong = held.back()->Nick("w" + std::to_string(i));
        EncipherText({}, pong, 3);
        held.back()->Send("PONG :" + pong + "\nPING :w\n");
    }
    for (auto it = held.end() - kUnderWay; it != held.end(); ++it)
        ASSERT_NE((*it)->ReadUntil("PONG :w").find("PONG :w"), std::string::npos) << (*it)->received();

    clockid_t loopClock{};
    ASSERT_EQ(::pthread_getcpuclockid(loop.native_handle(), &loopClock), 0);
    auto loopCpu = [&] {
        timespec t{};
        ::clock_gettime(loopClock, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    // A burst from `sources` in turn: the loop's CPU time for it, and how many were refused for
    // their address's rate and how many at the caps. They come at once, as from many players:
    // the loop stops at the first one's log line until all are there, and then takes them a few
    // dozen a turn.
    struct Burst {
        std::chrono::nanoseconds cost{};
        int forRate = 0, atCaps = 0;
    };
    auto burst = [&](const std::vector<std::string>& sources) {
        Burst b;
        const auto before = loopCpu();
        std::unique_lock stopped(logGate);
        std::vector<std::unique_ptr<Peer>> peers;
        for (int i = 0; i < kBurst; ++i)
            peers.push_back(std::make_unique<Peer>(server->LobbyPort(), sources[static_cast<std::size_t>(i) % sources.size()]));
        stopped.unlock();
        for (auto& p : peers) {
            const std::string in = p->ReadUntil("\n", 30000);
            const auto said = [&](const char* line) { return in.find(line) != std::string::npos; };
            b.forRate += said("ERROR :Closing link (too many new connections from this address)");
            b.atCaps += said("ERROR :Closing link (too many logins under way)");
        }
        b.cost = loopCpu() - before;
        return b;
    };
    // The least of a few rounds: one slowed by others on the machine (their use of the caches)
    // does not count. Each round from addresses of its own: those at the caps have their rate
    // to spare, the other has spent it just before.
    std::vector<Burst> rateBursts;
    auto atCaps = std::chrono::nanoseconds::max();
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> many;
        for (int a = 0; a < 2 * kBurst / kPerSecond; ++a) many.push_back(Source(120 + round * 40 + a));
        const Burst caps = burst(many);
        atCaps = std::min(atCaps, caps.cost);
        EXPECT_GE(caps.atCaps, kBurst - kBurst / 8) << "at the caps";
        const std::string spent = Source(240 + round);
        for (int i = 0; i < kPerSecond; ++i) Peer(server->LobbyPort(), spent).ReadUntil("under way", 30000);
        rateBursts.push_back(burst({spent}));
        const Burst& rate = rateBursts.back();
        // The rate comes back while the burst is opened and gone through, the longer the more
        // on a loaded machine: those it lets in again go on to the caps. Half refused for the
        // rate still tells its cost apart from theirs.
        ASSERT_GE(rate.forRate, kBurst / 2) << "for the rate, " << kBurst - rate.forRate << " let in again";
    }
    // Per connection: the rate's bursts without those let in again, at what the caps cost.
    const double perAtCaps = static_cast<double>(atCaps.count()) / kBurst;
    double perForRate = std::numeric_limits<double>::max();
    for (const Burst& rate : rateBursts) {
        const double letIn = (kBurst - rate.forRate) * perAtCaps;
        perForRate = std::min(perForRate, (static_cast<double>(rate.cost.count()) - letIn) / rate.forRate);
    }
    ASSERT_GT(perForRate, 0.0) << "the caps cost " << perAtCaps / 1000 << " us a connection";
    const double ratio = perAtCaps / perForRate;
    RecordProperty("cost_ratio_x100", static_cast<int>(ratio * 100));
    EXPECT_LT(ratio, 2.0) << kBurst << " refused beside " << users << " users at the caps: " << perAtCaps / 1000
                          << " us each, for their rate: " << perForRate / 1000 << " us each";
}

}  // namespace
