// The real server program on loopback, asked the way the programs ask.
#include <httplib.h>

#include <gtest/gtest.h>

#include <sstream>

#include "common/password_digest.h"
#include "common/server_config.h"
#include "common/spell_cost.h"
#include "server/seed.h"
#include "server_process.h"

namespace {

std::function<bool(std::string&)> LinesOf(const std::string& text) {
    auto in = std::make_shared<std::istringstream>(text);
    return [in](std::string& line) { return static_cast<bool>(std::getline(*in, line)); };
}

class WebServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data = std::make_unique<orv_test::TempFolder>("web_server");
        server = std::make_unique<orv_test::ServerProcess>(std::vector<std::string>{
            "--port", "0", "--data", data->path().string(), "--seed", orv_test::SeedDir().string()});
        ASSERT_GT(server->port(), 0) << server->output();
    }
    static void TearDownTestSuite() {
        if (server) {
            EXPECT_EQ(server->Stop(), 0) << server->output();
        }
        server.reset();
        data.reset();
    }

    void SetUp() override { ASSERT_TRUE(server && server->port() > 0); }

    static httplib::Result Get(const std::string& target) {
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(30, 0);
        return client.Get(target.c_str());
    }
    // The body of a download, as the programs ask for it.
    static std::string Download(const std::string& kind, const std::string& player, const std::string& password) {
        auto res = Get("/config/Orvalis/" + kind + "?player=" + player +
                       "&pass=" + std::to_string(QM_Misc::HashPassword(password)) + "&key=12345");
        EXPECT_TRUE(res) << kind;
        if (!res) return {};
        EXPECT_EQ(res->status, 200);
        return res->body;
    }

    static inline std::unique_ptr<orv_test::TempFolder> data;
    static inline std::unique_ptr<orv_test::ServerProcess> server;
};

TEST_F(WebServer, ServerListNamesThisServerAndTheLobby) {
    auto res = Get("/config/servers?dev=1&login=alice&randSeed=77");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const ConfigFile cfg = ParseConfigLines(LinesOf(res->body));
    EXPECT_TRUE(cfg.Succeeded());
    ASSERT_EQ(cfg.www.size(), 1u);
    EXPECT_EQ(ParseServerEntry(cfg.www[0], kDefaultWwwPort), (CServerEntry{"127.0.0.1", server->port()}));
    ASSERT_EQ(cfg.lobby.size(), 1u);
    EXPECT_EQ(ParseServerEntry(cfg.lobby[0], kDefaultLobbyPort).host, "127.0.0.1");
    EXPECT_FALSE(cfg.lobbyDown);
}

TEST_F(WebServer, CollectionOfADemoPlayer) {
    const std::string body = Download("coll", "alice", orv_test::DemoPassword());
    std::vector<std::pair<int, int>> cards;
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '*') continue;
        ASSERT_NE(line[0], '!') << line;
        auto entry = orv_server::ParseCollectionLine(line);
        ASSERT_TRUE(entry) << line;
        cards.push_back(*entry);
    }
    std::string error;
    auto seed = orv_server::LoadSeed(orv_test::SeedDir(), error);
    ASSERT_TRUE(seed) << error;
    EXPECT_EQ(cards, seed->accounts[0].collection);
    int playable = 0;
    for (auto [id, n] : cards) playable += std::min(n, 4);
    EXPECT_GE(playable, 30);

    // The name ignores case, and the digest is of the lower-cased password.
    std::string upper = orv_test::DemoPassword();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Download("coll", "ALICE", upper), "* Collection of ALICE\n" + body.substr(body.find('\n') + 1));
}

TEST_F(WebServer, CostsLoadIntoTheTableWithTheSeedsChecksum) {
    CSpellCostTable fromServer;
    const CostLoadResult r = LoadSpellCostLines(LinesOf(Download("costs", "bob", orv_test::DemoPassword())), fromServer);
    EXPECT_TRUE(r.ok) << r.serverError;
    EXPECT_EQ(r.applied, 238);
    EXPECT_EQ(r.refused, 0);

    std::string error;
    auto seed = orv_server::LoadSeed(orv_test::SeedDir(), error);
    ASSERT_TRUE(seed) << error;
    CSpellCostTable fromSeed;
    for (const CostLine& c : seed->costs) {
        CSpellCost cost;
        cost.SetFromHouse(c.house, c.first, c.second);
        fromSeed.Set(c.id, cost);
    }
    EXPECT_EQ(fromServer.Checksum(), fromSeed.Checksum());
    EXPECT_NE(fromServer.Checksum(), 0);
}

// Refusals are one "!" line; a wrong password and an unknown player read alike.
TEST_F(WebServer, RefusedDownloads) {
    const std::string wrong = "!Unknown player or wrong password.\n";
    const std::string badName = "!Invalid player name.\n";
    const int good = QM_Misc::HashPassword(orv_test::DemoPassword());
    struct Case {
        const char* what;
        std::string target;
        std::string body;
    };
    const Case cases[] = {
        {"wrong password", "/config/Orvalis/coll?player=alice&pass=" + std::to_string(good + 1) + "&key=1", wrong},
        {"wrong password for costs", "/config/Orvalis/costs?player=bob&pass=" + std::to_string(good + 1) + "&key=1",
         wrong},
        {"unknown player", "/config/Orvalis/coll?player=mallory&pass=" + std::to_string(good) + "&key=1", wrong},
        {"digest not a number", "/config/Orvalis/coll?player=alice&pass=12abc&key=1", wrong},
        {"no digest", "/config/Orvalis/coll?player=alice", wrong},
        {"path in the name", "/config/Orvalis/coll?player=..%2F..%2Fetc&pass=" + std::to_string(good), badName},
        {"quote in the name", "/config/Orvalis/coll?player=alice%27%20OR%20%271%27%3D%271&pass=1", badName},
        {"blank in the name", "/config/Orvalis/coll?player=al+ice&pass=" + std::to_string(good), badName},
        {"NUL in the name", "/config/Orvalis/coll?player=alice%00&pass=" + std::to_string(good), badName},
        {"empty name", "/config/Orvalis/costs?player=&pass=" + std::to_string(good), badName},
        {"no name", "/config/Orvalis/costs?pass=" + std::to_string(good), badName},
        {"name too long", "/config/Orvalis/coll?player=abcdefghijklmnopq&pass=" + std::to_string(good), badName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = Get(c.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, c.body);
    }
}

TEST_F(WebServer, PagesByName) {
    struct Case {
        std::string target;
        int status;
    };
    const Case cases[] = {
        {"/config/Orvalis/urls?HelpContents&login=alice&status1=127", 200},
        {"/config/Orvalis/urls?CreateAccount", 200},
        {"/config/Orvalis/urls?HelpChooseDeck", 200},
        {"/config/Orvalis/urls?NoSuchPage", 404},
        {"/config/Orvalis/urls?..%2Fcosts", 404},
        {"/config/Orvalis/urls?..%2Fdemo_password", 404},
        {"/config/Orvalis/urls?", 404},
        {"/config/Orvalis/urls", 404},
        {"/config/Other/urls?HelpContents", 404},
        {"/config/Other/coll?player=alice&pass=1", 404},
        {"/pages/HelpContents.htm", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto res = Get(c.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (c.status == 200) {
            EXPECT_NE(res->body.find("<html>"), std::string::npos);
        }
    }
}

TEST_F(WebServer, TheLogNeverShowsTheDigest) {
    Download("coll", "carol", orv_test::DemoPassword());
    const std::string digest = "pass=" + std::to_string(QM_Misc::HashPassword(orv_test::DemoPassword()));
    // The output is read when the server stops: a second server shows it, on a store of its own
    // (one server to a store).
    const orv_test::TempFolder secondData("web_server_second");
    orv_test::ServerProcess second(
        {"--port", "0", "--data", secondData.path().string(), "--seed", orv_test::SeedDir().string(), "--lobby-down"});
    ASSERT_GT(second.port(), 0) << second.output();
    httplib::Client client("127.0.0.1", second.port());
    client.set_read_timeout(30, 0);
    auto res = client.Get(("/config/Orvalis/coll?player=carol&" + digest + "&key=1").c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body.rfind("* Collection of carol\n", 0), 0u) << "an existing store is used as it is";
    res = client.Get("/config/servers");
    ASSERT_TRUE(res);
    const ConfigFile cfg = ParseConfigLines(LinesOf(res->body));
    EXPECT_TRUE(cfg.lobbyDown);
    EXPECT_EQ(cfg.www.size(), 1u) << "the web server comes before the maintenance line";
    EXPECT_EQ(second.Stop(), 0);
    EXPECT_NE(second.output().find("GET /config/Orvalis/coll"), std::string::npos) << second.output();
    EXPECT_EQ(second.output().find("pass="), std::string::npos) << second.output();
    EXPECT_EQ(second.output().find("new store seeded"), std::string::npos);
}

TEST(ServerCommandLine, BadOptionsStopAtOnceAndHelpSucceeds) {
    const std::vector<std::string> bad[] = {{"--port", "70000"}, {"--port"}, {"--port", "x"}, {"--frobnicate"}};
    for (const auto& args : bad) {
        std::string out;
        EXPECT_EQ(orv_test::ServerProcess::RunToEnd(args, out), 1) << args[0];
        EXPECT_NE(out.find("usage:"), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(orv_test::ServerProcess::RunToEnd({"--help"}, out), 0);
    EXPECT_NE(out.find("--port"), std::string::npos);

    // A seed folder that does not exist leaves the new store unseeded and the server down.
    orv_test::TempFolder data("bad_seed");
    out.clear();
    EXPECT_EQ(orv_test::ServerProcess::RunToEnd({"--port", "0", "--data", data.path().string(), "--seed",
                                                 (data.path() / "missing").string()},
                                                out),
              1);
    EXPECT_NE(out.find("seed data"), std::string::npos) << out;
}

}  // namespace
