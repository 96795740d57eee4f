// The end of a duel: every result code from the own echo and from the other side, before and
// after the game is over; a concession crossing an arriving result; the senders the game
// channel takes a verdict from; the card-not-owned message.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/game_lines.h"
#include "game/duel/game_result.h"
#include "game/duel/order_agents.h"

namespace {

// Stands in for the program around the agents: it records each request in place of acting on it,
// so a test can compare what was shown and count returns and closes. Assigning a new FakeHost
// clears the records and the hook while the object stays the same one that agents hold by
// reference.
struct FakeHost : CGameResultHost {
    std::vector<std::string> shown;  // "won", "lost", "won ranked", or a box text
    int returns = 0;
    int closes = 0;
    bool ranked = false;
    // Runs while a box or a picture is up.
    std::function<void()> underTheBox;
    void ReturnToLobby() override { ++returns; }
    void ShowResultText(const std::string& text) override {
        shown.push_back(text);
        // The hook runs after the text is recorded, so the box still counts as shown when the hook
        // destroys the agent that asked for it.
        if (underTheBox) underTheBox();
    }
    void ShowResultPicture(bool won, bool isRanked) override {
        shown.push_back(std::string(won ? "won" : "lost") + (isRanked ? " ranked" : ""));
        if (underTheBox) underTheBox();
    }
    bool IsRankedGame() override { return ranked; }
    void CloseProgram() override { ++closes; }
};

class GameResultTest : public ::testing::Test {
protected:
    CLocalDispatcher dispatcher;
    FakeHost host;
    // The game-over flag lives outside the fixture and would carry over from one test to the next,
    // so it is cleared on both sides of each test.
    void SetUp() override { SetGameOver(false); }
    void TearDown() override { SetGameOver(false); }
    // The message lives on the stack, so the tests rely on dispatch finishing before this returns.
    // Source -1 is the own echo and 0 the other side.
    void Deliver(int code, int source) {
        CGameResultMsg msg(code);
        dispatcher.DispatchMsg(&msg, source);
    }
};

struct Row {
    int code;
    int source;
    bool overBefore;
    std::vector<std::string> shown;
    int returns;
};

TEST_F(GameResultTest, ResultTable) {
    const std::string conceded = CGameResultAgent::kConcededText;
    // The source can change the meaning of a code: 42 from -1 is our own concession and shows
    // "lost", while 42 from 0 shows the conceded text and then "won", still with a single return
    // to the lobby.
    const Row rows[] = {
        {40, -1, false, {"won"}, 1},
        {41, -1, false, {"lost"}, 1},
        {43, -1, false, {CGameResultAgent::kDrawText}, 1},
        {42, -1, false, {"lost"}, 1},
        {42, 0, false, {conceded, "won"}, 1},
        // The opponent's own verdict is only its report.
        {40, 0, false, {}, 0},
        {41, 0, false, {}, 0},
        {61, 0, false, {CGameResultAgent::kInconsistentText}, 1},
        {70, 0, false, {CGameResultAgent::kLostConnectionText}, 1},
        // A verdict never comes from this program itself.
        {61, -1, false, {}, 0},
        {70, -1, false, {}, 0},
        {50, 0, false, {}, 0},
        {51, -1, false, {}, 0},
        {52, 0, false, {}, 0},
        {60, 0, false, {}, 0},
        // Once over, nothing more.
        {40, -1, true, {}, 0},
        {42, 0, true, {}, 0},
        {70, 0, true, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("code " + std::to_string(row.code) + " source " + std::to_string(row.source) +
                     (row.overBefore ? " over" : ""));
        host = FakeHost();
        SetGameOver(row.overBefore);
        // Built anew for each row and gone at its end, so no earlier agent hears a later row's
        // message.
        CGameResultAgent agent(dispatcher, host);
        Deliver(row.code, row.source);
        EXPECT_EQ(host.shown, row.shown);
        EXPECT_EQ(host.returns, row.returns);
        // The flag must end up set if it was set before or if the row returned to the lobby. For
        // {61, -1, false} there is no return, so it must stay clear.
        EXPECT_EQ(IsGameOver(), row.overBefore || row.returns > 0);
    }
    // With the last row's agent destroyed, nothing may remain registered in the dispatcher.
    EXPECT_FALSE(dispatcher.HasRegistry());
}

TEST_F(GameResultTest, AConcessionCrossingTheOpponentsResultShowsOnce) {
    CGameResultAgent agent(dispatcher, host);
    agent.SendResult(MsgType::Concede);  // delivered locally as the own echo
    // Arrives after our concession has ended the game: it must add nothing to the screen, yet the
    // reported result is still expected to be kResultWon, the opponent's view of the same outcome.
    Deliver(MsgType::Win, 0);
    Deliver(MsgType::Loss, -1);
    EXPECT_EQ(host.shown, std::vector<std::string>{"lost"});
    EXPECT_EQ(host.returns, 1);
    EXPECT_EQ(agent.GetLocalResult(), kResultLost);
    EXPECT_EQ(agent.GetReportedResult(), kResultWon);
}

TEST_F(GameResultTest, RankedGamesShowTheLabel) {
    host.ranked = true;
    CGameResultAgent agent(dispatcher, host);
    agent.SendResult(MsgType::Win);
    EXPECT_EQ(host.shown, std::vector<std::string>{"won ranked"});
}

TEST_F(GameResultTest, VerdictsAreTakenOnlyFromTheServersServiceNick) {
    for (int type : {MsgType::Inconsistent, MsgType::LostConnection, MsgType::CardNotOwned}) {
        // The arguments after the type are the sender, the opponent and the service nick. Here the
        // opponent sends a verdict and is refused.
        EXPECT_FALSE(GameLines::AcceptsSender(type, "bob", "bob", "qorxCentral")) << type;
        EXPECT_TRUE(GameLines::AcceptsSender(type, "qorxCentral", "bob", "qorxCentral")) << type;
    }
    // The rule works both ways: the service nick may not send a player's result, and the opponent
    // may send a concession.
    EXPECT_FALSE(GameLines::AcceptsSender(MsgType::Win, "qorxCentral", "bob", "qorxCentral"));
    EXPECT_TRUE(GameLines::AcceptsSender(MsgType::Concede, "bob", "bob", "qorxCentral"));
}

// The window and its agents may go while a box of theirs is up: the agent that showed it
// then asks nothing more of its host.
TEST_F(GameResultTest, AnAgentEndedUnderItsBoxAsksNothingMore) {
    struct Row {
        int code;
        int source;
    };
    const Row rows[] = {{70, 0}, {61, 0}, {42, 0}, {40, -1}, {43, -1}, {MsgType::CardNotOwned, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE("code " + std::to_string(row.code) + " source " + std::to_string(row.source));
        host = FakeHost();
        SetGameOver(false);
        std::unique_ptr<CMsgAgent> agent;
        if (row.code == MsgType::CardNotOwned)
            agent = std::make_unique<CCardNotOwnedAgent>(dispatcher, host);
        else
            agent = std::make_unique<CGameResultAgent>(dispatcher, host);
        // Set after the host was replaced, which would have cleared it. The capture is by
        // reference, so the agent is destroyed in the middle of its own call to the host.
        host.underTheBox = [&agent] { agent.reset(); };
        if (row.code == MsgType::CardNotOwned) {
            CCardNotOwnedMsg msg;
            msg.m_flag = 0;
            msg.m_cardName = "Fireball";
            dispatcher.DispatchMsg(&msg, row.source);
        } else {
            Deliver(row.code, row.source);
        }
        // A null pointer shows that the hook really ran. For {42, 0} the single entry in `shown`
        // means the "won" picture that normally follows the conceded text was left out.
        EXPECT_EQ(agent, nullptr);
        EXPECT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.returns, 0);
        EXPECT_EQ(host.closes, 0);
    }
    EXPECT_FALSE(dispatcher.HasRegistry());
}

TEST_F(GameResultTest, CardNotOwnedTellsAndClosesTheProgram) {
    EXPECT_EQ(CCardNotOwnedAgent::Text(true, "Fireball"),
              "The card you just played, Fireball, is not registered as apart of your collection;  you should not be "
              "able to play this card.\n\nThis error could be due to version problems or piracy.\n\nThis game will "
              "now be shut down.");
    EXPECT_NE(CCardNotOwnedAgent::Text(false, "Fireball")
                  .find("The card your opponent just played, Fireball, is not registered as apart of your opponent's "
                        "collection;  your opponent should"),
              std::string::npos);

    CCardNotOwnedAgent agent(dispatcher, host);
    // Feeds the raw token through the message's own parsing, unlike the test above that fills the
    // fields directly. In "0*Fire+Ball" the 0 marks the opponent's card and the plus sign is read
    // as a space, giving "Fire Ball".
    auto deliver = [this](const std::string& token, int source) {
        CTokenList tokens(CTokenList::kRead);
        tokens.AddToken(token);
        std::unique_ptr<CMsg> msg(dispatcher.CreateMsg(MsgType::CardNotOwned));
        msg->Tokens(&tokens);
        dispatcher.DispatchMsg(msg.get(), source);
    };
    deliver("1*Fire+Ball", -1);  // never from ourselves
    deliver("7*Fireball", 0);    // a flag out of range
    deliver("Fireball", 0);
    EXPECT_EQ(host.closes, 0);
    deliver("0*Fire+Ball", 0);
    EXPECT_EQ(host.closes, 1);
    // One entry after four deliveries also proves that the three refused ones showed nothing. It
    // must hold before the first entry is read below.
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_NE(host.shown[0].find("your opponent just played, Fire Ball,"), std::string::npos);
}

}  // namespace
