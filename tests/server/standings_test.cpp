// A player's standing as the server shows it: the Top Ten page and the records in the lobby's
// lines (the win ratio, the place of the ranking) come from one order.
#include <httplib.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "common/cipher.h"
#include "platform/sys/dirs.h"
#include "server/seed.h"
#include "server/store.h"
#include "lobby_peer.h"
#include "server_process.h"

namespace {

using orv_test::Peer;

// The record fields of a user info text ("<icon>:<w0>,<w1>/<w2>/<w3>/<w4>,<w5>,<w6>,<w7>,<w8>/<w9>,<w10>:...").
std::vector<int> RecordFields(const std::string& info) {
    const std::size_t from = info.find(':') + 1;
    std::string text = info.substr(from, info.find(':', from) - from);
    for (char& c : text)
        if (c == '/') c = ',';
    std::vector<int> w;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, ',');) w.push_back(std::stoi(field));
    return w;
}

// Five players of one rating (unranked duels move no rating): more wins go first, then fewer
// losses, then the name. The lobby's place and the Top Ten page agree, and the lobby's
// percentage is the share of wins among the duels its panel counts as won or lost.
TEST(ServerStandings, TopTenAndLobbyPlacesFollowOneOrderAndTheRatioCountsWins) {
    std::string error;
    ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
    orv_test::TempFolder data("standings");
    const std::string password = orv_test::DemoPassword();
    {
        auto store = orv_server::Store::Open(data.path() / "orvalis-server.db", error);
        ASSERT_TRUE(store) << error;
        auto seed = orv_server::LoadSeed(orv_test::SeedDir(), error);
        ASSERT_TRUE(seed && store->Seed(*seed, error)) << error;
        for (const char* name : {"dave", "erin"}) ASSERT_TRUE(store->AddAccount(name, password, error)) << error;
        struct Duel {
            orv_server::DuelOutcome outcome;
            const char* first;  // the winner, or the one who left
            const char* second;
        };
        const Duel duels[] = {
            {orv_server::DuelOutcome::Won, "erin", "alice"},       {orv_server::DuelOutcome::Won, "erin", "alice"},
            {orv_server::DuelOutcome::Won, "bob", "erin"},         {orv_server::DuelOutcome::Won, "carol", "dave"},
            {orv_server::DuelOutcome::Abandoned, "carol", "dave"},
        };
        for (const Duel& d : duels) {
            const auto id = store->StartDuel(d.first, d.second, "#Unranked", false, error);
            ASSERT_TRUE(id) << error;
            ASSERT_TRUE(store->FinishDuel(*id, d.outcome, d.first, d.second, error)) << error;
        }
    }
    orv_test::ServerProcess server({"--port", "0", "--data", data.path().string(), "--seed",
                                    orv_test::SeedDir().string(), "--silent-seconds", "60"});
    ASSERT_GT(server.port(), 0) << server.output();

    struct Standing {
        const char* name;
        int wins, losses, ratio, place;
    };
    const Standing expected[] = {
        {"erin", 2, 1, 66, 1}, {"bob", 1, 0, 100, 2}, {"carol", 1, 0, 50, 3}, {"dave", 0, 1, 0, 4}, {"alice", 0, 2, 0, 5},
    };

    httplib::Client web("127.0.0.1", server.port());
    web.set_read_timeout(30, 0);
    const auto page = web.Get("/config/Orvalis/urls?TopTen&login=alice");
    ASSERT_TRUE(page);
    std::string rows;
    for (const Standing& s : expected)
        rows += "<tr><td>" + std::to_string(s.place) + "</td><td>" + s.name + "</td><td>1000</td><td>" +
                std::to_string(s.wins) + "</td><td>" + std::to_string(s.losses) + "</td><td>0</td></tr>\n";
    EXPECT_NE(page->body.find(rows), std::string::npos) << page->body;

    // Everyone in the lobby's realm; the last one asks who is there.
    std::vector<std::unique_ptr<Peer>> peers;
    for (const Standing& s : expected) {
        peers.push_back(std::make_unique<Peer>(server.PortOf("lobby")));
        Peer& peer = *peers.back();
        peer.Login(s.name, password, "");
        ASSERT_NE(peer.ReadUntil(" 001 ").find(" 001 "), std::string::npos) << peer.received();
        peer.Send("JOIN #Unranked\n");
        ASSERT_NE(peer.ReadUntil(std::string(s.name) + "@orvalis JOIN").find(" JOIN "), std::string::npos)
            << peer.received();
    }
    Peer& last = *peers.back();
    last.Forget();
    last.Send("WHO #Unranked\n");
    const std::string who = last.ReadUntil(" 315 ");
    std::map<std::string, std::vector<int>> records;
    std::istringstream lines(who);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string prefix, numeric, me, realm, nick;
        words >> prefix >> numeric >> me >> realm >> nick;
        const std::size_t info = line.find(" H :0 ");
        if (numeric == "352" && info != std::string::npos) records[nick] = RecordFields(line.substr(info + 6));
    }
    for (const Standing& s : expected) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(records[s.name].size(), 11u) << who;
        const std::vector<int>& w = records[s.name];
        EXPECT_EQ(std::tuple(w[1], w[2], w[6], w[8], w[9]), std::tuple(s.wins, s.losses, s.ratio, s.place, 5)) << who;
    }
    peers.clear();
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
