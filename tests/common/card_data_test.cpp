/*
 * Covers the house lookups, the table of spell help records and the pending card of a spell
 * selection. The lookups must leave the caller's values alone for a number that is no house. The
 * table takes over each record passed to it, which a count of destructor calls proves. The
 * selection reports a removal through a callback, and the test collects what it is given.
 */
#include "common/card_data.h"

#include <gtest/gtest.h>

namespace {

TEST(Houses, NamesAndManaKinds) {
    struct Row {
        int house;
        const char* name;
        int first, second;
    };
    const Row rows[] = {
        {1, "Making", MANA_ORDER, MANA_WILL},        {2, "Life", MANA_CLARITY, MANA_WORLD},
        {3, "Hope", MANA_CLARITY, MANA_ORDER},       {4, "Nature", MANA_WORLD, MANA_ORDER},
        {5, "Justice", MANA_ORDER, MANA_MYSTERY},    {6, "Body", MANA_WORLD, MANA_MYSTERY},
        {7, "Unmaking", MANA_STRIFE, MANA_WORLD},    {8, "Death", MANA_MYSTERY, MANA_WILL},
        {9, "Despair", MANA_MYSTERY, MANA_STRIFE},   {10, "Abomination", MANA_WILL, MANA_STRIFE},
        {11, "War", MANA_STRIFE, MANA_CLARITY},      {12, "Mind", MANA_WILL, MANA_CLARITY},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.house);
        EXPECT_EQ(GetHouseName(r.house), r.name);
        int first = -5, second = -5;
        GetHousePowers(r.house, first, second);
        EXPECT_EQ(first, r.first);
        EXPECT_EQ(second, r.second);
    }
    for (int notAHouse : {-1, 0, 13, 1000}) {
        SCOPED_TRACE(notAHouse);
        EXPECT_EQ(GetHouseName(notAHouse), "");
        // Two different starting values show that neither output is written for a bad number, nor
        // one copied to the other.
        int first = -5, second = -7;
        GetHousePowers(notAHouse, first, second);
        EXPECT_EQ(first, -5);
        EXPECT_EQ(second, -7);
    }
}

// Adds one to the caller's counter on destruction. It keeps a reference, so the counter has to
// outlive the table that owns the entries; the inner block in the test sees to that.
struct CountingEntry : CSpellHelpEntry {
    explicit CountingEntry(int& deaths) : m_deaths(deaths) {}
    ~CountingEntry() override { ++m_deaths; }
    int& m_deaths;
};

TEST(SpellHelpTable, BoundsAndOwnership) {
    int deaths = 0;
    {
        CSpellHelpTable table;
        EXPECT_FALSE(table.SetAt(-1, std::make_unique<CountingEntry>(deaths)));
        // 714 is the first index past the end: valid ones run from 0 to 713.
        EXPECT_FALSE(table.SetAt(714, std::make_unique<CountingEntry>(deaths)));
        EXPECT_EQ(deaths, 2) << "a refused record must not leak";
        EXPECT_EQ(table.GetAt(-1), nullptr);
        EXPECT_EQ(table.GetAt(714), nullptr);

        EXPECT_TRUE(table.SetAt(0, std::make_unique<CountingEntry>(deaths)));
        EXPECT_TRUE(table.SetAt(713, std::make_unique<CountingEntry>(deaths)));
        EXPECT_NE(table.GetAt(0), nullptr);
        EXPECT_NE(table.GetAt(713), nullptr);
        EXPECT_EQ(table.GetAt(5), nullptr);

        // Replacing a record deletes the old one.
        EXPECT_TRUE(table.SetAt(713, std::make_unique<CountingEntry>(deaths)));
        EXPECT_EQ(deaths, 3);
    }
    // Two refused, one replaced, and the two still held at 0 and 713: 2 + 1 + 2 = 5.
    EXPECT_EQ(deaths, 5) << "the table deletes its records";
}

TEST(SpellHelpTable, RecordTellsItsPictureFile) {
    CSpellHelpEntry e(77, "Healing Spring", 3, 16);
    EXPECT_EQ(e.picture, "77.bmp");
    EXPECT_EQ(e.id, 77);
}

TEST(SpellSelection, RemovePendingTakesTheCardFromTheHandOnce) {
    std::vector<CSpell*> removed;
    CSpellSelection sel({.removeFromOwnerHand = [&](CSpell* s) { removed.push_back(s); }, .freeLocalSpellPictures = {}});
    auto* card = reinterpret_cast<CSpell*>(&removed);  // only its identity matters here
    sel.RemovePending();
    EXPECT_TRUE(removed.empty());
    sel.SetPending(card);
    sel.SetCurrent(card);
    sel.RemovePending();
    // The first call cleared the pending card, so the second has nothing to report. The current
    // card is left as it was.
    sel.RemovePending();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], card);
    EXPECT_EQ(sel.GetPending(), nullptr);
    EXPECT_EQ(sel.GetCurrent(), card);
}

}  // namespace
