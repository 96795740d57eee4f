// The deck list: its seven orders, the copy limit, the full list, rows and mana totals.
#include "common/card_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/card_data.h"
#include "common/deck.h"
#include "common/spell_cost.h"

namespace {

// One row of the test's card table. SetUp splits it: name, kind and target go to the help table,
// house and amounts to the cost table, both under the same id.
struct Card {
    int id;
    const char* name;
    int kind, target, house;
    std::array<int, 6> amounts;  // Clarity, Order, World, Will, Strife, Mystery
};

// Chosen so every order gives a different arrangement.
const Card kCards[] = {
    {10, "Ember", 3, 3, 11, {1, 0, 0, 0, 2, 0}},
    {11, "Anvil", 2, 64, 1, {0, 2, 0, 1, 0, 0}},
    {12, "Zephyr", 5, 1, 12, {1, 0, 0, 2, 0, 0}},
    {13, "Moss", 1, 16, 4, {0, 1, 3, 0, 0, 0}},
    {14, "Cinder", 3, 128, 9, {0, 0, 0, 0, 1, 1}},
    {15, "Bastion", 2, 4, 3, {0, 5, 0, 0, 0, 0}},
};

// The card tables are global and the sort order is shared by all lists, so both outlive a test.
// SetUp brings in known records and the name order; TearDown empties the tables and restores that
// order.
class CardListTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetSpellHelpTable().Clear();
        GetSpellCostTable().Clear();
        for (const Card& c : kCards) {
            GetSpellHelpTable().SetAt(c.id, std::make_unique<CSpellHelpEntry>(c.id, c.name, c.kind, c.target));
            CSpellCost cost;
            cost.Set(c.amounts[0], c.amounts[1], c.amounts[2], c.amounts[3], c.amounts[4], c.amounts[5]);
            cost.SetHouse(c.house);
            GetSpellCostTable().Set(c.id, cost);
        }
        CCardList().Sort(CCardList::kNameOrder);
    }
    void TearDown() override {
        GetSpellHelpTable().Clear();
        GetSpellCostTable().Clear();
        CCardList().Sort(CCardList::kNameOrder);
    }

    static std::vector<int> Ids(const CCardList& l) {
        std::vector<int> out;
        for (int i = 0; i < l.GetCount(); ++i) out.push_back(l.GetAt(i));
        return out;
    }
};

// Equal keys fall back to the id. Ember, Anvil and Zephyr all total 3 and come out as 10, 11, 12,
// not by name; within kind 3, Ember (10) comes before Cinder (14).
TEST_F(CardListTest, EachOrderAndItsTies) {
    struct Order {
        int order;
        std::vector<int> expected;
    };
    // 700 and 701 have no record: they come first, by id. 10 appears twice.
    const Order orders[] = {
        {0, {700, 701, 11, 15, 14, 10, 10, 13, 12}},   // names
        {1, {700, 701, 11, 15, 13, 14, 10, 10, 12}},   // houses 1, 3, 4, 9, 11, 12
        {2, {700, 701, 14, 10, 10, 11, 12, 13, 15}},   // totals 2, 3, 3, 3, 4, 5
        {3, {700, 701, 14, 10, 10, 11, 12, 13, 15}},
        {4, {700, 701, 13, 11, 15, 10, 10, 14, 12}},   // kinds 1, 2, 2, 3, 3, 5
        {5, {700, 701, 12, 10, 10, 15, 13, 11, 14}},   // targets 1, 3, 4, 16, 64, 128
        // Clarity first: 0 Clarity with 5 Order comes before any card with 1 Clarity.
        {6, {700, 701, 14, 13, 11, 15, 10, 10, 12}},
        {99, {700, 701, 11, 15, 14, 10, 10, 13, 12}},  // any other value: names
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.order);
        CCardList list;
        for (int id : {12, 701, 10, 15, 13, 700, 11, 14, 10}) ASSERT_TRUE(list.Add(id));
        list.Sort(o.order);
        EXPECT_EQ(Ids(list), o.expected);
        // 99 sorts by name but is stored as given, not changed to the name order's number.
        EXPECT_EQ(CCardList::GetCurrentOrder(), o.order);
    }
}

// A row stands for one distinct id, so the copies of an id have to be adjacent. Card 20 shares the
// name Ember with 10; without the id as a tie-break their copies could stay mixed, as in 20, 10,
// 20, 10.
TEST_F(CardListTest, EqualNamesAndUnknownIdsStayTogetherForTheirRows) {
    GetSpellHelpTable().SetAt(20, std::make_unique<CSpellHelpEntry>(20, "Ember", 3, 3));
    CCardList list;
    for (int id : {702, 20, 703, 10, 702, 20, 703, 10}) list.Add(id);
    EXPECT_EQ(Ids(list), (std::vector<int>{702, 702, 703, 703, 10, 10, 20, 20}));
    EXPECT_EQ(list.GetRow(702), 0);
    EXPECT_EQ(list.GetRow(703), 1);
    EXPECT_EQ(list.GetRow(10), 2);
    EXPECT_EQ(list.GetRow(20), 3);
}

TEST_F(CardListTest, CopyLimitRemoveAndTheCurrentOrder) {
    CCardList list;
    list.Sort(1);
    for (int i = 0; i < CCardList::kMaxCopies; ++i) ASSERT_TRUE(list.Add(10));
    ASSERT_TRUE(list.Add(11));
    // Four copies are in, so the fifth is refused and the count stays. Taking one out makes room
    // again.
    EXPECT_FALSE(list.Add(10));
    EXPECT_EQ(list.CountOf(10), 4);
    // Adding keeps the house order.
    EXPECT_EQ(Ids(list), (std::vector<int>{11, 10, 10, 10, 10}));
    EXPECT_TRUE(list.Remove(10));
    EXPECT_TRUE(list.Add(10));

    // Removing an absent id re-sorts in the current order all the same.
    list.Sort(4);
    EXPECT_EQ(Ids(list), (std::vector<int>{11, 10, 10, 10, 10}));
    CCardList().Sort(0);  // another list changes the order of every list
    EXPECT_FALSE(list.Remove(13));
    EXPECT_EQ(Ids(list), (std::vector<int>{11, 10, 10, 10, 10}));  // Anvil before Ember
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_FALSE(list.Add(CCardList::kEmpty));
    EXPECT_FALSE(list.Add(CCardList::kEmpty + 7));
}

TEST_F(CardListTest, AFullListRefusesInsteadOfWritingPastItsEnd) {
    CCardList list;
    // The ids all differ, so the copy limit plays no part and only the number of slots can stop an
    // Add.
    for (int id = 1000; id < 1000 + CCardList::kSlots; ++id) ASSERT_TRUE(list.Add(id)) << id;
    EXPECT_EQ(list.GetCount(), CCardList::kSlots);
    EXPECT_FALSE(list.Add(5000));
    EXPECT_EQ(list.GetCount(), CCardList::kSlots);
    EXPECT_EQ(list.CountOf(5000), 0);
    EXPECT_TRUE(list.Remove(1000));
    EXPECT_TRUE(list.Add(5000));
    // None of these ids has a record, so they are sorted by id and 5000 ends up last.
    EXPECT_EQ(list.GetAt(CCardList::kSlots - 1), 5000);
}

TEST_F(CardListTest, DecksInAndOut) {
    CDeck six;
    six.AddCards(10, 6);
    six.AddCards(11, 1);
    CCardList list;
    // The deck holds six copies of 10 and the list takes four of them. The call still returns
    // true, so its result does not tell that cards were dropped.
    ASSERT_TRUE(list.FromDeck(six));
    EXPECT_EQ(Ids(list), (std::vector<int>{11, 10, 10, 10, 10}));

    // Straight back into a deck and out again: nothing lost, nothing stale.
    CDeck copy;
    ASSERT_TRUE(list.ToDeck(copy));
    // Each id is followed by a tab, the last one too.
    EXPECT_EQ(copy.GetCardText(), "11\t10\t10\t10\t10\t");
    EXPECT_EQ(copy.GetCardCount(), 5);
    CCardList again;
    again.FromDeck(copy);
    EXPECT_EQ(Ids(again), Ids(list));

    CDeck empty;
    CCardList().ToDeck(empty);
    EXPECT_EQ(empty.GetCardText(), "");
    EXPECT_EQ(empty.GetCardCount(), 0);
}

TEST_F(CardListTest, RowsAndManaTotals) {
    CCardList list;
    for (int id : {5, 5, 7, 9}) list.Add(id);
    EXPECT_EQ(list.GetRow(5), 0);
    // The two copies of 5 share row 0, so 7 is on row 1.
    EXPECT_EQ(list.GetRow(7), 1);
    EXPECT_EQ(list.GetRow(9), 2);
    EXPECT_EQ(list.GetRow(8), -1);

    CCardList mana;
    for (int id : {10, 10, 12, 15, 700}) mana.Add(id);
    // Two copies of 10 and one of 12 cost 1 Clarity each: 3. The maximum looks at single cards, so
    // Order gives the 5 of card 15. Strife is 2 + 2 from the copies of 10. Card 700 has no cost
    // record and adds nothing.
    EXPECT_EQ(mana.TotalOfPower(MANA_CLARITY), 3);
    EXPECT_EQ(mana.MaxOfPower(MANA_ORDER), 5);
    EXPECT_EQ(mana.TotalOfPower(MANA_STRIFE), 4);
    for (int kind : {0, -1, 3, 64}) {
        EXPECT_EQ(mana.TotalOfPower(kind), 0) << kind;
        EXPECT_EQ(mana.MaxOfPower(kind), 0) << kind;
    }
    EXPECT_EQ(CCardList().MaxOfPower(MANA_ORDER), 0);
}

}  // namespace
