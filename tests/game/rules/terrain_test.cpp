/*
 * Sets single terrains and a few creature effects on a small board and checks who survives, who
 * may enter or leave, and which values change. Spells are put into play through the duel's helper
 * cast or the fixture's Terrain helper. Rules tied to a moment of the turn are then set off by
 * hand, by broadcasting the hook from the neutral player. Whether the terrain or the group comes
 * first matters, since casting, entering and later hooks are separate occasions for a rule to act.
 * Loops that alter the board begin each round with MakeBoard, so that a case does not meet the
 * pieces of the one before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/game/rules/pieces_fixture.h"

namespace pieces_test {
namespace {

// Adds nothing to the fixture; the separate class only gives these tests a suite name of their
// own.
class TerrainTest : public PiecesTest {};

// Which members of a group of three survive a terrain's rule when only the middle member has
// the ability the terrain asks for.
TEST_F(TerrainTest, DeathWalksTestEveryMember) {
    struct Case {
        int chanceKind;  // -1 void
        RuleCode ability;
        RuleCode hook;
        bool town;
        // Counted out of a group of three: 1 means that only the member with the ability is left,
        // 3 that the rule did not act.
        int survivors;
        const char* what;
    };
    // The town rows are the telling pair. Before the moves a town does not help, so 1 of 3 is
    // left; at turn start the same water on a town leaves all 3, while without the town it leaves
    // 1.
    const Case cases[] = {
        {kChanceWater, kCodeWaterCrossing, kCodeAfterMoves, false, 1, "water after the moves"},
        {kChanceWater, kCodeWaterCrossing, kCodeBeforeMoves, true, 1,
         "water before the moves, also on a town"},
        {kChanceWater, kCodeWaterCrossing, kCodeTurnStart, false, 1, "water at turn start"},
        {kChanceWater, kCodeWaterCrossing, kCodeTurnStart, true, 3,
         "water at turn start spares a town"},
        {-1, kCodeFlight, kCodeTurnStart, false, 1, "void at turn start"},
        {-1, kCodeFlight, kCodeAfterMoves, false, 1, "void after the moves"},
    };
    for (const Case& c : cases) {
        MakeBoard(true);
        // Fetched only after MakeBoard, because the pointer has to belong to the board of this
        // round.
        CSquare* square = At(5, 5);
        if (c.town) square->AddStructure(kStructureTown, neutral);
        // A negative kind never reaches MakeTerrain; the void is constructed directly instead.
        CSpell* terrain = c.chanceKind < 0 ? new CVoidTerrain(neutral)
                                           : MakeTerrain(c.chanceKind, neutral, false);
        terrain->SetTargetSquare(square);
        // A terrain that was not accepted would make the counts below meaningless. The assertion
        // leaves the whole test, not just this row.
        ASSERT_EQ(duel.CastHelperSpell(nullptr, terrain, true, true, false, false), 1) << c.what;
        // The group came later (a card put it there).
        CGroup* group = Warriors(first, square, 3);
        CCreature* middle = group->GetMemberAt(1);
        // The able member stands between two that lack the ability. Taking out the first one
        // shifts the others down, so a walk that lost its place would spare the last member or
        // remove the wrong one.
        Give(middle, c.ability, 1);
        neutral->BroadcastHook(c.hook);
        EXPECT_EQ(group->CountMembers(), c.survivors) << c.what;
        // The count alone does not tell which member is left.
        EXPECT_TRUE(middle->IsAlive()) << c.what;
    }
}

TEST_F(TerrainTest, WaterEntryDrownsExceptOnATown) {
    for (bool town : {false, true}) {
        MakeBoard(true);
        CSquare* water = At(5, 6);
        if (town) water->AddStructure(kStructureTown, neutral);
        CSpell* terrain = Terrain(water, kChanceWater);
        // A group that lacks water crossing but got in all the same (a card moved it).
        CGroup* group = Warriors(first, water, 2);
        // The entry is announced by hand. The group was created on the water, and an ordinary step
        // there would be refused, as WaterAndMountainsKeepOutGroupsThatCannotCross shows.
        terrain->OnGroupEnter(group, At(5, 5));
        EXPECT_EQ(group->CountMembers(), town ? 2 : 0) << town;
        // After the moves the town does not help.
        neutral->BroadcastHook(kCodeAfterMoves);
        // This adds something only in the town round, where the count falls from 2 to 0; without
        // the town it was 0 already.
        EXPECT_EQ(group->CountMembers(), 0) << town;
    }
}

TEST_F(TerrainTest, WaterCastDrownsEvenOnATown) {
    CSquare* square = At(5, 5);
    square->AddStructure(kStructureTown, neutral);
    // Here the group stands on the square before the water is cast, so it is the cast itself that
    // drowns, with no hook broadcast.
    CGroup* group = Warriors(first, square, 3);
    Give(group->GetMemberAt(2), kCodeWaterCrossing, 1);
    Terrain(square, kChanceWater);
    EXPECT_EQ(group->CountMembers(), 1);
    // The survivor was member 2 and is now the first, so it is known by its ability and not by its
    // index.
    EXPECT_TRUE(group->GetFirstMember()->CanCrossWater());
}

TEST_F(TerrainTest, WaterAndMountainsKeepOutGroupsThatCannotCross) {
    struct Case {
        int chanceKind;
        RuleCode ability;
        bool able;
    };
    // Each terrain is paired with the ability that belongs to it, once given and once withheld.
    const Case cases[] = {
        {kChanceWater, kCodeWaterCrossing, false},
        {kChanceWater, kCodeWaterCrossing, true},
        {kChanceMountain, kCodeMountainCrossing, false},
        {kChanceMountain, kCodeMountainCrossing, true},
    };
    for (const Case& c : cases) {
        MakeBoard(true);
        Terrain(At(5, 6), c.chanceKind);
        CGroup* group = Warriors(first, At(5, 5), 2);
        if (c.able) {
            // The whole group gets the ability; a group in which only some can cross is not
            // covered here.
            for (CCreature* m : group->GetMembers()) Give(m, c.ability, 1);
        }
        Step(group, At(5, 6));
        // The flag doubles as the expected outcome: the group is on the target square exactly when
        // it was able to cross.
        EXPECT_EQ(group->GetSquare() == At(5, 6), c.able) << c.chanceKind;
        // Neither a refused step nor a permitted crossing costs a member.
        EXPECT_EQ(group->CountMembers(), 2);
    }
}

TEST_F(TerrainTest, DesertWearsDownWithoutImmunity) {
    CSquare* square = At(5, 5);
    CGroup* group = Warriors(first, square, 3, 2, 5, 3);
    // One point left, so that the smallest possible loss kills this member.
    group->GetMemberAt(0)->SetHitPoints(1);
    Give(group->GetMemberAt(2), kCodeDesertImmunity, 1);
    Terrain(square, kChanceDesert);
    neutral->BroadcastHook(kCodeTurnStart);
    // The members start with 1, 5 and 5 hit points. The first dies, the second drops to 4 and the
    // immune third keeps 5. The indexes below are those after the death: old member 1 is now 0 and
    // old member 2 is now 1.
    ASSERT_EQ(group->CountMembers(), 2);
    EXPECT_EQ(group->GetMemberAt(0)->GetHitPoints(), 4);  // armor ignored
    // The armor is not used up by the loss either.
    EXPECT_EQ(group->GetMemberAt(0)->GetBattleArmor(), 3);
    EXPECT_EQ(group->GetMemberAt(1)->GetHitPoints(), 5);
}

TEST_F(TerrainTest, SwampLetsAGroupOutOnlyTheWayItCame) {
    struct Case {
        bool canExit;
        int toX;
        int toY;
        bool leaves;
    };
    // The group enters (5,5) from (4,5). Without the exit ability it may go back to (4,5) but not
    // on to (6,5) or aside to (5,6); with the ability (6,5) is open too.
    const Case cases[] = {
        {false, 4, 5, true},
        {false, 6, 5, false},
        {false, 5, 6, false},
        {true, 6, 5, true},
    };
    for (const Case& c : cases) {
        MakeBoard(true);
        CSquare* swamp = At(5, 5);
        Terrain(swamp, kChanceSwamp);
        CGroup* group = Warriors(first, At(4, 5), 2);
        if (c.canExit) {
            for (CCreature* m : group->GetMembers()) Give(m, kCodeSwampExit, 1);
        }
        Step(group, swamp);
        // Without this check a group that never got into the swamp would pass for one that had
        // left it.
        ASSERT_EQ(group->GetSquare(), swamp);
        Step(group, At(c.toX, c.toY));
        EXPECT_EQ(group->GetSquare() != swamp, c.leaves) << c.toX << "," << c.toY;
    }
}

TEST_F(TerrainTest, ForestStopsTheOpponentsMinionSpells) {
    CSquare* forest = At(5, 5);
    Terrain(forest, kChanceForest);
    CCreature* theirs = Warriors(second, forest, 1)->GetFirstMember();
    CCreature* mine = Warriors(first, At(6, 6), 1)->GetFirstMember();
    // The first seat's own creature stands in a forest as well, so the differing answers come from
    // whose creature it is and not from the ground.
    Terrain(At(6, 6), kChanceForest);
    struct Case {
        CCreature* target;
        int targetKind;
        bool allowed;
    };
    // The spell belongs to the first seat. Against the other seat's creature the recruit and
    // minion kinds are refused while the group kind passes, so the forest does not block
    // everything.
    const Case cases[] = {
        {theirs, kTargetRecruit, false},
        {theirs, kTargetMinion, false},
        {theirs, kTargetGroup, true},
        {mine, kTargetRecruit, true},
    };
    for (const Case& c : cases) {
        // Only asked about and never cast, so it can live on the stack and end with the round.
        RuleSpell spell(first, kCodeLevel, 1, 77);
        spell.SetVisible(true);
        spell.SetTargetKind(c.targetKind);
        EXPECT_EQ(c.target->CanReceiveSpell(false, &spell, false), c.allowed) << c.targetKind;
    }
}

TEST_F(TerrainTest, IceSlidesOnAndStopsAtOtherGroups) {
    // What the square beyond the first ice, (5,3), holds: nothing special, more ice, or a group of
    // the other seat.
    enum Next { kPlain, kIce, kEnemy };
    struct Case {
        Next next;
        int endY;
    };
    for (const Case& c : {Case{kPlain, 3}, Case{kIce, 2}, Case{kEnemy, 4}}) {
        MakeBoard(true);
        Terrain(At(5, 4), kChanceIce);
        if (c.next == kIce) Terrain(At(5, 3), kChanceIce);
        CGroup* enemy = c.next == kEnemy ? Warriors(second, At(5, 3), 2) : nullptr;
        CGroup* group = Warriors(first, At(5, 5), 2);
        Step(group, At(5, 4));
        ASSERT_EQ(group->GetSquare(), At(5, 4));
        EXPECT_TRUE(group->HasExtraMove() || c.next == kEnemy);
        EXPECT_EQ(group->GetSquare(), At(5, c.endY)) << c.next;
        if (enemy) {
            EXPECT_EQ(enemy->GetSquare(), At(5, 3));
            // The groups must not end up sharing the square.
            EXPECT_EQ(At(5, 3)->GetGroups().size(), 1u);
        }
        // One skate per member, each the member's own copy, gone at the next turn start (the
        // original, which no member holds, is freed at the entry: the sanitizers see a leak).
        std::vector<CSpell*> copies;
        for (CCreature* m : group->GetMembers()) {
            int skates = 0;
            for (CSpellList* n = m->GetAttachedHead(); n; n = n->GetNext()) {
                // Marked entries are passed over, and so are other attached spells; only the live
                // skates are counted.
                if (n->IsMarked() || n->GetSpell()->GetId() != CIceSkate::kId) continue;
                ++skates;
                auto* skate = dynamic_cast<CGroupSpell*>(n->GetSpell());
                ASSERT_NE(skate, nullptr);
                EXPECT_TRUE(skate->IsMemberCopy());
                EXPECT_EQ(skate->GetTarget(), m);
                // The list runs on over all members, so a skate shared by two of them would be
                // found here at the second.
                EXPECT_EQ(std::count(copies.begin(), copies.end(), skate), 0);
                copies.push_back(skate);
            }
            EXPECT_EQ(skates, 1);
        }
        neutral->BroadcastHook(kCodeTurnStart);
        EXPECT_EQ(group->GetFirstMember()->GetAttachedSpells(), nullptr);
    }
}

TEST_F(TerrainTest, TrainingEffectsCountBattleEntries) {
    // The arrays hold the expected damage for three successive refreshes of the battle values, the
    // first entry for the first refresh.
    struct Case {
        int nation;
        int hand[3];
        int missile[3];
    };
    const Case cases[] = {
        {kNationHuman, {3, 3, 2}, {1, 1, 1}},
        {kNationElf, {2, 2, 2}, {2, 1, 1}},
        {kNationCyclops, {2, 2, 2}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        MakeBoard(true);
        // A count of 0 gives an empty group, to which one warrior of the wanted nation is added by
        // hand.
        CGroup* group = Warriors(first, At(5, 5), 0);
        auto* w = new CWarriorRecruit(first, group, 2, 1, 9, 1, 1, 1, c.nation);
        group->AddMember(w, -1);
        // A null effect is accepted: the row's values must then hold with no spell cast.
        if (CSpell* effect = MakeTrainingEffect(c.nation, first)) {
            effect->SetTarget(w);
            ASSERT_EQ(duel.CastHelperSpell(nullptr, effect, false, false, false, false), 1);
        }
        group->Query(kCodeAllowBattleRound);
        for (int count = 0; count < 3; ++count) {
            w->RefreshBattleValues();
            EXPECT_EQ(w->GetHandDamage(), c.hand[count]) << c.nation << " count " << count;
            EXPECT_EQ(w->GetMissileDamage(), c.missile[count]) << c.nation << " count " << count;
        }
    }
}

TEST_F(TerrainTest, MissileImmunityAndTheLevelBonus) {
    CGroup* group = Warriors(first, At(5, 5), 1, 2, 9, 0);
    CCreature* w = group->GetFirstMember();
    auto* immune = new CEffect36(first);
    immune->SetTarget(w);
    ASSERT_EQ(duel.CastHelperSpell(nullptr, immune, false, false, false, false), 1);
    // With no armor left, a bounce can come only from the immunity.
    w->SetBattleArmor(0);
    EXPECT_EQ(w->TakeDamage(nullptr, 4, false, kDamageMissile), kDamageBounced);
    // The same 4 points get through when only the kind of damage changes. They leave the warrior 5
    // of its 9 hit points, so it is still there for the level part.
    EXPECT_EQ(w->TakeDamage(nullptr, 4, false, kDamageMelee), kDamageDealt);

    auto* level = new CAddLevel(first);
    level->SetTarget(w);
    ASSERT_EQ(duel.CastHelperSpell(nullptr, level, false, false, false, false), 1);
    CAddLevel again(first);
    again.SetTarget(w);
    // The first level bonus is in force, so a second one on the same warrior is vetoed. It is only
    // checked, not cast, and the level below stays at 2.
    EXPECT_EQ(again.CheckTarget(), kRuleVeto);
    EXPECT_EQ(w->GetLevel(), 2);

    // A monster is refused too, and no level bonus was ever cast on it, so this veto cannot come
    // from an earlier one.
    auto* monsters = new CGroup(first, At(6, 6), 1);
    At(6, 6)->AddGroup(monsters);
    auto* monster = new CMonster(first, monsters, 3, 0, 10, 1, 1, 2, 0, 1, "Ogre", 50, 50);
    monsters->AddMember(monster, -1);
    CAddLevel notForMonsters(first);
    notForMonsters.SetTarget(monster);
    EXPECT_EQ(notForMonsters.CheckTarget(), kRuleVeto);
}

}  // namespace
}  // namespace pieces_test
