// Players: seats and the edge, pictures, mana, the hand, income and spells in force.
#include "board_fixture.h"
#include "common/spell_cost.h"

namespace board_test {
namespace {

// Base of the player suites: HandTest and ManaTest derive from it and add their own set-up. The
// board starts with this computer on the first seat; Start builds it anew for the seat it is
// given, so players and squares are fetched again through First(), Second() and At() after each
// call.
class PlayerTest : public BoardTest {};

TEST_F(PlayerTest, TheEdgeIsAlwaysOneOfTheTwoSeats) {
    for (bool localFirst : {true, false}) {
        for (bool firstHasEdge : {true, false}) {
            SCOPED_TRACE(testing::Message() << "local first " << localFirst << ", first has edge "
                                            << firstHasEdge);
            Start(localFirst);
            // The edge is set explicitly after Start, so the four combinations do not depend on
            // who holds it on a fresh board.
            dlg->SetEdgePlayer(firstHasEdge ? First() : Second());
            CPlayer* edge = firstHasEdge ? First() : Second();
            CPlayer* other = firstHasEdge ? Second() : First();
            EXPECT_EQ(dlg->GetPlayerByEdge(true), edge);
            EXPECT_EQ(dlg->GetPlayerByEdge(false), other);
            // Compares against the seat of this computer: with the local player on the second seat
            // and the edge on the first, this must be false.
            EXPECT_EQ(dlg->LocalHasEdge(), edge == dlg->GetLocalPlayer());
            EXPECT_TRUE(edge->HasEdge());
            EXPECT_FALSE(other->HasEdge());
            // The neutral side has the edge on neither computer.
            EXPECT_FALSE(Neutral()->HasEdge());
        }
    }
}

TEST_F(PlayerTest, SeatsOfThisComputer) {
    EXPECT_EQ(dlg->GetLocalPlayer(), First());
    EXPECT_EQ(dlg->GetRemotePlayer(), Second());
    EXPECT_TRUE(First()->IsFirstSeat());
    EXPECT_FALSE(Second()->IsFirstSeat());
    EXPECT_FALSE(Neutral()->IsFirstSeat());
    // The same two players swap roles when the local seat changes; first and second belong to the
    // match, local and remote to the computer.
    Start(false);
    EXPECT_EQ(dlg->GetLocalPlayer(), Second());
    EXPECT_EQ(dlg->GetRemotePlayer(), First());
}

// For kind 0 the index is 3 to 6 in the facing order 1, 4, 2, 3, and a partner adds 4, so facing 2
// gives 5, or 9 with a partner. Kind 2 uses the same order from 11. Kinds 1 and 3 have one picture
// for facings 1 and 2 and another for 3 and 4, and there the partner flag changes nothing. A
// facing outside 1 to 4 or a kind outside 0 to 3 gives -1.
TEST_F(PlayerTest, GroupSpritePictureIndices) {
    struct Case {
        int facing;
        bool partner;
        int kind;
        int index;
    };
    const Case cases[] = {
        {1, false, 0, 3},  {2, false, 0, 5},  {3, false, 0, 6},  {4, false, 0, 4},
        {1, true, 0, 7},   {2, true, 0, 9},   {3, true, 0, 10},  {4, true, 0, 8},
        {1, false, 1, 15}, {2, true, 1, 15},  {3, false, 1, 16}, {4, false, 1, 16},
        {1, false, 2, 11}, {2, false, 2, 13}, {3, false, 2, 14}, {4, false, 2, 12},
        {1, false, 3, 17}, {2, false, 3, 17}, {3, false, 3, 18}, {4, true, 3, 18},
        {0, false, 0, -1}, {5, false, 1, -1}, {1, false, 4, -1}, {2, false, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPlayer::GroupSpriteIndex(c.facing, c.partner, c.kind), c.index)
            << c.facing << "/" << c.partner << "/" << c.kind;
    }
    // The neutral side borrows the first seat's sprites, while a seat uses its own.
    EXPECT_EQ(Neutral()->GetSpriteOwner(), First());
    EXPECT_EQ(Second()->GetSpriteOwner(), Second());
}

TEST_F(PlayerTest, HousePicturesAndNations) {
    struct Case {
        int house;
        const char* picture;
        int nation;
        const char* walkDown;
    };
    // Houses 0 and 13 lie outside the valid range and fall back to the pictures and nation of
    // house 6, yet GetHouse still reports the number that was passed in.
    const Case cases[] = {
        {1, "making.bmp", 4, "groups\\sprites\\nations\\dwarf\\dwarf-walk-down.bmp"},
        {3, "hope.bmp", 2048, "groups\\sprites\\nations\\vision\\vision-walk-down.bmp"},
        {6, "body.bmp", 1, "groups\\sprites\\nations\\cyclops\\cyclops-walk-down.bmp"},
        {10, "abomination.bmp", 64, "groups\\sprites\\nations\\imp\\imp-walk-down.bmp"},
        {12, "mind.bmp", 2, "groups\\sprites\\nations\\djinn\\djinn-walk-down.bmp"},
        {0, "body.bmp", 1, "groups\\sprites\\nations\\cyclops\\cyclops-walk-down.bmp"},
        {13, "body.bmp", 1, "groups\\sprites\\nations\\cyclops\\cyclops-walk-down.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.house);
        // The same player is loaded again for each row, so a load has to replace whatever the
        // previous house left behind.
        Second()->LoadGroupSprites(c.house);
        EXPECT_EQ(Second()->GetHouse(), c.house);
        EXPECT_EQ(Second()->GetHousePictureName(), c.picture);
        EXPECT_EQ(Second()->GetNation(), c.nation);
        EXPECT_EQ(Second()->GetPictureFile(0), std::string("structrs\\") + c.picture);
        // Index 15 is what GroupSpriteIndex gives for facing 1 and kind 1, which ties the sprite
        // order of the two tables together.
        EXPECT_EQ(Second()->GetPictureFile(15), c.walkDown);
        // The colour block at index 2 belongs to the seat and stays the same through every change
        // of house.
        EXPECT_EQ(Second()->GetPictureFile(2), "groups\\blue_block.bmp");
    }
    EXPECT_EQ(First()->GetPictureFile(2), "groups\\red_block.bmp");
    EXPECT_EQ(First()->GetPictureFile(18), "groups\\sprites\\nations\\dwarf\\dwarf-Attack-up.bmp");
    // The neutral side has its colour block and nothing else.
    Neutral()->LoadGroupSprites(4);
    EXPECT_EQ(Neutral()->GetPictureFile(2), "groups\\white_block.bmp");
    EXPECT_EQ(Neutral()->GetPictureFile(0), "");
    EXPECT_EQ(Neutral()->GetNation(), 0);
    // An index past the last sprite gives an empty name.
    EXPECT_EQ(Neutral()->GetPictureFile(19), "");
}

// Places are 114 apart, starting at 233: 233, 347, 461, 575, 689. With 233, 461 and 575 taken, the
// first free one is 347, so the card gets index 1. Without a gap it goes behind the last card, as
// 233, 347, 461 leads to 575 at index 3.
TEST(HandPlacesTest, ANewCardFillsTheFirstGap) {
    struct Case {
        std::vector<int> places;
        int index;
        int x;
    };
    const Case cases[] = {
        {{}, 0, 233},
        {{347, 461}, 0, 233},
        {{233, 347, 575, 689}, 2, 461},
        {{233, 347, 461}, 3, 575},
        {{233}, 1, 347},
        {{233, 461, 575}, 1, 347},
    };
    for (const Case& c : cases) {
        // Starts at a value no place has, so the check below also proves that the call writes its
        // output argument.
        int index = -1;
        EXPECT_EQ(CPlayer::PlaceNewCard(c.places, index).x, c.x);
        EXPECT_EQ(index, c.index);
    }
}

// The hand is kept in two forms, a linked list of spells and a list of screen places. HandIds
// reads the first and HandXs the second, so a test can see whether they stay in step.
class HandTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // Ids from 100 upwards stand for cards that cannot be made, which lets a test put unknown
        // cards into a deck simply by number.
        pieces.cardFactory = [](int id, CPlayer* owner) -> CSpell* {
            if (id >= 100) return nullptr;  // no such card
            return new BoardSpell("card " + std::to_string(id), id, kTargetSquare, owner);
        };
    }
    std::vector<int> HandIds(CPlayer* player) {
        std::vector<int> ids;
        for (CSpellList* n = player->GetHand(); n; n = n->GetNext()) ids.push_back(n->GetSpell()->GetId());
        return ids;
    }
    std::vector<int> HandXs(CPlayer* player) {
        std::vector<int> xs;
        for (const auto& card : player->GetHandPlaces()) xs.push_back(card.x);
        return xs;
    }
};

TEST_F(HandTest, TheLocalPlayerRefillsToFiveSkippingUnknownCards) {
    // Card 999 yields no spell and is passed over without using up a place, so the five cards are
    // 10 to 14 and card 15 stays in the deck.
    dlg->GetDuelDeck().SetCardIds({10, 999, 11, 12, 13, 14, 15});
    First()->RefillHand();
    EXPECT_EQ(HandIds(First()), (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(HandXs(First()), (std::vector<int>{233, 347, 461, 575, 689}));
    ASSERT_EQ(dlg->cardPlaces.size(), 5u);
    EXPECT_EQ(dlg->cardPlaces[2].second, 461);
    // The deck still holds card 15, so it is the full hand that refuses this draw.
    EXPECT_FALSE(First()->DrawCard());
    // The remote seat's hand is never filled.
    Second()->RefillHand();
    EXPECT_EQ(Second()->GetHandCount(), 0);
}

TEST_F(HandTest, ACardDrawnIntoAGapKeepsTheHandInScreenOrder) {
    dlg->GetDuelDeck().SetCardIds({1, 2, 3, 4, 5, 6, 7});
    First()->RefillHand();
    CSpell* middle = First()->GetHandPlaces()[2].spell;
    // The card is about to leave the hand while the test still points to it; this reference keeps
    // it alive until the test ends.
    const CSpellRef hold(middle);
    First()->RemoveCardFromHand(middle);
    EXPECT_EQ(HandIds(First()), (std::vector<int>{1, 2, 4, 5}));
    First()->RefillHand();
    // Card 6 takes the free place at 461 and is also linked third in the list, not appended behind
    // card 5.
    EXPECT_EQ(HandIds(First()), (std::vector<int>{1, 2, 6, 4, 5}));
    EXPECT_EQ(HandXs(First()), (std::vector<int>{233, 347, 461, 575, 689}));
}

TEST_F(HandTest, AnEmptyDeckEndsTheRefillQuietly) {
    // Card 500 cannot be made, so three ids give only two cards; the refill must stop there
    // instead of waiting for a hand of five.
    dlg->GetDuelDeck().SetCardIds({1, 500, 2});
    First()->RefillHand();
    EXPECT_EQ(HandIds(First()), (std::vector<int>{1, 2}));
    EXPECT_FALSE(First()->DrawCard());
}

TEST_F(HandTest, CastCardsLeaveTheHand) {
    dlg->GetDuelDeck().SetCardIds({1, 2, 3});
    First()->RefillHand();
    // A separate chain names the first and third cards, 1 and 3, so the removal has to cope with
    // cards that are not neighbours in the hand.
    CSpellList* cast = new CSpellList(First()->GetHandPlaces()[0].spell);
    cast->Append(First()->GetHandPlaces()[2].spell);
    First()->RemoveFromHand(cast);
    EXPECT_EQ(HandIds(First()), (std::vector<int>{2}));
    // RemoveFromHand only reads the chain; it still belongs to the caller, who has to delete it.
    CSpellList::DeleteChain(cast);
}

// Gives one card a known price of two clarity and one will. The cost table is shared by the whole
// process, so the former entry is saved and put back, or later tests would see the altered price.
class ManaTest : public PlayerTest {
protected:
    static constexpr int kCard = 612;
    void SetUp() override {
        PlayerTest::SetUp();
        saved = GetSpellCostTable().Get(kCard);
        CSpellCost cost;
        cost.AddPower(MANA_CLARITY, 2);
        cost.AddPower(MANA_WILL, 1);
        GetSpellCostTable().Set(kCard, cost);
    }
    void TearDown() override {
        GetSpellCostTable().Set(kCard, saved);
        PlayerTest::TearDown();
    }
    CSpellCost saved;
};

TEST_F(ManaTest, PayAndRefundRestoreThePool) {
    auto* card = new BoardSpell("card", kCard, kTargetSquare, First());
    First()->AddActiveSpell(card);  // some list holds it
    First()->GetPool().AddPower(MANA_CLARITY, 2);
    // Two clarity cover only part of the price; each power has to be covered by itself.
    EXPECT_FALSE(First()->CanPay(card));
    First()->GetPool().AddPower(MANA_WILL, 3);
    ASSERT_TRUE(First()->PayFor(card));
    int clarity, order, world, will, strife, mystery;
    First()->GetMana(clarity, order, world, will, strife, mystery);
    // The pool held 2 clarity and 3 will; paying 2 and 1 leaves 0 and 2.
    EXPECT_EQ(std::tuple(clarity, order, world, will, strife, mystery),
              std::tuple(0, 0, 0, 2, 0, 0));
    // Clarity is now 0, so the payment fails. It must take no will either: the refund below
    // reaches 3 only if 2 are still there.
    EXPECT_FALSE(First()->TryPay(card));
    First()->Refund(card);
    First()->GetMana(clarity, order, world, will, strife, mystery);
    EXPECT_EQ(std::tuple(clarity, will), std::tuple(2, 3));
}

TEST_F(PlayerTest, IncomeOrderAndTheEdgePlayersSpellsFirst) {
    EXPECT_EQ(First()->GetManaIncome(MANA_ORDER), 0);  // no structures
    CSquare* square = At(5, 8);
    dlg->PlaceTown(square, nullptr);
    square->GetStructure()->SetOwner(First(), false);
    // The town yields one point of the power its house names, which is the 1 that both sums below
    // start from.
    square->GetStructure()->SetHouse(MANA_ORDER);
    auto* plus = new BoardSpell("plus", 960, kTargetGlobal, First());
    plus->incomeChange = [](int& income) { income += 1; };
    First()->AddActiveSpell(plus);
    // This spell belongs to the other player, yet it changes the first player's income as well;
    // only the order of the two depends on the edge.
    auto* times = new BoardSpell("times", 961, kTargetGlobal, Second());
    times->incomeChange = [](int& income) { income *= 3; };
    Second()->AddActiveSpell(times);
    // The first seat holds the edge: (1 + 1) x 3; with the second seat holding it: 1 x 3 + 1.
    EXPECT_EQ(First()->GetManaIncome(MANA_ORDER), 6);
    dlg->SetEdgePlayer(Second());
    EXPECT_EQ(First()->GetManaIncome(MANA_ORDER), 4);
    // Both spells change every power, also one the structures do not produce.
    EXPECT_EQ(First()->GetManaIncome(MANA_WORLD), 1);

    StubGroup* band = Place("band", First(), At(2, 5));
    (void)band;
    // Until now income was only asked for, which leaves the pool untouched: it ends at 4, the
    // income of a single collection. Collecting also gives the player's groups their turn, the
    // last journal entry.
    First()->CollectIncome();
    EXPECT_EQ(First()->GetPool().GetPower(MANA_ORDER), 4);
    EXPECT_EQ(First()->GetPool().GetPower(MANA_WORLD), 1);
    EXPECT_EQ(pieces.journal.back(), "turn band");
}

// The four spells sit in different places: two on a square, one on a creature and one in the
// global list. The sweep has to detach each marked spell from its own place as well as drop it
// from the player's list.
TEST_F(PlayerTest, SpellsInForceAndTheSweepOfMarkedOnes) {
    CSquare* square = At(4, 4);
    BoardSpell* onSquare = Attach(square, "square", 970, First());
    StubGroup* group = Place("band", First(), At(4, 5));
    StubCreature* member = group->members[0];
    auto* onCreature = new BoardSpell("creature", 971, kTargetMinion, First());
    onCreature->SetTarget(member);
    member->Attach(onCreature);
    auto* global = new BoardSpell("global", 972, kTargetGlobal, First());
    dlg->GetGlobalSpells()->AddSpell(global);
    auto* stays = new BoardSpell("stays", 973, kTargetSquare, First());
    stays->SetTargetSquare(square);
    ASSERT_TRUE(square->CastSpellHere(stays));
    for (CSpell* s : {static_cast<CSpell*>(onSquare), static_cast<CSpell*>(onCreature),
                      static_cast<CSpell*>(global), static_cast<CSpell*>(stays)}) {
        First()->AddActiveSpell(s);
        // Adding a spell a second time must change nothing, so the count below is 4 and not 8.
        First()->AddActiveSpell(s);
    }
    EXPECT_EQ(First()->GetActiveSpells()->Count(), 4);
    for (CSpell* s : {static_cast<CSpell*>(onSquare), static_cast<CSpell*>(onCreature),
                      static_cast<CSpell*>(global)}) {
        First()->MarkSpellRemoved(s);
    }
    First()->RemoveMarkedSpells();
    ASSERT_NE(First()->GetActiveSpells(), nullptr);
    EXPECT_EQ(First()->GetActiveSpells()->GetSpell(), stays);
    EXPECT_EQ(First()->GetActiveSpells()->GetNext(), nullptr);
    // The square is asked by id, since a marked spell may no longer exist after the sweep.
    EXPECT_FALSE(square->HasSpell(970));
    EXPECT_TRUE(square->HasSpell(973));
    EXPECT_EQ(member->GetAttachedHead(), nullptr);
    EXPECT_EQ(dlg->GetGlobalSpells()->GetAttachedHead(), nullptr);
    // A player without spells in force has nobody to object, so the broadcast ends with the
    // neutral answer.
    EXPECT_EQ(Second()->BroadcastHook(kCodeTurnStart), kRuleNoObjection);
}

TEST_F(PlayerTest, LosingAStructureRechecksItsSpells) {
    CSquare* square = At(5, 8);
    dlg->PlaceTown(square, nullptr);
    square->GetStructure()->SetOwner(First(), false);
    EXPECT_EQ(First()->GetStructures().size(), 1u);
    auto* bound = new BoardSpell("bound", 980, kTargetStructure, First());
    bound->SetTargetSquare(square);
    ASSERT_TRUE(square->CastSpellHere(bound));
    // Set only after the cast has succeeded, so that the veto meets the recheck caused by the
    // change of owner and not the cast itself.
    bound->targetAnswer = kRuleVeto;  // holds only while its owner owns the town
    square->GetStructure()->SetOwner(Second(), false);
    EXPECT_TRUE(First()->GetStructures().empty());
    for (CSpellList* n = square->GetAttachedSpells(); n; n = n->Next(true)) {
        // Compares addresses only and never reads through bound, which may be gone by now.
        EXPECT_NE(n->GetSpell(), bound);
    }
    EXPECT_EQ(First()->GetCastle(), nullptr);
    At(8, 9)->AddStructure(kStructureCastle, First());
    EXPECT_EQ(First()->GetCastle(), At(8, 9)->GetStructure());
}

}  // namespace
}  // namespace board_test
