/*
 * Exercises the event-loop sockets over loopback: connecting, receiving by lines, closing, queued
 * sends, error codes and the wait inside connect(). A listening socket accepts connections into
 * line-collecting clients, and the fixture holds one such server and one client. connectPair()
 * links the two and pumps until the server has its end. Handlers run from the loop, so a test acts
 * first and then pumps until a handler has recorded the effect. Error names and mappings are
 * checked apart from the fixture, as they need no connection.
 */
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "net_test_util.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"

namespace plat::test {
namespace {

// A client that reads like the lobby socket: up to 2048 bytes per
// notification, cut into lines at "\n"; it notes which notification
// delivered each line.
class LineClient : public Socket {
public:
    // Bytes after the last newline; a line cut between two notifications waits here for its rest.
    std::string pending;
    std::vector<std::string> lines;
    std::vector<int> lineCall;  // notification number per line
    int receiveCalls = 0;
    int closeCalls = 0;
    int closeCode = -1;
    // When false, onReceive() still counts the notification but leaves the bytes unread, so a test
    // can read them itself or let them pile up.
    bool readOnNotify = true;
    // Called as the last step of onClose(), because the hook may delete this object and no member
    // may be touched after that.
    std::function<void()> onCloseHook;

protected:
    // One receive() per notification: whatever does not fit into the buffer is left for the next
    // call, which is why receiveCalls tells how many reads the data took.
    void onReceive(int errorCode) override {
        EXPECT_EQ(errorCode, 0);
        ++receiveCalls;
        if (!readOnNotify) return;
        char buf[2048];
        long n = receive(buf, sizeof buf);
        // Must come before the cast below, where a result of -1 would turn into a huge length.
        if (n <= 0) return;
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        // With "PI" pending and "NG :abc\nLINE2\nLI" arriving, two passes store "PING :abc" and
        // "LINE2", both with the same call number, and "LI" stays pending.
        while ((nl = pending.find('\n')) != std::string::npos) {
            lines.push_back(pending.substr(0, nl));
            lineCall.push_back(receiveCalls);
            pending.erase(0, nl + 1);
        }
    }
    void onClose(int errorCode) override {
        ++closeCalls;
        closeCode = errorCode;
        if (onCloseHook) onCloseHook();
    }
};

// Accepts every connection into a LineClient.
class Server : public ListenSocket {
public:
    // In order of acceptance. The pointers keep a client at its address while the vector grows, so
    // the reference from connectPair() stays valid when a second connection comes in.
    std::vector<std::unique_ptr<LineClient>> peers;

protected:
    void onAccept(int) override {
        auto peer = std::make_unique<LineClient>();
        // The client is moved into the list after accept() has succeeded; on failure it is
        // destroyed on leaving the handler.
        if (accept(*peer)) peers.push_back(std::move(peer));
    }
};

// Small kernel buffers, so that the kernel surely cannot take a big send at once.
void shrinkKernelBuffers(Socket& s) {
    // Linux doubles the requested size, so a buffer holds about 128 KiB at most, far less than the
    // 4 MiB sent below.
    int size = 65536;
    ::setsockopt(s.nativeHandle(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(s.nativeHandle(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

class SocketTest : public NetTest {
protected:
    // The client is declared after the server and so is destroyed before it. Both outlive
    // TearDown(), whose pumping may still reach their handlers.
    Server server;
    LineClient client;

    void SetUp() override {
        NetTest::SetUp();
        ASSERT_TRUE(server.listen("127.0.0.1"));
        ASSERT_NE(server.port(), 0);
    }
    // Connects the client and waits for the server's side of it.
    LineClient& connectPair() {
        // The kernel completes the handshake on a listening socket by itself, so connect() can
        // return before onAccept() has run; hence the pump. A fatal assertion is not possible in a
        // function that returns a value, so at(0) throws if no peer came.
        EXPECT_TRUE(client.create());
        EXPECT_TRUE(client.connect("127.0.0.1", server.port(), 2000)) << socketErrorName(0);
        EXPECT_TRUE(pumpFor([&] { return !server.peers.empty(); }));
        return *server.peers.at(0);
    }
};

TEST(SocketErrorTest, NamesFollowTheClassicTable) {
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {10004, "WSAEINTR"},       {10009, "WSAEBADF"},          {10013, "WSAEACCES"},
        {10014, "WSAEFAULT"},      {10022, "WSAEINVAL"},         {10024, "WSAEMFILE"},
        {10035, "WSAEWOULDBLOCK"}, {10047, "WSAEAFNOSUPPORT"},   {10049, "WSAEADDRNOTAVAIL"},
        {10054, "WSAECONNRESET"},  {10060, "WSAETIMEDOUT"},      {10061, "WSAECONNREFUSED"},
        {10063, "WSAENAMETOOLONG"}, {10064, "WSAEHOSTDOWN"},     {10065, "WSAEHOSTUNREACH"},
        {10071, "WSAEREMOTE"},     {10091, "WSASYSNOTREADY"},    {10092, "WSAVERNOTSUPPORTED"},
        {10093, "WSANOTINITIALISED"}, {10101, "WSAEDISCON"},
        // Outside the table.
        {10000, "UNKNOWN"},        {10023, "UNKNOWN"},           {10072, "UNKNOWN"},
        {10090, "UNKNOWN"},        {10094, "UNKNOWN"},           {11001, "UNKNOWN"},
        {-1, "UNKNOWN"},
    };
    for (const Case& c : cases) EXPECT_STREQ(socketErrorName(c.code), c.name) << c.code;
    // The whole run 10035..10071 is named.
    for (int code = 10035; code <= 10071; ++code) EXPECT_STRNE(socketErrorName(code), "UNKNOWN") << code;

    // Code 0 asks for the name of the last socket error, so the result changes with
    // setLastSocketError(); with no error stored it is "UNKNOWN".
    setLastSocketError(10061);
    EXPECT_STREQ(socketErrorName(0), "WSAECONNREFUSED");
    setLastSocketError(0);
    EXPECT_STREQ(socketErrorName(0), "UNKNOWN");
}

TEST(SocketErrorTest, SystemErrorsMapToClassicCodes) {
    struct Case {
        int err;
        int code;
    };
    // Several system errors may share one code: EPIPE and ECONNRESET both mean that the connection
    // is gone and give 10054.
    const Case cases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},     {EHOSTUNREACH, 10065}, {EHOSTDOWN, 10064},
        {ENETUNREACH, 10051},  {EADDRNOTAVAIL, 10049}, {EAFNOSUPPORT, 10047}, {ENAMETOOLONG, 10063},
        {ECONNRESET, 10054},   {EPIPE, 10054},         {EAGAIN, 10035},       {EINPROGRESS, 10036},
        {EINTR, 10004},        {ENOTCONN, 10057},      {EISCONN, 10056},      {EMFILE, 10024},
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(socketErrorFromErrno(c.err), c.code) << c.err;
    // An errno with no classic equivalent is not passed off as one that has.
    const int odd = socketErrorFromErrno(ENOENT);
    EXPECT_STREQ(socketErrorName(odd), "UNKNOWN");

    // The second argument is an errno and counts for EAI_SYSTEM, by which the resolver says that
    // the real cause is there: ECONNREFUSED then gives ConnRefused.
    EXPECT_EQ(socketErrorFromResolver(EAI_NONAME, 0), sockerr::HostNotFound);
    EXPECT_EQ(socketErrorFromResolver(EAI_AGAIN, 0), sockerr::TryAgain);
    EXPECT_EQ(socketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), sockerr::ConnRefused);
}

TEST_F(SocketTest, ConnectsWithAddressesAndOptions) {
    LineClient& peer = connectPair();
    EXPECT_TRUE(client.isConnected());
    auto local = client.localAddress();
    auto remote = client.peerAddress();
    ASSERT_TRUE(local && remote);
    EXPECT_EQ(local->address, "127.0.0.1");
    EXPECT_EQ(remote->address, "127.0.0.1");
    EXPECT_EQ(remote->port, server.port());
    auto peerSeen = peer.peerAddress();
    ASSERT_TRUE(peerSeen);
    // Both ends must describe the same connection: the port the server sees is the client's local
    // one.
    EXPECT_EQ(peerSeen->port, local->port);

    ASSERT_TRUE(client.setLinger(false, 0));
    ASSERT_TRUE(client.setKeepAlive(true));
    int keep = 0;
    socklen_t len = sizeof keep;
    ::getsockopt(client.nativeHandle(), SOL_SOCKET, SO_KEEPALIVE, &keep, &len);
    EXPECT_EQ(keep, 1);
    // Starts with values other than the expected ones, so that a getsockopt() which fills nothing
    // in cannot pass.
    linger l{1, 9};
    len = sizeof l;
    ::getsockopt(client.nativeHandle(), SOL_SOCKET, SO_LINGER, &l, &len);
    EXPECT_EQ(l.l_onoff, 0);
}

TEST_F(SocketTest, OptionsSurviveAFailedConnect) {
    // A failed attempt spoils its descriptor; the next attempt runs on a
    // fresh one, which must carry the options set before.
    ASSERT_TRUE(client.create());
    ASSERT_TRUE(client.setKeepAlive(true));
    ASSERT_TRUE(client.setLinger(true, 7));
    EXPECT_FALSE(client.connect("127.0.0.1", closedPort(), 2000));
    ASSERT_TRUE(client.connect("localhost", server.port(), 2000)) << socketErrorName(0);
    // The options are read back from the kernel for the descriptor now in use, not from what the
    // object remembers.
    int keep = 0;
    socklen_t len = sizeof keep;
    ::getsockopt(client.nativeHandle(), SOL_SOCKET, SO_KEEPALIVE, &keep, &len);
    EXPECT_EQ(keep, 1);
    linger l{0, 0};
    len = sizeof l;
    ::getsockopt(client.nativeHandle(), SOL_SOCKET, SO_LINGER, &l, &len);
    EXPECT_EQ(l.l_onoff, 1);
    EXPECT_EQ(l.l_linger, 7);
}

TEST_F(SocketTest, LinesSplitAcrossReceivesAndSeveralInOne) {
    LineClient& peer = connectPair();
    ASSERT_EQ(peer.send("PI"), 2);
    // The wait keeps the two sends apart; without it TCP could deliver them together and no line
    // would be split. The wait for two lines below likewise puts the third into a later
    // notification.
    ASSERT_TRUE(pumpFor([&] { return client.pending == "PI"; }));
    ASSERT_EQ(peer.send("NG :abc\nLINE2\nLI"), 16);
    ASSERT_TRUE(pumpFor([&] { return client.lines.size() == 2; }));
    ASSERT_EQ(peer.send("NE3\n"), 4);
    ASSERT_TRUE(pumpFor([&] { return client.lines.size() == 3; }));

    EXPECT_EQ(client.lines, (std::vector<std::string>{"PING :abc", "LINE2", "LINE3"}));
    // The first two lines came in one notification, the third in a later one.
    EXPECT_EQ(client.lineCall[0], client.lineCall[1]);
    EXPECT_LT(client.lineCall[1], client.lineCall[2]);
    EXPECT_TRUE(client.pending.empty());
}

TEST_F(SocketTest, MoreThanOneReadIsToldAgainUntilDrained) {
    LineClient& peer = connectPair();
    // 5000 bytes take at least three reads, 2048 + 2048 + 904. The newline is the last byte, so
    // the line appears after the final read; if the remaining data were not announced again, the
    // wait would time out.
    std::string big(5000, 'x');
    big.back() = '\n';
    ASSERT_EQ(peer.send(big), 5000);
    ASSERT_TRUE(pumpFor([&] { return client.lines.size() == 1; }));
    EXPECT_EQ(client.lines[0].size(), 4999u);
    EXPECT_GE(client.receiveCalls, 3);  // 2048 bytes at a time
}

TEST_F(SocketTest, HandlerThatDoesNotReadIsNotToldInALoop) {
    LineClient& peer = connectPair();
    client.readOnNotify = false;
    ASSERT_EQ(peer.send("one\n"), 4);
    ASSERT_TRUE(pumpFor([&] { return client.receiveCalls == 1; }));
    // Bounded pumping: a socket that kept telling would keep the loop busy.
    for (int i = 0; i < 50; ++i) pumpOnce(2);
    EXPECT_EQ(client.receiveCalls, 1);
    // Reading arms the notification again; what remains is told once more.
    char c;
    // Takes one of the four bytes. The other three bring the second notification, which the
    // handler again leaves unread, so the count must then rest at 2.
    ASSERT_EQ(client.receive(&c, 1), 1);
    ASSERT_TRUE(pumpFor([&] { return client.receiveCalls >= 2; }));
    for (int i = 0; i < 20; ++i) pumpOnce(2);
    EXPECT_EQ(client.receiveCalls, 2);
    client.close();
}

TEST_F(SocketTest, PeerCloseArrivesAfterTheLastBytes) {
    LineClient& peer = connectPair();
    // The bytes and the close go out with no pumping between them, so both may be waiting when the
    // loop next looks. The line must be there by the time onClose() is seen.
    ASSERT_EQ(peer.send("BYE\n"), 4);
    peer.close();
    ASSERT_TRUE(pumpFor([&] { return client.closeCalls > 0; }));
    EXPECT_EQ(client.lines, std::vector<std::string>{"BYE"});
    EXPECT_EQ(client.closeCode, 0);
    // The condition cannot become true, so this pumps for the full 50 ms, in which a second close
    // notification would show up.
    pumpFor([] { return false; }, 50);
    EXPECT_EQ(client.closeCalls, 1);
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.send("late\n"), -1);
    EXPECT_EQ(lastSocketError(), sockerr::NotConn);
}

TEST_F(SocketTest, ResetArrivesWithItsCode) {
    LineClient& peer = connectPair();
    ASSERT_TRUE(peer.setLinger(true, 0));  // closing now resets the connection
    peer.close();
    ASSERT_TRUE(pumpFor([&] { return client.closeCalls > 0; }));
    // The reset has to come through onClose(): LineClient::onReceive() expects code 0 and would
    // fail the test if the error were told there.
    EXPECT_EQ(client.closeCode, sockerr::ConnReset);
}

TEST_F(SocketTest, ClosingOneselfNotifiesNothing) {
    LineClient& peer = connectPair();
    client.close();
    client.close();  // again is harmless
    // The peer's notification shows that the loop has run since the close, so one meant for the
    // client would have had its chance to arrive.
    ASSERT_TRUE(pumpFor([&] { return peer.closeCalls > 0; }));
    EXPECT_EQ(client.closeCalls, 0);
    EXPECT_FALSE(client.isCreated());
}

TEST_F(SocketTest, HandlerMayDeleteItsSocket) {
    LineClient& peer = connectPair();
    auto* doomed = new LineClient;
    ASSERT_TRUE(doomed->create());
    ASSERT_TRUE(doomed->connect("127.0.0.1", server.port(), 2000));
    // The fixture's client was accepted first, so peers[1] is the server's side of doomed.
    ASSERT_TRUE(pumpFor([&] { return server.peers.size() == 2; }));
    bool deleted = false;
    // Runs inside doomed's own onClose(), so control returns to the socket's dispatching code
    // after the object is gone; that code must not touch it any more.
    doomed->onCloseHook = [&] {
        deleted = true;  // before the delete, which takes this function with it
        delete doomed;
    };
    server.peers[1]->close();
    ASSERT_TRUE(pumpFor([&] { return deleted; }));
    // The loop goes on serving the other connection.
    ASSERT_EQ(peer.send("still\n"), 6);
    ASSERT_TRUE(pumpFor([&] { return client.lines.size() == 1; }));
}

TEST_F(SocketTest, SendAllQueuesWhatTheKernelDoesNotTake) {
    LineClient& peer = connectPair();
    shrinkKernelBuffers(client);
    shrinkKernelBuffers(peer);
    peer.readOnNotify = false;  // the peer does not read for now
    std::string data(4u << 20, '\0');
    // The repeating alphabet makes lost, doubled or swapped pieces visible, which a single fill
    // character would hide.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    const auto start = std::chrono::steady_clock::now();
    // The result counts the bytes accepted, those in the queue included, and not the bytes already
    // handed to the kernel.
    ASSERT_EQ(client.send(data), static_cast<long>(data.size()));
    EXPECT_LT(elapsedMs(start), 1000);  // nothing blocked
    EXPECT_GT(client.queuedSendBytes(), 0u);
    // A later send keeps its place behind the queue.
    ASSERT_EQ(client.send("END"), 3);

    // The peer reads here, not in its handler.
    std::string got;
    // Both ends live on this thread: pumping lets the client send from its queue while the
    // condition empties the peer's buffer. pumpFor() evaluates the condition once more at the end,
    // which does no harm as the total then stays the same.
    ASSERT_TRUE(pumpFor(
        [&] {
            char buf[65536];
            long n;
            while ((n = peer.receive(buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
            return got.size() == data.size() + 3;
        },
        10000));
    // Compared as a bool, since a failing EXPECT_EQ would print both 4 MiB strings.
    EXPECT_TRUE(got.compare(0, data.size(), data) == 0);
    EXPECT_EQ(got.substr(data.size()), "END");
    EXPECT_EQ(client.queuedSendBytes(), 0u);
}

TEST_F(SocketTest, SendRefusesPastTheQueueLimitWithoutQueuingAnything) {
    LineClient& peer = connectPair();
    shrinkKernelBuffers(client);
    shrinkKernelBuffers(peer);
    peer.readOnNotify = false;
    std::string chunk(Socket::kMaxQueuedSendBytes / 2, 'q');
    ASSERT_EQ(client.send(chunk), static_cast<long>(chunk.size()));
    const std::size_t before = client.queuedSendBytes();
    // The queue must not be empty here, or the kernel could take part of the next send directly.
    // Nothing is pumped between the sends, so it cannot drain either.
    ASSERT_GT(before, 0u);
    // Exactly one byte too many: with B bytes queued and a limit of L, B + (L - B + 1) = L + 1.
    // The send is refused as a whole, with no part of it queued.
    std::string tooMuch(Socket::kMaxQueuedSendBytes - before + 1, 'r');
    EXPECT_EQ(client.send(tooMuch), -1);
    EXPECT_EQ(lastSocketError(), sockerr::NoBufs);
    EXPECT_EQ(client.queuedSendBytes(), before);
}

TEST_F(SocketTest, CallsOutOfStateFailWithCodes) {
    // Walks through the states: before create() calls fail with NotSock, after it but without a
    // connection send() fails with NotConn, and a second create() is refused.
    LineClient idle;
    char c;
    EXPECT_EQ(idle.receive(&c, 1), -1);
    EXPECT_EQ(lastSocketError(), sockerr::NotSock);
    EXPECT_FALSE(idle.connect("127.0.0.1", server.port()));
    EXPECT_EQ(lastSocketError(), sockerr::NotSock);
    ASSERT_TRUE(idle.create());
    EXPECT_FALSE(idle.create());
    EXPECT_EQ(idle.send("x"), -1);
    EXPECT_EQ(lastSocketError(), sockerr::NotConn);
    EXPECT_FALSE(idle.localAddress() && idle.peerAddress());
}

TEST_F(SocketTest, RefusedConnectionGivesConnRefused) {
    ASSERT_TRUE(client.create());
    EXPECT_FALSE(client.connect("127.0.0.1", closedPort(), 2000));
    EXPECT_EQ(lastSocketError(), sockerr::ConnRefused);
    // Reads the last error through code 0, so it has to stand before the next connect().
    EXPECT_STREQ(socketErrorName(0), "WSAECONNREFUSED");
    EXPECT_FALSE(client.isConnected());
    // The same object connects once a server is there.
    EXPECT_TRUE(client.connect("127.0.0.1", server.port(), 2000));
}

TEST_F(SocketTest, ConnectTimesOutAndKeepsPumping) {
    // With its accept queue full the kernel leaves further attempts unanswered, so connect()
    // neither succeeds nor is refused. The listener must live as long as the attempt.
    RawListener full(0);
    ASSERT_TRUE(full.fillQueue());
    TickWindow window(20);
    bool posted = false;
    struct PostTarget : Window {
        bool* flag = nullptr;
        LResult onAppMessage(MsgId, WParam, LParam) override {
            *flag = true;
            return 0;
        }
    } target;
    CreateParams p;
    p.kind = WindowKind::Popup;
    p.rect = Rect::fromXywh(0, 0, 5, 5);
    ASSERT_TRUE(target.create(p));
    // Set before anything pumps, because the handler writes through the pointer without checking
    // it.
    target.flag = &posted;
    // Posted before connect() and not pumped here, so the wait inside connect() has to deliver it.
    ASSERT_TRUE(target.post(kFirstAppMessage + 7));

    ASSERT_TRUE(client.create());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.connect("127.0.0.1", full.port(), 300));
    const auto took = elapsedMs(start);
    EXPECT_EQ(lastSocketError(), sockerr::TimedOut);
    // elapsedMs() cuts to whole milliseconds, so a little less than 300 is accepted.
    EXPECT_GE(took, 290);
    EXPECT_LT(took, 2000);
    EXPECT_TRUE(posted);
    // About 15 ticks fit into 300 ms at 20 ms each; asking for 5 leaves room for a slow machine.
    EXPECT_GE(window.ticks, 5);
}

TEST_F(SocketTest, ConnectEndsWhenAHandlerClosesOrDeletesTheSocket) {
    RawListener full(0);
    ASSERT_TRUE(full.fillQueue());
    for (bool deleteIt : {false, true}) {
        SCOPED_TRACE(deleteIt ? "delete" : "close");
        auto* victim = new LineClient;
        ASSERT_TRUE(victim->create());
        TickWindow window(30);
        window.setTimer(2, 50, [&](std::uintptr_t) {
            // Stops the timer at its first tick, so the socket is closed or deleted once per
            // round.
            window.killTimer(2);
            if (deleteIt) {
                delete victim;
                victim = nullptr;
            } else {
                victim->close();
            }
        });
        const auto start = std::chrono::steady_clock::now();
        // In the delete round victim is set to null while connect() is still on the stack; the
        // call must return false without using the object. Should the timer have fired before the
        // call, the branch with true makes the check fail.
        EXPECT_FALSE(victim ? victim->connect("127.0.0.1", full.port(), 5000) : true);
        EXPECT_LT(elapsedMs(start), 2000);
        EXPECT_EQ(lastSocketError(), sockerr::Intr);
        EXPECT_EQ(victim == nullptr, deleteIt);
        // Frees the socket of the close round; in the delete round the pointer is null and this
        // does nothing.
        delete victim;
    }
}

TEST_F(SocketTest, QuitDuringConnectEndsTheWait) {
    RawListener full(0);
    ASSERT_TRUE(full.fillQueue());
    TickWindow window(500);
    window.setTimer(2, 50, [](std::uintptr_t) { postQuitMessage(3); });
    ASSERT_TRUE(client.create());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.connect("127.0.0.1", full.port(), 5000));
    EXPECT_LT(elapsedMs(start), 2000);
    EXPECT_EQ(lastSocketError(), sockerr::Intr);
    // connect() notices the quit but does not consume it. TearDown() does so through settle(),
    // which runs the message loop, so that the next test starts without it.
    EXPECT_TRUE(quitPending());  // left for the outer loop
}

TEST_F(SocketTest, ConnectWorksUnderTheVirtualClock) {
    setClockMode(ClockMode::Virtual);
    ASSERT_TRUE(client.create());
    // The connection depends on real network events, so connect() must finish although the clock
    // is virtual, and without switching the mode. TearDown() brings the real clock back.
    EXPECT_TRUE(client.connect("127.0.0.1", server.port(), 2000)) << socketErrorName(0);
    EXPECT_EQ(clockMode(), ClockMode::Virtual);
}

TEST(HostNameTest, IsTheMachinesNameWithinTheLimit) {
    char expected[256] = {};
    // One byte less than the zeroed array, so the name ends in a NUL even if it was cut.
    ASSERT_EQ(::gethostname(expected, sizeof expected - 1), 0);
    EXPECT_EQ(localHostName(), std::string(expected).substr(0, 100));
    EXPECT_EQ(localHostName(3), std::string(expected).substr(0, 3));
}

}  // namespace
}  // namespace plat::test
