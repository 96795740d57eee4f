// Load on the reference server over loopback, the way many programs would load it: N lobby
// clients log in with the real handshake from a few addresses (players coming back together
// after a restart, behind a few routers) and chat in one realm at a chosen rate, a few of
// them ask WHO, and M pairs challenge each other and relay game lines through the game
// server. A login the server answers "busy" (or closes before its check) tries again a
// second later, as a player would. Prints the logins per second, how long a right password
// waited for its answer, the relay latencies (p50, p99, max), and the server's memory per
// connection.
//
// Each phase is bounded in time: logins stop after --login-seconds, and the chat, WHO and
// duel phases last --seconds each; the later phases go on with whoever logged in.
//
// It starts its own server on free loopback ports with a store of its own below the
// temporary folder, and never connects anywhere but 127.0.0.0/8.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/bench_util.h"
#include "common/cipher.h"
#include "common/game_lines.h"
#include "common/server_line.h"
#include "common/text_utils.h"
#include "game/lobby/chat_msgs.h"
#include "platform/sys/dirs.h"
#include "server/lobby_server.h"
#include "server/seed.h"
#include "server/store.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: bench_lobby_load [options]\n"
    "  --clients N              lobby clients (default 1000)\n"
    "  --login-addresses N      loopback addresses they log in from (default 4)\n"
    "  --chat-per-minute N      chat lines a client sends a minute (default 1)\n"
    "  --seconds N              length of the chat, WHO and duel phases (default 20)\n"
    "  --who-clients N          clients that ask WHO in the second chat phase (default 4)\n"
    "  --who-per-second N       WHO each of them asks a second (default 2)\n"
    "  --duels N                pairs that duel through the game server, 0 for none (default 100)\n"
    "  --duel-lines-per-second N  game lines each seat sends a second (default 5)\n"
    "  --login-seconds N        logins stop after this (default 600)\n"
    "  --flooders N             lobby clients that send PONG lines as fast as the server reads them\n"
    "                           from the chat phases on, and as many game logins sending PART lines\n"
    "                           in the duel phase (default 0)\n"
    "  --server PROGRAM         the server program (default: the build's)\n"
    "  --seed DIR               the server's seed data (default: the build's)\n"
    "It starts its own server on free loopback ports with a store below the temporary folder,\n"
    "and exits 1 when not every client logged in or not every duel became ready.\n";

double Now() { return bench::WallSeconds(); }

int Random15() {
    static std::mt19937 gen(12345);
    return static_cast<int>(gen() & 0x7FFF);
}

// A percentile of latencies in milliseconds.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

void Report(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-34s no samples\n", what);
        return;
    }
    const double max = *std::max_element(ms.begin(), ms.end());
    const double p50 = Percentile(ms, 0.50), p99 = Percentile(ms, 0.99);
    std::printf("%-34s p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms  (%zu samples)\n", what, p50, p99, max, ms.size());
}

long ServerRssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A numbered marker in a text, so a receiver knows which send it answers.
std::string Marker(long seq) { return "zq" + std::to_string(seq) + "qz"; }
long FindMarker(std::string_view line) {
    const auto at = line.find("zq");
    if (at == std::string_view::npos) return -1;
    long v = 0;
    std::size_t i = at + 2;
    if (i >= line.size() || line[i] < '0' || line[i] > '9') return -1;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) v = v * 10 + (line[i] - '0');
    return line.substr(i, 2) == "qz" ? v : -1;
}

struct Client {
    enum class Stage { Connecting, Nick, Registered, Joined, Closed } stage = Stage::Connecting;
    int fd = -1;
    std::string nick;
    bool game = false;         // a game-server connection of a duel seat
    in_addr_t source = 0;      // the loopback address it connects from
    std::string key;           // the session key
    std::string in, out;
    double startedAt = 0;      // its first attempt
    double passSentAt = 0;     // its password, in this attempt
    double retryAt = 0;        // when a login turned away tries again (0: it does not)
    bool refused = false;      // its login was refused for what it sent (464, 433, ...)
    double nextChat = 0, nextWho = 0, whoSentAt = 0;
    std::string channel;       // the duel's channel, for a game connection
    int lobbyIndex = -1;       // of a game connection: its lobby client
    bool ready = false;        // a duel seat's channel is ready
    double nextGameLine = 0;
    bool flooder = false;      // sends lines as fast as the server reads them
};

class Load {
public:
    Load(std::string host, int lobbyPort, int gamePort, std::string password, int addresses)
        : m_host(std::move(host)),
          m_lobbyPort(lobbyPort),
          m_gamePort(gamePort),
          m_password(std::move(password)),
          m_addresses(std::clamp(addresses, 1, 250)) {
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
    }

    // Opens a connection: a lobby client from one of the few addresses in turn, a game
    // connection from its lobby client's.
    int Open(const std::string& nick, bool game, int lobbyIndex = -1) {
        const int index = static_cast<int>(m_clients.size());
        auto c = std::make_unique<Client>();
        c->nick = nick;
        c->game = game;
        c->lobbyIndex = lobbyIndex;
        c->startedAt = Now();
        const unsigned turn = static_cast<unsigned>(index % m_addresses);
        c->source = game && lobbyIndex >= 0 ? m_clients[static_cast<std::size_t>(lobbyIndex)]->source
                                            : htonl((127u << 24) | (20u << 16) | (turn + 1u));
        m_clients.push_back(std::move(c));
        Connect(index);
        return index;
    }

    // Logins turned away that are due to try again.
    void RetryDue(double now) {
        for (std::size_t i = 0; i < m_clients.size(); ++i) {
            Client& c = *m_clients[i];
            if (c.retryAt > 0 && now >= c.retryAt) {
                c.retryAt = 0;
                Connect(static_cast<int>(i));
            }
        }
    }

    // Keeps a flooder's output full once it is logged in: lines the server never answers.
    void Flood(int index) {
        Client& c = *m_clients[static_cast<std::size_t>(index)];
        if (c.fd < 0 || c.stage == Client::Stage::Nick || c.stage == Client::Stage::Connecting || c.out.size() >= 65536)
            return;
        static const std::string lobbyLines = [] {
            std::string s;
            for (int i = 0; i < 4096; ++i) s += "PONG :" + std::to_string(i) + "\n";
            return s;
        }();
        static const std::string gameLines = [] {
            std::string s;
            for (int i = 0; i < 4096; ++i) s += "PART #g0\n";
            return s;
        }();
        Send(index, c.game ? gameLines : lobbyLines);
    }

    void Send(int index, const std::string& bytes) {
        Client& c = *m_clients[static_cast<std::size_t>(index)];
        if (c.fd < 0) return;
        c.out += bytes;
        Flush(index);
    }

    // Runs until `done` says so or `until` passes; `tick` runs between waits.
    template <class Done, class Tick>
    void Run(double until, Done done, Tick tick) {
        epoll_event events[256];
        while (!done() && Now() < until) {
            RetryDue(Now());
            tick();
            const int n = epoll_wait(m_epoll, events, 256, 2);
            for (int i = 0; i < n; ++i) {
                const int index = static_cast<int>(events[i].data.u32);
                if (events[i].events & EPOLLOUT) Flush(index);
                if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) Read(index);
            }
        }
    }

    std::vector<std::unique_ptr<Client>> m_clients;
    int m_registered = 0, m_joined = 0, m_closedByServer = 0;
    int m_busy = 0, m_turnedAway = 0;  // logins answered "busy", closed before their check
    std::vector<double> m_loginMs, m_passMs, m_chatMs, m_whoMs, m_gameMs;
    // The same relays timed by the kernel's arrival stamp on the receiving socket: without the
    // time this one process takes to get round to reading a thousand sockets.
    std::vector<double> m_chatArrivedMs, m_gameArrivedMs;
    std::unordered_map<long, double> m_sent;  // marker -> send time
    std::vector<std::pair<int, std::string>> m_plays;  // lobby index, PLAY text
    int m_ready = 0;
    std::string m_realm = "#Unranked";
    bool m_measureChat = false;

private:
    void Connect(int index) {
        Client& c = *m_clients[static_cast<std::size_t>(index)];
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = c.source;
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(static_cast<std::uint16_t>(c.game ? m_gamePort : m_lobbyPort));
        inet_pton(AF_INET, m_host.c_str(), &a.sin_addr);
        c.in.clear();
        c.out.clear();
        c.passSentAt = 0;
        c.refused = false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            std::fprintf(stderr, "bench_lobby_load: cannot connect %s: %s\n", c.nick.c_str(), std::strerror(errno));
            close(fd);
            c.stage = Client::Stage::Closed;
            ++m_closedByServer;
            return;
        }
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &yes, sizeof yes);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        c.fd = fd;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = static_cast<std::uint32_t>(index);
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
        // The login the programs make: NICK with a wrapped challenge, answered by PING.
        std::string wrapped = MakeRandomKey(11, Random15);
        ConfuseValue(wrapped, true, Random15);
        EncipherText({}, wrapped, 3);
        c.stage = Client::Stage::Nick;
        Send(index, "NICK " + c.nick + " :" + wrapped + "\n");
    }

    // A login turned away before its check, or answered "busy": it tries again in a second.
    void TryAgainLater(int index, double now) {
        Client& c = *m_clients[static_cast<std::size_t>(index)];
        if (c.fd >= 0) {
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
            close(c.fd);
            c.fd = -1;
        }
        c.stage = Client::Stage::Connecting;
        c.retryAt = now + 1.0;
    }

    void Flush(int index) {
        Client& c = *m_clients[static_cast<std::size_t>(index)];
        while (!c.out.empty() && c.fd >= 0) {
            const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN) break;
                return Drop(index);
            }
            c.out.erase(0, static_cast<std::size_t>(n));
        }
        if (c.fd < 0) return;
        epoll_event ev{};
        ev.events = EPOLLIN | (c.out.empty() ? 0u : static_cast<unsigned>(EPOLLOUT));
        ev.data.u32 = static_cast<std::uint32_t>(index);
        epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
    }

    void Drop(int index) {
        Client& c = *m_clients[static_cast<std::size_t>(index)];
        if (c.fd < 0) return;
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
        c.stage = Client::Stage::Closed;
        ++m_closedByServer;
    }

    void Read(int index) {
        Client& c = *m_clients[static_cast<std::size_t>(index)];
        char buf[65536];
        bool ended = false;
        double arrived = 0;  // the kernel's stamp of the last data read, on the Now() clock
        for (;;) {
            if (c.fd < 0) return;
            iovec iov{buf, sizeof buf};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(c.fd, &msg, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                ended = true;
                break;
            }
            if (n < 0) break;
            c.in.append(buf, static_cast<std::size_t>(n));
            for (cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm))
                if (cm->cmsg_level == SOL_SOCKET && cm->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec stamp, real;
                    std::memcpy(&stamp, CMSG_DATA(cm), sizeof stamp);
                    clock_gettime(CLOCK_REALTIME, &real);
                    const double ago = (real.tv_sec - stamp.tv_sec) + (real.tv_nsec - stamp.tv_nsec) * 1e-9;
                    arrived = Now() - std::max(0.0, ago);
                }
        }
        // The lines first: the last may say why the server closed.
        const double now = Now();
        if (arrived == 0) arrived = now;
        std::size_t start = 0;
        for (std::size_t nl; c.fd >= 0 && (nl = c.in.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string_view line(c.in.data() + start, nl - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            OnLine(index, line, now, arrived);
        }
        c.in.erase(0, std::min(start, c.in.size()));
        if (!ended || c.fd < 0) return;
        // A login closed before its answer (room made for another) tries again.
        if (c.stage == Client::Stage::Nick && !c.refused) {
            ++m_turnedAway;
            return TryAgainLater(index, now);
        }
        Drop(index);
    }

    void OnLine(int index, std::string_view line, double now, double arrived) {
        Client& c = *m_clients[static_cast<std::size_t>(index)];
        if (line.rfind("PING :", 0) == 0) {
            if (c.stage == Client::Stage::Nick) {
                // The session key; PONG, PASS and USER go in one write, as the program sends them.
                c.key = std::string(line.substr(6));
                DecipherText({}, c.key, 1);
                std::string pong = c.key;
                EncipherText({}, pong, 3);
                std::string pass = m_password;
                ConfuseValue(pass, true, Random15);
                EncipherText(c.key, pass, 0);
                Send(index, "PONG :" + pong + "\nPASS :" + pass + "\nUSER " + c.nick +
                                "@hostname 1020(Linux) 0 :bench\n");
                c.passSentAt = now;
            } else {
                Send(index, "PONG :" + std::string(line.substr(6)) + "\n");
            }
            return;
        }
        const auto space = line.find(' ');
        const std::string_view command = space == std::string_view::npos ? line : line.substr(space + 1, 4);
        if (command.rfind("900 ", 0) == 0 && c.stage == Client::Stage::Nick && line.find(":The server is busy") != std::string_view::npos) {
            m_passMs.push_back((now - c.passSentAt) * 1000);
            ++m_busy;
            return TryAgainLater(index, now);
        }
        if (c.stage == Client::Stage::Nick && command.size() >= 4 && command[0] >= '4' && command[0] <= '9' &&
            command[3] == ' ') {
            std::fprintf(stderr, "bench_lobby_load: %s refused: %.*s\n", c.nick.c_str(), static_cast<int>(line.size()),
                         line.data());
            c.refused = true;
            return;
        }
        if (command.rfind("001 ", 0) == 0 && c.stage == Client::Stage::Nick) {
            c.stage = Client::Stage::Registered;
            ++m_registered;
            m_loginMs.push_back((now - c.startedAt) * 1000);
            m_passMs.push_back((now - c.passSentAt) * 1000);
            Send(index, "JOIN " + (c.game ? c.channel : m_realm) + "\n");
            return;
        }
        if (line.find(" JOIN ") != std::string_view::npos && line.rfind(":" + c.nick + "!", 0) == 0 &&
            c.stage == Client::Stage::Registered) {
            c.stage = Client::Stage::Joined;
            ++m_joined;
            return;
        }
        if (line.find(" 315 ") != std::string_view::npos && c.whoSentAt > 0) {
            m_whoMs.push_back((now - c.whoSentAt) * 1000);
            c.whoSentAt = 0;
            return;
        }
        if (line.find(" :PLAY_") != std::string_view::npos && line.rfind(":qorxCentral!", 0) == 0) {
            m_plays.emplace_back(index, std::string(line.substr(line.find(" :PLAY_") + 7)));
            return;
        }
        if (c.game && line.find(" :G_30_") != std::string_view::npos) {
            c.ready = true;
            ++m_ready;
            return;
        }
        if (line.find(" :CHAT_") != std::string_view::npos || (c.game && line.find(" :G_") != std::string_view::npos)) {
            const long seq = FindMarker(line);
            const auto it = seq >= 0 ? m_sent.find(seq) : m_sent.end();
            if (it != m_sent.end() && (c.game || m_measureChat)) {
                (c.game ? m_gameMs : m_chatMs).push_back((now - it->second) * 1000);
                (c.game ? m_gameArrivedMs : m_chatArrivedMs).push_back((std::max(arrived, it->second) - it->second) * 1000);
            }
        }
    }

    std::string m_host;
    int m_lobbyPort, m_gamePort;
    std::string m_password;
    int m_addresses;
    int m_epoll = -1;
};

bool IsLoopback(const std::string& host) { return host.rfind("127.", 0) == 0; }

// A store with the demo accounts and `count` players "loadN" sharing one password. The
// players share the first one's hash rows: a salted hash verifies its password whatever the
// name, and hashing a thousand passwords would take minutes.
bool MakeStore(const fs::path& dir, const fs::path& seedDir, int count, const std::string& password) {
    std::string error;
    auto store = orv_server::Store::Open(dir / "orvalis-server.db", error);
    auto seed = store ? orv_server::LoadSeed(seedDir, error) : std::nullopt;
    if (!seed || !store->Seed(*seed, error) || !store->AddPlayer("load0", password, {}, error)) {
        std::fprintf(stderr, "bench_lobby_load: cannot make the store: %s\n", error.c_str());
        return false;
    }
    store.reset();
    sqlite3* db = nullptr;
    if (sqlite3_open((dir / "orvalis-server.db").c_str(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO accounts(name, password_hash, digest_hash)"
                       " SELECT ?1, password_hash, digest_hash FROM accounts WHERE name = 'load0'",
                       -1, &st, nullptr);
    bool ok = st != nullptr;
    for (int i = 1; ok && i < count; ++i) {
        const std::string name = "load" + std::to_string(i);
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes, also into a file
    // A mistyped option stops the run rather than load the machine for minutes with defaults.
    static constexpr const char* kOptions[] = {"--clients",      "--login-addresses",       "--chat-per-minute",
                                               "--seconds",      "--who-clients",           "--who-per-second",
                                               "--duels",        "--duel-lines-per-second", "--login-seconds",
                                               "--server",       "--seed",                  "--flooders"};
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; i += 2) {  // each option is followed by its value
        const bool known = std::any_of(std::begin(kOptions), std::end(kOptions),
                                       [&](const char* name) { return std::strcmp(argv[i], name) == 0; });
        if (!known || i + 1 == argc) {
            std::fprintf(stderr, "bench_lobby_load: %s '%s' (--help lists the options)\n",
                         known ? "no value for" : "unknown option", argv[i]);
            return 2;
        }
    }
    const int clients = bench::Option(argc, argv, "--clients", 1000);
    const int addresses = bench::Option(argc, argv, "--login-addresses", 4);
    const int chatPerMinute = bench::Option(argc, argv, "--chat-per-minute", 1);
    const int seconds = bench::Option(argc, argv, "--seconds", 20);
    const int whoClients = bench::Option(argc, argv, "--who-clients", 4);
    const int whoPerSecond = bench::Option(argc, argv, "--who-per-second", 2);
    // 0 duels is a choice here, so not bench::Option (positive numbers only).
    const int duels = std::clamp(std::atoi(bench::TextOption(argc, argv, "--duels", "100").c_str()), 0,
                                 std::max(0, clients - whoClients) / 2);
    const int gameLinesPerSecond = bench::Option(argc, argv, "--duel-lines-per-second", 5);
    const int loginSeconds = bench::Option(argc, argv, "--login-seconds", 600);
    const int flooders = std::clamp(std::atoi(bench::TextOption(argc, argv, "--flooders", "0").c_str()), 0, clients / 4);
    const std::string program = bench::TextOption(argc, argv, "--server", ORV_BENCH_SERVER);
    const std::string seedDir = bench::TextOption(argc, argv, "--seed", std::string(ORV_BENCH_DATA_ROOT) + "/server");
    const std::string host = "127.0.0.1";
    if (!IsLoopback(host)) return 2;
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    if (!Cipher::PrepareKeys(Cipher::KeyPictureFile(ORV_BENCH_DATA_ROOT), error)) {
        std::fprintf(stderr, "bench_lobby_load: %s\n", error.c_str());
        return 1;
    }
    char pattern[] = "/tmp/orv-lobby-load-XXXXXX";
    const fs::path dir = mkdtemp(pattern) ? fs::path(pattern) : fs::path();
    if (dir.empty()) return 1;
    const std::string password = "load-password";
    std::printf("preparing a store of %d players...\n", clients);
    std::fflush(stdout);
    if (!MakeStore(dir, seedDir, clients, password)) return 1;

    // The server, its output into a file (a full pipe would stop it).
    const fs::path log = dir / "server.log";
    const pid_t server = fork();
    if (server == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), "--host", host.c_str(), "--port", "0", "--lobby-port", "0",
              "--game-port", "0", "--data", dir.c_str(), "--seed", seedDir.c_str(), "--challenge-seconds", "120",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int lobbyPort = -1, gamePort = -1;
    for (int i = 0; i < 600 && (lobbyPort < 0 || gamePort < 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        std::smatch m;
        const std::string s = text.str();
        if (std::regex_search(s, m, std::regex("lobby on \\S+ port (\\d+)"))) lobbyPort = std::stoi(m[1]);
        if (std::regex_search(s, m, std::regex("game on \\S+ port (\\d+)"))) gamePort = std::stoi(m[1]);
    }
    auto stopServer = [&] {
        kill(server, SIGTERM);
        int status = 0;
        waitpid(server, &status, 0);
    };
    if (lobbyPort < 0 || gamePort < 0) {
        std::fprintf(stderr, "bench_lobby_load: the server did not start; see %s\n", log.c_str());
        stopServer();
        return 1;
    }
    // The memory a connection costs: before the logins against after them, both sampled
    // while no password is being hashed (a hash holds tens of MB for its moment).
    const long rssBefore = ServerRssKb(server);

    Load load(host, lobbyPort, gamePort, password, addresses);
    // Logins: at most 64 under way at once, as many programs starting together would be.
    const double loginStart = Now();
    int opened = 0;
    load.Run(
        loginStart + loginSeconds, [&] { return load.m_joined + load.m_closedByServer >= clients; },
        [&] {
            while (opened < clients && opened - load.m_registered - load.m_closedByServer < 64) {
                load.Open("load" + std::to_string(opened), false);
                ++opened;
            }
        });
    const double loginTook = Now() - loginStart;
    const int lobbyCount = opened;  // lobby clients opened, logged in or not
    // Logins still under way (when the phase ran out of time) end first: the server's own
    // time-out closes them.
    load.Run(
        Now() + 40, [&] { return opened - load.m_registered - load.m_closedByServer <= 0; }, [] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const long rssAfter = ServerRssKb(server);
    std::printf("logins: %d of %d from %d addresses in %.2f s: %.1f logins/s (%d answered busy, %d turned away "
                "before the check, %d closed by the server)\n",
                load.m_registered, clients, std::min(addresses, clients), loginTook, load.m_registered / loginTook,
                load.m_busy, load.m_turnedAway, load.m_closedByServer);
    Report("login (first connect to 001)", load.m_loginMs);
    Report("right password (PASS to answer)", load.m_passMs);
    const int open = static_cast<int>(std::count_if(load.m_clients.begin(), load.m_clients.end(), [](const auto& c) {
        return c->stage == Client::Stage::Joined && c->fd >= 0;
    }));
    std::printf("server memory: %ld kB before, %ld kB with %d logged in: %.2f kB per connection\n", rssBefore,
                rssAfter, open, open > 0 ? double(rssAfter - rssBefore) / open : 0.0);

    // Chat: every client sends `chatPerMinute` lines a minute, spread evenly; each delivery
    // to every other member is a sample.
    long seq = 0;
    const double period = 60.0 / std::max(1, chatPerMinute);
    // The flooders are the last lobby clients: they neither chat nor duel.
    std::vector<int> flooding;
    for (int i = lobbyCount - flooders; i < lobbyCount; ++i) {
        load.m_clients[static_cast<std::size_t>(i)]->flooder = true;
        flooding.push_back(i);
    }
    if (flooders > 0) std::printf("%d clients flood the lobby with PONG lines from here on\n", flooders);
    auto chatPhase = [&](int whoers, const char* title) {
        const double start = Now();
        for (std::size_t i = 0; i < load.m_clients.size(); ++i)
            load.m_clients[i]->nextChat = start + period * static_cast<double>(i) / static_cast<double>(lobbyCount);
        for (int w = 0; w < whoers && w < lobbyCount; ++w) load.m_clients[static_cast<std::size_t>(w)]->nextWho = start;
        load.m_chatMs.clear();
        load.m_chatArrivedMs.clear();
        load.m_whoMs.clear();
        load.m_measureChat = true;
        load.Run(
            start + seconds, [] { return false; },
            [&] {
                const double now = Now();
                for (std::size_t i = 0; i < static_cast<std::size_t>(lobbyCount); ++i) {
                    Client& c = *load.m_clients[i];
                    if (c.stage != Client::Stage::Joined) continue;
                    if (c.flooder) {
                        load.Flood(static_cast<int>(i));
                        continue;
                    }
                    if (now >= c.nextChat) {
                        c.nextChat += period;
                        load.m_sent[++seq] = now;
                        load.Send(static_cast<int>(i), "PRIVMSG " + load.m_realm + " :CHAT_" + Marker(seq) + "\n");
                    }
                    if (static_cast<int>(i) < whoers && now >= c.nextWho) {
                        c.nextWho += 1.0 / whoPerSecond;
                        if (c.whoSentAt == 0) c.whoSentAt = now;
                        load.Send(static_cast<int>(i), "WHO " + load.m_realm + "\n");
                    }
                }
            });
        load.m_measureChat = false;
        std::printf("%s (%d s, %d lines a client a minute):\n", title, seconds, chatPerMinute);
        Report("  chat relay", load.m_chatMs);
        Report("  chat relay (arrival at the socket)", load.m_chatArrivedMs);
        if (whoers) Report("  WHO answer (to 315)", load.m_whoMs);
    };
    chatPhase(0, "chat");
    chatPhase(whoClients, (std::to_string(whoClients) + " clients sending WHO " + std::to_string(whoPerSecond) +
                           " times a second, with chat")
                              .c_str());

    // Duels: pairs of lobby clients challenge each other; each seat logs in to the game
    // server, joins the duel's channel and relays in-duel chat lines to the other seat. The
    // clients that asked WHO have spent their line budget on it: the pairs come after them.
    const int firstSeat = std::min(whoClients, lobbyCount);
    int challenged = 0;
    for (int d = 0; d < duels && firstSeat + 2 * d + 1 < lobbyCount; ++d) {
        const int a = firstSeat + 2 * d, b = a + 1;
        if (load.m_clients[static_cast<std::size_t>(a)]->stage != Client::Stage::Joined ||
            load.m_clients[static_cast<std::size_t>(b)]->stage != Client::Stage::Joined)
            continue;
        load.Send(a, "PRIVMSG " + load.m_realm + " :CHAL_load" + std::to_string(b) + " 1 1\n");
        ++challenged;
    }
    std::size_t answered = 0;
    for (const int f : std::vector<int>(flooding)) {
        const int g = load.Open(load.m_clients[static_cast<std::size_t>(f)]->nick, true, f);
        load.m_clients[static_cast<std::size_t>(g)]->flooder = true;
        flooding.push_back(g);
    }
    std::map<int, int> seats;  // game connection -> lobby index
    load.Run(
        Now() + loginSeconds, [&] { return load.m_ready >= 2 * challenged; },
        [&] {
            // Each challenged seat accepts; each PLAY opens the seat's game connection.
            for (; answered < load.m_plays.size(); ++answered) {
                const auto& [index, text] = load.m_plays[answered];
                std::istringstream words(QM_Misc::Unescape(text, QM_Misc::kKeywordEscape));
                std::string other, kind, host2, port, channel;
                words >> other >> kind >> host2 >> port >> channel;
                const int g = load.Open(load.m_clients[static_cast<std::size_t>(index)]->nick, true, index);
                load.m_clients[static_cast<std::size_t>(g)]->channel = channel;
            }
            static bool accepted = false;
            if (!accepted) {
                accepted = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                for (int d = 0; d < duels && firstSeat + 2 * d + 1 < lobbyCount; ++d)
                    load.Send(firstSeat + 2 * d + 1,
                              "PRIVMSG " + load.m_realm + " :ACPT_load" + std::to_string(firstSeat + 2 * d) + "\n");
            }
        });
    if (duels > 0) std::printf("duels: %d of %d ready (%d game logins)\n", load.m_ready / 2, duels,
                load.m_registered - clients);
    const double duelStart = Now();
    for (auto& c : load.m_clients)
        if (c->game) c->nextGameLine = duelStart + Random15() / 32768.0 / gameLinesPerSecond;
    load.Run(
        duelStart + seconds, [] { return false; },
        [&] {
            const double now = Now();
            for (const int f : flooding) load.Flood(f);
            for (std::size_t i = 0; i < load.m_clients.size(); ++i) {
                Client& c = *load.m_clients[i];
                if (!c.game || !c.ready || c.fd < 0 || now < c.nextGameLine) continue;
                c.nextGameLine += 1.0 / gameLinesPerSecond;
                CMageChatMsg msg(Marker(++seq), c.nick, 0);
                load.m_sent[seq] = now;
                for (const std::string& body :
                     GameLines::FormatBodies(msg, GameLines::LineBudget(true, c.channel.size(), 64)))
                    load.Send(static_cast<int>(i), BuildGameLine(c.channel, "G", body, nullptr) + "\n");
            }
        });
    std::printf("duels (%d s, %d game lines a second each way):\n", seconds, gameLinesPerSecond);
    Report("  game line relay", load.m_gameMs);
    Report("  game line relay (arrival)", load.m_gameArrivedMs);
    std::printf("connections closed by the server: %d\n", load.m_closedByServer);
    if (flooders > 0) {
        int open = 0;
        for (const int f : flooding) open += load.m_clients[static_cast<std::size_t>(f)]->fd >= 0;
        std::printf("flooding connections still open: %d of %zu\n", open, flooding.size());
    }

    stopServer();
    if (load.m_ready < 2 * duels || load.m_registered < clients) {
        std::printf("the server's log and store are kept in %s\n", dir.c_str());
        return 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
