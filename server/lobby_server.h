#pragma once
// The lobby and game listeners of orvalis-server: line-based connections on one poll loop
// of their own (one thread), with the login of the game program:
//   client NICK <nick> :<challenge>   server PING :<session key>   (no prefix)
//   client PONG :<key>, PASS :<password>, USER ...                  server 001 on success
// Passwords are checked on a worker thread, so a slow hash never stalls the loop. Nothing
// of NICK, PING, PONG or PASS is ever logged.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/cipher.h"

namespace orv_server {

struct LobbyLimits {
    // Time-outs (each an option of the program).
    int registerSeconds = 30;  // unregistered longer: 403 and closed
    int pingSeconds = 60;      // silence before a keep-alive PING
    int deadSeconds = 150;     // silence before the connection is closed
    // Sizes and counts.
    std::size_t maxLineBytes = 512;      // longer lines are dropped
    std::size_t maxPendingBytes = 4096;  // more without a line end closes the connection
    std::size_t maxQueuedBytes = 64 * 1024;  // output a slow peer may leave unread
    int maxUnregisteredPerAddress = 8;
    int maxUnregistered = 256;
    int maxConnections = 1024;
    // After this many failed passwords within the window the account answers 464
    // without checking.
    int failedPasswordLimit = 5;
    int failedPasswordWindowSeconds = 60;
};

// Checks an account's password; called on the worker thread.
using PasswordCheck = std::function<bool(const std::string& account, const std::string& password)>;
// Where the server's log lines go (never a secret in them).
using LobbyLog = std::function<void(const std::string& line)>;

class LobbyServer {
public:
    enum class Role { Lobby, Game };

    LobbyServer(PasswordCheck check, LobbyLimits limits, CipherRandom random, LobbyLog log);
    ~LobbyServer();
    LobbyServer(const LobbyServer&) = delete;
    LobbyServer& operator=(const LobbyServer&) = delete;

    // Binds the lobby and game listeners to a numeric address (port 0: any free port).
    bool Listen(const std::string& host, int lobbyPort, int gamePort, std::string& error);
    int LobbyPort() const { return m_ports[0]; }
    int GamePort() const { return m_ports[1]; }

    // Serves until Stop(); returns at once when not listening.
    void Run();
    // Safe from any thread and before Run.
    void Stop();

    // The number of registered connections of a role (for tests and the loop's own use).
    int RegisteredCount(Role role) const;

private:
    struct Connection;
    struct CheckJob {
        std::uint64_t id;
        std::string account;
        std::string password;
    };
    struct CheckResult {
        std::uint64_t id;
        bool ok;
    };

    using Clock = std::chrono::steady_clock;

    void AcceptFrom(int listenerIndex);
    void ReadFrom(Connection& c);
    void WriteTo(Connection& c);
    void HandleLine(Connection& c, std::string line);
    void HandleNick(Connection& c, std::string_view params);
    void HandlePong(Connection& c, std::string_view params);
    void HandlePass(Connection& c, std::string_view params);
    void HandleUser(Connection& c, std::string_view params);
    void FinishCheck(const CheckResult& result);
    void TryRegister(Connection& c);
    void Refuse(Connection& c, const std::string& lines, const std::string& why);
    void Send(Connection& c, std::string_view line);
    void Numeric(Connection& c, int number, const std::string& target, const std::string& text);
    void StartClosing(Connection& c, const std::string& why);
    void Tick(Clock::time_point now);
    int NextTimeoutMs(Clock::time_point now) const;
    Connection* Find(std::uint64_t id);
    bool NickInUse(Role role, const std::string& nick, std::uint64_t except) const;
    bool TooManyFailures(const std::string& account, Clock::time_point now);
    void NoteFailure(const std::string& account, Clock::time_point now);
    int UnregisteredCount(const std::string* address) const;
    void Wake();
    void WorkerLoop();

    PasswordCheck m_check;
    LobbyLimits m_limits;
    CipherRandom m_random;
    LobbyLog m_log;

    int m_listeners[2] = {-1, -1};
    int m_ports[2] = {-1, -1};
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    std::map<std::string, std::deque<Clock::time_point>> m_failures;  // account (lower case)
    std::uint64_t m_pingCounter = 0;

    // The password worker: jobs in, results out (results wake the loop).
    std::thread m_worker;
    struct Queues;
    std::unique_ptr<Queues> m_queues;
};

// The lobby nick rule: 1..16 letters, digits, "_" and "-", not beginning "qorx" (the
// server's own names), in any letter case.
bool IsValidLobbyNick(std::string_view nick);

// The server's system random source for the cipher: values 0 .. 32767.
int ServerCipherRandom();

}  // namespace orv_server
