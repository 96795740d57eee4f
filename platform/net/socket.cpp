/*
 * Non-blocking TCP sockets driven by the event loop. Socket keeps its progress in state_, and
 * updateWatch() turns that into the poll events the loop watches; onEvents() then finishes a
 * connect, flushes queued bytes or reports data and the end of the connection. connect() looks
 * blocking but pumps the loop, first in resolve() and then in connectOne(), while ListenSocket
 * hands accepted descriptors to Socket::adopt(). The object may be closed or deleted during a
 * wait, so waits test a copy of alive_ and compare connectSerial_. Failing calls leave their code
 * in the last socket error.
 */
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <list>
#include <vector>

#include "platform/core/clock.h"
#include "platform/net/net_wait.h"

namespace plat {
namespace {

void failWith(int code) { setLastSocketError(code); }
// Reads errno, so it must come before any other call that could change it.
void failWithErrno() { setLastSocketError(socketErrorFromErrno(errno)); }

// A copy of one address, independent of the addrinfo list it came from, which can then be freed.
struct Endpoint {
    sockaddr_storage addr{};
    socklen_t length = 0;
    int family = 0;
};

void collect(const addrinfo* list, std::vector<Endpoint>& out) {
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
        if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Endpoint e;
        std::memcpy(&e.addr, ai->ai_addr, ai->ai_addrlen);
        e.length = ai->ai_addrlen;
        e.family = ai->ai_family;
        out.push_back(e);
    }
}

// A name lookup running in the resolver's own helper. One that outlived its
// wait and could not be cancelled still writes into its record, so the
// record is parked here until the lookup has finished.
struct Lookup {
    // request points to host, service and hints, so they must outlive the lookup and stay where
    // they are; the record is handed on by unique_ptr and does not itself move.
    std::string host;
    std::string service;
    addrinfo hints{};
    gaicb request{};
};

std::list<std::unique_ptr<Lookup>>& parkedLookups() {
    static std::list<std::unique_ptr<Lookup>> parked;
    return parked;
}

// Takes over the record and frees it when the resolver is done with it or lets itself be
// cancelled. Otherwise it is parked, because freeing it would let the resolver write into released
// memory.
void releaseLookup(std::unique_ptr<Lookup> lookup) {
    int state = gai_error(&lookup->request);
    if (state == EAI_INPROGRESS) {
        state = gai_cancel(&lookup->request);
        if (state == EAI_NOTCANCELED) {
            parkedLookups().push_back(std::move(lookup));
            return;
        }
    }
    if (lookup->request.ar_result) freeaddrinfo(lookup->request.ar_result);
}

void reapParkedLookups() {
    auto& parked = parkedLookups();
    for (auto it = parked.begin(); it != parked.end();) {
        if (gai_error(&(*it)->request) == EAI_INPROGRESS) {
            ++it;
            continue;
        }
        if ((*it)->request.ar_result) freeaddrinfo((*it)->request.ar_result);
        it = parked.erase(it);
    }
}

// Resolves host and port into endpoints. Numeric addresses resolve at once;
// names are looked up while the loop keeps pumping, until the deadline.
bool resolve(const std::string& host, std::uint16_t port, std::int64_t deadline, const std::shared_ptr<bool>& alive,
             std::vector<Endpoint>& out) {
    reapParkedLookups();
    if (host.empty()) {
        failWith(sockerr::HostNotFound);
        return false;
    }
    if (host.size() > 255) {
        failWith(sockerr::NameTooLong);
        return false;
    }
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST keeps this call from asking a name server, so it does not hold up the loop;
    // EAI_NONAME then means that host is a name and needs the lookup below.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    int r = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (r == 0) {
        collect(list, out);
        freeaddrinfo(list);
        if (out.empty()) failWith(sockerr::AfNoSupport);
        return !out.empty();
    }
    if (r != EAI_NONAME) {
        failWith(socketErrorFromResolver(r, errno));
        return false;
    }

    auto lookup = std::make_unique<Lookup>();
    lookup->host = host;
    lookup->service = service;
    lookup->hints.ai_family = AF_UNSPEC;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->hints.ai_flags = AI_NUMERICSERV;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_service = lookup->service.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* requests[1] = {&lookup->request};
    r = getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr);
    if (r != 0) {
        failWith(socketErrorFromResolver(r, errno));
        return false;
    }
    // Nothing wakes the loop when the lookup ends, so it is polled in short slices.
    constexpr std::int64_t kSliceMs = 10;
    Lookup* pending = lookup.get();
    auto finished = [&] { return !*alive || gai_error(&pending->request) != EAI_INPROGRESS; };
    for (;;) {
        if (finished()) break;
        const std::int64_t left = deadline - nowMs();
        if (left <= 0) break;
        if (netdetail::pumpWhileWaiting(finished, std::min(left, kSliceMs)) == PumpResult::Quit) break;
    }
    if (!*alive) {
        releaseLookup(std::move(lookup));
        failWith(sockerr::Intr);
        return false;
    }
    r = gai_error(&lookup->request);
    // Still running means that the deadline passed or a quit came; the two get different codes.
    if (r == EAI_INPROGRESS) {
        const bool quit = quitPending();
        releaseLookup(std::move(lookup));
        failWith(quit ? sockerr::Intr : sockerr::TimedOut);
        return false;
    }
    if (r != 0) {
        // Saved first, because freeing the lookup may change errno, which matters when the
        // resolver reports a system error.
        const int err = errno;
        releaseLookup(std::move(lookup));
        failWith(socketErrorFromResolver(r, err));
        return false;
    }
    collect(lookup->request.ar_result, out);
    releaseLookup(std::move(lookup));
    if (out.empty()) failWith(sockerr::NoData);
    return !out.empty();
}

std::optional<SocketAddress> formatAddress(const sockaddr_storage& ss) {
    char text[INET6_ADDRSTRLEN] = {};
    SocketAddress a;
    if (ss.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(ss);
        if (!inet_ntop(AF_INET, &in.sin_addr, text, sizeof text)) return std::nullopt;
        a.port = ntohs(in.sin_port);
    } else if (ss.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(ss);
        // An IPv4 address mapped into IPv6 is written as plain IPv4: it sits in the last four of
        // the 16 bytes, from index 12.
        if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
            if (!inet_ntop(AF_INET, &in6.sin6_addr.s6_addr[12], text, sizeof text)) return std::nullopt;
        } else if (!inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text)) {
            return std::nullopt;
        }
        a.port = ntohs(in6.sin6_port);
    } else {
        failWith(sockerr::AfNoSupport);
        return std::nullopt;
    }
    a.address = text;
    return a;
}

template <class GetName>
std::optional<SocketAddress> readAddress(int fd, GetName get) {
    if (fd < 0) {
        failWith(sockerr::NotSock);
        return std::nullopt;
    }
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (get(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
        failWithErrno();
        return std::nullopt;
    }
    return formatAddress(ss);
}

}  // namespace

// ---------------------------------------------------------------- Socket

Socket::Socket() : alive_(std::make_shared<bool>(true)) {}

// Drops queued bytes without the last try that close() makes. alive_ falls first, for callbacks
// and waits still on the stack.
Socket::~Socket() {
    *alive_ = false;
    releaseDescriptor();
}

// Starts as IPv4; connectOne opens a new descriptor if the address turns out to be IPv6.
bool Socket::create() {
    if (fd_ >= 0) {
        failWith(sockerr::Inval);
        return false;
    }
    return openDescriptor(AF_INET);
}

// Also used in the middle of connect(), so the stored options are applied again to each new
// descriptor. Releasing an old one raises connectSerial_, so connectOne has to take its serial
// after this call.
bool Socket::openDescriptor(int family) {
    if (fd_ >= 0) releaseDescriptor();
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        failWithErrno();
        return false;
    }
    fd_ = fd;
    family_ = family;
    used_ = false;
    state_ = State::Idle;
    applyOptions();
    return true;
}

void Socket::releaseDescriptor() {
    // The watch goes before the descriptor is closed: the system may give the same number to the
    // next file opened, and the loop would then watch that one.
    if (watch_) unwatchFd(watch_);
    watch_ = 0;
    watchEvents_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    family_ = 0;
    used_ = false;
    state_ = State::Idle;
    readArmed_ = false;
    connectReady_ = false;
    // Tells a connect() still waiting further up the stack that its descriptor is gone.
    ++connectSerial_;
    sendQueue_.clear();
    sendPos_ = 0;
}

bool Socket::applyOptions() {
    bool ok = true;
    if (linger_) {
        linger l{};
        l.l_onoff = linger_->first ? 1 : 0;
        l.l_linger = linger_->second;
        if (::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) {
            failWithErrno();
            ok = false;
        }
    }
    if (keepAlive_) {
        int on = *keepAlive_ ? 1 : 0;
        if (::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
            failWithErrno();
            ok = false;
        }
    }
    return ok;
}

bool Socket::setLinger(bool on, int seconds) {
    if (fd_ < 0) {
        failWith(sockerr::NotSock);
        return false;
    }
    if (seconds < 0 || seconds > 65535) {
        failWith(sockerr::Inval);
        return false;
    }
    linger_ = std::make_pair(on, seconds);
    return applyOptions();
}

bool Socket::setKeepAlive(bool on) {
    if (fd_ < 0) {
        failWith(sockerr::NotSock);
        return false;
    }
    keepAlive_ = on;
    return applyOptions();
}

bool Socket::connect(const std::string& host, std::uint16_t port, int timeoutMs) {
    if (fd_ < 0) {
        failWith(sockerr::NotSock);
        return false;
    }
    if (state_ == State::Connecting) {
        failWith(sockerr::Already);
        return false;
    }
    if (state_ == State::Connected) {
        failWith(sockerr::IsConn);
        return false;
    }
    if (timeoutMs < 0) timeoutMs = 0;
    // One deadline covers the name lookup and all addresses together: with 5000 ms and 2000 spent
    // on the lookup, 3000 remain for connecting.
    const std::int64_t deadline = nowMs() + timeoutMs;
    const auto alive = alive_;
    const std::uint64_t serial = ++connectSerial_;
    state_ = State::Connecting;  // a second connect meanwhile is refused
    std::vector<Endpoint> endpoints;
    const bool resolved = resolve(host, port, deadline, alive, endpoints);
    if (!*alive) return false;
    if (connectSerial_ != serial) {  // closed meanwhile
        failWith(sockerr::Intr);
        return false;
    }
    state_ = State::Idle;
    if (!resolved) return false;
    for (const Endpoint& e : endpoints) {
        if (connectOne(&e.addr, e.length, e.family, deadline)) return true;
        if (!*alive) return false;
        const int err = lastSocketError();
        // Other errors, such as a refused connection, lead on to the next address; a time-out or
        // interruption ends the whole call, since the deadline is shared.
        if (err == sockerr::TimedOut || err == sockerr::Intr) return false;
    }
    return false;
}

bool Socket::connectOne(const void* addr, unsigned addrLen, int family, std::int64_t deadline) {
    // A descriptor that has been through a connect is not used for another one, and its family
    // must fit the address, so either case gets a fresh one.
    if (used_ || family_ != family) {
        if (!openDescriptor(family)) return false;
    }
    used_ = true;
    connectReady_ = false;
    const std::uint64_t serial = ++connectSerial_;
    int r;
    do {
        r = ::connect(fd_, static_cast<const sockaddr*>(addr), static_cast<socklen_t>(addrLen));
    } while (r != 0 && errno == EINTR);
    if (r != 0 && errno != EINPROGRESS) {
        failWithErrno();
        return false;
    }
    if (r != 0) {
        state_ = State::Connecting;
        updateWatch();
        const auto alive = alive_;
        auto done = [&] { return !*alive || connectSerial_ != serial || connectReady_; };
        const std::int64_t left = deadline - nowMs();
        PumpResult pr = done() ? PumpResult::Done : netdetail::pumpWhileWaiting(done, left > 0 ? left : 0);
        if (!*alive) {
            failWith(sockerr::Intr);
            return false;
        }
        if (connectSerial_ != serial) {
            failWith(sockerr::Intr);
            return false;
        }
        if (!connectReady_) {
            state_ = State::Idle;
            updateWatch();
            failWith(pr == PumpResult::Quit ? sockerr::Intr : sockerr::TimedOut);
            return false;
        }
        int err = 0;
        socklen_t len = sizeof err;
        // The event says only that the connect has ended; SO_ERROR holds how, with 0 for success.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) {
            state_ = State::Idle;
            updateWatch();
            failWith(socketErrorFromErrno(err));
            return false;
        }
    }
    state_ = State::Connected;
    readArmed_ = true;
    updateWatch();
    setLastSocketError(0);
    return true;
}

// Takes ownership of a connected descriptor. fd_ is overwritten, so the object must not hold one
// already; accept() checks that.
void Socket::adopt(int fd) {
    fd_ = fd;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    family_ = ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0 ? ss.ss_family : AF_INET;
    used_ = true;
    state_ = State::Connected;
    readArmed_ = true;
    applyOptions();
    updateWatch();
}

// Must be called after a change to state_, connectReady_, readArmed_ or the send queue, since the
// watched events follow from them. Events nobody waits for are left out, because poll would report
// them again and again: a connected socket is writable most of the time, so POLLOUT is wanted only
// while bytes are queued.
void Socket::updateWatch() {
    short ev = 0;
    if (state_ == State::Connecting && !connectReady_) {
        ev = POLLOUT;
    } else if (state_ == State::Connected) {
        if (readArmed_) ev |= POLLIN;
        if (queuedSendBytes() > 0) ev |= POLLOUT;
    }
    if (ev == 0 || fd_ < 0) {
        if (watch_) unwatchFd(watch_);
        watch_ = 0;
        watchEvents_ = 0;
        return;
    }
    if (!watch_) {
        watch_ = watchFd(fd_, ev, [this, alive = alive_](short revents) {
            if (*alive) onEvents(revents);
        });
    } else if (ev != watchEvents_) {
        setWatchEvents(watch_, ev);
    }
    watchEvents_ = ev;
}

void Socket::onEvents(short revents) {
    const auto alive = alive_;
    if (state_ == State::Connecting) {
        // Any event counts, an error too: connectOne() reads the outcome. With connectReady_ set,
        // updateWatch() drops the watch, so the loop does not report it again meanwhile.
        connectReady_ = true;
        updateWatch();
        return;
    }
    if (state_ != State::Connected) return;
    if ((revents & (POLLOUT | POLLHUP | POLLERR)) && queuedSendBytes() > 0) {
        flushQueue();
        // flushQueue() can end the connection, and onClose may then have deleted this; alive is
        // asked first because it is a local copy.
        if (!*alive || state_ != State::Connected) return;
    }
    if (!readArmed_ || !(revents & (POLLIN | POLLHUP | POLLERR))) return;
    char probe;
    // Peeks at one byte without taking it, which tells data (1) from the peer's end (0) and an
    // error (-1).
    const ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        // Disarmed before the handler runs, so data left unread does not bring onReceive again
        // until receive() has been called. Members are not touched after the handler, which may
        // delete this.
        readArmed_ = false;  // receive() arms it again
        updateWatch();
        onReceive(0);
        return;
    }
    if (n == 0) {
        endConnection(0);
        return;
    }
    if (errno == EAGAIN || errno == EINTR) return;
    endConnection(socketErrorFromErrno(errno));
}

// Leaves the descriptor open, so receive() can still read in the Ended state; close() releases it.
// All members are settled before the handler is called.
void Socket::endConnection(int errorCode) {
    state_ = State::Ended;
    readArmed_ = false;
    sendQueue_.clear();
    sendPos_ = 0;
    updateWatch();
    onClose(errorCode);  // may delete this
}

// Sends from sendPos_ on and moves it instead of erasing sent bytes each time. On a failure
// endConnection() may delete this, hence the immediate return.
void Socket::flushQueue() {
    while (queuedSendBytes() > 0) {
        // MSG_NOSIGNAL turns a broken connection into EPIPE rather than a SIGPIPE, which by
        // default would end the program.
        const ssize_t n = ::send(fd_, sendQueue_.data() + sendPos_, queuedSendBytes(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) break;
            endConnection(socketErrorFromErrno(errno));
            return;
        }
        sendPos_ += static_cast<std::size_t>(n);
    }
    if (queuedSendBytes() == 0) {
        sendQueue_.clear();
        sendPos_ = 0;
    }
    updateWatch();
}

// Returns the full size once every byte is either with the kernel or queued: of 1000 bytes the
// kernel may take 600, and the other 400 follow from flushQueue().
long Socket::send(std::string_view data) {
    if (state_ != State::Connected) {
        failWith(fd_ < 0 ? sockerr::NotSock : sockerr::NotConn);
        return -1;
    }
    // Checked before anything is sent, so a call refused here has sent nothing. The first test
    // keeps the size within the return type.
    if (data.size() > static_cast<std::size_t>(LONG_MAX) || queuedSendBytes() + data.size() > kMaxQueuedSendBytes) {
        failWith(sockerr::NoBufs);
        return -1;
    }
    std::size_t sent = 0;
    // Only with an empty queue, or new bytes would overtake those still waiting.
    if (queuedSendBytes() == 0) {
        while (sent < data.size()) {
            const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN) break;
                failWithErrno();
                return -1;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    if (sent < data.size()) {
        if (sendPos_ > 0) {
            sendQueue_.erase(0, sendPos_);
            sendPos_ = 0;
        }
        sendQueue_.append(data.substr(sent));
        updateWatch();
    }
    return static_cast<long>(data.size());
}

long Socket::receive(void* buffer, std::size_t length) {
    if (fd_ < 0) {
        failWith(sockerr::NotSock);
        return -1;
    }
    if (state_ != State::Connected && state_ != State::Ended) {
        failWith(sockerr::NotConn);
        return -1;
    }
    ssize_t n;
    do {
        n = ::recv(fd_, buffer, length, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // Saved because updateWatch() may change errno.
    const int err = errno;
    if (state_ == State::Connected) {
        // Armed even when the call took only part of the data, so what is left brings another
        // onReceive.
        readArmed_ = true;
        updateWatch();
    }
    if (n < 0) {
        setLastSocketError(socketErrorFromErrno(err));
        return -1;
    }
    return static_cast<long>(n);
}

// Does not call onClose, which reports only ends that came from the connection. Bytes the last try
// cannot place are lost.
void Socket::close() {
    if (fd_ >= 0 && state_ == State::Connected && queuedSendBytes() > 0) {
        // One last try: the kernel may still take what waits.
        const ssize_t n = ::send(fd_, sendQueue_.data() + sendPos_, queuedSendBytes(), MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)n;
    }
    releaseDescriptor();
}

std::optional<SocketAddress> Socket::localAddress() const { return readAddress(fd_, ::getsockname); }

std::optional<SocketAddress> Socket::peerAddress() const { return readAddress(fd_, ::getpeername); }

// ---------------------------------------------------------------- ListenSocket

ListenSocket::ListenSocket() : alive_(std::make_shared<bool>(true)) {}

ListenSocket::~ListenSocket() {
    *alive_ = false;
    close();
}

// address must be numeric, so nothing is looked up, and the first result is used. With port 0 the
// system picks one, and port() tells which.
bool ListenSocket::listen(const std::string& address, std::uint16_t port, int backlog) {
    if (fd_ >= 0) {
        failWith(sockerr::Inval);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    int r = getaddrinfo(address.c_str(), service.c_str(), &hints, &list);
    if (r != 0) {
        failWith(socketErrorFromResolver(r, errno));
        return false;
    }
    std::vector<Endpoint> endpoints;
    collect(list, endpoints);
    freeaddrinfo(list);
    if (endpoints.empty()) {
        failWith(sockerr::AfNoSupport);
        return false;
    }
    const Endpoint& e = endpoints.front();
    const int fd = ::socket(e.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        failWithErrno();
        return false;
    }
    // Lets the port be bound again while connections of an earlier run are still in TIME_WAIT.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&e.addr), e.length) != 0 || ::listen(fd, backlog) != 0) {
        // Comes before the close, which may change errno.
        failWithErrno();
        ::close(fd);
        return false;
    }
    fd_ = fd;
    armed_ = true;
    updateWatch();
    return true;
}

std::uint16_t ListenSocket::port() const {
    if (fd_ < 0) return 0;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
    auto a = formatAddress(ss);
    return a ? a->port : 0;
}

bool ListenSocket::accept(Socket& connection) {
    if (fd_ < 0) {
        failWith(sockerr::NotSock);
        return false;
    }
    // adopt() would overwrite an open descriptor, which could then no longer be closed.
    if (connection.isCreated()) {
        failWith(sockerr::Inval);
        return false;
    }
    int fd;
    do {
        fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const int err = errno;
    armed_ = true;
    updateWatch();
    if (fd < 0) {
        setLastSocketError(socketErrorFromErrno(err));
        return false;
    }
    connection.adopt(fd);
    return true;
}

void ListenSocket::close() {
    if (watch_) unwatchFd(watch_);
    watch_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    armed_ = false;
}

void ListenSocket::updateWatch() {
    if (!armed_ || fd_ < 0) {
        if (watch_) unwatchFd(watch_);
        watch_ = 0;
        return;
    }
    if (watch_) return;
    watch_ = watchFd(fd_, POLLIN, [this, alive = alive_](short) {
        if (!*alive) return;
        // Disarmed before the handler, so that a waiting connection is reported once until
        // accept() arms the watch again. The handler comes last because it may delete this.
        armed_ = false;
        updateWatch();
        onAccept(0);
    });
}

// ---------------------------------------------------------------- host name

std::string localHostName(std::size_t maxLength) {
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer, so a cut name still ends in a zero.
    if (::gethostname(name, sizeof name - 1) != 0) {
        failWithErrno();
        return {};
    }
    std::string s = name;
    if (s.size() > maxLength) s.resize(maxLength);
    return s;
}

}  // namespace plat
