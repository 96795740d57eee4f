// The resolution of a turn on the duel window object with the real pieces: readiness, the
// admission of each target kind, orders the card cannot take, group cards, the castle test,
// the edge, the turn-start order, the checksum, a group replaced in a battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "card_harness.h"
#include "common/random.h"
#include "engine_cards.h"
#include "game/duel/duel_state.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/board_pieces.h"
#include "game/rules/creature.h"
#include "game/rules/global_spells.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"
#include "game/rules/terrain.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "tests/game/cards/glitch_log.h"

namespace {

using card_harness::kTestBolt;
using card_harness::kTestMark;

// A card of any target kind that takes whatever its target allows.
class CKindCard : public CGroupSpell {
public:
    // The target kind is the card's whole identity: the id is 900200 plus the kind, and
    // MakeTestCard subtracts 900200 to get the kind back.
    CKindCard(CPlayer* owner, std::int32_t targetKind)
        : CGroupSpell(kKindAlteration, owner, targetKind, false) {
        SetName("Kind " + std::to_string(targetKind));
    }
    int GetId() override { return 900200 + GetTargetKind(); }
    bool IsGroupSpell() override { return IsGroupTargetKind(GetTargetKind()); }
    CSpell* Clone() override { return new CKindCard(GetOwner(), GetTargetKind()); }
};

CSpell* MakeTestCard(int id, CPlayer* owner) {
    // Ids from 900201 to 900200 + kTargetGlobal become kind cards; the rest go to the card
    // harness.
    if (id > 900200 && id <= 900200 + kTargetGlobal) return new CKindCard(owner, id - 900200);
    return card_harness::MakeEngineCard(id, owner);
}

class CTestPieces : public CBoardPieces {
public:
    // Installed by Start as the piece service, so that cards asked for by id can be the test's
    // own.
    CSpell* CreateSpell(int id, CPlayer* owner) override { return MakeTestCard(id, owner); }
};

// The duel window object, recording the cards it showed and the results it sent.
class CRecordingDlg : public CMageDlg {
public:
    struct Shown {
        int id;
        bool mine;
        bool squandered;
    };
    std::vector<Shown> shown;
    std::vector<int> results;
    std::function<void()> onStructureUpdate;

protected:
    void ShowResolvedCard(CSpell* spell, bool mine, bool squandered) override {
        // Copies the id instead of keeping the pointer, since a resolved spell may be deleted
        // before the test reads the record.
        shown.push_back({spell->GetId(), mine, squandered});
    }
    // Keeps the code for the test in place of sending it.
    void SendResult(int code) override { results.push_back(code); }
};

class TurnTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setClockMode(plat::ClockMode::Virtual);
        // The live counts are taken before the first duel is built, so TearDown can demand that
        // everything made since has been deleted.
        spells0 = CSpell::GetLiveCount();
        groups0 = CGroup::GetLiveCount();
        creatures0 = CCreature::GetLiveCount();
        Start(true);
    }
    void TearDown() override {
        Drop();
        SetPieceServices(nullptr);
        // Work still queued is run before the counts are compared, and while the clock is still
        // virtual.
        plat::pumpPending();
        plat::setClockMode(plat::ClockMode::Real);
        EXPECT_EQ(CSpell::GetLiveCount(), spells0);
        EXPECT_EQ(CGroup::GetLiveCount(), groups0);
        EXPECT_EQ(CCreature::GetLiveCount(), creatures0);
    }
    void Drop() {
        if (dlg) {
            // The duel is destroyed while the dialog is still the registered duel service; the
            // dialog itself goes afterwards.
            dlg->DestroyDuel();
            SetDuelServices(nullptr);
        }
        holder.reset();
        dlg = nullptr;
        Global::DeleteGameRandom();
    }
    void Start(bool localFirst) {
        // Dropping the old duel first lets a test call Start again inside a loop and get a fresh
        // board each time.
        Drop();
        SetPieceServices(&pieces);
        holder = std::make_unique<CRecordingDlg>();
        dlg = holder.get();
        SetDuelServices(dlg);
        dlg->SetLocalIsFirstSeat(localFirst);
        dlg->CreatePlayers();
        // Each duel begins with the edge at the first seat, whichever seat is local, and with the
        // same random seed.
        dlg->SetEdgePlayer(dlg->GetFirstSeat());
        dlg->CreateBoard();
        Global::CreateGameRandom(99);
    }
    // Takes canonical coordinates, which name the same square on both seats. The second seat's own
    // board is turned round, so its local numbers differ.
    CSquare* At(int x, int y) { return dlg->GetGrid()->GetCanonicalSquare(x, y); }
    CPlayer* First() { return dlg->GetFirstSeat(); }
    CPlayer* Second() { return dlg->GetSecondSeat(); }
    // Puts a new group on the square and fills it with `count` recruits of `hp` hit points, which
    // is also their maximum.
    CGroup* Warriors(CPlayer* owner, int x, int y, int count, int hp = 9) {
        auto* group = new CGroup(owner, At(x, y), 0);
        At(x, y)->AddGroup(group);
        for (int i = 0; i < count; ++i) {
            group->AddMember(new CWarriorRecruit(owner, group, 2, 0, hp, 1, 1, 1, 32), -1);
        }
        return group;
    }
    CGroup* Monsters(CPlayer* owner, int x, int y) {
        auto* group = new CGroup(owner, At(x, y), 0);
        At(x, y)->AddGroup(group);
        group->AddMember(
            new CMonster(owner, group, 3, 0, 12, 1, 1, 2, 0, 1, "Test Beast", -1, 900300), -1);
        return group;
    }
    // The order as the spell order agent makes it, resolved as a turn.
    void Resolve(const std::vector<CSpell*>& spells) {
        CSpellList* list = nullptr;
        for (CSpell* spell : spells) {
            // Null orders are left out, and the others keep their sequence. With no order at all
            // the cast list is null and the turn still resolves.
            if (!spell) continue;
            if (!list) {
                list = new CSpellList(spell);
            } else {
                list->Append(spell);
            }
        }
        dlg->SetCastList(list);
        // Both flags at once mean that spells and moves are in, so the turn resolves inside this
        // call.
        dlg->DoSpellsAndMoves(true, true);
    }
    // `member` is the index in the group on the square; the tests also pass indexes that do not
    // exist.
    CSpell* Order(int id, CPlayer* owner, int kind, int x, int y, int member = 0) {
        return dlg->MakeOrderedSpell(id, owner, kind, x, y, member, 7);
    }

    CTestPieces pieces;
    std::unique_ptr<CRecordingDlg> holder;
    CRecordingDlg* dlg = nullptr;
    int spells0 = 0, groups0 = 0, creatures0 = 0;
};

TEST_F(TurnTest, ResolutionWaitsForBothSpellsAndMovesInEitherOrder) {
    for (bool spellsFirst : {true, false}) {
        const int turn = dlg->GetTurn();
        // The first pass reports the spells and then the moves, the second the other way round.
        // One half alone must leave the turn number as it was.
        dlg->DoSpellsAndMoves(spellsFirst, !spellsFirst);
        EXPECT_EQ(dlg->GetTurn(), turn);
        dlg->DoSpellsAndMoves(!spellsFirst, spellsFirst);
        EXPECT_EQ(dlg->GetTurn(), turn + 1);
        EXPECT_TRUE(dlg->IsEndTurnAllowed());
        EXPECT_FALSE(dlg->IsResolving());
    }
    // Both flags were cleared: one of them alone resolves nothing.
    dlg->DoSpellsAndMoves(true, false);
    // Two passes have brought the turn from 0 to 2, and the single flag adds nothing.
    EXPECT_EQ(dlg->GetTurn(), 2);
}

TEST_F(TurnTest, AdmissionByTargetKind) {
    // Targets: own warrior, own archer, enemy, monster, structure square, forest, empty.
    struct Target {
        const char* name;
        int x, y;
    };
    // Apart from each other, so that no battle follows the spells.
    const Target targets[] = {{"warrior", 2, 5}, {"archer", 2, 7},   {"enemy", 8, 5},
                              {"monster", 8, 7}, {"structure", 5, 2}, {"forest", 5, 9},
                              {"empty", 5, 6}};
    struct Row {
        int kind;
        const char* expected;  // one letter per target: x executed, - refused
    };
    // Read with `targets` by position: the third letter is the enemy's warrior, so \"xxx----\"
    // says that a recruit card takes recruits of either owner and refuses the other four targets.
    const Row rows[] = {{kTargetRecruit, "xxx----"},     {kTargetMonster, "---x---"},
                        {kTargetMinion, "xxxx---"},      {kTargetRecruitGroup, "xxx----"},
                        {kTargetMonsterGroup, "---x---"}, {kTargetSquare, "-----xx"},
                        {kTargetTerrain, "-----xx"},     {kTargetStructure, "----x--"}};
    for (const Row& row : rows) {
        for (std::size_t t = 0; t < std::size(targets); ++t) {
            SCOPED_TRACE(std::string("kind ") + std::to_string(row.kind) + " on " + targets[t].name);
            // A new board for each of the 56 pairs of kind and target, so that no earlier card
            // changes the outcome.
            Start(true);
            Warriors(First(), 2, 5, 2);
            auto* archers = new CGroup(First(), At(2, 7), 0);
            At(2, 7)->AddGroup(archers);
            archers->AddMember(new CArcherRecruit(First(), archers, 0, 2, 7, 0, 1, 1, 8), -1);
            Warriors(Second(), 8, 5, 1);
            Monsters(Second(), 8, 7);
            dlg->PlaceTown(At(5, 2), nullptr);
            CSpell* forest = MakeTerrain(1, dlg->GetNeutralPlayer(), false);
            forest->SetTargetSquare(At(5, 9));
            // The forest must really be on the square, or the sixth column would test another
            // empty one.
            ASSERT_EQ(dlg->CastHelperSpell(nullptr, forest, true, true, false, false), 1);

            Resolve({Order(900200 + row.kind, First(), row.kind, targets[t].x, targets[t].y)});
            // For the structure row, \"----x--\", index 4 is the structure square: there the card
            // must run, and on the other six it must be shown as squandered.
            const bool executed = row.expected[t] == 'x';
            ASSERT_EQ(dlg->shown.size(), 1u) << "a resolved card is shown exactly once";
            EXPECT_EQ(dlg->shown[0].squandered, !executed);
            EXPECT_TRUE(dlg->shown[0].mine);
        }
    }
}

TEST_F(TurnTest, OrdersTheCardCannotTakeAreRefusedAndShownSquanderedOnBothSeats) {
    for (bool localFirst : {true, false}) {
        SCOPED_TRACE(localFirst ? "seat 1" : "seat 2");
        Start(localFirst);
        Warriors(First(), 5, 5, 2);
        // Five orders, each impossible for its own reason. All of them must still be shown, since
        // both players have to see a card that was wasted.
        Resolve({Order(kTestBolt, Second(), kTargetSquare, 5, 5),     // another target kind
                 Order(kTestBolt, Second(), kTargetMinion, 12, 40),   // off the board
                 Order(kTestBolt, Second(), kTargetMinion, 5, 5, 7),  // no such member
                 Order(kTestBolt, Second(), kTargetMinion, 5, 5, -1),
                 Order(kTestMark, Second(), kTargetMinion, 5, 6)});   // nobody there
        ASSERT_EQ(dlg->shown.size(), 5u);
        for (const auto& shown : dlg->shown) {
            EXPECT_TRUE(shown.squandered);
            // The cards belong to the second seat, so they are the local player's own just when
            // that seat is local.
            EXPECT_EQ(shown.mine, !localFirst);
        }
        for (CCreature* member : At(5, 5)->GetGroup()->GetMembers()) {
            // The warriors started with 9, so no refused bolt has touched them.
            EXPECT_EQ(member->GetRawValues().hitPoints, 9);
        }
    }
}

TEST_F(TurnTest, AGroupCardNoMemberTakesIsShownRefusedOnce) {
    // The group holds one monster and the card wants recruits, so no member qualifies. The refusal
    // belongs to the card as a whole and is shown a single time.
    Monsters(First(), 5, 5);
    Resolve({Order(900200 + kTargetRecruitGroup, First(), kTargetRecruitGroup, 5, 5)});
    ASSERT_EQ(dlg->shown.size(), 1u);
    EXPECT_TRUE(dlg->shown[0].squandered);
}

TEST_F(TurnTest, AGroupCardReachesEveryMemberOrTheFirstAndIsShownOnce) {
    for (int id : {card_harness::kTestBlessing, card_harness::kTestOneBlessing}) {
        Start(true);
        CGroup* group = Warriors(First(), 5, 5, 3);
        Resolve({Order(id, First(), kTargetGroup, 5, 5)});
        ASSERT_EQ(dlg->shown.size(), 1u);
        EXPECT_FALSE(dlg->shown[0].squandered);
        int carriers = 0;
        for (CCreature* member : group->GetMembers()) carriers += member->GetAttachedSpells() ? 1 : 0;
        // Of three warriors, the blessing must end up on all 3 and the one-member version on 1,
        // yet both are shown once.
        EXPECT_EQ(carriers, id == card_harness::kTestBlessing ? 3 : 1);
    }
}

TEST_F(TurnTest, AMinionCardOnATargetKilledEarlierIsRefusedAsDead) {
    CGroup* group = Warriors(First(), 5, 5, 2, 4);
    CCreature* first = group->GetMemberAt(0);
    // Both orders are made before anything resolves, and each fixes its target then. The bolt
    // kills the warrior with 4 hit points; the mark must be refused and not slip to the survivor,
    // who is now first in the group.
    CSpell* bolt = Order(kTestBolt, Second(), kTargetMinion, 5, 5, 0);
    CSpell* mark = Order(kTestMark, Second(), kTargetMinion, 5, 5, 0);
    ASSERT_EQ(mark->GetTarget(), first);
    Resolve({bolt, mark});
    ASSERT_EQ(dlg->shown.size(), 2u);
    EXPECT_FALSE(dlg->shown[0].squandered);
    EXPECT_TRUE(dlg->shown[1].squandered);
    EXPECT_EQ(group->CountMembers(), 1);
}

TEST_F(TurnTest, AResultDuringResolutionStopsItAndTheRestOfTheListGoes) {
    Warriors(First(), 5, 5, 2);
    class CEnder : public CSpell {
    public:
        // Has no owner and a global target, so nothing on the board can refuse it before Cast ends
        // the game.
        explicit CEnder(CMageDlg* dlg) : CSpell(kKindManifestation, kTargetGlobal, nullptr), m_dlg(dlg) {}
        int GetId() override { return 900400; }
        void Cast() override { m_dlg->SetGameEnded(true); }
        CMageDlg* m_dlg;
    };
    // The ending card stands first: it is the one card shown, and the two bolts behind it must be
    // deleted without being cast.
    Resolve({new CEnder(dlg), Order(kTestBolt, Second(), kTargetMinion, 5, 5, 0),
             Order(kTestBolt, Second(), kTargetMinion, 5, 5, 1)});
    EXPECT_EQ(dlg->shown.size(), 1u);
    EXPECT_EQ(dlg->GetTurn(), 0) << "no turn start after the game ended";
    EXPECT_FALSE(dlg->IsResolving());
    // The live counts of TearDown show that the unresolved bolts went.
}

TEST_F(TurnTest, CastleTestSendsOneResult) {
    struct Row {
        bool localTaken, remoteTaken;
        int result;
    };
    // The first seat is local here. Its castle at (8,9) counts as taken when a group of the second
    // seat stands on it, and the castle at (3,2) the other way round: 41 for the local one, 40 for
    // the remote one, 43 for both.
    for (const Row& row : {Row{false, false, 0}, Row{true, false, 41}, Row{false, true, 40},
                           Row{true, true, 43}}) {
        Start(true);
        At(8, 9)->AddStructure(kStructureCastle, First());
        At(3, 2)->AddStructure(kStructureCastle, Second());
        if (row.localTaken) Warriors(Second(), 8, 9, 1);
        if (row.remoteTaken) Warriors(First(), 3, 2, 1);
        dlg->DoCommencement();
        // A result of 0 stands for no call at all, so the list must be empty and not hold a zero.
        EXPECT_EQ(dlg->results, row.result ? std::vector<int>{row.result} : std::vector<int>{});
        EXPECT_EQ(dlg->GetSentResult(), row.result);
    }
}

TEST_F(TurnTest, EdgeFollowsTheStructureChangeCounters) {
    struct Row {
        int local, remote;
        bool localEdgeBefore, localEdgeAfter;
    };
    // The side with the higher counter gets the edge, and equal counters leave it where it was.
    // With -1 against 0 the local side is lower, so the edge passes to the other seat.
    for (const Row& row : {Row{1, 0, false, true}, Row{0, 1, true, false}, Row{1, 1, false, false},
                           Row{1, 1, true, true}, Row{-1, 0, true, false}, Row{2, 1, true, true}}) {
        Start(true);
        dlg->SetEdgePlayer(row.localEdgeBefore ? First() : Second());
        dlg->CountStructureChange(row.local, true);
        dlg->CountStructureChange(row.remote, false);
        dlg->DoCommencement();
        EXPECT_EQ(dlg->LocalHasEdge(), row.localEdgeAfter);
        // The turn start must also clear the counters, or this turn's changes would count again in
        // the next.
        EXPECT_EQ(dlg->GetStructureChange(true), 0);
        EXPECT_EQ(dlg->GetStructureChange(false), 0);
    }
}

// Records where the turn update of each structure ran, in canonical coordinates.
class CSpyStructure : public CStructure {
public:
    CSpyStructure(CSquare* square, std::vector<std::pair<int, int>>* visits)
        : CStructure(square, kStructurePanelRect, "", 0, 0), m_visits(visits) {}
    void UpdateRecruits() override {
        // The square knows its place on the local board; the conversion brings it back to
        // canonical numbers, so that the visits of both seats can be compared.
        const plat::Point p = CSquareGrid::ToLocalView(GetSquare()->GetX(), GetSquare()->GetY());
        m_visits->push_back({p.x, p.y});
    }
    std::vector<std::pair<int, int>>* m_visits;
};

TEST_F(TurnTest, TurnStartUpdatesStructuresInCanonicalOrderFromBothSeats) {
    std::vector<std::pair<int, int>> visits[2];
    for (int seat : {0, 1}) {
        Start(seat == 0);
        // Placed out of order on purpose of the comparison: a walk in order of placement would
        // begin with (9,6) and fail.
        for (const auto& p : {std::pair{9, 6}, {2, 3}, {5, 8}, {6, 3}}) {
            CSquare* square = At(p.first, p.second);
            square->SetStructure(std::make_unique<CSpyStructure>(square, &visits[seat]),
                                 kStructureTown);
        }
        dlg->DoCommencement();
    }
    // Row by row, and from left to right within a row: y 3 with x 2 and 6, then y 6, then y 8.
    const std::vector<std::pair<int, int>> expected{{2, 3}, {6, 3}, {9, 6}, {5, 8}};
    EXPECT_EQ(visits[0], expected);
    EXPECT_EQ(visits[1], expected);
}

TEST_F(TurnTest, ChecksumIsTheSameFromBothSeatsAndCountsEveryMember) {
    std::int32_t sums[2] = {};
    for (int seat : {0, 1}) {
        Start(seat == 0);
        CGroup* group = Warriors(First(), 5, 5, 2, 9);
        Warriors(Second(), 2, 4, 1, 30);
        group->GetMemberAt(1)->SetHitPoints(50);  // clamped to its maximum of 9
        // The mark goes on the member with index 1, which lets the sum show that the index counts
        // beside the card's id.
        CSpell* mark = Order(kTestMark, First(), kTargetMinion, 5, 5, 1);
        Resolve({mark});
        // The state is dumped before and after the call to show that computing the checksum is
        // read-only.
        const std::string before = DumpDuelState(*dlg);
        sums[seat] = dlg->ComputeChecksum();
        EXPECT_EQ(DumpDuelState(*dlg), before) << "the checksum changes nothing";
        // Recruits are only made with the turn's orders, on both seats alike: every member
        // on the board counts.
        auto* recruit = new CWarriorRecruit(First(), group, 2, 0, 9, 1, 1, 1, 32);
        group->AddMember(recruit, -1);
        // The added recruit has 9 hit points and no spells, so the sum grows by exactly 9.
        EXPECT_EQ(dlg->ComputeChecksum(), sums[seat] + 9);
    }
    // 9 + 9 + (kTestMark + index 1) + 30 on the second group.
    EXPECT_EQ(sums[0], 9 + 9 + (kTestMark + 1) + 30);
    // The seats hold mirrored boards, so equal sums show that the checksum does not depend on the
    // local view.
    EXPECT_EQ(sums[1], sums[0]);
}

TEST_F(TurnTest, ChecksumWrapsWithoutOverflow) {
    // Two engine effects of ids near two thousand million on one square wrap the sum.
    Warriors(First(), 5, 5, 1, 9);
    for (int i = 0; i < 2; ++i) {
        CSpell* terrain = MakeTerrain(i == 0 ? 1 : 2, dlg->GetNeutralPlayer(), false);
        terrain->SetTargetSquare(At(0, 5));
        terrain->SetStack(true);
        dlg->CastHelperSpell(nullptr, terrain, true, true, false, false);
    }
    // Starts with the warrior's 9 hit points. Unsigned arithmetic wraps by definition, while
    // signed overflow is undefined: two ids of 2000000000 make 4000000000, which read as a signed
    // 32-bit number is -294967296.
    std::uint32_t expected = 9;
    for (CSpellList* n = At(0, 5)->GetAttachedSpells(); n; n = n->Next(true)) {
        expected += static_cast<std::uint32_t>(n->GetSpell()->GetId()) + 66u;  // w = 11 x 6
    }
    EXPECT_EQ(static_cast<std::uint32_t>(dlg->ComputeChecksum()), expected);
}

// A spell on a member that replaces its group by a new one when its creature strikes.
class CReplacer : public CMinionSpell {
public:
    explicit CReplacer(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {}
    int GetId() override { return 900500; }
    void OnStrikeHit(CCreature*) override {
        // Each replacer acts once, on the first strike; later strikes must not replace the group
        // again.
        if (m_done) return;
        m_done = true;
        if (CCreature* me = GetTarget()) me->GetGroup()->ReplaceByPlainGroup();
    }
    bool m_done = false;
};

TEST_F(TurnTest, AGroupReplacedInTheMiddleOfABattleIsRetiredNotDeleted) {
    CGroup* attackers = Warriors(First(), 5, 5, 3, 20);
    // The groups stand on neighbouring squares, so a battle follows without any move order. With
    // 20 hit points apiece the attackers are meant to be replaced while it is still running.
    Warriors(Second(), 5, 4, 3, 20);
    for (CCreature* member : attackers->GetMembers()) {
        auto* replacer = new CReplacer(First());
        replacer->SetTarget(member);
        // Every attacker carries its own replacer, so the group may be replaced more than once in
        // the same battle.
        ASSERT_EQ(dlg->CastHelperSpell(nullptr, replacer, false, false, false, false), 1);
    }
    dlg->DoSpellsAndMoves(true, true);
    EXPECT_EQ(dlg->GetTurn(), 1);
    CGroup* now = At(5, 5)->GetGroup();
    ASSERT_NE(now, nullptr);
    // The old group is only compared by address here; nothing is read through the pointer.
    EXPECT_NE(now, attackers);
    EXPECT_EQ(now->GetOwner(), First());
    EXPECT_FALSE(dlg->IsCombatPanelActive());
}

TEST_F(TurnTest, CastSpellChecksTheTargetAndMarksWhatItAimsAt) {
    CGroup* group = Warriors(First(), 5, 5, 2);
    // A structure card on a square without a structure fails its requirements.
    CSpell* structureCard = MakeTestCard(900200 + kTargetStructure, First());
    structureCard->SetTargetSquare(At(5, 6));
    // The reference keeps the card for the test, whatever CastSpell does with it; the blessing
    // below is even used after it has left the cast list.
    const CSpellRef holdStructure(structureCard);
    EXPECT_EQ(dlg->CastSpell(structureCard), 0);
    // A group card on the local player's group is pending on every member.
    CSpell* blessing = MakeTestCard(card_harness::kTestBlessing, First());
    blessing->SetTargetSquare(At(5, 5));
    const CSpellRef holdBlessing(blessing);
    EXPECT_EQ(dlg->CastSpell(blessing), 1);
    ASSERT_NE(dlg->GetCastList(), nullptr);
    // One entry in the list although the group has two members, and the same card is pending on
    // both of them.
    EXPECT_EQ(dlg->GetCastList()->Count(), 1);
    for (CCreature* member : group->GetMembers()) {
        ASSERT_NE(member->GetPendingSpells(), nullptr);
        EXPECT_TRUE(member->GetPendingSpells()->Contains(blessing));
    }
    dlg->RemoveFromCastList(blessing);
    // Taking out the last card leaves a null list, not an empty one.
    EXPECT_EQ(dlg->GetCastList(), nullptr);
    blessing->Detach();
}

// The "Casting" line names the square as this computer's board holds it: mirrored on the
// second seat's computer.
TEST_F(TurnTest, TheCastingLineNamesTheLocalSquare) {
    for (bool localFirst : {true, false}) {
        SCOPED_TRACE(localFirst ? "first seat" : "second seat");
        Start(localFirst);
        // The caster is the local player in both passes, so that the line is about this computer's
        // own card.
        CPlayer* local = localFirst ? First() : Second();
        Warriors(local, 5, 3, 1);
        // Opened before the cast, so that the line it looks for is caught.
        const cards_test::GlitchLog log("casting_square", 6);
        CSpell* blessing = MakeTestCard(card_harness::kTestBlessing, local);
        blessing->SetTargetSquare(At(5, 3));
        const CSpellRef hold(blessing);
        ASSERT_EQ(dlg->CastSpell(blessing), 1);
        // The second seat sees the board turned by half: (5,3) becomes (11 - 5, 11 - 3), which is
        // (6,8).
        const std::string square = localFirst ? "[square = (5,3)]" : "[square = (6,8)]";
        EXPECT_EQ(log.Lines(square + ": owner playing card").size(), 1u);
        dlg->RemoveFromCastList(blessing);
        blessing->Detach();
    }
}

TEST(CardHarnessWatchdog, AStepThatRunsPastTenMinutesFails) {
    card_harness::CardCase c("stuck");
    c.Step("wait", [](card_harness::CardDuel&) {
        // The condition never holds, so the step waits for its full 11 minutes, 660000 ms, and
        // passes the ten-minute limit.
        plat::pumpUntil([] { return false; }, 11 * 60 * 1000);
    });
    const card_harness::CaseReport report = card_harness::RunCase(c, {1});
    // The test succeeds when the case fails, and the report must name the watchdog so that another
    // failure is not taken for it.
    ASSERT_FALSE(report.ok());
    EXPECT_NE(report.Text().find("watchdog"), std::string::npos) << report.Text();
}

}  // namespace
