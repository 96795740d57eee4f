// Spell lists: merging, walks over marks, broadcasts in list order, reference counts, and
// lists changed by the spells that a walk is calling.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "rules_fixture.h"

namespace rules_test {
namespace {

// The rows fix a ranking: 1 beats everything, then 3, then 0, and 2 yields to all of them. A value
// outside these counts as 2, so 5 with 0 gives 0, and 5 with 5 gives 2 rather than 5. Each row is
// tried both ways round, since a walk must not depend on which spell comes first.
TEST(MergeRuleAnswers, PrecedenceTable) {
    struct Case {
        RuleAnswer a, b, merged;
    };
    const Case cases[] = {
        {0, 3, 3}, {3, 1, 1}, {0, 2, 0}, {5, 2, 2}, {5, 0, 0}, {1, 0, 1}, {1, 2, 1},
        {1, 1, 1}, {3, 2, 3}, {3, 3, 3}, {2, 2, 2}, {-1, 2, 2}, {5, 5, 2}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeRuleAnswers(c.a, c.b), c.merged) << c.a << " " << c.b;
        EXPECT_EQ(MergeRuleAnswers(c.b, c.a), c.merged) << c.b << " " << c.a;
    }
}

class SpellListTest : public RulesTest {
protected:
    // A chain holding the spells in order.
    static CSpellList* Chain(std::initializer_list<CSpell*> spells) {
        // The list keeps its head while it grows, because the later spells are appended behind the
        // first. A spell named twice gets two nodes and two counts; no spells at all gives null.
        CSpellList* head = nullptr;
        for (CSpell* s : spells) {
            if (!head) {
                head = new CSpellList(s);
            } else {
                head->Append(s);
            }
        }
        return head;
    }
    // Follows the raw links and so includes marked nodes, unlike Count and the walks.
    static std::vector<CSpell*> Spells(CSpellList* head) {
        std::vector<CSpell*> out;
        for (CSpellList* n = head; n; n = n->GetNext()) out.push_back(n->GetSpell());
        return out;
    }
};

TEST_F(SpellListTest, MergedAnswerDoesNotDependOnListOrder) {
    // 3 outranks 0 and 2, and 7 is no known answer and counts as no objection, so the merged
    // result has to be the grant in every order.
    const std::array<RuleAnswer, 4> answers = {0, 2, 3, 7};
    // Starts sorted because next_permutation stops after the last arrangement in ascending order;
    // only from here does the loop cover all 24.
    std::array<int, 4> order = {0, 1, 2, 3};
    do {
        std::vector<CSpell*> spells;
        for (int i : order) {
            TestSpell* s = Spell("s" + std::to_string(i));
            s->answer = answers[static_cast<std::size_t>(i)];
            spells.push_back(s);
        }
        CSpellList* list = Chain({spells[0], spells[1], spells[2], spells[3]});
        EXPECT_EQ(list->Query(kCodeAllowIncome), kRuleGrant);
        // Deletes this round's four spells, as the list was their only holder. That is why each
        // round makes new ones.
        CSpellList::DeleteChain(list);
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(LiveSpells(), 0);
}

TEST_F(SpellListTest, QuestionsAskEachUnmarkedSpellOnceInListOrder) {
    TestSpell* a = Spell("a");
    TestSpell* b = Spell("b");
    TestSpell* c = Spell("c");
    TestSpell* d = Spell("d");
    // The denial comes from b, and d is still asked after it: a walk does not stop at the first
    // answer that objects, because a later one could outrank it.
    b->answer = kRuleDeny;
    CSpellList* list = Chain({a, b, c, d});
    list->Mark(a);
    list->Mark(c);

    EXPECT_EQ(list->Query(kCodeAllowIncome), kRuleDeny);
    EXPECT_EQ(journal, (Journal{"b.AllowIncome", "d.AllowIncome"}));

    // Every node marked: nobody is asked and there is no objection.
    list->Mark(b);
    list->Mark(d);
    journal.clear();
    EXPECT_EQ(list->Query(kCodeAllowIncome), kRuleNoObjection);
    EXPECT_TRUE(journal.empty());
    CSpellList::DeleteChain(list);
}

TEST_F(SpellListTest, NodeWithoutSpellEndsTheWalk) {
    auto* head = new CSpellList();  // a head made empty
    TestSpell* a = Spell("a");
    a->answer = kRuleVeto;
    EXPECT_EQ(head->Query(kCodeAllowIncome), kRuleNoObjection);
    // Append fills the existing node rather than adding another one, so the head pointer a host
    // may hold stays valid.
    EXPECT_EQ(head->Append(a), head);  // the empty head takes the first spell
    EXPECT_EQ(head->Query(kCodeAllowIncome), kRuleVeto);
    CSpellList::DeleteChain(head);
}

TEST_F(SpellListTest, HostWithoutSpellsAnswersNoObjectionAndKeepsValues) {
    FakeHost* host = Make<FakeHost>("host");
    // Covers all valid codes with null arguments. With nothing attached no hook can receive them,
    // so only the handling of the empty list is under test.
    for (RuleCode code = 0; code < kRuleCodeCount; ++code) {
        EXPECT_EQ(host->Query(code), kRuleNoObjection);
        EXPECT_EQ(host->QueryA(code, nullptr), kRuleNoObjection);
        EXPECT_EQ(host->QueryA2(code, nullptr), kRuleNoObjection);
        EXPECT_EQ(host->QueryA3(code, nullptr), kRuleNoObjection);
        EXPECT_EQ(host->QueryAB(code, nullptr, nullptr), kRuleNoObjection);
        EXPECT_EQ(host->QueryAB2(code, nullptr, nullptr), kRuleNoObjection);
        EXPECT_EQ(host->QueryA2B0(code, nullptr), kRuleNoObjection);
        // The values are neither zero nor equal, so a walk that cleared, copied or swapped them
        // would be noticed.
        int value = 17, other = 4;
        global.Apply(code, value);
        global.ApplyArea(nullptr, code, value);
        global.ApplyPair(code, value, other);
        global.ApplyPairArea(nullptr, code, value, other);
        global.ApplyCasterArea(nullptr, nullptr, code, value);
        EXPECT_EQ(value, 17);
        EXPECT_EQ(other, 4);
    }
}

TEST_F(SpellListTest, BroadcastAppliesSpellsOneAfterAnotherInListOrder) {
    auto plusOne = [](int& v) { v += 1; };
    auto twice = [](int& v) { v *= 2; };
    struct Case {
        bool plusFirst;
        int start, expected;
    };
    // From 5 the sum first gives (5 + 1) * 2 = 12 and the doubling first gives 5 * 2 + 1 = 11.
    // Unlike merged answers, changed values do depend on the order of the list.
    for (const Case& c : {Case{true, 5, 12}, Case{false, 5, 11}}) {
        TestSpell* p = Spell("plus");
        TestSpell* t = Spell("twice");
        p->change = plusOne;
        t->change = twice;
        CSpellList* list = c.plusFirst ? Chain({p, t}) : Chain({t, p});
        int value = c.start;
        list->Apply(kCodeHandDamage, value);
        EXPECT_EQ(value, c.expected);
        // A marked spell changes nothing.
        list->Mark(p);
        value = c.start;
        list->Apply(kCodeHandDamage, value);
        // With plus marked only the doubling is left, so 5 becomes 10 in both orders. In the first
        // round the marked spell is the head, in the second it is the tail.
        EXPECT_EQ(value, 10);
        CSpellList::DeleteChain(list);
    }
}

TEST_F(SpellListTest, CountFindAndContainsAroundMarks) {
    TestSpell* a = Spell("a", 10);
    TestSpell* b = Spell("b", 11);
    TestSpell* c = Spell("c", 12);
    CSpellList* list = Chain({a, b, c});
    list->Mark(b);
    // Three nodes are present, but the marked b is not counted.
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->FindById(11), nullptr);
    EXPECT_EQ(list->FindById(12), c);
    EXPECT_TRUE(list->ContainsId(11));  // the node is still there until swept
    EXPECT_TRUE(list->Contains(b));

    // A marked head is always looked at by FindById, and counted.
    list->Mark(a);
    EXPECT_EQ(list->FindById(10), a);
    // Still 2 with two of the three nodes marked: the head a is counted in spite of its mark, c is
    // unmarked, and b is left out.
    EXPECT_EQ(list->Count(), 2);

    // A different object with the same id as c. HasSameCard goes by the id and passes over marked
    // nodes, so the match disappears once c is marked, although its node is still there.
    TestSpell* twin = Spell("twin", 12);
    EXPECT_TRUE(list->HasSameCard(twin));
    list->Mark(c);
    EXPECT_FALSE(list->HasSameCard(twin));
    // The twin was never in a list, so no list will release it, and the final count of live spells
    // would be off without this call.
    DiscardSpell(twin);
    CSpellList::DeleteChain(list);
    EXPECT_EQ(LiveSpells(), 0);
}

TEST_F(SpellListTest, RemoveKeepsTheChainWhole) {
    TestSpell* a = Spell("a");
    TestSpell* b = Spell("b");
    TestSpell* c = Spell("c");
    CSpellList* list = Chain({a, b, c});

    // Remove returns the head of what is left, and the caller must store it: when the head itself
    // is removed, the old pointer refers to a node that is gone.
    list = list->Remove(b);  // a middle node
    EXPECT_EQ(Spells(list), (std::vector<CSpell*>{a, c}));
    EXPECT_EQ(list->GetNext()->GetPrev(), list);

    list = list->Remove(a);  // the head: its successor heads the list
    EXPECT_EQ(Spells(list), (std::vector<CSpell*>{c}));
    EXPECT_EQ(list->GetPrev(), nullptr);

    TestSpell* stranger = Spell("stranger");
    // A spell that the list does not hold leaves chain and head as they were, so callers need not
    // check first.
    EXPECT_EQ(list->Remove(stranger), list);  // not held: unchanged
    DiscardSpell(stranger);

    list = list->Remove(c);  // the only node
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(LiveSpells(), 0);
}

TEST_F(SpellListTest, RemoveSpellTakesEveryNodeThatHoldsIt) {
    TestSpell* a = Spell("a");
    TestSpell* b = Spell("b");
    // Puts a at the head, in the middle and at the tail, so all three kinds of unlinking happen in
    // one call, including the change of head.
    CSpellList* list = Chain({a, b, a, b, a});
    list = list->RemoveSpell(a, list);
    EXPECT_EQ(Spells(list), (std::vector<CSpell*>{b, b}));
    // One count for each node: b is still held twice, though both nodes are in the same list.
    EXPECT_EQ(b->GetRefCount(), 2);
    CSpellList::DeleteChain(list);
}

TEST_F(SpellListTest, SpellLivesUntilTheLastListReleasesIt) {
    bool deleted = false;
    TestSpell* s = Spell("s");
    s->onDelete = [&] { deleted = true; };
    // Creating a spell takes no count; only putting it into a list does. The count goes 0, 3, then
    // 1 after two lists let go, and the spell is deleted when the third does.
    EXPECT_EQ(s->GetRefCount(), 0);
    CSpellList* hand = Chain({s});
    CSpellList* cast = Chain({s});
    CSpellList* active = Chain({s});
    EXPECT_EQ(s->GetRefCount(), 3);

    hand = hand->Remove(s);
    CSpellList::DeleteChain(cast);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(s->GetRefCount(), 1);
    active = active->Remove(s);
    // From here on s points to a deleted spell and only the flag may be used.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(hand, nullptr);
    EXPECT_EQ(active, nullptr);
}

TEST_F(SpellListTest, DeleteAllMarksEachSpellForItsOwnerWhileTheBoardExists) {
    for (bool boardExists : {true, false}) {
        board.boardExists = boardExists;
        TestSpell* a = Spell("a", 1, kTargetMinion, kKindAlteration, first.Id());
        TestSpell* b = Spell("b", 2, kTargetMinion, kKindAlteration, second.Id());
        // The active lists hold a second count on each spell. It keeps the spells alive through
        // DeleteAll, so that IsMarked can still find them afterwards.
        first.AddActive(a);
        second.AddActive(b);
        CSpellList* list = Chain({a, b});
        list->DeleteAll();
        // The two spells have different owners, so this shows that each mark goes to the active
        // list of the spell's own owner. Without a board no mark is set, but the list's counts are
        // released in both rounds.
        EXPECT_EQ(first.IsMarked(a), boardExists);
        EXPECT_EQ(second.IsMarked(b), boardExists);
        CSpellList::DeleteChain(first.active);
        CSpellList::DeleteChain(second.active);
        // The next round's AddActive and the fixture's destructor both look at these pointers,
        // which would otherwise refer to the deleted chains.
        first.active = second.active = nullptr;
        EXPECT_EQ(LiveSpells(), 0);
    }
}

TEST_F(SpellListTest, SquarePictureOfTheSpellAttachedLastWins) {
    struct PictureSpell : TestSpell {
        using TestSpell::TestSpell;
        std::string picture, overlay;
        bool GetSquarePicture(std::string& name) override {
            if (picture.empty()) return false;
            name = picture;
            return true;
        }
        bool GetSquareOverlay(std::string& name) override {
            if (overlay.empty()) return false;
            name = overlay;
            return true;
        }
    };
    auto* a = new PictureSpell("a", 1, kKindAlteration, kTargetSquare, nullptr);
    auto* b = new PictureSpell("b", 2, kKindAlteration, kTargetSquare, nullptr);
    auto* c = new PictureSpell("c", 3, kKindAlteration, kTargetSquare, nullptr);
    a->picture = "first.bmp";
    b->picture = "second.bmp";
    a->overlay = "o1.bmp";
    c->overlay = "o3.bmp";
    CSpellList* list = Chain({a, b, c});
    std::string name;
    EXPECT_TRUE(list->FindSquarePicture(name));
    // Of the spells with a picture, b was attached last and wins; c comes later but has none and
    // is passed over. Overlays go the other way: a and c both have one and the first, "o1.bmp", is
    // taken.
    EXPECT_EQ(name, "second.bmp");
    EXPECT_TRUE(list->FindSquareOverlay(name));
    EXPECT_EQ(name, "o1.bmp");
    list->Mark(b);
    list->Mark(a);
    // The only spells with a picture are now marked, so the search fails, while the overlay moves
    // on to c, the remaining unmarked spell.
    EXPECT_FALSE(list->FindSquarePicture(name));
    EXPECT_TRUE(list->FindSquareOverlay(name));
    EXPECT_EQ(name, "o3.bmp");
    CSpellList::DeleteChain(list);
}

TEST_F(SpellListTest, SquareMarkerOnlyForVisibleLastingNonTerrainSpells) {
    struct Case {
        std::int32_t kind, targetKind;
        bool visible, marked;
    };
    // The second, third and fourth rows each change one property of the first and lose the marker.
    // The last row keeps it with another kind and a minion target, so the target need not be a
    // square.
    const Case cases[] = {
        {kKindAlteration, kTargetSquare, true, true},
        {kKindAlteration, kTargetSquare, false, false},
        {kKindManifestation, kTargetSquare, true, false},
        {kKindAlteration, kTargetTerrain, true, false},
        {kKindConjuration, kTargetMinion, true, true},
    };
    for (const Case& c : cases) {
        TestSpell* s = Spell("s", 1, c.targetKind, c.kind);
        s->SetVisible(c.visible);
        CSpellList* list = Chain({s});
        EXPECT_EQ(list->HasMarkedSquare(), c.marked) << c.kind << " " << c.targetKind;
        CSpellList::DeleteChain(list);
    }
}

// ---- Lists changed while a walk calls their spells ----

TEST_F(SpellListTest, SpellTakenOutOfPlayDuringAWalkIsNotAskedAfterwards) {
    FakeCreature* creature = Make<FakeCreature>("creature");
    TestSpell* a = Spell("a");
    TestSpell* b = Spell("b");
    TestSpell* c = Spell("c");
    for (TestSpell* s : {a, b, c}) {
        s->SetTarget(creature);
        creature->Attach(s);
    }
    // Runs inside a's hook, while the walk still has b and c ahead of it. The veto set on c makes
    // the merged answer reveal whether c was asked after all.
    a->onAsk = [&] { c->RemoveFromPlay(); };
    c->answer = kRuleVeto;
    EXPECT_EQ(creature->Query(kCodeAllowIncome), kRuleNoObjection);
    EXPECT_EQ(journal[0], "a.AllowIncome");
    // Entries are counted instead of comparing the whole journal, so lines written by other hooks
    // during the removal do not matter.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "c.AllowIncome"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.AllowIncome"), 1);
}

TEST_F(SpellListTest, NodesDeletedDuringAWalkStayUsableUntilItEnds) {
    FakeCreature* creature = Make<FakeCreature>("creature");
    TestSpell* a = Spell("a");
    TestSpell* b = Spell("b");
    TestSpell* c = Spell("c");
    TestSpell* d = Spell("d");
    // The creature's list is the only holder of these spells, so detaching one drops its last
    // count.
    for (TestSpell* s : {a, b, c, d}) creature->Attach(s);
    int deletedDuringWalk = 0;
    b->onDelete = [&] { ++deletedDuringWalk; };
    c->onDelete = [&] { ++deletedDuringWalk; };
    // b drops itself and the next spell from the list it is being asked through; the walk
    // goes on to d, and both are gone as soon as no list holds them.
    b->onAsk = [&] {
        // c goes first, so both the current node and the one after it are removed while the walk
        // stands on b. The running callback is itself stored in b, which is one more reason why
        // deletion has to wait until the hook has returned.
        creature->DetachSpell(c);
        creature->DetachSpell(b);
    };
    EXPECT_EQ(creature->Query(kCodeAllowIncome), kRuleNoObjection);
    EXPECT_EQ(journal, (Journal{"a.AllowIncome", "b.AllowIncome", "d.AllowIncome"}));
    EXPECT_EQ(deletedDuringWalk, 2);
    // Checked after the walk: a and d remain, and the two deleted spells are no longer linked.
    EXPECT_EQ(creature->GetAttachedHead()->Count(), 2);

    // The whole chain deleted from inside a walk.
    a->onAsk = [&] {
        // Reads the head again each time, because each detach replaces it. The loop ends when the
        // host has no list left, with the walk still standing on a's former node; d is not asked,
        // since it left the list before its turn.
        while (creature->GetAttachedHead()) {
            creature->DetachSpell(creature->GetAttachedHead()->GetSpell());
        }
    };
    journal.clear();
    EXPECT_EQ(creature->Query(kCodeAllowIncome), kRuleNoObjection);
    EXPECT_EQ(journal, (Journal{"a.AllowIncome"}));
    EXPECT_EQ(LiveSpells(), 0);
}

TEST_F(SpellListTest, SweepOfMarkedSpellsReleasesThemOnceEveryListLetsGo) {
    // A player's active list and the creature that hosts the spells: taking spells out of
    // play during the moves only marks them; the sweep at the end detaches each marked spell
    // from its host and drops its active node, which releases the last count.
    FakeCreature* creature = Make<FakeCreature>("creature");
    TestSpell* keep = Spell("keep", 1, kTargetMinion, kKindAlteration, first.Id());
    TestSpell* gone = Spell("gone", 2, kTargetMinion, kKindAlteration, first.Id());
    bool goneDeleted = false;
    gone->onDelete = [&] { goneDeleted = true; };
    for (TestSpell* s : {keep, gone}) {
        s->SetTarget(creature);
        creature->Attach(s);
        // Each spell now has two counts, one from the creature and one from the active list.
        // Taking it out of play must not delete it while the active node still refers to it.
        first.AddActive(s);
    }
    keep->onAsk = [&] { gone->RemoveFromPlay(); };
    creature->Query(kCodeAllowIncome);
    EXPECT_TRUE(first.IsMarked(gone));
    EXPECT_FALSE(goneDeleted);

    for (CSpellList* n = first.active; n;) {
        // The successor is read before the node can be deleted, as the node must not be touched
        // afterwards.
        CSpellList* next = n->GetNext();
        if (n->IsMarked()) {
            CSpell* spell = n->GetSpell();
            // Done while the active node still holds its count, so that the spell outlives the
            // detaching that needs its target. Deleting the node first could leave the spell to
            // die inside this call.
            DetachFromHost(spell, spell->GetTargetHost(), spell->GetTargetKind());
            // Moves the head on when the marked node is the first one; otherwise the player would
            // keep a pointer to a deleted node. Here gone is second, so the head stays with keep.
            if (n == first.active) first.active = next;
            CSpellList::DeleteNode(n);
        }
        n = next;
    }
    EXPECT_TRUE(goneDeleted);
    EXPECT_EQ(first.active->Count(), 1);
    EXPECT_EQ(creature->GetAttachedHead()->GetSpell(), keep);
}

}  // namespace
}  // namespace rules_test
