// The square and terrain cards on the real duel object: their rules asked directly, turn
// starts run by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cases/square_cases.h"
#include "common/card_data.h"
#include "common/log.h"
#include "duel_fixture.h"
#include "game/cards/square_cards.h"
#include "game/rules/engine_effects.h"

namespace cards_test {
namespace {

class SquareCardsTest : public DuelTest {
protected:
    // A card of the owner resolved on the square as a cast card is; null when refused.
    CSpell* CastOn(int id, CPlayer* owner, int x, int y, int seed = 1) {
        CSpell* card = CreateSpell(id, owner);
        EXPECT_NE(card, nullptr) << id;
        if (!card) return nullptr;
        const CSpellRef hold(card);
        card->SetSeed(seed);
        card->SetTargetSquare(At(x, y));
        return dlg->ExecuteSpell(card, true) ? card : nullptr;
    }

    void Lay(CSpell* terrain, int x, int y) {
        terrain->SetTargetSquare(At(x, y));
        ASSERT_EQ(dlg->CastHelperSpell(nullptr, terrain, true, true, false, false), 1);
    }
    void Forest(int x, int y) { Lay(new CForestTerrain(neutral), x, y); }
    void Mountain(int x, int y) { Lay(new CMountainTerrain(neutral), x, y); }

    void GiveEffect(CCreature* member, CSpell* effect) {
        effect->SetTarget(member);
        ASSERT_EQ(dlg->CastHelperSpell(nullptr, effect, false, false, false, false), 1);
    }

    static bool Listed(CPlayer* player, CGroup* group) {
        const auto& groups = player->GetGroups();
        return std::find(groups.begin(), groups.end(), group) != groups.end();
    }

    static CSpell* Find(CSpellHost* host, int id) {
        CSpellList* attached = host ? host->GetAttachedSpells() : nullptr;
        return attached ? attached->FindById(id) : nullptr;
    }
};

// Mountain Pass: the owner's groups pass the mountain whatever they can cross; the other
// side's groups still need mountain crossing.
TEST_F(SquareCardsTest, MountainPassLetsOnlyTheOwnerThrough) {
    struct Row {
        bool owners;
        bool crossing;
        bool enters;
    };
    const Row rows[] = {
        {true, false, true}, {true, true, true}, {false, false, false}, {false, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.owners ? "owner" : "other")
                                        << (row.crossing ? " crossing" : " walking"));
        MakeDuel(true);
        Mountain(5, 5);
        ASSERT_NE(CastOn(90, first, 5, 5), nullptr);
        CGroup* group = Warriors(row.owners ? first : second, 5, 6, 2);
        if (row.crossing) {
            for (CCreature* m : group->GetMembers()) {
                GiveEffect(m, new CEffect04(group->GetOwner()));
            }
        }
        EXPECT_EQ(At(5, 6)->CanGroupsShare(At(5, 5)), row.enters);
    }
    // Refused off the mountain.
    MakeDuel(true);
    EXPECT_EQ(CastOn(90, first, 5, 5), nullptr);
}

// Faerie Circle: the cast time alone decides how long a group is held (2 to 6 turns), also
// at the ends of the integer range; the group comes back healed and a level higher once the
// square is free, and a blessed group is never taken again.
TEST_F(SquareCardsTest, FaerieCircleHoldsAsLongAsItsSeedSays) {
    struct Row {
        int seed;
        int turns;
    };
    const Row rows[] = {{1, 3},     {2, 5},       {12345, 4}, {-12345, 4},
                        {INT_MAX, 6}, {INT_MIN, 3}, {0, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seed);
        MakeDuel(true);
        Forest(5, 5);
        auto* circle = dynamic_cast<CFaerieCircle*>(CastOn(220, first, 5, 5, row.seed));
        ASSERT_NE(circle, nullptr);
        CGroup* group = Warriors(second, 5, 5, 2);
        group->GetFirstMember()->SetHitPoints(3);
        const int level = group->GetFirstMember()->GetLevel();
        TurnStart();
        ASSERT_EQ(circle->GetHeldGroup(), group);
        EXPECT_EQ(At(5, 5)->GetGroup(), nullptr);
        EXPECT_FALSE(Listed(second, group));
        EXPECT_EQ(circle->GetTurnsLeft(), row.turns);
        int held = 0;
        while (circle->GetHeldGroup() && held < 10) {
            TurnStart();
            ++held;
        }
        EXPECT_EQ(held, row.turns);
        ASSERT_EQ(At(5, 5)->GetGroup(), group);
        EXPECT_TRUE(Listed(second, group));
        for (CCreature* m : group->GetMembers()) {
            EXPECT_EQ(m->GetLevel(), level + 1);
            EXPECT_EQ(m->GetRawValues().hitPoints, m->GetMaxHitPoints());
        }
        TurnStart();
        EXPECT_EQ(circle->GetHeldGroup(), nullptr);
        EXPECT_EQ(At(5, 5)->GetGroup(), group);
    }
}

// A group held while the square is taken stays away; a circle that leaves play gives its
// group back dead; a circle held at the duel's end only frees memory.
TEST_F(SquareCardsTest, FaerieCircleLeavingPlayAndTheDuelsEnd) {
    Forest(5, 5);
    auto* circle = dynamic_cast<CFaerieCircle*>(CastOn(220, first, 5, 5, 2));
    ASSERT_NE(circle, nullptr);
    CGroup* held = Warriors(second, 5, 5, 3);
    TurnStart();
    ASSERT_EQ(circle->GetHeldGroup(), held);
    CGroup* blocker = Warriors(first, 5, 5, 1);
    for (int i = 0; i < 4; ++i) TurnStart();
    EXPECT_EQ(circle->GetHeldGroup(), held);
    EXPECT_EQ(At(5, 5)->GetGroup(), blocker);
    circle->RemoveFromPlay();
    EXPECT_EQ(circle->GetHeldGroup(), nullptr);
    EXPECT_EQ(held->CountMembers(), 0);
    EXPECT_EQ(At(5, 5)->GetGroup(), blocker);

    // Held at the end: no kill, no window work, nothing left alive.
    MakeDuel(true);
    Forest(5, 5);
    circle = dynamic_cast<CFaerieCircle*>(CastOn(220, first, 5, 5, 2));
    ASSERT_NE(circle, nullptr);
    Warriors(second, 5, 5, 2);
    TurnStart();
    ASSERT_NE(circle->GetHeldGroup(), nullptr);
    ReleaseMageDlg();
    EXPECT_EQ(CCreature::GetLiveCount(), 0);
    EXPECT_EQ(CGroup::GetLiveCount(), 0);
    EXPECT_EQ(CSpell::GetLiveCount(), 0);
    MakeDuel(true);
}

// A held group whose members all die meanwhile is deleted by its owner; the circle then
// forgets it instead of touching it.
TEST_F(SquareCardsTest, FaerieCircleForgetsAGroupThatDiedWhileHeld) {
    Forest(5, 5);
    auto* circle = dynamic_cast<CFaerieCircle*>(CastOn(220, first, 5, 5, 1));
    ASSERT_NE(circle, nullptr);
    CGroup* held = Warriors(second, 5, 5, 1);
    TurnStart();
    ASSERT_EQ(circle->GetHeldGroup(), held);
    held->GetFirstMember()->Update(false);
    second->ClearCreatureHolders();
    EXPECT_EQ(circle->GetHeldGroup(), nullptr);
    for (int i = 0; i < 8; ++i) TurnStart();
    CGroup* next = Warriors(first, 5, 5, 1);
    TurnStart();
    EXPECT_EQ(circle->GetHeldGroup(), next);
}

// Volcano: entry only when every member crosses mountains; recruits that enter take 5
// through any armor, the walk going on past those that die; monsters take nothing.
TEST_F(SquareCardsTest, VolcanoBurnsTheRecruitsThatEnter) {
    CSpell* volcano = CastOn(92, first, 5, 5);
    ASSERT_NE(volcano, nullptr);
    EXPECT_EQ(At(5, 5)->GetTerrainType(), kTerrainVolcano);
    CGroup* walkers = Warriors(second, 5, 6, 1);
    EXPECT_FALSE(At(5, 6)->CanGroupsShare(At(5, 5)));
    for (CCreature* m : walkers->GetMembers()) GiveEffect(m, new CEffect04(second));
    EXPECT_TRUE(At(5, 6)->CanGroupsShare(At(5, 5)));

    CGroup* group = Warriors(second, 5, 5, 3);
    std::vector<CCreature*> members = group->GetMembers();
    members[0]->SetHitPoints(5);
    members[1]->SetBaseMaxHitPoints(20);
    members[1]->SetHitPoints(20);
    members[2]->SetHitPoints(4);
    volcano->OnGroupEnter(group, At(5, 6));
    EXPECT_FALSE(members[0]->IsAlive());
    EXPECT_EQ(members[1]->GetRawValues().hitPoints, 15);
    EXPECT_FALSE(members[2]->IsAlive());
    EXPECT_EQ(group->CountMembers(), 1);

    MakeDuel(true);
    volcano = CastOn(92, first, 5, 5);
    ASSERT_NE(volcano, nullptr);
    CGroup* monsters = Monsters(5, 5, 2);
    volcano->OnGroupEnter(monsters, At(5, 6));
    for (CCreature* m : monsters->GetMembers()) EXPECT_EQ(m->GetRawValues().hitPoints, 12);
}

// Sanctuary: a battle with a group on it ends before its first round, in the turn of the
// cast too.
TEST_F(SquareCardsTest, SanctuaryRefusesEveryBattleRound) {
    ASSERT_NE(CastOn(194, first, 5, 5), nullptr);
    CGroup* group = Warriors(second, 5, 5, 2);
    CGroup* other = Warriors(first, 5, 6, 2);
    EXPECT_FALSE(RulePasses(group->Query(kCodeAllowBattleRound)));
    EXPECT_TRUE(RulePasses(other->Query(kCodeAllowBattleRound)));
    TurnStart();
    EXPECT_FALSE(RulePasses(group->Query(kCodeAllowBattleRound)));
}

// Fountain of Youth: each entry heals; a member is one level younger only once.
TEST_F(SquareCardsTest, FountainOfYouthTwice) {
    CSpell* fountain = CastOn(175, first, 5, 5);
    ASSERT_NE(fountain, nullptr);
    CGroup* group = Warriors(second, 5, 5, 2);
    const int level = group->GetFirstMember()->GetLevel();
    for (int entry = 0; entry < 2; ++entry) {
        for (CCreature* m : group->GetMembers()) m->SetHitPoints(2);
        fountain->OnGroupEnter(group, At(5, 6));
        for (CCreature* m : group->GetMembers()) {
            EXPECT_EQ(m->GetLevel(), level - 1);
            EXPECT_EQ(m->GetRawValues().hitPoints, m->GetMaxHitPoints());
            int youths = 0;
            for (CSpellList* n = m->GetAttachedSpells(); n; n = n->Next(true)) {
                youths += n->GetSpell()->GetId() == CYouth::kId ? 1 : 0;
            }
            EXPECT_EQ(youths, 1);
        }
    }
}

// Stone Circle: the ward refuses square cards, the members that entered refuse minion
// cards and stand a level higher; a group that lost a member on the circle leaves it and
// the duel ends without touching the dead member.
TEST_F(SquareCardsTest, StoneCircleGuardsAndAMemberThatDied) {
    auto* circle = dynamic_cast<CStoneCircle*>(CastOn(188, first, 5, 5));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(CastOn(194, second, 5, 5), nullptr);
    CGroup* group = Warriors(second, 5, 5, 3);
    const int level = Warriors(second, 7, 7, 1)->GetFirstMember()->GetLevel();
    circle->OnGroupEnter(group, At(5, 6));
    EXPECT_EQ(circle->GetGuardCount(), 3);
    for (CCreature* m : group->GetMembers()) {
        EXPECT_NE(Find(m, CEffect18::kId), nullptr);
        EXPECT_EQ(m->GetLevel(), level + 1);
    }
    group->GetMembers()[1]->Update(false);
    circle->OnGroupLeave(group, At(5, 6));
    EXPECT_EQ(circle->GetGuardCount(), 0);
    for (CCreature* m : group->GetMembers()) EXPECT_EQ(Find(m, CEffect18::kId), nullptr);
    for (CPlayer* p : {neutral, first, second}) p->RemoveMarkedSpells();

    // Guards in force at the duel's end, one on a member that died.
    circle->OnGroupEnter(group, At(5, 6));
    group->GetFirstMember()->Update(false);
    ReleaseMageDlg();
    EXPECT_EQ(CCreature::GetLiveCount(), 0);
    EXPECT_EQ(CSpell::GetLiveCount(), 0);
    MakeDuel(true);
}

// Mirage: a lure on every orthogonal neighbour; the Mirage leaves with its lures when a
// group enters. Refused on mountain and water.
TEST_F(SquareCardsTest, MirageAndItsLures) {
    Mountain(7, 7);
    EXPECT_EQ(CastOn(170, first, 7, 7), nullptr);
    CSpell* mirage = CastOn(170, first, 5, 5);
    ASSERT_NE(mirage, nullptr);
    for (CSquare* around : At(5, 5)->CollectOrthogonalNeighbours()) {
        EXPECT_NE(Find(around, CEffect31::kId), nullptr);
    }
    CGroup* group = Warriors(second, 5, 5, 1);
    mirage->OnGroupEnter(group, At(5, 6));
    EXPECT_EQ(Find(At(5, 5), 170), nullptr);
    for (CSquare* around : At(5, 5)->CollectOrthogonalNeighbours()) {
        EXPECT_EQ(Find(around, CEffect31::kId), nullptr);
    }
}

// Primeval Forest: a summoning on it gives each member of the group +1 hand damage, once.
TEST_F(SquareCardsTest, PrimevalForestBlessesTheSummoned) {
    Forest(5, 5);
    ASSERT_NE(CastOn(208, first, 5, 5), nullptr);
    CGroup* group = Warriors(first, 5, 5, 2);
    const int hand = group->GetFirstMember()->GetHandDamage();
    for (int i = 0; i < 2; ++i) At(5, 5)->QueryA3(kCodeSpellCast, At(5, 5));
    for (CCreature* m : group->GetMembers()) {
        EXPECT_EQ(m->GetHandDamage(), hand + 1);
        EXPECT_NE(Find(m, CPrimevalEffect::kId), nullptr);
    }
    // A second one on the same forest is refused.
    EXPECT_EQ(CastOn(208, second, 5, 5), nullptr);
}

// Limbo pays its owner Strife while a recruit stands on it; Kumatru Library pays Will and
// Clarity to whoever has a group on it.
TEST_F(SquareCardsTest, LimboAndKumatruLibraryIncome) {
    ASSERT_NE(CastOn(142, first, 5, 5), nullptr);
    ASSERT_NE(CastOn(195, first, 7, 7), nullptr);
    EXPECT_EQ(first->GetManaIncome(MANA_STRIFE), 0);
    Warriors(second, 5, 5, 1);
    Warriors(second, 7, 7, 1);
    EXPECT_EQ(first->GetManaIncome(MANA_STRIFE), 1);
    EXPECT_EQ(second->GetManaIncome(MANA_STRIFE), 0);
    EXPECT_EQ(second->GetManaIncome(MANA_WILL), 1);
    EXPECT_EQ(second->GetManaIncome(MANA_CLARITY), 1);
    EXPECT_EQ(second->GetManaIncome(MANA_ORDER), 0);
    EXPECT_EQ(first->GetManaIncome(MANA_WILL), 0);
    // Creatures in Limbo strike weaker.
    CGroup* group = At(5, 5)->GetGroup();
    CGroup* elsewhere = Warriors(second, 3, 3, 1);
    EXPECT_EQ(group->GetFirstMember()->GetHandDamage(),
              elsewhere->GetFirstMember()->GetHandDamage() - 1);
}

// Every card from either seat on an admitted and a refused square, four turns after: both
// seats' dumps agree after every step, nothing is left alive, and no GLITCH line is logged.
TEST(SquareCardTable, EveryCardFromBothSeats) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "square_card_table";
    std::filesystem::create_directories(folder);
    const std::filesystem::path oldFolder = QM_Misc::GetLogFolder();
    const int oldLevel = QM_Misc::GetLogLevel();
    QM_Misc::SetLogFolder(folder);
    QM_Misc::OpenLog("square_table");
    QM_Misc::SetLogLevel(2);
    for (const card_harness::SquareTableRow& row : card_harness::SquareTableRows()) {
        for (card_harness::Seat caster : {card_harness::Seat::First, card_harness::Seat::Second}) {
            SCOPED_TRACE(testing::Message() << row.id << " cast by seat "
                                            << static_cast<int>(caster));
            const card_harness::CaseReport report =
                card_harness::RunBothSeats(card_harness::MakeSquareTableCase(row, caster));
            EXPECT_TRUE(report.ok()) << report.Text();
        }
    }
    QM_Misc::SetLogLevel(oldLevel);
    std::ifstream in(QM_Misc::GetLogName());
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("****GLITCH"), std::string::npos) << log;
    QM_Misc::OpenLog("square_table_done");
    QM_Misc::SetLogFolder(oldFolder);
}

}  // namespace
}  // namespace cards_test
