/*
 * Checks the server's text checks and parsers, the loading of a seed folder, and the SQLite store
 * built from such data, against tables of good and bad input. The parsing tests touch no store.
 * The store tests change data through Store and, where its own answers are not enough, look at the
 * database file itself through SQLite or as raw bytes. Each such look comes after the Store has
 * been closed, so it sees the finished file. The stores and seeds under test lie in temporary
 * folders, so no test sees another's rows.
 */
#include "server/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>

#include "common/password_digest.h"
#include "server/seed.h"
#include "server/web.h"
#include "server_process.h"

using namespace orv_server;

namespace {

TEST(ServerNames, AccountPageAndEscapeChecks) {
    // The sixteen-letter name passes and the seventeen-letter one fails, which fixes the length
    // limit. The refused names hold a space, dot, slash, quote, percent sign or non-ASCII letter.
    const std::pair<const char*, bool> accounts[] = {
        {"alice", true},         {"Bob_2-x", true},   {"abcdefghijklmnop", true}, {"abcdefghijklmnopq", false},
        {"", false},             {"a b", false},      {"../x", false},            {"a/b", false},
        {"x' OR '1'='1", false}, {"a%2Fb", false},    {"\xc3\xa9t\xc3\xa9", false},
    };
    for (auto [name, ok] : accounts) EXPECT_EQ(IsValidAccountName(name), ok) << name;

    // A dot is refused even inside a name, so neither ".." nor a name with an extension passes.
    const std::pair<const char*, bool> pages[] = {
        {"HelpContents", true}, {"", false}, {"..", false}, {"Help.htm", false}, {"a/b", false},
    };
    for (auto [page, ok] : pages) EXPECT_EQ(IsValidPageName(page), ok) << page;

    struct Decode {
        const char* in;
        std::optional<std::string> out;
    };
    // "a%2Fb" decodes to "a/b", which both name checks above refuse, so a name has to be checked
    // after decoding. A plus sign stays a plus sign. A cut-off or non-hex escape, or an encoded
    // zero byte, gives no text at all rather than the part before it.
    const Decode decodes[] = {
        {"HelpContents", "HelpContents"}, {"a%2Fb", "a/b"}, {"%41%62", "Ab"}, {"a+b", "a+b"},
        {"%", std::nullopt},              {"%4", std::nullopt}, {"%zz", std::nullopt}, {"a%00b", std::nullopt},
    };
    for (const auto& d : decodes) EXPECT_EQ(PercentDecode(d.in), d.out) << d.in;
}

TEST(ServerSeed, CollectionLines) {
    using Entry = std::optional<std::pair<int, int>>;
    // The edges are in the table: card 713 is accepted and 714 is not, and copies run from 1 to
    // 99. Spaces before the numbers are allowed, but anything left after the second number refuses
    // the line.
    const std::pair<const char*, Entry> lines[] = {
        {"12:3", std::make_pair(12, 3)}, {" 40: 1", std::make_pair(40, 1)}, {"713:99", std::make_pair(713, 99)},
        {"714:1", std::nullopt},         {"12:0", std::nullopt},            {"12:100", std::nullopt},
        {"12", std::nullopt},            {"12:3x", std::nullopt},           {"-1:2", std::nullopt},
    };
    for (const auto& [line, entry] : lines) EXPECT_EQ(ParseCollectionLine(line), entry) << line;
}

// The seed the build writes: every card priced in its house's kinds, demo accounts that can
// each build a 30-card deck (at most four copies of a card count).
TEST(ServerSeed, BuildSeedIsComplete) {
    std::string error;
    const auto seed = LoadSeed(orv_test::SeedDir(), error);
    ASSERT_TRUE(seed) << error;
    EXPECT_EQ(seed->costs.size(), 238u);
    // Maps each card to its house. emplace leaves an existing entry alone and reports false, which
    // is how a card priced twice is noticed.
    std::map<int, int> houseOf;
    for (const CostLine& c : seed->costs) {
        EXPECT_TRUE(houseOf.emplace(c.id, c.house).second) << "card " << c.id << " priced twice";
        EXPECT_GE(c.id, 4);
        EXPECT_GT(c.first + c.second, 0) << c.id;
        EXPECT_GE(c.first, c.second) << "the house's first kind takes the larger half, card " << c.id;
    }
    for (int house = 1; house <= 12; ++house) {
        int cards = 0;
        // The comparison adds 1 for each card of this house and 0 for the others.
        for (auto [id, h] : houseOf) cards += h == house;
        EXPECT_GE(cards, 10) << "house " << house;
    }
    EXPECT_FALSE(seed->password.empty());
    // This stops the test when accounts are missing; with an empty list the loop below would pass
    // without checking anything.
    ASSERT_GE(seed->accounts.size(), 2u);
    for (const SeedAccount& a : seed->accounts) {
        int playable = 0;
        for (auto [id, copies] : a.collection) {
            EXPECT_TRUE(houseOf.count(id)) << a.name << " owns card " << id << ", which has no cost";
            // Copies beyond the fourth do not count: seven copies of one card add 4. Reaching 30
            // therefore takes at least eight different cards, as seven give 28 at most.
            playable += std::min(copies, 4);
        }
        EXPECT_GE(playable, 30) << a.name;
    }
}

TEST(ServerSeed, BadSeedsAreRefusedWhole) {
    struct Case {
        const char* what;
        const char* file;
        const char* content;
    };
    // The first three contents start with a valid line and break on a later one, so a loader that
    // kept the good lines and skipped the bad one would fail here.
    const Case cases[] = {
        {"bad cost line", "costs.txt", "5:1:1:3\n5:1:1\n"},
        {"bad account name", "accounts.txt", "alice\n../root\n"},
        {"bad collection line", "collections/alice.txt", "5:1\nfive:2\n"},
        {"two passwords", "demo_password.txt", "a\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orv_test::TempFolder dir("seed");
        auto write = [&](const std::string& name, const std::string& text) {
            // An output stream does not create folders, and "collections/alice.txt" needs one.
            std::filesystem::create_directories((dir.path() / name).parent_path());
            // The temporary stream closes at the end of this statement, so the text is on file
            // before LoadSeed reads it. An existing file is replaced, not added to.
            std::ofstream(dir.path() / name) << text;
        };
        // These four files form a seed that loads, which is asserted before one of them is
        // overwritten. The refusal that follows can then only come from the file named in the
        // case.
        write("costs.txt", "* costs\n5:1:1:3\n");
        write("accounts.txt", "alice\n");
        write("demo_password.txt", "pw\n");
        write("collections/alice.txt", "5:1\n");
        std::string error;
        ASSERT_TRUE(LoadSeed(dir.path(), error)) << error;
        write(c.file, c.content);
        EXPECT_FALSE(LoadSeed(dir.path(), error));
        EXPECT_FALSE(error.empty());
    }
}

// The tables as the first stores were made, before duels named their winners, with a few rows.
constexpr const char* kFirstSchemaStore =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS accounts("
    "  name TEXT PRIMARY KEY COLLATE NOCASE,"
    "  password_hash TEXT NOT NULL,"
    "  digest_hash TEXT NOT NULL);"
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
    "  result TEXT);"
    "CREATE INDEX IF NOT EXISTS records_by_rating ON records(rating);"
    "INSERT INTO meta VALUES('seeded', '1');"
    "INSERT INTO accounts VALUES('dora', 'x', 'x'), ('evan', 'x', 'x');"
    "INSERT INTO collections VALUES('dora', 5, 2);"
    "INSERT INTO costs VALUES(5, 2, 1, 3);"
    "INSERT INTO records(name, wins, losses, started) VALUES('dora', 0, 1, 1), ('evan', 1, 0, 1);"
    "INSERT INTO duels(challenger, challenged, realm, ranked, started_at, result)"
    "  VALUES('dora', 'evan', '#Unranked', 0, 1700000000, 'won');";

// What a query on the store file answers, rows joined by ";" and fields by "|" (or the error).
std::string Query(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    std::string out;
    // Opened read-only, a missing file is an error instead of being created, and a look at the
    // store cannot change it.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) out = "cannot open";
    sqlite3_stmt* st = nullptr;
    // The error text becomes the answer, so a failing statement shows up in the caller's
    // comparison. The statement then stays null, which skips the loop and which sqlite3_finalize
    // accepts.
    if (out.empty() && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) out = sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // SQL NULL comes back as a null pointer and is written as an empty field: a won duel
            // with three NULL columns after it reads "won|||;".
            const unsigned char* text = sqlite3_column_text(st, i);
            out += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
        }
        out += ";";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Runs `sql` on the file, creating it when it is missing, so it serves both to build an old store
// and to alter an existing one. A failed ASSERT leaves only this function; the caller has to ask
// HasFatalFailure if it must not go on.
void MakeStore(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// A store of the first schema opens as it is, keeps every row, and records who wins the duels
// after it; opened again, it stays the same. The account commands work on it too.
TEST(StoreSchema, AStoreOfTheFirstSchemaOpensAndKeepsItsRows) {
    orv_test::TempFolder dir("store_first_schema");
    const auto file = dir.path() / "orvalis-server.db";
    MakeStore(file, kFirstSchemaStore);
    if (HasFatalFailure()) return;
    // The first pass opens the old file and adds a duel; the second opens the result. The store
    // closes at the end of each pass, so the second pass reads what was really written.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        std::string error;
        auto store = Store::Open(file, error);
        ASSERT_TRUE(store) << error;
        const auto duels = store->Duels();
        ASSERT_EQ(duels.size(), opening + 1u);
        EXPECT_EQ(std::tuple(duels[0].challenger, duels[0].challenged, duels[0].realm, duels[0].result),
                  std::tuple("dora", "evan", "#Unranked", "won"));
        // The old rows give evan one win and dora one loss. The duel finished in the first pass
        // raises both to 2, which the second pass expects as 1 + 1.
        EXPECT_EQ(std::pair(store->Record("evan")->wins, store->Record("dora")->losses),
                  std::pair(1 + opening, 1 + opening));
        EXPECT_EQ(*store->Collection("dora"), (std::vector<std::pair<int, int>>{{5, 2}}));
        EXPECT_EQ(store->Costs().size(), 1u);
        if (opening == 0) {
            const auto id = store->StartDuel("dora", "evan", "#Unranked", false, error);
            ASSERT_TRUE(id) << error;
            ASSERT_TRUE(store->FinishDuel(*id, DuelOutcome::Won, "evan", "dora", error)) << error;
        }
    }
    // The old row names no one; the new one its winner and loser.
    EXPECT_EQ(Query(file, "SELECT id, result, winner, loser, abandoned_by FROM duels ORDER BY id"),
              "1|won|||;2|won|evan|dora|;");
    std::string output;
    EXPECT_EQ(orv_test::ServerProcess::RunToEnd(
                  {"--data", dir.path().string(), "--seed", orv_test::SeedDir().string(), "--list-players"}, output),
              0)
        << output;
    // The list is exactly the two old accounts: a store already marked as seeded takes no demo
    // account from the --seed folder.
    EXPECT_EQ(output, "dora\nevan\n");

    // A store a newer server has changed is left as it is.
    MakeStore(file, "PRAGMA user_version = 99;");
    std::string error;
    EXPECT_FALSE(Store::Open(file, error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    // Still the old duel and the one added in the first pass, so the refused opening removed
    // nothing.
    EXPECT_EQ(Query(file, "SELECT count(*) FROM duels"), "2;");
}

// Gives each test an open, empty store in a folder of its own. A fatal failure in SetUp keeps the
// test body from running, so the tests use `store` without checking it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        store = Store::Open(dir.path() / "store.db", error);
        ASSERT_TRUE(store) << error;
    }
    // Declared before `store`, so it is destroyed after it: the database is closed before its
    // folder is removed.
    orv_test::TempFolder dir{"store"};
    std::unique_ptr<Store> store;
};

TEST_F(StoreTest, SeedingIsAllOrNothing) {
    SeedData seed;
    seed.password = "pw";
    seed.costs.push_back(ParseCostLine("5:2:1:3"));
    seed.accounts.push_back({"alice", {{5, 2}}});
    // The invalid account comes after a cost and a valid account, so a seeding that kept what came
    // before the error would leave one of them to be found below.
    seed.accounts.push_back({"not valid!", {{5, 1}}});
    std::string error;
    EXPECT_FALSE(store->IsSeeded());
    EXPECT_FALSE(store->Seed(seed, error));
    EXPECT_FALSE(store->IsSeeded());
    EXPECT_TRUE(store->Costs().empty());
    EXPECT_FALSE(store->Collection("alice"));

    // The same store accepts the corrected seed, so the failed attempt left nothing behind that
    // blocks another.
    seed.accounts.pop_back();
    ASSERT_TRUE(store->Seed(seed, error)) << error;
    EXPECT_TRUE(store->IsSeeded());
    ASSERT_EQ(store->Costs().size(), 1u);
    EXPECT_EQ(store->Costs()[0].house, 3);
    EXPECT_EQ(*store->Collection("ALICE"), (std::vector<std::pair<int, int>>{{5, 2}})) << "names ignore case";
}

TEST_F(StoreTest, PasswordsAreCheckedByHashAndNeverStoredInClear) {
    std::string error;
    ASSERT_TRUE(store->AddAccount("alice", "Sesame", error)) << error;
    EXPECT_FALSE(store->AddAccount("Alice", "other", error)) << "one account per name, whatever the case";

    EXPECT_TRUE(store->CheckPassword("alice", "Sesame"));
    EXPECT_FALSE(store->CheckPassword("alice", "sesame"));
    EXPECT_FALSE(store->CheckPassword("bob", "Sesame"));

    // The download digest is taken of the lower-cased password.
    const int digest = QM_Misc::HashPassword("Sesame");
    EXPECT_TRUE(store->CheckDigest("alice", digest));
    EXPECT_TRUE(store->CheckDigest("ALICE", QM_Misc::HashPassword("SESAME")));
    EXPECT_FALSE(store->CheckDigest("alice", digest + 1));
    EXPECT_FALSE(store->CheckDigest("alice", -1));
    // This number has the same remainder as the right digest, yet is refused: the value is
    // compared as given, not reduced first.
    EXPECT_FALSE(store->CheckDigest("alice", digest + QM_Misc::kPasswordDigestModulus));
    EXPECT_FALSE(store->CheckDigest("nobody", digest));
    // Pasted into an SQL statement, this name would match every row; it has to count as an
    // ordinary unknown name.
    EXPECT_FALSE(store->CheckDigest("alice' OR '1'='1", digest));
    EXPECT_FALSE(store->Collection("x' OR 1=1 --"));

    // Closes the database first, so the bytes read below are those of the finished file.
    store.reset();
    std::ifstream in(dir.path() / "store.db", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("Sesame"), std::string::npos);
    EXPECT_EQ(bytes.find("sesame"), std::string::npos);
    EXPECT_EQ(bytes.find(std::to_string(digest)), std::string::npos);
}

// An installation hashes at libsodium's interactive cost; the tests' lowest cost is theirs
// alone, and a hash of either cost is checked the same.
TEST_F(StoreTest, PasswordsHashAtTheInstallationsCostUnlessTheTestsLowerIt) {
    std::string error;
    ASSERT_TRUE(store->AddAccount("cheap", "Sesame", error)) << error;
    {
        // The variable is unset for this block only, while the store is already open: the cost is
        // chosen when a password is hashed, not when the store is opened.
        const orv_test::RealPasswordHashes real;
        ASSERT_TRUE(store->AddAccount("real", "Sesame", error)) << error;
    }
    // Both checks run with the low cost in force again. They still succeed because a hash text
    // carries the cost it was made with.
    EXPECT_TRUE(store->CheckPassword("cheap", "Sesame"));
    EXPECT_TRUE(store->CheckPassword("real", "Sesame"));
    EXPECT_FALSE(store->CheckPassword("real", "sesame"));
    store.reset();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "store.db").c_str(), &db), SQLITE_OK);
    std::map<std::string, std::string> hashes;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, password_hash FROM accounts", -1, &st, nullptr), SQLITE_OK);
    // SQLite's text pointers last only until the next step, so both columns are copied into
    // strings here.
    while (sqlite3_step(st) == SQLITE_ROW)
        hashes[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);
    // rfind from position 0 tests for a prefix. Memory is in KiB, so m=65536 is 64 MiB, with two
    // passes; the cheap hash below uses 8 KiB and one pass.
    EXPECT_EQ(hashes["real"].rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << hashes["real"];
    EXPECT_EQ(hashes["cheap"].rfind("$argon2id$v=19$m=8,t=1,p=1$", 0), 0u) << hashes["cheap"];
}

}  // namespace
