// The minion cards: the table of every card on the harness from both seats, and on the real
// duel object the value, target and reflect tables and the cards with rules of their own.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "card_harness.h"
#include "common/card_data.h"
#include "common/log.h"
#include "common/spell_cost.h"
#include "duel_fixture.h"
#include "game/cards/minion_cards_1.h"
#include "game/cards/minion_cards_2.h"
#include "game/rules/engine_effects.h"
#include "cases/minion_table.h"
#include "cases/rider_cases.h"
#include "glitch_log.h"

namespace cards_test {
namespace {

TEST(MinionTable, EveryCaseFromBothSeatsWithoutGlitches) {
    {
        GlitchLog probe("minion");
        QM_Misc::Log("****GLITCH: probe", 2);
        ASSERT_EQ(probe.Glitches().size(), 1u) << "the log is not read back";
    }
    EXPECT_GE(card_harness::MinionRowCaseNames().size(), 44u);
    // The rows and the named scenarios of the minion cards.
    for (const std::string& name : card_harness::CaseNames()) {
        if (name.rfind("minion_", 0) != 0) continue;
        SCOPED_TRACE(name);
        GlitchLog log("minion");
        const card_harness::CaseReport report =
            card_harness::RunBothSeats((*card_harness::FindCase(name))());
        EXPECT_TRUE(report.ok()) << report.Text();
        ASSERT_EQ(report.runs.size(), 2u);
        EXPECT_EQ(report.runs[0].hashes, report.runs[1].hashes);
        const std::vector<std::string> glitches = log.Glitches();
        EXPECT_TRUE(glitches.empty()) << glitches.front();
    }
}

// Every card whose effects ride on its creature's group, the creature taken out of play
// every way the kit knows (with and without the death question, and merged into another
// group first), from both seats: no copy of the effect outlives the creature.
TEST(RiderTable, EveryRiderCardByEveryWayOfLeaving) {
    int cases = 0;
    for (const card_harness::RiderCard& card : card_harness::kRiderCards) {
        for (card_harness::Death way : card_harness::kEveryDeath) {
            if (!card_harness::RiderCanDie(card, way)) continue;
            ExpectCaseHoldsOnBothSeats("rider_" + std::to_string(card.id) + "_" +
                                       card_harness::DeathWord(way));
            ++cases;
        }
    }
    EXPECT_EQ(cases, 40);
}

// A card that pauses a battle restarts the strikes it stopped: every pause that found the
// strike timer running is followed by its restart, and the battle ends.
TEST(MinionTable, BattlePausesRestartTheStrikes) {
    GlitchLog log("minion", 6);
    const card_harness::CaseReport report =
        card_harness::RunCase((*card_harness::FindCase("minion_necromancer_battle"))(), {1});
    EXPECT_TRUE(report.ok()) << report.Text();
    const std::size_t paused = log.Lines("Necromancer Pause Combat: 1").size();
    EXPECT_GE(paused, 1u);
    EXPECT_EQ(log.Lines("Necromancer Restart Combat").size(), paused);
    EXPECT_TRUE(log.Lines("Necromancer Pause Combat: 0").empty());
}

// ---- On the duel object ----

class MinionTest : public DuelTest {
protected:
    // The card aimed at the creature as a player's drop is checked, then applied; null when
    // refused (the card is dropped).
    CSpell* CastOn(int id, CPlayer* owner, CCreature* target, int seed = 1) {
        CSpell* card = CreateSpell(id, owner);
        if (!card) return nullptr;
        card->SetSeed(seed);
        card->SetTargetSquare(target ? target->GetSquare() : nullptr);
        if (!target || !target->CanReceiveSpell(false, card, false) ||
            !dlg->CastHelperSpell(nullptr, card, false, false, true, false)) {
            DiscardSpell(card);
            return nullptr;
        }
        return card;
    }
    static int CountId(CCreature* creature, int id) {
        int count = 0;
        CSpellList::WalkGuard guard;
        for (CSpellList* n = creature->GetAttachedSpells(); n; n = n->Next(true)) {
            if (n->GetSpell() && n->GetSpell()->GetId() == id) ++count;
        }
        return count;
    }
    CArcherRecruit* AddArcher(CGroup* group) {
        auto* archer = new CArcherRecruit(group->GetOwner(), group, 0, 2, 7, 0, 1, 1, 32);
        group->AddMember(archer, -1);
        return archer;
    }
    static CCreature* MemberAt(CGroup* group, int i) { return group->GetMemberAt(i); }
    static int Raw(CCreature* c) { return c->GetRawValues().hitPoints; }
};

struct Values {
    int hand, missile, attacks, level, armor, maxHp, hp, regeneration;
    bool operator==(const Values&) const = default;
};

Values Read(CCreature* c) {
    int regeneration = 0;
    c->QueryStat(kCodeRegeneration, regeneration);
    return {c->GetHandDamage(), c->GetMissileDamage(), c->GetAttacks(), c->GetLevel(),
            c->GetArmor(), c->GetMaxHitPoints(), c->GetRawValues().hitPoints, regeneration};
}

std::ostream& operator<<(std::ostream& out, const Values& v) {
    return out << "hand " << v.hand << " missile " << v.missile << " attacks " << v.attacks
               << " level " << v.level << " armor " << v.armor << " max " << v.maxHp << " hp "
               << v.hp << " regeneration " << v.regeneration;
}

// Each value card on a warrior (hand 2, armor 1, 9 of 9, level 1, one strike) or an archer
// (missile 2, armor 0, 7 of 7): the values read afterwards, clamps of the creature included.
TEST_F(MinionTest, ValueTable) {
    struct Row {
        int id;
        bool archer;
        Values after;
    };
    const Row rows[] = {
        {6, false, {3, 0, 1, 1, 1, 13, 13, 0}},   // Rite Of Growth
        {7, false, {0, 0, 1, 1, 1, 9, 9, 0}},     // Jinx (-2 hand, -2 missile, clamped)
        {7, true, {0, 0, 1, 1, 0, 7, 7, 0}},
        {8, false, {3, 0, 1, 1, 2, 11, 11, 0}},   // Veteran
        {10, false, {2, 0, 1, 1, 2, 9, 9, 0}},    // Barkskin
        {44, false, {3, 0, 1, 1, 1, 9, 9, 0}},    // Strength of Body
        {49, false, {2, 0, 1, 1, 0, 9, 9, 0}},    // Armor to Meat (clamped at 0)
        {50, true, {0, 2, 2, 1, 0, 7, 7, 0}},     // Bow of Quickening
        {78, false, {2, 0, 1, 2, 1, 9, 9, 0}},    // Minion of Order
        {82, false, {3, 0, 1, 1, 1, 9, 9, 0}},    // Vicious Strength
        {93, false, {2, 0, 1, 1, 4, 9, 9, 0}},    // Ogi's Armor
        {94, false, {4, 0, 1, 1, 1, 9, 9, 0}},    // Flaming Sword
        {96, false, {1, 0, 1, 1, 1, 9, 9, 0}},    // Weakness
        {97, true, {0, 1, 1, 1, 0, 7, 7, 0}},     // Body Rot
        {98, false, {2, 0, 1, 1, 1, 9, 9, 1}},    // Healing Balm
        {100, false, {2, 0, 1, 0, 1, 9, 9, 0}},   // Stupefy
        {110, false, {3, 0, 1, 1, 1, 9, 9, 0}},   // Spirit Sword without an opponent
        {121, false, {2, 0, 1, 1, 1, 13, 13, 0}}, // Whipping Boy
        {135, true, {0, 4, 1, 1, 0, 7, 7, 0}},    // Kumatru Archer
        {75, false, {2, 0, 1, 1, 1, 9, 4, 0}},    // Lightning Bolt: 5 through the armor
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        MakeDuel(true);
        CGroup* group = Warriors(first, 5, 5, 1);
        CCreature* target = row.archer ? AddArcher(group) : group->GetFirstMember();
        ASSERT_NE(CastOn(row.id, first, target), nullptr);
        EXPECT_EQ(Read(target), row.after);
    }
}

// Stacking: Barkskin, Vicious Strength, Weakness and Body Rot lie twice on one creature,
// other cards once.
TEST_F(MinionTest, StackingCards) {
    for (int id : {10, 82, 96, 97, 6, 44, 93}) {
        SCOPED_TRACE(id);
        MakeDuel(true);
        CCreature* target = Warriors(first, 5, 5, 1)->GetFirstMember();
        ASSERT_NE(CastOn(id, first, target), nullptr);
        const bool stacks = id == 10 || id == 82 || id == 96 || id == 97;
        EXPECT_EQ(CastOn(id, first, target) != nullptr, stacks);
        EXPECT_EQ(CountId(target, id), stacks ? 2 : 1);
    }
}

// Rite Of Growth on a creature with 5 of 6 hit points: 9 of 10, one more hand damage.
TEST_F(MinionTest, RiteOfGrowthHealsOverTheOldMaximum) {
    CGroup* group = Warriors(first, 5, 5, 0);
    auto* warrior = new CWarriorRecruit(first, group, 2, 0, 6, 1, 1, 1, 32);
    group->AddMember(warrior, -1);
    warrior->SetHitPoints(5);
    ASSERT_NE(CastOn(6, first, warrior), nullptr);
    EXPECT_EQ(warrior->GetHitPoints(), 9);
    EXPECT_EQ(warrior->GetMaxHitPoints(), 10);
    EXPECT_EQ(warrior->GetHandDamage(), 3);
}

// The target tests against no target, a warrior, an archer, a lone warrior, a warrior in a
// town and a monster.
TEST_F(MinionTest, TargetTable) {
    CGroup* group = Warriors(first, 5, 5, 2);
    CCreature* warrior = group->GetFirstMember();
    CCreature* archer = AddArcher(group);
    CCreature* lone = Warriors(first, 2, 2, 1)->GetFirstMember();
    dlg->PlaceTown(At(8, 8), first);
    CCreature* inTown = Warriors(first, 8, 8, 2)->GetFirstMember();
    CCreature* enemy = Warriors(second, 6, 3, 2)->GetFirstMember();
    constexpr RuleAnswer V = kRuleVeto;
    constexpr RuleAnswer P = kRuleNoObjection;
    struct Row {
        int id;
        RuleAnswer none, warrior, archer, lone, inTown, enemy;
    };
    const Row rows[] = {
        {44, P, P, V, P, P, P},   // non-archers only
        {50, V, V, P, V, V, V},   // archers only
        {135, V, V, P, V, V, V},  // archer recruits only
        {34, P, P, P, P, V, P},   // Sentinel: no structure under the target
        {114, V, P, P, V, P, P},  // Accursed Minion: a group of two or more
        {6, P, P, P, P, P, P},    // no test
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        std::unique_ptr<CSpell> card(CreateSpell(row.id, first));
        const std::pair<CCreature*, RuleAnswer> cases[] = {
            {nullptr, row.none}, {warrior, row.warrior}, {archer, row.archer},
            {lone, row.lone},    {inTown, row.inTown},   {enemy, row.enemy}};
        for (auto [target, answer] : cases) {
            card->SetTarget(target);
            EXPECT_EQ(card->CheckTarget(), answer) << (target ? target->GetGroupIndex() : -1);
        }
    }
}

// "No further minion spells" refuses minion cards but no group card; "owner only" lets
// only the creature's owner aim minion spells at it.
TEST_F(MinionTest, VetoesOfCardsInForce) {
    for (int id : {4, 120, 160}) {
        SCOPED_TRACE(id);
        MakeDuel(true);
        CCreature* target = Warriors(first, 5, 5, 2)->GetFirstMember();
        ASSERT_NE(CastOn(id, first, target), nullptr);
        EXPECT_EQ(CastOn(10, first, target), nullptr);
        EXPECT_EQ(CastOn(10, second, target), nullptr);
        std::unique_ptr<CSpell> group(CreateSpell(19, second));  // a group card
        EXPECT_EQ(target->QueryA2(kCodeAllowTarget, group.get()), kRuleNoObjection);
    }
    for (int id : {163, 164}) {
        SCOPED_TRACE(id);
        MakeDuel(true);
        CCreature* target = Warriors(first, 5, 5, 2)->GetFirstMember();
        ASSERT_NE(CastOn(id, first, target), nullptr);
        EXPECT_TRUE(target->AcceptsSpellsFrom(first));
        EXPECT_FALSE(target->AcceptsSpellsFrom(second));
        EXPECT_EQ(CastOn(10, second, target), nullptr);
        EXPECT_NE(CastOn(10, first, target), nullptr);
    }
}

// Strikes of plain recruits bounce: no attacker, a monster and a recruit with a visible spell
// get through.
TEST_F(MinionTest, ReflectTable) {
    CCreature* plain = Warriors(second, 2, 2, 1)->GetFirstMember();
    CCreature* marked = Warriors(second, 3, 3, 1)->GetFirstMember();
    ASSERT_NE(CastOn(10, second, marked), nullptr);
    CCreature* monster = Monsters(7, 7, 1)->GetFirstMember();
    const std::pair<CCreature*, RuleAnswer> rows[] = {
        {nullptr, kRuleNoObjection}, {monster, kRuleNoObjection},
        {marked, kRuleNoObjection},  {plain, kRuleVeto}};
    for (auto [attacker, answer] : rows) EXPECT_EQ(BouncesStrikeOf(attacker), answer);
    // A card without the rule lets every strike through.
    std::unique_ptr<CSpell> barkskin(CreateSpell(10, first));
    EXPECT_EQ(barkskin->ReflectDamage(plain), kRuleNoObjection);
}

// Dispelling takes the other visible minion spells; invisible effects and group cards stay.
TEST_F(MinionTest, DispelMinionSpells) {
    for (int id : {4, 146, 160}) {
        SCOPED_TRACE(id);
        MakeDuel(true);
        CCreature* target = Warriors(first, 5, 5, 2)->GetFirstMember();
        ASSERT_NE(CastOn(10, second, target), nullptr);
        ASSERT_NE(CastOn(93, first, target), nullptr);
        auto* hidden = new CEffect04(first);
        hidden->SetTarget(target);
        hidden->SetTargetSquare(target->GetSquare());
        hidden->SetVisible(false);
        ASSERT_EQ(dlg->CastHelperSpell(nullptr, hidden, false, false, false, false), 1);
        ASSERT_NE(CastOn(id, first, target), nullptr);
        EXPECT_EQ(CountId(target, 10), 0);
        EXPECT_EQ(CountId(target, 93), 0);
        EXPECT_EQ(CountId(target, CEffect04::kId), 1);
        EXPECT_EQ(CountId(target, id), id == 146 ? 0 : 1);
        TurnStart();
    }
}

// The lasting cards leave at their turn start: Sentinel at the fourth, Forsaken and Xia's
// Walk at the fifth; Sentinel's group moves nowhere and takes no melee damage until then.
TEST_F(MinionTest, LifetimesOverTurnStarts) {
    for (auto [id, lasts] : {std::pair{34, 3}, {132, 4}, {163, 4}}) {
        SCOPED_TRACE(id);
        MakeDuel(true);
        CCreature* target = Warriors(first, 5, 5, 1)->GetFirstMember();
        CSpell* card = CastOn(id, first, target);
        ASSERT_NE(card, nullptr);
        if (id == 34) {
            EXPECT_EQ(card->AllowEnter(At(5, 4)), kRuleVeto);
            int damage = 4, mode = kDamageMelee;
            card->DamageChange(damage, mode);
            EXPECT_EQ(damage, 0);
            damage = 4, mode = kDamageMissile;
            card->DamageChange(damage, mode);
            EXPECT_EQ(damage, 4);
        }
        if (id == 132) {
            dlg->PlaceTown(At(5, 4), second);
            EXPECT_EQ(card->AllowEnter(At(5, 4)), kRuleVeto);
            EXPECT_EQ(card->AllowStep(At(5, 4)), kRuleVeto);
            EXPECT_EQ(card->AllowEnter(At(4, 5)), kRuleNoObjection);
        }
        for (int turn = 1; turn <= lasts; ++turn) {
            TurnStart();
            EXPECT_EQ(CountId(target, id), 1) << turn;
        }
        TurnStart();
        EXPECT_EQ(CountId(target, id), 0);
    }
}

// Healing Hands heals every hurt member 1 at each turn start; Regenerate heals its creature
// fully; Albatross hurts the other members.
TEST_F(MinionTest, TurnStartCards) {
    CGroup* group = Warriors(first, 5, 5, 3);
    CCreature* a = MemberAt(group, 0);
    CCreature* b = MemberAt(group, 1);
    CCreature* c = MemberAt(group, 2);
    b->SetHitPoints(5);
    c->SetHitPoints(8);
    ASSERT_NE(CastOn(13, first, a), nullptr);
    TurnStart();
    EXPECT_EQ(Raw(b), 6);
    EXPECT_EQ(Raw(c), 9);
    EXPECT_EQ(Raw(a), 9);
    ASSERT_NE(CastOn(79, first, b), nullptr);
    TurnStart();
    EXPECT_EQ(Raw(b), 9);
    ASSERT_NE(CastOn(37, second, a), nullptr);
    TurnStart();
    EXPECT_EQ(Raw(a), 9);
    EXPECT_EQ(Raw(b), 8);  // the first seat's Regenerate heals before the second's Albatross
    EXPECT_LT(Raw(c), 9);
}

// Pixie Dust's effect rides on every other member, newcomers included, and leaves when the
// card's creature dies.
TEST_F(MinionTest, RidersLeaveWithTheirCard) {
    CGroup* group = Warriors(first, 5, 5, 3);
    CCreature* a = MemberAt(group, 0);
    CCreature* b = MemberAt(group, 1);
    ASSERT_NE(CastOn(36, second, a), nullptr);
    EXPECT_EQ(a->GetHandDamage(), 2);
    EXPECT_EQ(b->GetHandDamage(), 0);
    EXPECT_EQ(CountId(b, 2000000022), 1);
    // A member that joins later gets its copy, which leaves with the card too.
    auto* joined = new CWarriorRecruit(first, group, 2, 0, 9, 1, 1, 1, 32);
    ASSERT_TRUE(group->AddMember(joined, -1));
    group->ApplyMemberEffects();
    EXPECT_EQ(joined->GetHandDamage(), 0);
    EXPECT_TRUE(KillCreature(a));
    EXPECT_EQ(b->GetHandDamage(), 2);
    EXPECT_EQ(joined->GetHandDamage(), 2);
    EXPECT_EQ(CountId(b, 2000000022), 0);
    EXPECT_EQ(CountId(joined, 2000000022), 0);
    TurnStart();
}

// Beast's Embrace gains armor for each visible alteration attached after it only.
TEST_F(MinionTest, BeastsEmbraceCountsVisibleAlterations) {
    CCreature* target = Warriors(first, 5, 5, 1)->GetFirstMember();
    ASSERT_NE(CastOn(11, first, target), nullptr);
    EXPECT_EQ(target->GetArmor(), 1);
    ASSERT_NE(CastOn(10, first, target), nullptr);  // +1 and +1 bonus
    auto* hidden = new CEffect04(first);
    hidden->SetTarget(target);
    hidden->SetTargetSquare(target->GetSquare());
    hidden->SetVisible(false);
    ASSERT_EQ(dlg->CastHelperSpell(nullptr, hidden, false, false, false, false), 1);
    EXPECT_EQ(target->GetArmor(), 3);
}

// A strike stores its attacker; when the jinxed creature dies the jinx passes to it. A hit
// without an attacker or a battle's end forgets the attacker.
TEST_F(MinionTest, JinxPassesToTheLastStriker) {
    // 1: a hit without an attacker, 2: the battle's end, 3: the striker died first.
    for (int ending : {0, 1, 2, 3}) {
        SCOPED_TRACE(ending);
        MakeDuel(true);
        CCreature* jinxed = Warriors(first, 5, 5, 1)->GetFirstMember();
        CCreature* striker = Warriors(second, 5, 4, 1)->GetFirstMember();
        auto* jinx = static_cast<CJinx*>(CastOn(7, second, jinxed));
        ASSERT_NE(jinx, nullptr);
        jinxed->QueryA(kCodeReflectDamage, striker);
        EXPECT_EQ(jinx->GetLastAttacker(), striker);
        if (ending == 1) jinxed->QueryA(kCodeReflectDamage, nullptr);
        if (ending == 2) jinxed->Query(kCodeBattleEnd);
        if (ending == 3) {
            EXPECT_TRUE(KillCreature(striker));
        }
        EXPECT_TRUE(KillCreature(jinxed));
        EXPECT_EQ(CountId(striker, 7), ending == 0 ? 1 : 0);
        if (ending == 0) {
            EXPECT_EQ(striker->GetHandDamage(), 0);
        }
        TurnStart();
    }
}

// Strikes at other members hit the whipping boy ignoring armor; spell damage does not.
TEST_F(MinionTest, WhippingBoyByDamageMode) {
    for (int mode : {kDamageMelee, kDamageMissile, kDamageSpell}) {
        SCOPED_TRACE(mode);
        MakeDuel(true);
        CGroup* group = Warriors(first, 5, 5, 3);
        CCreature* boy = MemberAt(group, 0);
        CCreature* other = MemberAt(group, 1);
        ASSERT_NE(CastOn(121, first, boy), nullptr);
        EXPECT_EQ(Raw(boy), 13);
        const bool redirected = mode != kDamageSpell;
        other->TakeDamage(nullptr, 3, true, mode);
        EXPECT_EQ(Raw(other), redirected ? 9 : 6);
        EXPECT_EQ(Raw(boy), redirected ? 10 : 13);
        // The boy's own strikes are his.
        boy->TakeDamage(nullptr, 2, true, mode);
        EXPECT_EQ(Raw(boy), redirected ? 8 : 11);
        // A second boy in the group is refused; two boys' groups never share a square.
        EXPECT_EQ(CastOn(121, first, MemberAt(group, 2)), nullptr);
        CGroup* rival = Warriors(first, 5, 6, 1);
        ASSERT_NE(CastOn(121, first, rival->GetFirstMember()), nullptr);
        EXPECT_EQ(group->QueryA(kCodeAllowShare, rival->GetFirstMember()), kRuleVeto);
        TurnStart();
    }
}

// Mirrored Armor blocks strikes until its own dice draw 0, from the cast time; spell damage
// draws nothing. Two armors with the same cast time block the same strikes.
TEST_F(MinionTest, MirroredArmorSeeds) {
    for (int seed : {1, 77, 123456789, -5, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(seed);
        CRandom reference(seed);
        int expected = 1;
        while (reference.RandomInt(9) != 0) ++expected;
        std::vector<int> blocked[2];
        for (int copy = 0; copy < 2; ++copy) {
            MakeDuel(copy == 0);
            CCreature* target = Warriors(first, 5, 5, 1)->GetFirstMember();
            ASSERT_NE(CastOn(123, first, target, seed), nullptr);
            for (int strike = 1; strike <= 200 && CountId(target, 123) == 1; ++strike) {
                int damage = 3, mode = kDamageSpell;
                target->ApplyDamageChange(kCodeDamageChange, damage, mode);
                EXPECT_EQ(damage, 3);
                damage = 3, mode = strike % 2 ? kDamageMelee : kDamageMissile;
                target->ApplyDamageChange(kCodeDamageChange, damage, mode);
                blocked[copy].push_back(damage);
            }
            EXPECT_EQ(CountId(target, 123), 0);
            TurnStart();
        }
        EXPECT_EQ(blocked[0], blocked[1]);
        ASSERT_EQ(static_cast<int>(blocked[0].size()), expected);
        EXPECT_EQ(blocked[0].back(), 3);
    }
}

// Cannibalism eats the member missing the most hit points (the first on a tie, unhurt ones
// too); alone it eats nothing. At a battle's end the members after the eaten one still hear
// of the end.
TEST_F(MinionTest, Cannibalism) {
    CCreature* lone = Warriors(first, 2, 2, 1)->GetFirstMember();
    ASSERT_NE(CastOn(117, first, lone), nullptr);
    EXPECT_TRUE(lone->IsAlive());

    CGroup* group = Warriors(first, 5, 5, 4);
    CCreature* eater = MemberAt(group, 0);
    CCreature* b = MemberAt(group, 1);
    CCreature* c = MemberAt(group, 2);
    CCreature* d = MemberAt(group, 3);
    c->SetHitPoints(6);
    d->SetHitPoints(6);
    ASSERT_NE(CastOn(117, first, eater), nullptr);
    EXPECT_EQ(group->CountMembers(), 3);
    EXPECT_FALSE(c->IsAlive());
    EXPECT_TRUE(d->IsAlive());
    // At the battle's end the unhurt b is next (d is whole again): b is eaten, and the
    // jinx on d still hears of the end.
    d->SetHitPoints(9);
    auto* jinx = static_cast<CJinx*>(CastOn(7, second, d));
    ASSERT_NE(jinx, nullptr);
    d->QueryA(kCodeReflectDamage, lone);
    group->Query(kCodeBattleEnd);
    EXPECT_FALSE(b->IsAlive());
    EXPECT_EQ(jinx->GetLastAttacker(), nullptr);
    TurnStart();
}

// Codex of Order lowers its owner's Order costs by 1 while its creature lives, never below 0.
TEST_F(MinionTest, CodexOfOrder) {
    CCreature* target = Warriors(first, 5, 5, 1)->GetFirstMember();
    auto* codex = static_cast<CCodexOfOrder*>(CastOn(129, first, target));
    ASSERT_NE(codex, nullptr);
    for (auto [order, after] : {std::pair{0, 0}, {1, 0}, {3, 2}}) {
        CSpellCost cost;
        cost.AddPower(MANA_ORDER, order);
        cost.AddPower(MANA_WORLD, 2);
        codex->CostChange(nullptr, cost);
        EXPECT_EQ(cost.GetPower(MANA_ORDER), after);
        EXPECT_EQ(cost.GetPower(MANA_WORLD), 2);
    }
    EXPECT_TRUE(KillCreature(target));
    EXPECT_TRUE(codex->IsSpent());
    CSpellCost cost;
    cost.AddPower(MANA_ORDER, 3);
    codex->CostChange(nullptr, cost);
    EXPECT_EQ(cost.GetPower(MANA_ORDER), 3);
    TurnStart();
}

// Necromancer raises each other member once, at 5 of 5 with its visible spells gone; the
// card's own creature is never raised.
TEST_F(MinionTest, NecromancerRaisesOnce) {
    CGroup* group = Warriors(first, 5, 5, 3);
    CCreature* necro = MemberAt(group, 0);
    CCreature* other = MemberAt(group, 1);
    ASSERT_NE(CastOn(137, first, necro), nullptr);
    ASSERT_NE(CastOn(10, first, other), nullptr);
    EXPECT_FALSE(KillCreature(other));
    EXPECT_TRUE(other->IsAlive());
    EXPECT_EQ(other->GetHitPoints(), 5);
    EXPECT_EQ(other->GetMaxHitPoints(), 5);
    EXPECT_EQ(CountId(other, 10), 0);
    EXPECT_EQ(CountId(other, 2000000034), 1);
    EXPECT_TRUE(KillCreature(other));
    EXPECT_TRUE(KillCreature(necro));
    EXPECT_EQ(CountId(MemberAt(group, 0), 2000000034), 0);
    TurnStart();
}

// Retribution: the strike lands and its striker dies; the card leaves.
TEST_F(MinionTest, RetributionKillsTheStriker) {
    CCreature* target = Warriors(first, 5, 5, 1)->GetFirstMember();
    CCreature* striker = Warriors(second, 5, 4, 1)->GetFirstMember();
    ASSERT_NE(CastOn(115, first, target), nullptr);
    EXPECT_EQ(target->QueryA(kCodeReflectDamage, nullptr), kRuleNoObjection);
    EXPECT_EQ(CountId(target, 115), 1);
    EXPECT_EQ(target->TakeDamage(striker, 4, true, kDamageMelee), kDamageDealt);
    EXPECT_EQ(Raw(target), 5);
    EXPECT_FALSE(striker->IsAlive());
    EXPECT_EQ(CountId(target, 115), 0);
    TurnStart();
}

// Spirit Sword adds its opponent's battle armor, so the armor absorbs none of it.
TEST_F(MinionTest, SpiritSwordMatchesTheOpponentsArmor) {
    CCreature* target = Warriors(first, 5, 5, 1)->GetFirstMember();
    CCreature* opponent = Warriors(second, 5, 4, 1)->GetFirstMember();
    ASSERT_NE(CastOn(110, first, target), nullptr);
    for (auto [armor, hand] : {std::pair{0, 3}, {2, 5}, {-3, 3}}) {
        opponent->SetBattleArmor(armor);
        target->SetOpponent(opponent);
        EXPECT_EQ(target->GetHandDamage(), hand);
    }
    target->SetOpponent(nullptr);
}

}  // namespace
}  // namespace cards_test
