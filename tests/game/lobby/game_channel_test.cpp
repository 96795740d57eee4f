// The game channel: its line framing and budget, reassembly per sender, which sender may
// send what, the set-up and chat messages and the duel's set-up handshake.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/game_lines.h"
#include "common/server_line.h"
#include "common/spell_cost.h"
#include "game/lobby/chat_agent.h"
#include "game/lobby/chat_msgs.h"
#include "game/lobby/game_dispatcher.h"
#include "game/lobby/irc_sock.h"
#include "tests/game/lobby/game_channel_support.h"

namespace {

using orv_test::Delivery;
using orv_test::Recorder;
using orv_test::TokensMsg;

// Builds a raw line as the server relays it, with the nick standing in for the user name as well.
// From("bob", "20_3__a_b_") gives ":bob!bob@host PRIVMSG #g7 :G_20_3__a_b_" plus the line end, so
// a test writes just the body: type, count, two underscores, then the parts, each closed by an
// underscore.
std::string From(const std::string& nick, const std::string& body) {
    return ":" + nick + "!" + nick + "@host PRIVMSG #g7 :G_" + body + "\r\n";
}


TEST(GameChannelFraming, LineBudgetWithHostName) {
    struct Row {
        std::size_t hostLength;
        int tokens;
        // A header counts the parts still to come, its own line's included, not the parts on that
        // line. With 17 tokens at ten a line the headers read 17 and then 7; at seven a line they
        // read 17, 10 and 3.
        std::vector<int> headers;  // the count each line's header carries
    };
    // 40-character tokens on "#g7" for the user "alice": the budget is
    // 499 - (3 + 9 + 5 + host + 68) and each token takes 41.
    const Row rows[] = {
        {0, 17, {17, 7}},         // budget 414: ten tokens a line
        {9, 17, {17, 8}},         // 405: nine
        {100, 17, {17, 10, 3}},   // 314: seven
        {9, 3, {3}},
    };
    for (const Row& row : rows) {
        // The relay allowance depends on the sender's name and host, because the server puts both
        // in front of the line when it passes it on. Here it is worked out by the socket class and
        // then taken off by LineBudget, so the sum checked below spans both classes.
        const int relay = QM_IRCSock::RelayAllowanceFor("alice", std::string(row.hostLength, 'h'));
        const int budget = GameLines::LineBudget(true, 3, relay);
        EXPECT_EQ(budget, 499 - (3 + 9 + 5 + static_cast<int>(row.hostLength) + 68));
        std::vector<std::string> tokens;
        // The leading letter changes with the index, so a lost, repeated or swapped token shows up
        // when the reassembled list is compared with the original.
        for (int i = 0; i < row.tokens; ++i) tokens.push_back(std::string(39, 'a' + i % 26) + "z");
        TokensMsg msg(20, tokens);
        const std::vector<std::string> bodies = GameLines::FormatBodies(msg, budget);
        // This has to be a fatal check: the loop below indexes the expected headers by line
        // number.
        ASSERT_EQ(bodies.size(), row.headers.size()) << "host length " << row.hostLength;
        std::vector<std::string> back;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            int type = 0;
            int count = 0;
            std::vector<std::string> parts;
            ASSERT_TRUE(GameLines::ParseBody(bodies[i], type, count, parts));
            EXPECT_EQ(type, 20);
            EXPECT_EQ(count, row.headers[i]);
            // The budget covers the parts and their closing underscores, not the type and count.
            // The first double underscore ends the header, so the length is measured from two
            // characters past it.
            EXPECT_LE(static_cast<int>(bodies[i].size() - bodies[i].find("__") - 2), budget);
            back.insert(back.end(), parts.begin(), parts.end());
        }
        EXPECT_EQ(back, tokens);
    }
    // With the first argument false, neither the channel's length nor the 200 of relay allowance
    // is taken off, and the full 499 remains.
    EXPECT_EQ(GameLines::LineBudget(false, 3, 200), 499);
    TokensMsg three(4, {"a", "b", "c"});
    EXPECT_EQ(GameLines::FormatBodies(three, 499), std::vector<std::string>{"4_3__a_b_c_"});
    // A message without tokens formats to no line at all, not to a line with a zero count. The
    // receiving side does take such a line, as the "30_0__" rows further down show.
    TokensMsg none(30);
    EXPECT_TRUE(GameLines::FormatBodies(none, 499).empty());
}

TEST(GameChannelFraming, PartsThatCannotTravelAreRefused) {
    // A part exactly filling a line goes; one more character and the message is refused
    // rather than sent with a count the receiver can never reach.
    TokensMsg fits(20, {std::string(99, 'a')});
    EXPECT_EQ(GameLines::FormatBodies(fits, 100).size(), 1u);
    // A hundred characters need 101 with the underscore. An underscore inside a part would read as
    // a separator, and a blank, a line feed or an empty part is refused as well. In the last row
    // each part takes 401 and would fit a line of 499, so it is the message as a whole that is
    // refused.
    const std::vector<std::vector<std::string>> refused = {
        {std::string(100, 'a')}, {"a_b"}, {"a b"}, {"a\nb"}, {""},
        std::vector<std::string>(GameLines::kMaxParts + 1, "p"),
        std::vector<std::string>(200, std::string(400, 'q')),  // 80,000 bytes
    };
    for (const auto& tokens : refused) {
        TokensMsg msg(20, tokens);
        // Rows with one token use the small budget of 100 so that the long part overflows it. Rows
        // with many tokens get 499, where each part fits and the refusal must come from the whole.
        EXPECT_THROW(GameLines::FormatBodies(msg, tokens.size() > 1 ? 499 : 100), DispatcherException);
    }
    QM_IRC_Dispatcher dispatcher;
    Recorder local(dispatcher, {20});
    TokensMsg bad(20, {"a_b"});
    // Formatting fails before local delivery, so the agents on this side do not act on a message
    // that the opponent could not receive.
    EXPECT_THROW(dispatcher.Send(&bad, false), DispatcherException);
    EXPECT_TRUE(local.got.empty());
}

TEST(GameChannelFraming, SendWithoutConnectionDeliversLocallyOnce) {
    QM_IRC_Dispatcher dispatcher;
    Recorder local(dispatcher, {20});
    TokensMsg msg(20, {"a", "b"});
    // Without a connection the message still reaches the local agents, marked with source -1. The
    // second call passes true, which leaves out local delivery, so the two calls together give one
    // entry.
    dispatcher.Send(&msg, false);
    dispatcher.Send(&msg, true);
    ASSERT_EQ(local.got.size(), 1u);
    EXPECT_EQ(local.got[0], (Delivery{20, {"a", "b"}, -1}));
    // Channel names come out with exactly one leading hash, whether the caller gave two or none.
    EXPECT_EQ(QM_IRC_Dispatcher::ChannelName("##g7"), "#g7");
    EXPECT_EQ(QM_IRC_Dispatcher::ChannelName("g7"), "#g7");
}

TEST(GameChannelReassembly, LinesPerSenderAndResynchronising) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Delivery> expected;
    };
    const std::string key = "sessionkeysessionkey";
    // The built line starts at the command and has no line end, so the sender's prefix and the
    // line end are added around it, as in From. Enciphering covers the message and leaves the
    // prefix readable.
    std::string enciphered = BuildGameLine("#g7", "G", "20_2__x_y_", &key);
    enciphered = ":bob!bob@host " + enciphered + "\r\n";
    // A continuation must carry the count still missing: after "20_3__a_b_" one part is open, so
    // "20_1__c_" completes it. After "20_3__a_" two are open, so a header of 3 cannot continue it;
    // the old part is dropped and d, e, f start afresh. An unreadable header also drops what was
    // collected. Lines with more parts than their count, or with a negative or huge count, deliver
    // nothing, and the next good line is still read.
    const Row rows[] = {
        {"one line", {From("bob", "20_3__a_b_c_")}, {{20, {"a", "b", "c"}, 0}}},
        {"two lines", {From("bob", "20_3__a_b_"), From("bob", "20_1__c_")}, {{20, {"a", "b", "c"}, 0}}},
        {"enciphered", {enciphered}, {{20, {"x", "y"}, 0}}},
        {"header only", {From("qorxCentral", "30_0__")}, {{30, {}, 0}}},
        {"broken header, then the next message",
         {From("bob", "20_3__a_"), From("bob", "20_x__b_"), From("bob", "20_1__c_"), From("bob", "21_1__d_")},
         {{20, {"c"}, 0}, {21, {"d"}, 0}}},
        {"interrupted message dropped, the new one kept",
         {From("bob", "20_3__a_"), From("bob", "20_3__d_e_f_")},
         {{20, {"d", "e", "f"}, 0}}},
        {"more parts than counted", {From("bob", "20_1__a_b_"), From("bob", "4_1__c_")}, {{4, {"c"}, 0}}},
        {"absurd counts", {From("bob", "20_-5__a_"), From("bob", "20_1000000000__a_"), From("bob", "4_1__ok_")},
         {{4, {"ok"}, 0}}},
        {"senders kept apart",
         {From("bob", "20_2__a_"), From("qorxCentral", "30_0__"), From("bob", "20_1__b_")},
         {{30, {}, 0}, {20, {"a", "b"}, 0}}},
        {"own echo ignored", {From("alice", "20_1__a_")}, {}},
        {"type without agent", {From("bob", "43_1__a_"), From("bob", "4_1__b_")}, {{4, {"b"}, 0}}},
    };
    for (const Row& row : rows) {
        // A new dispatcher for each row keeps a half-received message of one row from running into
        // the next.
        QM_IRC_Dispatcher dispatcher;
        // The opponent must be named first, because types 4, 20 and 21 are taken from that sender
        // and from no other.
        dispatcher.SetOpponent("bob");
        Recorder agents(dispatcher, {4, 20, 21, 30});
        // The key is handed over for every row, so the plain rows also show that a plain line is
        // still read when a key is set. The last argument is the player's own nick, by which the
        // echo row is recognised and ignored.
        for (const std::string& line : row.lines) dispatcher.HandleLine(line, &key, "alice");
        EXPECT_EQ(agents.got, row.expected) << row.name;
    }
}

TEST(GameChannelReassembly, ChannelEventsAndNotices) {
    QM_IRC_Dispatcher dispatcher;
    dispatcher.SetOpponent("bob");
    // Writes each event as a short string of its kind followed by its nick or text, so that kind,
    // content and order are compared in one go. CreateMsg gives null here, and the events are
    // still expected to arrive.
    struct Agent : CMsgAgent {
        CMsg* CreateMsg(int) override { return nullptr; }
        void OnMessage(CMsg* msg, int) override {
            if (auto* s = dynamic_cast<CSocksMsg*>(msg)) seen.push_back(std::to_string(s->m_kind) + s->m_nick);
            if (auto* n = dynamic_cast<CNoticeMsg*>(msg)) seen.push_back("N" + std::to_string(n->m_kind) + n->m_text);
        }
        std::vector<std::string> seen;
    } agent;
    dispatcher.RegisterAgent(&agent, MsgType::Socks);
    dispatcher.RegisterAgent(&agent, MsgType::Notice);
    // A join gives kind 2, while leaving and quitting both give kind 3, even for eve, who is not
    // the opponent. The service's notice is split at the star into its text and kind 2. The same
    // form sent by bob yields nothing, and neither does the numeric reply.
    for (const char* line : {":bob!b@h JOIN #g7\r\n", ":bob!b@h PART #g7 :bye\r\n", ":eve!e@h QUIT :x\r\n",
                             ":qorxCentral!service@orvalis NOTICE alice :Duel over*2\r\n",
                             ":bob!b@h NOTICE alice :forged*3\r\n", ":orvalis 001 alice :hi\r\n"})
        dispatcher.HandleLine(line, nullptr, "alice");
    EXPECT_EQ(agent.seen, (std::vector<std::string>{"2bob", "3bob", "3eve", "N2Duel over"}));
    // The agent is declared after the dispatcher and so is destroyed before it; unregistering
    // leaves the dispatcher no pointer to a dead object.
    dispatcher.UnregisterAgent(&agent, MsgType::Socks);
    dispatcher.UnregisterAgent(&agent, MsgType::Notice);
}

TEST(GameChannelSenders, TypeBySenderAcceptance) {
    const int peer[] = {4, 7, 8, 20, 21, 40, 41, 42, 43};
    const int service[] = {30, 61, 70, 80};
    const int neither[] = {1, 2, 5, 6, 9, 50, 60, 99, -1};
    // Nicks are compared without regard to case. With an empty opponent name nobody may send these
    // types, so a duel message that comes before the opponent is known is refused.
    for (int t : peer) {
        EXPECT_TRUE(GameLines::AcceptsSender(t, "bob", "bob", "qorxCentral")) << t;
        EXPECT_TRUE(GameLines::AcceptsSender(t, "BOB", "bob", "qorxCentral")) << t;
        EXPECT_FALSE(GameLines::AcceptsSender(t, "qorxCentral", "bob", "qorxCentral")) << t;
        EXPECT_FALSE(GameLines::AcceptsSender(t, "eve", "bob", "qorxCentral")) << t;
        EXPECT_FALSE(GameLines::AcceptsSender(t, "bob", "", "qorxCentral")) << t;
    }
    // These types belong to the service alone; even the opponent is turned down.
    for (int t : service) {
        EXPECT_TRUE(GameLines::AcceptsSender(t, "qorxcentral", "bob", "qorxCentral")) << t;
        EXPECT_FALSE(GameLines::AcceptsSender(t, "bob", "bob", "qorxCentral")) << t;
        EXPECT_FALSE(GameLines::AcceptsSender(t, "eve", "bob", "qorxCentral")) << t;
    }
    // Types outside both lists are refused from either sender, so a new message type stays blocked
    // until the acceptance rule names it.
    for (int t : neither) {
        EXPECT_FALSE(GameLines::AcceptsSender(t, "bob", "bob", "qorxCentral")) << t;
        EXPECT_FALSE(GameLines::AcceptsSender(t, "qorxCentral", "bob", "qorxCentral")) << t;
    }
    // Through the dispatcher: refused before reassembly, so a forged line does not disturb
    // the opponent's message in progress.
    QM_IRC_Dispatcher dispatcher;
    dispatcher.SetOpponent("bob");
    // All the service types are registered here, so when they fail to arrive the reason is the
    // sender and not a missing agent.
    Recorder agents(dispatcher, {20, 30, 61, 70, 80});
    // The forged lines fall between the two halves of bob's message. Had bob's own "80_0__"
    // reached reassembly it would have replaced his open message, and eve's "20_1__x_" carries the
    // very count that the missing part needs.
    for (const std::string& line : {From("bob", "20_2__a_"), From("bob", "80_0__"), From("eve", "20_1__x_"),
                                    From("eve", "70_0__"), From("bob", "20_1__b_")})
        dispatcher.HandleLine(line, nullptr, "alice");
    EXPECT_EQ(agents.got, (std::vector<Delivery>{{20, {"a", "b"}, 0}}));
}

TEST(GameChannelMessages, TokensRoundTrip) {
    // Sends a message through the text form and back into a second object. A fatal check in here
    // leaves just the lambda, so the field checks after the call still run.
    const auto roundTrip = [](CMsg& out, CMsg& in) {
        const std::vector<std::string> bodies = GameLines::FormatBodies(out, 499);
        ASSERT_EQ(bodies.size(), 1u);
        int type = 0;
        int count = 0;
        std::vector<std::string> parts;
        ASSERT_TRUE(GameLines::ParseBody(bodies[0], type, count, parts));
        // The list's mode sets the direction: the same Tokens method that wrote the fields while
        // formatting now reads them, in the same order.
        CTokenList list(CTokenList::kRead);
        for (const std::string& p : parts) list.AddToken(p);
        in.Tokens(&list);
    };
    // Name and text hold blanks, an underscore, a colon and a star, some of which a part may not
    // contain and one of which separates name from text on the wire. The message has to encode
    // them before formatting and restore them unchanged.
    CMageChatMsg chat("hi * there_ : #1", "bob the_great", 0);
    CMageChatMsg chatIn;
    roundTrip(chat, chatIn);
    EXPECT_EQ(chatIn.m_name, "bob the_great");
    EXPECT_EQ(chatIn.m_text, "hi * there_ : #1");
    EXPECT_EQ(chatIn.m_creature, 0);

    CPeepMsg peep("bob", 3);
    CPeepMsg peepIn;
    roundTrip(peep, peepIn);
    EXPECT_EQ(peepIn.m_greeting, "Connected to bob");
    EXPECT_EQ(peepIn.m_house, 3);

    CInitMsg init("alice", 2);
    init.m_seed = 123456;
    CInitMsg initIn;
    // Set to a different value first, so that 123456 can only have come from the line.
    initIn.m_seed = -1;
    roundTrip(init, initIn);
    EXPECT_EQ(initIn.m_greeting, "Connected to alice");
    EXPECT_EQ(initIn.m_house, 2);
    EXPECT_EQ(initIn.m_seed, 123456);
    EXPECT_EQ(initIn.m_checksum, SpellCostChecksum());

    // The binary forms.
    orv::Archive out = orv::Archive::ForStoring();
    // Both messages go into one archive one after the other and must be loaded in the same order.
    // Nothing remaining at the end shows that each one read as many bytes as it wrote.
    init.Serialize(out);
    chat.Serialize(out);
    orv::Archive in = orv::Archive::ForLoading(out.Bytes());
    CInitMsg initBack;
    CMageChatMsg chatBack;
    initBack.Serialize(in);
    chatBack.Serialize(in);
    EXPECT_EQ(initBack.m_seed, 123456);
    EXPECT_EQ(initBack.m_greeting, "Connected to alice");
    EXPECT_EQ(chatBack.m_text, chat.m_text);
    EXPECT_EQ(in.Remaining(), 0u);

    // Broken fields read as the defaults, never as garbage.
    CTokenList bad(CTokenList::kRead);
    // One token where the init expects its fields, and none of its pieces is a number. House and
    // seed must both read as -1.
    bad.AddToken("x*y*z");
    CInitMsg badIn;
    badIn.Tokens(&bad);
    EXPECT_EQ(badIn.m_house, -1);
    EXPECT_EQ(badIn.m_seed, -1);
}

// ---- The set-up handshake ----

using orv_test::FakeHost;

// Joins always succeed; sends go to the local agents only.
class JoinedDispatcher : public QM_IRC_Dispatcher {
public:
    bool JoinChannel() override { return true; }
};

// One player's end of the handshake. The agent works on the dispatcher and the host, so it is
// declared last and destroyed first, while both still exist. The seat is set before the agent is
// made. Deliver hands a message over as if received from the opponent (source 0) unless told that
// it is local (-1).
struct Side {
    JoinedDispatcher dispatcher;
    FakeHost host;
    std::unique_ptr<CMageChatAgent> agent;
    explicit Side(bool first) {
        host.first = first;
        agent = std::make_unique<CMageChatAgent>(dispatcher, host);
    }
    void Deliver(CMsg& msg, int source = 0) { dispatcher.DispatchMsg(&msg, source); }
};

// The checksum is left as the constructor made it, so the agent accepts the message; tests that
// need another version's init change it afterwards.
CInitMsg InitWithSeed(std::int32_t seed) {
    CInitMsg init("bob", 2);
    init.m_seed = seed;
    return init;
}

TEST(GameChannelHandshake, ChallengedSideSendsInitAndStartsOnce) {
    Side side(false);
    ASSERT_TRUE(side.agent->JoinGameChannel());
    EXPECT_EQ(side.host.timerMs, CMageChatAgent::kLaunchTimeoutMs);  // from the join on
    // Notes the seed of the init that this side sends, told apart from a received one by source
    // -1. It starts at -2 because -1 is the agent's own value for no seed.
    struct InitSpy : CMsgAgent {
        CMsg* CreateMsg(int) override { return nullptr; }
        void OnMessage(CMsg* msg, int source) override {
            if (source == -1) seed = static_cast<CInitMsg*>(msg)->m_seed;
        }
        std::int32_t seed = -2;
    } spy;
    side.dispatcher.RegisterAgent(&spy, MsgType::Init);
    CPeepMsg peep("alice", 1);
    // The peep makes the challenged side pick a seed and send its init. With no connection that
    // init goes to the local agents, so the spy and the agent itself see the same seed, but no
    // start follows until the ready arrives.
    side.Deliver(peep);
    EXPECT_TRUE(side.agent->GotPeep());
    EXPECT_TRUE(side.agent->GotInit());  // its own init, delivered locally
    EXPECT_EQ(side.agent->GetSeed(), spy.seed);
    EXPECT_TRUE(side.host.starts.empty());

    CReadyMsg ready;
    side.Deliver(ready);
    ASSERT_EQ(side.host.starts, std::vector<std::int32_t>{spy.seed});
    // The start also stops the launch timer; left running, it would later report a failed launch
    // during the duel.
    EXPECT_EQ(side.host.timerMs, 0);

    // After the start nothing re-seeds or restarts.
    CInitMsg late = InitWithSeed(99);
    // All three set-up messages come again, the init with a different seed. A second start or a
    // changed seed would put the two players on different boards.
    side.Deliver(late);
    side.Deliver(ready);
    side.Deliver(peep);
    EXPECT_EQ(side.host.starts.size(), 1u);
    EXPECT_EQ(side.agent->GetSeed(), spy.seed);
    side.dispatcher.UnregisterAgent(&spy, MsgType::Init);
}

TEST(GameChannelHandshake, StatesTable) {
    struct Row {
        const char* name;
        bool first;
        std::vector<std::string> steps;  // J join channel, P own JOIN seen, I<seed> remote init, R ready, X foreign init
        std::vector<std::int32_t> starts;
        std::int32_t seed;
        int lobby;
        int timersSet;
    };
    // A start needs both init and ready, in either order, and the first init fixes the seed: after
    // I5, I9 is ignored and the start uses 5. The init with the wrong checksum leaves the seed at
    // -1 and sends the player to the lobby, so the ready after it starts nothing. The timer is set
    // once in every row, however many messages come.
    const Row rows[] = {
        {"init then ready", true, {"J", "P", "I5", "R"}, {5}, 5, 0, 1},
        {"ready before init", true, {"J", "P", "R", "I5"}, {5}, 5, 0, 1},
        {"second init before ready ignored", true, {"J", "P", "I5", "I9", "R"}, {5}, 5, 0, 1},
        {"second ready ignored", true, {"J", "P", "R", "R", "I5", "R"}, {5}, 5, 0, 1},
        {"foreign checksum", true, {"J", "P", "X", "R"}, {}, -1, 1, 1},
        {"init without a join still times out", true, {"I5"}, {}, 5, 0, 1},
    };
    for (const Row& row : rows) {
        Side side(row.first);
        side.agent->BeginPeep("alice", 1);
        for (const std::string& step : row.steps) {
            if (step == "J") {
                ASSERT_TRUE(side.agent->JoinGameChannel());
            } else if (step == "P") {
                // The channel event comes from this side's own dispatcher, hence source -1, and
                // names the player, not the opponent.
                CSocksMsg join(CSocksMsg::kJoined, "alice");
                side.Deliver(join, -1);
            } else if (step[0] == 'I') {
                CInitMsg init = InitWithSeed(std::stoi(step.substr(1)));
                side.Deliver(init);
            } else if (step == "R") {
                CReadyMsg ready;
                side.Deliver(ready);
            } else if (step == "X") {
                CInitMsg init = InitWithSeed(5);
                // Flipping one bit makes the checksum differ from this program's whatever its
                // value is.
                init.m_checksum ^= 1;
                side.Deliver(init);
            }
        }
        EXPECT_EQ(side.host.starts, row.starts) << row.name;
        EXPECT_EQ(side.agent->GetSeed(), row.seed) << row.name;
        EXPECT_EQ(side.host.lobby, row.lobby) << row.name;
        EXPECT_EQ(side.host.timersSet, row.timersSet) << row.name;
    }
}

TEST(GameChannelHandshake, TimeoutReportsTheRealFlags) {
    Side side(true);
    side.agent->BeginPeep("alice", 1);
    ASSERT_TRUE(side.agent->JoinGameChannel());
    EXPECT_EQ(side.agent->LaunchReport(),
              ":Gamestart failure in channel #g7, as player alice, waiting for opponent bob: missing MSG_READY, "
              "missing MSG_INIT");
    CInitMsg init = InitWithSeed(5);
    side.Deliver(init);
    // The init changes its own flag in the report and leaves the ready as missing, so the text
    // shows which step held the set-up back.
    EXPECT_NE(side.agent->LaunchReport().find("missing MSG_READY, got MSG_INIT"), std::string::npos);
    side.agent->LaunchTimeout();  // no socket: no report sent, back to the lobby all the same
    EXPECT_EQ(side.host.boxes, std::vector<std::string>{"Could not launch game: bad game setup"});
    EXPECT_EQ(side.host.lobby, 1);
}

// The window and its agent may go while a box of theirs is up: the agent that showed it then
// asks nothing more of its host.
TEST(GameChannelHandshake, AnAgentEndedUnderItsBoxAsksNothingMore) {
    struct EndingHost : FakeHost {
        std::function<void()> underTheBox;
        // The box is recorded before the hook runs, because the hook may destroy the agent that
        // asked for it.
        void ShowBox(const std::string& text) override {
            FakeHost::ShowBox(text);
            if (underTheBox) underTheBox();
        }
        // As the window does when the board cannot be made from the seed.
        void StartGame(std::int32_t seed) override {
            // The failure box goes up inside StartGame, so the agent can be gone before its own
            // call to the host returns. After that call it may touch none of its members.
            FakeHost::StartGame(seed);
            ShowBox("Could not launch game: bad game setup");
        }
    };
    // Each action leads to exactly one box, along a different path through the agent. Init and
    // ready are sent in both orders because the start is made by whichever comes second.
    const std::pair<const char*, std::function<void(CMageChatAgent&, JoinedDispatcher&)>> rows[] = {
        {"a notice that ends the duel",
         [](CMageChatAgent&, JoinedDispatcher& d) {
             CNoticeMsg notice("bob", "The duel is over.", CNoticeMsg::kEndDuel);
             d.DispatchMsg(&notice, 0);
         }},
        {"a notice that ends the program",
         [](CMageChatAgent&, JoinedDispatcher& d) {
             CNoticeMsg notice("bob", "Goodbye.", CNoticeMsg::kEndProgram);
             d.DispatchMsg(&notice, 0);
         }},
        {"an init of another version",
         [](CMageChatAgent&, JoinedDispatcher& d) {
             CInitMsg init = InitWithSeed(5);
             init.m_checksum ^= 1;
             d.DispatchMsg(&init, 0);
         }},
        {"a start that fails on the ready",
         [](CMageChatAgent&, JoinedDispatcher& d) {
             CInitMsg init = InitWithSeed(5);
             d.DispatchMsg(&init, 0);
             CReadyMsg ready;
             d.DispatchMsg(&ready, 0);
         }},
        {"a start that fails on the init",
         [](CMageChatAgent&, JoinedDispatcher& d) {
             CReadyMsg ready;
             d.DispatchMsg(&ready, 0);
             CInitMsg init = InitWithSeed(5);
             d.DispatchMsg(&init, 0);
         }},
        {"the set-up's time-out", [](CMageChatAgent& agent, JoinedDispatcher&) { agent.LaunchTimeout(); }},
    };
    for (const auto& [name, act] : rows) {
        SCOPED_TRACE(name);
        JoinedDispatcher dispatcher;
        EndingHost host;
        host.first = true;
        auto agent = std::make_unique<CMageChatAgent>(dispatcher, host);
        ASSERT_TRUE(agent->JoinGameChannel());
        std::size_t chatAtTheBox = 0;
        // Ends the agent while its call is still on the stack, then notes the chat length. Lines
        // written before the box are allowed, so what counts is growth after this point.
        host.underTheBox = [&] {
            agent.reset();
            chatAtTheBox = host.chat.size();
        };
        // The reference handed over is dead once the box has been up, so no row may use the agent
        // after the step that brings the box.
        act(*agent, dispatcher);
        // An empty pointer proves that the hook ran; without this the zero counts below would also
        // hold if nothing had happened.
        EXPECT_EQ(agent, nullptr);
        EXPECT_EQ(host.boxes.size(), 1u);
        // Going to the lobby, closing and writing chat are what the agent would normally do after
        // its box. None may happen once it has been destroyed.
        EXPECT_EQ(host.lobby, 0);
        EXPECT_EQ(host.closed, 0);
        EXPECT_EQ(host.chat.size(), chatAtTheBox);
    }
}

TEST(GameChannelChat, OpponentSpeaksUnderItsOwnNameOnly) {
    Side side(true);
    // The message claims the service's name and a creature's voice. Because it arrives with source
    // 0, the agent shows the opponent's name and seat colour instead of either claim.
    CMageChatMsg forged("hello", "QM CENTRAL", 1);
    side.Deliver(forged, 0);
    ASSERT_EQ(side.host.chat.size(), 2u);
    EXPECT_EQ(side.host.chat[0].text, "bob: ");
    EXPECT_EQ(side.host.chat[0].colour, CMageChatAgent::kSecondSeatColour);
    EXPECT_EQ(side.host.chat[1].text, "hello\r\n");
    EXPECT_EQ(side.host.sounds, std::vector<bool>{false});

    // The own line goes out in the one chat form and shows once, locally, without a sound.
    side.host.chat.clear();
    Recorder wire(side.dispatcher, {MsgType::Chat});
    CMageChatMsg typed("gg", side.host.OwnName(), 0);  // as the duel's chat input sends it
    // Local delivery brings the typed line back to the agent with source -1, and this is what
    // shows it. The sound count stays at the one made for the opponent's line.
    side.dispatcher.Send(&typed, false);
    EXPECT_EQ(wire.got.size(), 1u);
    ASSERT_EQ(side.host.chat.size(), 2u);
    EXPECT_EQ(side.host.chat[0].text, "alice: ");
    EXPECT_EQ(side.host.chat[0].colour, CMageChatAgent::kFirstSeatColour);
    EXPECT_EQ(side.host.sounds.size(), 1u);
    CMageChatMsg sent("gg", "alice", 0);
    // Two parts: the creature number, then name and text joined by a star.
    EXPECT_EQ(GameLines::FormatBodies(sent, 499), std::vector<std::string>{"4_2__0_alice*gg_"});

    side.host.chat.clear();
    // A chat notice is shown under the service's name in the creature colour, although the nick it
    // carries is the player's own.
    CNoticeMsg notice("alice", "Server going down", CNoticeMsg::kChat);
    side.Deliver(notice, -1);
    ASSERT_FALSE(side.host.chat.empty());
    EXPECT_EQ(side.host.chat[0].text, "QM CENTRAL: ");
    EXPECT_EQ(side.host.chat[0].colour, CMageChatAgent::kCreatureColour);

    CNoticeMsg end("alice", "Duel over", CNoticeMsg::kEndDuel);
    side.Deliver(end, -1);
    side.Deliver(end, -1);
    EXPECT_EQ(side.host.lobby, 1);  // once only: the game-over flag holds
}

}  // namespace
