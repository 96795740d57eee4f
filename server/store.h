#pragma once
// The server's store: accounts with hashed passwords, their collections and the spell
// costs, in one SQLite file. Every statement binds its values; no text from outside is
// ever part of SQL. Safe to use from the web part's worker threads.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/seed.h"

struct sqlite3;

namespace orv_server {

// Account names: 1..16 letters, digits, "_" or "-" (what the login box takes, by its own rule
// in common/login_rules.h, and safe in any path, URL or line).
bool IsValidAccountName(std::string_view name);

struct CostRow {
    int id, first, second, house;
};

// A lobby user's standing. Position and ranked players are counted over the accounts with
// a rating of 1 or more, in the order of the Top Ten. The win ratio is the percentage of wins
// among the duels the lobby counts as won or lost (wins, losses and abandoned ones), 0 with none.
struct PlayerRecordRow {
    int rating = 0, wins = 0, losses = 0, draws = 0, abandoned = 0, started = 0, winRatio = 0, rankedDuels = 0,
        position = 0, rankedPlayers = 0, flags = 0, icon = 0;
};

struct DuelRow {
    long long id = 0;
    std::string challenger, challenged, realm;
    bool ranked = false;
    std::string result;  // empty while under way
    // Empty where no one: a won duel's players, or a ranked duel's leaver (loser) and the
    // other; the one who abandoned the duel.
    std::string winner, loser, abandonedBy;
};

// How a duel ended. Interrupted: the server stopped (a crash, a kill) while it ran.
enum class DuelOutcome { Won, Draw, Abandoned, Aborted, Inconsistent, Interrupted };
// The word a duel's row holds for it.
const char* DuelOutcomeText(DuelOutcome outcome);

// Asked at each new hash whether this process makes it at libsodium's lowest cost instead of the
// installation's. Only the tests set it, which make thousands of hashes (the tests' build of the
// server and the test programs that open stores); unset, as in the installed server, never.
void SetLowestPasswordHashCost(bool (*lowest)());

class Store {
public:
    // How long a call waits for the store while another program (the server, an account
    // command, an operator's query) holds it, unless told otherwise.
    static constexpr int kBusyWaitMs = 5000;
    // Opens or creates the store file. Nothing, with the reason in `error`, on failure. The
    // store keeps a write-ahead log beside it (its "-wal" and "-shm" files, as private as the
    // store), so that a program reading it never holds up a write.
    static std::unique_ptr<Store> Open(const std::filesystem::path& file, std::string& error,
                                       int busyWaitMs = kBusyWaitMs);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool IsSeeded();
    // Fills an empty store: costs, and each account with its collection and the seed's
    // password (hashed). All or nothing.
    bool Seed(const SeedData& seed, std::string& error);

    // Adds an account; its password is stored only as hashes.
    bool AddAccount(std::string_view name, std::string_view password, std::string& error);

    // Whether `digest` is the password digest of the account's password. An unknown
    // account costs as much time as a known one and gives the same answer as a wrong
    // password. A right digest whose hash costs less than this process's hashes gets a new one.
    bool CheckDigest(std::string_view name, long long digest);
    // Whether `password` is the account's password; a right one whose hashes cost less than
    // this process's hashes gets new ones (of the password and of its digest).
    bool CheckPassword(std::string_view name, std::string_view password);

    // The account's cards in card id order; nothing for an unknown account.
    std::optional<std::vector<std::pair<int, int>>> Collection(std::string_view name);
    std::vector<CostRow> Costs();

    // The account's lobby record (made with the starting values on first use); nothing for
    // an unknown account. Served from memory once read.
    std::optional<PlayerRecordRow> Record(std::string_view name);
    // Writes a duel's row and counts it as started for both players; the duel's id. With
    // `locked` it does not wait for a store another program is writing, so that the lobby does
    // not stall: `locked` then tells that this was why it failed, and a later try may succeed.
    std::optional<long long> StartDuel(std::string_view challenger, std::string_view challenged,
                                       std::string_view realm, bool ranked, std::string& error,
                                       bool* locked = nullptr);
    std::vector<DuelRow> Duels();
    // The first `count` players with a rating of 1 or more in the order of the positions: the
    // higher rating first, then more wins, then fewer losses, then the name.
    std::vector<std::pair<std::string, PlayerRecordRow>> TopPlayers(int count);
    // Records a duel's end once: its row's result with the players it names, and both
    // records, rated in ranked duels, in one transaction. `first` is the winner (Won), a player
    // (Draw) or the leaver (Abandoned); `second` the other player. A ranked duel abandoned is
    // also lost by the leaver and won by the other. A player without a record (the operator
    // removed the account meanwhile) is left out, and no rating moves. A duel that has its
    // result already is left as it is (false). `locked` as for StartDuel.
    bool FinishDuel(long long id, DuelOutcome outcome, std::string_view first, std::string_view second,
                    std::string& error, bool* locked = nullptr);
    // At a server's start: every duel without a result was running when the last server
    // stopped, and is marked interrupted (no count, no rating moves). Their ids, in order;
    // nothing, with the reason in `error`, on failure.
    std::optional<std::vector<long long>> InterruptRunningDuels(std::string& error);

    // The operator's account commands. Each is one transaction, so they are safe beside a
    // running server on the same file.
    // Adds an account with its password (hashed) and its starting collection.
    bool AddPlayer(std::string_view name, std::string_view password, const std::vector<std::pair<int, int>>& cards,
                   std::string& error);
    bool SetPassword(std::string_view name, std::string_view password, std::string& error);
    // Removes the account, its collection and its record; its duels stay in the history.
    bool RemovePlayer(std::string_view name, std::string& error);
    // Every account's name, in name order.
    std::vector<std::string> PlayerNames();
    bool HasAccount(std::string_view name);
    // Whether another program (an account command) has written to the store since the last
    // call; the records in memory are read again then.
    bool ChangedByOthers();
    // The write-ahead log grows for as long as a reader (an operator's sqlite3, a backup) holds
    // an older state of the store, and SQLite keeps the file at that length. Once it is longer
    // than this, the server empties it as soon as no reader needs it: the running server calls
    // TrimLog now and then. It never waits for another program; a reader still there leaves
    // the log as it is until a later call.
    static constexpr long long kLogBytes = 1 << 20;
    void TrimLog();

private:
    Store() = default;
    bool Exec(const char* sql, std::string& error);
    // Brings the tables of an older store to this version's; refuses a newer store's.
    bool Migrate(std::string& error);
    // Ends the open transaction unwritten; `error` takes `why`. Always false.
    bool RollBack(std::string why, std::string& error);
    // "what: " and the database's last error.
    std::string DbError(const char* what) const;
    // Whether the last error was another program holding the store, and what to say then.
    bool Locked() const;
    std::string LockedNote() const;
    std::optional<std::string> HashOf(std::string_view name, const char* column);
    // New hashes of this process's cost for an account whose `checkedColumn` still holds
    // `checked`: of the digest, and of the password when it is known. Never waits for the
    // store: the next login tries again.
    void UpgradeHashes(std::string_view name, const char* checkedColumn, const std::string& checked,
                       std::optional<std::string_view> password, std::string_view digestText);
    struct AccountHashes;
    static std::optional<AccountHashes> NewAccountHashes(std::string_view name, std::string_view password,
                                                         std::string& error);
    bool InsertAccount(std::string_view name, const AccountHashes& hashes, std::string& error);

    // A player's place in the ranking: what the order looks at.
    struct RankEntry {
        int rating = 0, wins = 0, losses = 0;
        std::string key;   // the lower-case name
        std::string name;  // as the records table spells it
    };
    static bool RanksBefore(const RankEntry& a, const RankEntry& b);
    static RankEntry RankOf(const std::string& key, const std::string& name, const PlayerRecordRow& r);
    // The records table in memory, kept in step with every write of this store, so that a
    // lobby's WHO reads no table: the rows by lower-case name, and every player in the order
    // of the positions and of the Top Ten.
    struct RecordCache {
        std::unordered_map<std::string, PlayerRecordRow> rows;
        std::vector<RankEntry> ranking;
    };
    // Under m_mutex: reads the player's records row into the cache; false when there is none.
    bool LoadRecordRow(std::string_view name);
    // Reads every records row into the cache.
    void LoadAllRecords();
    void ForgetRecordRow(const std::string& key);

    sqlite3* m_db = nullptr;
    std::filesystem::path m_logFile;  // the write-ahead log
    int m_busyWaitMs = kBusyWaitMs;
    int m_dataVersion = -1;  // under m_mutex: SQLite's count of the others' writes, when last read
    RecordCache m_records;  // under m_mutex
    std::mutex m_mutex;
    std::string m_dummyHash;  // verified against for unknown accounts
};

}  // namespace orv_server
