// Two seats of one duel as two duel_seat processes that meet through the real server: each
// logs into the lobby, the first challenges the second, and after PLAY both join the duel's
// game channel, agree on the seed there and exchange their game lines through the server.
// The referee only says GO and compares both seats' own and peer checksums and state hashes
// every turn, and that a duel that ends ends on both seats with results that agree; at the
// end one seat is killed and the other must hear of it from the server.
//
// A second test has the challenger's first challenge declined, as a program that is still
// connecting declines it.
//
// ORV_LOCKSTEP_SERVER_SEEDS (default 2) and ORV_LOCKSTEP_SERVER_TURNS (default 6) widen the first.
#include <gtest/gtest.h>

#ifdef ORV_SERVER_PROGRAM
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/cipher.h"
#include "platform/sys/dirs.h"
#include "seat_process.h"
#include "tests/server/lobby_peer.h"
#include "tests/server/server_process.h"

namespace {

using namespace duel_lockstep;
namespace fs = std::filesystem;

const std::string kDeck = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// The build's server seed, with both players owning every card of the lockstep deck (the
// server refuses packs casting cards their caster does not own).
fs::path SeedOwningEveryCard(const fs::path& root) {
    const fs::path seed = root / "seed";
    fs::copy(orv_test::SeedDir(), seed, fs::copy_options::recursive);
    for (const char* name : {"alice", "bob"})
        fs::copy_file(seed / "collections" / "carol.txt", seed / "collections" / (std::string(name) + ".txt"),
                      fs::copy_options::overwrite_existing);
    return seed;
}

std::vector<std::string> ServerSeatArgs(int seat, int seed, int lobbyPort, const fs::path& passwordFile) {
    const char* me = seat == 1 ? "alice" : "bob";
    const char* other = seat == 1 ? "bob" : "alice";
    return {"--seat", std::to_string(seat), "--deck", kDeck, "--bot", std::to_string(seed * 2 + seat),
            "--local-seed", std::to_string(seed * 7 + seat), "--stall-ms", "600000",
            "--server", "127.0.0.1:" + std::to_string(lobbyPort), "--name", me,
            "--password-file", passwordFile.string(), "--opponent", other};
}

TEST(DuelLockstepServer, SeatsThroughTheGameChannel) {
    signal(SIGPIPE, SIG_IGN);
    const int seeds = EnvInt("ORV_LOCKSTEP_SERVER_SEEDS", 2);
    const int turns = EnvInt("ORV_LOCKSTEP_SERVER_TURNS", 6);
    orv_test::TempFolder root("lockstep_server");
    const fs::path passwordFile = root.path() / "password";
    std::ofstream(passwordFile) << orv_test::DemoPassword() << "\n";
    orv_test::ServerProcess server({"--port", "0", "--data", (root.path() / "data").string(), "--seed",
                                    SeedOwningEveryCard(root.path()).string()});
    const int lobbyPort = server.PortOf("lobby");
    ASSERT_GT(lobbyPort, 0) << server.output();

    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("bot seed " + std::to_string(seed));
        const fs::path home = root.path() / std::to_string(seed);
        Seat a(1, ServerSeatArgs(1, seed, lobbyPort, passwordFile), home / "seat1");
        Seat b(2, ServerSeatArgs(2, seed, lobbyPort, passwordFile), home / "seat2");
        ASSERT_TRUE(a.Started() && b.Started());
        // Every process's last lines, so that a failure explains itself.
        const auto lastLines = [&] {
            return "---- server, last lines:\n" + server.LastLines(60) + a.LastLines() + b.LastLines();
        };
        // Login, challenge, PLAY and the set-up handshake: one seed for both.
        ASSERT_TRUE(a.Pump([&] { return !a.StartedSeed().empty() || !a.Told().empty(); }, kSetUpMs))
            << "seat 1 did not start\n" << lastLines();
        ASSERT_TRUE(b.Pump([&] { return !b.StartedSeed().empty() || !b.Told().empty(); }, kSetUpMs))
            << "seat 2 did not start\n" << lastLines();
        ASSERT_TRUE(a.Told().empty()) << a.Told()[0] << "\n" << lastLines();
        ASSERT_TRUE(b.Told().empty()) << b.Told()[0] << "\n" << lastLines();
        ASSERT_EQ(a.StartedSeed(), b.StartedSeed()) << lastLines();
        // The board's seed comes from the handshake (a time): named in every failure.
        SCOPED_TRACE("board seed " + a.StartedSeed());

        int played = 0;
        for (int n = 0; n < turns && !a.Result() && !b.Result(); ++n, ++played) {
            ASSERT_TRUE(a.Go(n) && b.Go(n)) << "no orders for turn " << n << "\n" << lastLines();
            ASSERT_TRUE(a.WaitTurn(n) && b.WaitTurn(n))
                << "turn " << n << " was not executed on both seats\n" << lastLines();
            const TurnReport& ra = a.Turns().at(n);
            const TurnReport& rb = b.Turns().at(n);
            ASSERT_TRUE(ra.checksum == rb.checksum && ra.peer == rb.checksum && rb.peer == ra.checksum &&
                        ra.hash == rb.hash)
                << "turn " << n << ": checksums " << ra.checksum << "/" << rb.checksum << " hashes " << ra.hash
                << "/" << rb.hash << "\n"
                << a.Dump() << "\n----\n"
                << b.Dump();
            ASSERT_TRUE(a.Told().empty() && b.Told().empty())
                << (a.Told().empty() ? b.Told()[0] : a.Told()[0]) << "\n" << lastLines();
            // A castle taken ends the duel on both seats in the same turn, with results
            // that agree (a win with a loss, or two draws).
            if (a.Result() || b.Result()) {
                ASSERT_TRUE(a.Pump([&] { return a.Result() != 0; }) && b.Pump([&] { return b.Result() != 0; }))
                    << "one seat ended the duel alone: " << a.Result() << "/" << b.Result() << "\n" << lastLines();
                const std::pair results{a.Result(), b.Result()};
                EXPECT_TRUE(results == std::pair(40, 41) || results == std::pair(41, 40) ||
                            results == std::pair(43, 43))
                    << results.first << "/" << results.second;
            }
        }
        // Nothing travelled outside the server.
        EXPECT_TRUE(a.Outbox().empty() && b.Outbox().empty());
        std::printf("bot seed %d, board seed %s: %d turns through the server, checksums and hashes equal\n", seed,
                    a.StartedSeed().c_str(), played);

        if (seed == seeds) {
            // A seat that dies leaves the other the server's word that its opponent is gone.
            b.Kill();
            ASSERT_TRUE(a.Pump([&] { return !a.Verdicts().empty(); })) << lastLines();
            EXPECT_EQ(a.Verdicts(), std::vector<int>{70});
        }
        EXPECT_EQ(a.Finish(), "");
        EXPECT_EQ(b.Finish(), "");
    }
    EXPECT_EQ(server.Stop(), 0);
}

// The seat's lobby must not give up where a player would not: a challenge declined because the
// opponent was still connecting (its program had joined the realm but not yet heard the realm's
// users, which a loaded machine makes likely) is asked again after a moment, and the duel
// begins. Bob is a raw connection that answers as the program does in that state.
TEST(DuelLockstepServer, ChallengerAsksAgainAfterADecline) {
    signal(SIGPIPE, SIG_IGN);
    std::string error;
    ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
    orv_test::TempFolder root("lockstep_server_decline");
    const fs::path passwordFile = root.path() / "password";
    std::ofstream(passwordFile) << orv_test::DemoPassword() << "\n";
    orv_test::ServerProcess server({"--port", "0", "--data", (root.path() / "data").string(), "--seed",
                                    SeedOwningEveryCard(root.path()).string()});
    const int lobbyPort = server.PortOf("lobby");
    ASSERT_GT(lobbyPort, 0) << server.output();

    orv_test::Peer bob(lobbyPort);
    bob.Login("bob", orv_test::DemoPassword(), "");
    ASSERT_NE(bob.ReadUntil(" 001 bob :").find(" 001 bob :"), std::string::npos) << bob.received();
    bob.Send("JOIN #Unranked\nWHO #Unranked\n");
    ASSERT_NE(bob.ReadUntil(" 315 bob ").find(" 315 bob "), std::string::npos) << bob.received();

    Seat a(1, ServerSeatArgs(1, 1, lobbyPort, passwordFile), root.path() / "seat1");
    ASSERT_TRUE(a.Started());
    const auto lastLines = [&] {
        return "---- server, last lines:\n" + server.LastLines(60) + "---- bob received:\n" +
               orv::test::LastLines(bob.received(), 60) + a.LastLines();
    };
    const auto challenged = [&] {
        bob.Forget();
        return bob.ReadUntil("CHAL_bob", kSetUpMs).find("CHAL_bob") != std::string::npos;
    };
    ASSERT_TRUE(challenged()) << lastLines();
    bob.Send("PRIVMSG #Unranked :DCLN_alice_1_0\n");
    ASSERT_TRUE(challenged()) << "no second challenge after a decline\n" << lastLines();
    bob.Send("PRIVMSG #Unranked :ACPT_alice\n");
    ASSERT_NE(bob.ReadUntil("PLAY_alice").find("PLAY_alice"), std::string::npos) << lastLines();
    EXPECT_EQ(a.Finish(), "");
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
#endif
