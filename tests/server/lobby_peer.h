#pragma once
// A raw lobby or game connection to the server program, spoken to line by line the way a
// well- or ill-behaved client would, optionally from another loopback source address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/cipher.h"
#include "server/lobby_server.h"

namespace orv_test {

// The login's lines: NICK with a fresh challenge (`challenge` gets it), and the answer to the
// server's PING (the session key, deciphered) with PONG, PASS and USER.
inline std::string NickLine(const std::string& nick, std::string& challenge) {
    challenge = MakeRandomKey(11, orv_server::ServerCipherRandom);
    std::string wrapped = challenge;
    ConfuseValue(wrapped, true, orv_server::ServerCipherRandom);
    EncipherText({}, wrapped, 3);
    return "NICK " + nick + " :" + wrapped + "\n";
}
inline std::string SessionKey(const std::string& pingLine) {
    std::string key = pingLine.rfind("PING :", 0) == 0 ? pingLine.substr(6) : std::string();
    if (!key.empty() && key.back() == '\r') key.pop_back();
    DecipherText({}, key, 1);
    return key;
}
inline std::string RegistrationLines(const std::string& key, const std::string& nick, const std::string& password,
                                     const std::string& realName) {
    std::string pong = key;
    EncipherText({}, pong, 3);
    std::string pass = password;
    ConfuseValue(pass, true, orv_server::ServerCipherRandom);
    EncipherText(key, pass, 0);
    return "PONG :" + pong + "\r\nPASS :" + pass + "\r\nUSER " + nick + "@hostname 1020(Linux-6.1) 0 :" + realName +
           "\r\n";
}

// A raw connection to the server.
class Peer {
public:
    // `source`: the loopback address to connect from (127.0.0.0/8); empty for the default.
    explicit Peer(int port, const std::string& source = {}) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (!source.empty()) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Peer() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    void Send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;  // the server may close on us
            sent += static_cast<std::size_t>(n);
        }
    }
    // Reads until `until` is in what came, the server closes, or `ms` pass; by default 5 s
    // for all that comes, a minute for an awaited line (a login waits on the server's slow
    // password check, long on a busy machine).
    std::string ReadUntil(const std::string& until, int ms = -1) {
        if (ms < 0) ms = until.empty() ? 5000 : 60000;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_closed && (until.empty() || m_in.find(until) == std::string::npos) &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) m_closed = true;
            else m_in.append(buf, static_cast<std::size_t>(n));
        }
        return m_in;
    }
    bool closed() const { return m_closed; }
    const std::string& received() const { return m_in; }
    void Forget() { m_in.clear(); }
    int fd() const { return m_fd; }

    // NICK with a fresh challenge; the session key of the server's PING ("" when none came).
    std::string Nick(const std::string& nick) {
        std::string challenge;
        Send(NickLine(nick, challenge));
        const std::string in = ReadUntil("\n");
        if (in.rfind("PING :", 0) != 0) return {};
        const std::string key = SessionKey(in.substr(0, in.find('\n')));
        std::string unwrapped = key;
        EXPECT_EQ(UnconfuseValue(unwrapped), challenge);
        m_in.erase(0, in.find('\n') + 1);
        return key;
    }
    // The whole login by hand; `pause` between the PING and its answer, as a distant player's.
    void Login(const std::string& nick, const std::string& password, const std::string& realName,
               std::chrono::milliseconds pause = {}) {
        const std::string key = Nick(nick);
        ASSERT_EQ(key.size(), 40u) << m_in;
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
        Send(RegistrationLines(key, nick, password, realName));
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    std::string m_in;
};

}  // namespace orv_test
