#pragma once
// A small HTTP/1.1 server on the event loop, for the few GET pages the programs ask for.
// Every connection is bounded in memory and time: the head and the whole request must
// arrive before deadlines, an idle keep-alive is closed soon, the head is bounded in size and header
// count, and one address holds only so many connections. When every slot is taken, the
// request that has been arriving longest gives way to a new connection. No ranges, no chunked bodies, no
// upgrades: the programs need none of them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/event_loop.h"
#include "server/log_budget.h"

namespace orv_server {

struct HttpLimits {
    std::chrono::milliseconds requestTimeout{10000};  // whole request, and again the answer's sending
    // A request's head, from its first byte (a new connection's from its opening); the
    // programs send theirs in one piece, so only a slow or hostile client needs long.
    std::chrono::milliseconds headerTimeout{5000};
    std::chrono::milliseconds idleTimeout{5000};      // a kept-alive connection's wait for the next request
    int maxRequestsPerConnection = 100;
    std::size_t maxHeadBytes = 16 * 1024;  // request line and headers
    int maxHeaders = 64;
    std::size_t maxBodyBytes = 64 * 1024;
    int maxConnections = 512;
    int maxPerAddress = 64;  // players behind one address share it
};

struct HttpRequest {
    std::string method;
    std::string target;  // as sent
    std::string path;    // percent-decoded
    std::string query;   // after "?", as sent
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string remoteAddr;
    std::string localAddr;

    // The first query value of `name`, percent-decoded with "+" as a blank; empty when it
    // is missing or does not decode.
    std::string Param(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
};

// Decodes %XX escapes; "+" stays "+". Nothing for a broken escape or a NUL character.
std::optional<std::string> PercentDecode(std::string_view text);
// Splits "a=1&b=2" into decoded pairs; pairs that do not decode are left out.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query);
// The log form of outside text: control characters, backslash and bytes above 126 as \xNN.
std::string EscapeForLog(std::string_view text);
// The same, cut to about `maxChars` with the length of what was left out, so that no
// client's text makes a long line.
std::string EscapeForLog(std::string_view text, std::size_t maxChars);

struct HeadResult {
    int status = 0;            // 0: the request is not complete yet; 200: one request; else the refusal
    std::size_t consumed = 0;  // bytes of the input used (blank lines before a request, the request)
    bool keepAlive = false;
};
// Reads one request from the start of `in` into `req`; a body is skipped.
HeadResult ParseRequest(std::string_view in, const HttpLimits& limits, HttpRequest& req);

class HttpServer {
public:
    // Answers a request; call it once, on the loop's thread. Calling it after the
    // connection has gone does nothing.
    using Reply = std::function<void(HttpResponse)>;
    using Handler = std::function<void(const HttpRequest&, Reply)>;

    // Its log lines go to `log` (standard error without one).
    HttpServer(EventLoop& loop, HttpLimits limits, LogSink log = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // GET (and HEAD) of exactly `path` (decoded). Anything else is 404.
    void Route(std::string path, Handler handler);

    // Listens on `host` and `port` (0: any free port). The port, or -1 with the reason in
    // `error`; a port another program holds is refused, never shared.
    int Listen(const std::string& host, int port, std::string& error);
    // Closes the listener and every connection.
    void Close();

    std::size_t ConnectionCount() const { return m_conns.size(); }

private:
    struct Conn;
    enum class State;
    void Accept();
    bool MakeRoom(const std::string& address);
    bool ShedOldestIncomplete();
    std::chrono::milliseconds HeadDeadline() const;
    void OnEvents(std::uint64_t id, short revents);
    void ReadFrom(Conn& c);
    void BeginReading(Conn& c);
    void Parse(Conn& c);
    void Dispatch(Conn& c, HttpRequest req);
    void Send(Conn& c, const HttpResponse& res, bool headOnly, bool close);
    void Fail(Conn& c, int status);
    void FlushOut(Conn& c);
    void Arm(Conn& c, std::chrono::milliseconds after);
    void CloseConn(std::uint64_t id);
    void Log(const Conn& c, std::string_view method, std::string_view path, int status);
    void Note(const std::string& line);

    EventLoop& m_loop;
    HttpLimits m_limits;
    LogSink m_log;
    std::map<std::string, Handler, std::less<>> m_routes;
    int m_listenFd = -1;
    EventLoop::TimerId m_acceptPause = 0;
    std::uint64_t m_nextId = 1;
    // Shared so that whoever is working on a connection holds it alive past its closing.
    std::unordered_map<std::uint64_t, std::shared_ptr<Conn>> m_conns;
    std::unordered_map<std::string, int> m_perAddress;
    int m_refusedUnlogged = 0;
    int m_shedUnlogged = 0;
    EventLoop::Clock::time_point m_shedLoggedAt{};
    EventLoop::Clock::time_point m_refusedLoggedAt{};
};

}  // namespace orv_server
