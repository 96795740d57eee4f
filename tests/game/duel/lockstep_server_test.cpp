// Two seats of one duel as two duel_seat processes that meet through the real server: each
// logs into the lobby, the first challenges the second, and after PLAY both join the duel's
// game channel, agree on the seed there and exchange their game lines through the server.
// The referee only says GO and compares both seats' own and peer checksums and state hashes
// every turn, and that a duel that ends ends on both seats with results that agree; at the
// end one seat is killed and the other must hear of it from the server.
//
// ORV_LOCKSTEP_SERVER_SEEDS (default 2) and ORV_LOCKSTEP_SERVER_TURNS (default 6) widen it.
#include <gtest/gtest.h>

#ifdef ORV_SERVER_PROGRAM
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "seat_process.h"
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
        // Login, challenge, PLAY and the set-up handshake: one seed for both.
        ASSERT_TRUE(a.Pump([&] { return !a.StartedSeed().empty() || !a.Told().empty(); }, kSetUpMs));
        ASSERT_TRUE(b.Pump([&] { return !b.StartedSeed().empty() || !b.Told().empty(); }, kSetUpMs));
        ASSERT_TRUE(a.Told().empty()) << a.Told()[0];
        ASSERT_TRUE(b.Told().empty()) << b.Told()[0];
        ASSERT_EQ(a.StartedSeed(), b.StartedSeed());
        // The board's seed comes from the handshake (a time): named in every failure.
        SCOPED_TRACE("board seed " + a.StartedSeed());

        int played = 0;
        for (int n = 0; n < turns && !a.Result() && !b.Result(); ++n, ++played) {
            ASSERT_TRUE(a.Go(n) && b.Go(n)) << "no orders for turn " << n;
            ASSERT_TRUE(a.WaitTurn(n) && b.WaitTurn(n)) << "turn " << n << " was not executed on both seats";
            const TurnReport& ra = a.Turns().at(n);
            const TurnReport& rb = b.Turns().at(n);
            ASSERT_TRUE(ra.checksum == rb.checksum && ra.peer == rb.checksum && rb.peer == ra.checksum &&
                        ra.hash == rb.hash)
                << "turn " << n << ": checksums " << ra.checksum << "/" << rb.checksum << " hashes " << ra.hash
                << "/" << rb.hash << "\n"
                << a.Dump() << "\n----\n"
                << b.Dump();
            ASSERT_TRUE(a.Told().empty() && b.Told().empty())
                << (a.Told().empty() ? b.Told()[0] : a.Told()[0]);
            // A castle taken ends the duel on both seats in the same turn, with results
            // that agree (a win with a loss, or two draws).
            if (a.Result() || b.Result()) {
                ASSERT_TRUE(a.Pump([&] { return a.Result() != 0; }) && b.Pump([&] { return b.Result() != 0; }))
                    << "one seat ended the duel alone: " << a.Result() << "/" << b.Result();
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
            ASSERT_TRUE(a.Pump([&] { return !a.Verdicts().empty(); }));
            EXPECT_EQ(a.Verdicts(), std::vector<int>{70});
        }
        EXPECT_EQ(a.Finish(), "");
        EXPECT_EQ(b.Finish(), "");
    }
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
#endif
