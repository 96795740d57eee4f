#pragma once
// The lobby and game listeners of orvalis-server: line-based connections on one poll loop
// of their own (one thread), with the login of the game program:
//   client NICK <nick> :<challenge>   server PING :<session key>   (no prefix)
//   client PONG :<key>, PASS :<password>, USER ...                  server 001 on success
// Passwords are checked on a worker thread, so a slow hash never stalls the loop. Nothing
// of NICK, PING, PONG or PASS is ever logged.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/cipher.h"
#include "server/check_queue.h"
#include "server/login_index.h"
#include "server/work_split.h"

class CTokenList;

namespace orv_server {

// A bucket of `burst` tokens refilled at `perSecond`; a new one is full.
struct TokenBucket {
    using Clock = std::chrono::steady_clock;
    double tokens = 0;
    Clock::time_point at{};  // never taken yet: full

    double Level(Clock::time_point now, double burst, double perSecond) const {
        if (at == Clock::time_point{}) return burst;
        return std::min(burst, tokens + std::chrono::duration<double>(now - at).count() * perSecond);
    }
    bool Take(Clock::time_point now, double burst, double perSecond) {
        tokens = Level(now, burst, perSecond);
        at = now;
        if (tokens < 1) return false;
        tokens -= 1;
        return true;
    }
};

class Store;
enum class DuelOutcome;

// A realm of the lobby: a channel with a description, a second description and a type.
struct RealmConfig {
    std::string name;  // "#" and 1..31 letters, digits, "_" or "-"
    std::string description;
    std::string secondDescription;
    bool ranked = false;
};

// An unranked and a ranked realm.
std::vector<RealmConfig> DefaultRealms();
// Reads realms, one a line: "<#name>~<description>~<second description>~<U|R>"; blank lines
// and lines beginning ";" are skipped. Nothing (and why in `error`) for a bad file.
std::optional<std::vector<RealmConfig>> ReadRealms(const std::string& text, std::string& error);

struct LobbyLimits {
    // Time-outs (each an option of the program).
    int registerSeconds = 30;  // unregistered longer: 403 and closed
    int silentSeconds = 5;     // a new connection that sends no line within this is closed
    int pingSeconds = 60;      // silence before a keep-alive PING
    int deadSeconds = 150;     // silence before the connection is closed
    // Sizes and counts.
    std::size_t maxLineBytes = 512;      // longer lines are dropped
    int maxRefusedLines = 8;             // after this many dropped lines the connection is closed
    std::size_t maxPendingBytes = 4096;  // more without a line end closes the connection
    std::size_t maxQueuedBytes = 64 * 1024;  // output a slow peer may leave unread
    // Each listener has its own table. A login before its password check is under way; one
    // that has not answered the PING yet is silent. To make room for a new connection, a silent
    // one goes: of the address holding the most, its oldest (of the new one's own address when
    // that address is at its bound). A login that answered the PING or waits on its check, and a
    // registered user, never go to make room; with no silent one the new connection is refused.
    int maxUnregisteredPerAddress = 16;  // logins under way from one address
    int maxUnregistered = 256;           // logins under way in all
    int maxLobbyConnections = 1024;
    int maxGameConnections = 1024;
    // New connections from one address to one listener: a bucket of this many, refilled at as
    // many a second; beyond it a connection is refused before anything else is done for it.
    int connectionsPerAddressPerSecond = 32;
    // Password guessing, limited where the guesses come from, so that no one else can lock
    // an owner out: after `failedPasswordLimit` failures of one account from one address, or
    // `failuresPerAddress` of any names from one address, within the window, that address is
    // answered "too many attempts" without a check; after `failuresBeforeSlowing` failures of
    // one account from anywhere, each answer for it (the right password's too) waits
    // `slowSeconds`. An empty password counts nowhere.
    int failedPasswordLimit = 5;
    int failuresPerAddress = 10;
    int failuresBeforeSlowing = 5;
    int slowSeconds = 2;
    int failedPasswordWindowSeconds = 60;
    // The password hashes run on a few threads, fed from a queue that is fair between
    // addresses and accounts (check_queue.h). Each address and each account may cost so many
    // checks a minute, whatever their outcome; a check that cannot start within
    // `checkWaitSeconds`, or finds the queue full of cheaper ones, is answered "busy".
    int hashWorkers = 4;
    int maxQueuedChecks = 512;
    int checksPerAddressPerMinute = 240;
    int checksPerAccountPerMinute = 20;
    int checkWaitSeconds = 20;
    // Out of descriptors, the listeners rest this long before accepting again.
    int acceptPauseMs = 250;
    // An unanswered challenge ends in TIMEOUT after this.
    int challengeSeconds = 45;
    // A player hears a challenge from each challenger once in `challengeRepeatSeconds` (a duel
    // of the two starts it afresh); repeats sooner take one of that challenger's bucket for the
    // player, of `challengeRepeatBurst` refilled one every `challengeRepeatRefillSeconds`, and
    // beyond it are declined on the player's behalf.
    int challengeRepeatSeconds = 30;
    int challengeRepeatBurst = 4;
    int challengeRepeatRefillSeconds = 10;
    // A duel whose second seat has not joined its channel this long after the first is aborted.
    int joinSeconds = 300;
    // Lobby lines (every line of a logged-in user but QUIT): a bucket of `floodBurst` refilled
    // at `floodPerSecond`; a line beyond it is dropped, with one notice every
    // `floodNoticeSeconds`, and the connection is not read again until its next line is due.
    int floodBurst = 10;
    int floodPerSecond = 2;
    int floodNoticeSeconds = 10;
    // A WHO costs one more line for each this many members it lists (at most the burst).
    int whoMembersPerLine = 100;
    // Lines on the game server (every line of a logged-in user but QUIT): a bucket of
    // `gameLineBurst` refilled at `gameLinesPerSecond`; a line beyond it closes the connection
    // (the other seat gets "opponent lost"). The burst holds one message of the largest size
    // the framing allows (64 KiB cut into lines of a short line budget).
    int gameLineBurst = 256;
    int gameLinesPerSecond = 20;
    // At most this many realms are served.
    std::size_t maxRealms = 64;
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

    // The realms (the defaults unless set) and the store of records and duels (none: zero
    // records and duel ids counted here). Before Run.
    void SetRealms(std::vector<RealmConfig> realms);
    void SetStore(Store* store) { m_store = store; }
    // Where the records go (duels started and ended): the log's reserve. Without it, the log.
    void SetRecordLog(LobbyLog log) { m_recordLog = std::move(log); }

    // Serves until Stop(); returns at once when not listening.
    void Run();
    // Safe from any thread and before Run.
    void Stop();

private:
    struct Connection;
    struct CheckResult {
        std::uint64_t id;
        bool ok;
    };

    using Clock = std::chrono::steady_clock;

    void AcceptFrom(int listenerIndex);
    bool TakeConnectionToken(int listenerIndex, const std::string& address, Clock::time_point now, bool& logRefusal);
    void ReadFrom(Connection& c);
    void TakeLines(Connection& c);
    void EndedByPeer(Connection& c);
    void Reindex(Connection& c);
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
    void Flush();
    bool MakeRoomFor(Role role, const std::string* address);
    void DispatchChecks(Clock::time_point now);
    void AnswerBusy(std::uint64_t id);
    void NoteRefusedLine(Connection& c, std::size_t bytes);
    bool AllowUnregisteredLine(Connection& c, Clock::time_point now);
    void Answer(Connection& c, bool ok);
    int NextTimeoutMs(Clock::time_point now) const;
    Connection* Find(std::uint64_t id);
    bool NickInUse(Role role, const std::string& nick, std::uint64_t except) const;
    // Seconds until the key's failures fall under `limit` (0: under it now).
    int FailureWait(const std::string& key, int limit, Clock::time_point now);
    int FailureCount(const std::string& key, Clock::time_point now);
    void NoteFailure(const std::string& key, Clock::time_point now);
    int UnregisteredCount(Role role, const std::string* address) const;
    // A line of the record: a duel started or ended.
    void Record(const std::string& line) { (m_recordLog ? m_recordLog : m_log)(line); }
    // Logs a refused line of one kind (a bit of Connection::refusalsLogged) the first time a
    // connection sends one: a client repeating it spends no more of the log.
    void LogRefusal(Connection& c, unsigned kind, const std::string& line);
    void Wake();
    void WorkerLoop();

    // The lobby: realms, chat and challenges (lobby_realms.cpp).
    struct Challenge {
        std::uint64_t challenger;
        std::uint64_t challenged;
        Clock::time_point deadline;
    };
    bool AllowLobbyLine(Connection& c, Clock::time_point now);
    bool TakeLobbyLineToken(Connection& c, Clock::time_point now);
    bool HandleLobbyCommand(Connection& c, const std::string& cmd, std::string_view params);
    void ListRealms(Connection& c);
    void JoinRealm(Connection& c, std::string_view params);
    void Who(Connection& c, std::string_view params);
    void PartRealm(Connection& c, bool announce);
    void LeaveLobby(Connection& c, const std::string& reason);
    void HandlePrivmsg(Connection& c, std::string_view params);
    void HandleChallengeLine(Connection& c, Connection& named, const std::string& keyword, const std::string& line);
    void StartDuel(Connection& challenger, Connection& challenged);
    // An accepted duel whose row is not written yet: another program holds the store.
    struct PendingStart {
        std::uint64_t challenger, challenged;
        std::string nicks;  // "<challenger> <challenged>", as TIMEOUT names them
        std::string realm;
        bool ranked = false;
        Clock::time_point nextTry, giveUpAt;
        bool told = false;  // the players know it waits
    };
    // Writes the duel's row and sends PLAY, or tells the players why not; false while it
    // must be tried again.
    bool TryStartDuel(PendingStart& start, Clock::time_point now);
    void PendingStartTick(Clock::time_point now);
    void SendTimeout(std::uint64_t challenger, std::uint64_t challenged);
    void ChallengeTick(Clock::time_point now);
    void DropChallengesOf(std::uint64_t id);
    // Accounts the operator removed beside the running server: their connections close.
    void NoticeRemovedAccounts(Clock::time_point now);
    void ServicePrivmsg(Connection& c, const std::string& target, const std::string& keyword, const std::string& text);

    // The game channels (game_channel.cpp): one per duel, for its two seats only.
    struct Duel {
        std::string channel;           // "#g<id>"
        std::string seats[2];          // the challenger's nick, the challenged one's
        std::uint64_t joined[2] = {0, 0};  // the seats' game connections in the channel
        bool ready = false;            // ready was sent
        bool over = false;             // its outcome is recorded; nothing more is judged
        int results[2] = {0, 0};       // the result type each seat sent (0: none yet)
        std::optional<Clock::time_point> joinBy;  // both seats must have joined by then (set at PLAY)
        std::optional<std::set<int>> owned[2];    // each seat's cards, read at its first pack
    };
    void AddDuel(long long id, const std::string& challenger, const std::string& challenged);
    bool HandleGameCommand(Connection& c, const std::string& cmd, std::string_view params);
    void JoinGame(Connection& c, std::string_view params);
    void RelayGameLine(Connection& c, bool enciphered, std::string_view params);
    void LeaveGame(Connection& c, const std::string& how);
    void JudgeResult(long long id, Duel& duel, int seat, int type);
    void EndDuel(long long id, Duel& duel, DuelOutcome outcome, int seat);
    // A duel's end not written yet: another program was writing to the store.
    struct PendingResult {
        long long id;
        DuelOutcome outcome;
        std::string first, second;  // as FinishDuel takes them
        bool told = false;          // the log says it waits
    };
    // Writes it, or logs why it never will; false while it must be tried again (never when
    // `stopping`: then it waits for the store as long as a store call does).
    bool RecordResult(PendingResult& result, bool stopping);
    void PendingResultTick(Clock::time_point now);
    void RecordPendingResults();
    void SendVerdict(Duel& duel, int seat, int type);
    bool CheckPackCards(Connection& c, long long id, Duel& duel, const CTokenList& tokens);
    void GameTick(Clock::time_point now);
    bool AllowGameLine(Connection& c, Clock::time_point now);
    void ServiceNotice(Connection& c, const std::string& text, int kind = 0);
    std::string UserInfo(Connection& c);
    std::string UserPrefix(const Connection& c) const;
    int RealmIndex(std::string_view name) const;
    std::vector<Connection*> Members(int realm);
    Connection* FindLobbyNick(std::string_view nick);

    PasswordCheck m_check;
    LobbyLimits m_limits;
    CipherRandom m_random;
    LobbyLog m_log;
    LobbyLog m_recordLog;

    int m_listeners[2] = {-1, -1};
    int m_ports[2] = {-1, -1};
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    // Failure times by key: "a <address>", "n <account>" and "n <account> <address>" (lower case).
    std::map<std::string, std::deque<Clock::time_point>> m_failures;
    std::vector<std::uint64_t> m_unflushed;  // connections with output not yet written
    std::vector<Connection*> m_flushing;
    WorkSplit m_writers{WorkSplit::HelpersForThisMachine()};
    Clock::time_point m_acceptPausedUntil{};
    Clock::time_point m_failuresPrunedAt{};
    std::uint64_t m_pingCounter = 0;

    std::vector<RealmConfig> m_realms;
    Store* m_store = nullptr;
    std::string m_host;  // the game server's address PLAY names
    std::vector<Challenge> m_challenges;
    std::vector<PendingStart> m_pendingStarts;
    Clock::time_point m_accountsCheckedAt{};
    long long m_nextDuel = 1;  // without a store
    std::map<long long, Duel> m_duels;
    std::deque<PendingResult> m_pendingResults;
    Clock::time_point m_resultsTryAt{};

    // The password checks: waiting here, then run by the workers (jobs in, results out; the
    // results wake the loop).
    std::unique_ptr<CheckQueue> m_checks;
    int m_runningChecks = 0;
    int m_connectionCount[2] = {0, 0};  // by role
    LoginIndex m_logins[2];             // by role
    // New connections by listener and address: a bucket each, dropped once full again.
    struct ConnectionRate {
        TokenBucket bucket;
        Clock::time_point refusalLoggedAt{};
    };
    std::unordered_map<std::string, ConnectionRate> m_connectionRates[2];
    Clock::time_point m_ratesPrunedAt{};
    std::vector<std::uint64_t> m_resumed;  // connections read again after a flood pause
    std::vector<std::thread> m_workers;
    struct Queues;
    std::unique_ptr<Queues> m_queues;
};

// The login's rules, which the account commands share so that no account is made that could
// never log in. Each gives the rule a name or password breaks ("" when it keeps them).
// Nicks: 1..16 letters, digits, "_" and "-", not beginning with "-", nor with "qorx" (the
// server's own names) in any letter case.
std::string LoginNameProblem(std::string_view nick);
// Passwords: 1 to 26 characters (what the login's wrap carries) of the cipher's alphabet,
// without a blank (the login ends a password at its first blank). The account commands set
// only what the game's login screen lets a player type (common/login_rules.h).
std::string LoginPasswordProblem(std::string_view password);
bool IsValidLobbyNick(std::string_view nick);

// The server's system random source for the cipher: values 0 .. 32767.
int ServerCipherRandom();

}  // namespace orv_server
