#pragma once
// A fake line server in a thread, on loopback: it takes one connection, reads NICK, answers
// as told (and each later line, when told how), and records what the client sends until the
// client closes, the test hangs up or the hold time passes; then it closes its end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "common/cipher.h"

namespace orv_test {

class FakeServer {
public:
    // `answer` gets the client's challenge (deciphered and unwrapped from NICK) and gives
    // the bytes to send; `reply` gets each later line the client sends (without its line
    // end) and gives the bytes to send back, if any. The client may connect at any time
    // within `hold`.
    using Reply = std::function<std::string(const std::string& line)>;
    explicit FakeServer(std::function<std::string(const std::string& challenge)> answer,
                        std::chrono::seconds hold = std::chrono::seconds(6), Reply reply = {}) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this, answer, hold, reply] { Serve(answer, hold, reply); });
    }
    ~FakeServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    // Everything the client sent, once the connection has ended.
    std::string Received() {
        if (m_thread.joinable()) m_thread.join();
        return m_received;
    }
    // The server closes its end once it has answered.
    void Hangup() { m_stop = true; }

private:
    static void SendAll(int fd, const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t k = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (k <= 0) break;
            sent += static_cast<std::size_t>(k);
        }
    }

    void Serve(const std::function<std::string(const std::string&)>& answer, std::chrono::seconds hold,
               const Reply& reply) {
        const auto deadline = std::chrono::steady_clock::now() + hold;
        for (pollfd p{m_fd, POLLIN, 0}; ::poll(&p, 1, 50) <= 0;)
            if (m_stop || std::chrono::steady_clock::now() >= deadline) return;
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0) return;
        bool answered = false;
        std::size_t replied = 0;  // the bytes received up to here have been replied to
        while (std::chrono::steady_clock::now() < deadline && !(m_stop && answered)) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            m_received.append(buf, static_cast<std::size_t>(n));
            const std::size_t nl = m_received.find('\n');
            if (!answered && nl != std::string::npos) {
                std::string challenge = m_received.substr(0, nl);
                challenge = challenge.substr(challenge.find(" :") + 2);
                DecipherText({}, challenge, 3);
                UnconfuseValue(challenge);
                SendAll(c, answer(challenge));
                answered = true;
                replied = nl + 1;
            }
            for (std::size_t end; answered && reply && (end = m_received.find('\n', replied)) != std::string::npos;) {
                std::string line = m_received.substr(replied, end - replied);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                replied = end + 1;
                SendAll(c, reply(line));
            }
        }
        ::close(c);
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::string m_received;
    std::thread m_thread;
};

// The first PING of a server that knows the keys: the client's challenge, wrapped and
// enciphered back.
inline std::string ServerPing(const std::string& challenge) {
    std::string key = challenge;
    ConfuseValue(key, true, [] { return 12345; });
    EncipherText({}, key, 1);
    return key;
}

}  // namespace orv_test
