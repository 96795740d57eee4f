// The game agent as event tables (local and remote packs in every order, duplicates, early
// and out-of-range turns, a missing pack), the order agents' checks on the board, and the
// training duel to 40 turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/deck.h"
#include "common/random.h"
#include "duel_bot.h"
#include "game/cards/card_factory.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/order_agents.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"

namespace {

const std::string kDeck = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";

// Runs a real duel in which the test plays the opponent by handing messages to the dispatcher.
// Three records tell what happened: the lines the dispatcher put out, the turns executed, and the
// texts told to the player.
class GameAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setClockMode(plat::ClockMode::Virtual);
        deck.LoadFromFile(kDeck);
        // Set before the duel starts, so lines sent during the start are recorded too. Tests that
        // count lines clear them first.
        dispatcher.SetLineSink([this](const std::string& line) { lines.push_back(line); });
        dlg = GetMageDlg();
        SeedLocalRandom(3);
        ASSERT_TRUE(dlg->StartDirect(11, 11, 1, 1, deck, &dispatcher));
        // The agent comes with the started duel, so its observer and notifier can be set no
        // earlier.
        dlg->GetGameAgent()->SetTurnObserver(
            [this](int turn, std::int32_t, std::int32_t) { executed.push_back(turn); });
        dlg->GetGameAgent()->SetNotifier(
            [this](const std::string& text, const std::string&) { told.push_back(text); });
    }
    void TearDown() override {
        // The agent's callbacks refer to this fixture, so the duel is released here, while the
        // fixture's vectors still exist.
        ReleaseMageDlg();
        SetPieceServices(nullptr);
        plat::setClockMode(plat::ClockMode::Real);
    }
    // A pack without orders: the three messages exist but are empty. The checksum is that of the
    // board at this moment, so it agrees with the local one as long as the board does not change
    // before the turn is executed.
    CGameMsgPack Pack(int turn) {
        CGameMsgPack pack;
        pack.m_turn = turn;
        pack.m_checksum = dlg->ComputeChecksum();
        pack.m_spells = std::make_unique<CSpellMsg>();
        pack.m_moves = std::make_unique<CMoveMsg>();
        pack.m_recruits = std::make_unique<CFactoryMsg>();
        return pack;
    }
    int Acks() const {
        int n = 0;
        // rfind with position 0 tests for a prefix, and each match adds 1 to the count.
        for (const std::string& line : lines) n += line.rfind("G_21_", 0) == 0;
        return n;
    }
    // "L": END TURN; "Dn": a duplicate local pack; "Rn": the remote pack of turn n; "An": a
    // remote acknowledgement.
    void Play(const std::string& event) {
        // The number may be negative or large: "R-1" gives -1 and "R1000000000" gives 1000000000.
        // A bare "L" has no number and skips the conversion.
        const int n = event.size() > 1 ? std::stoi(event.substr(1)) : 0;
        if (event == "L") {
            dlg->EndTurn();
        } else if (event[0] == 'D' || event[0] == 'R') {
            CGameMsgPack pack = Pack(n);
            // The second argument gives the origin: -1 for a pack of this seat, 0 for one from the
            // opponent. It is not the seat number, as the tests that play the second seat also
            // pass 0.
            dispatcher.DispatchMsg(&pack, event[0] == 'D' ? -1 : 0);
        } else if (event[0] == 'A') {
            CGameAckMsg ack;
            ack.m_turn = n;
            dispatcher.DispatchMsg(&ack, 0);
        }
    }

    CDeck deck;
    CLocalDispatcher dispatcher;
    CMageDlg* dlg = nullptr;
    std::vector<std::string> lines;
    std::vector<int> executed;
    std::vector<std::string> told;
};

// Shows the rules of the exchange as rows. A turn is executed once both packs for it are in, in
// either order, and a remote pack that is accepted is acknowledged on arrival, even when it is a
// repeat.
TEST_F(GameAgentTest, EventTables) {
    struct Case {
        const char* name;
        std::vector<std::string> events;
        std::vector<int> executed;
        // Acknowledgements sent by this seat, which answer remote packs; a local duplicate adds
        // none.
        int acks;
        int turn;
        // True while the opponent's pack is in and this seat has not ended its turn.
        bool waitCounter;
        // The opposite case: this seat has ended its turn and the opponent's pack is not in.
        bool waiting;
    };
    // In "next turn early", L and R0 execute turn 0. R1 and R2 are acknowledged and kept, and the
    // two further L execute turns 1 and 2, which makes three acknowledgements and current turn 3.
    // R3 sent during turn 0 is too far ahead: it gets no acknowledgement, and the L after it is
    // left waiting. An acknowledgement alone executes nothing either, since it carries no orders.
    const std::vector<Case> cases = {
        {"local then remote", {"L", "R0"}, {0}, 1, 1, false, false},
        {"remote then local", {"R0"}, {}, 1, 0, true, false},
        {"remote then local, executed", {"R0", "L"}, {0}, 1, 1, false, false},
        {"remote duplicate acked again", {"R0", "R0", "L"}, {0}, 2, 1, false, false},
        {"local duplicate ignored", {"L", "D0", "R0"}, {0}, 1, 1, false, false},
        {"duplicate of an executed turn acked", {"L", "R0", "R0"}, {0}, 2, 1, false, false},
        {"next turn early", {"L", "R0", "R1", "R2", "L", "L"}, {0, 1, 2}, 3, 3, false, false},
        {"too far ahead refused", {"R3", "L"}, {}, 0, 0, false, true},
        {"turn -1 refused", {"R-1", "L"}, {}, 0, 0, false, true},
        {"turn 10^9 refused", {"R1000000000", "A1000000000", "L"}, {}, 0, 0, false, true},
        {"acknowledgement marks the slot", {"L", "A0"}, {}, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Drops the lines sent while the duel started, so the count covers the events of this
        // case.
        lines.clear();
        for (const std::string& e : c.events) Play(e);
        CGameAgent* agent = dlg->GetGameAgent();
        EXPECT_EQ(executed, c.executed);
        EXPECT_EQ(Acks(), c.acks);
        EXPECT_EQ(agent->GetCurrentTurn(), c.turn);
        EXPECT_EQ(agent->IsWaitCounterRunning(), c.waitCounter);
        EXPECT_EQ(agent->IsWaitingForOpponent(), c.waiting);
        // Found by the name of the row, so renaming that row would silently skip this check.
        if (std::string(c.name) == "acknowledgement marks the slot") {
            EXPECT_TRUE(agent->IsAcknowledged(0));
        }
        // All cases share one fixture object, so the turns of this case would otherwise show up in
        // the next.
        executed.clear();
        TearDown();
    }
}

// A missing pack: the waiting seat tells its player once, and the turn goes on when the pack
// arrives after all.
TEST_F(GameAgentTest, AMissingPackIsToldToThePlayerOnce) {
    Play("L");
    EXPECT_FALSE(dlg->GetGameAgent()->CheckStalled());
    // Without a condition to wait for, this runs until the time is up, 10 ms past the stall limit.
    // The clock is virtual, so the test does not have to sit through it.
    plat::pumpUntil(nullptr, static_cast<int>(CGameAgent::kStallMs) + 10);
    EXPECT_TRUE(dlg->GetGameAgent()->CheckStalled());
    // The second call reports nothing new, although the pack is still missing; the player would
    // otherwise be told at every check.
    EXPECT_FALSE(dlg->GetGameAgent()->CheckStalled());
    EXPECT_EQ(told.size(), 1u);
    Play("R0");
    EXPECT_EQ(executed, std::vector<int>{0});
}

// A checksum that differs is reported but does not hold up the turn: turn 0 is executed and one
// text reaches the player.
TEST_F(GameAgentTest, DifferentChecksumsWarnOncePerTurnAndPlayGoesOn) {
    Play("L");
    CGameMsgPack pack = Pack(0);
    // Off by one is enough, as the two sums have to be equal.
    pack.m_checksum += 1;
    dispatcher.DispatchMsg(&pack, 0);
    EXPECT_EQ(executed, std::vector<int>{0});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("out of sync"), std::string::npos);
}

// Remote orders on the board, received by either seat: every check refuses its packet alike,
// with nothing changed. Each side's castle stands at (8, 9) in its own view.
TEST_F(GameAgentTest, RemoteMoveAndRecruitChecksFromBothSeats) {
    for (int seat : {1, 2}) {
        SCOPED_TRACE(seat);
        // Each seat needs a duel of its own, so the one from SetUp, or from the round before, is
        // released first.
        ReleaseMageDlg();
        dlg = GetMageDlg();
        ASSERT_TRUE(dlg->StartDirect(11, 11, 1, seat, deck, &dispatcher));
        CMoveAgent moves(*dlg);
        CSquareGrid* grid = dlg->GetGrid();
        const bool first = seat == 1;
        // Packets use the sender's view, the grid uses canonical coordinates. For the second seat
        // the two are mirrored: its castle at (8, 9) stands at canonical (11 - 8, 11 - 9) = (3,
        // 2). When the receiver plays the first seat, the sender's group is therefore at (3, 2)
        // and its own at (8, 9); when it plays the second, the other way round.
        CGroup* theirs = grid->GetCanonicalSquare(first ? 3 : 8, first ? 2 : 9)->GetGroup();
        CGroup* mine = grid->GetCanonicalSquare(first ? 8 : 3, first ? 9 : 2)->GetGroup();
        // In a recruit packet the first seat is written as 1 and the second as 0, unlike the 1 and
        // 2 used to start the duel.
        const int senderSeat = first ? 0 : 1;
        ASSERT_TRUE(theirs && mine);
        struct MoveCase {
            const char* name;
            CMovePacket packet;
            bool taken;
        };
        // Each packet reads from x, y to x, y in the sender's view, where (3, 2) is the receiver's
        // castle. A move has to go one step along a row or column, from a square on the board that
        // holds a group of the sender.
        const MoveCase moveCases[] = {
            {"one step", {8, 9, 8, 8}, true},
            {"two steps", {8, 9, 8, 7}, false},
            {"diagonal", {8, 9, 7, 8}, false},
            {"off the board", {0, 0, 0, 1}, false},
            {"the receiver's own group", {3, 2, 3, 3}, false},
        };
        for (const MoveCase& c : moveCases) {
            SCOPED_TRACE(c.name);
            CMoveMsg msg;
            msg.m_packets = {c.packet};
            const std::vector<CGroup*> groups = moves.ApplyChain(msg, false);
            // The result holds the groups whose moves were taken, so a refused packet gives an
            // empty list.
            EXPECT_EQ(groups.size(), c.taken ? 1u : 0u);
            if (c.taken) {
                EXPECT_EQ(groups[0], theirs);
            }
        }
        // A remote recruit: only at the sender's own structure, of a valid profession and nation.
        CFactoryOrderAgent recruits(*dlg);
        const int before = theirs->CountMembers();
        struct RecruitCase {
            const char* name;
            CFactoryPacket packet;
            int added;
        };
        // The fields are x, y, nation, profession and seat. A nation has to be a single bit: 33 is
        // 32 + 1 and names two, 0 names none. Each refused row differs from the valid one in its
        // square or in one other field, so it tests one check. The valid row comes last and shows
        // that the refused ones did not block the castle.
        const RecruitCase recruitCases[] = {
            {"at the receiver's castle", {3, 2, 32, 1, senderSeat}, 0},
            {"off the board", {0, 0, 32, 1, senderSeat}, 0},
            {"profession 3", {8, 9, 32, 3, senderSeat}, 0},
            {"two nations", {8, 9, 33, 1, senderSeat}, 0},
            {"no nation", {8, 9, 0, 1, senderSeat}, 0},
            {"wrong seat", {8, 9, 32, 1, 1 - senderSeat}, 0},
            {"valid", {8, 9, 32, 1, senderSeat}, 1},
        };
        for (const RecruitCase& c : recruitCases) {
            SCOPED_TRACE(c.name);
            const int mineBefore = mine->CountMembers();
            const int theirsBefore = theirs->CountMembers();
            CFactoryMsg msg;
            msg.m_packets = {c.packet};
            recruits.CreateRecruits(msg);
            EXPECT_EQ(mine->CountMembers(), mineBefore);
            EXPECT_EQ(theirs->CountMembers(), theirsBefore + c.added);
        }
        // Over all rows together, one recruit was added.
        EXPECT_EQ(theirs->CountMembers(), before + 1);
    }
}

// Records, per recruit that joins a group, the seat of the group's owner (1 the first seat).
class CJoinRecorder : public CCardPieces {
public:
    // Notes the owner's seat, then passes the call on, so the recorder changes nothing in the
    // game. A null group is passed on too, but not noted.
    void ShareGroupSpells(CGroup* group) override {
        if (group) joins.push_back(group->GetOwner() == GetDuelServices().GetFirstSeat() ? 1 : 2);
        CCardPieces::ShareGroupSpells(group);
    }
    std::vector<int> joins;
};

// Both seats order a warrior in the same turn. Whichever side this program plays and whichever
// pack comes first, the recruits have to join in the same order, or the two boards would drift
// apart.
TEST_F(GameAgentTest, RecruitsJoinWithTheTurnsOrdersFirstSeatFirstFromBothSeats) {
    for (int seat : {1, 2}) {
        for (bool remoteFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(seat) + (remoteFirst ? " remote first" : " local first"));
            ReleaseMageDlg();
            dlg = GetMageDlg();
            ASSERT_TRUE(dlg->StartDirect(11, 11, 1, seat, deck, &dispatcher));
            CJoinRecorder recorder;
            // Put in place after the start, so groups formed while the duel was set up are not
            // recorded.
            SetPieceServices(&recorder);
            const bool first = seat == 1;
            CSquareGrid* grid = dlg->GetGrid();
            CSquare* mySquare = grid->GetCanonicalSquare(first ? 8 : 3, first ? 9 : 2);
            CGroup* mine = mySquare->GetGroup();
            CGroup* theirs = grid->GetCanonicalSquare(first ? 3 : 8, first ? 2 : 9)->GetGroup();
            ASSERT_TRUE(mine && theirs && mySquare->HasStructureObject());
            const int mineBefore = mine->CountMembers();
            const int theirsBefore = theirs->CountMembers();
            // Compared again after the orders are given: an order must not change the checksum
            // before the turn is executed.
            const std::int32_t sum = dlg->ComputeChecksum();

            // During the turn the order is only kept: nothing joins, the board is unchanged.
            ASSERT_TRUE(mySquare->GetStructure()->OrderRecruit(kProfessionWarrior, 32));
            EXPECT_FALSE(mySquare->GetStructure()->OrderRecruit(3, 32)) << "profession 3";
            // A recruit taken back leaves no order; the room counts the orders of the turn.
            ASSERT_TRUE(mySquare->GetStructure()->OrderRecruit(kProfessionArcher, 64));
            mySquare->GetStructure()->CancelFactoryOrder(kProfessionArcher, 64);
            EXPECT_EQ(dlg->GetRecruitOrders().size(), 1u);
            int room = 0;
            // Orders archers until one is refused. The bound ends the loop even if the structure
            // never refuses.
            while (room < CGroup::kMaxMembers &&
                   mySquare->GetStructure()->OrderRecruit(kProfessionArcher, 64)) {
                ++room;
            }
            // The members present, the one warrior ordered and the archers that still found room
            // add up to a full group. Orders count against the limit before any recruit has
            // joined.
            EXPECT_EQ(mineBefore + 1 + room, CGroup::kMaxMembers);
            // Takes back as many archers as were accepted, which leaves the warrior as the one
            // order of the turn.
            for (int i = 0; i < room; ++i)
                mySquare->GetStructure()->CancelFactoryOrder(kProfessionArcher, 64);
            EXPECT_EQ(dlg->GetRecruitOrders().size(), 1u);
            EXPECT_EQ(mine->CountMembers(), mineBefore);
            EXPECT_EQ(dlg->ComputeChecksum(), sum);

            CGameMsgPack remote = Pack(0);
            // The opponent's warrior at its own castle, which is (8, 9) in its view whichever seat
            // it plays. The last field is the sender's seat: 0 when this side is the first seat,
            // otherwise 1.
            remote.m_recruits->m_packets = {{8, 9, 32, kProfessionWarrior, first ? 0 : 1}};
            if (remoteFirst) dispatcher.DispatchMsg(&remote, 0);
            if (!remoteFirst) {
                Play("L");
                EXPECT_FALSE(mySquare->GetStructure()->OrderRecruit(kProfessionWarrior, 32))
                    << "after END TURN";
            }
            EXPECT_TRUE(recorder.joins.empty()) << "nothing joins before both packs are in";
            // The second of the two packs executes the turn, whichever it is, and that is when the
            // recruits join.
            if (remoteFirst) Play("L");
            if (!remoteFirst) dispatcher.DispatchMsg(&remote, 0);

            // Both seats' recruits joined when the orders were applied, the first seat's first.
            EXPECT_EQ(recorder.joins, (std::vector<int>{1, 2}));
            EXPECT_EQ(mine->CountMembers(), mineBefore + 1);
            EXPECT_EQ(theirs->CountMembers(), theirsBefore + 1);
            // The orders are used up with the turn and must not be applied again in the next one.
            EXPECT_TRUE(dlg->GetRecruitOrders().empty());
            // The recorder is a local of this round, so the usual services take its place before
            // it is destroyed.
            InstallCardPieces();
        }
    }
}

// Plays the same duel twice and compares what it printed. The lines carry checksums, so a
// difference in the state of the game shows up as a different line.
TEST(TrainingDuel, FortyTurnsWithTheBotAlikeOnEveryRun) {
    plat::setClockMode(plat::ClockMode::Virtual);
    TrainingRun run;
    // Game and bot have separate seeds. Both are fixed, as a change in either could lead to
    // another duel.
    run.seed = 7;
    run.botSeed = 1;
    run.turns = 40;
    run.deckPath = kDeck;
    std::vector<std::string> first, second;
    std::string error;
    EXPECT_EQ(RunTrainingDuel(run, error, [&](const std::string& l) { first.push_back(l); }), 40)
        << error;
    EXPECT_EQ(RunTrainingDuel(run, error, [&](const std::string& l) { second.push_back(l); }), 40);
    EXPECT_EQ(first, second);
    // One line per turn, so 40 turns give 40 lines, the first of them for turn 1.
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(first[0].rfind("turn 1 checksum ", 0), 0u);
    SetPieceServices(nullptr);
    plat::setClockMode(plat::ClockMode::Real);
}

// Played to its end without the window, the run names its result as the window's run does.
TEST(TrainingDuel, PlayedToTheEndItEndsWithTheResultByNameAndCode) {
    plat::setClockMode(plat::ClockMode::Virtual);
    TrainingRun run;
    run.seed = 7;
    run.botSeed = 1;
    // An upper limit, not a goal: the duel has to end by itself before it. RunTrainingDuel returns
    // the turns played, so a result below 400 means that a castle fell.
    run.turns = 400;
    run.deckPath = kDeck;
    std::vector<std::string> lines;
    std::string error;
    const int played = RunTrainingDuel(run, error, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_GT(played, 0) << error;
    ASSERT_LT(played, run.turns) << "no castle fell";
    ASSERT_FALSE(lines.empty());
    // This result belongs to the seeds and the deck above; changing them, or the bot's choices,
    // can give another one.
    EXPECT_EQ(lines.back(), "result: won (40)");
    EXPECT_EQ(ResultLine(41), "result: lost (41)");
    EXPECT_EQ(ResultLine(43), "result: draw (43)");
    SetPieceServices(nullptr);
    plat::setClockMode(plat::ClockMode::Real);
}

// An order the game refuses is reported with its line in the script and does not end the run: all
// 3 turns are played although two lines are refused.
TEST(TrainingDuel, AScriptGivesItsOrdersThroughTheScreensCalls) {
    plat::setClockMode(plat::ClockMode::Virtual);
    TrainingRun run;
    run.turns = 3;
    run.deckPath = kDeck;
    run.scriptPath = std::string(ORV_DECK_FIXTURES) + "/../duel/training.script";
    std::vector<std::string> lines;
    std::string error;
    EXPECT_EQ(RunTrainingDuel(run, error, [&](const std::string& l) { lines.push_back(l); }), 3)
        << error;
    std::vector<std::string> refused;
    for (const std::string& l : lines) {
        // Keeps the refusals and skips the other output, so the check does not depend on the turn
        // lines.
        if (l.rfind("refused", 0) == 0) refused.push_back(l);
    }
    EXPECT_EQ(refused,
              (std::vector<std::string>{"refused script line 3", "refused script line 7"}));
    run.scriptPath = kDeck;  // not a script
    // A file that cannot be read as a script gives -1, which differs from every possible count of
    // turns.
    EXPECT_EQ(RunTrainingDuel(run, error, [](const std::string&) {}), -1);
    SetPieceServices(nullptr);
    plat::setClockMode(plat::ClockMode::Real);
}

}  // namespace
