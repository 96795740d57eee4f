#include <gtest/gtest.h>

#include <vector>

#include "tests/game/rules/pieces_fixture.h"

namespace pieces_test {
namespace {

class CreatureTest : public PiecesTest {};

// Inserting into a group's chain: before the member at the position while it has a next
// member, else after the last; the group's first member and the creature's group follow.
TEST_F(CreatureTest, InsertedMembersBelongToTheGroupInTheirPlace) {
    struct Case {
        int position;
        int place;  // where the newcomer ends up among the four
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{-1, 3}, Case{9, 3}}) {
        MakeBoard(true);
        CGroup* group = Warriors(first, At(5, 5), 3);
        std::vector<CCreature*> order = group->GetMembers();
        CGroup* other = Warriors(first, At(6, 6), 1);
        CCreature* newcomer = other->GetFirstMember();
        group->GetFirstMember()->InsertMember(newcomer, c.position);
        order.insert(order.begin() + c.place, newcomer);

        EXPECT_EQ(group->GetMembers(), order) << c.position;
        EXPECT_EQ(group->GetFirstMember(), order.front()) << c.position;
        EXPECT_EQ(newcomer->GetGroup(), group) << c.position;
        EXPECT_EQ(group->IndexOf(newcomer), c.place) << c.position;
        EXPECT_EQ(other->GetFirstMember(), nullptr) << c.position;
        // The backward links agree with the forward ones.
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(order[i]->GetPrev(), i ? order[i - 1] : nullptr) << c.position << " " << i;
        }
        // The group's own answers go through every member, the newcomer too.
        EXPECT_EQ(group->CountMembers(), 4) << c.position;
    }
}

TEST_F(CreatureTest, ValuesAreClampedAfterTheRules) {
    struct Case {
        RuleCode code;
        int ruled;
        int expected;
    };
    const Case cases[] = {
        {kCodeLevel, 7, 5},
        {kCodeLevel, -1, 0},
        {kCodeArmor, -3, 0},
        {kCodeArmor, 4, 4},
    };
    for (const Case& c : cases) {
        CGroup* group = Warriors(first, At(5, 5), 1);
        CCreature* w = group->GetFirstMember();
        Give(w, c.code, c.ruled);
        const int value = c.code == kCodeLevel ? w->GetLevel() : w->GetArmor();
        EXPECT_EQ(value, c.expected) << "code " << c.code << " ruled " << c.ruled;
        // The next case on a fresh board: the duel takes the group and its spells.
        MakeBoard(true);
    }
}

TEST_F(CreatureTest, HitPointsAboveTheMaximumAreLoweredInTheField) {
    CCreature* w = Warriors(first, At(5, 5), 1, 2, 8)->GetFirstMember();
    w->SetHitPoints(10);
    EXPECT_EQ(w->GetHitPoints(), 8);
    w->SetBaseMaxHitPoints(20);
    EXPECT_EQ(w->GetHitPoints(), 8);  // the field was changed, not just the answer
}

TEST_F(CreatureTest, DamageAgainstBattleArmor) {
    struct Case {
        int damage;
        int battleArmor;
        bool ignoreArmor;
        int mode;
        int result;
        int armorAfter;
        int hpAfter;
    };
    const Case cases[] = {
        {3, 3, false, kDamageMelee, kDamageBounced, 0, 9},
        {4, 3, false, kDamageMelee, kDamageDealt, 0, 8},
        {5, 3, true, kDamageSpell, kDamageDealt, 3, 4},
        {2, 0, false, kDamageMissile, kDamageDealt, 0, 7},
        {9, 0, false, kDamageMelee, kDamageKilled, 0, 0},
        {12, 1, false, kDamageMelee, kDamageKilled, 0, -2},
    };
    for (const Case& c : cases) {
        CGroup* group = Warriors(first, At(5, 5), 1, 2, 9);
        CCreature* w = group->GetFirstMember();
        w->SetBattleArmor(c.battleArmor);
        EXPECT_EQ(w->TakeDamage(nullptr, c.damage, c.ignoreArmor, c.mode), c.result)
            << c.damage << " vs " << c.battleArmor;
        EXPECT_EQ(w->GetBattleArmor(), c.armorAfter) << c.damage << " vs " << c.battleArmor;
        EXPECT_EQ(w->GetHitPoints(), c.hpAfter) << c.damage << " vs " << c.battleArmor;
        // The next case on a fresh board: the duel takes the group and its spells.
        MakeBoard(true);
    }
}

TEST_F(CreatureTest, ReflectedOrNegativeDamageNeverHurtsNorHeals) {
    CCreature* w = Warriors(first, At(5, 5), 1, 2, 9)->GetFirstMember();
    w->SetBattleArmor(0);
    Give(w, kCodeReflectDamage, kRuleDeny);
    EXPECT_EQ(w->TakeDamage(nullptr, 5, false, kDamageMelee), kDamageBounced);
    EXPECT_EQ(w->GetHitPoints(), 9);

    CCreature* v = Warriors(first, At(6, 6), 1, 2, 9)->GetFirstMember();
    v->SetBattleArmor(0);
    Give(v, kCodeDamageChange, -4);
    EXPECT_EQ(v->TakeDamage(nullptr, 3, true, kDamageSpell), kDamageDealt);
    EXPECT_EQ(v->GetHitPoints(), 9);
    EXPECT_EQ(v->GetBattleArmor(), 0);
}

TEST_F(CreatureTest, RegenerationAtTurnStart) {
    struct Case {
        int regeneration;
        int hp;
        int expected;
    };
    for (const Case& c : {Case{-2, 7, 7}, Case{5, 7, 10}, Case{2, 7, 9}}) {
        CGroup* group = Warriors(first, At(5, 5), 1, 2, 10);
        CCreature* w = group->GetFirstMember();
        w->SetHitPoints(c.hp);
        Give(w, kCodeRegeneration, c.regeneration);
        w->TurnUpdate();
        EXPECT_EQ(w->GetHitPoints(), c.expected) << c.regeneration;
        // The next case on a fresh board: the duel takes the group and its spells.
        MakeBoard(true);
    }
}

TEST_F(CreatureTest, MinionKindsAndVisibleCopies) {
    CCreature* recruit = Warriors(first, At(5, 5), 1)->GetFirstMember();
    auto* monsters = new CGroup(first, At(6, 6), 1);
    At(6, 6)->AddGroup(monsters);
    auto* monster =
        new CMonster(first, monsters, 3, 0, 10, 1, 1, 2, 0, 1, "Ogre", 50, 50);
    monsters->AddMember(monster, -1);

    struct Case {
        CCreature* creature;
        int targetKind;
        bool accepted;
    };
    const Case cases[] = {
        {recruit, kTargetRecruit, true},        {recruit, kTargetMonster, false},
        {recruit, kTargetMonsterGroup, false},  {recruit, kTargetMinion, true},
        {monster, kTargetRecruit, false},       {monster, kTargetRecruitGroup, false},
        {monster, kTargetMonster, true},        {monster, kTargetGroup, true},
    };
    for (const Case& c : cases) {
        RuleSpell probe(first, kCodeLevel, 0);
        probe.SetTargetKind(c.targetKind);
        EXPECT_EQ(c.creature->CanReceiveSpell(false, &probe, false), c.accepted)
            << (c.creature == monster ? "monster" : "recruit") << " kind " << c.targetKind;
    }

    // A second visible copy of a card is refused unless the newcomer stacks.
    auto* card = new RuleSpell(first, kCodeLevel, 3, 42);
    card->SetVisible(true);
    card->SetTarget(recruit);
    ASSERT_EQ(duel.CastHelperSpell(nullptr, card, false, false, false, false), 1);
    RuleSpell again(first, kCodeLevel, 3, 42);
    again.SetVisible(true);
    EXPECT_FALSE(recruit->CanReceiveSpell(false, &again, false));
    again.SetStack(true);
    EXPECT_TRUE(recruit->CanReceiveSpell(false, &again, false));
}

TEST_F(CreatureTest, WeakenedStrikeOfOneDealsNothing) {
    CCreature* a = Warriors(first, At(5, 5), 1, 1)->GetFirstMember();
    CCreature* b = Warriors(second, At(5, 6), 1, 1, 9, 0)->GetFirstMember();
    b->SetBattleArmor(0);
    a->SetOpponent(b);
    EXPECT_EQ(a->Strike(true), b);
    EXPECT_EQ(b->GetHitPoints(), 9);
    EXPECT_EQ(a->Strike(false), b);
    EXPECT_EQ(b->GetHitPoints(), 8);
}

// A kill hands the battle the member that followed the dead one, read before the death
// unlinks it.
TEST_F(CreatureTest, KillReturnsTheFollowingMemberAndEarnsALevel) {
    CCreature* a = Warriors(first, At(5, 5), 1, 9)->GetFirstMember();
    CGroup* enemies = Warriors(second, At(5, 6), 3, 1, 4, 0);
    CCreature* victim = enemies->GetMemberAt(1);
    CCreature* follower = enemies->GetMemberAt(2);
    victim->SetBattleArmor(0);
    a->SetOpponent(victim);
    EXPECT_EQ(a->Strike(false), follower);
    EXPECT_FALSE(victim->IsAlive());
    EXPECT_EQ(enemies->CountMembers(), 2);
    EXPECT_EQ(enemies->IndexOf(victim), -1);
    EXPECT_TRUE(a->HasEarnedLevel());
    // The dead creature waits with its owner's creature holders.
    ASSERT_EQ(second->GetRetiredGroups().size(), 1u);
    EXPECT_EQ(victim->GetGroup(), second->GetRetiredGroups().front());

    // The next turn start gives the level once.
    a->TurnUpdate();
    a->TurnUpdate();
    EXPECT_EQ(a->GetLevel(), 2);
}

TEST_F(CreatureTest, DeathDeniedKeepsTheCreature) {
    CGroup* group = Warriors(first, At(5, 5), 2);
    CCreature* w = group->GetFirstMember();
    Give(w, kCodeAllowDeath, kRuleDeny);
    EXPECT_LT(w->Update(true), kRuleNoObjection);
    EXPECT_TRUE(w->IsAlive());
    EXPECT_EQ(group->CountMembers(), 2);
    // Without rule checking no spell can keep it.
    EXPECT_GE(w->Update(false), kRuleNoObjection);
    EXPECT_EQ(group->CountMembers(), 1);
}

TEST_F(CreatureTest, LastDeathOutsideABattleRetiresTheGroup) {
    CGroup* group = Warriors(first, At(5, 5), 1);
    group->GetFirstMember()->Update(false);
    EXPECT_FALSE(At(5, 5)->HasGroup());
    const auto& groups = first->GetGroups();
    EXPECT_EQ(std::count(groups.begin(), groups.end(), group), 0);
    const auto& retired = first->GetRetiredGroups();
    EXPECT_EQ(std::count(retired.begin(), retired.end(), group), 1);
}

TEST_F(CreatureTest, AutoBattlePrefersAPlannedKillThenDrawsAmongEquals) {
    CCreature* a = Warriors(first, At(5, 5), 1, 3)->GetFirstMember();
    CGroup* mine = a->GetGroup();
    CGroup* enemies = Warriors(second, At(5, 6), 3, 1, 9, 1);
    mine->SetPartner(enemies);
    enemies->SetPartner(mine);
    for (CCreature* m : enemies->GetMembers()) m->RefreshBattleValues();

    // All equal: one draw from the shared generator picks among the three.
    CRandom expected = *Global::GetGameRandom();
    const int r = expected.RandomInt(2);
    a->AutoBattle();
    EXPECT_EQ(a->GetOpponent(), enemies->GetMemberAt(r));
    EXPECT_EQ(Global::GetGameRandom()->GetState(), expected.GetState());

    // A member the strike would kill is taken at once, without a draw.
    CCreature* weak = enemies->GetMemberAt(2);
    weak->SetHitPoints(2);
    for (CCreature* m : enemies->GetMembers()) m->RefreshBattleValues();
    const int state = Global::GetGameRandom()->GetState();
    a->SetOpponent(nullptr);
    a->AutoBattle();
    EXPECT_EQ(a->GetOpponent(), weak);
    EXPECT_EQ(Global::GetGameRandom()->GetState(), state);
    // The planned damage is recorded: armor 1 takes 1, hit points 2 take 2.
    EXPECT_EQ(weak->GetPlannedArmor(), 0);
    EXPECT_EQ(weak->GetPlannedHitPoints(), 0);
}

TEST_F(CreatureTest, ArchersShootWithTheirBow) {
    CGroup* group = Warriors(first, At(5, 5), 0);
    CCreature* archer = AddArcher(group, 3);
    EXPECT_TRUE(archer->IsArcher());
    EXPECT_EQ(archer->GetKind(), kCreatureArcher);
    EXPECT_EQ(archer->GetAttackDamage(), 3);
    EXPECT_FALSE(archer->HasVisibleSpell());
}

}  // namespace
}  // namespace pieces_test
