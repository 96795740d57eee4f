// orvalis-server: the reference server the game and the deck editor pair with.
//
// One process with a web part (server lists, collections, spell costs, pages) over a
// SQLite store that is seeded with the demo accounts on first start, and the lobby and game
// listeners beside it under the same store. Listens on loopback unless told otherwise and
// prints the ports it listens on, so tests and scripts can start it with port 0.
#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/sys/dirs.h"
#include "platform/sys/instance_lock.h"
#include "common/cipher.h"
#include "server/event_loop.h"
#include "server/lobby_server.h"
#include "server/log_budget.h"
#include "server/options.h"
#include "server/player_commands.h"
#include "server/seed.h"
#include "server/store.h"
#include "server/web.h"

using namespace orv_server;

namespace {

int Fail(const std::string& text) {
    std::cerr << "orvalis-server: " << text << "\n";
    return 1;
}

// Whether the web port can be had (any port 0 can); checked before the store is touched.
bool WebPortFree(const std::string& host, int port, std::string& error) {
    if (port == 0) return true;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        error = "bad listen address " + host;
        return false;
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool free = fd >= 0 && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 1) == 0;
    if (!free) error = "cannot listen on " + host + " port " + std::to_string(port) + ": " + std::strerror(errno);
    ::freeaddrinfo(found);
    if (fd >= 0) ::close(fd);
    return free;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    bool help = false;
    const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error, help);
    if (help) {
        std::cout << Usage();
        return 0;
    }
    if (!options) return Fail(error + "\n" + Usage());
    // Cheap password hashes are for the tests' own build of this program (the tests start
    // hundreds of servers). The installed one never makes them: they would stay in the store,
    // and a cheap check of unknown names would tell by its speed which names exist.
#ifdef ORV_SERVER_TEST_BUILD
    SetLowestPasswordHashCost([] {
        const char* cheap = std::getenv("ORV_TEST_CHEAP_PASSWORD_HASHES");
        return cheap && std::string_view(cheap) == "1";
    });
#else
    if (const char* cheap = std::getenv("ORV_TEST_CHEAP_PASSWORD_HASHES"); cheap && *cheap)
        std::cerr << "orvalis-server: ORV_TEST_CHEAP_PASSWORD_HASHES is ignored: only the tests' build honours it\n";
#endif
    if (options->playerCommand != PlayerCommand::None) return RunPlayerCommand(*options, std::cin, std::cout, std::cerr);

    // SIGINT and SIGTERM are taken by a thread of their own (below), never by a worker.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // Descriptors: as many as this process may have, and the connection caps kept under them.
    rlimit files{};
    long long fileLimit = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            rlimit raised = files;
            raised.rlim_cur = std::min<rlim_t>(files.rlim_max, 1 << 20);
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
        }
        fileLimit = files.rlim_cur == RLIM_INFINITY ? (1 << 20) : static_cast<long long>(files.rlim_cur);
    }

    // One budget for every part's lines: no client fills the disk through any of them.
    ServerLog serverLog(static_cast<std::size_t>(options->logBytesPerMinute), std::cerr);
    LobbyLimits limits;
    limits.registerSeconds = options->registerSeconds;
    limits.silentSeconds = options->silentSeconds;
    limits.pingSeconds = options->pingSeconds;
    limits.deadSeconds = options->deadSeconds;
    limits.challengeSeconds = options->challengeSeconds;
    limits.joinSeconds = options->joinSeconds;
    // The store's files and a margin come first, then the web part's connections (at most a
    // quarter); the lobby and the game listeners share the rest alike, so that every lobby
    // user can hold a game connection too. A quarter of each may be logins under way.
    const long long room = std::max<long long>(fileLimit - 64, 64);
    const int webConnections = static_cast<int>(std::min<long long>(HttpLimits{}.maxConnections, room / 4));
    const int perListener = static_cast<int>(std::clamp<long long>((room - webConnections) / 2, 16, 1 << 19));
    limits.maxLobbyConnections = limits.maxGameConnections = perListener;
    limits.maxUnregistered = std::max(16, perListener / 4);
    limits.maxUnregisteredPerAddress = std::min(limits.maxUnregisteredPerAddress, limits.maxUnregistered);
    std::unique_ptr<plat::InstanceLock> storeLock;  // outlives the store
    std::unique_ptr<Store> store;
    LobbyServer lobby([&store](const std::string& account, const std::string& password) {
                          return store && store->CheckPassword(account, password);
                      },
                      limits, ServerCipherRandom, serverLog.Sink());
    // Every port is taken before the store is touched or anything announced: a second server
    // on held ports leaves no trace.
    if (!lobby.Listen(options->host, options->lobbyPort, options->gamePort, error)) return Fail(error);
    if (!WebPortFree(options->host, options->port, error)) return Fail(error);
    // The cipher's keys come from the key picture; without it no client could log in.
    if (!Cipher::PrepareKeys(options->keyPicture, error)) return Fail(error);

    if (!plat::ensurePrivateDirectory(options->dataDir)) return Fail("cannot create " + options->dataDir.string());
    const auto storeFile = options->dataDir / "orvalis-server.db";
    // One server to a store: a second one would take the first one's running duels for duels a
    // dead server left, and their results would be lost. Taken before anything is written and
    // held until this process ends, however it ends. The account commands do not take it.
    storeLock = std::make_unique<plat::InstanceLock>("orvalis-server", options->dataDir);
    if (storeLock->state() == plat::InstanceLock::State::Refused)
        return Fail("the store " + storeFile.string() + " is in use by a running server (" +
                    (storeLock->holder().empty() ? "not named yet" : storeLock->holder()) +
                    "); a second server cannot share it");
    if (!storeLock->held()) return Fail("cannot lock the store " + storeFile.string() + ": " + storeLock->error());
    const std::string holder = "pid " + std::to_string(::getpid()) + ", lobby on " + options->host + " port " +
                               std::to_string(lobby.LobbyPort()) + ", game port " + std::to_string(lobby.GamePort());
    storeLock->describeHolder(holder);
    store = Store::Open(storeFile, error);
    if (!store) return Fail(error);
    if (!store->IsSeeded()) {
        auto seed = LoadSeed(options->seedDir, error);
        if (!seed) return Fail("seed data in " + options->seedDir.string() + ": " + error);
        if (!store->Seed(*seed, error)) return Fail("seeding the store: " + error);
        std::cerr << "orvalis-server: new store seeded with " << seed->accounts.size() << " demo accounts\n";
    }

    // Duels still without a result were running when the last server stopped (killed, crashed).
    const auto interrupted = store->InterruptRunningDuels(error);
    if (!interrupted) return Fail("marking the duels the last server left running: " + error);
    for (const long long id : *interrupted)
        serverLog.Write("game: duel " + std::to_string(id) + " interrupted (the server stopped while it ran)");
    lobby.SetStore(store.get());
    lobby.SetRecordLog(serverLog.RecordSink());
    if (!options->realmsFile.empty()) {
        std::ifstream in(options->realmsFile);
        std::stringstream text;
        text << in.rdbuf();
        auto realms = in ? ReadRealms(text.str(), error) : std::nullopt;
        if (!in) error = "cannot read " + options->realmsFile.string();
        if (!realms) return Fail(error);
        lobby.SetRealms(std::move(*realms));
    }

    EventLoop loop;
    WebSettings settings{options->host, lobby.LobbyPort(), options->lobbyDown, options->seedDir / "pages", {}, {},
                         options->helpDir, serverLog.Sink()};
    settings.http.requestTimeout = std::chrono::milliseconds(options->requestTimeoutMs);
    settings.http.idleTimeout = std::chrono::milliseconds(options->idleTimeoutMs);
    settings.http.headerTimeout = std::chrono::milliseconds(options->headerTimeoutMs);
    settings.http.maxConnections = webConnections;
    WebPart web(loop, *store, settings);
    const int port = web.Listen(options->port, error);
    if (port < 0)
        return Fail("cannot listen on " + options->host + " port " + std::to_string(options->port) + ": " + error);
    storeLock->describeHolder(holder + ", web port " + std::to_string(port));
    std::cout << "orvalis-server: lobby on " << options->host << " port " << lobby.LobbyPort() << std::endl;
    std::cout << "orvalis-server: game on " << options->host << " port " << lobby.GamePort() << std::endl;
    std::thread lobbyThread([&lobby] { lobby.Run(); });
    auto stopLobby = [&lobby, &lobbyThread] {
        lobby.Stop();
        lobbyThread.join();
    };
    std::cout << "orvalis-server: web on " << options->host << " port " << port << std::endl;

    std::thread stopper([&loop, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        loop.Stop();  // kept until the loop runs, so a stop before serving is not lost
    });
    // The write-ahead log cut back once the readers that made it grow let go (looked at once a
    // second).
    std::function<void()> trimLog = [&] {
        store->TrimLog();
        loop.After(std::chrono::seconds(1), trimLog);
    };
    loop.After(std::chrono::seconds(1), trimLog);
    const bool served = loop.Run();
    pthread_kill(stopper.native_handle(), SIGTERM);  // wakes the stopper if no signal came
    stopper.join();
    stopLobby();
    return served ? 0 : Fail("the event loop stopped with an error");
}
