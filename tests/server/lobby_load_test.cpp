// WHO in a realm of many members: answered from the server's memory and priced by its length
// (tests), and its cost in a realm of about a thousand members: a timed run, not a test of
// time (run it with --gtest_also_run_disabled_tests --gtest_filter='*WhoInALargeRealm*').
#include <sqlite3.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/cipher.h"
#include "lobby_peer.h"
#include "platform/sys/dirs.h"
#include "server/lobby_server.h"
#include "server/store.h"
#include "tests/support/test_util.h"

namespace {

using orv_test::Peer;

// An in-process lobby over a store whose accounts u0 .. u<members> have ratings 1100 + i (icon 7), all
// logged in and in #Unranked; u0 asks.
class LobbyWho : public ::testing::Test {
protected:
    void Start(int members, const orv_server::LobbyLimits& limits) {
        std::string error;
        ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
        store = orv_server::Store::Open(file(), error);
        ASSERT_TRUE(store) << error;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        for (int i = 0; i <= members; ++i) {
            const std::string name = "'u" + std::to_string(i) + "'";
            const std::string sql = "INSERT INTO accounts VALUES(" + name + ", 'x', 'x');"
                                    "INSERT INTO records(name, rating, icon) VALUES(" + name + ", " + std::to_string(1100 + i) + ", 7);";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        }
        sqlite3_close(db);
        server = std::make_unique<orv_server::LobbyServer>([](const std::string&, const std::string&) { return true; },
                                                           limits, orv_server::ServerCipherRandom,
                                                           [](const std::string&) {});
        server->SetStore(store.get());
        ASSERT_TRUE(server->Listen("127.0.0.1", 0, 0, error)) << error;
        loop = std::thread([this] { server->Run(); });
        for (int i = 0; i <= members; ++i) {
            auto peer = std::make_unique<Peer>(server->LobbyPort());
            const std::string nick = "u" + std::to_string(i);
            peer->Login(nick, "pw", "member");
            ASSERT_NE(peer->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << nick << peer->received();
            peer->Send("JOIN #Unranked\n");
            ASSERT_NE(peer->ReadUntil(" JOIN #Unranked ").find(" JOIN #Unranked "), std::string::npos)
                << peer->received();
            peer->Forget();
            peers.push_back(std::move(peer));
        }
    }
    void TearDown() override {
        if (!server) return;
        server->Stop();
        loop.join();
    }
    std::filesystem::path file() const { return dir.path() / "s.db"; }
    Peer& asker() { return *peers.front(); }

    orv::test::TempDir dir{"lobby_who"};
    std::unique_ptr<orv_server::Store> store;
    std::unique_ptr<orv_server::LobbyServer> server;
    std::thread loop;
    std::vector<std::unique_ptr<Peer>> peers;
};

// WHO reads no table: with the store locked by another program (a backup, a player command
// on the same file), the list comes at once and every member's rating is right.
TEST_F(LobbyWho, AnsweredFromMemoryWhileTheStoreIsLocked) {
    constexpr int kMembers = 3;
    Start(kMembers, {});
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(holder);
    asker().Send("WHO #Unranked\n");
    const std::string reply = asker().ReadUntil(" 315 ", 120000);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_NE(reply.find(" 315 "), std::string::npos) << reply;
    for (int i = 0; i <= kMembers; ++i) {
        const std::string nick = "u" + std::to_string(i);
        EXPECT_NE(reply.find(" " + nick + " H :0 7:" + std::to_string(1100 + i) + ","), std::string::npos)
            << nick << "\n" << reply;
    }
}

// A WHO costs the flood budget one more line for each so many members it lists: in a realm
// of many, the next line at once is dropped with a notice. No refill, so the count is exact.
TEST_F(LobbyWho, ALongListCostsTheFloodBudget) {
    orv_server::LobbyLimits limits;
    limits.floodBurst = 10;
    limits.floodPerSecond = 0;
    limits.whoMembersPerLine = 1;
    Start(8, limits);
    // The join left 9 of 10; the first WHO lists 9 members and costs 1 + 9.
    asker().Send("WHO #Unranked\nWHO #Unranked\nWHO #Unranked\n");
    const std::string reply = asker().ReadUntil("sending_too_fast", 30000);
    ASSERT_NE(reply.find("sending_too_fast"), std::string::npos) << reply;
    std::size_t answered = 0;
    for (std::size_t at = reply.find(" 315 "); at != std::string::npos; at = reply.find(" 315 ", at + 1)) ++answered;
    EXPECT_EQ(answered, 1u) << reply;
}

TEST(LobbyLoad, DISABLED_WhoInALargeRealm) {
    constexpr int kMembers = 1000;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    std::string error;
    ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
    orv::test::TempDir dir("lobby_load");
    auto store = orv_server::Store::Open(dir.path() / "s.db", error);
    ASSERT_TRUE(store) << error;
    {
        // Accounts straight into the table: hashing a thousand passwords is not what is timed.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "s.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i <= kMembers; ++i) {
            const std::string sql = "INSERT INTO accounts VALUES('u" + std::to_string(i) + "', 'x', 'x')";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    orv_server::LobbyLimits limits;
    limits.maxLobbyConnections = 4096;
    limits.connectionsPerAddressPerSecond = 1 << 20;  // the members all come from one address
    orv_server::LobbyServer server([](const std::string&, const std::string&) { return true; }, limits,
                                   orv_server::ServerCipherRandom, [](const std::string&) {});
    server.SetStore(store.get());
    ASSERT_TRUE(server.Listen("127.0.0.1", 0, 0, error)) << error;
    std::thread loop([&] { server.Run(); });

    // Members log in and join; a thread reads and drops what they are sent.
    std::vector<std::unique_ptr<Peer>> members;
    std::mutex mutex;
    std::atomic<bool> done{false};
    std::thread drain([&] {
        std::vector<pollfd> fds;
        while (!done) {
            {
                std::lock_guard lock(mutex);
                fds.clear();
                for (auto& m : members) fds.push_back({m->fd(), POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            char buf[65536];
            for (const pollfd& p : fds)
                if (p.revents & POLLIN) [[maybe_unused]] ssize_t n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
        }
    });
    for (int i = 1; i <= kMembers; ++i) {
        auto peer = std::make_unique<Peer>(server.LobbyPort());
        const std::string nick = "u" + std::to_string(i);
        peer->Login(nick, "pw", "member");
        ASSERT_NE(peer->ReadUntil(" 001 ").find(" 001 "), std::string::npos) << nick << peer->received();
        peer->Send("JOIN #Unranked\n");
        std::lock_guard lock(mutex);
        members.push_back(std::move(peer));
    }
    Peer asker(server.LobbyPort());
    asker.Login("u0", "pw", "asker");
    ASSERT_NE(asker.ReadUntil(" 001 ").find(" 001 "), std::string::npos);
    asker.Send("JOIN #Unranked\n");
    asker.ReadUntil(" JOIN #Unranked ");
    std::vector<double> ms;
    for (int round = 0; round < 5; ++round) {
        asker.Forget();
        const auto start = std::chrono::steady_clock::now();
        asker.Send("WHO #Unranked\n");
        const std::string reply = asker.ReadUntil(" 315 ", 60000);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ASSERT_NE(reply.find(" 315 "), std::string::npos);
        EXPECT_GE(std::count(reply.begin(), reply.end(), '\n'), kMembers);
        std::this_thread::sleep_for(std::chrono::seconds(6));  // the flood limit's refill
    }
    std::sort(ms.begin(), ms.end());
    std::printf("WHO of %d members: min %.2f ms, median %.2f ms, max %.2f ms\n", kMembers + 1, ms.front(), ms[ms.size() / 2],
                ms.back());
    done = true;
    drain.join();
    server.Stop();
    loop.join();
}

}  // namespace
