// The operator's account commands on the store a running server uses, the store's file
// modes, and the pages the server makes.
#include <httplib.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "common/login_rules.h"
#include "common/password_digest.h"
#include "platform/sys/dirs.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "server/seed.h"
#include "server/store.h"
#include "common/cipher.h"
#include "lobby_peer.h"
#include "server_process.h"

namespace {

using orv_test::ServerProcess;

unsigned ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0xFFFFu;
}

// Sets the process's umask for the life of the object (the server inherits it).
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

int Lines(const std::string& text) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += !line.empty() && line[0] != '*';
    return n;
}

TEST(ServerStoreFiles, TheStoreItsJournalAndItsFolderAreTheOwnersOnly) {
    const ScopedUmask loose(022);
    orv_test::TempFolder root("store_modes");
    const auto data = root.path() / "a" / "data";
    const auto db = data / "orvalis-server.db";
    {
        ServerProcess server({"--port", "0", "--data", data.string(), "--seed", orv_test::SeedDir().string()});
        ASSERT_GT(server.port(), 0) << server.output();
        EXPECT_EQ(server.Stop(), 0);
    }
    EXPECT_EQ(ModeOf(data), 0700u);
    EXPECT_EQ(ModeOf(db), 0600u);

    // A journal while a write is under way.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, "BEGIN IMMEDIATE; INSERT INTO meta(key, value) VALUES('probe', '1');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const auto journal = data / "orvalis-server.db-journal";
    const auto wal = data / "orvalis-server.db-wal";
    EXPECT_TRUE(std::filesystem::exists(journal) || std::filesystem::exists(wal));
    for (const auto& file : {journal, wal}) {
        if (std::filesystem::exists(file)) {
            EXPECT_EQ(ModeOf(file), 0600u) << file;
        }
    }
    // The store keeps a write-ahead log (readers never hold up the server's writes); the log
    // and its index are as private as the store.
    for (const char* side : {"-wal", "-shm"})
        EXPECT_EQ(ModeOf(data / ("orvalis-server.db" + std::string(side))), 0600u) << side;
    sqlite3_exec(handle, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(handle);

    // A store an older version left readable is made private at the next start.
    std::filesystem::permissions(db, std::filesystem::perms(0644));
    std::string output;
    EXPECT_EQ(ServerProcess::RunToEnd({"--data", data.string(), "--seed", orv_test::SeedDir().string(), "--list-players"},
                                      output),
              0)
        << output;
    EXPECT_EQ(ModeOf(db), 0600u);
}

class ServerAccounts : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--port", "0", "--data", data.path().string(), "--seed", orv_test::SeedDir().string()});
        ASSERT_GT(server->port(), 0) << server->output();
    }
    void TearDown() override {
        if (!server) return;
        EXPECT_EQ(server->Stop(), 0);
        // No password the commands were given reaches the server's log.
        for (const char* secret : {"first-pass", "second-pass"})
            EXPECT_EQ(server->output().find(secret), std::string::npos) << server->output();
    }

    // Runs an account command on the running server's store.
    int Command(std::vector<std::string> args, const std::string& input, std::string& output) {
        args.insert(args.begin(), {"--data", data.path().string(), "--seed", orv_test::SeedDir().string()});
        output.clear();
        return ServerProcess::RunWithInput(args, input, output);
    }
    std::vector<std::string> Players() {
        std::string output;
        EXPECT_EQ(Command({"--list-players"}, "", output), 0) << output;
        std::vector<std::string> names;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) names.push_back(line);
        return names;
    }
    // A collection download through the running server's web part, as the programs ask.
    std::string Collection(const std::string& player, const std::string& password) {
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(30, 0);
        auto res = client.Get("/config/Orvalis/coll?player=" + player +
                              "&pass=" + std::to_string(QM_Misc::HashPassword(password)) + "&key=1");
        return res ? res->body : std::string("(no answer)");
    }

    orv_test::TempFolder data{"server_accounts"};
    std::unique_ptr<ServerProcess> server;
};

TEST_F(ServerAccounts, EachCommandWorksOnTheStoreOfARunningServer) {
    std::string error;
    const auto starter = orv_server::LoadStarterCollection(orv_test::SeedDir(), error);
    ASSERT_TRUE(starter) << error;
    ASSERT_FALSE(starter->empty());

    // The server keeps serving a demo player from the same store meanwhile (a bounded
    // number of times: the server's log goes to a pipe the test reads only at the end).
    std::atomic<bool> done{false};
    std::atomic<int> served{0}, failed{0};
    std::thread reader([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            const std::string body = Collection("alice", orv_test::DemoPassword());
            (body.rfind("* Collection of alice\n", 0) == 0 ? served : failed)++;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    std::string out;
    EXPECT_EQ(Command({"--add-player", "dave"}, "first-pass\n", out), 0) << out;
    EXPECT_NE(out.find("added dave"), std::string::npos) << out;
    EXPECT_EQ(Lines(Collection("dave", "first-pass")), static_cast<int>(starter->size()));
    EXPECT_EQ(Command({"--add-player", "Dave"}, "other\n", out), 1) << out;  // names do not differ by case

    // A password not used since it was set (the web part remembers digests it verified).
    EXPECT_EQ(Command({"--add-player", "erin"}, "first-pass\n", out), 0) << out;
    EXPECT_EQ(Command({"--set-password", "erin"}, "second-pass\r\n", out), 0) << out;
    EXPECT_EQ(Collection("erin", "first-pass").rfind("!", 0), 0u);
    EXPECT_EQ(Lines(Collection("erin", "second-pass")), static_cast<int>(starter->size()));
    EXPECT_EQ(Command({"--remove-player", "erin"}, "", out), 0) << out;

    EXPECT_EQ(Players(), (std::vector<std::string>{"alice", "bob", "carol", "dave"}));

    EXPECT_EQ(Command({"--remove-player", "dave"}, "", out), 0) << out;
    EXPECT_EQ(Collection("dave", "first-pass").rfind("!", 0), 0u);
    EXPECT_EQ(Players(), (std::vector<std::string>{"alice", "bob", "carol"}));
    EXPECT_EQ(Command({"--remove-player", "dave"}, "", out), 1) << out;
    EXPECT_EQ(Command({"--set-password", "nobody"}, "x\n", out), 1) << out;

    done = true;
    reader.join();
    EXPECT_GT(served.load(), 0);
    EXPECT_EQ(failed.load(), 0);
}

TEST_F(ServerAccounts, PasswordsComeOnlyFromStandardInput) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        const char* says;
    };
    const Case cases[] = {
        {"password after the name", {"--add-player", "eve", "hunter2"}, "", "never taken from the command line"},
        {"password option", {"--set-password", "alice", "--password", "hunter2"}, "", "never taken from the command line"},
        {"password= option", {"--add-player", "eve", "--password=hunter2"}, "", "never taken from the command line"},
        {"no input", {"--add-player", "eve"}, "", "no password"},
        {"empty line", {"--add-player", "eve"}, "\n", "a password is 1 to"},
        {"outside the cipher's alphabet", {"--add-player", "eve"}, "pass:word\n", "a password is 1 to"},
        {"longer than a login carries", {"--add-player", "eve"}, std::string(27, 'x') + "\n", "a password is 1 to"},
        {"bad name", {"--add-player", "e/ve"}, "pw\n", "bad player name"},
        {"two commands", {"--list-players", "--remove-player", "bob"}, "", "one account command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_NE(Command(c.args, c.input, out), 0);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
    }
    EXPECT_EQ(Players(), (std::vector<std::string>{"alice", "bob", "carol"}));
    EXPECT_EQ(Collection("alice", orv_test::DemoPassword()).rfind("* Collection of alice", 0), 0u);
}

// A name or password the login refuses would make an account no one can log in to (and a
// password the login cuts at its blank counts its failures toward the guessing limits): the
// commands refuse them, naming the rule, and change nothing.
TEST_F(ServerAccounts, WhatCouldNeverLogInIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        const char* says;
    };
    const char* blank = "cannot hold a blank";
    const Case cases[] = {
        {"blank inside", {"--add-player", "eve"}, "a b\n", blank},
        {"blank at the end", {"--add-player", "eve"}, "ab \n", blank},
        {"only a blank", {"--add-player", "eve"}, " \n", blank},
        {"new password with a blank", {"--set-password", "alice"}, "new pass\n", blank},
        {"the server's prefix", {"--add-player", "qorxfoo"}, "pw\n", "beginning with qorx are the server's own"},
        {"the server's prefix in capitals", {"--add-player", "QorXfoo"}, "pw\n", "beginning with qorx"},
        {"password of a server name", {"--set-password", "qorxCentral"}, "pw\n", "beginning with qorx"},
        {"a leading -", {"--add-player", "-eve"}, "pw\n", "cannot begin with -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(Command(c.args, c.input, out), 1);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    EXPECT_EQ(Players(), (std::vector<std::string>{"alice", "bob", "carol"}));
    EXPECT_EQ(Collection("alice", orv_test::DemoPassword()).rfind("* Collection of alice", 0), 0u);
    // A name with "-" inside and a password with "_" and "-" are fine.
    std::string out;
    EXPECT_EQ(Command({"--add-player", "e-ve"}, "p_w-1\n", out), 0) << out;
    EXPECT_EQ(Collection("e-ve", "p_w-1").rfind("* Collection of e-ve", 0), 0u);
}

// The operator sets only what the game's login screen lets a player type, 1 to 16 letters,
// digits, "-" or "_" (common/login_rules.h, which the screen's edits use): "Eric.pw2" was
// set, and its player could never type the ".". Each printable character the screen refuses
// as it is typed is refused here, naming the rule, and changes nothing; every other is taken.
TEST_F(ServerAccounts, APasswordThePlayerCannotTypeIsRefused) {
    const std::string rule = "a password is 1 to 16 letters, digits, - or _, what the game's login screen lets a player type";
    std::string out;
    EXPECT_EQ(Command({"--add-player", "eric"}, "Eric.pw2\n", out), 1) << out;
    EXPECT_NE(out.find(rule), std::string::npos) << out;
    EXPECT_EQ(Players(), (std::vector<std::string>{"alice", "bob", "carol"}));

    struct Case {
        std::string what;
        std::string password;
        bool taken;
    };
    std::vector<Case> cases = {
        {"16 characters", std::string(16, 'x'), true},
        {"17 characters", std::string(17, 'x'), false},
        {"26 characters, as the login's wrap carries", std::string(26, 'x'), false},
        {"a non-ASCII letter", "caf\xc3\xa9", false},
    };
    for (char c = 0x21; c < 0x7F; ++c)
        cases.push_back({std::string("the character ") + c, std::string("pw") + c + "1", !LoginRules::IsRefusedCharacter(c)});
    int taken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Command({"--set-password", "carol"}, c.password + "\n", out), c.taken ? 0 : 1) << out;
        if (c.taken) {
            ++taken;
            EXPECT_NE(out.find("changed the password of carol"), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find(rule), std::string::npos) << out;
        }
    }
    EXPECT_EQ(taken, 1 + 26 + 26 + 10 + 2) << "16 characters, and letters, digits, - and _";
    // The last taken password is carol's.
    EXPECT_EQ(Command({"--set-password", "carol"}, "Carol_pw-2\n", out), 0) << out;
    EXPECT_EQ(Collection("carol", "Carol_pw-2").rfind("* Collection of carol", 0), 0u);
}

TEST(ServerAccountsFirstUse, AddingToANewStoreSeedsItFirst) {
    orv_test::TempFolder data("server_accounts_new");
    std::string out;
    ASSERT_EQ(ServerProcess::RunWithInput({"--data", data.path().string(), "--seed", orv_test::SeedDir().string(),
                                           "--add-player", "frank"},
                                          "pw\n", out),
              0)
        << out;
    out.clear();
    ASSERT_EQ(ServerProcess::RunToEnd({"--data", data.path().string(), "--seed", orv_test::SeedDir().string(),
                                       "--list-players"},
                                      out),
              0);
    EXPECT_EQ(out, "alice\nbob\ncarol\nfrank\n");
    // A server started on it later takes it as its own.
    ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed", orv_test::SeedDir().string()});
    ASSERT_GT(server.port(), 0) << server.output();
    EXPECT_EQ(server.output().find("seeded"), std::string::npos) << server.output();
    EXPECT_EQ(server.Stop(), 0);
}

// The hashes of each account, by name: "<password hash> <digest hash>".
std::map<std::string, std::string> HashesIn(const std::filesystem::path& db) {
    std::map<std::string, std::string> hashes;
    sqlite3* handle = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(handle, "SELECT name, password_hash, digest_hash FROM accounts", -1, &st, nullptr) ==
            SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            hashes[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) + " " +
                reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return hashes;
}

// The tests' switch for cheap password hashes is the tests' build's alone. The installed server,
// started with it, says it ignores it and hashes at the installation's cost (its dummy hash for
// unknown names too, made the same way); the cheap hashes of a store the tests' build seeded are
// replaced at each owner's next login: both at a lobby login (which has the password), the
// digest's alone at a download (which has only the digest).
TEST(ServerInstalledProgram, IgnoresTheTestsCheapHashesAndUpgradesCheaperOnesAtLogin) {
    ASSERT_STREQ(std::getenv("ORV_TEST_CHEAP_PASSWORD_HASHES"), "1");
    std::string error;
    ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
    orv_test::TempFolder data("installed_hashes");
    const std::vector<std::string> args{"--port", "0", "--data", data.path().string(), "--seed",
                                        orv_test::SeedDir().string()};
    orv_test::PrepareStore(args);  // seeded by the tests' build: cheap hashes
    const auto db = data.path() / "orvalis-server.db";
    const std::string cheap = "$argon2id$v=19$m=8,t=1,p=1$", installed = "$argon2id$v=19$m=65536,t=2,p=1$";
    const auto costs = [&](const std::string& name) {
        const std::string both = HashesIn(db)[name];
        const auto cost = [&](std::size_t at) {
            return both.compare(at, installed.size(), installed) == 0 ? "installed"
                   : both.compare(at, cheap.size(), cheap) == 0       ? "cheap"
                                                                      : "other";
        };
        const std::size_t blank = both.find(' ');
        return blank == std::string::npos ? std::string("none") : std::string(cost(0)) + " " + cost(blank + 1);
    };
    for (const char* name : {"alice", "bob", "carol"}) ASSERT_EQ(costs(name), "cheap cheap") << name;

    const orv_test::InstalledServer program;
    std::string out;
    ASSERT_EQ(ServerProcess::RunWithInput({"--data", data.path().string(), "--seed", orv_test::SeedDir().string(),
                                           "--add-player", "dave"},
                                          "dave-pw\n", out),
              0)
        << out;
    EXPECT_NE(out.find("ORV_TEST_CHEAP_PASSWORD_HASHES is ignored"), std::string::npos) << out;
    EXPECT_EQ(costs("dave"), "installed installed");

    ServerProcess server(args);
    ASSERT_GT(server.port(), 0) << server.output();
    EXPECT_NE(server.output().find("ORV_TEST_CHEAP_PASSWORD_HASHES is ignored"), std::string::npos) << server.output();
    orv_test::Peer alice(server.PortOf("lobby"));
    alice.Login("alice", orv_test::DemoPassword(), "x");
    ASSERT_NE(alice.ReadUntil(" 001 alice ").find(" 001 alice "), std::string::npos) << alice.received();
    httplib::Client web("127.0.0.1", server.port());
    web.set_read_timeout(30, 0);
    const auto res = web.Get("/config/Orvalis/coll?player=bob&pass=" +
                             std::to_string(QM_Misc::HashPassword(orv_test::DemoPassword())) + "&key=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(costs("alice"), "installed installed");
    EXPECT_EQ(costs("bob"), "cheap installed");
    EXPECT_EQ(costs("carol"), "cheap cheap");
    // The new hashes check as the old ones did (on the game listener: the lobby has alice).
    orv_test::Peer again(server.PortOf("game"));
    again.Login("alice", orv_test::DemoPassword(), "x");
    EXPECT_NE(again.ReadUntil(" 001 alice ").find(" 001 alice "), std::string::npos) << again.received();
    EXPECT_EQ(server.Stop(), 0) << server.output();
}

TEST(ServerPages, EveryPageAnswersWithContentAndTheRootIsAnIndex) {
    orv_test::TempFolder data("server_pages");
    {
        // Two players with records: the Top Ten lists them.
        std::string error;
        auto store = orv_server::Store::Open(data.path() / "orvalis-server.db", error);
        ASSERT_TRUE(store) << error;
        auto seed = orv_server::LoadSeed(orv_test::SeedDir(), error);
        ASSERT_TRUE(seed && store->Seed(*seed, error)) << error;
        ASSERT_TRUE(store->Record("bob") && store->Record("alice"));
        const auto duel = store->StartDuel("bob", "alice", "#Realm", true, error);
        ASSERT_TRUE(duel) << error;
        ASSERT_TRUE(store->FinishDuel(*duel, orv_server::DuelOutcome::Won, "bob", "alice", error)) << error;
    }
    ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed", orv_test::SeedDir().string()});
    ASSERT_GT(server.port(), 0) << server.output();
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(30, 0);
    auto page = [&](const std::string& target) {
        auto res = client.Get(target);
        EXPECT_TRUE(res) << target;
        return res ? std::make_pair(res->status, res->body) : std::make_pair(0, std::string());
    };

    const auto help = plat::readFile(plat::resolvePath(plat::dataRoot(), "Help/HelpGamePlay.htm"), 1u << 20);
    ASSERT_TRUE(help);
    struct Case {
        std::string page;
        std::string holds;
    };
    const Case cases[] = {
        {"TopTen", "<td>1</td><td>bob</td><td>1016</td><td>1</td><td>0</td>"},
        {"HelpGamePlay", *help},
        {"CreateAccount", "orvalis-server --add-player NAME"},
        {"EditAccount", "--set-password NAME"},
        {"BuyCards", "sells nothing"},
        {"AboutOrvalis", "reference server"},
        {"VendorAd", "no advertising"},
        {"Download", "no downloads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const auto [status, body] = page("/config/Orvalis/urls?" + c.page + "&login=alice&status1=127");
        EXPECT_EQ(status, 200);
        EXPECT_NE(body.find(c.holds), std::string::npos) << body;
    }
    EXPECT_NE(page("/config/Orvalis/urls?TopTen").second.find("<td>2</td><td>alice</td><td>984</td>"),
              std::string::npos);

    const auto [status, index] = page("/");
    EXPECT_EQ(status, 200);
    for (const char* name : {"TopTen", "CreateAccount", "HelpContents", "BuyCards", "AboutOrvalis", "VendorAd"})
        EXPECT_NE(index.find("/config/Orvalis/urls?" + std::string(name) + "\""), std::string::npos) << name;
    EXPECT_EQ(page("/config/Orvalis/urls?NoSuchPage").first, 404);
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
