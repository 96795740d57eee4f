// Spells aimed at squares: the target test, casting onto a square, and the casting of spells
// that code makes (admission, placement, spells in force, kinds).
#include "board_fixture.h"

namespace board_test {
namespace {

// Adds a spell maker, a cast call and two membership checks to the fixture. A spell in play can be
// listed in two places, among its host's attached spells and among its player's active spells.
// AttachedTo and InForce look at one each, so a test can tell a spell that left both lists from
// one that left just one.
class CastTest : public BoardTest {
protected:
    BoardSpell* Spell(const std::string& name, int id, std::int32_t targetKind,
                      CPlayer* owner = nullptr, std::int32_t kind = kKindAlteration) {
        // A null owner becomes the first seat here, so a neutral spell needs Neutral() passed in.
        // The fixture's Attach differs: there a null owner reaches the spell unchanged.
        return new BoardSpell(name, id, targetKind, owner ? owner : First(), kind);
    }
    // Casts as code does and drops a refused spell as its maker would.
    int Helper(CSpell* spell, bool allowOccupied = false, bool allowStructure = false,
               CSpell* creator = nullptr) {
        // The creator comes first in this call but last in Helper, so tests without one can leave
        // it out. The last two flags stay false in these tests.
        const int result =
            dlg->CastHelperSpell(creator, spell, allowOccupied, allowStructure, false, false);
        // A result of 0 means the spell was refused and has gone to DiscardSpell, so a test must
        // not use its pointer afterwards.
        if (!result) DiscardSpell(spell);
        return result;
    }
    bool InForce(CPlayer* player, CSpell* spell) {
        for (CSpellList* n = player->GetActiveSpells(); n; n = n->GetNext()) {
            // An entry can still be linked but marked, and a marked entry counts as out of force.
            if (n->GetSpell() == spell && !n->IsMarked()) return true;
        }
        return false;
    }
    bool AttachedTo(CSpellHost* host, CSpell* spell) {
        // Compares addresses and never reads the spell passed in, so a test may ask about a spell
        // that has already been replaced.
        for (CSpellList* n = host->GetAttachedSpells(); n; n = n->Next(true)) {
            if (n->GetSpell() == spell) return true;
        }
        return false;
    }
};

// Runs IsValidTarget once per row on a fresh board. The setup changes what is on or near the
// square, the flags change the spell and the permissions, and the last column is the expected
// answer.
TEST_F(CastTest, TargetTestOfASquare) {
    enum Setup { Nothing, Group, Town, CastlePart, SameCardIn, SameCardPending, TargetVeto };
    struct Case {
        const char* what;
        Setup setup;
        std::int32_t targetKind;
        bool codeMade, allowOccupied, allowStructure;
        bool visible = true, stacks = false, ownCheck = true;
        // Comes after the fields with defaults, so a row has to spell out every flag. With one
        // value too few, the expected answer would land in ownCheck and valid would be false.
        bool valid;
    };
    // The flags run codeMade, allowOccupied, allowStructure, visible, stacks, ownCheck, valid.
    // Neighbouring rows often differ in one input: "occupied" has allowOccupied false and expects
    // false, while the next row sets it to true and expects true.
    const Case cases[] = {
        {"plain square", Nothing, kTargetSquare, false, false, false, true, false, true, true},
        {"occupied", Group, kTargetSquare, false, false, false, true, false, true, false},
        {"occupied, allowed", Group, kTargetSquare, false, true, false, true, false, true, true},
        {"terrain on a town", Town, kTargetTerrain, true, false, false, true, false, true, false},
        {"terrain on a town, allowed", Town, kTargetTerrain, true, false, true, true, false, true, true},
        {"structure spell, no structure", Nothing, kTargetStructure, false, false, false, true, false, true, false},
        {"structure spell on a town", Town, kTargetStructure, false, false, false, true, false, true, true},
        {"castle part", CastlePart, kTargetSquare, false, false, false, true, false, true, false},
        {"castle part, allowed", CastlePart, kTargetSquare, false, false, true, true, false, true, true},
        {"same card in force", SameCardIn, kTargetSquare, false, false, false, true, false, true, false},
        {"same card cast this turn", SameCardPending, kTargetSquare, false, false, false, true, false, true, false},
        {"same card, stacking", SameCardIn, kTargetSquare, false, false, false, true, true, true, true},
        {"same card, invisible", SameCardIn, kTargetSquare, false, false, false, false, false, true, true},
        {"targeting vetoed", TargetVeto, kTargetSquare, false, false, false, true, false, true, false},
        {"targeting vetoed, made by code", TargetVeto, kTargetSquare, true, false, false, true, false, true, true},
        {"targeting vetoed, invisible", TargetVeto, kTargetSquare, false, false, false, false, false, true, true},
        {"own check fails", Nothing, kTargetSquare, false, false, false, true, false, false, false},
        {"group spell, no group", Nothing, kTargetRecruitGroup, false, false, false, true, false, true, false},
        {"group spell on a group", Group, kTargetRecruitGroup, false, false, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the duel so that a town or spell from one row can't decide the next. Squares
        // and players from before this call are gone, which is why the square is fetched after it.
        Start(true);
        CSquare* square = At(5, 5);
        switch (c.setup) {
            case Group: Place("band", First(), square); break;
            case Town: dlg->PlaceTown(square, nullptr); break;
            // The castle is added at (5, 4) but the target tested is (5, 5): a castle takes in
            // squares beside the one it is added to, and those count as structure too.
            case CastlePart: At(5, 4)->AddStructure(kStructureCastle, First()); break;
            // Sameness goes by card id, not by name: "same" and the spell called "new" below both
            // have id 700.
            case SameCardIn: Attach(square, "same", 700); break;
            case SameCardPending: square->AddPendingSpell(Spell("same", 700, kTargetSquare)); break;
            // Id 701 differs from the tested spell's 700, so a refusal here comes from the veto
            // and not from the rule against the same card twice.
            case TargetVeto: Attach(square, "guard", 701)->allowTarget = kRuleVeto; break;
            default: break;
        }
        BoardSpell* spell = Spell("new", 700, c.targetKind);
        spell->SetVisible(c.visible);
        spell->SetStack(c.stacks);
        spell->targetAnswer = c.ownCheck ? kRuleNoObjection : kRuleVeto;
        EXPECT_EQ(square->IsValidTarget(c.codeMade, spell, c.allowOccupied, c.allowStructure),
                  c.valid);
        // IsValidTarget only asks and attaches nothing, so the spell still belongs to the test.
        DiscardSpell(spell);
    }
    // Off the board nothing is a target.
    BoardSpell* spell = Spell("new", 702, kTargetSquare);
    // The call is marked as made by code and both permissions are given, so the square's place off
    // the board is what refuses the spell.
    EXPECT_FALSE(Grid().GetSquare(0, 0)->IsValidTarget(true, spell, true, true));
    DiscardSpell(spell);
}

// Calls CastSpellHere directly, without the admission steps of CastHelperSpell. When the call
// returns false the spell has found no host and the test has to discard it.
TEST_F(CastTest, CastingOntoASquare) {
    CSquare* square = At(5, 5);
    BoardSpell* spell = Spell("new", 710, kTargetSquare);
    spell->SetTargetSquare(square);
    EXPECT_TRUE(square->CastSpellHere(spell));
    EXPECT_TRUE(AttachedTo(square, spell));
    // The square's spells (and the game-wide ones) may refuse attaching.
    Attach(square, "guard", 711)->allowAttach = kRuleVeto;
    BoardSpell* refused = Spell("refused", 712, kTargetSquare);
    refused->SetTargetSquare(square);
    EXPECT_FALSE(square->CastSpellHere(refused));
    DiscardSpell(refused);
    // A group spell goes to the group; without one the player is told.
    BoardSpell* group = Spell("group", 713, kTargetRecruitGroup);
    // No target square is set on this spell: the square it is cast on looks for its own group.
    EXPECT_FALSE(At(4, 4)->CastSpellHere(group));
    // Asserts the count first, because messages[0] on an empty vector would be undefined
    // behaviour.
    ASSERT_EQ(dlg->messages.size(), 1u);
    EXPECT_EQ(dlg->messages[0], "Can't Cast Spell: No group in this square.");
    Place("band", First(), At(4, 4));
    EXPECT_TRUE(At(4, 4)->CastSpellHere(group));
    EXPECT_EQ(pieces.journal.back(), "receive band");
    // StubPieces::ReceiveSpell writes to the journal and returns true without attaching the spell,
    // so it is still the test's to discard even after a successful cast.
    DiscardSpell(group);
}

TEST_F(CastTest, GameWideSpellsJoinTheSquaresAnswers) {
    CSquare* square = At(5, 5);
    auto* global = Spell("global", 720, kTargetGlobal);
    // Added straight to the game-wide host and to no square, so what the squares answer below must
    // come from there.
    dlg->GetGlobalSpells()->AddSpell(global);
    global->allowRecruiting = kRuleVeto;
    EXPECT_EQ(square->Query(kCodeAllowRecruiting), kRuleVeto);
    EXPECT_EQ(Grid().GetSquare(4, 4)->Query(kCodeAllowRecruiting), kRuleVeto);
    int count = 1;
    global->recruitCountBonus = 4;
    // QueryOut changes the value passed in: count starts at 1, RecruitCount adds the bonus of 4,
    // and 5 comes back.
    square->QueryOut(kCodeRecruitCount, count);
    EXPECT_EQ(count, 5);
    // The off-board square of a player asks nothing of them and vetoes entry and targeting.
    CPlayerSquare* offBoard = First()->GetOffBoardSquare();
    count = 1;
    offBoard->QueryOut(kCodeRecruitCount, count);
    EXPECT_EQ(count, 1);
    // The spell's own allowTarget still says no objection, so this veto comes from the off-board
    // square itself.
    EXPECT_EQ(offBoard->QueryA2(kCodeAllowTarget, global), kRuleVeto);
    EXPECT_EQ(offBoard->QueryA3(kCodeAllowEnter, offBoard), kRuleVeto);
    EXPECT_EQ(offBoard->Query(kCodeAllowRecruiting), kRuleVeto);  // slot 6 as a square
    EXPECT_FALSE(offBoard->OwnsTimer(-1));
}

// An admitted spell must show up in four ways: on the square, in force for its owner, cast exactly
// once, and flagged as cast.
TEST_F(CastTest, HelperSpellsOnSquares) {
    CSquare* square = At(5, 5);
    BoardSpell* spell = Spell("helper", 730, kTargetSquare);
    spell->SetTargetSquare(square);
    ASSERT_EQ(Helper(spell), 1);
    EXPECT_TRUE(AttachedTo(square, spell));
    EXPECT_TRUE(InForce(First(), spell));
    EXPECT_EQ(spell->casts, 1);
    EXPECT_TRUE(spell->IsCast());

    // Occupied squares need the permission.
    Place("band", First(), At(4, 4));
    BoardSpell* blocked = Spell("blocked", 731, kTargetSquare);
    blocked->SetTargetSquare(At(4, 4));
    EXPECT_EQ(Helper(blocked), 0);
    // Uses card id 731 again on the same square. Had the blocked spell been left there, the rule
    // against the same card twice would come into play.
    BoardSpell* allowed = Spell("allowed", 731, kTargetSquare);
    allowed->SetTargetSquare(At(4, 4));
    EXPECT_EQ(Helper(allowed, true), 1);
    // No target square: refused.
    EXPECT_EQ(Helper(Spell("nowhere", 732, kTargetSquare)), 0);
}

// Both terrains are given Neutral() as owner, because Spell would otherwise pick the first seat
// and InForce would be asked about the wrong player.
TEST_F(CastTest, ANewTerrainReplacesTheOldOne) {
    CSquare* square = At(5, 5);
    BoardSpell* old = Spell("forest", 740, kTargetTerrain, Neutral());
    old->terrainType = kTerrainForest;
    old->SetTargetSquare(square);
    ASSERT_EQ(Helper(old), 1);
    EXPECT_EQ(square->GetTerrainType(), kTerrainForest);
    BoardSpell* water = Spell("water", 741, kTargetTerrain, Neutral());
    water->terrainType = kTerrainWater;
    water->SetTargetSquare(square);
    ASSERT_EQ(Helper(water), 1);
    EXPECT_EQ(square->GetTerrainType(), kTerrainWater);
    // The old terrain may no longer exist at this point. Both checks compare just its address, so
    // don't add one that reads its fields.
    EXPECT_FALSE(AttachedTo(square, old));
    EXPECT_FALSE(InForce(Neutral(), old));
    EXPECT_TRUE(InForce(Neutral(), water));
}

TEST_F(CastTest, KindsThatLeavePlayAfterTheirCast) {
    CSquare* square = At(5, 5);
    for (std::int32_t kind : {kKindSummoning, kKindManifestation}) {
        SCOPED_TRACE(kind);
        // The kind is added to the id so that the two passes, which share a square, use different
        // cards.
        BoardSpell* spell = Spell("once", 750 + kind, kTargetSquare, First(), kind);
        spell->SetTargetSquare(square);
        ASSERT_EQ(Helper(spell), 1);
        // Read after the spell has left play, so this test needs the object to outlive its removal
        // from both lists.
        EXPECT_EQ(spell->casts, 1);
        // A summoning tells its host first (code 6 with the host itself).
        EXPECT_EQ(spell->castEvents, kind == kKindSummoning ? 1 : 0);
        EXPECT_FALSE(AttachedTo(square, spell));
        EXPECT_FALSE(InForce(First(), spell));
    }
}

TEST_F(CastTest, ArrivingSpellsRecheckTheOthersOnTheHost) {
    CSquare* square = At(5, 5);
    BoardSpell* fragile = Spell("fragile", 760, kTargetSquare);
    fragile->SetTargetSquare(square);
    ASSERT_EQ(Helper(fragile), 1);
    BoardSpell* sturdy = Spell("sturdy", 761, kTargetSquare);
    sturdy->SetTargetSquare(square);
    ASSERT_EQ(Helper(sturdy), 1);
    // Changes the answer after the spell was admitted. The cast of "sturdy" above still found no
    // objection; the next arrival asks again, gets a denial and takes "fragile" off, while
    // "sturdy" stays.
    fragile->targetAnswer = kRuleDeny;
    BoardSpell* arriving = Spell("arriving", 762, kTargetSquare);
    arriving->SetTargetSquare(square);
    ASSERT_EQ(Helper(arriving), 1);
    EXPECT_FALSE(AttachedTo(square, fragile));
    EXPECT_TRUE(AttachedTo(square, sturdy));
    EXPECT_TRUE(AttachedTo(square, arriving));
}

TEST_F(CastTest, GameWideHelperSpells) {
    BoardSpell* global = Spell("global", 770, kTargetGlobal);
    ASSERT_EQ(Helper(global), 1);
    EXPECT_TRUE(AttachedTo(dlg->GetGlobalSpells(), global));
    EXPECT_TRUE(InForce(First(), global));
    // The same visible card again is refused.
    EXPECT_EQ(Helper(Spell("global", 770, kTargetGlobal)), 0);
    // The end of the duel leaves no game-wide spell behind for the next one.
    dlg->GetGlobalSpells()->AddSpell(Spell("ownerless", 771, kTargetGlobal, nullptr));
    // After this the grid and the seats are null, so At, Grid and First can't be used. The
    // game-wide host is still there, so its list has to be emptied explicitly.
    dlg->DestroyDuel();
    EXPECT_EQ(dlg->GetGlobalSpells()->GetAttachedHead(), nullptr);
    EXPECT_EQ(dlg->GetGrid(), nullptr);
    EXPECT_EQ(dlg->GetFirstSeat(), nullptr);
}

// A made spell takes its name, description and picture from its creator. Where the creator has no
// description, the help text stored for its card id is used, and where its picture is -1, the card
// id itself: 300 in the first row. A terrain spell takes none of the three.
TEST_F(CastTest, HelperSpellsTakeTheirMakersTexts) {
    dlg->SetSpellHelp(300, "help of card 300");
    BoardSpell* creator = Spell("Maker", 300, kTargetSquare);
    struct Case {
        std::int32_t targetKind;
        std::string description;  // the creator's
        int creatorPicture;
        std::string name, expectedDescription;
        int picture;
    };
    const Case cases[] = {
        {kTargetSquare, "", -1, "Maker", "help of card 300", 300},
        {kTargetSquare, "made by the maker", 42, "Maker", "made by the maker", 42},
        {kTargetTerrain, "made by the maker", 42, "", "", -1},
    };
    int id = 780;
    for (const Case& c : cases) {
        creator->SetDescription(c.description);
        creator->SetPictureId(c.creatorPicture);
        BoardSpell* made = Spell("", id++, c.targetKind);
        // id has already been raised by the line above, so it is 781, 782 and 783 here and the
        // squares are (2, 6), (2, 7) and (2, 5). Each row gets a square of its own, so no earlier
        // spell is in the way.
        made->SetTargetSquare(At(2, 5 + (id % 3)));
        Helper(made, false, false, creator);
        EXPECT_EQ(made->GetName(), c.name);
        EXPECT_EQ(made->GetDescription(), c.expectedDescription);
        EXPECT_EQ(made->GetPictureId(), c.picture);
    }
    DiscardSpell(creator);
}

TEST_F(CastTest, HelperSpellsOnCreatures) {
    StubGroup* band = Place("band", First(), At(5, 5), 2);
    StubCreature* first = band->members[0];
    BoardSpell* blessing = Spell("blessing", 790, kTargetMinion);
    blessing->SetTarget(first);
    // The cast goes through StubPieces: CanReceiveSpell agrees and sets the target, then
    // AttachSpell puts the spell on the creature.
    ASSERT_EQ(Helper(blessing), 1);
    EXPECT_TRUE(AttachedTo(first, blessing));
    EXPECT_TRUE(InForce(First(), blessing));

    BoardSpell* refused = Spell("refused", 791, kTargetMinion);
    first->accepts = false;
    refused->SetTarget(first);
    EXPECT_EQ(Helper(refused), 0);

    StubCreature* second = band->members[1];
    // accepts stays true, so the refusal below is due to the creature being dead.
    second->alive = false;
    BoardSpell* late = Spell("late", 792, kTargetMinion);
    late->SetTarget(second);
    EXPECT_EQ(Helper(late), 0);  // the target is dead
    EXPECT_EQ(Helper(Spell("untargeted", 793, kTargetMinion)), 0);
}

TEST_F(CastTest, GroupHelperSpellsGoToEachMemberThatTakesThem) {
    struct Case {
        const char* what;
        bool oneMember;
        std::vector<bool> accepts;
        std::vector<bool> holds;
        int result;
    };
    // accepts and holds run in parallel by member index. In the second row member 0 refuses,
    // member 1 takes the spell and, as it is for one member, member 2 gets none although it would
    // accept.
    const Case cases[] = {
        {"every member", false, {true, false, true}, {true, false, true}, 1},
        {"first taker only", true, {false, true, true}, {false, true, false}, 1},
        {"nobody takes it", false, {false, false}, {false, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(true);
        StubGroup* band = Place("band", First(), At(5, 5), static_cast<int>(c.accepts.size()));
        for (std::size_t i = 0; i < c.accepts.size(); ++i) band->members[i]->accepts = c.accepts[i];
        // Built directly because Spell has no parameter for oneMember.
        auto* spell = new BoardSpell("probe", 795, kTargetRecruitGroup, First(), kKindAlteration,
                                     c.oneMember);
        spell->SetTargetSquare(At(5, 5));
        // Skips Helper, which would discard a refused spell. Members hold copies and not this
        // object, so the test discards it once at the end whatever the result.
        const int result = dlg->CastHelperSpell(nullptr, spell, false, false, false, false);
        EXPECT_EQ(result, c.result);
        for (std::size_t i = 0; i < c.holds.size(); ++i) {
            CSpellList* held = band->members[i]->GetAttachedSpells();
            EXPECT_EQ(held != nullptr, c.holds[i]) << i;
            if (held) {
                // The cast down is valid because BoardSpell::Clone makes the copies and BoardSpell
                // derives from CGroupSpell.
                auto* copy = static_cast<CGroupSpell*>(held->GetSpell());
                EXPECT_TRUE(copy->IsMemberCopy());
                EXPECT_EQ(copy->GetName(), "probe");
            }
        }
        // Expected in the row where nobody takes the spell too: the group's member effects are
        // applied again even when the cast returns 0.
        EXPECT_TRUE(std::find(pieces.journal.begin(), pieces.journal.end(), "effects band") !=
                    pieces.journal.end());
        DiscardSpell(spell);
    }
}

}  // namespace
}  // namespace board_test
