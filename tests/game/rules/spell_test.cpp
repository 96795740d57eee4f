// The spell base classes: texts, cost, target checks, taking spells back and out of play,
// riders and their carriers, group copies, damage, waits and the card's own generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "common/random.h"
#include "common/spell_cost.h"
#include "rules_fixture.h"

namespace rules_test {
namespace {

// Matches a whole journal line and ignores where and how often it occurs. Tests that care about
// the number of entries use std::count instead, and those that care about order compare the
// journal directly.
bool Has(const Journal& journal, const std::string& line) {
    return std::find(journal.begin(), journal.end(), line) != journal.end();
}

// Both numbers together choose the text. Summoning and Terrain stand without a target word. For
// alterations, target 8 reads Monster Group, while 12, which is 4 and 8 combined, drops to plain
// Group. Target 5 combines 1 and 4 and gets no target word at all. Kind 6 with target 3 keeps the
// trailing space after Minion, so trimming the result would break this row.
TEST(SpellTexts, TypeLineTable) {
    struct Case {
        std::int32_t kind, targetKind;
        const char* text;
    };
    const Case cases[] = {
        {1, 16, "Summoning"},
        {1, 32, "Summoning"},
        {3, 32, "Terrain"},
        {4, 4, "Recruit Group Conjuration"},
        {6, 3, "Minion "},
        {2, 64, "Structure Manifestation"},
        {3, 128, "Global Alteration"},
        {5, 1, "Recruit Hero"},
        {3, 2, "Monster Alteration"},
        {3, 8, "Monster Group Alteration"},
        {3, 12, "Group Alteration"},
        {4, 16, "Square Conjuration"},
        {3, 5, "Alteration"},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        TestSpell spell("s", 1, c.kind, c.targetKind, nullptr);
        EXPECT_EQ(spell.GetTypeText(), c.text) << c.kind << " " << c.targetKind;
    }
}

// Without a picture id the card id 155 names the bitmap. Once a picture id is set it takes
// precedence, and the card id no longer shows in the name.
TEST(SpellTexts, PictureNameUsesThePictureIdOrTheCardId) {
    TestSpell spell("s", 155, kKindAlteration, kTargetMinion, nullptr);
    EXPECT_EQ(spell.GetPictureName(), "155.bmp");
    spell.SetPictureId(60);
    EXPECT_EQ(spell.GetPictureName(), "60.bmp");
}

// Adds nothing to RulesTest, which supplies the players, the global holder, the board and the
// journal. It only gives these tests a suite name of their own.
class SpellTest : public RulesTest {};

TEST_F(SpellTest, CostComesFromTheTableChangedByTheOwnersSpellsInListOrder) {
    CSpellCost base;
    base.SetFromHouse(3, 2, 1);  // Clarity 2, Order 1
    GetSpellCostTable().Set(155, base);

    // Spells in force: one adds an Order, one doubles the Order; a marked one would add ten.
    TestSpell* plus = Spell("plus", 500);
    TestSpell* twice = Spell("twice", 501);
    TestSpell* swept = Spell("swept", 502);
    plus->costChange = [](CSpellCost& c) { c.AddPower(1, 1); };
    // Adds the current amount to itself, so the result depends on what ran before it. That makes
    // the list order visible in the final cost.
    twice->costChange = [](CSpellCost& c) { c.AddPower(1, c.GetPower(1)); };
    swept->costChange = [](CSpellCost& c) { c.AddPower(1, 10); };
    first.AddActive(plus);
    first.AddActive(swept);
    first.AddActive(twice);
    // Marking leaves the spell in the owner's list but must keep it out of the cost. If it were
    // still applied, the first player's Order would come out at (1 + 1 + 10) * 2 = 24 instead of
    // 4.
    first.active->Mark(swept);
    // The second player holds the same two spells in the opposite order, so the two players' costs
    // differ only through the order of their lists.
    second.AddActive(twice);
    second.AddActive(plus);

    TestSpell* mine = Spell("mine", 155, kTargetMinion, kKindAlteration, first.Id());
    TestSpell* theirs = Spell("theirs", 155, kTargetMinion, kKindAlteration, second.Id());
    TestSpell* nobodys = Spell("nobodys", 155);
    // For the first player, 1 goes to 2 by adding and then to 4 by doubling. For the second, 1
    // goes to 2 by doubling and then to 3 by adding. A spell without an owner has no list to walk
    // and keeps the table's cost.
    EXPECT_EQ(mine->GetCost().GetPower(1), (1 + 1) * 2);
    EXPECT_EQ(theirs->GetCost().GetPower(1), 1 * 2 + 1);
    EXPECT_EQ(nobodys->GetCost(), base);
    EXPECT_EQ(mine->GetCost().GetPower(4), 2);

    // These ids must cost nothing even though their owner has plus and twice in force. An empty
    // cost shows that the owner's changes are skipped too, since plus alone would otherwise have
    // added an Order.
    for (int id : {-1, 714, 2000000003}) {
        TestSpell* effect = Spell("effect", id, kTargetMinion, kKindAlteration, first.Id());
        EXPECT_EQ(effect->GetCost(), CSpellCost()) << id;
        DiscardSpell(effect);
    }
    for (CSpell* s : {static_cast<CSpell*>(mine), static_cast<CSpell*>(theirs),
                      static_cast<CSpell*>(nobodys)}) {
        DiscardSpell(s);
    }
    // The table is reached through a global accessor and not through the fixture, so the entry for
    // 155 would otherwise stay visible to later tests in the same process.
    GetSpellCostTable().Clear();
}

TEST_F(SpellTest, StructureSpellsNeedAStructureOnTheirSquare) {
    FakeSquare* town = Make<FakeSquare>("town");
    FakeSquare* field = Make<FakeSquare>("field");
    town->structure = true;
    struct Case {
        std::int32_t targetKind;
        FakeSquare* square;
        RuleAnswer target, squareCheck;
    };
    // The only combination answered with 1 is a structure spell over a square without a structure.
    // A structure spell with no square yet gets 2, so a missing square is not treated as a missing
    // structure.
    const Case cases[] = {
        {kTargetStructure, town, 2, 2},   {kTargetStructure, field, 1, 1},
        {kTargetStructure, nullptr, 2, 2}, {kTargetSquare, field, 2, 2},
        {kTargetMinion, field, 2, 2},      {kTargetGlobal, nullptr, 2, 2},
    };
    for (const Case& c : cases) {
        auto spell = std::make_unique<TestSpell>("s", 1, kKindAlteration, c.targetKind, nullptr);
        spell->SetTargetSquare(c.square);
        // The qualified call runs the base class check directly. A plain virtual call would reach
        // TestSpell's own version, which gives the answer scripted in targetAnswer.
        EXPECT_EQ(spell->CSpell::CheckTarget(), c.target) << c.targetKind;
        EXPECT_EQ(spell->CheckTargetSquare(c.square), c.squareCheck) << c.targetKind;
    }
}

TEST_F(SpellTest, TakingBackAPendingGroupSpellClearsEveryMember) {
    FakeSquare* square = Make<FakeSquare>("square");
    FakeGroup* group = Make<FakeGroup>("group");
    FakeCreature* m1 = Make<FakeCreature>("m1");
    FakeCreature* m2 = Make<FakeCreature>("m2");
    group->members = {m1, m2};
    // The spell's target is only m1. Detach can reach m2's pending entry only by going from m1
    // through this group to its members, so the links must be in place before it runs.
    m1->group = m2->group = group;

    TestSpell* spell = Spell("hex", 300, kTargetGroup);
    CSpellList* castList = new CSpellList(spell);  // the turn's cast list keeps it alive
    spell->SetTargetSquare(square);
    spell->SetTarget(m1);
    square->AddPendingSpell(spell);
    m1->AddPendingSpell(spell);
    m2->AddPendingSpell(spell);

    spell->Detach();
    EXPECT_EQ(square->GetPendingSpells(), nullptr);
    EXPECT_EQ(m1->GetPendingSpells(), nullptr);
    EXPECT_EQ(m2->GetPendingSpells(), nullptr);
    EXPECT_EQ(spell->GetTargetSquareHost(), nullptr);
    EXPECT_EQ(spell->GetTargetHost(), nullptr);
    EXPECT_TRUE(Has(journal, "RefreshCreatureBar square"));
    EXPECT_TRUE(Has(journal, "RedrawCreature m1"));
    EXPECT_TRUE(Has(journal, "RedrawCreature m2"));
    // The three pending entries on the square, m1 and m2 have each given up their reference, and
    // the one left belongs to castList. Deleting that chain then frees the spell.
    EXPECT_EQ(spell->GetRefCount(), 1);
    CSpellList::DeleteChain(castList);
}

TEST_F(SpellTest, TakingBackASquareOrGlobalSpell) {
    FakeSquare* square = Make<FakeSquare>("square");
    PlainSpell* onSquare = Card("ward", 301, kTargetSquare);
    PlainSpell* onAll = Card("storm", 302, kTargetGlobal);
    onSquare->SetTargetSquare(square);
    square->AddPendingSpell(onSquare);
    global.AddPendingSpell(onAll);
    // Holds both spells after their pending entries go, so that their target pointers can still be
    // read once Detach has returned.
    CSpellList* castList = new CSpellList(onSquare);
    castList->Append(onAll);

    onSquare->Detach();
    onAll->Detach();
    EXPECT_EQ(square->GetPendingSpells(), nullptr);
    EXPECT_EQ(global.GetPendingSpells(), nullptr);
    EXPECT_EQ(onSquare->GetTargetSquareHost(), nullptr);
    EXPECT_TRUE(Has(journal, "RedrawSquare square"));
    EXPECT_TRUE(Has(journal, "RefreshCreatureBar square"));

    // Taken back while only its pending node held it: gone, without touching freed memory.
    PlainSpell* lone = Card("lone", 303, kTargetSquare);
    lone->SetTargetSquare(square);
    square->AddPendingSpell(lone);
    lone->Detach();
    // The two survivors are onSquare and onAll, still held by castList. The spell named lone had
    // no other holder, so it is destroyed during its own Detach and must not be used after that
    // call.
    EXPECT_EQ(LiveSpells(), 2);
    CSpellList::DeleteChain(castList);
}

class RemoveFromPlayTest : public RulesTest {
protected:
    // A creature on a square with spells attached and registered for the first player.
    TestSpell* OnCreature(FakeCreature* creature, const std::string& name, int id = 400) {
        TestSpell* s = Spell(name, id, kTargetMinion, kKindAlteration, first.Id());
        // RemoveFromPlay finds the host through the spell's target, not through the list the spell
        // sits in. Target and attachment therefore have to name the same creature; the test with
        // the stray spell breaks this pairing on purpose.
        s->SetTarget(creature);
        creature->Attach(s);
        first.AddActive(s);
        return s;
    }
};

TEST_F(RemoveFromPlayTest, MarksTheSpellOnItsHostAndForItsOwner) {
    FakeCreature* creature = Make<FakeCreature>("creature");
    TestSpell* a = OnCreature(creature, "a");
    TestSpell* b = OnCreature(creature, "b");
    a->RemoveFromPlay();
    // Leaving play marks the entry and does not unlink it. GetAttachedHead returns the raw list,
    // so its first entry is still a's, while GetAttachedSpells passes over marked entries and
    // arrives at b.
    EXPECT_TRUE(creature->GetAttachedHead()->IsMarked());
    EXPECT_EQ(creature->GetAttachedSpells()->GetSpell(), b);
    EXPECT_TRUE(first.IsMarked(a));
    EXPECT_FALSE(first.IsMarked(b));
    EXPECT_TRUE(Has(journal, "SpellLeftPlay a"));
    // b is still visible on the creature: the outline stays.
    EXPECT_FALSE(Has(journal, "DropCreatureOutline creature"));

    b->RemoveFromPlay();
    EXPECT_TRUE(Has(journal, "DropCreatureOutline creature"));
    EXPECT_EQ(creature->GetAttachedSpells(), nullptr);
}

TEST_F(RemoveFromPlayTest, OutlineGoesWhenOnlyInvisibleSpellsRemain) {
    FakeCreature* creature = Make<FakeCreature>("creature");
    TestSpell* card = OnCreature(creature, "card");
    TestSpell* bow = OnCreature(creature, "bow");
    // An invisible spell stays attached and in force but does not count for the outline, so the
    // outline must go although the creature's list still has an unmarked entry.
    bow->SetVisible(false);
    card->RemoveFromPlay();
    EXPECT_TRUE(Has(journal, "DropCreatureOutline creature"));
}

TEST_F(RemoveFromPlayTest, OtherSpellsOnTheHostAreCheckedAgain) {
    FakeSquare* square = Make<FakeSquare>("square");
    square->structure = true;
    auto onSquare = [&](const std::string& name, std::int32_t targetKind) {
        TestSpell* s = Spell(name, 401, targetKind, kKindAlteration, first.Id());
        s->SetTargetSquare(square);
        square->Attach(s);
        first.AddActive(s);
        return s;
    };
    TestSpell* leaving = onSquare("leaving", kTargetSquare);
    TestSpell* stays = onSquare("stays", kTargetSquare);
    TestSpell* needsIt = onSquare("needsIt", kTargetSquare);
    TestSpell* building = onSquare("building", kTargetStructure);
    // needsIt fails its target check once leaving is gone; the structure card fails its
    // square check once the structure is gone.
    needsIt->targetAnswer = kRuleDeny;
    // The structure disappears only after the building spell is attached. Nothing rechecks the
    // spells at this moment; that happens when another spell leaves the same square.
    square->structure = false;
    // With the target check made to pass, only the square check can remove the building spell, so
    // the two reasons for removal are tested apart.
    building->targetAnswer = kRuleNoObjection;

    leaving->RemoveFromPlay();
    EXPECT_FALSE(first.IsMarked(stays));
    EXPECT_TRUE(first.IsMarked(needsIt));
    EXPECT_TRUE(first.IsMarked(building));
    EXPECT_EQ(square->GetAttachedSpells()->GetSpell(), stays);
    // Four spells were attached and one is counted: leaving went by itself, and the recheck took
    // needsIt and building with it.
    EXPECT_EQ(square->GetAttachedSpells()->Count(), 1);
    EXPECT_TRUE(Has(journal, "RedrawSquare square"));
}

TEST_F(RemoveFromPlayTest, RecheckEndsForASpellWhoseHostIsElsewhere) {
    FakeCreature* creature = Make<FakeCreature>("creature");
    FakeCreature* elsewhere = Make<FakeCreature>("elsewhere");
    TestSpell* leaving = OnCreature(creature, "leaving");
    TestSpell* stray = OnCreature(creature, "stray");
    // The recheck walks creature's list, but taking stray out of play works on the host its target
    // names. The entry on creature therefore needs to be dropped by the recheck itself.
    stray->SetTarget(elsewhere);  // leaving play marks it on `elsewhere`, not here
    stray->targetAnswer = kRuleDeny;
    leaving->RemoveFromPlay();
    EXPECT_EQ(creature->GetAttachedSpells(), nullptr);
    // Exactly one check shows that the walk moves on. If stray stayed unmarked on creature, a
    // recheck that starts over after each removal would find it again and never end.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "stray.CheckTarget"), 1);
}

TEST_F(RemoveFromPlayTest, GlobalSpellsLeaveTheHolder) {
    // A global spell has no target creature or square. Its target kind alone has to lead
    // RemoveFromPlay to the global holder.
    PlainSpell* storm = Card("storm", 402, kTargetGlobal, first.Id());
    global.AddSpell(storm);
    first.AddActive(storm);
    storm->RemoveFromPlay();
    EXPECT_EQ(global.GetAttachedSpells(), nullptr);
    EXPECT_TRUE(first.IsMarked(storm));
}

TEST_F(RemoveFromPlayTest, SweepDetachesFromTheHostOfTheTargetKind) {
    struct Case {
        std::int32_t targetKind;
        bool detached;
    };
    // Single target bits and the combinations 3 and 12 are all detached. Kinds 0 and 256 match no
    // host type, so the spell must stay where it is.
    const Case cases[] = {{16, true}, {32, true}, {64, true}, {128, true}, {1, true},
                          {2, true},  {3, true},  {4, true},  {8, true},   {12, true},
                          {0, false}, {256, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetKind);
        FakeHost* host = Make<FakeHost>("host");
        PlainSpell* spell = Card("s", 404, c.targetKind);
        host->Attach(spell);
        // Detaching drops the host's entry, which may be the last one holding the spell. This
        // reference keeps it alive for the second call with a null host.
        const CSpellRef hold(spell);
        CSpellList* head = DetachFromHost(spell, host, c.targetKind);
        // Null is expected in both outcomes: after a detach the host's list is empty, and for
        // kinds 0 and 256 null comes back although the host still holds the spell. Callers cannot
        // read the result as proof of a detach.
        EXPECT_EQ(head, nullptr);
        EXPECT_EQ(host->GetAttachedHead() == nullptr, c.detached);
        EXPECT_EQ(DetachFromHost(spell, nullptr, c.targetKind), nullptr);
    }
}

TEST_F(RemoveFromPlayTest, EndOfGameTakesSpellsOffEveryTarget) {
    FakeSquare* square = Make<FakeSquare>("square");
    FakeGroup* group = Make<FakeGroup>("group");
    FakeCreature* m1 = Make<FakeCreature>("m1");
    FakeCreature* m2 = Make<FakeCreature>("m2");
    group->members = {m1, m2};
    group->square = square;
    m1->group = m2->group = group;
    first.groups = {group};
    board.groups = {group};

    // A minion spell on m1.
    TestSpell* curse = OnCreature(m1, "curse");
    // A group spell cast on the square, standing on and pending for every member.
    TestSpell* banner = Spell("banner", 405, kTargetGroup, kKindAlteration, second.Id());
    // The banner's only target is the square, with no creature set. Its members must be found
    // through the groups, which is why the group's square, the player's groups and the board's
    // groups are all filled in above.
    banner->SetTargetSquare(square);
    for (FakeCreature* m : {m1, m2}) {
        m->Attach(banner);
        m->AddPendingSpell(banner);
    }
    second.AddActive(banner);
    // A square spell.
    PlainSpell* ward = Card("ward", 406, kTargetSquare, first.Id());
    ward->SetTargetSquare(square);
    square->Attach(ward);
    first.AddActive(ward);

    DetachSpellFromTargets(curse);
    EXPECT_TRUE(first.IsMarked(curse));
    EXPECT_EQ(curse->GetTargetHost(), nullptr);
    // The entry is really unlinked here, not just marked as RemoveFromPlay would do. The head is
    // non-null only because banner is still on m1, so this check has to come before banner is
    // detached.
    EXPECT_FALSE(m1->GetAttachedHead()->Contains(curse));

    DetachSpellFromTargets(banner);
    EXPECT_EQ(m1->GetAttachedHead(), nullptr);
    EXPECT_EQ(m2->GetAttachedHead(), nullptr);
    EXPECT_EQ(m1->GetPendingSpells(), nullptr);
    EXPECT_EQ(m2->GetPendingSpells(), nullptr);

    DetachSpellFromTargets(ward);
    EXPECT_EQ(square->GetAttachedHead(), nullptr);
}

TEST_F(RemoveFromPlayTest, SpellsOutlivingTheirHostDoNotReachBackToIt) {
    // Held by unique_ptr so the hosts can be destroyed in the middle of the test, while the first
    // player's list still keeps the spell.
    auto creature = std::make_unique<FakeCreature>("creature");
    auto square = std::make_unique<FakeSquare>("square");
    TestSpell* curse = OnCreature(creature.get(), "curse");
    curse->SetTargetSquare(square.get());
    square->AddPendingSpell(curse);
    curse->RemoveFromPlay();
    creature.reset();
    square.reset();
    EXPECT_EQ(curse->GetTargetHost(), nullptr);
    EXPECT_EQ(curse->GetTargetSquareHost(), nullptr);
    // The sweep finds no host left to detach from.
    EXPECT_EQ(DetachFromHost(curse, curse->GetTargetHost(), curse->GetTargetKind()), nullptr);
    EXPECT_TRUE(first.IsMarked(curse));
}

// ---- Riders ----

class RiderTest : public RemoveFromPlayTest {
protected:
    // A rider made the way cards make them: registered with the carrier at construction,
    // attached to a creature and in force for its owner.
    class Rider : public CAttachedSpell {
    public:
        Rider(CSpell* carrier, CPlayer* owner, bool* deleted)
            : CAttachedSpell(carrier, kKindAlteration, owner, kTargetGroup, false),
              m_deleted(deleted) {}
        // Reports destruction through the caller's flag, which must therefore live longer than the
        // rider. A null pointer means nobody is watching.
        ~Rider() override {
            if (m_deleted) *m_deleted = true;
        }
        int GetId() override { return 2000000099; }
        // Building the copy through the constructor registers it with the same carrier. It gets no
        // flag, so the end of a clone is never mistaken for the end of the original.
        CSpell* Clone() override { return new Rider(GetCarrier(), GetOwner(), nullptr); }

    private:
        bool* m_deleted;
    };

    Rider* RideOn(CSpell* carrier, FakeCreature* creature, bool* deleted = nullptr) {
        // The constructor already enters the rider in the carrier's list. The steps below add the
        // other two links, to the creature and to the owner.
        auto* rider = new Rider(carrier, first.Id(), deleted);
        rider->SetTarget(creature);
        creature->Attach(rider);
        first.AddActive(rider);
        return rider;
    }
};

TEST_F(RiderTest, RidersLeavePlayWithTheirCarrier) {
    FakeCreature* monster = Make<FakeCreature>("monster");
    FakeCreature* m1 = Make<FakeCreature>("m1");
    FakeCreature* m2 = Make<FakeCreature>("m2");
    TestSpell* card = OnCreature(monster, "card");
    Rider* r1 = RideOn(card, m1);
    Rider* r2 = RideOn(card, m2);
    EXPECT_EQ(card->GetAttachedHead()->Count(), 2);

    card->RemoveFromPlay();
    // Each rider is out of play on its own creature and for its owner, not merely dropped
    // by the card.
    EXPECT_TRUE(first.IsMarked(r1));
    EXPECT_TRUE(first.IsMarked(r2));
    EXPECT_EQ(m1->GetAttachedSpells(), nullptr);
    EXPECT_EQ(m2->GetAttachedSpells(), nullptr);
    // The raw head is null, so riders are unlinked from the carrier's list, whereas on their
    // creatures and for their owner they are only marked.
    EXPECT_EQ(card->GetAttachedHead(), nullptr);
    EXPECT_EQ(r1->GetCarrier(), nullptr);
    EXPECT_EQ(r2->GetCarrier(), nullptr);
}

TEST_F(RiderTest, RiderTakenOutOfPlayAloneLeavesItsCarrier) {
    FakeCreature* monster = Make<FakeCreature>("monster");
    FakeCreature* m1 = Make<FakeCreature>("m1");
    TestSpell* card = OnCreature(monster, "card");
    Rider* r1 = RideOn(card, m1);
    r1->RemoveFromPlay();
    EXPECT_EQ(card->GetAttachedHead(), nullptr);
    EXPECT_TRUE(first.IsMarked(r1));
    EXPECT_EQ(m1->GetAttachedSpells(), nullptr);
    // Leaving play again later does not reach the carrier any more.
    card->RemoveFromPlay();
    EXPECT_TRUE(first.IsMarked(card));
}

TEST_F(RiderTest, RefusedCopyDoesNotDangleInItsCarrier) {
    FakeCreature* monster = Make<FakeCreature>("monster");
    TestSpell* card = OnCreature(monster, "card");
    bool discardedGone = false, deletedGone = false;

    // The proper way: a copy that no member took is discarded.
    auto* refused = new Rider(card, first.Id(), &discardedGone);
    EXPECT_EQ(card->GetAttachedHead()->Count(), 1);
    DiscardSpell(refused);
    EXPECT_TRUE(discardedGone);
    EXPECT_EQ(card->GetAttachedHead(), nullptr);

    // Deleted directly by the code that made it: the carrier lets go of it as well.
    auto* deleted = new Rider(card, first.Id(), &deletedGone);
    delete deleted;
    EXPECT_TRUE(deletedGone);
    EXPECT_EQ(card->GetAttachedHead(), nullptr);
    card->RemoveFromPlay();  // walks the carrier's riders: nothing left to reach
}

TEST_F(RiderTest, RidersOutlivingTheirCarrierForgetIt) {
    FakeCreature* m1 = Make<FakeCreature>("m1");
    auto* carrier = Spell("carrier", 403);
    // Static: the rider is freed with the fixture, after this body's locals are gone.
    static bool riderGone;
    // A static keeps its value when the test is repeated in one process, so it has to be reset by
    // hand.
    riderGone = false;
    Rider* rider = RideOn(carrier, m1, &riderGone);
    DiscardSpell(carrier);  // no list held the carrier: it goes, the rider stays in force
    EXPECT_FALSE(riderGone);
    EXPECT_EQ(rider->GetCarrier(), nullptr);
    rider->RemoveFromPlay();
    EXPECT_TRUE(first.IsMarked(rider));
}

TEST_F(RiderTest, ClonesRegisterWithTheSameCarrier) {
    FakeCreature* monster = Make<FakeCreature>("monster");
    TestSpell* card = OnCreature(monster, "card");
    auto* original = new Rider(card, first.Id(), nullptr);
    CSpell* copy = original->Clone();
    EXPECT_EQ(card->GetAttachedHead()->Count(), 2);
    // The copy is on no creature and in no player's list, so its single reference comes from the
    // carrier's list. DiscardSpell has to release that entry as well, as the empty head at the end
    // shows.
    EXPECT_EQ(copy->GetRefCount(), 1);
    DiscardSpell(copy);
    DiscardSpell(original);
    EXPECT_EQ(card->GetAttachedHead(), nullptr);
}

// ---- Group copies ----

TEST_F(SpellTest, ExactlyOneCopyOfAGroupSpellActs) {
    FakeGroup* group = Make<FakeGroup>("group");
    std::vector<FakeCreature*> members;
    std::vector<TestSpell*> copies;
    for (const char* name : {"m1", "m2", "m3"}) {
        FakeCreature* m = Make<FakeCreature>(name);
        m->group = group;
        group->members.push_back(m);
        // Each member carries a separate spell object with the same id 310. The copies find one
        // another through their target's group and the members' attached lists, so target, group
        // and attachment are all needed.
        TestSpell* copy = Spell(std::string("copy-") + name, 310, kTargetGroup);
        copy->SetTarget(m);
        copy->SetMemberCopy(true);
        m->Attach(copy);
        members.push_back(m);
        copies.push_back(copy);
    }
    // No copy has been chosen yet, so none may report that another one is acting.
    EXPECT_FALSE(copies[0]->IsOtherCopyActing());
    copies[1]->MakeActingCopy();
    EXPECT_TRUE(copies[0]->IsOtherCopyActing());
    EXPECT_FALSE(copies[1]->IsOtherCopyActing());
    // Choosing a new acting copy takes the role from the previous one. Without that, copies 1 and
    // 2 would both act and the group would feel the spell twice.
    copies[2]->MakeActingCopy();
    EXPECT_FALSE(copies[1]->IsActingCopy());
    EXPECT_TRUE(copies[1]->IsOtherCopyActing());
    EXPECT_EQ(std::count_if(copies.begin(), copies.end(),
                            [](TestSpell* c) { return c->IsActingCopy(); }),
              1);
}

// ---- Damage, sounds, pictures, waits ----

TEST_F(SpellTest, SpellDamageLogsOnlyConfirmedKills) {
    FakeCreature* creature = Make<FakeCreature>("creature");
    struct Case {
        int takeDamage, update;
        bool updateAsked;
    };
    // The first number is the scripted answer to TakeDamage and the second the answer to
    // UpdateCreature. Only a TakeDamage answer of 2 leads to the second call; with 1 or 0 the
    // scripted update answer is never used.
    const Case cases[] = {{2, 2, true}, {2, 1, true}, {1, 2, false}, {0, 2, false}};
    for (const Case& c : cases) {
        journal.clear();
        board.damage = {{c.takeDamage, c.update}};
        TestSpell* bolt = Spell("bolt", 320, kTargetMinion);
        bolt->SetTarget(creature);
        bolt->DamageTarget(3, nullptr, false);
        EXPECT_EQ(journal.front(), "TakeDamage creature 3/4");
        EXPECT_EQ(Has(journal, "UpdateCreature creature"), c.updateAsked);
        DiscardSpell(bolt);
    }
}

TEST_F(SpellTest, MinionSoundsLoadWithThreeVoices) {
    TestSpell* spell = Spell("s");
    spell->SetHitSound("WAV_CLANG");
    spell->SetBounceSound("WAV_PING");
    EXPECT_EQ(journal, (Journal{"LoadSound WAV_CLANG 3 0", "LoadSound WAV_PING 3 0"}));
    // ASSERT stops the test here on a null sound, because the next line dereferences it.
    ASSERT_NE(spell->GetHitSound(), nullptr);
    EXPECT_FALSE(spell->GetHitSound()->Play(0, 0));  // silent without a device
    EXPECT_EQ(spell->GetMissSound(), nullptr);
    DiscardSpell(spell);
}

TEST_F(SpellTest, WaitForAnimationPumpsUntilTheAnimationEndsOrTheWaitMustStop) {
    std::int32_t state = 1;
    int pumps = 0;
    // Acts as an upper bound. If the wait failed to notice the change of state, it would run out
    // of pumps and fail the checks instead of hanging.
    board.pumpsLeft = 100;
    board.onPump = [&] {
        // The state changes from inside the pump, so WaitForAnimation has to read the caller's
        // variable again after each one. On the third pump it sees 0 and returns it.
        if (++pumps == 3) state = 0;
    };
    EXPECT_EQ(WaitForAnimation(state), 0);
    EXPECT_EQ(pumps, 3);

    // Looping animations do not block.
    state = 2;
    pumps = 0;
    EXPECT_EQ(WaitForAnimation(state), 2);
    EXPECT_EQ(pumps, 0);

    // Quitting (or nothing left to run) ends the wait with the animation still playing.
    state = 1;
    board.pumpsLeft = 0;
    // The callback holds references to this test's locals, while the board belongs to the fixture
    // and outlives them.
    board.onPump = nullptr;
    EXPECT_EQ(WaitForAnimation(state), 1);

    // Without a duel window nothing is waited for.
    SetDuelServices(nullptr);
    EXPECT_EQ(WaitForAnimation(state), 1);
    SetDuelServices(&board);
}

// ---- The card's own generator ----

class DiceCard : public TestSpell {
public:
    DiceCard() : TestSpell("dice", 116, kKindManifestation, kTargetSquare, nullptr) {}
    void SetSeed(int seed) override { m_dice.Seed(seed); }
    int Roll(int n) { return m_dice.Random(n); }

private:
    CCardRandom m_dice;
};

TEST(CardRandom, SeededFromTheCastTimeBothComputersHold) {
    for (int castTime : {0, 1, 1718000000, -1718000000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(castTime);
        DiceCard here, there;
        here.SetSeed(castTime);
        there.SetSeed(castTime);
        // The shared generator's formula on the magnitude of the cast time.
        const long long magnitude = castTime < 0 ? -static_cast<long long>(castTime) : castTime;
        CRandom reference(static_cast<int>(magnitude % 100000000));
        for (int n : {11, 0, 99, 8, 4, 1000000000}) {
            // Drawn once per round and compared with both cards. Each draw advances a generator,
            // so all three must draw equally often and with the same bounds to stay in step.
            const int expected = reference.RandomInt(n);
            EXPECT_EQ(here.Roll(n), expected);
            EXPECT_EQ(there.Roll(n), expected);
        }
    }
    // A negative cast time draws what its magnitude draws.
    DiceCard negative, positive;
    negative.SetSeed(-123456789);
    positive.SetSeed(123456789);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(negative.Roll(11), positive.Roll(11));
    // Known values: from state 0 the first step gives 1, the second 31425822.
    DiceCard fresh;
    fresh.SetSeed(0);
    EXPECT_EQ(fresh.Roll(99), 0);
    // The top four digits of 31425822 are 3142, and scaling by 99 + 1 gives 314200 / 10000 = 31.
    // State 1 has top digits 0 and so rolls 0. The bound itself can come up: 9999 would give 99.
    EXPECT_EQ(fresh.Roll(99), (3142 * 100) / 10000);
}

TEST_F(SpellTest, SmallCardPictureIsMadeOnce) {
    struct Picture : CPicture {
        void Redraw(plat::Window*, int, int) override {}
        void Draw(plat::Window*, int, int, int, int) override {}
    };
    // Replaces only the picture factory, so that its calls can be counted.
    struct Window : FakeBoard {
        using FakeBoard::FakeBoard;
        int made = 0;
        std::unique_ptr<CPicture> MakeSmallCard(CSpell*) override {
            ++made;
            return std::make_unique<Picture>();
        }
    } window(journal);
    SetDuelServices(&window);
    TestSpell* spell = Spell("s");
    CPicture* picture = spell->GetPicture();
    EXPECT_NE(picture, nullptr);
    // The same pointer and a count of one show that the spell keeps the picture from the first
    // call and does not ask the board again.
    EXPECT_EQ(spell->GetPicture(), picture);
    EXPECT_EQ(window.made, 1);
    DiscardSpell(spell);
    // The window is a local of this test, so the fixture's board has to be put back before the
    // window is destroyed.
    SetDuelServices(&board);
}

}  // namespace
}  // namespace rules_test
