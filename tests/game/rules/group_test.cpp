/*
 * Runs groups of creatures through the situations of a turn on the fixture's small board:
 * contested squares, joining and merging, steps that succeed or bounce, walks drawn on a timer,
 * and replacement by another kind of group. A group is known to its square, its owner and its
 * members at once, so the tests compare these views after a change instead of trusting one of
 * them. Steps go through the fixture's Step, which sets the destination, queues the group with its
 * owner, moves it and then settles bounces. Table tests that change the board build a new one for
 * each row, so no group of an earlier row stays in the way.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/rules/structure.h"
#include "tests/game/rules/pieces_fixture.h"

namespace pieces_test {
namespace {

class GroupTest : public PiecesTest {};

TEST_F(GroupTest, StrongerKeepsTheSquare) {
    CGroup* standing = Warriors(first, At(5, 5), 1);
    CGroup* movingFew = Warriors(second, At(5, 6), 2);
    CGroup* movingMany = Warriors(second, At(6, 5), 3);
    CGroup* mineMoving = Warriors(first, At(4, 5), 3);
    CGroup* mineMoving2 = Warriors(first, At(4, 6), 3);
    // A destination other than its own square makes a group count as moving; the group at (5, 5)
    // gets none and so is the standing one in the table.
    movingFew->GetMotion()->SetDestination(At(5, 7));
    movingMany->GetMotion()->SetDestination(At(6, 6));
    mineMoving->GetMotion()->SetDestination(At(4, 4));
    mineMoving2->GetMotion()->SetDestination(At(4, 7));

    struct Case {
        CGroup* a;
        CGroup* b;
        CGroup* winner;
        const char* what;
    };
    // The rows follow the order of the criteria: a missing group loses, standing beats moving, the
    // edge decides between owners, and size decides within one owner. Pairs are also given in
    // reverse, because the result may depend on the argument order only in a tie.
    const Case cases[] = {
        {nullptr, standing, standing, "null a"},
        {standing, nullptr, standing, "null b"},
        {movingMany, standing, standing, "standing beats a bigger moving group"},
        {standing, movingMany, standing, "standing first"},
        {movingFew, mineMoving, mineMoving, "different owners: the edge"},
        {mineMoving, movingFew, mineMoving, "edge first"},
        {mineMoving, mineMoving2, mineMoving, "same owner, a tie goes to the first"},
        {movingFew, movingMany, movingMany, "same owner, more members"},
    };
    for (const Case& c : cases) EXPECT_EQ(CGroup::Stronger(c.a, c.b), c.winner) << c.what;

    // In the rows above the edge holder's group was also the larger one, 3 against 2. With the
    // edge passed on, the group of 2 must win, which shows that size plays no part between
    // different owners.
    SetEdge(second);
    EXPECT_EQ(CGroup::Stronger(mineMoving, movingFew), movingFew);
}

TEST_F(GroupTest, EightLivingMembersAtMost) {
    CGroup* group = Warriors(first, At(5, 5), 8);
    EXPECT_EQ(group->CountMembers(), 8);
    auto* ninth = new CWarriorRecruit(first, nullptr, 2, 0, 9, 1, 1, 1, 32);
    // A refused member is not taken over by the group, which is why the same object can be offered
    // again below.
    EXPECT_FALSE(group->AddMember(ninth, -1));
    // A member being killed does not count.
    group->GetMemberAt(3)->Update(false);
    EXPECT_TRUE(group->AddMember(ninth, -1));
    // Seven living members are left after the kill, so the newcomer is the eighth and its index is
    // 7; the one being killed takes up no index.
    EXPECT_EQ(group->IndexOf(ninth), 7);
}

TEST_F(GroupTest, InsertPositions) {
    CGroup* group = Warriors(first, At(5, 5), 3);
    std::vector<CCreature*> before = group->GetMembers();
    struct Case {
        int index;
        int position;
    };
    // The group grows from row to row, so the expected positions depend on the order: after two
    // insertions it has 5 members and -1 appends at 5, then it has 6 and the index 9, past the
    // end, appends at 6.
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{-1, 5}, Case{9, 6}}) {
        auto* w = new CWarriorRecruit(first, nullptr, 1, 0, 5, 0, 1, 1, 32);
        ASSERT_TRUE(group->AddMember(w, c.index));
        EXPECT_EQ(group->IndexOf(w), c.position) << c.index;
        EXPECT_EQ(w->GetGroupIndex(), c.position);
    }
    // The first row inserted in front of the old first member, so the list's head must have been
    // replaced and must have nothing before it.
    EXPECT_EQ(group->GetFirstMember()->GetPrev(), nullptr);
}

TEST_F(GroupTest, MergeNeedsRoomTheSameOwnerAndEveryMemberLetIn) {
    struct Case {
        int from;
        int into;
        bool sameOwner;
        bool vetoJoin;
        bool merged;
    };
    // The limit is eight: 4 + 4 just fits and 5 + 4 = 9 does not. The last two rows have room to
    // spare, so only the owner or the veto can be what refuses them.
    const Case cases[] = {
        {4, 4, true, false, true},
        {5, 4, true, false, false},
        {2, 2, false, false, false},
        {3, 3, true, true, false},
    };
    for (const Case& c : cases) {
        MakeBoard(true);
        CGroup* from = Warriors(first, At(5, 5), c.from);
        CGroup* into = Warriors(c.sameOwner ? first : second, At(5, 6), c.into);
        // A member that may not join: nobody is moved at all.
        if (c.vetoJoin) Give(into->GetFirstMember(), kCodeAllowJoin, kRuleVeto);
        // The group that is called gives its members to the argument. A merge is all or nothing: a
        // refusal has to leave both counts as they were.
        EXPECT_EQ(from->Merge(into), c.merged) << c.from << "+" << c.into;
        EXPECT_EQ(from->CountMembers(), c.merged ? 0 : c.from);
        EXPECT_EQ(into->CountMembers(), c.merged ? c.from + c.into : c.into);
        // Members point back at their group, so a merge that moved the list entries alone would
        // pass the counts and fail here.
        for (CCreature* m : into->GetMembers()) EXPECT_EQ(m->GetGroup(), into);
        for (CCreature* m : from->GetMembers()) EXPECT_EQ(m->GetGroup(), from);
    }
}

// Moves as the move phase runs them, on a small board: where the group ends, whether it
// merged, and that nothing else moved.
TEST_F(GroupTest, MoveBounceAndMergeTable) {
    enum Blocker { kNone, kMountain, kEnemy, kOwn4, kOwn5, kStepVeto };
    struct Case {
        Blocker blocker;
        bool arrives;
        int membersThere;
        const char* what;
    };
    const Case cases[] = {
        {kNone, true, 3, "empty square"},
        {kMountain, false, 0, "mountain without crossing"},
        {kEnemy, false, 2, "another side's group"},
        {kOwn4, true, 7, "own group with room: merged"},
        {kOwn5, false, 6, "own group without room: back"},
        {kStepVeto, false, 0, "a step rule refuses after the lists moved"},
    };
    for (const Case& c : cases) {
        MakeBoard(true);
        CSquare* from = At(5, 5);
        CSquare* to = At(5, 6);
        CGroup* group = Warriors(first, from, 3);
        CGroup* there = nullptr;
        switch (c.blocker) {
            case kMountain: Terrain(to, kChanceMountain); break;
            case kEnemy: there = Warriors(second, to, 2); break;
            case kOwn4: there = Warriors(first, to, 4); break;
            // Six standing and three arriving would make nine, one over the limit, so the group
            // has to go back; with four standing the sum is seven and the groups merge.
            case kOwn5: there = Warriors(first, to, 6); break;
            // The veto sits on one member only, and it holds back the whole group.
            case kStepVeto: Give(group->GetFirstMember(), kCodeAllowStep, kRuleVeto); break;
            default: break;
        }
        const int groupsBefore = static_cast<int>(first->GetGroups().size());
        Step(group, to);
        // After a merge one of the two groups is no longer on the board, so this case is checked
        // through the square and the owner's list and leaves the loop before the pointers are
        // used.
        if (c.blocker == kOwn4) {
            ASSERT_EQ(to->GetGroups().size(), 1u) << c.what;
            EXPECT_EQ(to->GetGroup()->CountMembers(), 7) << c.what;
            EXPECT_FALSE(from->HasGroup()) << c.what;
            EXPECT_EQ(static_cast<int>(first->GetGroups().size()), groupsBefore - 1) << c.what;
            continue;
        }
        EXPECT_EQ(group->GetSquare(), c.arrives ? to : from) << c.what;
        const auto& onFrom = from->GetGroups();
        const auto& onTo = to->GetGroups();
        // The lists of both squares are counted as well as the group's own square, since a half
        // undone step could leave the group listed on both squares or on neither.
        EXPECT_EQ(std::count(onFrom.begin(), onFrom.end(), group), c.arrives ? 0 : 1) << c.what;
        EXPECT_EQ(std::count(onTo.begin(), onTo.end(), group), c.arrives ? 1 : 0) << c.what;
        EXPECT_EQ(group->CountMembers(), 3) << c.what;
        if (there) {
            EXPECT_EQ(there->GetSquare(), to) << c.what;
            EXPECT_EQ(there->CountMembers(), c.membersThere) << c.what;
        }
        EXPECT_FALSE(group->IsMoving()) << c.what;
        EXPECT_EQ(view.RunningAnimations(), 0) << c.what;
    }
}

TEST_F(GroupTest, WalksRunOnTheOwnersTimerAndEndTheWait) {
    struct Case {
        bool fast;
        int frames;
    };
    // An 8-frame strip: every frame at 50 ms, or 6 frames at 100 ms with fast graphics.
    for (const Case& c : {Case{false, 8}, Case{true, 6}}) {
        MakeBoard(true);
        view.fast = c.fast;
        view.stripFrames = 8;
        view.spriteFrames = 0;
        CGroup* group = Warriors(first, At(5, 5), 2);
        group->GetMotion()->SetDestination(At(6, 5));
        const std::int64_t start = plat::nowMs();
        // Not on the moving list: the walk still finishes.
        group->AnimateMovement();
        EXPECT_EQ(group->GetSquare(), At(6, 5));
        EXPECT_TRUE(group->IsDone());
        EXPECT_EQ(view.RunningAnimations(), 0);
        // One frame per tick, then the standing picture.
        EXPECT_EQ(view.spriteFrames, c.frames + 1);
        const int period = c.fast ? 100 : 50;
        // The virtual clock makes the duration exact: 9 ticks of 50 ms are 450 ms, and 7 ticks of
        // 100 ms are 700 ms with fast graphics.
        EXPECT_EQ(plat::nowMs() - start, period * (c.frames + 1));
        // The walk's timer uses the owner's address as its id. It must be gone once the walk is
        // over, or it would go on ticking for a group that has arrived.
        EXPECT_FALSE(view.HasGameTimer(reinterpret_cast<std::uintptr_t>(first)));
    }
    view.fast = false;
    view.stripFrames = 6;
}

TEST_F(GroupTest, ReplacedGroupsHandOverTheirMembers) {
    CGroup* plain = Warriors(first, At(5, 5), 3);
    const std::vector<CCreature*> members = plain->GetMembers();
    // The new group takes over the same creature objects in the same order and replaces the old
    // group on the square and with the owner, so no list may show both. The last argument seeds
    // its generator, which drops the sign: -77 becomes the state 77.
    CGroup* monsters = plain->ReplaceByNewGroup(nullptr, 0, 2, 1, 1, 8, 3, 5, 3, -77);
    ASSERT_TRUE(monsters->IsMonsterGroup());
    EXPECT_EQ(monsters->GetMembers(), members);
    EXPECT_EQ(At(5, 5)->GetGroups(), std::vector<CGroup*>{monsters});
    EXPECT_EQ(first->GetGroups(), std::vector<CGroup*>{monsters});
    EXPECT_EQ(static_cast<CMonsterGroup*>(monsters)->GetRandom().GetState(), 77);
    for (CCreature* m : members) EXPECT_EQ(m->GetGroup(), monsters);
    CGroup* back = monsters->ReplaceByPlainGroup();
    EXPECT_FALSE(back->IsMonsterGroup());
    EXPECT_EQ(back->GetMembers(), members);
    EXPECT_EQ(At(5, 5)->GetGroups(), std::vector<CGroup*>{back});
}

// A recruit for a full group is no orphan: it waits with its owner's creature holders.
TEST_F(GroupTest, RecruitForAFullGroupBecomesACreatureHolder) {
    CGroup* full = Warriors(first, At(5, 5), 8);
    // A null result does not mean that nothing was made: the creature exists and is found in a
    // group of its own among the owner's retired groups.
    EXPECT_EQ(CreateRecruit(first, At(5, 5), kProfessionArcher, kNationElf, nullptr, -1),
              nullptr);
    EXPECT_EQ(full->CountMembers(), 8);
    ASSERT_EQ(first->GetRetiredGroups().size(), 1u);
    CGroup* holder = first->GetRetiredGroups().front();
    ASSERT_EQ(holder->CountMembers(), 1);
    EXPECT_EQ(holder->GetFirstMember()->GetGroup(), holder);
    // With room the recruit joins, trained and armed.
    full->GetMemberAt(0)->Update(false);
    CCreature* archer =
        CreateRecruit(first, At(5, 5), kProfessionArcher, kNationElf, nullptr, -1);
    ASSERT_NE(archer, nullptr);
    EXPECT_EQ(archer->GetGroup(), full);
    EXPECT_TRUE(archer->IsArcher());
    EXPECT_EQ(full->CountMembers(), 8);
}

TEST_F(GroupTest, ColourBlocksAreSpreadAroundTheMiddle) {
    // Blocks 10 wide: each starts one pixel after the last one's width.
    EXPECT_EQ(CGroup::ColourBlockX(0, 3, 10), 45 - 18);
    EXPECT_EQ(CGroup::ColourBlockX(1, 3, 10), 45 - 18 + 11);
    EXPECT_EQ(CGroup::ColourBlockX(0, 1, 10), 39);
}

TEST_F(GroupTest, CreatureHoldersRefuseEverything) {
    auto* lone = new CWarriorRecruit(first, nullptr, 2, 0, 9, 1, 1, 1, 32);
    first->AddCreatureHolder(lone);
    ASSERT_EQ(first->GetRetiredGroups().size(), 1u);
    CGroup* holder = first->GetRetiredGroups().front();
    EXPECT_EQ(lone->GetGroup(), holder);
    EXPECT_EQ(holder->Query(kCodeExtraMove), kRuleVeto);
    // Both groups have one member and the same owner, so neither room nor ownership can explain
    // the refusal.
    EXPECT_FALSE(holder->Merge(Warriors(first, At(5, 5), 1)));
    RuleSpell probe(first, kCodeLevel, 1);
    EXPECT_FALSE(holder->CanBeTargeted(false, &probe, 0));
    EXPECT_EQ(std::count(first->GetGroups().begin(), first->GetGroups().end(), holder), 0);
}

TEST_F(GroupTest, GroupEffectsSpreadOnceToNewMembers) {
    CGroup* group = Warriors(first, At(5, 5), 2);
    auto* effect = new CEffect23(nullptr, first, nullptr);
    // The maker keeps its spell until the cast is over: the members hold copies.
    const CSpellRef made(effect);
    effect->SetTargetSquare(At(5, 5));
    ASSERT_EQ(duel.CastHelperSpell(nullptr, effect, false, false, false, false), 1);
    // This member joins after the cast and so starts without a copy; ApplyMemberEffects has to
    // supply it. The second call must find the copies in place and add none.
    group->AddMember(new CWarriorRecruit(first, nullptr, 1, 0, 5, 0, 1, 1, 32), -1);
    group->ApplyMemberEffects();
    group->ApplyMemberEffects();
    for (CCreature* m : group->GetMembers()) {
        int copies = 0;
        for (CSpellList* n = m->GetAttachedHead(); n; n = n->GetNext()) {
            // Marked entries are on their way out, so they do not count as a copy that the member
            // holds.
            if (!n->IsMarked() && n->GetSpell()->GetId() == CEffect23::kId) ++copies;
        }
        EXPECT_EQ(copies, 1);
    }
    // Only the owner may aim minion spells at them now.
    EXPECT_TRUE(group->GetMemberAt(2)->AcceptsSpellsFrom(first));
    EXPECT_FALSE(group->GetMemberAt(2)->AcceptsSpellsFrom(second));
}

}  // namespace
}  // namespace pieces_test
