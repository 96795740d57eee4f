// The holder of the game-wide spells: admission, removal and the squares' forwarders.
#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace rules_test {
namespace {

class GlobalSpellsTest : public RulesTest {};

TEST_F(GlobalSpellsTest, AdmissionTable) {
    constexpr int kCard = 600;
    // Places where a spell with the newcomer's id may already sit: nowhere, in the holder's list,
    // in that list but marked as leaving, or in the pending list. The table expects a marked entry
    // to let the newcomer in and a pending one to keep it out.
    enum Where { None, InForce, InForceMarked, Pending };
    struct Case {
        const char* what;
        std::int32_t targetKind;
        Where copy;
        bool copyVisible, newVisible, newStacks;
        RuleAnswer targetVeto;   // answer of the spells in force to code 5
        // Leaves the spells in force out of the decision: the "veto skipped" row has the same
        // guard answer of 1 as "targeting vetoed", yet the newcomer is admitted.
        bool skipTargetQuestion;
        RuleAnswer checkTarget;  // the newcomer's own target check
        bool admitted;
    };
    const Case cases[] = {
        {"plain", kTargetGlobal, None, true, true, false, 2, false, 2, true},
        {"not global", kTargetSquare, None, true, true, false, 2, false, 2, false},
        {"copy in force", kTargetGlobal, InForce, true, true, false, 2, false, 2, false},
        {"copy cast this turn", kTargetGlobal, Pending, true, true, false, 2, false, 2, false},
        {"newcomer stacks", kTargetGlobal, InForce, true, true, true, 2, false, 2, true},
        {"invisible newcomer", kTargetGlobal, InForce, true, false, false, 2, false, 2, true},
        {"invisible copy", kTargetGlobal, InForce, false, true, false, 2, false, 2, true},
        {"copy leaving play", kTargetGlobal, InForceMarked, true, true, false, 2, false, 2, true},
        {"targeting vetoed", kTargetGlobal, None, true, true, false, 1, false, 2, false},
        {"targeting denied", kTargetGlobal, None, true, true, false, 0, false, 2, false},
        {"veto skipped", kTargetGlobal, None, true, true, false, 1, true, 2, true},
        {"invisible not asked", kTargetGlobal, None, true, false, false, 1, false, 2, true},
        {"own check vetoes", kTargetGlobal, None, true, true, false, 2, false, 1, false},
        {"own check grants", kTargetGlobal, None, true, true, false, 2, false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new holder for each row keeps the copies and pending spells of one row from blocking
        // the newcomer of the next.
        CGlobalSpells holder;
        // A spell in force with another id answers the targeting question.
        PlainSpell* guard = Card("guard", kCard + 1, kTargetGlobal);
        // The guard's id differs from the newcomer's, so it can refuse through its answer but
        // never as a duplicate.
        guard->answer = c.targetVeto;
        holder.AddSpell(guard);
        if (c.copy != None) {
            PlainSpell* copy = Card("copy", kCard, kTargetGlobal);
            copy->SetVisible(c.copyVisible);
            if (c.copy == Pending) {
                holder.AddPendingSpell(copy);
            } else {
                holder.AddSpell(copy);
                if (c.copy == InForceMarked) holder.GetAttachedHead()->Mark(copy);
            }
        }
        PlainSpell* newcomer = Card("new", kCard, c.targetKind);
        newcomer->SetVisible(c.newVisible);
        newcomer->SetStack(c.newStacks);
        newcomer->targetAnswer = c.checkTarget;
        // CanAddSpell only answers and does not put the newcomer in the holder, so the test
        // discards it itself. The guard and the copy are left to the holder, which ends with the
        // row; the count after the loop checks that none stayed alive.
        EXPECT_EQ(holder.CanAddSpell(c.skipTargetQuestion, newcomer), c.admitted);
        DiscardSpell(newcomer);
    }
    EXPECT_EQ(LiveSpells(), 0);
}

TEST_F(GlobalSpellsTest, ASpellAlreadyCastThisTurnIsNoDuplicateOfItself) {
    PlainSpell* storm = Card("storm", 601, kTargetGlobal);
    global.AddPendingSpell(storm);
    // Unlike the "copy cast this turn" row, the pending entry is this very object, so an equal id
    // alone must not refuse it.
    EXPECT_TRUE(global.CanAddSpell(false, storm));
    global.ClearPendingSpells();
}

TEST_F(GlobalSpellsTest, SpellsInForceReachEveryQuestionAndValue) {
    PlainSpell* a = Card("a", 602, kTargetGlobal);
    PlainSpell* b = Card("b", 603, kTargetGlobal);
    a->change = [](int& v) { v += 1; };
    b->change = [](int& v) { v *= 3; };
    global.AddSpell(a);
    global.AddSpell(b);

    int value = 2;
    global.Apply(kCodeHandDamage, value);
    // The result pins the order in which the spells act: a first gives (2 + 1) * 3 = 9, while b
    // first would give 2 * 3 + 1 = 7.
    EXPECT_EQ(value, 9);
    value = 2;
    global.ApplyArea(nullptr, kCodeHandDamage, value);
    EXPECT_EQ(value, 9);

    b->answer = kRuleVeto;
    EXPECT_EQ(global.QueryA2(kCodeAllowTarget, nullptr), kRuleVeto);
    // The first spell has no objection, so the question must travel on to the second, whose veto
    // becomes the answer of the whole holder.
    EXPECT_EQ(journal, (Journal{"a.AllowTarget", "b.AllowTarget"}));
}

TEST_F(GlobalSpellsTest, RemovingASpellAtTheEndOfAGame) {
    FakeCreature* creature = Make<FakeCreature>("creature");
    PlainSpell* storm = Card("storm", 604, kTargetGlobal, first.Id());
    PlainSpell* calm = Card("calm", 605, kTargetGlobal, first.Id());
    first.AddActive(storm);
    first.AddActive(calm);
    global.AddSpell(storm);
    global.AddSpell(calm);
    // The storm now stands in the list twice, on both sides of the calm, so a removal that stopped
    // at the first match would leave one behind.
    global.AddSpell(storm);

    // An effect riding on the storm leaves play with it.
    struct Rider : CAttachedSpell {
        Rider(CSpell* carrier, CPlayer* owner)
            : CAttachedSpell(carrier, kKindAlteration, owner, kTargetGroup, false) {}
        int GetId() override { return 2000000098; }
    };
    auto* rider = new Rider(storm, first.Id());
    rider->SetTarget(creature);
    creature->Attach(rider);
    first.AddActive(rider);

    CSpellList* head = global.RemoveSpell(storm);
    EXPECT_EQ(head, global.GetAttachedHead());
    EXPECT_EQ(head->GetSpell(), calm);
    EXPECT_EQ(head->GetNext(), nullptr);
    // The owner's active list keeps the storm's entry and only marks it, whereas the holder's list
    // drops it at once.
    EXPECT_TRUE(first.IsMarked(storm));
    EXPECT_FALSE(first.IsMarked(calm));
    EXPECT_TRUE(first.IsMarked(rider));
    // The rider was reachable from both the creature and its owner; removing its carrier has to
    // take it off the creature as well as mark it with the owner.
    EXPECT_EQ(creature->GetAttachedSpells(), nullptr);
}

TEST_F(GlobalSpellsTest, DetachingAGlobalSpellFromItsTargets) {
    PlainSpell* storm = Card("storm", 606, kTargetGlobal, first.Id());
    first.AddActive(storm);
    global.AddSpell(storm);
    PlainSpell* queued = Card("queued", 607, kTargetGlobal, first.Id());
    global.AddPendingSpell(queued);

    DetachSpellFromTargets(storm);
    EXPECT_EQ(global.GetAttachedHead(), nullptr);
    // Only the storm was detached, yet the pending list is expected to be empty too, although it
    // held a different spell.
    EXPECT_EQ(global.GetPendingSpells(), nullptr);
    EXPECT_TRUE(first.IsMarked(storm));
}

}  // namespace
}  // namespace rules_test
