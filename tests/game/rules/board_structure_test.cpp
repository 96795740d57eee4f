// Structures: change of owner and its counters, the mana choice, recruit offers, income,
// town capture, and the making of recruits.
#include "board_fixture.h"

namespace board_test {
namespace {

// Roles stand in for players in the case tables, which are built once, while each pass of a loop
// calls Start again; a CPlayer pointer stored in a table would belong to an earlier setup.
class StructureTest : public BoardTest {
protected:
    enum Role { None, Neutral_, Local, Remote };

    // Resolves the role at the moment of the call, so the answer follows the latest Start. None
    // gives null, which SetOwner takes as "no owner".
    CPlayer* Player(Role role) {
        switch (role) {
            case Neutral_: return Neutral();
            case Local: return dlg->GetLocalPlayer();
            case Remote: return dlg->GetRemotePlayer();
            default: return nullptr;
        }
    }
    // A town on canonical (5, 8) owned by the role, counters and questions reset.
    CStructure* Town(Role owner = None) {
        CSquare* square = At(5, 8);
        square->SetStructure(std::make_unique<CTownStructure>(square, kStructurePanelRect,
                                                              "sidebars\\towns\\1.bmp", 10, 10),
                             kStructureTown);
        square->GetStructure()->SetOwner(Player(owner), false);
        // Giving the town its first owner already counts as a change, so the counters are cleared
        // after SetOwner, not before. The tests then see their own changes only.
        dlg->ResetStructureChanges();
        dlg->manaAsks = 0;
        return square->GetStructure();
    }
    // Returns the offers standing after the last turn, not the number added during these turns;
    // earlier offers are included.
    static int NewTurns(CStructure* s, int turns) {
        for (int i = 0; i < turns; ++i) s->UpdateRecruits();
        return s->GetOfferCount();
    }
};

TEST_F(StructureTest, ChangeOfOwnerCountsForBothSeatsAlike) {
    struct Case {
        Role from, to;
        bool ask;
        int local, remote, asks;
    };
    // The old owner loses one and the new owner gains one, with nothing counted for Neutral or
    // None: Local to Remote gives -1 and 1. The mana question needs three things together: ask is
    // true, the new owner is the local player, and the owner really changes.
    const Case cases[] = {
        {None, Local, true, 1, 0, 1},      {None, Local, false, 1, 0, 0},
        {None, Remote, true, 0, 1, 0},     {Neutral_, Local, true, 1, 0, 1},
        {Neutral_, Remote, true, 0, 1, 0}, {Local, Remote, true, -1, 1, 0},
        {Remote, Local, true, 1, -1, 1},   {Local, Neutral_, true, -1, 0, 0},
        {Remote, Neutral_, true, 0, -1, 0}, {Local, None, true, -1, 0, 0},
        {Local, Local, true, 0, 0, 0},     {Neutral_, Neutral_, true, 0, 0, 0},
    };
    // The counters go by local and remote, not by first and second seat, so the same table must
    // hold with the local player in either seat.
    for (bool localFirst : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "seat " << (localFirst ? 1 : 2) << ": " << c.from
                                            << " -> " << c.to << " ask " << c.ask);
            Start(localFirst);
            CStructure* town = Town(c.from);
            town->SetOwner(Player(c.to), c.ask);
            EXPECT_EQ(dlg->GetStructureChange(true), c.local);
            EXPECT_EQ(dlg->GetStructureChange(false), c.remote);
            EXPECT_EQ(dlg->manaAsks, c.asks);
            EXPECT_EQ(town->GetOwner(), Player(c.to));
            CSquare* square = town->GetSquare();
            // The square must be in the new owner's list exactly once and in no other. The rows
            // with equal owners also catch a second entry for the same square. None has no list to
            // look at.
            for (Role r : {Neutral_, Local, Remote}) {
                const auto& held = Player(r)->GetStructures();
                EXPECT_EQ(std::count(held.begin(), held.end(), square), r == c.to ? 1 : 0) << r;
            }
        }
    }
}

TEST_F(StructureTest, TownPicturesFollowTheOwnersSeat) {
    CStructure* town = Town(Neutral_);
    // Here the seat decides, not who is local. Neutral and no owner share picture 10, and since
    // one town goes through the rows in order, the third row also shows that the second seat's 9
    // and 12 are replaced again.
    const std::tuple<CPlayer*, int, int> cases[] = {
        {First(), 8, 11}, {Second(), 9, 12}, {Neutral(), 10, 10}, {nullptr, 10, 10}};
    for (auto [owner, p1, p2] : cases) {
        town->SetOwner(owner, false);
        EXPECT_EQ(town->GetPicture1(), p1);
        EXPECT_EQ(town->GetPicture2(), p2);
    }
}

TEST_F(StructureTest, ALocalCaptureChoosesThePowerItProduces) {
    struct Case {
        int choice;
        int pool;      // mana of the choice in the pool afterwards
        int produced;  // GetHouse
        int income;    // the owner's income of Will afterwards
    };
    // The chosen value is kept as the house even when it yields nothing. In -1 every bit is set,
    // so a bare mask test would find Will in it; the expected zeros exclude that.
    const Case cases[] = {
        {MANA_WILL, 1, MANA_WILL, 1},
        {-1, 0, -1, 0},  // the dialog closed without a choice
        {3, 0, 3, 0},    // no power bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Start(true);
        CStructure* town = Town(Neutral_);
        dlg->chooseMana = [&](CStructure* asked) {
            EXPECT_EQ(asked, town);
            return c.choice;
        };
        town->SetOwner(dlg->GetLocalPlayer(), true);
        EXPECT_EQ(dlg->manaAsks, 1);
        // The power reaches the pool during the capture itself, with no turn start in between.
        // Comparing the total as well shows that no other power was added.
        EXPECT_EQ(dlg->GetLocalPlayer()->GetPool().GetPower(MANA_WILL), c.pool);
        EXPECT_EQ(dlg->GetLocalPlayer()->GetPool().Total(), c.pool);
        EXPECT_EQ(town->GetHouse(), c.produced);
        EXPECT_EQ(dlg->GetLocalPlayer()->GetManaIncome(MANA_WILL), c.income);
        EXPECT_EQ(town->GetProduction().Total(), c.income);
    }
    // The remote player's capture asks nothing here and leaves the power as it was.
    Start(true);
    CStructure* town = Town(Neutral_);
    // Set after Town and before the capture, so that a capture which overwrote the house would be
    // noticed.
    town->SetHouse(MANA_ORDER);
    town->SetOwner(dlg->GetRemotePlayer(), true);
    EXPECT_EQ(dlg->manaAsks, 0);
    EXPECT_EQ(town->GetHouse(), MANA_ORDER);
}

TEST_F(StructureTest, RecruitOffersComeEveryRateTurnsAfterACapture) {
    CStructure* town = Town(Neutral_);
    town->SetOwner(First(), false);
    EXPECT_EQ(town->GetRawDelay(), 2);
    std::vector<int> offers;
    for (int turn = 1; turn <= 6; ++turn) offers.push_back(NewTurns(town, 1));
    // With a delay of 2 the even turns add one offer each: turn 2 gives 1, turn 4 gives 2, turn 6
    // gives 3.
    EXPECT_EQ(offers, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    // A used offer goes at the next turn start.
    town->GetOffers().front()->SetUsed(true);
    // A used offer stops being available at once but stays in the list until the next update.
    EXPECT_EQ(town->CountAvailableRecruits(), 2);
    town->UpdateRecruits();
    // This is the seventh turn, an odd one, so no new offer hides the removal: 3 - 1 = 2.
    EXPECT_EQ(town->GetOfferCount(), 2);
    // Without an owner nothing is offered.
    town->SetOwner(nullptr, false);
    // Four turns would bring two more offers to an owned town. Zero also means that the two offers
    // still standing are gone.
    EXPECT_EQ(NewTurns(town, 4), 0);
}

TEST_F(StructureTest, OffersAreCappedAndRuledBySquareSpells) {
    CStructure* town = Town(Local);
    town->AddRecruits(20, false, kNationElf);
    EXPECT_EQ(town->GetOfferCount(), CStructure::kMaxRecruits);
    town->DeleteRecruitButtons();
    EXPECT_EQ(town->GetOfferCount(), 0);

    // Code 48 asks for more recruits per offer, code 46 changes the rate (at least 1).
    BoardSpell* rules = Attach(town->GetSquare(), "rules", 950);
    // The bonus comes on top of the usual single recruit, so each offer brings 1 + 2 = 3.
    rules->recruitCountBonus = 2;
    // The town's delay of 2 would become 2 - 5 = -3; the rate stops at 1, which means an offer
    // every turn.
    rules->recruitRateBonus = -5;
    EXPECT_EQ(town->GetRecruitRate(), 1);
    town->SetOwner(Player(Remote), false);
    EXPECT_EQ(NewTurns(town, 1), 3);
    EXPECT_EQ(NewTurns(town, 1), 6);
    // A third batch of three would make 9, so only two of it fit under the cap.
    EXPECT_EQ(NewTurns(town, 1), 8);

    // Code 8 refuses recruiting: nothing is offered.
    town->DeleteRecruitButtons();
    rules->allowRecruiting = kRuleVeto;
    town->AddRecruits(3, true, -1);
    EXPECT_EQ(town->GetOfferCount(), 0);
}

TEST_F(StructureTest, OffersOfTheLocalDeckNation) {
    dlg->GetDuelDeck().SetHouse(9);  // despair: shadow
    CStructure* town = Town(Local);
    // Nation -1 leaves the choice to the structure, which for the local owner takes it from the
    // house of the duel deck. The house must therefore be set before the offer is made.
    town->AddRecruits(1, false, -1);
    ASSERT_EQ(town->GetOfferCount(), 1);
    EXPECT_EQ(town->GetOffers().front()->GetNation(), kNationShadow);
}

TEST_F(StructureTest, ButtonsAreLaidOutByNationThenListOrder) {
    CStructure* town = Town(Local);
    for (int nation : {8, 1, 8, 4, 1, 2048}) town->AddRecruits(1, false, nation);
    town->LayoutRecruitButtons();
    // Expected order 1, 1, 4, 8, 8, 2048 over the two rows.
    const std::vector<std::pair<int, plat::Point>> expected = {
        {1, {577, 459}}, {1, {631, 459}}, {4, {685, 459}},
        {8, {739, 459}}, {8, {577, 395}}, {2048, {631, 395}}};
    std::vector<std::pair<int, plat::Point>> got;
    for (const auto& offer : town->GetOffers()) {
        auto* view = static_cast<RecordingView*>(offer->GetButton());
        EXPECT_TRUE(view->shown);
        got.emplace_back(view->nation, view->place);
    }
    // Sorts by place, so the check doesn't depend on the order of the offer list. The larger y
    // comes first, and negating x puts the smaller x first within a row.
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) {
        return std::pair{a.second.y, -a.second.x} > std::pair{b.second.y, -b.second.x};
    });
    EXPECT_EQ(got, expected);
    town->HideRecruitButtons();
    for (const auto& offer : town->GetOffers()) {
        EXPECT_FALSE(static_cast<RecordingView*>(offer->GetButton())->shown);
    }
    // A removed button leaves the list and goes to the caller.
    CRecruitOffer* first = town->GetOffers().front().get();
    std::unique_ptr<CRecruitOffer> taken = town->RemoveRecruitButton(first);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(town->GetOfferCount(), 5);
    // The caller's unique_ptr still keeps the offer alive, so the pointer is valid here. It is no
    // longer in the list, and the answer is null.
    EXPECT_EQ(town->RemoveRecruitButton(first), nullptr);
}

TEST_F(StructureTest, BoardPictureShowsOffersToTheLocalOwnerOnly) {
    CStructure* town = Town(Local);
    town->SetPictures(8, 11);
    EXPECT_EQ(town->GetBoardPicture(), 8);
    town->AddRecruits(1, false, kNationElf);
    EXPECT_EQ(town->GetBoardPicture(), 11);
    // The used offer is still in the list, yet the picture goes back: availability counts, not the
    // length of the list.
    town->GetOffers().front()->SetUsed(true);
    EXPECT_EQ(town->GetBoardPicture(), 8);
    // Puts a new structure on the same square, so the earlier town pointer must not be used from
    // here on.
    CStructure* remote = Town(Remote);
    remote->AddRecruits(1, false, kNationElf);
    EXPECT_EQ(remote->GetBoardPicture(), remote->GetPicture1());
}

TEST_F(StructureTest, IncomeOfAStructure) {
    CStructure* town = Town(Local);
    town->SetHouse(MANA_STRIFE);
    EXPECT_EQ(town->GetIncome(MANA_STRIFE), 1);
    EXPECT_EQ(town->GetIncome(MANA_ORDER), 0);
    BoardSpell* rules = Attach(town->GetSquare(), "rules", 951);
    // The rule changes the income through the reference, after the basic 1 for the town's own
    // power: 1 + 2 = 3.
    rules->incomeChange = [](int& income) { income += 2; };
    EXPECT_EQ(town->GetIncome(MANA_STRIFE), 3);
    // The change of +2 is still in force, so the zero shows that a veto outweighs it.
    rules->allowIncome = kRuleVeto;
    EXPECT_EQ(town->GetIncome(MANA_STRIFE), 0);
}

TEST_F(StructureTest, ATownChangesHandsAtTheTurnStart) {
    for (bool localFirst : {true, false}) {
        Start(localFirst);
        CStructure* town = Town(Neutral_);
        BoardSpell* watcher = Attach(town->GetSquare(), "watcher", 952);
        StubGroup* group = Place("raiders", dlg->GetLocalPlayer(), town->GetSquare());
        auto* captured = new BoardSpell("captured", 953, kTargetRecruitGroup, nullptr);
        group->Attach(captured);
        dlg->chooseMana = [](CStructure*) { return MANA_ORDER; };
        // The turn update does the whole capture: it finds the group on the square, gives the town
        // to the group's owner, asks for the power, repaints once and tells the spells on both the
        // square and the group.
        town->UpdateRecruits();
        EXPECT_EQ(town->GetOwner(), dlg->GetLocalPlayer());
        EXPECT_EQ(dlg->manaAsks, 1);
        EXPECT_EQ(dlg->repaints, 1);
        EXPECT_EQ(watcher->ownerChanges, 1);
        EXPECT_EQ(captured->captures, 1);
        const int own = localFirst ? 8 : 9;
        EXPECT_EQ(town->GetPicture1(), own);
        EXPECT_FALSE(town->IsOccupiedByEnemy());
        // Its own group standing there changes nothing; another seat's group takes it back.
        town->UpdateRecruits();
        EXPECT_EQ(dlg->GetStructureChange(true), 1);
        // The first group has to leave before the foes are placed, so that the square's group is
        // theirs when the town looks for an occupier.
        town->GetSquare()->RemoveGroup(group->Id());
        StubGroup* foes = Place("foes", dlg->GetRemotePlayer(), town->GetSquare());
        EXPECT_TRUE(town->IsOccupiedByEnemy());
        town->UpdateRecruits();
        EXPECT_EQ(town->GetOwner(), foes->owner);
        // The local player's gain and loss cancel out: 1 - 1 = 0. The remote capture adds no mana
        // question, so manaAsks stays at 1.
        EXPECT_EQ(dlg->GetStructureChange(true), 0);
        EXPECT_EQ(dlg->GetStructureChange(false), 1);
        EXPECT_EQ(dlg->manaAsks, 1);
    }
}

TEST(RecruitValuesTest, ByProfessionAndNation) {
    struct Case {
        int profession, nation;
        int hand, missile, armor, hitPoints;
    };
    // Damage and armor follow the profession, hit points follow the nation: nation 1 gives 9 to
    // professions 1 and 2 alike, while profession 1 gets 9 with nation 1 and 7 with nation 4.
    const Case cases[] = {
        {1, 1, 2, 0, 1, 9},    {1, 4, 2, 0, 1, 7},    {2, 16, 0, 2, 0, 9},
        {2, 2048, 0, 2, 0, 7}, {8, 256, 0, 0, 0, 9},  {8, 32, 0, 0, 0, 7},
        {1, 8, 2, 0, 1, 7},    {2, 1, 0, 2, 0, 9},
    };
    for (const Case& c : cases) {
        // No expected value is -1, so an output that the function leaves unwritten fails the
        // comparison.
        int hand = -1, missile = -1, armor = -1, hitPoints = -1;
        RecruitValuesFor(c.profession, c.nation, hand, missile, armor, hitPoints);
        EXPECT_EQ(std::tuple(hand, missile, armor, hitPoints),
                  std::tuple(c.hand, c.missile, c.armor, c.hitPoints))
            << c.profession << "/" << c.nation;
    }
}

class RecruitTest : public BoardTest {};

TEST_F(RecruitTest, ARecruitJoinsTheSquaresGroupWithItsTrainingEffect) {
    CSquare* square = At(6, 7);
    StubGroup* group = Place("band", First(), square, 2);
    BoardSpell* effect = nullptr;
    // The lambda keeps the spell it makes, so the test can check that this very object is attached
    // to the recruit and listed among its owner's active spells.
    pieces.trainingEffect = [&](int nation, CPlayer* owner) -> CSpell* {
        EXPECT_EQ(nation, kNationDwarf);
        effect = new BoardSpell("training", 2000000004, kTargetMinion, owner);
        return effect;
    };
    CCreature* recruit = CreateRecruit(First(), square, kProfessionWarrior, kNationDwarf,
                                       nullptr, -1);
    ASSERT_NE(recruit, nullptr);
    EXPECT_EQ(group->Living(), 3);
    EXPECT_EQ(Stub(recruit)->group, group);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->IsVisible());
    ASSERT_NE(Stub(recruit)->GetAttachedSpells(), nullptr);
    EXPECT_EQ(Stub(recruit)->GetAttachedSpells()->GetSpell(), effect);
    EXPECT_TRUE(First()->GetActiveSpells()->Contains(effect));
    ASSERT_EQ(pieces.recruits.size(), 1u);
    EXPECT_EQ(pieces.recruits[0].hitPoints, 7);
    EXPECT_EQ(pieces.recruits[0].handDamage, 2);
}

TEST_F(RecruitTest, RefusedRecruitsBecomeCreatureHolders) {
    struct Case {
        const char* what;
        int members;            // living members of the square's group (-1: no group)
        RuleAnswer join;        // the group's code 22
        RuleAnswer share;       // the group's code 27
        RuleAnswer newJoin;     // code 22 of a group made for the recruit
    };
    // Each row leaves a single obstacle. The first three concern the band already on the square;
    // with -1 the square is empty, and the group newly made for the recruit refuses it.
    const Case cases[] = {
        {"join vetoed", 2, kRuleVeto, 2, 2},
        {"share denied", 2, 2, kRuleDeny, 2},
        {"group of eight", 8, 2, 2, 2},
        {"new group refuses", -1, 2, 2, kRuleVeto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(true);
        CSquare* square = At(6, 7);
        StubGroup* group = nullptr;
        if (c.members >= 0) {
            group = Place("band", First(), square, c.members);
            group->join = c.join;
            group->share = c.share;
        }
        pieces.newGroupJoin = c.newJoin;
        int effects = 0;
        pieces.trainingEffect = [&](int, CPlayer* owner) -> CSpell* {
            ++effects;
            return new BoardSpell("training", 2000000004, kTargetMinion, owner);
        };
        CCreature* recruit =
            CreateRecruit(First(), square, kProfessionArcher, kNationElf, nullptr, -1);
        // Null means only that nobody joined the board. The creature itself was made and lives on
        // in a holder group on its owner's off-board square, listed among the retired groups.
        EXPECT_EQ(recruit, nullptr);
        ASSERT_FALSE(pieces.creatures.empty());
        StubCreature* made = pieces.creatures.back().get();
        ASSERT_NE(made->group, nullptr);
        EXPECT_EQ(made->group->name, "holder");
        EXPECT_EQ(made->group->square, First()->GetOffBoardSquare());
        const auto& retired = First()->GetRetiredGroups();
        EXPECT_NE(std::find(retired.begin(), retired.end(), made->group->Id()), retired.end());
        if (group) {
            EXPECT_EQ(group->Living(), c.members);
            // The join must be decided before the training effect is requested; otherwise a
            // refused recruit would already have a spell.
            EXPECT_EQ(effects, 0);  // not trained for a group it cannot join
            EXPECT_EQ(square->GetGroup(), group->Id());
        } else {
            // The group made for it does not stay on the board.
            EXPECT_FALSE(square->HasGroup());
            for (CGroup* g : First()->GetGroups()) EXPECT_NE(Stub(g)->name, "new");
        }
    }
}

TEST_F(RecruitTest, NothingIsMadeForAnUnknownProfession) {
    // The profession is rejected before anything is built, so no empty group and no stray recruit
    // remain.
    EXPECT_EQ(CreateRecruit(First(), At(6, 7), 5, kNationElf, nullptr, -1), nullptr);
    EXPECT_TRUE(pieces.groups.empty());
    EXPECT_TRUE(pieces.recruits.empty());
}

TEST_F(RecruitTest, StructuresMakeRecruitsOfTheirOwner) {
    CSquare* square = At(8, 9);
    square->AddStructure(kStructureCastle, First());
    // Owner and square come from the structure. The square has no group yet, so success here also
    // means that a new group was made and stayed on the board.
    CCreature* recruit = square->GetStructure()->MakeRecruit(kProfessionWarrior, kNationElf);
    ASSERT_NE(recruit, nullptr);
    ASSERT_TRUE(square->HasGroup());
    EXPECT_EQ(Stub(square->GetGroup())->owner, First());
}

}  // namespace
}  // namespace board_test
