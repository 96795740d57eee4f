/*
 * Serves HTTP GET and HEAD requests on non-blocking sockets, driven by callbacks from one event
 * loop. Listen watches the listening socket, Accept turns a client into a Conn, and its socket
 * events arrive through OnEvents. Bytes go from ReadFrom through Parse and ParseRequest to
 * Dispatch, which hands the route's handler a reply function; that leads on to Send and FlushOut.
 * Connections sit in a map keyed by id, and callbacks carry the id and look it up again, since a
 * connection can be closed in between. One timer per connection covers whichever state it is in.
 */
#include "server/http_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orv_server {

namespace {

// A request line in the log shows this much of the path.
constexpr std::size_t kLoggedPathChars = 200;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The cast keeps bytes from 0x80 up out of the control range; as a signed char they would be
// negative and compare below 0x20.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// ASCII only and independent of the locale, so header names compare the same way on any system.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Whether the comma-separated header value holds `token` (case ignored).
bool HasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const auto comma = value.find(',');
        // Only the value is lowered, so `token` must be passed in lower case. For "Keep-Alive,
        // Close" the second item is trimmed and lowered to "close".
        if (Lower(Trim(value.substr(0, comma))) == token) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Content Too Large";
        case 431: return "Request Header Fields Too Large";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        // A handler may use a status not listed here; the status line still gets a phrase.
        default: return "Error";
    }
}

// An IPv4 client on an IPv6 socket shows up with a "::ffff:" prefix. Dropping those seven
// characters gives the client one spelling, which matters because this text is also the key of the
// per-address count. Other address families come out as "?".
std::string AddressText(const sockaddr_storage& sa) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (sa.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(sa).sin_addr, text, sizeof text);
    } else if (sa.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr, text, sizeof text);
        std::string_view v(text);
        if (v.rfind("::ffff:", 0) == 0 && v.find('.') != std::string_view::npos) return std::string(v.substr(7));
    }
    return text;
}

// One short answer written without waiting, for a connection that is refused at once.
constexpr std::string_view kBusyAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace

// Gives nullopt for a cut-off or non-hex escape and for a NUL byte, whether escaped or plain.
// "%41b" becomes "Ab"; "%4" fails because two digits must follow the percent sign.
std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Checked after decoding, so "%00" is caught too and no result can end early when used as
        // a C string.
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

// Splits on '&' and '=' before decoding, so an escaped separator stays part of its key or value.
// Pairs keep their order and duplicates are kept; a pair with an empty key or a bad escape is
// dropped without an error, and a key without '=' gets an empty value.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    auto decode = [](std::string_view s) {
        std::string plus(s);
        // Must come before the percent decoding: "1+2" becomes "1 2", while "%2B" still yields a
        // real plus sign.
        std::replace(plus.begin(), plus.end(), '+', ' ');
        return PercentDecode(plus);
    };
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        auto key = decode(pair.substr(0, eq));
        auto value = decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (key && value && !key->empty()) out.emplace_back(std::move(*key), std::move(*value));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

// Turns everything outside printable ASCII into \xNN, so a newline from a client becomes \x0a and
// cannot start a log line of its own. The backslash is escaped as well, which keeps a literal
// "\x0a" in the input distinguishable from an escaped newline.
std::string EscapeForLog(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string EscapeForLog(std::string_view text, std::size_t maxChars) {
    std::string out = EscapeForLog(text);
    if (out.size() <= maxChars) return out;
    // Cut before an escape, never inside one.
    std::size_t cut = maxChars;
    // An escape is four characters long. With a limit of 16 and a backslash at 14, 16 - 14 = 2 is
    // less than 4, so the cut moves back to 14; with the backslash at 12 the escape ends exactly
    // at the cut and stays.
    const std::size_t slash = out.rfind('\\', cut);
    if (slash != std::string::npos && cut - slash < 4) cut = slash;
    // The count is of the raw input, not of the escaped text, and this suffix comes on top of
    // maxChars.
    return out.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

// Parses the query anew on each call and returns the first match. A missing parameter and an empty
// one both give an empty string.
std::string HttpRequest::Param(std::string_view name) const {
    for (auto& [k, v] : ParseQuery(query))
        if (k == name) return v;
    return {};
}

// A request takes a connection from Idle through Reading and Handling to Writing, then back to
// Idle or on to Closing. A refused request skips Handling. The state decides what a timeout does,
// which connections may be shed for a new one, and whether a reply is still accepted.
enum class HttpServer::State {
    Idle,      // waiting for the first byte of a request
    Reading,   // a request has begun; its deadline runs
    Handling,  // a handler has the request
    Writing,   // the answer is being sent
    Closing,   // answer sent, close pending: the client's unread bytes are drained first
};

// Owned by m_conns through a shared_ptr. Code that may close the connection while still using it
// holds a second reference, as OnEvents, Arm's callback and the reply function do.
struct HttpServer::Conn {
    std::uint64_t id = 0;
    int fd = -1;
    std::string address, local;
    State state = State::Idle;
    std::string in, out;
    // How much of `out` the socket has taken; a partial send resumes from here.
    std::size_t outPos = 0;
    bool closeAfter = false;
    bool closed = false;
    // Answers completed with the connection kept open, compared with maxRequestsPerConnection.
    int served = 0;
    EventLoop::TimerId timer = 0;
    std::uint64_t idleOrder = 0;  // lower: idle for longer
    EventLoop::Clock::time_point begun{};  // the current request's first byte, or the opening
    bool headDone = false;                 // the current request's head is complete
};

HttpServer::HttpServer(EventLoop& loop, HttpLimits limits, LogSink log)
    : m_loop(loop), m_limits(limits), m_log(std::move(log)) {}

HttpServer::~HttpServer() { Close(); }

// Paths are matched whole against the decoded request path, without the query. Registering a path
// again replaces its handler.
void HttpServer::Route(std::string path, Handler handler) { m_routes[std::move(path)] = std::move(handler); }

// Returns the port actually bound, or -1 with `error` filled in. Port 0 lets the system choose
// one, which is why the result is read back with getsockname. An empty host means the wildcard
// address, and only the first address found is tried.
int HttpServer::Listen(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = gai_strerror(rc);
        return -1;
    }
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR only lets a restart bind past old connections in TIME_WAIT; without
    // SO_REUSEPORT a port another socket listens on is refused.
    const int yes = 1;
    const bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
                    bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0;
    // Saved at once, because the cleanup calls below may change errno before it is reported.
    const int why = errno;
    freeaddrinfo(found);
    if (!ok) {
        error = std::strerror(why);
        if (why == EADDRINUSE) error += " (is another server running on it?)";
        if (fd >= 0) close(fd);
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    m_listenFd = fd;
    m_loop.Watch(fd, POLLIN, [this](short) { Accept(); });
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

void HttpServer::Close() {
    if (m_listenFd >= 0) {
        m_loop.Unwatch(m_listenFd);
        close(m_listenFd);
        m_listenFd = -1;
    }
    m_loop.Cancel(m_acceptPause);
    // CloseConn erases from m_conns, so the ids are collected first instead of closing while
    // iterating over the map.
    std::vector<std::uint64_t> ids;
    for (auto& [id, c] : m_conns) ids.push_back(id);
    for (auto id : ids) CloseConn(id);
}

void HttpServer::Accept() {
    // A bounded batch, so a flood of connections cannot hold the loop from the others.
    for (int batch = 0; batch < 64; ++batch) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const int fd = accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: pause accepting for a moment instead of spinning.
                Note(std::string("cannot accept a connection: ") + std::strerror(errno));
                // The waiting connection keeps the listening socket readable, so polling it during
                // the pause would wake the loop again and again.
                m_loop.SetEvents(m_listenFd, 0);
                m_acceptPause = m_loop.After(std::chrono::milliseconds(100), [this] {
                    m_acceptPause = 0;
                    if (m_listenFd >= 0) m_loop.SetEvents(m_listenFd, POLLIN);
                });
            }
            return;  // EAGAIN: all taken; anything else concerns that one connection
        }
        std::string address = AddressText(peer);
        if (!MakeRoom(address)) {
            // One line a second at most: a flood must not become a flood of log lines.
            ++m_refusedUnlogged;
            // The count includes silent refusals: after a logged one, 40 more within the second
            // print nothing, and the next refusal after that second reports 41.
            const auto now = EventLoop::Clock::now();
            if (now - m_refusedLoggedAt >= std::chrono::seconds(1)) {
                Note(EscapeForLog(address) + " refused: too many connections (" + std::to_string(m_refusedUnlogged) +
                     " refused since the last line)");
                m_refusedUnlogged = 0;
                m_refusedLoggedAt = now;
            }
            // Best effort: the result is ignored, and the flags prevent both blocking and a
            // SIGPIPE if the client has already gone.
            [[maybe_unused]] auto n = send(fd, kBusyAnswer.data(), kBusyAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            close(fd);
            continue;
        }
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // answers are one write each
        sockaddr_storage self{};
        len = sizeof self;
        getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);

        auto conn = std::make_shared<Conn>();
        Conn& c = *conn;
        c.id = m_nextId++;
        c.fd = fd;
        c.address = std::move(address);
        c.local = AddressText(self);
        // Ids and idle marks come from the same counter, so a connection that has just opened and
        // one that has just finished a request can be compared by age.
        c.idleOrder = c.id;
        c.begun = EventLoop::Clock::now();
        // Paired with the decrement in CloseConn, which looks up the same string, so c.address
        // must not change while the connection lives.
        ++m_perAddress[c.address];
        m_conns.emplace(c.id, conn);
        // Captures the id, not the descriptor or the Conn: descriptor numbers are reused after a
        // close, ids are not.
        m_loop.Watch(fd, POLLIN, [this, id = c.id](short revents) { OnEvents(id, revents); });
        // A new connection gets the head deadline, not the longer-term idle timeout of one that
        // has already been served. If no byte arrives in time it is closed without an answer.
        Arm(c, HeadDeadline());
    }
}

// Decides whether a client may connect, closing at most one other connection per limit reached. At
// the per-address limit only an idle connection of the same address can give way. At the total
// limit an idle one from any address goes first, then the oldest incomplete request. Connections
// being handled, answered or drained are left alone.
bool HttpServer::MakeRoom(const std::string& address) {
    // A connection waiting idle gives way to a new one: idle ones are cheap to open and
    // must not shut others out.
    auto shedIdle = [this](const std::string* only) {
        std::vector<Conn*> idle;
        for (auto& [id, c] : m_conns)
            if (c->state == State::Idle && c->in.empty() && (!only || c->address == *only)) idle.push_back(c.get());
        // The lowest idleOrder has waited longest and is tried first.
        std::sort(idle.begin(), idle.end(), [](Conn* a, Conn* b) { return a->idleOrder < b->idleOrder; });
        for (Conn* c : idle) {
            // Bytes not read yet mean a request has begun: that one is not idle.
            char byte;
            // MSG_PEEK leaves the byte in the socket for ReadFrom. An ended stream or an empty
            // buffer does not count as input, so such a connection can be shed.
            if (recv(c->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) continue;
            CloseConn(c->id);
            return true;
        }
        return false;
    };
    auto it = m_perAddress.find(address);
    if (it != m_perAddress.end() && it->second >= m_limits.maxPerAddress && !shedIdle(&address)) return false;
    if (static_cast<int>(m_conns.size()) >= m_limits.maxConnections && !shedIdle(nullptr) && !ShedOldestIncomplete())
        return false;
    return true;
}

std::chrono::milliseconds HttpServer::HeadDeadline() const {
    // The smaller of the two, so the head alone never gets more time than the whole request is
    // allowed.
    return std::min(m_limits.headerTimeout, m_limits.requestTimeout);
}

// Slow requests from many addresses must not take every slot: the one that has been
// arriving longest is closed, so a new connection always gets in, and a request that
// arrives whole at once is never the oldest for long.
bool HttpServer::ShedOldestIncomplete() {
    Conn* oldest = nullptr;
    for (auto& [id, c] : m_conns) {
        const bool incomplete = c->state == State::Reading || (c->state == State::Idle && !c->in.empty());
        if (incomplete && (!oldest || c->begun < oldest->begun)) oldest = c.get();
    }
    if (!oldest) return false;
    constexpr std::string_view kTimeout =
        "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // Written straight to the socket because the slot is needed now, without the draining that
    // Send leads to. An incomplete request has no answer under way, so this text cannot land in
    // the middle of one.
    [[maybe_unused]] auto n = send(oldest->fd, kTimeout.data(), kTimeout.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ++m_shedUnlogged;
    const auto now = EventLoop::Clock::now();
    if (now - m_shedLoggedAt >= std::chrono::seconds(1)) {
        Note("every connection taken: closed the oldest incomplete request from " + EscapeForLog(oldest->address) +
             " (" + std::to_string(m_shedUnlogged) + " closed since the last line)");
        m_shedUnlogged = 0;
        m_shedLoggedAt = now;
    }
    // Drops the map's reference, so `oldest` must not be used after this; the log line above needs
    // its address first.
    CloseConn(oldest->id);
    return true;
}

// Replaces the connection's timer, so each new phase drops the deadline of the one before.
void HttpServer::Arm(Conn& c, std::chrono::milliseconds after) {
    m_loop.Cancel(c.timer);
    c.timer = m_loop.After(after, [this, id = c.id] {
        auto it = m_conns.find(id);
        if (it == m_conns.end()) return;
        // Fail can end in CloseConn, which erases the map entry; this reference keeps `c` valid
        // until the callback returns.
        const auto keep = it->second;
        Conn& c = *keep;
        c.timer = 0;
        // Only a client in the middle of a request is told about the timeout. An idle, writing or
        // draining connection is simply closed.
        if (c.state == State::Reading)
            Fail(c, 408);
        else
            CloseConn(id);
    });
}

void HttpServer::OnEvents(std::uint64_t id, short revents) {
    auto it = m_conns.find(id);
    if (it == m_conns.end()) return;
    const auto keep = it->second;
    Conn& c = *keep;
    if (revents & (POLLERR | POLLNVAL)) return CloseConn(id);
    if ((revents & POLLOUT) && c.state == State::Writing) return FlushOut(c);
    // Input is handled before a hang-up, since both can be reported together and the last bytes
    // may still be unread.
    if (revents & POLLIN) return ReadFrom(c);
    if (revents & POLLHUP) CloseConn(id);
}

void HttpServer::ReadFrom(Conn& c) {
    // Never more than one request's worth is held; the parser refuses what exceeds it.
    const std::size_t cap = m_limits.maxHeadBytes + m_limits.maxBodyBytes + 1;
    char buf[4096];
    for (;;) {
        if (c.state != State::Closing && c.in.size() >= cap) break;
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n == 0) return CloseConn(c.id);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            return CloseConn(c.id);
        }
        // Reads on until the socket is empty, so input after the final answer is discarded without
        // growing `in`.
        if (c.state == State::Closing) continue;  // drained and dropped
        c.in.append(buf, static_cast<std::size_t>(n));
    }
    if (c.state == State::Closing) return;
    // BeginReading moves the state to Reading, so the next line parses these same bytes.
    if (c.state == State::Idle && !c.in.empty()) BeginReading(c);
    if (c.state == State::Reading) Parse(c);
}

// Keeps no state between calls: it is given the whole buffer each time and starts over. Status 0
// means more bytes are needed, 200 a complete request, anything else the error to answer with.
// `consumed` tells the caller how much to drop from the front, which can be blank lines alone.
HeadResult ParseRequest(std::string_view in, const HttpLimits& limits, HttpRequest& req) {
    HeadResult r;
    auto fail = [&r](int status) {
        r.status = status;
        return r;
    };
    // Empty lines before a request are allowed (a client's stray CRLF after a body).
    const std::size_t lead = in.find_first_not_of("\r\n");
    if (lead == std::string_view::npos) {
        r.consumed = in.size();
        return r;
    }
    r.consumed = lead;
    in.remove_prefix(lead);

    // Find the end of the head, counting lines as they come so a flood is stopped early.
    std::vector<std::string_view> lines;
    std::size_t pos = 0, headEnd = std::string_view::npos;
    for (;;) {
        const std::size_t nl = in.find('\n', pos);
        // The newline that ends the head must lie within the first maxHeadBytes bytes. If it does
        // not, the size check after the loop answers 431 instead of waiting for more.
        if (nl == std::string_view::npos || nl >= limits.maxHeadBytes) break;
        std::string_view line = in.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = nl + 1;
        if (line.empty()) {
            headEnd = pos;
            break;
        }
        lines.push_back(line);
        if (static_cast<int>(lines.size()) > limits.maxHeaders + 1) return fail(431);
    }
    if (headEnd == std::string_view::npos) return in.size() >= limits.maxHeadBytes ? fail(431) : r;

    // Request line: METHOD SP target SP HTTP/1.x
    const std::string_view first = lines[0];
    // lines[0] exists, since leading line breaks were removed and the first line is therefore not
    // empty. Splitting at the first and last space puts extra spaces into the target, where they
    // are refused: "GET /a b HTTP/1.1" gives "/a b" and a 400.
    const auto sp1 = first.find(' '), sp2 = first.rfind(' ');
    if (sp1 == std::string_view::npos || sp1 == sp2) return fail(400);
    req = HttpRequest();
    req.method = std::string(first.substr(0, sp1));
    req.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
    const std::string_view version = first.substr(sp2 + 1);
    if (req.method.empty() || !std::all_of(req.method.begin(), req.method.end(), IsTokenChar)) return fail(400);
    if (req.target.empty() || req.target[0] != '/' ||
        std::any_of(req.target.begin(), req.target.end(), [](char ch) { return IsControl(ch) || ch == ' '; }))
        return fail(400);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return fail(version.rfind("HTTP/", 0) == 0 ? 505 : 400);

    std::optional<std::size_t> contentLength;
    r.keepAlive = version == "HTTP/1.1";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return fail(400);
        const std::string_view name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return fail(400);  // also a folded line
        const std::string_view value = Trim(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char ch) { return IsControl(ch) && ch != '\t'; }))
            return fail(400);
        std::string lname = Lower(name);
        if (lname == "content-length") {
            std::size_t n = 0;
            // Twelve digits at most, so the sum below cannot overflow a 64-bit size.
            if (value.empty() || value.size() > 12 ||
                !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                return fail(400);
            for (char ch : value) n = n * 10 + static_cast<std::size_t>(ch - '0');
            // Repeated lengths are accepted only if they agree; otherwise it would be unclear
            // where the next request starts.
            if (contentLength && *contentLength != n) return fail(400);
            contentLength = n;
        } else if (lname == "transfer-encoding") {
            // Bodies are measured by Content-Length alone. Ignoring this header would make the
            // encoded body look like the next request.
            return fail(501);
        } else if (lname == "connection") {
            if (HasToken(value, "close")) r.keepAlive = false;
        }
        req.headers.emplace_back(std::move(lname), std::string(value));
    }
    const std::size_t bodyBytes = contentLength.value_or(0);
    if (bodyBytes > limits.maxBodyBytes) return fail(413);
    if (in.size() < headEnd + bodyBytes) return r;  // the body is still coming (and ignored)

    const auto q = req.target.find('?');
    req.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    // The target is split at '?' before decoding, so "/a%3Fb" is the path "/a?b" with no query.
    // The query stays encoded for ParseQuery.
    auto path = PercentDecode(std::string_view(req.target).substr(0, q));
    if (!path) return fail(400);
    req.path = std::move(*path);
    r.consumed += headEnd + bodyBytes;
    r.status = 200;
    return r;
}

void HttpServer::BeginReading(Conn& c) {
    c.state = State::Reading;
    c.begun = EventLoop::Clock::now();
    c.headDone = false;
    Arm(c, HeadDeadline());
}

void HttpServer::Parse(Conn& c) {
    HttpRequest req;
    const HeadResult r = ParseRequest(c.in, m_limits, req);
    // The buffer is not trimmed here; Fail closes the connection after its answer, and FlushOut
    // then clears the input.
    if (r.status != 0 && r.status != 200) return Fail(c, r.status);
    // Must happen before Dispatch: a handler that replies at once leads back through FlushOut to
    // Parse, which would find the same request again.
    c.in.erase(0, r.consumed);
    if (r.status == 0) {  // more to come
        if (!c.headDone && (c.in.find("\n\r\n") != std::string::npos || c.in.find("\n\n") != std::string::npos)) {
            // The head is here; a body has the rest of the whole request's time.
            c.headDone = true;
            // Time already used counts against the request: with a 30 s limit and a head that took
            // 4 s, the body gets 26 s. The 1 ms floor keeps the delay positive when the time is
            // used up.
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(EventLoop::Clock::now() - c.begun);
            Arm(c, std::max(m_limits.requestTimeout - spent, std::chrono::milliseconds(1)));
        }
        return;
    }
    req.remoteAddr = c.address;
    req.localAddr = c.local;
    // With a limit of 100, the request that arrives after 99 served ones is the last, and its
    // answer says "close".
    c.closeAfter = !r.keepAlive || c.served + 1 >= m_limits.maxRequestsPerConnection;
    Dispatch(c, std::move(req));
}

void HttpServer::Dispatch(Conn& c, HttpRequest req) {
    c.state = State::Handling;
    // No deadline runs while the handler works; Send starts the next one.
    m_loop.Cancel(c.timer);
    c.timer = 0;
    m_loop.SetEvents(c.fd, 0);  // a hang-up is still reported

    const bool head = req.method == "HEAD";
    // The handler may call this at once or later. It is dropped if the connection has gone or is
    // not in Handling. It holds the server by pointer, so the server must outlive any handler that
    // still keeps it.
    auto reply = [this, id = c.id, head, method = req.method, path = req.path](HttpResponse res) {
        auto it = m_conns.find(id);
        if (it == m_conns.end() || it->second->state != State::Handling) return;
        const auto keep = it->second;
        Conn& conn = *keep;
        Log(conn, method, path, res.status);
        Send(conn, res, head, conn.closeAfter);
    };
    if (req.method != "GET" && !head) {
        c.closeAfter = true;  // a client of ours never asks this: do not keep it
        return reply({405, "text/plain", "Only GET and HEAD are served.\n"});
    }
    auto route = m_routes.find(req.path);
    if (route == m_routes.end()) return reply({404, "text/plain", "Not found.\n"});
    // Nothing may follow this call that relies on the state of `c`: a handler that replies at once
    // can already have closed the connection or moved it to its next request.
    route->second(req, std::move(reply));
}

// Builds head and body as one string so that a small answer can leave in one send. For HEAD,
// Content-Length still gives the body's size although the body is left out.
void HttpServer::Send(Conn& c, const HttpResponse& res, bool headOnly, bool close) {
    c.out = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
    if (res.status == 405) c.out += "Allow: GET, HEAD\r\n";
    c.out += "Content-Type: " + res.contentType + "\r\nContent-Length: " + std::to_string(res.body.size()) +
             "\r\nConnection: " + (close ? "close" : "keep-alive") + "\r\n\r\n";
    if (!headOnly) c.out += res.body;
    c.outPos = 0;
    c.closeAfter = close;
    c.state = State::Writing;
    // Covers sending the whole answer and is not extended by partial progress, so a client that
    // reads slowly cannot hold the slot indefinitely.
    Arm(c, m_limits.requestTimeout);
    FlushOut(c);
}

// Logs placeholders because the request may not have been parsed. It closes afterwards, since
// after a refused request the start of the next one is not known.
void HttpServer::Fail(Conn& c, int status) {
    Log(c, "-", "(refused request)", status);
    Send(c, {status, "text/plain", std::string(Reason(status)) + "\n"}, false, true);
}

void HttpServer::FlushOut(Conn& c) {
    while (c.outPos < c.out.size()) {
        const ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The rest waits in `out`: if 6000 of 10000 bytes were taken, the next POLLOUT
                // resumes at 6000.
                m_loop.SetEvents(c.fd, POLLOUT);
                return;
            }
            return CloseConn(c.id);
        }
        c.outPos += static_cast<std::size_t>(n);
    }
    c.out.clear();
    // Gives the buffer's memory back, so idle connections do not hold on to their last large
    // answer.
    c.out.shrink_to_fit();
    c.outPos = 0;
    if (c.closeAfter) {
        // Closing with unread input would reset the connection and could destroy the answer
        // before the client reads it: end our side, then drain for a short while.
        shutdown(c.fd, SHUT_WR);
        c.state = State::Closing;
        c.in.clear();
        m_loop.SetEvents(c.fd, POLLIN);
        Arm(c, std::min(m_limits.requestTimeout, std::chrono::milliseconds(2000)));
        return;
    }
    ++c.served;
    c.state = State::Idle;
    c.idleOrder = m_nextId++;
    m_loop.SetEvents(c.fd, POLLIN);
    Arm(c, m_limits.idleTimeout);
    // No new event need come for bytes already in `in`, so they are parsed here. With handlers
    // that reply at once this recurses through Dispatch and Send, and maxRequestsPerConnection
    // bounds the depth.
    if (!c.in.empty()) {  // a pipelined request is already here
        BeginReading(c);
        Parse(c);
    }
}

// The single place where a connection ends. An id that is already gone is ignored, so callers need
// not check first.
void HttpServer::CloseConn(std::uint64_t id) {
    auto it = m_conns.find(id);
    if (it == m_conns.end()) return;
    Conn& c = *it->second;
    // Unwatch comes before close, because the system can give the same descriptor number to the
    // next connection.
    m_loop.Unwatch(c.fd);
    m_loop.Cancel(c.timer);
    close(c.fd);
    c.fd = -1;
    c.closed = true;
    // Entries are removed at zero, so the map holds only addresses with open connections.
    if (auto a = m_perAddress.find(c.address); a != m_perAddress.end() && --a->second <= 0) m_perAddress.erase(a);
    m_conns.erase(it);  // callers up the stack hold their own reference
}

// One line per request, the path only: a query may carry a password digest. Whatever a
// client sends, the line stays short.
void HttpServer::Log(const Conn& c, std::string_view method, std::string_view path, int status) {
    Note(EscapeForLog(c.address) + " " + EscapeForLog(method, 16) + " " + EscapeForLog(path, kLoggedPathChars) + " -> " +
         std::to_string(status));
}

// Writes the line as it is, so callers escape client text beforehand. Without a log sink it goes
// to stderr.
void HttpServer::Note(const std::string& line) {
    if (m_log) m_log(line);
    else std::fprintf(stderr, "orvalis-server: %s\n", line.c_str());
}

}  // namespace orv_server
