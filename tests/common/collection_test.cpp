// The card collection: lines and counts, filters, use counts, the automatic deck, the
// archive form, and the download from the real server with its cache.
#include "common/collection.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "common/card_data.h"
#include "common/config_download.h"
#include "common/deck.h"
#include "common/spell_cost.h"
#include "common/url_file.h"
#include "platform/sys/files.h"
#include "url_file_test_util.h"

namespace {

// Ids from this one up have no card information record.
constexpr int kFirstUnsupported = 650;

// Returns a reader that hands out one line per call, and false once the text is used up. The
// stream sits in a shared pointer because std::function needs a copyable target and a string
// stream is not one; copies of the reader share its position.
std::function<bool(std::string&)> LinesOf(const std::string& text) {
    auto in = std::make_shared<std::istringstream>(text);
    return [in](std::string& line) { return static_cast<bool>(std::getline(*in, line)); };
}

// Gives a card a help record and a cost record, replacing the plain record from FillCardTable. The
// target is fixed at 3.
void SetCard(int id, const std::string& name, int kind, int house, std::array<int, 6> amounts) {
    GetSpellHelpTable().SetAt(id, std::make_unique<CSpellHelpEntry>(id, name, kind, 3));
    CSpellCost cost;
    cost.Set(amounts[0], amounts[1], amounts[2], amounts[3], amounts[4], amounts[5]);
    cost.SetHouse(house);
    GetSpellCostTable().Set(id, cost);
}

// Records "Card <id>" of kind 3 for every id below kFirstUnsupported, no costs.
void FillCardTable() {
    GetSpellHelpTable().Clear();
    GetSpellCostTable().Clear();
    for (int id = 0; id < kFirstUnsupported; ++id)
        GetSpellHelpTable().SetAt(id, std::make_unique<CSpellHelpEntry>(id, "Card " + std::to_string(id), 3, 3));
}

// Fills a collection from server lines as a download does.
void Fill(CQmCollection& c, const std::string& lines) {
    // The order matters: ResetToCollection builds the entries from the pair text, so the text has
    // to be set first. The count goes with it because it limits how many pairs are taken from the
    // text.
    const CollectionText text = ReadCollectionLines(LinesOf(lines));
    ASSERT_TRUE(text.ok);
    c.SetPairText(text.pairText, text.entryCount);
    c.ResetToCollection();
}

// Fills the global card tables after the base class is set up and empties them before it is taken
// down. The inherited m_boxes collects the message boxes a test causes.
class CollectionTest : public orv_test::DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        FillCardTable();
    }
    void TearDown() override {
        GetSpellHelpTable().Clear();
        GetSpellCostTable().Clear();
        DownloadTest::TearDown();
    }
};

TEST_F(CollectionTest, LinesAndCounts) {
    struct Case {
        const char* what;
        const char* lines;
        std::vector<int> deck;  // cards put into use, one copy each
        // missing counts the deck cards that UseCard refuses. With 12:2 and 40:1 owned, a deck of
        // 12, 12, 12, 40, 41 gets 3 into use; the third 12 and the 41 are missing.
        int entries, owned, inDeck, missing;
        int unsupportedBox;  // the id the one box names; 0: no box
        // Null skips the comparison. A card without a record stays in this text although it gets
        // no entry.
        const char* pairText;
    };
    // In the bad-lines case only 12:3 and the last 40:1 survive: 40:0 has no copies, 714 and -3
    // lie outside the ids, and 40:1:1 has a part too many. That leaves 2 entries and 3 + 1 = 4
    // cards.
    const Case cases[] = {
        {"an id, a comment, an id", "12:3\n*x\n40:1\n", {}, 2, 4, 0, 0, 0, "12\t3\t40\t1\t"},
        {"a card this program lacks keeps the ones after it", "12:3\n650:2\n40:1\n41:2\n", {41, 41}, 3, 6, 2, 0, 650,
         "12\t3\t650\t2\t40\t1\t41\t2\t"},
        {"several cards it lacks: one box", "651:1\n12:1\n650:4\n", {12}, 1, 1, 1, 0, 651, nullptr},
        {"bad lines are skipped", "12:3\nbad\n12\n40:0\n714:1\n-3:1\n40:1:1\n40:1\n", {}, 2, 4, 0, 0, 0,
         "12\t3\t40\t1\t"},
        {"a deck wants more than is owned", "12:2\n40:1\n", {12, 12, 12, 40, 41}, 2, 3, 3, 2, 0, nullptr},
        {"one card on two lines", "12:1\n12:2\n", {12, 12, 12, 12}, 2, 3, 3, 1, 0, nullptr},
        {"nothing", "* empty\n", {7}, 0, 0, 0, 1, 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m_boxes.clear();
        CQmCollection c(false);
        Fill(c, k.lines);
        EXPECT_EQ(c.GetEntryCount(), k.entries);
        EXPECT_EQ(c.GetTotalCards(), k.owned);
        if (k.pairText) {
            EXPECT_EQ(c.GetPairText(), k.pairText);
        }
        int inDeck = 0, missing = 0;
        for (int id : k.deck) (c.UseCard(id) ? inDeck : missing)++;
        EXPECT_EQ(inDeck, k.inDeck);
        EXPECT_EQ(missing, k.missing);
        if (k.unsupportedBox) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, UnsupportedCardText(k.unsupportedBox));
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
        // Cards without a record are left out of the list, so no entry has a null info.
        for (int i = 0; i < c.GetEntryCount(); ++i) EXPECT_NE(c.GetEntry(i)->info, nullptr);
    }
    EXPECT_EQ(UnsupportedCardText(650).rfind("Unable to create spell for 650\n\nThere is a spell", 0), 0u);
}

// UseEntry and UseCard raise the same count, which stays between 0 and the copies owned, here 2. A
// refused call returns false and leaves the count as it was.
TEST_F(CollectionTest, UseCountsStayWithinWhatIsOwned) {
    CQmCollection c(false);
    Fill(c, "12:2\n");
    CCollectionEntry* e = c.FindEntry(12);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(c.UnuseCard(12));
    EXPECT_TRUE(c.UseEntry(e));
    EXPECT_TRUE(c.UseCard(12));
    EXPECT_FALSE(c.UseEntry(e));
    EXPECT_FALSE(c.UseCard(12));
    EXPECT_EQ(e->used, 2);
    EXPECT_TRUE(c.UnuseCard(12));
    c.ResetUsed();
    EXPECT_EQ(e->used, 0);
    EXPECT_FALSE(c.UseEntry(nullptr));
    EXPECT_EQ(c.FindEntry(13), nullptr);
}

TEST_F(CollectionTest, FiltersAndTheFilteredOrder) {
    // Amounts: Clarity, Order, World, Will, Strife, Mystery.
    SetCard(1, "Bolt", 2, 1, {0, 2, 0, 1, 0, 0});   // Order + Will, total 3
    SetCard(2, "Amber", 3, 1, {0, 0, 0, 0, 0, 0});  // no mana, total 0
    SetCard(3, "Ward", 5, 1, {0, 4, 0, 0, 0, 0});   // hero, total 4
    SetCard(4, "Crag", 1, 4, {0, 1, 5, 0, 0, 0});   // house 4, total 6
    SetCard(5, "Dune", 3, 1, {0, 7, 0, 0, 0, 0});   // total 7
    CQmCollection c(false);
    Fill(c, "1:1\n2:1\n3:1\n4:1\n5:2\n");

    const std::array<bool, 6> allMana{true, true, true, true, true, true};
    const std::array<bool, 12> allHouses{true, true, true, true, true, true, true, true, true, true, true, true};
    const std::array<bool, 4> allKinds{true, true, true, true};
    const std::array<bool, 3> allCosts{true, true, true};
    // GetFiltered gives null past the last entry, which ends the loop; GetFilteredCount has to
    // agree with what the loop found.
    auto shown = [&c] {
        std::vector<int> ids;
        for (int i = 0; CCollectionEntry* e = c.GetFiltered(i); ++i) ids.push_back(e->cardId);
        EXPECT_EQ(static_cast<int>(ids.size()), c.GetFilteredCount());
        return ids;
    };

    c.CalculateFilters(allMana, allHouses, allKinds, allCosts);
    EXPECT_EQ(shown(), (std::vector<int>{2, 1, 4, 5, 3}));  // names ascending

    struct Case {
        const char* what;
        // A card passes only if each kind of mana it costs is switched on. Bolt needs Order and
        // Will, so Order alone hides it; Amber costs nothing and passes with all six off.
        std::array<bool, 6> mana;
        std::array<bool, 12> houses;
        std::array<bool, 4> kinds;
        // Totals 0 and 3 are low, 4 and 6 medium, 7 high, so the bands change between 3 and 4 and
        // between 6 and 7.
        std::array<bool, 3> costs;
        std::vector<int> expected;
    };
    auto mana = [](int clarity, int order, int world, int will, int strife, int mystery) {
        return std::array<bool, 6>{clarity != 0, order != 0, world != 0, will != 0, strife != 0, mystery != 0};
    };
    const Case cases[] = {
        {"no mana: only the free card", mana(0, 0, 0, 0, 0, 0), allHouses, allKinds, allCosts, {2}},
        {"Order without Will", mana(0, 1, 0, 0, 0, 0), allHouses, allKinds, allCosts, {2, 5, 3}},
        {"Order and Will", mana(0, 1, 0, 1, 0, 0), allHouses, allKinds, allCosts, {2, 1, 5, 3}},
        {"house 4 only", allMana, {false, false, false, true}, allKinds, allCosts, {4}},
        {"the fourth kind flag covers heroes", allMana, allHouses, {false, false, false, true}, allCosts, {3}},
        {"low band", allMana, allHouses, allKinds, {true, false, false}, {2, 1}},
        {"medium band", allMana, allHouses, allKinds, {false, true, false}, {4, 3}},
        {"high band", allMana, allHouses, allKinds, {false, false, true}, {5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.CalculateFilters(k.mana, k.houses, k.kinds, k.costs);
        EXPECT_EQ(shown(), k.expected);
    }

    // A card whose copies are all in use leaves at the next calculation.
    EXPECT_TRUE(c.UseCard(5));
    c.CalculateFilters(allMana, allHouses, allKinds, allCosts);
    EXPECT_EQ(shown(), (std::vector<int>{2, 1, 4, 5, 3}));
    EXPECT_TRUE(c.UseCard(5));
    c.CalculateFilters(allMana, allHouses, allKinds, allCosts);
    EXPECT_EQ(shown(), (std::vector<int>{2, 1, 4, 3}));

    // A rebuild takes the filtered list with it: nothing points into freed entries.
    c.ResetToCollection();
    EXPECT_EQ(c.GetFilteredCount(), 0);
    EXPECT_EQ(c.GetFiltered(0), nullptr);
    c.CalculateFilters(allMana, allHouses, allKinds, allCosts);
    c.Clear();
    EXPECT_EQ(c.GetFiltered(0), nullptr);
}

TEST_F(CollectionTest, MostUsedHouseAndTheAutomaticDeck) {
    CQmCollection empty(false);
    // With nothing to count the answer is still a valid house, 1.
    EXPECT_EQ(empty.MostUsedHouse(), 1);

    // House 5 (Justice: Order, Mystery) and 3 (Hope: Clarity, Order) tie at 4 cards.
    SetCard(1, "A", 3, 5, {0, 1, 0, 0, 0, 1});
    SetCard(2, "B", 3, 3, {1, 1, 0, 0, 0, 0});
    SetCard(3, "C", 3, 0, {0, 0, 0, 0, 0, 0});  // no house: not counted
    CQmCollection tie(false);
    Fill(tie, "1:4\n2:4\n3:9\n");
    // A tie goes to the lower number, although house 5 was listed first. The nine cards without a
    // house would win if they counted.
    EXPECT_EQ(tie.MostUsedHouse(), 3);

    // Main house Making (1: Order, Will): 7 cards of 7 copies each give 28 cards; then the
    // first-kind relatives (Order first: 5 Justice), second-kind relatives (Will first: 10
    // Abomination, 12 Mind), then unrelated houses. 5 brings the deck to 30 and is added
    // whole; nothing after it.
    std::string lines;
    // A deck takes at most four of the seven copies, so these seven cards give 7 x 4 = 28.
    for (int id = 100; id < 107; ++id) {
        SetCard(id, "M" + std::to_string(id), 3, 1, {0, 1, 0, 1, 0, 0});
        lines += std::to_string(id) + ":7\n";
    }
    SetCard(200, "J", 3, 5, {0, 1, 0, 0, 0, 1});
    SetCard(201, "J2", 3, 5, {0, 1, 0, 0, 0, 1});
    SetCard(300, "Ab", 3, 10, {0, 0, 0, 1, 1, 0});
    SetCard(400, "X", 3, 11, {1, 0, 0, 0, 1, 0});
    lines += "200:1\n201:2\n300:3\n400:4\n";
    CQmCollection c(false);
    Fill(c, lines);
    EXPECT_EQ(c.MostUsedHouse(), 1);
    std::unique_ptr<CDeck> deck = c.AutoBuildDeck();
    ASSERT_NE(deck, nullptr);
    // At 28 the deck is still short of 30, so house 5 goes in with its 1 + 2 copies and the deck
    // ends at 31. The size is not cut back to 30.
    EXPECT_EQ(deck->GetCardCount(), 28 + 3);
    EXPECT_EQ(std::count(deck->GetCardIds().begin(), deck->GetCardIds().end(), 100), 4);
    EXPECT_EQ(std::count(deck->GetCardIds().begin(), deck->GetCardIds().end(), 300), 0);
    EXPECT_EQ(deck->GetName(), "Auto-Built Deck");
    EXPECT_EQ(deck->GetReserved(), -1);
    EXPECT_EQ(deck->GetHouse(), 1);

    // House 1 costs Order and Will. House 5 leads with Order and house 10 with Will, while 11,
    // with Strife and Clarity, shares neither. House 12 leads with Will, so it is not unrelated,
    // and a house is not its own relative.
    EXPECT_TRUE(CQmCollection::IsFirstKindRelative(1, 5));
    EXPECT_FALSE(CQmCollection::IsFirstKindRelative(1, 1));
    EXPECT_TRUE(CQmCollection::IsSecondKindRelative(1, 10));
    EXPECT_TRUE(CQmCollection::IsUnrelatedHouse(1, 11));
    EXPECT_FALSE(CQmCollection::IsUnrelatedHouse(1, 12));
    EXPECT_FALSE(c.AddAllCardsOfThisHouseToDeck(1, nullptr));
}

TEST_F(CollectionTest, ArchiveFormAndItsBoundedRebuild) {
    CQmCollection c(false);
    c.SetPlayer("alice");
    Fill(c, "12:3\n40:1\n");
    auto out = orv::Archive::ForStoring();
    c.Serialize(out);
    CQmCollection back(false);
    auto in = orv::Archive::ForLoading(out.Bytes());
    back.Serialize(in);
    EXPECT_EQ(back.GetPlayer(), "alice");
    EXPECT_EQ(back.GetPairText(), "12\t3\t40\t1\t");
    EXPECT_EQ(back.GetEntryCount(), 2);

    // An archive whose count and text disagree: the walk takes no more pairs than announced.
    struct Case {
        int count;
        const char* text;
        int entries;
    };
    // The walk ends at the announced count or at the end of the text, whichever comes first: a
    // count of 1 takes one of two pairs, 5 takes both, -4 none. A pair with a part that is no
    // number gives no entry, nor does the lone 40 at the end.
    const Case cases[] = {{1, "12\t3\t40\t1\t", 1}, {5, "12\t3\t40\t1\t", 2}, {1000000, "12\t3\t", 1},
                          {-4, "12\t3\t", 0},       {2, "x\t3\t40\tq\t", 0},  {2, "12\t3\t40", 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        auto ar = orv::Archive::ForStoring();
        // Written by hand in the order Serialize reads: the player, a number, the pair count and
        // the pair text.
        ar.WriteString("bob");
        ar.WriteInt32(0);
        ar.WriteInt32(k.count);
        ar.WriteString(k.text);
        CQmCollection loaded(false);
        auto rd = orv::Archive::ForLoading(ar.Bytes());
        loaded.Serialize(rd);
        EXPECT_EQ(loaded.GetEntryCount(), k.entries);
    }
    // The literal is split so that the b of bob is not taken as a further hex digit of the escape.
    // The archive ends after the name, so the next read throws.
    auto shortArchive = orv::Archive::ForLoading(std::string("\x03" "bob", 4));
    EXPECT_THROW(back.Serialize(shortArchive), orv::ArchiveError);
}

TEST_F(CollectionTest, DownloadFromTheRealServerAndTheCacheKeptOnFailure) {
    const auto& real = orv_test::RealServer();
    ASSERT_GT(real.port(), 0) << real.output();
    const std::string password = orv_test::DemoPassword();
    UseConfigServer(orv_test::RealAddress());
    // Ids from 650 up need records here. Without one, a card the server lists would get no entry
    // and raise a box, and the counts below would not match the seed file.
    for (int id = kFirstUnsupported; id < kCardIdCount; ++id)
        GetSpellHelpTable().SetAt(id, std::make_unique<CSpellHelpEntry>(id, "Card " + std::to_string(id), 3, 3));

    int seedEntries = 0, seedCards = 0;
    {
        std::istringstream seed(plat::readFile(orv_test::SeedDir() / "collections" / "bob.txt").value_or(""));
        for (std::string line; std::getline(seed, line);) {
            if (const auto e = ParseCollectionEntry(line)) {
                ++seedEntries;
                seedCards += e->second;
            }
        }
    }
    ASSERT_GT(seedEntries, 0);

    CQmCollection c(true);
    ASSERT_TRUE(c.Download(password, "bob", true, true));
    EXPECT_EQ(c.GetPlayer(), "bob");
    EXPECT_EQ(c.GetEntryCount(), seedEntries);
    EXPECT_EQ(c.GetTotalCards(), seedCards);
    EXPECT_TRUE(m_boxes.empty());
    // Each entry has its small card picture.
    for (int i = 0; i < c.GetEntryCount(); ++i) {
        ASSERT_NE(c.GetEntry(i)->picture, nullptr) << c.GetEntry(i)->cardId;
        EXPECT_GT(c.GetEntry(i)->picture->GetWidth(), 0);
    }
    const auto cache = CUrlFile::CachePath("bob.qmcl");
    const std::string cached = plat::readFile(cache).value_or("<missing>");
    ASSERT_NE(cached, "<missing>");

    // Refused by the server: nothing changes, in memory or in the cache.
    EXPECT_FALSE(c.Download("wrong", "", true, true));
    EXPECT_EQ(c.GetEntryCount(), seedEntries);
    EXPECT_EQ(plat::readFile(cache).value_or(""), cached);

    // The server is gone: the cached copy serves, and without it nothing loads.
    QM_Misc::ResetConfig();
    UseConfigServer(orv_test::DeadAddress());
    CQmCollection offline(false);
    // With the third argument false the cached copy is not used, although it is there.
    EXPECT_FALSE(offline.Download(password, "bob", false, true));
    EXPECT_EQ(offline.GetEntryCount(), 0);
    ASSERT_TRUE(offline.Download(password, "bob", true, true));
    EXPECT_EQ(offline.GetTotalCards(), seedCards);
    EXPECT_EQ(plat::readFile(cache).value_or(""), cached);

    // An unusable name opens nothing and leaves the collection alone.
    EXPECT_FALSE(offline.Download(password, "../bob", true, true));
    EXPECT_EQ(offline.GetTotalCards(), seedCards);
}

}  // namespace
