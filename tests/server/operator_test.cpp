// The operator beside a running server: account commands while another program holds the
// store, what an add holds the store for, a duel accepted meanwhile, a player removed in the
// middle of a duel, a second server on the same store, and the write-ahead log after a long
// reader. Real server, real command line, real sockets.
#include <sodium.h>
#include <signal.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/cipher.h"
#include "lobby_peer.h"
#include "platform/sys/dirs.h"
#include "server/store.h"
#include "server_process.h"

namespace {

using orv_test::Peer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Reads until one of `texts` came (its index), or -1 at the close or after `ms`.
int WaitForAny(Peer& peer, const std::vector<std::string>& texts, int ms) {
    const auto deadline = Clock::now() + milliseconds(ms);
    for (;;) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (peer.received().find(texts[i]) != std::string::npos) return static_cast<int>(i);
        if (peer.closed() || Clock::now() >= deadline) return -1;
        peer.ReadUntil("\x01(read for a moment)", 100);
    }
}

// One statement on the store from the test's own connection; the first column of the first row.
std::string Query(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    std::string value;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 30000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(handle);
    return value;
}

class OperatorBesideServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
        server = std::make_unique<orv_test::ServerProcess>(
            std::vector<std::string>{"--port", "0", "--data", data.path().string(), "--seed", orv_test::SeedDir().string()});
        ASSERT_GT(server->port(), 0) << server->output();
        lobby = server->PortOf("lobby");
        game = server->PortOf("game");
        ASSERT_GT(lobby, 0);
        ASSERT_GT(game, 0);
    }
    void TearDown() override {
        if (server) {
            EXPECT_EQ(server->Stop(), 0) << server->output();
        }
    }
    std::filesystem::path Db() const { return data.path() / "orvalis-server.db"; }

    int Command(std::vector<std::string> args, const std::string& input, std::string& output) {
        args.insert(args.begin(), {"--data", data.path().string(), "--seed", orv_test::SeedDir().string()});
        output.clear();
        return orv_test::ServerProcess::RunWithInput(args, input, output);
    }

    // A logged-in user on the lobby or game listener.
    std::unique_ptr<Peer> LogIn(int port, const std::string& nick, const std::string& password = {}) {
        auto peer = std::make_unique<Peer>(port);
        peer->Login(nick, password.empty() ? orv_test::DemoPassword() : password, "x");
        peer->ReadUntil(" 001 " + nick + " ");
        return peer;
    }
    // A lobby user in `realm`.
    std::unique_ptr<Peer> InRealm(const std::string& nick, const std::string& realm) {
        auto peer = LogIn(lobby, nick);
        EXPECT_NE(peer->received().find(" 001 " + nick + " "), std::string::npos) << peer->received();
        peer->Send("JOIN " + realm + "\n");
        EXPECT_NE(peer->ReadUntil(":" + nick + "!" + nick + "@orvalis JOIN " + realm).find(" JOIN " + realm),
                  std::string::npos)
            << peer->received();
        return peer;
    }
    // `challenger` challenges, `challenged` accepts (both in `realm`).
    void Accept(Peer& challenger, const std::string& challengerNick, Peer& challenged, const std::string& challengedNick,
                const std::string& realm) {
        challenger.Send("PRIVMSG " + realm + " :CHAL_" + challengedNick + "\n");
        ASSERT_NE(challenged.ReadUntil("CHAL_" + challengedNick).find("CHAL_" + challengedNick), std::string::npos)
            << challenged.received();
        challenged.Send("PRIVMSG " + realm + " :ACPT_" + challengerNick + "\n");
    }
    // The duel's id from the PLAY a player got; -1 without one.
    static long long PlayedDuel(Peer& peer) {
        peer.ReadUntil(":PLAY_");
        peer.ReadUntil("\n", 2000);
        std::smatch m;
        const std::string& in = peer.received();
        return std::regex_search(in, m, std::regex("PLAY_[^\\n]*#g(\\d+)")) ? std::stoll(m[1]) : -1;
    }

    // bob challenges alice in the ranked realm and she accepts: `duel` is the id her PLAY names.
    void StartRankedDuel(std::unique_ptr<Peer>& alice, std::unique_ptr<Peer>& bob, long long& duel) {
        alice = InRealm("alice", "#Ranked");
        bob = InRealm("bob", "#Ranked");
        alice->ReadUntil(":bob!bob@orvalis JOIN #Ranked");
        Accept(*bob, "bob", *alice, "alice", "#Ranked");
        duel = PlayedDuel(*alice);
        ASSERT_GT(duel, 0) << alice->received();
    }
    // Both seats of `duel` join its game channel and see the service start it.
    void JoinBothSeats(long long duel, std::unique_ptr<Peer>& aliceSeat, std::unique_ptr<Peer>& bobSeat) {
        const std::string channel = "#g" + std::to_string(duel);
        aliceSeat = LogIn(game, "alice");
        bobSeat = LogIn(game, "bob");
        for (Peer* seat : {aliceSeat.get(), bobSeat.get()}) seat->Send("JOIN " + channel + "\n");
        for (Peer* seat : {aliceSeat.get(), bobSeat.get()})
            ASSERT_NE(seat->ReadUntil("G_30_0__").find("G_30_0__"), std::string::npos) << seat->received();
    }

    // A ranked duel under way: its id, and alice's and bob's lobby and game connections.
    struct RankedDuel {
        std::unique_ptr<Peer> alice, bob, aliceSeat, bobSeat;
        long long id = -1;
    };
    // bob challenges alice in the ranked realm, she accepts, and both take their seats.
    void SeatRankedDuel(RankedDuel& d) {
        ASSERT_NO_FATAL_FAILURE(StartRankedDuel(d.alice, d.bob, d.id));
        ASSERT_NO_FATAL_FAILURE(JoinBothSeats(d.id, d.aliceSeat, d.bobSeat));
    }
    // Alice wins the duel: her seat tells the win, bob's the loss.
    void AliceWins(RankedDuel& d) {
        const std::string channel = "#g" + std::to_string(d.id);
        d.aliceSeat->Send("PRIVMSG " + channel + " :G_40_1__1_\n");
        ASSERT_NE(d.bobSeat->ReadUntil(":G_40_").find(":G_40_"), std::string::npos) << d.bobSeat->received();
        d.bobSeat->Send("PRIVMSG " + channel + " :G_41_1__1_\n");
    }
    // The duel's row as "result winner loser", once it has a result (or after 30 s).
    std::string EndOf(long long duel) const {
        const std::string sql = "SELECT result || ' ' || ifnull(winner, '-') || ' ' || ifnull(loser, '-') FROM duels "
                                "WHERE result IS NOT NULL AND id = " + std::to_string(duel);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        std::string end;
        while ((end = Query(Db(), sql)).empty() && Clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(50));
        return end;
    }

    orv_test::TempFolder data{"operator"};
    std::unique_ptr<orv_test::ServerProcess> server;
    int lobby = -1, game = -1;
};

// Another program holds the store for longer than a call waits for it: the account commands
// started meanwhile wait and succeed, and a duel accepted meanwhile starts once the store is
// free, its players told that it waits. None of it is lost to "database is locked".
TEST_F(OperatorBesideServer, CommandsAndADuelStartWaitForAStoreAnotherProgramHolds) {
    auto alice = InRealm("alice", "#Unranked");
    auto bob = InRealm("bob", "#Unranked");
    alice->ReadUntil(":bob!bob@orvalis JOIN #Unranked");

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(Db().c_str(), &holder), SQLITE_OK);
    sqlite3_busy_timeout(holder, 30000);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto heldSince = Clock::now();

    struct Run {
        std::vector<std::string> args;
        std::string input;
        int status = -1;
        std::string output;
    };
    std::vector<Run> runs = {{{"--add-player", "dave"}, "dave-pw\n", -1, {}},
                             {{"--add-player", "erin"}, "erin-pw\n", -1, {}},
                             {{"--set-password", "carol"}, "carol-pw\n", -1, {}},
                             {{"--list-players"}, "", -1, {}}};
    std::vector<std::thread> commands;
    for (Run& run : runs) commands.emplace_back([&] { run.status = Command(run.args, run.input, run.output); });

    Accept(*bob, "bob", *alice, "alice", "#Unranked");
    // The start waits for the store; the players hear why instead of nothing.
    EXPECT_EQ(WaitForAny(*alice, {"your_game_starts_in_a_moment", "TIMEOUT_"}, 60000), 0) << alice->received();
    // Held past the five seconds a call used to wait before it gave up.
    std::this_thread::sleep_until(heldSince + std::chrono::seconds(7));
    ASSERT_EQ(sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);

    EXPECT_GT(PlayedDuel(*alice), 0) << alice->received();
    EXPECT_GT(PlayedDuel(*bob), 0) << bob->received();
    for (std::thread& t : commands) t.join();
    for (const Run& run : runs) EXPECT_EQ(run.status, 0) << run.args[0] << ": " << run.output;
    EXPECT_NE(runs[3].output.find("alice\nbob\ncarol\n"), std::string::npos) << runs[3].output;
    // What the commands did holds: the new accounts and the new password log in.
    for (auto [nick, password] : {std::pair{"dave", "dave-pw"}, {"erin", "erin-pw"}, {"carol", "carol-pw"}}) {
        const auto peer = LogIn(lobby, nick, password);
        EXPECT_NE(peer->received().find(" 001 " + std::string(nick) + " "), std::string::npos) << peer->received();
    }
}

// An add hashes the password (slow on purpose) before it takes the store, so a running server
// waits for no hash: the longest stretch the store is held is far shorter than one hash.
TEST_F(OperatorBesideServer, AnAddHoldsTheStoreOnlyToWriteNotToHash) {
    ASSERT_GE(sodium_init(), 0);
    const orv_test::RealPasswordHashes real;
    auto hashTime = [] {
        char out[crypto_pwhash_STRBYTES];
        const auto start = Clock::now();
        EXPECT_EQ(crypto_pwhash_str(out, "some password", 13, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                    crypto_pwhash_MEMLIMIT_INTERACTIVE),
                  0);
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    };
    std::chrono::microseconds shortestHash = std::chrono::hours(1), shortestHold = std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) {
        shortestHash = std::min(shortestHash, hashTime());
        // A writer that never waits sees how long the store stays taken.
        std::atomic<bool> done{false};
        std::chrono::microseconds longest{0};
        std::thread probe([&] {
            sqlite3* handle = nullptr;
            if (sqlite3_open(Db().c_str(), &handle) != SQLITE_OK) return;
            sqlite3_busy_timeout(handle, 0);
            auto free = Clock::now();
            while (!done) {
                const auto now = Clock::now();
                if (sqlite3_exec(handle, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK) {
                    sqlite3_exec(handle, "ROLLBACK;", nullptr, nullptr, nullptr);
                    free = now;
                } else {
                    longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(now - free));
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            sqlite3_close(handle);
        });
        std::string out;
        EXPECT_EQ(Command({"--add-player", "user" + std::to_string(i)}, "pw-" + std::to_string(i) + "\n", out), 0) << out;
        done = true;
        probe.join();
        shortestHold = std::min(shortestHold, longest);
    }
    RecordProperty("held_us", std::to_string(shortestHold.count()));
    RecordProperty("hash_us", std::to_string(shortestHash.count()));
    EXPECT_LT(shortestHold.count(), shortestHash.count())
        << "the store was held " << shortestHold.count() << " us; one hash takes " << shortestHash.count() << " us";
}

// The operator removes a player who is in a ranked duel: the player's lobby and game
// connections are closed, the other seat is told the opponent is gone, and the duel is
// recorded as abandoned by the removed player (a win for the other, no rating to move).
TEST_F(OperatorBesideServer, RemovingAPlayerInADuelClosesThemAndRecordsTheDuel) {
    std::unique_ptr<Peer> alice, bob;
    long long duel = -1;
    ASSERT_NO_FATAL_FAILURE(StartRankedDuel(alice, bob, duel));
    ASSERT_EQ(PlayedDuel(*bob), duel) << bob->received();
    EXPECT_NE(alice->received().find("_ranked_"), std::string::npos) << alice->received();
    std::unique_ptr<Peer> aliceSeat, bobSeat;
    ASSERT_NO_FATAL_FAILURE(JoinBothSeats(duel, aliceSeat, bobSeat));

    std::string out;
    ASSERT_EQ(Command({"--remove-player", "bob"}, "", out), 0) << out;

    for (Peer* gone : {bob.get(), bobSeat.get()}) {
        EXPECT_NE(gone->ReadUntil("(account removed)", 30000).find("ERROR :Closing link (account removed)"),
                  std::string::npos)
            << gone->received();
        gone->ReadUntil({}, 10000);
        EXPECT_TRUE(gone->closed());
    }
    EXPECT_NE(aliceSeat->ReadUntil(" :G_70_").find(" :G_70_"), std::string::npos) << aliceSeat->received();
    EXPECT_NE(alice->ReadUntil(" QUIT :Account removed").find(":bob!bob@orvalis QUIT :Account removed"),
              std::string::npos)
        << alice->received();
    EXPECT_EQ(Query(Db(), "SELECT result FROM duels WHERE id = " + std::to_string(duel)), "abandoned");
    EXPECT_EQ(Query(Db(), "SELECT wins || ' ' || losses || ' ' || rating FROM records WHERE name = 'alice'"), "1 0 1000");
    // Bob cannot come back; alice plays on.
    const auto again = LogIn(lobby, "bob");
    EXPECT_NE(again->received().find(" 464 "), std::string::npos) << again->received();
    alice->Send("PRIVMSG #Ranked :CHAT_still here\n");
    alice->Send("WHO #Ranked\n");
    EXPECT_NE(alice->ReadUntil(" 315 alice #Ranked").find(" 315 alice #Ranked"), std::string::npos) << alice->received();
    ASSERT_EQ(server->Stop(), 0) << server->output();
    const std::string log = server->output();
    server.reset();
    EXPECT_NE(log.find("the account bob was removed"), std::string::npos) << log;
}

// The server killed in the middle of a ranked duel (a crash, SIGKILL) leaves its row without a
// result; the next server marks it interrupted at its start, says so, and moves no rating.
TEST_F(OperatorBesideServer, ADuelTheServerDiedInIsInterruptedAtTheNextStart) {
    RankedDuel duel;
    ASSERT_NO_FATAL_FAILURE(SeatRankedDuel(duel));
    const std::string byId = " FROM duels WHERE id = " + std::to_string(duel.id);
    ASSERT_EQ(Query(Db(), "SELECT ifnull(result, 'none')" + byId), "none");

    const std::vector<std::string> args{"--port", "0", "--data", data.path().string(), "--seed",
                                        orv_test::SeedDir().string()};
    ASSERT_EQ(::kill(server->pid(), SIGKILL), 0);
    EXPECT_EQ(server->Stop(), 128 + SIGKILL);
    server = std::make_unique<orv_test::ServerProcess>(args);
    ASSERT_GT(server->port(), 0) << server->output();
    EXPECT_NE(server->output().find("game: duel " + std::to_string(duel.id) + " interrupted"), std::string::npos)
        << server->output();
    EXPECT_EQ(Query(Db(), "SELECT result || ' ' || ranked || ' ' || ifnull(winner, '-') || ' ' || ifnull(loser, '-')" +
                              byId),
              "interrupted 1 - -");
    for (const char* name : {"alice", "bob"})
        EXPECT_EQ(Query(Db(), std::string("SELECT rating || ' ' || wins || ' ' || losses || ' ' || draws || ' ' || "
                                          "abandoned || ' ' || started FROM records WHERE name = '") + name + "'"),
                  "1000 0 0 0 0 1")
            << name;
    // Marked once: the next start finds nothing left running.
    ASSERT_EQ(server->Stop(), 0) << server->output();
    server = std::make_unique<orv_test::ServerProcess>(args);
    ASSERT_GT(server->port(), 0) << server->output();
    EXPECT_EQ(server->output().find("interrupted"), std::string::npos) << server->output();
}

// A second server started on the store a running server holds (on ports of its own) ends at
// once with one line naming the store and the running server, before it writes anything: the
// running duel is not taken for one a dead server left, and its result counts. The account
// commands still work beside the running server.
TEST_F(OperatorBesideServer, ASecondServerOnTheSameStoreIsRefusedAndTheRunningDuelCounts) {
    RankedDuel duel;
    ASSERT_NO_FATAL_FAILURE(SeatRankedDuel(duel));

    std::string out;
    EXPECT_EQ(orv_test::ServerProcess::RunToEnd(
                  {"--data", data.path().string(), "--seed", orv_test::SeedDir().string()}, out, 30),
              1)
        << out;
    EXPECT_EQ(out, "orvalis-server: the store " + Db().string() + " is in use by a running server (pid " +
                       std::to_string(server->pid()) + ", lobby on 127.0.0.1 port " + std::to_string(lobby) +
                       ", game port " + std::to_string(game) + ", web port " + std::to_string(server->port()) +
                       "); a second server cannot share it\n");
    EXPECT_EQ(Query(Db(), "SELECT ifnull(result, 'none') FROM duels WHERE id = " + std::to_string(duel.id)), "none");
    ASSERT_EQ(Command({"--list-players"}, "", out), 0) << out;
    EXPECT_EQ(out, "alice\nbob\ncarol\n");

    ASSERT_NO_FATAL_FAILURE(AliceWins(duel));
    EXPECT_EQ(EndOf(duel.id), "won alice bob");
    for (auto [name, record] : {std::pair{"alice", "1016 1 0"}, {"bob", "984 0 1"}})
        EXPECT_EQ(Query(Db(), std::string("SELECT rating || ' ' || wins || ' ' || losses FROM records WHERE name = '") +
                                  name + "'"),
                  record)
            << name;
}

// A reader that holds an older state of the store lets the write-ahead log grow while the
// server writes (a duel, new players); once the reader lets go, the running server cuts the
// log back within moments, with no further write to set it off.
TEST_F(OperatorBesideServer, TheWriteAheadLogComesBackDownOnceAReaderLetsGo) {
    const std::filesystem::path wal = Db().string() + "-wal";
    const auto walBytes = [&wal] {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(wal, ec);
        return ec ? 0ll : static_cast<long long>(bytes);
    };
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Db().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM duels;", nullptr, nullptr, nullptr), SQLITE_OK);

    RankedDuel duel;
    ASSERT_NO_FATAL_FAILURE(SeatRankedDuel(duel));
    ASSERT_NO_FATAL_FAILURE(AliceWins(duel));
    EXPECT_EQ(EndOf(duel.id), "won alice bob");
    // New players (an account, its collection and, at its first login, its record) until the
    // log is well past its bound.
    int added = 0;
    std::string out;
    while (walBytes() < orv_server::Store::kLogBytes * 3 / 2 && added < 200) {
        const std::string name = "new" + std::to_string(added++);
        ASSERT_EQ(Command({"--add-player", name}, "pw-" + name + "\n", out), 0) << out;
        if (added % 10 == 0) {
            const auto peer = LogIn(lobby, name, "pw-" + name);
            EXPECT_NE(peer->received().find(" 001 " + name + " "), std::string::npos) << peer->received();
        }
    }
    const long long held = walBytes();
    ASSERT_GE(held, orv_server::Store::kLogBytes * 3 / 2);

    ASSERT_EQ(sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    const auto released = Clock::now();
    while (walBytes() > orv_server::Store::kLogBytes && Clock::now() < released + std::chrono::seconds(15))
        std::this_thread::sleep_for(milliseconds(50));
    const long long after = walBytes();
    RecordProperty("wal_bytes_held", std::to_string(held));
    RecordProperty("wal_bytes_after", std::to_string(after));
    RecordProperty("wal_ms_to_bound",
                   std::to_string(std::chrono::duration_cast<milliseconds>(Clock::now() - released).count()));
    EXPECT_LE(after, orv_server::Store::kLogBytes)
        << "held " << held << " bytes; still " << after << " bytes 15 s after the reader let go";
    // Nothing written meanwhile is lost on the way into the store.
    EXPECT_EQ(Query(Db(), "SELECT count(*) FROM accounts"), std::to_string(3 + added));
    EXPECT_EQ(EndOf(duel.id), "won alice bob");
}

}  // namespace
