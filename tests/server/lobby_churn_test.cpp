// New connections at the lobby's caps, on an in-process server through its sockets: which
// silent login goes to make room, and what a new connection costs the loop (its thread's CPU
// time, which others on a busy machine do not add to).
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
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
                                                           [](const std::string&) {});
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

// What a new connection at the caps costs the loop, from its thread's CPU time over a burst of
// connections refused at a full table of logins under way: beside thousands of logged-in users
// about what it costs beside none. A look at every connection for each (their count, a silent
// one to close) would cost several times more.
TEST_F(LobbyChurn, ANewConnectionAtTheCapsCostsTheSameBesideThousandsOfUsers) {
    // Both ends of every connection are in this process.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
    const int users = static_cast<int>(std::min<rlim_t>(4000, (files.rlim_cur - 1024) / 2));
    if (users < 3000) GTEST_SKIP() << "too few descriptors for a large table: " << files.rlim_cur;
    constexpr int kUnderWay = 32, kBurst = 256;
    orv_server::LobbyLimits limits;
    limits.maxUnregistered = limits.maxUnregisteredPerAddress = kUnderWay;
    limits.maxLobbyConnections = users + kUnderWay + kBurst;
    limits.connectionsPerAddressPerSecond = 1 << 20;
    limits.checksPerAddressPerMinute = 1 << 20;
    Start(limits);
    clockid_t loopClock{};
    ASSERT_EQ(::pthread_getcpuclockid(loop.native_handle(), &loopClock), 0);
    auto loopCpu = [&] {
        timespec t{};
        ::clock_gettime(loopClock, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    // Logins that answered the PING fill the table; they never go to make room.
    auto fillTable = [&] {
        std::vector<std::unique_ptr<Peer>> underWay;
        for (int i = 0; i < kUnderWay; ++i) {
            underWay.push_back(std::make_unique<Peer>(server->LobbyPort(), Source(1)));
            std::string pong = underWay.back()->Nick("w" + std::to_string(i));
            EncipherText({}, pong, 3);
            underWay.back()->Send("PONG :" + pong + "\nPING :w\n");
        }
        for (auto& p : underWay) EXPECT_NE(p->ReadUntil("PONG :w").find("PONG :w"), std::string::npos) << p->received();
        return underWay;
    };
    // The least of a few bursts: what others on the machine cost it is left out.
    auto burstCost = [&] {
        auto least = std::chrono::nanoseconds::max();
        for (int round = 0; round < 3; ++round) {
            const auto before = loopCpu();
            std::vector<std::unique_ptr<Peer>> burst;
            for (int i = 0; i < kBurst; ++i) burst.push_back(std::make_unique<Peer>(server->LobbyPort(), Source(2 + i % 8)));
            for (auto& p : burst)
                EXPECT_NE(p->ReadUntil("too many logins under way", 30000).find("ERROR :Closing link (too many logins under way)"),
                          std::string::npos)
                    << p->received();
            least = std::min(least, loopCpu() - before);
        }
        return least;
    };

    auto underWay = fillTable();
    const auto alone = burstCost();
    underWay.clear();
    std::vector<std::unique_ptr<Peer>> held;
    for (int done = 0; done < users; done += 200) {
        const std::size_t from = held.size();
        for (int i = done; i < std::min(users, done + 200); ++i) {
            held.push_back(std::make_unique<Peer>(server->LobbyPort(), Source(10 + i % 100)));
            held.back()->Login("u" + std::to_string(i), "pw", "x");
        }
        for (std::size_t i = from; i < held.size(); ++i)
            ASSERT_NE(held[i]->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << held[i]->received();
    }
    underWay = fillTable();
    const auto beside = burstCost();
    const double ratio = static_cast<double>(beside.count()) / static_cast<double>(alone.count());
    RecordProperty("cost_ratio_x100", static_cast<int>(ratio * 100));
    EXPECT_LT(ratio, 6.0) << kBurst << " refused beside " << users << " users: " << beside.count() / 1000
                          << " us of the loop, beside none: " << alone.count() / 1000 << " us";
}

}  // namespace
