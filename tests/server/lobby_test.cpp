// The server's lobby and game listeners, spoken to line by line over raw sockets the way
// a well- or ill-behaved client would.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "common/cipher.h"
#include "platform/sys/dirs.h"
#include "server/lobby_server.h"
#include "lobby_peer.h"
#include "server_process.h"
#include "tests/support/cipher_vectors.h"

namespace {

using orv_test::Peer;

// The keys must be prepared before any cipher call. After the fixed vectors, the test follows the
// path a login takes: a random challenge is wrapped and must come back unchanged.
TEST(LobbyLoginServerCipher, KnownAnswersWithTheServersKeys) {
    std::string error;
    ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
    cipher_vectors::ExpectKnownAnswers();
    // The server's own random source stays in the 15-bit range the formulas assume.
    for (int i = 0; i < 1000; ++i) {
        // The top value is 2^15 - 1 = 32767, and both ends are allowed. A thousand draws sample
        // the range; they do not prove it.
        const int r = orv_server::ServerCipherRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
    // The same calls as in NickLine, without the enciphering. Peer::Login counts on the 40
    // characters, and Peer::Nick on getting the challenge back from the server's key.
    std::string challenge = MakeRandomKey(11, orv_server::ServerCipherRandom);
    std::string wrapped = challenge;
    ConfuseValue(wrapped, true, orv_server::ServerCipherRandom);
    EXPECT_EQ(wrapped.size(), 40u);
    EXPECT_EQ(UnconfuseValue(wrapped), challenge);
}

// The rows sit on both sides of each limit: 16 characters pass and 17 fail, a dash may end a nick
// but not begin it, and the prefix qorx is refused in either case while qor alone is allowed.
// Blanks, colons and bytes outside ASCII are refused.
TEST(LobbyLoginServerNicks, NickRule) {
    struct Case {
        const char* nick;
        bool valid;
    } cases[] = {{"alice", true},         {"Bob_the-2nd", true}, {"a", true},       {"sixteen_chars_ab", true},
                 {"seventeen_chars_a", false}, {"", false},      {"a b", false},    {"qorxCentral", false},
                 {"QORXanything", false},      {"qor", true},    {"al:ce", false},  {"\xc3\xa9t\xc3\xa9", false},
                 {"-alice", false},            {"a-", true}};
    for (const Case& c : cases) EXPECT_EQ(orv_server::IsValidLobbyNick(c.nick), c.valid) << c.nick;
}

// Runs the real server program as a child process for each test and talks to it through its ports.
// A derived fixture changes the registration limit by overriding RegisterSeconds, which works
// because SetUp runs after construction, when the virtual call reaches the override.
class LobbyLoginServer : public ::testing::Test {
protected:
    // Long enough for a login whose password check waits for a busy machine; connections
    // that stay silent are kept as long.
    virtual int RegisterSeconds() const { return 60; }
    // The keys are prepared in the test's own process as well, because Peer enciphers its side of
    // the login here.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
        data = std::make_unique<orv_test::TempFolder>("lobby_server");
        // Port 0 lets the system choose, so the real ports are asked for afterwards. The
        // one-second ping and three-second dead limit keep the keep-alive test short.
        server = std::make_unique<orv_test::ServerProcess>(std::vector<std::string>{
            "--port", "0", "--data", data->path().string(), "--seed", orv_test::SeedDir().string(),
            "--register-seconds", std::to_string(RegisterSeconds()), "--silent-seconds", "60", "--ping-seconds", "1",
            "--dead-seconds", "3"});
        ASSERT_GT(server->port(), 0) << server->output();
        lobby = server->PortOf("lobby");
        game = server->PortOf("game");
        ASSERT_GT(lobby, 0);
        ASSERT_GT(game, 0);
    }
    // Runs even when SetUp stopped early, hence the check for a server. Every test with this
    // fixture thus also demands a clean exit status and a log with neither the password nor any
    // login command in it.
    void TearDown() override {
        if (!server) return;
        EXPECT_EQ(server->Stop(), 0);
        const std::string& log = server->output();
        EXPECT_EQ(log.find(orv_test::DemoPassword()), std::string::npos) << log;
        for (const char* secret : {"PASS", "PONG", "NICK", "PING"}) EXPECT_EQ(log.find(secret), std::string::npos) << log;
    }

    // Declared before the server so that it is destroyed after it: the folder outlives the process
    // that uses it.
    std::unique_ptr<orv_test::TempFolder> data;
    std::unique_ptr<orv_test::ServerProcess> server;
    int lobby = -1, game = -1;
};

// The real name is the last part of the USER line, after " :", so further colons in it must not
// upset the login. The same account is used on both ports, one after the other; each round waits
// for the close before the next begins.
TEST_F(LobbyLoginServer, LoginOnBothListenersWithAColonInTheBillboard) {
    for (int port : {lobby, game}) {
        Peer peer(port);
        ASSERT_TRUE(peer.connected());
        peer.Login("alice", orv_test::DemoPassword(), "Duels: any time :)");
        EXPECT_NE(peer.ReadUntil(" 001 alice :").find(":orvalis 001 alice :"), std::string::npos) << peer.received();
        peer.Send("QUIT\n");
        peer.ReadUntil({});
        EXPECT_TRUE(peer.closed());
    }
}

// Peers that never log in, closed by a short registration limit.
class LobbyLoginServerShortLimit : public LobbyLoginServer {
protected:
    // Short, so that the silent peer's case ends soon; the other cases are closed for what they
    // send.
    int RegisterSeconds() const override { return 2; }
};

// Each row gets a new connection to the same server, so one peer's misbehaviour must not spoil the
// next row. The overlong NICK is followed by QUIT to show that only that line is lost: the quit is
// answered, and no 432 comes for the nick.
TEST_F(LobbyLoginServerShortLimit, MisbehavingPeers) {
    struct Case {
        const char* name;
        std::function<void(Peer&)> act;
        std::string expect;   // in the reply
        std::string absent;   // never in the reply
    } cases[] = {
        {"600-byte line is dropped",
         [](Peer& p) { p.Send("NICK " + std::string(600, 'a') + " :x\nQUIT\n"); }, "ERROR :Closing link (quit)", " 432 "},
        {"1 MB without a line end", [](Peer& p) { p.Send(std::string(1 << 20, 'x')); },
         "ERROR :Closing link (line too long)", ""},
        {"server's own nick", [](Peer& p) { p.Nick("qorxCentral"); }, ":orvalis 432 qorxCentral :", "PING"},
        {"nick with a blank", [](Peer& p) { p.Nick("a b"); }, ":orvalis 432 a :", "PING"},
        {"17-character nick", [](Peer& p) { p.Nick("abcdefghijklmnopq"); }, ":orvalis 432 abcdefghijklmnopq :", "PING"},
        {"bad PONG",
         [](Peer& p) {
             // The key must have arrived, or the close would not be about the PONG. A failed
             // ASSERT leaves only this lambda; the loop still checks the reply.
             ASSERT_EQ(p.Nick("alice").size(), 40u);
             p.Send("PONG :" + std::string(40, 'Q') + "\nPASS :x\nUSER alice@hostname 1020(x) 0 :x\n");
         },
         "ERROR :Closing link (bad registration)", " 001 "},
        {"PASS before PONG",
         [](Peer& p) {
             // NICK has been accepted by now, so what is wrong is the order: PASS comes where PONG
             // is due.
             ASSERT_EQ(p.Nick("alice").size(), 40u);
             p.Send("PASS :x\n");
         },
         "ERROR :Closing link (bad registration)", " 001 "},
        {"silent past the registration limit", [](Peer&) {}, ":orvalis 403 * :", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(lobby);
        ASSERT_TRUE(peer.connected());
        // When a nick is refused, Peer::Nick leaves the reply in the peer's buffer, so the
        // ReadUntil below still returns it.
        c.act(peer);
        // Over at the close; the window only bounds a server that never closes.
        const std::string reply = peer.ReadUntil({}, 30000);
        EXPECT_TRUE(peer.closed()) << reply;
        EXPECT_NE(reply.find(c.expect), std::string::npos) << reply;
        // An empty string is found at position 0 of any reply, so a row without a forbidden text
        // has to skip this check.
        if (!c.absent.empty()) {
            EXPECT_EQ(reply.find(c.absent), std::string::npos) << reply;
        }
    }
}

TEST_F(LobbyLoginServer, KeepAlivePingsAndClosesASilentPeer) {
    Peer peer(lobby);
    peer.Login("bob", orv_test::DemoPassword(), "");
    ASSERT_NE(peer.ReadUntil(" 001 bob :").find(" 001 bob :"), std::string::npos) << peer.received();
    // One colon, a number: answered, the connection lives on.
    std::string in = peer.ReadUntil("PING :", 30000);
    // Peer::Nick took the login's own PING out of the buffer, so this one is a keep-alive, and the
    // leading line break shows that it starts a line.
    ASSERT_NE(in.find("\nPING :"), std::string::npos) << in;
    peer.Send("PONG :1\n");
    // Then silence: after the dead limit the server closes.
    in = peer.ReadUntil({}, 30000);
    EXPECT_TRUE(peer.closed());
    EXPECT_NE(in.find("ERROR :Closing link (ping timeout)"), std::string::npos) << in;
}

// Logins under way from one address are limited, and the oldest that has not sent its
// password makes room for a new one: idle connections never lock their address out.
TEST_F(LobbyLoginServer, UnregisteredConnectionsPerAddressAreLimited) {
    // Held by pointer because a Peer closes its socket when destroyed; a copy would close it
    // twice.
    std::vector<std::unique_ptr<Peer>> idle;
    // Fills the address's allowance exactly, taking the number from the default limits, as the
    // server is started without an option for it.
    for (int i = 0; i < orv_server::LobbyLimits{}.maxUnregisteredPerAddress; ++i) {
        idle.push_back(std::make_unique<Peer>(lobby));
        ASSERT_TRUE(idle.back()->connected());
    }
    // Give the server time to take them all in.
    idle.back()->ReadUntil({}, 300);
    // One more than the limit: the first connection, the oldest, has to give way.
    Peer extra(lobby);
    const std::string reply = idle.front()->ReadUntil({}, 30000);
    EXPECT_TRUE(idle.front()->closed());
    EXPECT_NE(reply.find("room made for a new connection"), std::string::npos) << reply;
    // Nothing is awaited here; the short read only gives a close the time to show.
    extra.ReadUntil({}, 300);
    EXPECT_FALSE(extra.closed()) << extra.received();
    for (std::size_t i = 1; i < idle.size(); ++i) EXPECT_FALSE(idle[i]->closed()) << i;
}

// Needs no fixture, since the server must end by itself. The picture's path lies in the test's own
// folder, where nothing creates the file; the program must exit with 1, name the key picture and
// announce no port.
TEST(LobbyLoginServerStart, RefusesToStartWithoutTheKeyPicture) {
    orv_test::TempFolder data("lobby_nokey");
    std::string output;
    const int status = orv_test::ServerProcess::RunToEnd(
        {"--port", "0", "--lobby-port", "0", "--game-port", "0", "--data", data.path().string(), "--seed",
         orv_test::SeedDir().string(), "--key-picture", (data.path() / "missing.bmp").string()},
        output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("key picture"), std::string::npos) << output;
    EXPECT_EQ(output.find(" on 127.0.0.1 port"), std::string::npos) << output;
}

}  // namespace
