// The cost of WHO in a realm of about a thousand members: a timed run, not a test of time
// (run it with --gtest_also_run_disabled_tests --gtest_filter='*WhoInALargeRealm*').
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
