// The minion cards 167..713 on the real duel object: values, target tests, bouncing strikes,
// income, the cards that act at their creature's death, and the dice cards from any seed.
#include "game/cards/minion_cards_3.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/spell_cost.h"
#include "duel_fixture.h"
#include "game/rules/engine_effects.h"

namespace cards_test {
namespace {

class MinionCards3Test : public DuelTest {
protected:
    CCreature* Recruit(CGroup* group, int profession, int nation, int hitPoints = 9) {
        CCreature* c =
            profession == 2
                ? static_cast<CCreature*>(new CArcherRecruit(group->GetOwner(), group, 0, 2,
                                                             hitPoints, 0, 1, 1, nation))
                : new CWarriorRecruit(group->GetOwner(), group, 2, 0, hitPoints, 1, 1, 1, nation);
        EXPECT_TRUE(group->AddMember(c, -1));
        return c;
    }
    CGroup* EmptyGroup(CPlayer* owner, int x, int y, bool monsters = false) {
        CSquare* square = At(x, y);
        auto* group = new CGroup(owner, square, monsters ? 1 : 0);
        square->AddGroup(group);
        return group;
    }
    CCreature* Monster(CGroup* group, int house = 3) {
        auto* m =
            new CMonster(group->GetOwner(), group, 3, 0, 12, 1, 1, 2, 0, house, "Ghoul", 60, 60);
        EXPECT_TRUE(group->AddMember(m, -1));
        return m;
    }
    // A spell cast on the creature by code, as cards cast their helpers; null when refused.
    CSpell* CastOn(CSpell* spell, CCreature* creature) {
        spell->SetTarget(creature);
        spell->SetTargetSquare(creature->GetSquare());
        if (dlg->CastHelperSpell(nullptr, spell, false, false, true, false)) return spell;
        DiscardSpell(spell);
        return nullptr;
    }
    CSpell* CastCard(int id, CCreature* creature, int seed = 1, CPlayer* owner = nullptr) {
        CSpell* card = CreateSpell(id, owner ? owner : first);
        card->SetSeed(seed);
        return CastOn(card, creature);
    }
    static bool Holds(CCreature* creature, int id) {
        CSpellList* attached = creature->GetAttachedSpells();
        return attached && attached->FindById(id) != nullptr;
    }
};

// Each value card on a warrior (2 hand, 1 armor, 9 hit points, level 1), an archer (2
// missile) or a monster (level 2): the values as the rules read them afterwards.
TEST_F(MinionCards3Test, ValueTable) {
    struct Row {
        int id;
        int on;  // 1 warrior, 2 archer, 4 monster
        int hand, missile, level, armor, max, hitPoints;
    };
    const Row rows[] = {
        {293, 1, 2, 0, 1, 2, 9, 9},    // Carapace
        {294, 1, 2, 0, 1, 1, 12, 12},  // Jaguar's Blood: heals 3 up to the new maximum
        {296, 2, 0, 3, 1, 0, 9, 9},    // True Aim
        {297, 1, 1, 0, 1, 1, 9, 9},    // Pantogar's Curse
        {694, 1, 3, 0, 1, 1, 9, 9},    // Power
        {697, 4, 3, 0, 1, 1, 12, 12},  // Hypnotic Trance
        {701, 1, 4, 0, 1, 1, 9, 9},    // Venom'd Blade
        {713, 1, 0, 0, 1, 1, 9, 9},    // Pacifism
        {713, 2, 0, 0, 1, 0, 9, 9},    // Pacifism on an archer
        {708, 1, 2, 0, 1, 1, 11, 11},  // Fairie Knight
        {213, 1, 4, 0, 1, 1, 9, 9},    // Redeemer's Sword without an opponent
        {214, 1, 3, 0, 2, 1, 9, 9},    // Leadership: its effect rides on the leader too
        {171, 1, 2, 0, 1, 1, 9, 9},    // Demon's Tongue before a kill
        {222, 1, 2, 0, 1, 1, 9, 9},    // Berserker Blade outside a battle
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        MakeDuel(true);
        CGroup* group = EmptyGroup(row.on == 4 ? neutral : first, 5, 6, row.on == 4);
        CCreature* c = row.on == 4 ? Monster(group) : Recruit(group, row.on, 32);
        ASSERT_NE(CastCard(row.id, c), nullptr);
        EXPECT_EQ(c->GetHandDamage(), row.hand);
        EXPECT_EQ(c->GetMissileDamage(), row.missile);
        EXPECT_EQ(c->GetLevel(), row.level);
        EXPECT_EQ(c->GetArmor(), row.armor);
        EXPECT_EQ(c->GetMaxHitPoints(), row.max);
        EXPECT_EQ(c->GetHitPoints(), row.hitPoints);
    }
}

// The target tests: the answer to a warrior, an archer, a monster and to no target yet.
TEST_F(MinionCards3Test, TargetTable) {
    struct Row {
        int id;
        bool warrior, archer, monster;
    };
    const Row rows[] = {
        {171, true, false, false}, {213, true, false, false}, {222, true, false, false},
        {296, false, true, false}, {297, true, false, true},  {694, true, false, true},
        {697, false, false, true}, {701, true, false, false}, {293, true, true, true},
        {706, true, true, false},  {167, true, true, true},   {300, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        MakeDuel(true);
        CGroup* own = EmptyGroup(first, 5, 6);
        CCreature* warrior = Recruit(own, 1, 32);
        CCreature* archer = Recruit(own, 2, 8);
        CCreature* monster = Monster(EmptyGroup(neutral, 2, 7, true));
        const bool expected[] = {row.warrior, row.archer, row.monster};
        CCreature* targets[] = {warrior, archer, monster};
        for (int i = 0; i < 3; ++i) {
            CSpell* card = CreateSpell(row.id, first);
            EXPECT_EQ(targets[i]->CanReceiveSpell(false, card, false), expected[i]) << i;
            DiscardSpell(card);
        }
    }
    // Without a target yet: the non-archer cards pass, archer recruits only refuses.
    for (int id : {171, 213, 222, 297, 694, 701}) {
        CSpell* card = CreateSpell(id, first);
        EXPECT_EQ(card->CheckTarget(), kRuleNoObjection) << id;
        DiscardSpell(card);
    }
    CSpell* trueAim = CreateSpell(296, first);
    EXPECT_EQ(trueAim->CheckTarget(), kRuleVeto);
    DiscardSpell(trueAim);
}

// Unholy Aura and Fairie Knight: strikes of plain recruits bounce; spell damage, monsters
// and recruits carrying a visible spell get through.
TEST_F(MinionCards3Test, ReflectTable) {
    for (int id : {707, 708}) {
        SCOPED_TRACE(id);
        MakeDuel(true);
        CCreature* guarded = Recruit(EmptyGroup(first, 5, 6), 1, 32);
        CGroup* enemies = EmptyGroup(second, 5, 5);
        CCreature* plain = Recruit(enemies, 1, 32);
        CCreature* marked = Recruit(enemies, 1, 32);
        ASSERT_NE(CastCard(293, marked, 1, second), nullptr);
        CCreature* monster = Monster(EmptyGroup(neutral, 2, 7, true));
        ASSERT_NE(CastCard(id, guarded), nullptr);
        EXPECT_EQ(guarded->QueryA(kCodeReflectDamage, nullptr), kRuleNoObjection);
        EXPECT_EQ(guarded->QueryA(kCodeReflectDamage, monster), kRuleNoObjection);
        EXPECT_EQ(guarded->QueryA(kCodeReflectDamage, marked), kRuleNoObjection);
        EXPECT_EQ(guarded->QueryA(kCodeReflectDamage, plain), kRuleVeto);
        const int before = guarded->GetHitPoints();
        EXPECT_EQ(guarded->TakeDamage(plain, 5, false, kDamageMelee), kDamageBounced);
        EXPECT_EQ(guarded->GetHitPoints(), before);
    }
}

// Prophet: the owner's income of the two powers of the prophet's nation's house, nobody
// else's.
TEST_F(MinionCards3Test, ProphetIncome) {
    const std::pair<int, int> houses[] = {{1, 6},   {2, 12},  {4, 1},    {8, 2},
                                          {16, 5},  {32, 11}, {64, 10},  {128, 8},
                                          {256, 7}, {512, 4}, {1024, 9}, {2048, 3}};
    for (const auto& [nation, house] : houses) {
        EXPECT_EQ(CProphet::HouseOfNation(nation), house) << nation;
    }
    EXPECT_EQ(CProphet::HouseOfNation(0), 0);
    EXPECT_EQ(CProphet::HouseOfNation(3), 0);

    CCreature* prophet = Recruit(EmptyGroup(first, 5, 6), 1, 1);
    ASSERT_NE(CastCard(190, prophet), nullptr);
    int a = 0;
    int b = 0;
    GetHousePowers(6, a, b);
    for (int bit : {MANA_ORDER, MANA_STRIFE, MANA_CLARITY, MANA_MYSTERY, MANA_WILL, MANA_WORLD}) {
        const bool pays = bit == a || bit == b;
        EXPECT_EQ(first->GetManaIncome(bit), pays ? 1 : 0) << bit;
        EXPECT_EQ(second->GetManaIncome(bit), 0) << bit;
    }
}

// Redeemer's Sword turns away minion spells of Death and Despair and strikes such monsters
// harder.
TEST_F(MinionCards3Test, RedeemersSword) {
    CSpellCostTable& costs = GetSpellCostTable();
    const CSpellCost kept297 = costs.Get(297);
    const CSpellCost kept293 = costs.Get(293);
    CSpellCost dark;
    dark.SetHouse(9);
    CSpellCost light;
    light.SetHouse(3);
    costs.Set(297, dark);
    costs.Set(293, light);

    CCreature* knight = Recruit(EmptyGroup(first, 5, 6), 1, 32);
    ASSERT_NE(CastCard(213, knight), nullptr);
    CSpell* curse = CreateSpell(297, second);
    EXPECT_FALSE(knight->CanReceiveSpell(false, curse, false));
    DiscardSpell(curse);
    CSpell* carapace = CreateSpell(293, second);
    EXPECT_TRUE(knight->CanReceiveSpell(false, carapace, false));
    DiscardSpell(carapace);

    CCreature* ghoul = Monster(EmptyGroup(neutral, 2, 7, true), 8);
    CCreature* troll = Monster(EmptyGroup(neutral, 3, 7, true), 3);
    knight->SetOpponent(ghoul);
    EXPECT_EQ(knight->GetHandDamage(), 6);
    knight->SetOpponent(troll);
    EXPECT_EQ(knight->GetHandDamage(), 4);
    knight->SetOpponent(nullptr);
    costs.Set(297, kept297);
    costs.Set(293, kept293);
}

// Demon's Tongue grows by each kill; Berserker Blade by blows taken in a shown battle only,
// and starts again at each battle's opening and end.
TEST_F(MinionCards3Test, BonusCards) {
    CGroup* group = EmptyGroup(first, 5, 6);
    CCreature* tongue = Recruit(group, 1, 32);
    CCreature* blade = Recruit(group, 1, 32);
    ASSERT_NE(CastCard(171, tongue), nullptr);
    CSpell* berserker = CastCard(222, blade);
    ASSERT_NE(berserker, nullptr);
    tongue->Query(kCodeKill);
    tongue->Query(kCodeKill);
    EXPECT_EQ(tongue->GetHandDamage(), 4);
    EXPECT_EQ(berserker->DescribeState(), "");
    EXPECT_EQ(blade->TakeDamage(nullptr, 3, true, kDamageSpell), kDamageDealt);
    EXPECT_EQ(blade->GetHandDamage(), 2);
    int damage = 4;
    int mode = kDamageMelee;
    berserker->DamageChange(damage, mode);
    EXPECT_EQ(damage, 4);
    EXPECT_EQ(blade->GetHandDamage(), 2);
}

// Fairie Knight leaving play takes the hit points to 2 below the maximum as it stands then.
TEST_F(MinionCards3Test, FairieKnightLeaves) {
    CGroup* group = EmptyGroup(first, 5, 6);
    CCreature* whole = Recruit(group, 1, 32);
    CCreature* hurt = Recruit(group, 1, 32);
    CSpell* onWhole = CastCard(708, whole);
    CSpell* onHurt = CastCard(708, hurt);
    ASSERT_TRUE(onWhole && onHurt);
    EXPECT_EQ(whole->GetHitPoints(), 11);
    hurt->SetHitPoints(5);
    onWhole->RemoveFromPlay();
    onHurt->RemoveFromPlay();
    EXPECT_EQ(whole->GetMaxHitPoints(), 9);
    EXPECT_EQ(whole->GetHitPoints(), 7);
    EXPECT_EQ(hurt->GetHitPoints(), 5);
}

// Shell of Gold, Winnowing Sigil and Second Chance take the visible minion spells and leave
// the creature's own effects; Second Chance heals first. Spectre's Curse hurts every turn.
TEST_F(MinionCards3Test, DispelHealAndCurse) {
    for (int id : {295, 692, 702}) {
        SCOPED_TRACE(id);
        MakeDuel(true);
        CGroup* group = EmptyGroup(first, 5, 6);
        CCreature* archer = Recruit(group, 2, 8);
        ASSERT_NE(CastCard(293, archer, 1, second), nullptr);
        ASSERT_NE(CastCard(296, archer), nullptr);
        archer->SetHitPoints(3);
        ASSERT_NE(CastCard(id, archer), nullptr);
        EXPECT_FALSE(Holds(archer, 293));
        EXPECT_FALSE(Holds(archer, 296));
        EXPECT_TRUE(Holds(archer, CBowAbility::kId));
        EXPECT_FALSE(Holds(archer, id));
        EXPECT_EQ(archer->GetHitPoints(), id == 702 ? archer->GetMaxHitPoints() : 3);
    }
    CCreature* cursed = Recruit(EmptyGroup(first, 6, 6), 1, 32);
    ASSERT_NE(CastCard(712, cursed), nullptr);
    TurnStart();
    TurnStart();
    EXPECT_EQ(cursed->GetHitPoints(), 7);
    EXPECT_EQ(cursed->GetRawValues().battleArmor, 1);
}

// Reanimate: the first death is undone with full hit points and one level less, and the
// card is gone; the second death is final.
TEST_F(MinionCards3Test, Reanimate) {
    CGroup* group = EmptyGroup(first, 5, 6);
    CCreature* c = Recruit(group, 1, 32);
    Recruit(group, 1, 32);
    ASSERT_NE(CastCard(167, c), nullptr);
    c->SetHitPoints(1);
    EXPECT_FALSE(KillCreature(c));
    EXPECT_TRUE(c->IsAlive());
    EXPECT_EQ(c->GetHitPoints(), 9);
    EXPECT_EQ(c->GetLevel(), 0);
    EXPECT_FALSE(Holds(c, 167));
    CSpell* effect = c->GetAttachedSpells()->FindById(CEffect55::kId);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsVisible());
    EXPECT_EQ(effect->GetName(), "Reanimated");
    EXPECT_EQ(effect->GetDescription(), "Minion is -1 level because it was Reanimated.");
    EXPECT_TRUE(KillCreature(c));
    EXPECT_EQ(group->CountMembers(), 1);
}

// Hero's Legacy: every other member gains a visible level; the hero dies all the same.
TEST_F(MinionCards3Test, HerosLegacy) {
    CGroup* group = EmptyGroup(first, 5, 6);
    CCreature* hero = Recruit(group, 1, 32);
    CCreature* a = Recruit(group, 1, 32);
    CCreature* b = Recruit(group, 2, 8);
    ASSERT_NE(CastCard(300, hero), nullptr);
    EXPECT_TRUE(KillCreature(hero));
    for (CCreature* member : {a, b}) {
        EXPECT_EQ(member->GetLevel(), 2);
        CSpell* effect = member->GetAttachedSpells()->FindById(CEffect40::kId);
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(effect->IsVisible());
        EXPECT_EQ(effect->GetName(), "Effect: Legacy");
    }
    EXPECT_EQ(group->CountMembers(), 2);
}

// Leadership and Shaman's Walk give every member their riders, which leave when the card's
// creature dies.
TEST_F(MinionCards3Test, RidersLeaveWithTheirCreature) {
    CGroup* group = EmptyGroup(first, 5, 6);
    CCreature* leader = Recruit(group, 1, 32);
    CCreature* shaman = Recruit(group, 1, 32);
    CCreature* other = Recruit(group, 1, 32);
    ASSERT_NE(CastCard(214, leader), nullptr);
    ASSERT_NE(CastCard(187, shaman), nullptr);
    EXPECT_EQ(other->GetHandDamage(), 3);
    EXPECT_TRUE(other->CanCrossWater() && other->CanFly() && other->CanCrossMountains() &&
                other->CanExitSwamp() && other->IsDesertImmune());
    EXPECT_TRUE(KillCreature(leader));
    EXPECT_EQ(other->GetHandDamage(), 2);
    EXPECT_TRUE(other->CanFly());
    EXPECT_TRUE(KillCreature(shaman));
    EXPECT_FALSE(other->CanFly() || other->CanCrossWater() || other->CanCrossMountains() ||
                 other->CanExitSwamp() || other->IsDesertImmune());
}

// Forbidden Ichor over every nation and a row of seeds (the extremes included): the nation
// always changes, the old training goes out of play and the new one comes, and the base
// maximum moves by 2 only, whatever other cards add.
TEST_F(MinionCards3Test, ForbiddenIchorNationTable) {
    const int seeds[] = {INT_MIN, -1, 0, 1, 77, 123456789, INT_MAX};
    auto sturdy = [](int n) { return n == 1 || n == 16 || n == 256; };
    auto trainingId = [](int n) {
        switch (n) {
            case 4:
            case 1024:
                return CEffect04::kId;
            case 2:
            case 2048:
                return CEffect27::kId;
            case 1:
            case 16:
            case 256:
                return 0;
            default:
                return CEffect43::kId;
        }
    };
    for (int oldNation = 1; oldNation <= 2048; oldNation <<= 1) {
        for (int seed : seeds) {
            SCOPED_TRACE(testing::Message() << "nation " << oldNation << " seed " << seed);
            MakeDuel(true);
            CCreature* c =
                Recruit(EmptyGroup(first, 5, 6), 1, oldNation, sturdy(oldNation) ? 9 : 7);
            if (CSpell* training = MakeTrainingEffect(oldNation, first)) {
                training->SetVisible(false);
                ASSERT_NE(CastOn(training, c), nullptr);
            }
            ASSERT_NE(CastCard(294, c), nullptr);  // Jaguar's Blood: + 3 maximum
            const int base = c->GetBaseMaxHitPoints();
            ASSERT_NE(CastCard(706, c, seed), nullptr);
            const int newNation = c->GetNation();
            EXPECT_NE(newNation, oldNation);
            EXPECT_TRUE(newNation >= 1 && newNation <= 2048 && (newNation & (newNation - 1)) == 0);
            EXPECT_EQ(c->GetBaseMaxHitPoints(),
                      base - (sturdy(oldNation) ? 2 : 0) + (sturdy(newNation) ? 2 : 0));
            if (const int id = trainingId(oldNation); id && id != trainingId(newNation)) {
                EXPECT_FALSE(Holds(c, id));
            }
            if (const int id = trainingId(newNation)) {
                EXPECT_TRUE(Holds(c, id));
            }
            // The same cast time gives the same nation on the other computer.
            MakeDuel(false);
            CCreature* twin = Recruit(EmptyGroup(first, 5, 6), 1, oldNation);
            ASSERT_NE(CastCard(706, twin, seed), nullptr);
            EXPECT_EQ(twin->GetNation(), newNation);
        }
    }
}

// A nation-1 recruit that becomes nation 4 loses 2 maximum hit points and gains the effect
// 2000000004.
TEST_F(MinionCards3Test, ForbiddenIchorCyclopsToDwarf) {
    int seed = 1;
    while (CRandom(seed).RandomInt(11) != 2) ++seed;
    CCreature* c = Recruit(EmptyGroup(first, 5, 6), 1, 1, 9);
    ASSERT_NE(CastCard(706, c, seed), nullptr);
    EXPECT_EQ(c->GetNation(), 4);
    EXPECT_EQ(c->GetMaxHitPoints(), 7);
    EXPECT_EQ(c->GetHitPoints(), 7);
    EXPECT_TRUE(Holds(c, CEffect04::kId));
}

// Chaos Feature casts the first card its dice draw that can be cast; with every cast
// refused nothing changes and nothing is left over.
TEST_F(MinionCards3Test, ChaosFeature) {
    for (int seed : {INT_MIN, 5, 99}) {
        SCOPED_TRACE(seed);
        MakeDuel(true);
        CCreature* c = Recruit(EmptyGroup(first, 5, 6), 1, 32);
        CRandom dice(seed);
        const int expected = CChaosFeature::kCards[dice.RandomInt(12)];
        ASSERT_NE(CastCard(710, c, seed), nullptr);
        EXPECT_TRUE(Holds(c, expected)) << expected;
        int chaosCards = 0;
        for (int id : CChaosFeature::kCards) chaosCards += Holds(c, id) ? 1 : 0;
        EXPECT_EQ(chaosCards, 1);
    }
    // An archer that already carries every card of the list that does not stack; the dice
    // draw none of the cards that stack (Body Rot, and Vicious Strength and Weakness, which
    // refuse archers besides).
    int seed = 1;
    auto drawsStacking = [](int s) {
        CRandom dice(s);
        for (int i = 0; i < CChaosFeature::kAttempts; ++i) {
            const int id = CChaosFeature::kCards[dice.RandomInt(12)];
            if (id == 97 || id == 82 || id == 96) return true;
        }
        return false;
    };
    while (drawsStacking(seed)) ++seed;
    MakeDuel(true);
    CCreature* archer = Recruit(EmptyGroup(first, 5, 6), 2, 8);
    for (int id : {79, 6, 115, 100, 712, 132, 117, 707, 11}) {
        ASSERT_NE(CastCard(id, archer), nullptr) << id;
    }
    const int attached = archer->GetAttachedSpells()->Count();
    const int spells = CSpell::GetLiveCount();
    CSpell* chaos = CreateSpell(710, first);
    chaos->SetSeed(seed);
    ASSERT_NE(CastOn(chaos, archer), nullptr);
    EXPECT_EQ(CSpell::GetLiveCount(), spells + 1);  // the card itself, until the sweep
    EXPECT_EQ(archer->GetAttachedSpells()->Count(), attached);
}

}  // namespace
}  // namespace cards_test
