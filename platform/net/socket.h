#pragma once
// TCP sockets inside the event loop (one thread).
//
// Notifications come through the loop's descriptor watching, as virtual
// handlers on the program's thread: onReceive when bytes wait to be read,
// onClose when the peer or the network ended the connection. A read
// notification is armed again only by the next receive(), so a handler
// that reads part of what waits is told again, and one that reads nothing
// is not told in a loop. Closing the socket oneself notifies nothing.
//
// A handler may close or delete its own socket; the layer touches nothing
// of the object after such a call.
//
// Errors are the classic socket codes (platform/net/socket_error.h): each
// failing call returns false or -1 and sets lastSocketError().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/event_loop.h"
#include "platform/net/socket_error.h"

namespace plat {

struct SocketAddress {
    std::string address;  // numeric: "127.0.0.1", "::1"
    std::uint16_t port = 0;
};

class Socket {
public:
    // Default time-out of the blocking connect.
    static constexpr int kDefaultConnectTimeoutMs = 20000;
    // Bytes that may wait in the socket's own send queue beyond what the
    // kernel took; a send that would go past it fails with NoBufs.
    static constexpr std::size_t kMaxQueuedSendBytes = 16u << 20;

    Socket();
    // Closes the connection without notifications.
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Makes the stream socket. False when it exists already or the system
    // refuses one.
    bool create();
    bool isCreated() const { return fd_ >= 0; }
    bool isConnected() const { return state_ == State::Connected; }
    bool isConnecting() const { return state_ == State::Connecting; }
    // The system descriptor, -1 when none.
    int nativeHandle() const { return fd_; }

    // Resolves the host (a name or a numeric address) and connects to it,
    // pumping the event loop until connected, refused, failed or timed out
    // (TimedOut), so windows, timers and other sockets keep running. When a
    // name has several addresses they are tried in order. Closing the socket
    // from a handler meanwhile ends the wait with Intr, and so does a quit.
    bool connect(const std::string& host, std::uint16_t port, int timeoutMs = kDefaultConnectTimeoutMs);

    // Sends all of data: what the kernel does not take at once waits in the
    // socket's queue and goes out as the peer reads; nothing blocks. Returns
    // data's length, or -1 (nothing queued) when not connected, on an error
    // or past kMaxQueuedSendBytes. A send error found later, while the
    // queue drains, arrives as onClose with its code.
    long send(std::string_view data);
    std::size_t queuedSendBytes() const { return sendQueue_.size() - sendPos_; }

    // Reads up to length bytes that wait. Returns the count, 0 when the peer
    // has closed its side, -1 on an error (WouldBlock: nothing waits yet).
    long receive(void* buffer, std::size_t length);

    // Ends the connection and releases the socket; what still waits in the
    // send queue is handed to the kernel as far as it takes it at once.
    // Safe to call again. The object may be created again afterwards.
    virtual void close();

    std::optional<SocketAddress> localAddress() const;
    std::optional<SocketAddress> peerAddress() const;

    // Linger on close (on: up to seconds) and keep-alive probes.
    bool setLinger(bool on, int seconds);
    bool setKeepAlive(bool on);

protected:
    // Bytes wait to be read (errorCode 0), or reading failed.
    virtual void onReceive(int /*errorCode*/) {}
    // The peer closed the connection (errorCode 0) or it broke (the code).
    // The socket stays created until close().
    virtual void onClose(int /*errorCode*/) {}

private:
    friend class ListenSocket;
    enum class State { Idle, Connecting, Connected, Ended };

    bool openDescriptor(int family);
    void releaseDescriptor();
    bool applyOptions();
    bool connectOne(const void* addr, unsigned addrLen, int family, std::int64_t deadline);
    void adopt(int fd);
    void updateWatch();
    void onEvents(short revents);
    void flushQueue();
    void endConnection(int errorCode);

    int fd_ = -1;
    int family_ = 0;
    bool used_ = false;  // a connect was tried on this descriptor
    State state_ = State::Idle;
    WatchId watch_ = 0;
    short watchEvents_ = 0;
    bool readArmed_ = false;
    std::string sendQueue_;
    std::size_t sendPos_ = 0;
    std::optional<std::pair<bool, int>> linger_;
    std::optional<bool> keepAlive_;
    bool connectReady_ = false;  // the pending connect's descriptor became writable
    std::uint64_t connectSerial_ = 0;  // changes when a wait for a connect is void
    std::shared_ptr<bool> alive_;
};

// A listening TCP socket. onAccept tells that a connection waits;
// accept() hands it to a Socket object, which then runs in the loop like a
// connected client.
class ListenSocket {
public:
    ListenSocket();
    virtual ~ListenSocket();
    ListenSocket(const ListenSocket&) = delete;
    ListenSocket& operator=(const ListenSocket&) = delete;

    // Binds to a numeric address (port 0: any free port) and listens.
    bool listen(const std::string& address, std::uint16_t port = 0, int backlog = 16);
    bool isListening() const { return fd_ >= 0; }
    // The bound port (0 when not listening).
    std::uint16_t port() const;
    // Takes the next waiting connection into an object that holds no socket;
    // false with WouldBlock when none waits.
    bool accept(Socket& connection);
    void close();

protected:
    // A connection waits (armed again by the next accept()).
    virtual void onAccept(int /*errorCode*/) {}

private:
    void updateWatch();

    int fd_ = -1;
    WatchId watch_ = 0;
    bool armed_ = false;
    std::shared_ptr<bool> alive_;
};

// This machine's host name, at most maxLength bytes; empty on failure.
std::string localHostName(std::size_t maxLength = 100);

}  // namespace plat
