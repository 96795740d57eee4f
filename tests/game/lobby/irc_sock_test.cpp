// The lobby socket: its numeric replies, its answers to a misbehaving server, and its login
// against the real server program on loopback.
#include "game/lobby/irc_sock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "common/cipher.h"
#include "common/log.h"
#include "game/lobby/game_dispatcher.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/sys/dirs.h"
#include "platform/ui/responder.h"
#include "tests/game/lobby/fake_line_server.h"
#include "tests/server/server_process.h"
#include "tests/support/test_util.h"

namespace {

namespace responder = plat::responder;

// Gives each suite a home folder of its own and each test a fresh headless display, empty box
// records, an open log and prepared cipher keys. The test framework runs the suite set-up once for
// each derived suite, so the shared home is made and removed for each in turn.
class LobbyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = std::make_unique<orv::test::TempDir>("lobby_home");
        homeEnv = std::make_unique<orv::test::ScopedEnv>("ORVALIS_HOME", home->path().c_str());
    }
    static void TearDownTestSuite() {
        // The environment variable is restored before the folder goes, so it does not point at a
        // removed folder.
        homeEnv.reset();
        home.reset();
    }
    void SetUp() override {
        // The tests wait on actual sockets and server processes, whose time a simulated clock
        // would not follow.
        plat::setClockMode(plat::ClockMode::Real);
        plat::headless::install({800, 600});
        responder::reset();
        QM_Misc::SetLogFolder(home->path());
        QM_Misc::OpenLog("lobby_log");
        QM_Misc::SetLogLevel(8);  // everything, traces included
        std::string error;
        // The login exchange depends on these keys. A fatal failure here keeps the test body from
        // running and reporting a misleading login error.
        ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
    }
    void TearDown() override {
        // Events still queued run now, and the records are cleared after them, so a late box is
        // not counted in the next test.
        plat::pumpPending();
        responder::reset();
    }
    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& r : responder::records()) texts.push_back(r.text);
        return texts;
    }
    static std::string ClientLog() {
        std::ifstream in(QM_Misc::GetLogName());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Runs the event loop until the condition holds or the time is up. The condition is asked once
    // more at the end, so a time-out gives false. With no condition it just lets the given time
    // pass and gives true.
    static bool PumpFor(const std::function<bool()>& done, int ms) {
        plat::pumpUntil(done, ms);
        return done ? done() : true;
    }

    static inline std::unique_ptr<orv::test::TempDir> home;
    static inline std::unique_ptr<orv::test::ScopedEnv> homeEnv;
};

// ---------------------------------------------------------------------------------------
// Numeric replies and PING lines handed to an unconnected socket.

class LobbyLoginNumerics : public LobbyTest {};

TEST_F(LobbyLoginNumerics, LineToStatusErrorTextAndBox) {
    struct Case {
        std::string line;
        // 1 when ParseLine dealt with the line itself, 0 when it is left for others. Channel
        // listings, notices and private messages give 0 and must leave status, error text and
        // boxes untouched.
        int consumed;
        int status;  // after the line, from registering (1)
        // Names in these texts come from the reply, not from the socket: the reply about bob
        // speaks of bob although the login is alice's. Codes with an error text and no box leave
        // it to Connect to tell the player.
        std::string errorText;
        // Just the first marker is cut from a message, so later colons stay: ":- Today:
        // tournament" is shown as " Today: tournament", with its leading blank.
        std::vector<std::string> boxes;
    } cases[] = {
        {":orvalis 001 alice :Welcome\n", 1, 0, "", {}},
        {":orvalis 372 alice :- Today: tournament\n", 1, 1, "", {" Today: tournament"}},
        {":orvalis 403 * :Registration time limit expired\n", 1, 5, "Error connecting: time limit expired.",
         {"Error connecting: time limit expired. Please exit and try again."}},
        {":orvalis 405 alice :No\n", 1, 1, "", {"Error connecting to area."}},
        {":orvalis 471 alice :No\n", 1, 1, "", {"Error connecting to area."}},
        {":orvalis 432 qorxCentral :Erroneous nickname\n", 1, 2, "qorxCentral is an invalid user name", {}},
        {":orvalis 433 * bob :Nickname is already in use\n", 1, 2,
         "User name bob is already in use.\n\nEither someone else is using this account, or, if you just experienced "
         "a crash, the server may not have noticed that you are gone; please wait a few minutes and try again, or "
         "reboot.",
         {}},
        {":orvalis 461 alice :Not enough parameters\n", 1, 1, "", {}},
        {":orvalis 464 alice :Password incorrect\n", 1, 3, QM_IRCSock::kIncorrectLoginText, {}},
        {":orvalis 468 alice :Bad\n", 1, 3, QM_IRCSock::kIncorrectLoginText, {}},
        // A login's refusal: said once, by Connect, as the reason it failed.
        {":orvalis 900 alice :Please update\n", 1, 2, "Please update", {}},
        {":orvalis 353 alice = #lobby :bob\n", 0, 1, "", {}},
        {":orvalis NOTICE alice :hello\n", 0, 1, "", {}},
        {":bob!b@h PRIVMSG alice :hi\n", 0, 1, "", {}},
        {"LIST\n", 0, 1, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        responder::reset();
        // The flag is shared by all sockets, so it is cleared for each case; otherwise an earlier
        // test could have used up the one showing.
        QM_IRCSock::MotdShown() = false;
        QM_IRCSock sock;
        // The status is set by hand, since the socket has no connection, to make the line count as
        // an answer during login.
        sock.ConnectStatus = QM_IRCSock::kRegistering;
        EXPECT_EQ(sock.ParseLine(c.line), c.consumed);
        EXPECT_EQ(sock.ConnectStatus, c.status);
        EXPECT_EQ(sock.GetErrorText(), c.errorText);
        EXPECT_EQ(BoxTexts(), c.boxes);
    }
    // A welcome after the status left 1 changes nothing; the message of the day shows once.
    QM_IRCSock late;
    // A late welcome is still consumed, but it must not bring a broken connection back to
    // registered.
    late.ConnectStatus = QM_IRCSock::kBroken;
    EXPECT_EQ(late.ParseLine(":orvalis 001 alice :Welcome\n"), 1);
    EXPECT_EQ(late.ConnectStatus, QM_IRCSock::kBroken);
    responder::reset();
    QM_IRCSock::MotdShown() = false;
    late.ParseLine(":orvalis 372 alice :- one\n");
    late.ParseLine(":orvalis 372 alice :- two\n");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{" one"});
    // Outside a login, 900 is a box of its own.
    responder::reset();
    QM_IRCSock registered;
    registered.ConnectStatus = QM_IRCSock::kRegistered;
    EXPECT_EQ(registered.ParseLine(":orvalis 900 alice :Please update\n"), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please update"});
}

// Everything after the command goes, the line end included, while a leading server prefix stays.
// The USER line passes unchanged, line end and all.
TEST_F(LobbyLoginNumerics, RedactedLogLines) {
    struct Case {
        std::string line, logged;
    } cases[] = {
        {"NICK alice :secretchallenge\n", "NICK <redacted>"},
        {"PASS :secret\n", "PASS <redacted>"},
        {"PONG :key\n", "PONG <redacted>"},
        {"PING :key\r\n", "PING <redacted>"},
        {":orvalis PING :key\n", ":orvalis PING <redacted>"},
        {"USER alice@hostname 1020(Linux-6.1) 0 :bill\n", "USER alice@hostname 1020(Linux-6.1) 0 :bill\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(QM_IRCSock::Redacted(c.line), c.logged);
}

// ---------------------------------------------------------------------------------------
// Servers that misbehave (tests/game/lobby/fake_line_server.h).

using orv_test::FakeServer;
using orv_test::ServerPing;

class LobbyLoginFakeServer : public LobbyTest {};

// The client sends a challenge with its NICK and goes on to PONG and PASS only after a PING that
// proves the server knows the keys. Each case spoils that proof in another way and checks what the
// server received.
TEST_F(LobbyLoginFakeServer, MisbehavingServersNeverGetThePassword) {
    struct Case {
        const char* name;
        // Gets the challenge the client sent and gives back the exact bytes to answer with, so a
        // case can build a right proof, a wrong one or none.
        std::function<std::string(const std::string&)> answer;
        int result;
        int status;
        std::string errorText;
    } cases[] = {
        {"wrong challenge", [](const std::string&) { return "PING :" + ServerPing("notyourchal") + "\n"; },
         QM_IRCSock::kConnectLoginFailed, QM_IRCSock::kFailed, QM_IRCSock::kIncompatibleText},
        {"200-character PING", [](const std::string&) { return "PING :" + std::string(200, 'A') + "\n"; },
         QM_IRCSock::kConnectLoginFailed, QM_IRCSock::kFailed, QM_IRCSock::kIncompatibleText},
        {"100 KB without a line end", [](const std::string&) { return std::string(100 * 1024, 'x'); },
         QM_IRCSock::kConnectLoginFailed, QM_IRCSock::kBroken, "Lost the connection to the server!"},
        {"PING with a prefix", [](const std::string& ch) { return ":fake PING :" + ServerPing(ch) + "\n"; },
         QM_IRCSock::kConnectUnreachable, QM_IRCSock::kClosedByClient, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder::reset();
        FakeServer fake(c.answer);
        QM_IRCSock sock;
        // The prefixed PING holds the right proof but is not accepted as the login's PING, so that
        // attempt ends as unreachable. The other three fail the login outright, and the endless
        // line breaks the connection instead of growing the buffer without limit.
        EXPECT_EQ(sock.Connect("alice", "alice", "", "sesame", "127.0.0.1", fake.port(), true, 2), c.result);
        EXPECT_EQ(sock.ConnectStatus, c.status);
        EXPECT_EQ(sock.GetErrorText(), c.errorText);
        sock.Close();
        const std::string received = fake.Received();
        // A reverse search limited to position 0 tests whether the text starts with NICK, so
        // nothing was sent ahead of the challenge.
        EXPECT_EQ(received.rfind("NICK alice :", 0), 0u) << received;
        EXPECT_EQ(received.find("PONG"), std::string::npos) << received;
        EXPECT_EQ(received.find("PASS"), std::string::npos) << received;
    }
    // The right answer from the same fake server does get PONG, PASS and USER, in order.
    // A keep-alive PING after the login is answered with its token, one colon, one line end.
    FakeServer good([](const std::string& ch) { return "PING :" + ServerPing(ch) + "\nPING :77\r\n"; });
    QM_IRCSock sock;
    // With the flag false, Connect returns 0 before the login is finished. The test therefore runs
    // the event loop until the 40-character session key exists.
    EXPECT_EQ(sock.Connect("alice", "alice", "", "sesame", "127.0.0.1", good.port(), false, 2), 0);
    EXPECT_TRUE(PumpFor([&] { return sock.GetSessionKey().size() == 40; }, 3000));
    // Leaves time for the answer to the second PING, which comes after the key is set.
    PumpFor(nullptr, 200);
    sock.Close();
    const std::string received = good.Received();
    // The leading line feed ties each match to the start of a line, so the words are not found
    // inside another one.
    const std::size_t pong = received.find("\nPONG :"), pass = received.find("\nPASS :"),
                      user = received.find("\nUSER alice@hostname 1020(Linux-");
    ASSERT_NE(pong, std::string::npos) << received;
    EXPECT_LT(pong, pass);
    EXPECT_LT(pass, user);
    EXPECT_NE(received.find(" : \n"), std::string::npos) << "an empty real name goes as one blank";
    // The token comes back alone, without the carriage return that followed it. QUIT comes
    // straight after, from Close, so no second answer was sent.
    EXPECT_NE(received.find("\nPONG :77\nQUIT\n"), std::string::npos) << received;
    EXPECT_EQ(ClientLog().find("sesame"), std::string::npos);
}

// The game channel's login carries no real name, whatever its caller hands over.
TEST_F(LobbyLoginFakeServer, TheGameServerLoginSendsNoRealName) {
    // The welcome follows the PING because the dispatcher's Connect is expected to succeed, which
    // needs a finished login.
    FakeServer game([](const std::string& ch) { return "PING :" + ServerPing(ch) + "\n:game 001 alice :Welcome\n"; });
    QM_IRC_Dispatcher dispatcher;
    ASSERT_TRUE(dispatcher.Connect("127.0.0.1", game.port(), "alice", "sesame", "#g1", "alice"));
    dispatcher.Close();
    const std::string received = game.Received();
    const std::size_t user = received.find("\nUSER alice@hostname ");
    ASSERT_NE(user, std::string::npos) << received;
    // The match begins at the preceding line feed, so the start moves one on and the length stops
    // before the next one. The line must then end in a colon and a single blank.
    const std::string line = received.substr(user + 1, received.find('\n', user + 1) - user - 1);
    EXPECT_EQ(line.substr(line.size() - 2), ": ") << line;
}

// A socket whose line hook closes or deletes it, as the lobby's PLAY line does.
class HookedSock : public QM_IRCSock {
public:
    std::vector<std::string> lines;
    bool deleteOnLine = false;
    // Counted on the class, because the object itself no longer exists when the test asks.
    static inline int destroyed = 0;
    ~HookedSock() override { ++destroyed; }

protected:
    void OnLine(const std::string& line) override {
        lines.push_back(line);
        // The hook runs inside the socket's own receive, so it uses SafeDelete, which puts the
        // deletion off until the receive has ended. A plain delete would leave the running method
        // on a dead object.
        if (deleteOnLine) SafeDelete();
        else Close();
    }
};

TEST_F(LobbyLoginFakeServer, BytesAfterAClosingLineDoNotReachTheNextConnection) {
    // The bytes after the PLAY line form an unfinished PING. If they stayed in the buffer, the
    // next server's first line would be joined to them and its proof would no longer match.
    const auto playThenJunk = [](const std::string& ch) {
        return "PING :" + ServerPing(ch) + "\n:bob!b@h PRIVMSG alice :PLAY\nPING :left-over-without-end";
    };
    FakeServer first(playThenJunk);
    HookedSock sock;
    ASSERT_EQ(sock.Connect("alice", "alice", "", "sesame", "127.0.0.1", first.port(), false, 2), 0);
    ASSERT_TRUE(PumpFor([&] { return !sock.lines.empty(); }, 3000));
    EXPECT_FALSE(sock.IsConnected());
    // Closing also drops the session key, so the key found after the second login is a new one.
    EXPECT_TRUE(sock.GetSessionKey().empty());
    // The same object logs in again: the new server's PING is read as it came.
    FakeServer second([](const std::string& ch) { return "PING :" + ServerPing(ch) + "\n"; });
    ASSERT_EQ(sock.Connect("alice", "alice", "", "sesame", "127.0.0.1", second.port(), false, 2), 0);
    EXPECT_TRUE(PumpFor([&] { return sock.GetSessionKey().size() == 40; }, 3000));
    // This server sends no welcome, so the login gets as far as its key and stays at registering.
    EXPECT_EQ(sock.ConnectStatus, QM_IRCSock::kRegistering);
    sock.Close();
    EXPECT_NE(second.Received().find("\nPASS :"), std::string::npos);
}

TEST_F(LobbyLoginFakeServer, DeletedByItsOwnLineHookAfterTheReceiveEnds) {
    FakeServer fake([](const std::string& ch) {
        return "PING :" + ServerPing(ch) + "\n:bob!b@h PRIVMSG alice :one\n:bob!b@h PRIVMSG alice :two\n";
    });
    // On the heap, because the socket deletes itself. The test must not use the pointer after the
    // event loop has run.
    auto* sock = new HookedSock;
    sock->deleteOnLine = true;
    // Other tests destroy sockets of this class as well, so the count starts again here.
    HookedSock::destroyed = 0;
    ASSERT_EQ(sock->Connect("alice", "alice", "", "sesame", "127.0.0.1", fake.port(), false, 2), 0);
    // Deleted once the receive that carried "one" ended; "two" was never handed on.
    EXPECT_TRUE(PumpFor([] { return HookedSock::destroyed == 1; }, 3000));
}

// ---------------------------------------------------------------------------------------
// Against the real server program.

// A loopback port where nothing listens.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return static_cast<int>(ntohs(a.sin_port));
}

class LobbyLoginRealServer : public LobbyTest {
protected:
    // The base set-up comes first, since the logins need its keys and log. Port 0 lets the server
    // choose free ports, which are then read from its output. The ping and silence limits are cut
    // to 1 and 3 seconds so that the keep-alive test stays short.
    void SetUp() override {
        LobbyTest::SetUp();
        data = std::make_unique<orv::test::TempDir>("lobby_server");
        server = std::make_unique<orv_test::ServerProcess>(std::vector<std::string>{
            "--port", "0", "--data", data->path().string(), "--seed", orv_test::SeedDir().string(),
            "--ping-seconds", "1", "--dead-seconds", "3", "--register-seconds", "20"});
        ASSERT_GT(server->port(), 0) << server->output();
        lobbyPort = server->PortOf("lobby");
        ASSERT_GT(lobbyPort, 0) << server->output();
    }
    void TearDown() override {
        // The set-up may have failed before there was a server, and the tear-down runs even then.
        if (server) {
            // The server is stopped before its output is searched, so what it writes while ending
            // is covered too. Its exit code must be 0.
            EXPECT_EQ(server->Stop(), 0);
            // Nothing secret in either log.
            const std::string password = orv_test::DemoPassword();
            for (const std::string& log : {server->output(), ClientLog()}) {
                EXPECT_EQ(log.find(password), std::string::npos);
                EXPECT_EQ(log.find("PASS :"), std::string::npos);
                EXPECT_EQ(log.find("PONG :"), std::string::npos);
                EXPECT_EQ(log.find("NICK alice :"), std::string::npos);
            }
        }
        // The server goes before its data folder, and the base tear-down comes last.
        server.reset();
        data.reset();
        LobbyTest::TearDown();
    }
    // Uses the name for both name arguments and waits for the login to finish, so the result is
    // the server's verdict and not just that of the connection.
    int Login(QM_IRCSock& sock, const std::string& name, const std::string& password, const std::string& realName = "") {
        return sock.Connect(name, name, realName, password, "127.0.0.1", lobbyPort, true, 20);
    }

    std::unique_ptr<orv::test::TempDir> data;
    std::unique_ptr<orv_test::ServerProcess> server;
    int lobbyPort = -1;
};

TEST_F(LobbyLoginRealServer, GoodLoginWithABillboardHoldingColons) {
    QM_IRCSock sock;
    // The real name is the last field of the USER line, where colons are part of the text. A
    // client or server that split at each of them would break this login.
    EXPECT_EQ(Login(sock, "alice", orv_test::DemoPassword(), "Duels: any time :)"), QM_IRCSock::kConnectOk);
    EXPECT_EQ(sock.ConnectStatus, QM_IRCSock::kRegistered);
    EXPECT_EQ(sock.GetSessionKey().size(), 40u);
    EXPECT_TRUE(BoxTexts().empty());
    sock.Close();
    EXPECT_EQ(sock.ConnectStatus, QM_IRCSock::kClosedByClient);
}

TEST_F(LobbyLoginRealServer, WrongPasswordAndUnknownAccountShowTheSameRefusal) {
    std::vector<std::vector<std::string>> boxes;
    // First a real account with a wrong password, then an unknown account with a password valid
    // elsewhere. Result, status, text and boxes must agree, so the player cannot tell which of the
    // two was wrong.
    for (const auto& [name, password] : {std::pair<std::string, std::string>{"alice", "not-the-password"},
                                         std::pair<std::string, std::string>{"nobody", orv_test::DemoPassword()}}) {
        responder::reset();
        QM_IRCSock sock;
        EXPECT_EQ(Login(sock, name, password), QM_IRCSock::kConnectLoginFailed) << name;
        EXPECT_EQ(sock.ConnectStatus, QM_IRCSock::kClosedByClient) << name;
        EXPECT_EQ(sock.GetErrorText(), QM_IRCSock::kIncorrectLoginText) << name;
        boxes.push_back(BoxTexts());
    }
    EXPECT_EQ(boxes[0], std::vector<std::string>{QM_IRCSock::kIncorrectLoginText});
    EXPECT_EQ(boxes[0], boxes[1]);
    EXPECT_EQ(server->output().find("not-the-password"), std::string::npos);
}

// After five failed passwords of an account from one address, that address is told to wait
// (the right password too); the owner elsewhere is not (see the server's hostile tests).
TEST_F(LobbyLoginRealServer, FiveFailedPasswordsMakeTheAddressWait) {
    // A new socket for each try shows that the count is kept by the server and not in the client.
    for (int i = 0; i < 5; ++i) {
        QM_IRCSock sock;
        EXPECT_EQ(Login(sock, "carol", "wrong" + std::to_string(i)), QM_IRCSock::kConnectLoginFailed);
    }
    // Drops the boxes of the five refusals, so that the one checked below belongs to the sixth
    // login.
    responder::reset();
    QM_IRCSock sock;
    EXPECT_EQ(Login(sock, "carol", orv_test::DemoPassword()), QM_IRCSock::kConnectLoginFailed);
    EXPECT_EQ(sock.ConnectStatus, QM_IRCSock::kFailed);
    // The waiting time that follows varies, so just the beginning is compared.
    EXPECT_EQ(sock.GetErrorText().rfind("Too many attempts, wait ", 0), 0u) << sock.GetErrorText();
    // One box with the server's words; the closed connection asks no further question.
    PumpFor(nullptr, 300);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Connection to server failed: " + sock.GetErrorText()});
    QM_IRCSock other;
    // The wait belongs to the account and address together: bob logs in from the same address
    // straight away.
    EXPECT_EQ(Login(other, "bob", orv_test::DemoPassword()), QM_IRCSock::kConnectOk) << "other accounts go on";
}

TEST_F(LobbyLoginRealServer, SecondLoginOfAnAccountIsInUse) {
    QM_IRCSock first;
    ASSERT_EQ(Login(first, "bob", orv_test::DemoPassword()), QM_IRCSock::kConnectOk);
    QM_IRCSock second;
    // Another spelling of the same account still counts as in use, and the reply repeats the name
    // as it was typed. The first login must survive the attempt.
    EXPECT_EQ(Login(second, "BOB", orv_test::DemoPassword()), QM_IRCSock::kConnectLoginFailed);
    EXPECT_EQ(second.ConnectStatus, QM_IRCSock::kFailed);
    EXPECT_EQ(second.GetErrorText().rfind("User name BOB is already in use.", 0), 0u) << second.GetErrorText();
    // The refusal is one box; the closed connection asks no further question.
    PumpFor(nullptr, 300);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Connection to server failed: " + second.GetErrorText()});
    EXPECT_EQ(first.ConnectStatus, QM_IRCSock::kRegistered);
}

TEST_F(LobbyLoginRealServer, KeepAliveHoldsTheConnectionPastTheSilenceLimit) {
    QM_IRCSock sock;
    ASSERT_EQ(Login(sock, "alice", orv_test::DemoPassword()), QM_IRCSock::kConnectOk);
    // The server pings after 1 s of silence and drops after 3 s: 5 s later it still stands.
    PumpFor(nullptr, 5000);
    EXPECT_EQ(sock.ConnectStatus, QM_IRCSock::kRegistered);
    EXPECT_TRUE(sock.IsConnected());
    // Shows that a ping did arrive, so the connection did not simply last without one.
    EXPECT_NE(ClientLog().find("ParseLine: PING <redacted>"), std::string::npos);
    EXPECT_EQ(server->output().find("ping timeout"), std::string::npos) << server->output();
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(LobbyLoginRealServer, AClientWithoutTheKeysFailsAsIncompatible) {
    // Without the keys the client cannot check the server's proof, so it fails with the same text
    // as against a server that gives a wrong one.
    Cipher::ResetKeysForTest();
    QM_IRCSock sock;
    EXPECT_EQ(Login(sock, "alice", orv_test::DemoPassword()), QM_IRCSock::kConnectLoginFailed);
    EXPECT_EQ(sock.GetErrorText(), QM_IRCSock::kIncompatibleText);
    std::string error;
    // The keys are shared by the whole process and are put back here.
    EXPECT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error));
}

TEST_F(LobbyLoginRealServer, PasswordsTheLoginCannotCarryAreRefusedBeforeConnecting) {
    // One password is too long, one holds bytes outside ASCII and one is empty. The player sees
    // the ordinary text for a wrong login, and the status kRefused tells that no connection was
    // tried.
    for (const std::string& password : {std::string(27, 'p'), std::string("caf\xc3\xa9"), std::string()}) {
        responder::reset();
        QM_IRCSock sock;
        // Nothing listens there: a try to connect would give 2.
        EXPECT_EQ(sock.Connect("alice", "alice", "", password, "127.0.0.1", ClosedPort(), true, 5),
                  QM_IRCSock::kConnectLoginFailed);
        EXPECT_EQ(sock.ConnectStatus, QM_IRCSock::kRefused);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{QM_IRCSock::kIncorrectLoginText});
    }
}

TEST_F(LobbyLoginRealServer, UnreachableServerReturnsTwoSoOthersAreTried) {
    QM_IRCSock sock;
    // Two ways of not reaching a server: a port that refuses, and a name under a reserved ending
    // that does not resolve. Both give the same result, and the socket can be used again after the
    // first failure.
    EXPECT_EQ(sock.Connect("alice", "alice", "", "x", "127.0.0.1", ClosedPort(), true, 5),
              QM_IRCSock::kConnectUnreachable);
    EXPECT_EQ(sock.Connect("alice", "alice", "", "x", "no-such-host.invalid", 8061, true, 5),
              QM_IRCSock::kConnectUnreachable);
}

}  // namespace
