// New connections at the lobby's caps, on an in-process server through its sockets: which
// silent login goes to make room, and what a new connection costs the loop (the count of
// connections the accept path looks at, not a time: a timed check would flake on a busy
// machine).
#include <gtest/gtest.h>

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

// Beside many logged-in users and a table of logins under way that is full, each new
// connection looks at one silent login to make room, not at every connection.
TEST_F(LobbyChurn, ANewConnectionAtTheCapsLooksAtNoOtherConnection) {
    constexpr int kUsers = 60, kSilent = 48, kNew = 40;
    orv_server::LobbyLimits limits;
    limits.maxUnregistered = kSilent;
    Start(limits);
    std::vector<std::unique_ptr<Peer>> held;
    for (int i = 0; i < kUsers; ++i) {
        held.push_back(std::make_unique<Peer>(server->LobbyPort(), Source(10 + i % 8)));
        held.back()->Login("u" + std::to_string(i), "pw", "x");
        ASSERT_NE(held.back()->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << held.back()->received();
    }
    for (int i = 0; i < kSilent; ++i) held.push_back(Taken(Source(20 + i % 12), "s" + std::to_string(i)));
    const std::uint64_t before = server->ConnectionsExamined();
    for (int i = 0; i < kNew; ++i) held.push_back(Taken(Source(40 + i % 20), "n" + std::to_string(i)));
    const std::uint64_t examined = server->ConnectionsExamined() - before;
    // One each; a scan of the table would be more than a hundred each.
    EXPECT_LE(examined, static_cast<std::uint64_t>(2 * kNew)) << "for " << kNew << " new connections";
    EXPECT_GE(examined, static_cast<std::uint64_t>(kNew)) << "each made room";
}

}  // namespace
