// The lobby and game listeners of the real server program against hostile clients: lines
// too long, floods before login, silent connections, guessing from other addresses,
// descriptors running out, and what a well-behaved client must still get meanwhile.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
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

// The "127.0.0.<n>" source address.
std::string Source(int n) { return "127.0.0." + std::to_string(n); }

class LobbyHostile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
    }
    void Start(std::vector<std::string> extra = {}) {
        data = std::make_unique<orv_test::TempFolder>("lobby_hostile");
        std::vector<std::string> args{"--port", "0", "--data", data->path().string(), "--seed",
                                      orv_test::SeedDir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<orv_test::ServerProcess>(args);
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

// Silent connections are closed after a few seconds and, until then, make room for new
// logins: neither from many addresses nor from the owner's own do they keep anyone out.
TEST_F(LobbyHostile, SilentConnectionsMakeRoomAndAreClosed) {
    Start({"--silent-seconds", "2"});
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
// behind their own: the owner's login is checked beside them.
TEST_F(LobbyHostile, GuessingUnknownNamesIsLimitedAndQueuedFairly) {
    Start();
    int incorrect = 0, wait = 0;
    for (int i = 0; i < 12; ++i) {
        const std::string reply = LogIn("nobody" + std::to_string(i), Source(2), "guess");
        incorrect += Count(reply, " 464 nobody");
        wait += Count(reply, " :Too many attempts, wait ");
    }
    EXPECT_EQ(incorrect, 10);
    EXPECT_EQ(wait, 2);
    // Eight at once from each of three addresses: most wait at once rather than queue.
    std::vector<std::unique_ptr<Peer>> guessers;
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 8; ++i) {
            guessers.push_back(std::make_unique<Peer>(lobby, Source(10 + a)));
            guessers.back()->Login("x" + std::to_string(a) + "n" + std::to_string(i), "guess", "x");
        }
    EXPECT_NE(LogIn("bob").find(" 001 bob "), std::string::npos);
    int busy = 0;
    for (auto& g : guessers) busy += Count(g->ReadUntil({}, 30000), " :Too many attempts, wait ");
    EXPECT_GE(busy, 3 * (8 - 2 - 4)) << "each address queues at most its share";
}

// Out of descriptors the lobby rests rather than spins, and serves again once some are free.
TEST_F(LobbyHostile, DescriptorsRunningOutDoNotSpinTheLobby) {
    Start({"--silent-seconds", "30", "--register-seconds", "60"});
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
