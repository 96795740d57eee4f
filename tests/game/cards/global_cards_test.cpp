// The global cards on the real duel object: income, lifetimes over turn starts, and the
// board-wide cards played from either seat.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/card_data.h"
#include "duel_fixture.h"
#include "game/cards/global_cards.h"

namespace cards_test {
namespace {

using Point = std::pair<int, int>;

// The canonical coordinates of a square, whichever seat is local.
Point Canonical(CSquare* square) {
    const plat::Point p = CSquareGrid::ToLocalView(square->GetX(), square->GetY());
    return {p.x, p.y};
}

// Held game-wide without being seen: notes every creature whose death is asked about.
class DeathSpy : public CSpell {
public:
    explicit DeathSpy(CPlayer* owner) : CSpell(kKindAlteration, kTargetGlobal, owner) {
        SetVisible(false);
    }
    int GetId() override { return 900002; }
    RuleAnswer AllowDeathOf(CCreature* creature) override {
        asked.push_back(Canonical(creature->GetGroup()->GetSquare()));
        return kRuleNoObjection;
    }
    std::vector<Point> asked;
};

// Keeps its creature alive.
class KeepAlive : public CMinionSpell {
public:
    explicit KeepAlive(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
        SetVisible(false);
    }
    int GetId() override { return 900003; }
    RuleAnswer AllowDeath() override { return kRuleDeny; }
};

using GlobalCardsTest = DuelTest;

// Each income card asked for the owner's and the other seat's income, of its power and of
// another, twice in a row: a steady card pays every time, a burst card once and leaves.
TEST_F(GlobalCardsTest, IncomeCards) {
    struct Row {
        int id;
        int bit;
        bool burst;
    };
    const Row rows[] = {
        {336, MANA_WORLD, true},    {338, MANA_ORDER, true},    {339, MANA_STRIFE, true},
        {340, MANA_CLARITY, true},  {341, MANA_MYSTERY, true},  {337, MANA_WILL, true},
        {286, MANA_WORLD, false},   {678, MANA_WORLD, false},   {287, MANA_ORDER, false},
        {677, MANA_ORDER, false},   {288, MANA_STRIFE, false},  {673, MANA_STRIFE, false},
        {290, MANA_CLARITY, false}, {679, MANA_CLARITY, false}, {289, MANA_MYSTERY, false},
        {674, MANA_MYSTERY, false}, {285, MANA_WILL, false},    {675, MANA_WILL, false},
    };
    for (const Row& row : rows) {
        for (bool toOwner : {true, false}) {
            for (bool ownBit : {true, false}) {
                SCOPED_TRACE(testing::Message() << row.id << (toOwner ? " owner" : " other")
                                                << (ownBit ? " its power" : " other power"));
                MakeDuel(true);
                CSpell* card = ResolveCard(row.id, first);
                ASSERT_NE(card, nullptr);
                EXPECT_EQ(card->IsVisible(), !row.burst);
                CPlayer* player = toOwner ? first : second;
                const int bit = ownBit ? row.bit : (row.bit == MANA_ORDER ? MANA_WORLD : MANA_ORDER);
                const bool pays = toOwner && ownBit;
                const int once = player->GetManaIncome(bit);
                const int again = player->GetManaIncome(bit);
                EXPECT_EQ(once, pays ? (row.burst ? 2 : 1) : 0);
                EXPECT_EQ(again, pays && !row.burst ? 1 : 0);
                EXPECT_EQ(InForce(card), !(pays && row.burst));
            }
        }
    }
    // Steady cards stack; a second copy of a card that does not is refused.
    MakeDuel(true);
    ASSERT_NE(ResolveCard(286, first), nullptr);
    ASSERT_NE(ResolveCard(286, first), nullptr);
    EXPECT_EQ(first->GetManaIncome(MANA_WORLD), 2);
    ASSERT_NE(ResolveCard(305, first), nullptr);
    EXPECT_EQ(ResolveCard(305, second), nullptr);
}

// The owner lost three, the other seat two, the neutral side several: the Mystery income
// pays 3 and 2 once, and the card is gone.
TEST_F(GlobalCardsTest, PactOfMysteryPaysTheDeathsOnce) {
    CSpell* pact = ResolveCard(224, first);
    ASSERT_NE(pact, nullptr);
    Warriors(first, 2, 3, 3);
    Warriors(second, 6, 6, 2);
    Monsters(4, 4, 2);
    for (Point p : {Point{2, 3}, Point{6, 6}, Point{4, 4}}) {
        while (CGroup* group = At(p.first, p.second)->GetGroup()) {
            group->GetFirstMember()->Update(true);
        }
    }
    EXPECT_EQ(first->GetManaIncome(MANA_MYSTERY), 3);
    EXPECT_EQ(second->GetManaIncome(MANA_MYSTERY), 2);
    EXPECT_FALSE(InForce(pact));
    EXPECT_EQ(first->GetManaIncome(MANA_MYSTERY), 0);
}

// Cards that end by themselves: in force with their effect until the turn start at which
// they leave, then gone with it.
TEST_F(GlobalCardsTest, LifetimesOverTurnStarts) {
    struct Row {
        int id;
        int leavesAt;  // the turn start after the cast at which the card leaves
    };
    const Row rows[] = {{359, 2}, {348, 3}, {352, 4}, {9, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        MakeDuel(true);
        Water(4, 4);
        CGroup* group = Warriors(first, 6, 6, 1);
        CSpell* card = ResolveCard(row.id, first);
        ASSERT_NE(card, nullptr);
        auto effect = [&]() -> bool {
            switch (row.id) {
                case 359: {  // nothing may be aimed, not even another global card
                    std::unique_ptr<CSpell> famine(CreateSpell(305, second));
                    return !Holder().CanAddSpell(false, famine.get());
                }
                case 348: {  // the second seat's minion spells reach no creature
                    int blinded = 1;
                    int owner = 1;
                    At(6, 6)->QueryAXZ(second, group->GetFirstMember(), kCodeAcceptsCaster,
                                       blinded);
                    At(6, 6)->QueryAXZ(first, group->GetFirstMember(), kCodeAcceptsCaster, owner);
                    return blinded == 0 && owner == 1;
                }
                case 352:  // no structure offers recruits
                    return !RulePasses(At(6, 6)->Query(kCodeAllowRecruiting));
                default:  // the shore is flooded
                    return At(4, 5)->GetTerrainType() == kTerrainWater &&
                           At(3, 4)->GetTerrainType() == kTerrainWater;
            }
        };
        EXPECT_TRUE(effect());
        for (int turn = 1; turn <= 5; ++turn) {
            SCOPED_TRACE(turn);
            TurnStart();
            const bool inForce = turn < row.leavesAt;
            EXPECT_EQ(InForce(card), inForce);
            EXPECT_EQ(effect(), inForce);
        }
        EXPECT_EQ(At(4, 4)->GetTerrainType(), kTerrainWater);
    }
}

// Apocalypse from either seat: recruits die row by row in canonical order, the next member
// taken before each death; monsters and a recruit kept alive stay.
TEST_F(GlobalCardsTest, ApocalypseFromEitherSeat) {
    std::vector<Point> asked[2];
    for (bool localFirst : {true, false}) {
        SCOPED_TRACE(localFirst);
        MakeDuel(localFirst);
        auto* spy = new DeathSpy(neutral);
        Holder().AddSpell(spy);
        Warriors(first, 2, 3, 3);
        CGroup* monsters = Monsters(4, 4, 2);
        Warriors(second, 6, 6, 2);
        CGroup* kept = Warriors(second, 7, 2, 1);
        auto* keep = new KeepAlive(second);
        keep->SetTarget(kept->GetFirstMember());
        ASSERT_EQ(dlg->CastHelperSpell(nullptr, keep, false, false, false, false), 1);

        ASSERT_NE(ResolveCard(333, second), nullptr);
        asked[localFirst ? 0 : 1] = spy->asked;
        EXPECT_EQ(At(2, 3)->GetGroup(), nullptr);
        EXPECT_EQ(At(6, 6)->GetGroup(), nullptr);
        EXPECT_EQ(At(4, 4)->GetGroup(), monsters);
        EXPECT_EQ(monsters->CountMembers(), 2);
        EXPECT_EQ(At(7, 2)->GetGroup(), kept);
        EXPECT_EQ(kept->CountMembers(), 1);
    }
    const std::vector<Point> order = {{7, 2}, {2, 3}, {2, 3}, {2, 3}, {6, 6}, {6, 6}};
    EXPECT_EQ(asked[0], order);
    EXPECT_EQ(asked[1], order);
}

// The ice of the owner's spells in force, in the order it was cast, as canonical squares.
std::vector<Point> IceOf(CPlayer* player) {
    std::vector<Point> out;
    for (CSpellList* n = player->GetActiveSpells(); n; n = n->Next(true)) {
        CSpell* spell = n->GetSpell();
        if (spell && spell->GetId() == CIceTerrain::kId) out.push_back(Canonical(spell->GetTargetSquare()));
    }
    return out;
}

// Ice Age from either seat: every water square freezes at the turn start, in canonical order.
TEST_F(GlobalCardsTest, IceAgeFromEitherSeat) {
    for (bool localFirst : {true, false}) {
        SCOPED_TRACE(localFirst);
        MakeDuel(localFirst);
        for (Point p : {Point{2, 7}, Point{5, 3}, Point{3, 3}}) Water(p.first, p.second);
        CSpell* age = ResolveCard(198, second);
        ASSERT_NE(age, nullptr);
        EXPECT_EQ(At(3, 3)->GetTerrainType(), kTerrainWater);
        TurnStart();
        for (Point p : {Point{2, 7}, Point{5, 3}, Point{3, 3}}) {
            EXPECT_EQ(At(p.first, p.second)->GetTerrainType(), kTerrainIce);
        }
        EXPECT_EQ(IceOf(second), (std::vector<Point>{{3, 3}, {5, 3}, {2, 7}}));
        EXPECT_TRUE(InForce(age));
    }
}

// Deluge from either seat: the dry orthogonal neighbours of the water, each once, in
// canonical order; at the second turn start those still under water turn plain.
TEST_F(GlobalCardsTest, DelugeFromEitherSeat) {
    for (bool localFirst : {true, false}) {
        SCOPED_TRACE(localFirst);
        MakeDuel(localFirst);
        Water(4, 4);
        Water(6, 4);
        auto* deluge = dynamic_cast<CDeluge*>(ResolveCard(9, second));
        ASSERT_NE(deluge, nullptr);
        std::vector<Point> flooded;
        for (CSquare* square : deluge->GetFlooded()) flooded.push_back(Canonical(square));
        const std::vector<Point> shore = {{4, 5}, {4, 3}, {3, 4}, {5, 4}, {6, 5}, {6, 3}, {7, 4}};
        EXPECT_EQ(flooded, shore);
        for (Point p : shore) EXPECT_EQ(At(p.first, p.second)->GetTerrainType(), kTerrainWater);
        TurnStart();
        EXPECT_EQ(At(5, 4)->GetTerrainType(), kTerrainWater);
        TurnStart();
        for (Point p : shore) EXPECT_EQ(At(p.first, p.second)->GetTerrainType(), kTerrainPlain);
        EXPECT_EQ(At(4, 4)->GetTerrainType(), kTerrainWater);
        EXPECT_EQ(At(6, 4)->GetTerrainType(), kTerrainWater);
    }
}

// The Unmagicking: every visible spell of both seats leaves play; invisible ones and the
// neutral side's stay.
TEST_F(GlobalCardsTest, TheUnmagickingTakesTheSeatsVisibleSpells) {
    Water(4, 4);  // the neutral side's
    CSpell* famine = ResolveCard(305, first);
    CSpell* aura = ResolveCard(286, second);
    CSpell* burst = ResolveCard(338, second);  // invisible once cast
    ASSERT_TRUE(famine && aura && burst);
    ASSERT_NE(ResolveCard(225, first), nullptr);
    EXPECT_FALSE(InForce(famine));
    EXPECT_FALSE(InForce(aura));
    EXPECT_TRUE(InForce(burst));
    TurnStart();
    EXPECT_EQ(At(4, 4)->GetTerrainType(), kTerrainWater);
    EXPECT_EQ(second->GetManaIncome(MANA_ORDER), 2);
}

// Insight and Blinding Orb answer the caster question in the order they were cast: the
// later one decides.
TEST_F(GlobalCardsTest, InsightAndBlindingOrbInCastOrder) {
    for (bool orbFirst : {true, false}) {
        SCOPED_TRACE(orbFirst);
        MakeDuel(true);
        CGroup* group = Warriors(first, 6, 6, 1);
        for (int id : orbFirst ? std::vector<int>{348, 310} : std::vector<int>{310, 348}) {
            ASSERT_NE(ResolveCard(id, first), nullptr);
        }
        int value = 0;
        At(6, 6)->QueryAXZ(second, group->GetFirstMember(), kCodeAcceptsCaster, value);
        EXPECT_EQ(value, orbFirst ? 1 : 0);
    }
}

// Pages to Dust empties both hands at each turn start.
TEST_F(GlobalCardsTest, PagesToDustEmptiesTheHands) {
    dlg->GetDuelDeck().SetCardIds({4, 5, 6, 7, 8, 9, 10, 11});
    dlg->GetDuelDeck().ParseCards(false);
    first->RefillHand();
    ASSERT_EQ(first->GetHandCount(), 5);
    ASSERT_NE(ResolveCard(227, second), nullptr);
    TurnStart();
    EXPECT_EQ(first->GetHandCount(), 0);
    EXPECT_EQ(first->GetHand(), nullptr);
}

}  // namespace
}  // namespace cards_test
