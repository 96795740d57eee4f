#include "server/store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <tuple>

#include "common/login_rules.h"
#include "common/password_digest.h"

namespace orv_server {

bool IsValidAccountName(std::string_view name) { return LoginRules::IsTypable(name); }

namespace {

// One prepared statement, finalised on every path.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_ok = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_ok; }
    Statement& Bind(int i, std::string_view text) {
        m_ok = m_ok && sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
                           SQLITE_OK;
        return *this;
    }
    Statement& Bind(int i, int value) {
        m_ok = m_ok && sqlite3_bind_int(m_stmt, i, value) == SQLITE_OK;
        return *this;
    }
    Statement& Bind(int i, long long value) {
        m_ok = m_ok && sqlite3_bind_int64(m_stmt, i, value) == SQLITE_OK;
        return *this;
    }
    // NULL for an empty text.
    Statement& BindOrNull(int i, std::string_view text) {
        if (!text.empty()) return Bind(i, text);
        m_ok = m_ok && sqlite3_bind_null(m_stmt, i) == SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return m_ok ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    int Int(int col) { return sqlite3_column_int(m_stmt, col); }
    long long Int64(int col) { return sqlite3_column_int64(m_stmt, col); }
    std::string Text(int col) {
        const unsigned char* t = sqlite3_column_text(m_stmt, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_ok = false;
};

// A new hash costs libsodium's interactive limits, or its lowest where the process asks for it
// (SetLowestPasswordHashCost). Only the tests do: they start hundreds of servers and log in over
// a thousand times, and hashing at the interactive cost was most of their time. A hash carries
// the limits it was made with, so checking one is right whatever cost made it.
std::atomic<bool (*)()> g_lowestCost{nullptr};

bool Lowest() {
    const auto lowest = g_lowestCost.load();
    return lowest && lowest();
}

std::optional<std::string> PasswordHash(std::string_view secret) {
    char out[crypto_pwhash_STRBYTES];
    const bool lowest = Lowest();
    if (crypto_pwhash_str(out, secret.data(), secret.size(),
                          lowest ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          lowest ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out);
}

// Whether a stored hash was made at less memory or fewer passes than this process's hashes
// ("$argon2id$v=19$m=<KiB>,t=<passes>,p=1$..."); one it cannot read is left alone.
bool CostsLess(const std::string& hash) {
    const std::size_t at = hash.find("$m=");
    unsigned long long kib = 0, passes = 0;
    if (at == std::string::npos || std::sscanf(hash.c_str() + at, "$m=%llu,t=%llu,", &kib, &passes) != 2) return false;
    const bool lowest = Lowest();
    return kib * 1024 < (lowest ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) ||
           passes < (lowest ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE);
}

}  // namespace

void SetLowestPasswordHashCost(bool (*lowest)()) { g_lowestCost = lowest; }

// The hashes an account keeps of its password, made before the store is touched: a hash
// takes long on purpose and no one else may write meanwhile.
struct Store::AccountHashes {
    std::string password;  // of the password, for the lobby login
    std::string digest;    // of the password digest the downloads carry

    static std::optional<AccountHashes> Of(std::string_view password) {
        auto pw = PasswordHash(password);
        auto digest = PasswordHash(std::to_string(QM_Misc::HashPassword(password)));
        if (!pw || !digest) return std::nullopt;
        return AccountHashes{std::move(*pw), std::move(*digest)};
    }
};

namespace {

// For the calls the lobby's loop makes and makes again later: while it lasts, a store another
// program is writing is not waited for, so the loop never stalls on it. Readers hold up no one
// (the write-ahead log keeps them apart from the writer).
class NoWait {
public:
    NoWait(sqlite3* db, int usualMs, bool active = true) : m_db(active ? db : nullptr), m_usualMs(usualMs) {
        if (m_db) sqlite3_busy_timeout(m_db, 0);
    }
    ~NoWait() {
        if (m_db) sqlite3_busy_timeout(m_db, m_usualMs);
    }
    NoWait(const NoWait&) = delete;
    NoWait& operator=(const NoWait&) = delete;

private:
    sqlite3* m_db;
    int m_usualMs;
};

bool Verify(const std::string& hash, std::string_view secret) {
    return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

// The tables as the first version made them; kMigrations brings them up to date.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS accounts("
    "  name TEXT PRIMARY KEY COLLATE NOCASE,"
    "  password_hash TEXT NOT NULL,"  // of the password, for the lobby login
    "  digest_hash TEXT NOT NULL);"   // of the password digest the downloads carry
    "CREATE TABLE IF NOT EXISTS collections("
    "  name TEXT NOT NULL COLLATE NOCASE REFERENCES accounts(name),"
    "  card_id INTEGER NOT NULL, copies INTEGER NOT NULL,"
    "  PRIMARY KEY(name, card_id));"
    "CREATE TABLE IF NOT EXISTS costs("
    "  card_id INTEGER PRIMARY KEY, first INTEGER NOT NULL, second INTEGER NOT NULL, house INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS records("
    "  name TEXT PRIMARY KEY COLLATE NOCASE REFERENCES accounts(name),"
    "  rating INTEGER NOT NULL DEFAULT 1000, wins INTEGER NOT NULL DEFAULT 0, losses INTEGER NOT NULL DEFAULT 0,"
    "  draws INTEGER NOT NULL DEFAULT 0, abandoned INTEGER NOT NULL DEFAULT 0, started INTEGER NOT NULL DEFAULT 0,"
    "  ranked_duels INTEGER NOT NULL DEFAULT 0, flags INTEGER NOT NULL DEFAULT 0,"
    "  icon INTEGER NOT NULL DEFAULT 135);"
    "CREATE TABLE IF NOT EXISTS duels("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  challenger TEXT NOT NULL COLLATE NOCASE, challenged TEXT NOT NULL COLLATE NOCASE,"
    "  realm TEXT NOT NULL, ranked INTEGER NOT NULL, started_at INTEGER NOT NULL,"
    "  result TEXT);";

// Step i takes a store from version i (SQLite's user_version; 0 for the first stores) to i + 1.
constexpr const char* kMigrations[] = {
    // 1: a duel's row names who won and lost it, or who abandoned it.
    "ALTER TABLE duels ADD COLUMN winner TEXT COLLATE NOCASE;"
    "ALTER TABLE duels ADD COLUMN loser TEXT COLLATE NOCASE;"
    "ALTER TABLE duels ADD COLUMN abandoned_by TEXT COLLATE NOCASE;",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

// The store holds password hashes: the file is the owner's alone, also when an older
// version made it readable. SQLite gives its side files (the write-ahead log and its index) the
// mode of the store file.
bool MakeOwnerOnly(const std::filesystem::path& file, std::string& error) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = ::fchmod(fd, 0600) == 0;
    const int why = errno;
    ::close(fd);
    if (!ok) error = "cannot make " + file.string() + " private: " + std::strerror(why);
    return ok;
}

}  // namespace

std::unique_ptr<Store> Store::Open(const std::filesystem::path& file, std::string& error, int busyWaitMs) {
    if (sodium_init() < 0) {
        error = "cannot initialise libsodium";
        return nullptr;
    }
    if (!MakeOwnerOnly(file, error)) return nullptr;
    std::unique_ptr<Store> s(new Store());
    if (sqlite3_open_v2(file.c_str(), &s->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + (s->m_db ? sqlite3_errmsg(s->m_db) : "out of memory");
        return nullptr;
    }
    s->m_busyWaitMs = busyWaitMs;
    s->m_logFile = file.string() + "-wal";
    sqlite3_busy_timeout(s->m_db, busyWaitMs);
    // A reader (an operator's sqlite3, a backup) must never hold up the server's writes, nor they
    // the reader: the write-ahead log keeps them apart. The mode stays with the file.
    {
        Statement mode(s->m_db, "PRAGMA journal_mode = WAL");
        const int step = mode.Step();
        if (step != SQLITE_ROW || mode.Text(0) != "wal") {
            error = step == SQLITE_ROW ? "the store cannot keep a write-ahead log (journal mode " + mode.Text(0) + ")"
                                       : s->DbError("cannot set the store's journal mode");
            return nullptr;
        }
    }
    if (!s->Exec("PRAGMA foreign_keys = ON;", error) || !s->Exec(kSchema, error)) return nullptr;
    // The ranking reads records by rating.
    if (!s->Exec("CREATE INDEX IF NOT EXISTS records_by_rating ON records(rating);", error)) return nullptr;
    if (!s->Migrate(error)) return nullptr;
    {
        std::lock_guard lock(s->m_mutex);
        Statement version(s->m_db, "PRAGMA data_version");
        if (version.Step() == SQLITE_ROW) s->m_dataVersion = version.Int(0);
        s->LoadAllRecords();
    }
    auto dummy = PasswordHash("no account has this password");
    if (!dummy) {
        error = "cannot hash a password (out of memory?)";
        return nullptr;
    }
    s->m_dummyHash = *dummy;
    return s;
}

Store::~Store() { sqlite3_close(m_db); }

bool Store::Exec(const char* sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        error = (msg ? msg : "SQLite error") + LockedNote();
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool Store::Migrate(std::string& error) {
    const auto version = [this]() -> std::optional<int> {
        Statement st(m_db, "PRAGMA user_version");
        if (st.Step() != SQLITE_ROW) return std::nullopt;
        return st.Int(0);
    };
    const auto newer = [](int found) {
        return "the store is of version " + std::to_string(found) + ", made by a newer server (this one knows " +
               std::to_string(kSchemaVersion) + ")";
    };
    std::optional<int> found = version();
    if (!found) {
        error = DbError("cannot read the store's version");
        return false;
    }
    if (*found == kSchemaVersion) return true;
    if (*found > kSchemaVersion) {
        error = newer(*found);
        return false;
    }
    // One writer at a time, and the version read again under the lock: a server and an
    // account command may open an older store together.
    if (!Exec("BEGIN IMMEDIATE;", error)) return false;
    found = version();
    if (!found) return RollBack(DbError("cannot read the store's version"), error);
    if (*found > kSchemaVersion) return RollBack(newer(*found), error);
    for (int step = *found; step < kSchemaVersion; ++step) {
        std::string why;
        if (!Exec(kMigrations[step], why))
            return RollBack("cannot bring the store to version " + std::to_string(step + 1) + ": " + why, error);
    }
    const std::string mark = "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    if (!Exec(mark.c_str(), error)) return RollBack(error, error);
    return Exec("COMMIT;", error) || RollBack(error, error);
}

std::string Store::DbError(const char* what) const {
    return std::string(what) + ": " + sqlite3_errmsg(m_db) + LockedNote();
}

bool Store::Locked() const {
    const int code = sqlite3_errcode(m_db) & 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

std::string Store::LockedNote() const {
    if (!Locked()) return {};
    return " (another program holds the store)";
}

bool Store::RollBack(std::string why, std::string& error) {
    std::string ignored;
    Exec("ROLLBACK;", ignored);
    error = std::move(why);
    return false;
}

bool Store::IsSeeded() {
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT value FROM meta WHERE key = 'seeded'");
    return st.Step() == SQLITE_ROW;
}

bool Store::InsertAccount(std::string_view name, const AccountHashes& hashes, std::string& error) {
    Statement st(m_db, "INSERT INTO accounts(name, password_hash, digest_hash) VALUES(?1, ?2, ?3)");
    st.Bind(1, name).Bind(2, hashes.password).Bind(3, hashes.digest);
    if (st.Step() != SQLITE_DONE) {
        error = DbError("cannot add account");
        return false;
    }
    return true;
}

// A new account's name checked and its hashes made, before the store is taken: hashing is slow
// on purpose and must not hold the store.
std::optional<Store::AccountHashes> Store::NewAccountHashes(std::string_view name, std::string_view password,
                                                           std::string& error) {
    if (!IsValidAccountName(name)) {
        error = "bad account name";
        return std::nullopt;
    }
    auto hashes = AccountHashes::Of(password);
    if (!hashes) error = "cannot hash a password";
    return hashes;
}

bool Store::AddAccount(std::string_view name, std::string_view password, std::string& error) {
    const auto hashes = NewAccountHashes(name, password, error);
    if (!hashes) return false;
    std::lock_guard lock(m_mutex);
    return InsertAccount(name, *hashes, error);
}

bool Store::Seed(const SeedData& seed, std::string& error) {
    std::vector<AccountHashes> hashes;
    for (const SeedAccount& a : seed.accounts) {
        auto h = AccountHashes::Of(seed.password);
        if (!IsValidAccountName(a.name) || !h) {
            error = a.name + ": " + (h ? "bad account name" : "cannot hash a password");
            return false;
        }
        hashes.push_back(std::move(*h));
    }
    std::lock_guard lock(m_mutex);
    if (!Exec("BEGIN IMMEDIATE;", error)) return false;
    {
        // Another program on the same file (the server, an account command) may have seeded
        // it while this one hashed.
        Statement seeded(m_db, "SELECT value FROM meta WHERE key = 'seeded'");
        if (seeded.Step() == SQLITE_ROW) return Exec("COMMIT;", error) || RollBack(error, error);
    }
    for (const CostLine& c : seed.costs) {
        Statement st(m_db, "INSERT OR REPLACE INTO costs(card_id, first, second, house) VALUES(?1, ?2, ?3, ?4)");
        st.Bind(1, c.id).Bind(2, c.first).Bind(3, c.second).Bind(4, c.house);
        if (st.Step() != SQLITE_DONE) return RollBack(DbError("cannot store a cost"), error);
    }
    for (std::size_t i = 0; i < seed.accounts.size(); ++i) {
        const SeedAccount& a = seed.accounts[i];
        std::string why;
        if (!InsertAccount(a.name, hashes[i], why)) return RollBack(a.name + ": " + why, error);
        for (auto [id, copies] : a.collection) {
            Statement st(m_db, "INSERT OR REPLACE INTO collections(name, card_id, copies) VALUES(?1, ?2, ?3)");
            st.Bind(1, a.name).Bind(2, id).Bind(3, copies);
            if (st.Step() != SQLITE_DONE) return RollBack(DbError("cannot store a card"), error);
        }
    }
    Statement mark(m_db, "INSERT OR REPLACE INTO meta(key, value) VALUES('seeded', '1')");
    if (mark.Step() != SQLITE_DONE) return RollBack(DbError("cannot mark the store"), error);
    return Exec("COMMIT;", error) || RollBack(error, error);
}

std::optional<std::string> Store::HashOf(std::string_view name, const char* column) {
    std::lock_guard lock(m_mutex);
    const std::string sql = std::string("SELECT ") + column + " FROM accounts WHERE name = ?1";  // column: a constant
    Statement st(m_db, sql.c_str());
    st.Bind(1, name);
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    return st.Text(0);
}

bool Store::CheckDigest(std::string_view name, long long digest) {
    // Hashing runs outside the lock: it takes a while and needs no database.
    std::optional<std::string> hash;
    if (IsValidAccountName(name)) hash = HashOf(name, "digest_hash");
    const bool inRange = digest >= 0 && digest < QM_Misc::kPasswordDigestModulus;
    const bool ok = Verify(hash ? *hash : m_dummyHash, std::to_string(digest));
    if (hash && inRange && ok && CostsLess(*hash))
        UpgradeHashes(name, "digest_hash", *hash, std::nullopt, std::to_string(digest));
    return hash && inRange && ok;
}

bool Store::CheckPassword(std::string_view name, std::string_view password) {
    std::optional<std::string> hash;
    if (IsValidAccountName(name)) hash = HashOf(name, "password_hash");
    const bool ok = Verify(hash ? *hash : m_dummyHash, password);
    if (hash && ok) {
        const auto digestHash = HashOf(name, "digest_hash");
        if (CostsLess(*hash) || (digestHash && CostsLess(*digestHash)))
            UpgradeHashes(name, "password_hash", *hash, password, std::to_string(QM_Misc::HashPassword(password)));
    }
    return hash && ok;
}

// A store made by a cheaper build (the tests') or an older installation gets hashes of today's
// cost as each owner logs in. Made outside the lock; written only where the hash checked is
// still there (the operator may have set a new password meanwhile).
void Store::UpgradeHashes(std::string_view name, const char* checkedColumn, const std::string& checked,
                          std::optional<std::string_view> password, std::string_view digestText) {
    const auto digest = PasswordHash(digestText);
    const auto pw = password ? PasswordHash(*password) : std::nullopt;
    if (!digest || (password && !pw)) return;
    std::lock_guard lock(m_mutex);
    const NoWait wait(m_db, m_busyWaitMs);
    // The column is one of the two constants the checks pass, never outside text.
    const std::string sql = std::string("UPDATE accounts SET digest_hash = ?2") + (pw ? ", password_hash = ?4" : "") +
                            " WHERE name = ?1 AND " + checkedColumn + " = ?3";
    Statement st(m_db, sql.c_str());
    st.Bind(1, name).Bind(2, *digest).Bind(3, checked);
    if (pw) st.Bind(4, *pw);
    st.Step();
}

std::optional<std::vector<std::pair<int, int>>> Store::Collection(std::string_view name) {
    std::lock_guard lock(m_mutex);
    Statement known(m_db, "SELECT 1 FROM accounts WHERE name = ?1");
    known.Bind(1, name);
    if (known.Step() != SQLITE_ROW) return std::nullopt;
    Statement st(m_db, "SELECT card_id, copies FROM collections WHERE name = ?1 ORDER BY card_id");
    st.Bind(1, name);
    std::vector<std::pair<int, int>> cards;
    while (st.Step() == SQLITE_ROW) cards.emplace_back(st.Int(0), st.Int(1));
    return cards;
}

std::vector<CostRow> Store::Costs() {
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT card_id, first, second, house FROM costs ORDER BY card_id");
    std::vector<CostRow> rows;
    while (st.Step() == SQLITE_ROW) rows.push_back({st.Int(0), st.Int(1), st.Int(2), st.Int(3)});
    return rows;
}

}  // namespace orv_server

namespace orv_server {

namespace {

std::string RecordKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

constexpr const char* kRecordColumns =
    "SELECT name, rating, wins, losses, draws, abandoned, started, ranked_duels, flags, icon FROM records";

PlayerRecordRow ReadRecordRow(Statement& st) {
    PlayerRecordRow r;
    r.rating = st.Int(1);
    r.wins = st.Int(2);
    r.losses = st.Int(3);
    r.draws = st.Int(4);
    r.abandoned = st.Int(5);
    r.started = st.Int(6);
    r.rankedDuels = st.Int(7);
    r.flags = st.Int(8);
    r.icon = st.Int(9);
    return r;
}

}  // namespace

// The one order of the ranking, for the lobby's positions and the Top Ten alike: the higher
// rating first, then more wins, then fewer losses, then the name.
bool Store::RanksBefore(const RankEntry& a, const RankEntry& b) {
    return std::tie(b.rating, b.wins, a.losses, a.key) < std::tie(a.rating, a.wins, b.losses, b.key);
}

Store::RankEntry Store::RankOf(const std::string& key, const std::string& name, const PlayerRecordRow& r) {
    return {r.rating, r.wins, r.losses, key, name};
}

void Store::ForgetRecordRow(const std::string& key) {
    auto it = m_records.rows.find(key);
    if (it == m_records.rows.end()) return;
    auto& ranking = m_records.ranking;
    const auto at = std::lower_bound(ranking.begin(), ranking.end(), RankOf(key, {}, it->second), RanksBefore);
    if (at != ranking.end() && at->key == key) ranking.erase(at);
    m_records.rows.erase(it);
}

bool Store::LoadRecordRow(std::string_view name) {
    const std::string key = RecordKey(name);
    ForgetRecordRow(key);
    Statement st(m_db, (std::string(kRecordColumns) + " WHERE name = ?1").c_str());
    st.Bind(1, name);
    if (st.Step() != SQLITE_ROW) return false;
    const PlayerRecordRow r = ReadRecordRow(st);
    RankEntry entry = RankOf(key, st.Text(0), r);
    auto& ranking = m_records.ranking;
    ranking.insert(std::upper_bound(ranking.begin(), ranking.end(), entry, RanksBefore), std::move(entry));
    m_records.rows.emplace(key, r);
    return true;
}

void Store::LoadAllRecords() {
    m_records = {};
    Statement st(m_db, kRecordColumns);
    while (st.Step() == SQLITE_ROW) {
        const std::string name = st.Text(0);
        const PlayerRecordRow r = ReadRecordRow(st);
        m_records.ranking.push_back(RankOf(RecordKey(name), name, r));
        m_records.rows.emplace(RecordKey(name), r);
    }
    std::sort(m_records.ranking.begin(), m_records.ranking.end(), RanksBefore);
}

std::optional<PlayerRecordRow> Store::Record(std::string_view name) {
    std::lock_guard lock(m_mutex);
    auto it = m_records.rows.find(RecordKey(name));
    if (it == m_records.rows.end()) {
        // The lobby asks: made later if another program is writing now.
        const NoWait wait(m_db, m_busyWaitMs);
        Statement make(m_db, "INSERT OR IGNORE INTO records(name) SELECT name FROM accounts WHERE name = ?1");
        make.Bind(1, name);
        make.Step();
        if (!LoadRecordRow(name)) return std::nullopt;
        it = m_records.rows.find(RecordKey(name));
    }
    PlayerRecordRow r = it->second;
    const auto& ranking = m_records.ranking;
    r.rankedPlayers = static_cast<int>(
        std::partition_point(ranking.begin(), ranking.end(), [](const RankEntry& e) { return e.rating >= 1; }) -
        ranking.begin());
    if (r.rating >= 1) {
        const auto at = std::lower_bound(ranking.begin(), ranking.end(), RankOf(it->first, {}, r), RanksBefore);
        r.position = static_cast<int>(at - ranking.begin()) + 1;
    }
    // What the lobby's panel shows as won and lost.
    const long long decided = static_cast<long long>(r.wins) + r.losses + r.abandoned;
    if (decided > 0 && r.wins > 0) r.winRatio = static_cast<int>(std::min<long long>(r.wins, decided) * 100 / decided);
    return r;
}

std::optional<long long> Store::StartDuel(std::string_view challenger, std::string_view challenged,
                                          std::string_view realm, bool ranked, std::string& error, bool* locked) {
    std::lock_guard lock(m_mutex);
    const NoWait wait(m_db, m_busyWaitMs, locked != nullptr);
    if (locked) *locked = false;
    if (!Exec("BEGIN IMMEDIATE;", error)) {
        if (locked) *locked = Locked();
        return std::nullopt;
    }
    auto fail = [&](std::string why) -> std::optional<long long> {
        if (locked) *locked = Locked();
        RollBack(std::move(why), error);
        return std::nullopt;
    };
    Statement row(m_db,
                  "INSERT INTO duels(challenger, challenged, realm, ranked, started_at)"
                  " VALUES(?1, ?2, ?3, ?4, strftime('%s','now'))");
    row.Bind(1, challenger).Bind(2, challenged).Bind(3, realm).Bind(4, ranked ? 1 : 0);
    if (row.Step() != SQLITE_DONE) return fail(DbError("cannot write the duel"));
    const long long id = sqlite3_last_insert_rowid(m_db);
    for (std::string_view player : {challenger, challenged}) {
        Statement make(m_db, "INSERT OR IGNORE INTO records(name) SELECT name FROM accounts WHERE name = ?1");
        make.Bind(1, player);
        make.Step();
        Statement count(m_db,
                        "UPDATE records SET started = started + 1, ranked_duels = ranked_duels + ?2 WHERE name = ?1");
        count.Bind(1, player).Bind(2, ranked ? 1 : 0);
        if (count.Step() != SQLITE_DONE) return fail(DbError("cannot count the duel"));
        if (sqlite3_changes(m_db) != 1) return fail("no account " + std::string(player));
    }
    if (!Exec("COMMIT;", error)) return fail(error);
    LoadRecordRow(challenger);
    LoadRecordRow(challenged);
    return id;
}

std::vector<DuelRow> Store::Duels() {
    std::lock_guard lock(m_mutex);
    Statement st(m_db,
                 "SELECT id, challenger, challenged, realm, ranked, result, winner, loser, abandoned_by FROM duels"
                 " ORDER BY id");
    std::vector<DuelRow> rows;
    while (st.Step() == SQLITE_ROW)
        rows.push_back({st.Int(0), st.Text(1), st.Text(2), st.Text(3), st.Int(4) != 0, st.Text(5), st.Text(6),
                        st.Text(7), st.Text(8)});
    return rows;
}

const char* DuelOutcomeText(DuelOutcome outcome) {
    switch (outcome) {
        case DuelOutcome::Won: return "won";
        case DuelOutcome::Draw: return "draw";
        case DuelOutcome::Abandoned: return "abandoned";
        case DuelOutcome::Aborted: return "aborted";
        case DuelOutcome::Inconsistent: return "inconsistent";
        case DuelOutcome::Interrupted: return "interrupted";
    }
    return "";
}

namespace {

// The first player's rating change for a score of 1 (won) or 0.5 (draw): the usual
// expectation curve with a factor of 32.
int RatingChange(int first, int second, double score) {
    const double expected = 1.0 / (1.0 + std::pow(10.0, (second - first) / 400.0));
    return static_cast<int>(std::lround(32.0 * (score - expected)));
}

}  // namespace

bool Store::FinishDuel(long long id, DuelOutcome outcome, std::string_view first, std::string_view second,
                       std::string& error, bool* locked) {
    std::lock_guard lock(m_mutex);
    const NoWait wait(m_db, m_busyWaitMs, locked != nullptr);
    if (locked) *locked = false;
    if (!Exec("BEGIN IMMEDIATE;", error)) {
        if (locked) *locked = Locked();
        return false;
    }
    bool ranked = false;
    {
        Statement row(m_db, "SELECT ranked FROM duels WHERE id = ?1 AND result IS NULL");
        row.Bind(1, id);
        if (row.Step() != SQLITE_ROW)
            return RollBack("duel " + std::to_string(id) + " is unknown or ended already", error);
        ranked = row.Int(0) != 0;
    }
    // Leaving a ranked duel loses it: no one escapes a loss by dropping out.
    const bool leaverLoses = outcome == DuelOutcome::Abandoned && ranked;
    {
        std::string_view winner, loser, leaver;
        if (outcome == DuelOutcome::Won) winner = first, loser = second;
        if (outcome == DuelOutcome::Abandoned) leaver = first;
        if (leaverLoses) winner = second, loser = first;
        Statement mark(m_db, "UPDATE duels SET result = ?2, winner = ?3, loser = ?4, abandoned_by = ?5 WHERE id = ?1");
        mark.Bind(1, id).Bind(2, std::string_view(DuelOutcomeText(outcome))).BindOrNull(3, winner).BindOrNull(4, loser);
        mark.BindOrNull(5, leaver);
        if (mark.Step() != SQLITE_DONE) return RollBack(DbError("cannot mark the duel"), error);
    }
    // Each player's counted column and rating change.
    const char* firstColumn = nullptr;
    const char* secondColumn = nullptr;
    double score = 0;
    switch (outcome) {
        case DuelOutcome::Won: firstColumn = "wins", secondColumn = "losses", score = 1.0; break;
        case DuelOutcome::Draw: firstColumn = secondColumn = "draws", score = 0.5; break;
        case DuelOutcome::Abandoned: firstColumn = "abandoned"; break;
        case DuelOutcome::Aborted:
        case DuelOutcome::Inconsistent:
        case DuelOutcome::Interrupted: break;
    }
    if (leaverLoses) secondColumn = "wins";
    // A player the operator removed during the duel has no record any more: the other's
    // counts as usual, but no rating moves (there is none to weigh it against).
    bool recorded[2] = {false, false};
    int ratings[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        Statement r(m_db, "SELECT rating FROM records WHERE name = ?1");
        r.Bind(1, i == 0 ? first : second);
        if (r.Step() != SQLITE_ROW) continue;
        recorded[i] = true;
        ratings[i] = r.Int(0);
    }
    int change = 0;
    if (ranked && (score > 0 || leaverLoses) && recorded[0] && recorded[1])
        change = RatingChange(ratings[0], ratings[1], score);
    const std::pair<std::string_view, const char*> updates[2] = {{first, firstColumn}, {second, secondColumn}};
    for (int i = 0; i < 2; ++i) {
        const auto& [player, column] = updates[i];
        if (!recorded[i] || (!column && change == 0)) continue;
        // The column is one of the fixed names above, never outside text.
        const std::string sql = std::string("UPDATE records SET ") + (column ? column : "wins") + " = " +
                                (column ? column : "wins") + " + ?2, rating = MAX(1, rating + ?3) WHERE name = ?1";
        Statement st(m_db, sql.c_str());
        st.Bind(1, player).Bind(2, column ? 1 : 0).Bind(3, i == 0 ? change : -change);
        if (st.Step() != SQLITE_DONE) return RollBack(DbError("cannot record the duel"), error);
        if (sqlite3_changes(m_db) != 1) return RollBack("no record of " + std::string(player), error);
    }
    if (leaverLoses && recorded[0]) {
        Statement lost(m_db, "UPDATE records SET losses = losses + 1 WHERE name = ?1");
        lost.Bind(1, first);
        if (lost.Step() != SQLITE_DONE) return RollBack(DbError("cannot record the duel"), error);
    }
    if (!Exec("COMMIT;", error)) {
        if (locked) *locked = Locked();
        return RollBack(error, error);
    }
    LoadRecordRow(first);
    LoadRecordRow(second);
    return true;
}

std::optional<std::vector<long long>> Store::InterruptRunningDuels(std::string& error) {
    std::lock_guard lock(m_mutex);
    if (!Exec("BEGIN IMMEDIATE;", error)) return std::nullopt;
    std::vector<long long> ids;
    {
        Statement running(m_db, "SELECT id FROM duels WHERE result IS NULL ORDER BY id");
        while (running.Step() == SQLITE_ROW) ids.push_back(running.Int64(0));
    }
    Statement mark(m_db, "UPDATE duels SET result = ?1 WHERE result IS NULL");
    mark.Bind(1, std::string_view(DuelOutcomeText(DuelOutcome::Interrupted)));
    if (mark.Step() != SQLITE_DONE) {
        RollBack(DbError("cannot mark the running duels"), error);
        return std::nullopt;
    }
    if (!Exec("COMMIT;", error)) {
        RollBack(error, error);
        return std::nullopt;
    }
    return ids;
}

}  // namespace orv_server

namespace orv_server {

std::vector<std::pair<std::string, PlayerRecordRow>> Store::TopPlayers(int count) {
    std::lock_guard lock(m_mutex);
    std::vector<std::pair<std::string, PlayerRecordRow>> rows;
    for (const RankEntry& e : m_records.ranking) {
        if (static_cast<int>(rows.size()) >= count || e.rating < 1) break;
        PlayerRecordRow r = m_records.rows.at(e.key);
        r.position = static_cast<int>(rows.size()) + 1;
        rows.emplace_back(e.name, r);
    }
    return rows;
}

bool Store::AddPlayer(std::string_view name, std::string_view password, const std::vector<std::pair<int, int>>& cards,
                      std::string& error) {
    const auto hashes = NewAccountHashes(name, password, error);
    if (!hashes) return false;
    std::lock_guard lock(m_mutex);
    if (!Exec("BEGIN IMMEDIATE;", error)) return false;
    {
        Statement known(m_db, "SELECT 1 FROM accounts WHERE name = ?1");
        known.Bind(1, name);
        if (known.Step() == SQLITE_ROW) return RollBack("there is a player " + std::string(name) + " already", error);
    }
    std::string why;
    if (!InsertAccount(name, *hashes, why)) return RollBack(why, error);
    for (auto [id, copies] : cards) {
        Statement st(m_db, "INSERT OR REPLACE INTO collections(name, card_id, copies) VALUES(?1, ?2, ?3)");
        st.Bind(1, name).Bind(2, id).Bind(3, copies);
        if (st.Step() != SQLITE_DONE) return RollBack(DbError("cannot store a card"), error);
    }
    return Exec("COMMIT;", error) || RollBack(error, error);
}

bool Store::SetPassword(std::string_view name, std::string_view password, std::string& error) {
    const auto hashes = AccountHashes::Of(password);
    if (!hashes) {
        error = "cannot hash a password";
        return false;
    }
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "UPDATE accounts SET password_hash = ?2, digest_hash = ?3 WHERE name = ?1");
    st.Bind(1, name).Bind(2, hashes->password).Bind(3, hashes->digest);
    if (st.Step() != SQLITE_DONE) {
        error = DbError("cannot change the password");
        return false;
    }
    if (sqlite3_changes(m_db) != 1) {
        error = "there is no player " + std::string(name);
        return false;
    }
    return true;
}

bool Store::RemovePlayer(std::string_view name, std::string& error) {
    std::lock_guard lock(m_mutex);
    if (!Exec("BEGIN IMMEDIATE;", error)) return false;
    for (const char* sql : {"DELETE FROM collections WHERE name = ?1", "DELETE FROM records WHERE name = ?1"}) {
        Statement st(m_db, sql);
        st.Bind(1, name);
        if (st.Step() != SQLITE_DONE) return RollBack(DbError("cannot remove the player"), error);
    }
    Statement st(m_db, "DELETE FROM accounts WHERE name = ?1");
    st.Bind(1, name);
    if (st.Step() != SQLITE_DONE) return RollBack(DbError("cannot remove the player"), error);
    if (sqlite3_changes(m_db) != 1) return RollBack("there is no player " + std::string(name), error);
    return Exec("COMMIT;", error) || RollBack(error, error);
}

bool Store::HasAccount(std::string_view name) {
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT 1 FROM accounts WHERE name = ?1");
    st.Bind(1, name);
    return st.Step() == SQLITE_ROW;
}

bool Store::ChangedByOthers() {
    std::lock_guard lock(m_mutex);
    const NoWait wait(m_db, m_busyWaitMs);
    Statement st(m_db, "PRAGMA data_version");
    if (st.Step() != SQLITE_ROW) return false;
    const int version = st.Int(0);
    if (version == m_dataVersion) return false;
    m_dataVersion = version;
    // The records in memory follow: the other program may have removed a player.
    LoadAllRecords();
    return true;
}

void Store::TrimLog() {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(m_logFile, ec);
    if (ec || bytes <= static_cast<std::uintmax_t>(kLogBytes)) return;
    std::lock_guard lock(m_mutex);
    const NoWait wait(m_db, m_busyWaitMs);
    // Copies what it can into the store; cuts the log to nothing only when no reader uses it.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

std::vector<std::string> Store::PlayerNames() {
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT name FROM accounts ORDER BY name COLLATE NOCASE");
    std::vector<std::string> names;
    while (st.Step() == SQLITE_ROW) names.push_back(st.Text(0));
    return names;
}

}  // namespace orv_server
