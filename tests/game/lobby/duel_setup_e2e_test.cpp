// A duel's set-up and end through the real server after a real PLAY: two programs, each its
// lobby connection, its game channel dispatcher and its chat agent, meet on the duel's
// channel, agree on one seed and exchange chat, a game pack and results; then peers that
// misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/game_lines.h"
#include "common/spell_cost.h"
#include "game/duel/orders.h"
#include "game/lobby/chat_agent.h"
#include "game/lobby/game_dispatcher.h"
#include "tests/game/lobby/game_channel_support.h"
#include "tests/game/lobby/lobby_server_fixture.h"

namespace {

using orv_test::Delivery;

// One program's game side: what its duel window holds of the channel.
struct Program {
    QM_IRC_Dispatcher dispatcher;
    orv_test::FakeHost host;
    CMageChatAgent agent{dispatcher, host};
    orv_test::Recorder others{dispatcher,
                              {MsgType::GamePack, MsgType::Win, MsgType::Loss, MsgType::Concede, MsgType::Draw,
                               MsgType::Inconsistent, MsgType::LostConnection, MsgType::CardNotOwned}};
    int Count(int type, int source = 0) const {
        return static_cast<int>(std::count_if(others.got.begin(), others.got.end(), [&](const Delivery& d) {
            return d.type == type && d.source == source;
        }));
    }
    ~Program() { dispatcher.Close(); }
};

class DuelSetupE2E : public LobbyChallengeServer {
protected:
    // After PLAY each program logs into the game server it names, keeps its peep (the
    // challenger) and joins the channel, the challenger first unless `challengedFirst`;
    // both must start their duel.
    void Launch(Program& alice, Program& bob, bool challengedFirst = false) {
        channel = PlayedChannel();
        ASSERT_FALSE(channel.empty());
        std::vector<std::pair<Program*, const char*>> order{{&alice, "alice"}, {&bob, "bob"}};
        if (challengedFirst) std::swap(order[0], order[1]);
        for (auto [p, name] : order) {
            ASSERT_TRUE(View(name).setup) << name;
            const FakeView::Setup& setup = *View(name).setup;
            p->host.first = setup.edge == 1;
            p->host.channel = setup.channel;
            p->dispatcher.SetOpponent(setup.opponent);
            ASSERT_TRUE(p->dispatcher.Connect(setup.host, setup.port, name, orv_test::DemoPassword(),
                                              setup.channel, ""))
                << name;
            p->agent.BeginPeep(name, p->host.DeckHouse());
            ASSERT_TRUE(p->agent.JoinGameChannel()) << name;
        }
        ASSERT_TRUE(PumpUntil([&] { return alice.agent.Started() && bob.agent.Started(); }))
            << "peep " << bob.agent.GotPeep() << " init " << alice.agent.GotInit() << " ready "
            << alice.agent.GotReady() << "/" << bob.agent.GotReady();
    }
    // A raw game line of `from`, past its dispatcher's checks.
    void Raw(Program& from, const std::string& body, bool enciphered = false) {
        from.dispatcher.GetSocket()->SendChannelLine("G", channel, body, enciphered, false);
    }
    // Sends a chat line as the duel's chat input does and waits until the other program shows it.
    bool ChatArrives(Program& from, Program& to, const std::string& text) {
        CMageChatMsg chat(text, from.host.OwnName(), 0);
        try {
            from.dispatcher.Send(&chat, false);
        } catch (const DispatcherException&) {
            return false;
        }
        return PumpUntil([&] { return to.host.ChatLines(text) > 0; });
    }
    std::string channel;
};

TEST_F(DuelSetupE2E, OneSeedChatAGamePackAndAWin) {
    Start({}, "#Ranked");
    Program alice, bob;
    Launch(alice, bob);
    // One seed, chosen by the challenged side, and the same first draws of the shared
    // generator on both; each started once, the set-up timer stopped.
    ASSERT_EQ(alice.host.starts.size(), 1u);
    EXPECT_EQ(alice.host.starts, bob.host.starts);
    EXPECT_EQ(alice.host.draws, bob.host.draws);
    EXPECT_EQ(alice.host.draws.size(), 8u);
    for (Program* p : {&alice, &bob}) {
        EXPECT_EQ(p->host.timerMs, 0);
        EXPECT_TRUE(p->host.boxes.empty());
        EXPECT_EQ(p->host.lobby, 0);
        EXPECT_EQ(p->host.ChatLines("Starting game"), 1);
    }
    EXPECT_EQ(alice.host.ChatLines("Connected to bob"), 1);  // the init's greeting
    EXPECT_EQ(bob.host.ChatLines("Connected to alice"), 1);  // the peep's

    // Each chat line shows once on each side, under the speaker's name.
    ASSERT_TRUE(ChatArrives(alice, bob, "good luck, bob * _ : #1"));
    ASSERT_TRUE(ChatArrives(bob, alice, "and to you"));
    PumpFor(300);
    for (Program* p : {&alice, &bob}) {
        EXPECT_EQ(p->host.ChatLines("alice: good luck, bob * _ : #1"), 1);
        EXPECT_EQ(p->host.ChatLines("bob: and to you"), 1);
    }

    // A game pack of three lines arrives whole, once, with the tokens sent.
    CGameMsgPack orders;
    orders.m_turn = 0;
    orders.m_moves = std::make_unique<CMoveMsg>();
    const int budget =
        GameLines::LineBudget(true, channel.size(), alice.dispatcher.GetSocket()->GetRelayAllowance());
    orv_test::TokensMsg pack(MsgType::GamePack);
    while (GameLines::FormatBodies(pack, budget).size() < 3) {
        const int i = static_cast<int>(orders.m_moves->m_packets.size());
        orders.m_moves->m_packets.push_back({i % 12, (i / 12) % 12, (i + 1) % 12, 11});
        pack.m_tokens = WriteTokens(orders);
    }
    ASSERT_EQ(GameLines::FormatBodies(pack, budget).size(), 3u);
    alice.dispatcher.Send(&pack, false);
    ASSERT_TRUE(PumpUntil([&] { return bob.Count(MsgType::GamePack) == 1; }));
    EXPECT_EQ(bob.others.got.back().tokens, pack.m_tokens);
    EXPECT_EQ(alice.Count(MsgType::GamePack, -1), 1);

    // A win with a loss is the winner's, rated in a ranked realm.
    orv_test::TokensMsg win(MsgType::Win, {"1"}), loss(MsgType::Loss, {"1"});
    alice.dispatcher.Send(&win, false);
    bob.dispatcher.Send(&loss, false);
    ASSERT_TRUE(PumpUntil([&] { return OnlyDuel().result == "won"; }));
    EXPECT_EQ(RecordOf("alice").wins, 1);
    EXPECT_EQ(RecordOf("bob").losses, 1);
    EXPECT_GT(RecordOf("alice").rating, 1000);
    // Each sees the other's result once.
    EXPECT_TRUE(PumpUntil([&] { return bob.Count(MsgType::Win) == 1 && alice.Count(MsgType::Loss) == 1; }));
    for (Program* p : {&alice, &bob})
        for (int verdict : {MsgType::Inconsistent, MsgType::LostConnection, MsgType::CardNotOwned})
            EXPECT_EQ(p->Count(verdict), 0) << verdict;
}

// How a duel ends, each in a duel of its own.
TEST_F(DuelSetupE2E, EndingsTable) {
    struct Row {
        const char* name;
        std::function<void(Program& alice, Program& bob)> act;
        const char* result;
        std::vector<int> aliceGets, bobGets;  // the service's verdicts each receives
    };
    const Row rows[] = {
        {"two wins",
         [](Program& alice, Program& bob) {
             orv_test::TokensMsg win(MsgType::Win, {"1"});
             alice.dispatcher.Send(&win, false);
             bob.dispatcher.Send(&win, false);
         },
         "inconsistent", {MsgType::Inconsistent}, {MsgType::Inconsistent}},
        {"one program killed",
         [](Program&, Program& bob) {
             // Its game connection just ends (its lobby connection ended at PLAY): no PART,
             // no QUIT.
             QM_IRCSock* game = bob.dispatcher.GetSocket();
             game->plat::Socket::close();
             game->ConnectStatus = QM_IRCSock::kBroken;
         },
         "abandoned", {MsgType::LostConnection}, {}},
        {"a card not owned",
         [this](Program& alice, Program&) {
             const auto [owned, notOwned] = OwnedAndNotOwned("alice");
             ASSERT_NE(notOwned, 0);
             auto pack = CastingPack(0, {*owned.begin(), notOwned});
             alice.dispatcher.Send(&pack, false);
         },
         "abandoned", {MsgType::CardNotOwned}, {MsgType::CardNotOwned}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Start();
        {
            Program alice, bob;
            Launch(alice, bob);
            row.act(alice, bob);
            const auto verdicts = [](const Program& p) {
                std::vector<int> got;
                for (const Delivery& d : p.others.got)
                    if (d.source == 0 && GameLines::IsServiceType(d.type)) got.push_back(d.type);
                return got;
            };
            ASSERT_TRUE(PumpUntil([&] { return OnlyDuel().result == row.result; })) << OnlyDuel().result;
            PumpUntil([&] { return verdicts(alice) == row.aliceGets && verdicts(bob) == row.bobGets; });
            PumpFor(200);
            EXPECT_EQ(verdicts(alice), row.aliceGets);
            EXPECT_EQ(verdicts(bob), row.bobGets);
            EXPECT_EQ(bob.Count(MsgType::GamePack), 0);
        }
        TearDown();
    }
}

// The set-up ends when the second program never joins: the server's notice sends the first
// back to the lobby; its own launch time-out reports what it was missing to the server.
TEST_F(DuelSetupE2E, AnOpponentWhoNeverJoinsEndsTheSetUp) {
    // The time runs from PLAY: long enough for a login that waits on a password hash.
    Start({"--join-seconds", "8"});
    channel = PlayedChannel();
    ASSERT_TRUE(View("alice").setup);
    Program alice;
    alice.host.first = true;
    alice.host.channel = channel;
    alice.dispatcher.SetOpponent("bob");
    ASSERT_TRUE(alice.dispatcher.Connect("127.0.0.1", gamePort, "alice", orv_test::DemoPassword(), channel, ""));
    alice.agent.BeginPeep("alice", alice.host.DeckHouse());
    ASSERT_TRUE(alice.agent.JoinGameChannel());
    EXPECT_EQ(alice.host.timerMs, CMageChatAgent::kLaunchTimeoutMs);
    ASSERT_TRUE(PumpUntil([&] { return alice.host.lobby == 1; }, 30000));
    EXPECT_EQ(alice.host.boxes,
              std::vector<std::string>{"Your opponent did not join the game. The game has been cancelled."});
    EXPECT_TRUE(alice.host.gameOver);
    EXPECT_TRUE(alice.host.starts.empty());
    EXPECT_EQ(OnlyDuel().result, "aborted");

    alice.agent.LaunchTimeout();
    EXPECT_EQ(alice.host.lobby, 2);
    PumpFor(300);
    expectedLog = {"game: alice could not start its duel: Gamestart failure in channel " + channel +
                   ", as player alice, waiting for opponent bob: missing MSG_READY, missing MSG_INIT"};
}

TEST_F(DuelSetupE2E, MaliciousPeers) {
    Start();
    Program alice, bob;
    Launch(alice, bob, true);
    EXPECT_EQ(alice.host.starts, bob.host.starts);
    const std::int32_t seed = alice.host.starts.at(0);

    // A third nick joining the channel is refused and changes nothing for the seats.
    QM_IRC_Dispatcher carol;
    carol.SetOpponent("alice");
    ASSERT_TRUE(carol.Connect("127.0.0.1", gamePort, "carol", orv_test::DemoPassword(), channel, ""));
    plat::responder::reset();
    ASSERT_TRUE(carol.JoinChannel());
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& r : plat::responder::records())
            if (r.text == "Error connecting to area.") return true;
        return false;
    }));
    carol.GetSocket()->SendChannelLine("G", channel, "4_2__0_carol*hello_", false, false);
    CInitMsg reseed("carol", 1);
    reseed.m_seed = seed + 1;
    for (const auto& body : GameLines::FormatBodies(reseed, 400))
        carol.GetSocket()->SendChannelLine("G", channel, body, false, false);
    ASSERT_TRUE(ChatArrives(bob, alice, "after carol"));
    carol.Close();

    // What the opponent may not send, each followed by a line that must still arrive.
    const std::pair<const char*, std::string> forged[] = {
        {"ready", "30_0__"},
        {"inconsistent results", "61_1__1_"},
        {"opponent lost", "70_1__1_"},
        {"card not owned", "80_1__1*Dragon_"},
        {"a count of 10^9", "4_1000000000__0_bob*x_"},
        {"a count of -5", "4_-5__0_bob*x_"},
        {"a header without a count", "4__0_bob*x_"},
        {"a header of letters", "four_two__0_bob*x_"},
        {"no header at all", "_"},
        {"a message cut short", "4_3__0_bob*cut_"},
        {"more parts than counted", "4_1__0_bob*x_y_"},
        {"a line feed inside a token", "4_3__0_bob*line\nfeed_x_"},
        {"a second init", ""},
    };
    int n = 0;
    for (const auto& [what, body] : forged) {
        SCOPED_TRACE(what);
        if (body.empty()) {
            CInitMsg again("bob", 2);
            again.m_seed = seed + 7;
            bob.dispatcher.Send(&again, true);
        } else {
            Raw(bob, body, n % 2 == 1 && body.find('\n') == std::string::npos);
        }
        ASSERT_TRUE(ChatArrives(bob, alice, "still here " + std::to_string(++n)));
    }
    PumpFor(300);
    for (Program* p : {&alice, &bob}) {
        EXPECT_EQ(p->host.starts, std::vector<std::int32_t>{seed});
        EXPECT_EQ(p->agent.GetSeed(), seed);
        EXPECT_TRUE(p->host.boxes.empty());
        EXPECT_EQ(p->host.lobby, 0);
        EXPECT_EQ(p->host.closed, 0);
        for (int type : {MsgType::Inconsistent, MsgType::LostConnection, MsgType::CardNotOwned})
            EXPECT_EQ(p->Count(type), 0) << type;
    }
    EXPECT_EQ(alice.host.ChatLines("hello"), 0);
    EXPECT_EQ(alice.host.ChatLines("cut"), 0);
    EXPECT_EQ(alice.host.ChatLines("line"), 0);
    EXPECT_EQ(alice.host.ChatLines("Starting game"), 1);
    EXPECT_EQ(alice.host.ChatLines("still here"), n);
    expectedLog = {"refused the channel " + channel, "which a player may not send", "no game line"};

    // The duel goes on: a pack still travels both ways.
    orv_test::TokensMsg pack = CastingPack(0, {});
    bob.dispatcher.Send(&pack, false);
    ASSERT_TRUE(PumpUntil([&] { return alice.Count(MsgType::GamePack) == 1; }));
}

}  // namespace
