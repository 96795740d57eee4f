/*
 * Runs HttpRequest against real sockets on the loopback address and checks what open, readLine,
 * status and error report. A cpp-httplib server supplies normal, slow, stalled and cut-off
 * answers, and a bare listener supplies connections closed before any answer. Handlers run on
 * server threads while the test thread waits inside open or readLine, so what they share is
 * guarded by mutexes or atomics. Tests that use a stalling handler call release() once the client
 * has given up, so shutdown does not have to wait out the stall.
 */
#include <httplib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net_test_util.h"
#include "platform/net/http.h"

namespace plat::test {
namespace {

using namespace std::chrono_literals;

// A cpp-httplib server on 127.0.0.1 on its own thread. Handlers that stall
// wait on release() so that the test never waits for them to finish.
class LocalServer {
public:
    // Public so that a fixture can register its handlers, which it does before start().
    httplib::Server http;

    ~LocalServer() { stop(); }

    void start() {
        // The port is bound here, before the thread starts, so url() has its final value as soon
        // as start() returns.
        port_ = http.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { http.listen_after_bind(); });
        // Waits for the listening loop for up to 200 * 5 ms, one second, and stops as soon as it
        // runs.
        for (int i = 0; i < 200 && !http.is_running(); ++i) std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(http.is_running());
    }
    void stop() {
        // Stalled handlers must be let go first, because the join below waits until the server's
        // workers have finished.
        release();
        // Makes a second call, or a call on a server that was never started, do nothing more than
        // release().
        if (thread_.joinable()) {
            http.stop();
            thread_.join();
        }
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Stalls a handler until release() or the limit.
    void stall(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers a release() that came before the wait as well as spurious wake-ups.
        // Since released_ is never set back, later stalls return at once.
        cv_.wait_for(lock, limit, [this] { return released_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

private:
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

// A bare listener that drops the first connections without a word, then
// answers each later one with a fixed reply.
class DroppingServer {
public:
    explicit DroppingServer(int drops) : listener_(8), drops_(drops) {
        // Started in the constructor body, when all members, the counters included, are already
        // initialized.
        thread_ = std::thread([this] { run(); });
    }
    ~DroppingServer() {
        // The thread notices the flag after its current poll or connection, so the join is short
        // when no client is being served.
        stop_ = true;
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(listener_.port()) + "/config/servers"; }
    int connections() const { return connections_; }

private:
    void run() {
        while (!stop_) {
            pollfd p{listener_.fd(), POLLIN, 0};
            // The 20 ms limit is what lets the loop look at stop_ again while nobody connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listener_.fd(), nullptr, nullptr);
            if (fd < 0) continue;
            // Counted before the connection is answered or closed, so a client that has seen
            // either outcome finds it in connections().
            const int n = ++connections_;
            // With drops_ at 1 the first connection is closed unanswered and the second one gets
            // the reply.
            if (n > drops_) {
                char buf[4096];
                pollfd r{fd, POLLIN, 0};
                // The request is read before the reply goes out, since closing a socket with
                // unread data can reset the connection and cost the client the answer.
                if (::poll(&r, 1, 1000) > 0) (void)::recv(fd, buf, sizeof buf, 0);
                // Content-Length counts the 9 bytes of "www here\n"; the send leaves out the
                // terminating NUL of the array.
                const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nwww here\n";
                (void)::send(fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    RawListener listener_;
    int drops_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Collects lines until readLine returns something other than Line. The caller gets that final
// value through last, which is how a complete body is told from one that broke off.
std::vector<std::string> readAll(HttpRequest& r, HttpRequest::Read* last = nullptr) {
    std::vector<std::string> lines;
    std::string line;
    HttpRequest::Read got;
    while ((got = r.readLine(line)) == HttpRequest::Read::Line) lines.push_back(line);
    if (last) *last = got;
    return lines;
}

// No retries unless a test asks for them, so a failure shows after the first attempt.
HttpOptions quick(int connectMs = 2000, int receiveMs = 2000, int retries = 0) {
    HttpOptions o;
    o.connectTimeoutMs = connectMs;
    o.receiveTimeoutMs = receiveMs;
    o.retries = retries;
    o.userAgent = "Orvalis/1020";
    return o;
}

class HttpTest : public NetTest {
protected:
    LocalServer server;
    // Guards the two fields below, which a handler writes on a server thread and the test reads on
    // its own.
    std::mutex seenMutex;
    httplib::Headers seenHeaders;
    std::string seenQuery;

    void SetUp() override {
        NetTest::SetUp();
        server.http.Get("/config/servers", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(seenMutex);
                seenHeaders = req.headers;
                seenQuery = req.get_param_value("login");
            }
            // Mixes "\r\n" and "\n", contains an empty line and ends without a line break, so the
            // reader has to deliver four lines, the last one unterminated.
            res.set_content("www web.example:80\r\nlobby one.example:8061\n\nlobby two.example", "text/plain");
        });
        server.http.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/config/servers");
        });
        server.http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Longer than the receive time-outs used with this path (300 and 2000 ms), so the
            // client gives up first.
            server.stall(3s);
            res.set_content("late\n", "text/plain");
        });
        server.http.Get("/stalls-midway", [this](const httplib::Request&, httplib::Response& res) {
            // Announces 100 bytes but sends 6. The call at offset 0 delivers a full line; the next
            // one stalls and then returns false, which ends the connection.
            res.set_content_provider(100, "text/plain", [this](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write("first\n", 6);
                    return true;
                }
                server.stall(3s);
                return false;
            });
        });
        server.http.Get("/dropped", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;  // the connection goes mid-body
                // Eleven of the announced 100 bytes: two full lines and the start of a third.
                sink.write("one\ntwo\nthr", 11);
                return true;
            });
        });
        server.http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1000, 'b') + "\n", "text/plain");
        });
        server.start();
    }
};

TEST_F(HttpTest, ReadsTheBodyLineByLineWithStatusAndNoCache) {
    HttpRequest r;
    ASSERT_TRUE(r.open(server.url("/config/servers?login=ann&randSeed=7"), quick())) << r.error();
    EXPECT_EQ(r.status(), 200);
    EXPECT_TRUE(r.succeeded());
    HttpRequest::Read last;
    EXPECT_EQ(readAll(r, &last),
              (std::vector<std::string>{"www web.example:80", "lobby one.example:8061", "", "lobby two.example"}));
    EXPECT_EQ(last, HttpRequest::Read::End);
    std::string line;
    // The end is a lasting state: reading again gives End once more, not an error.
    EXPECT_EQ(r.readLine(line), HttpRequest::Read::End);
    EXPECT_TRUE(r.error().empty());

    std::lock_guard<std::mutex> lock(seenMutex);
    EXPECT_EQ(seenQuery, "ann");
    auto header = [&](const char* name) {
        auto it = seenHeaders.find(name);
        return it == seenHeaders.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(header("User-Agent"), "Orvalis/1020");
    EXPECT_EQ(header("Cache-Control"), "no-cache");
    EXPECT_EQ(header("Pragma"), "no-cache");
}

TEST_F(HttpTest, AnswersOtherThanSuccessComeBackWithTheirStatus) {
    struct Case {
        const char* path;
        long status;
    };
    const Case cases[] = {
        {"/missing", 404},
        {"/moved", 302},  // redirects are not followed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpRequest r;
        // An answer with any status counts as opened; only succeeded() separates a 200 from a 404
        // or 302.
        ASSERT_TRUE(r.open(server.url(c.path), quick())) << r.error();
        EXPECT_EQ(r.status(), c.status);
        EXPECT_FALSE(r.succeeded());
        HttpRequest::Read last;
        readAll(r, &last);
        EXPECT_EQ(last, HttpRequest::Read::End);
    }
}

TEST_F(HttpTest, SlowAnswerPastTheReceiveTimeOutFailsWhileTheLoopRuns) {
    TickWindow window(20);
    HttpRequest r;
    const auto start = std::chrono::steady_clock::now();
    // A retry is allowed here, but a receive time-out does not use it.
    EXPECT_FALSE(r.open(server.url("/slow"), quick(2000, 300, 1)));
    const auto took = elapsedMs(start);
    server.release();
    // The limit is 300 ms; the 10 ms below it allow for timer rounding.
    EXPECT_GE(took, 290);
    EXPECT_LT(took, 1500);  // a slow server is not asked again
    EXPECT_NE(r.error().find("no data"), std::string::npos) << r.error();
    // Timers must keep being served while open() blocks. At 20 ms, 300 ms has room for about 15
    // ticks, and 5 leaves slack for a busy machine.
    EXPECT_GE(window.ticks, 5);
    std::string line;
    EXPECT_EQ(r.readLine(line), HttpRequest::Read::Error);
}

TEST_F(HttpTest, BodyThatStallsMidwayEndsInAnError) {
    HttpRequest r;
    // Opening succeeds because status and headers arrive; the same receive time-out then applies
    // to the wait for the rest of the body.
    ASSERT_TRUE(r.open(server.url("/stalls-midway"), quick(2000, 300))) << r.error();
    const auto start = std::chrono::steady_clock::now();
    HttpRequest::Read last;
    EXPECT_EQ(readAll(r, &last), std::vector<std::string>{"first"});
    server.release();
    EXPECT_EQ(last, HttpRequest::Read::Error);
    EXPECT_LT(elapsedMs(start), 1500);
    EXPECT_NE(r.error().find("no data"), std::string::npos) << r.error();
}

TEST_F(HttpTest, DroppedConnectionMidBodyIsAnErrorNotAShortSuccess) {
    HttpRequest r;
    ASSERT_TRUE(r.open(server.url("/dropped"), quick())) << r.error();
    EXPECT_EQ(r.status(), 200);
    HttpRequest::Read last;
    // The complete lines come; the cut-off "thr" does not pass for a line.
    EXPECT_EQ(readAll(r, &last), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(last, HttpRequest::Read::Error);
    EXPECT_FALSE(r.error().empty());
}

TEST_F(HttpTest, BodyPastTheLimitFails) {
    HttpRequest r;
    HttpOptions o = quick();
    // The body has 1001 bytes without a line break before its end, so the limit is passed before a
    // line is complete and none is delivered.
    o.maxBodyBytes = 100;
    ASSERT_TRUE(r.open(server.url("/big"), o)) << r.error();
    HttpRequest::Read last;
    EXPECT_TRUE(readAll(r, &last).empty());
    EXPECT_EQ(last, HttpRequest::Read::Error);
    EXPECT_NE(r.error().find("longer than 100 bytes"), std::string::npos) << r.error();
}

TEST_F(HttpTest, RetriesAConnectionDroppedBeforeAnyAnswer) {
    struct Case {
        int drops;
        int retries;
        bool opens;
        int connections;
    };
    // A case makes one attempt plus one retry per drop, as far as retries allow: 3 drops with 3
    // retries need 4 connections, while 2 drops with 1 retry end after 2.
    const Case cases[] = {
        {0, 1, true, 1},
        {1, 1, true, 2},
        {2, 1, false, 2},
        {1, 0, false, 1},
        {3, 3, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("drops " + std::to_string(c.drops) + " retries " + std::to_string(c.retries));
        // A new server for each case, so that its connection count starts at zero.
        DroppingServer dropping(c.drops);
        HttpRequest r;
        EXPECT_EQ(r.open(dropping.url(), quick(2000, 2000, c.retries)), c.opens) << r.error();
        EXPECT_EQ(dropping.connections(), c.connections);
        if (c.opens) {
            EXPECT_EQ(readAll(r), std::vector<std::string>{"www here"});
        } else {
            EXPECT_FALSE(r.error().empty());
        }
    }
}

TEST_F(HttpTest, ConnectTimeOutIsRetried) {
    RawListener full(0);
    ASSERT_TRUE(full.fillQueue());
    HttpRequest r;
    const auto start = std::chrono::steady_clock::now();
    // Unlike a receive time-out, a connect time-out uses up a retry: two attempts of 250 ms make
    // about 500 ms, and the lower bound of 480 leaves room for rounding.
    EXPECT_FALSE(r.open("http://127.0.0.1:" + std::to_string(full.port()) + "/x", quick(250, 2000, 1)));
    const auto took = elapsedMs(start);
    EXPECT_GE(took, 480);  // two attempts
    EXPECT_LT(took, 2500);
    EXPECT_FALSE(r.error().empty());
}

TEST_F(HttpTest, RefusedConnectionIsAnErrorThatHidesTheQuery) {
    HttpRequest r;
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/config/Orvalis/coll?player=ann&pass=4711";
    EXPECT_FALSE(r.open(url, quick(2000, 2000, 2)));
    // The message names the path so the failing request can be recognized, but drops everything in
    // the query, where the login data is.
    EXPECT_NE(r.error().find("/config/Orvalis/coll"), std::string::npos) << r.error();
    EXPECT_EQ(r.error().find("4711"), std::string::npos) << r.error();
    EXPECT_EQ(r.error().find("player="), std::string::npos) << r.error();
    std::string line;
    EXPECT_EQ(r.readLine(line), HttpRequest::Read::Error);
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreFetched) {
    // Besides other schemes, an address without a scheme and an empty one are turned down, each
    // with an error text.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "127.0.0.1/x", ""}) {
        SCOPED_TRACE(url);
        HttpRequest r;
        EXPECT_FALSE(r.open(url, quick()));
        EXPECT_FALSE(r.error().empty());
    }
}

TEST_F(HttpTest, WorksUnderTheVirtualClock) {
    // The request has to finish although the clock is virtual, and must leave the clock mode as it
    // found it.
    setClockMode(ClockMode::Virtual);
    HttpRequest r;
    ASSERT_TRUE(r.open(server.url("/config/servers"), quick())) << r.error();
    EXPECT_EQ(readAll(r).size(), 4u);
    EXPECT_EQ(clockMode(), ClockMode::Virtual);
}

TEST_F(HttpTest, QuitWhileWaitingIsAnErrorNotAHang) {
    TickWindow window(500);
    // Fires while open() is still waiting for /slow, so the quit message arrives in the middle of
    // the request.
    window.setTimer(2, 50, [](std::uintptr_t) { postQuitMessage(0); });
    HttpRequest r;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(r.open(server.url("/slow"), quick(2000, 2000)));
    EXPECT_LT(elapsedMs(start), 1500);
    EXPECT_NE(r.error().find("interrupted"), std::string::npos) << r.error();
    // The request stops on the quit but does not swallow it, so the loop outside can still end the
    // program.
    EXPECT_TRUE(quitPending());
    server.release();
}

TEST_F(HttpTest, RequestDeletedByAHandlerWhileWaiting) {
    TickWindow window(500);
    auto* r = new HttpRequest;
    // Captures r by reference so that the pointer can be cleared. The delete runs inside
    // r->open(), which must therefore not touch its members after a handler has run without
    // knowing that the object still exists.
    window.setTimer(2, 50, [&](std::uintptr_t) {
        window.killTimer(2);
        delete r;
        r = nullptr;
    });
    EXPECT_FALSE(r->open(server.url("/slow"), quick(2000, 2000)));
    // Shows that the handler ran during the wait, and not that open() failed for some other
    // reason.
    EXPECT_EQ(r, nullptr);
    server.release();
}

}  // namespace
}  // namespace plat::test
