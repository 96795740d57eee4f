// The deck editor's parts that need no window: card texts and the help file, the slider,
// the masked edit's classes, the house suggestion, deck names and the delete dialog's lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/card_data.h"
#include "common/card_list.h"
#include "common/deck.h"
#include "common/spell_cost.h"
#include "deckeditor/card_texts.h"
#include "deckeditor/deck_editor_wnd.h"
#include "deckeditor/deck_house_dlg.h"
#include "deckeditor/delete_deck_dlg.h"
#include "deckeditor/mask_edit.h"
#include "deckeditor/spell_catalog.h"
#include "deckeditor/sprite_slider.h"
#include "tests/support/test_util.h"

namespace {

// Drives the deck editor's logic with small tables of inputs and expected results, without showing
// a window. The spell help and the spell costs sit in shared tables reached through global
// functions, so tests that depend on them load or clear them first. The house suggestion is the
// one part that goes through a window object: cards get costs, are added to its deck, and the
// house follows from the totals.
TEST(CardTexts, TypeLinesManaNamesAndCosts) {
    const struct {
        int target, kind;
        const char* text;
    } types[] = {{16, 1, "Summoning"},         {4, 2, "Recruit Group Manifestation"},
                 {32, 3, "Terrain"},           {64, 9, "Structure "},
                 {128, 3, "World Alteration"}, {7, 3, "Alteration"},
                 {12, 5, "Group Hero"},        {3, 4, "Minion Conjuration"}};
    // Target and kind decide the text together: kind 3 gives "Terrain" with target 32, "World
    // Alteration" with 128 and "Alteration" with 7. The space at the end of "Structure " is part
    // of the expected text.
    for (const auto& t : types) EXPECT_EQ(SpellTypeText(t.target, t.kind), t.text) << t.target << "/" << t.kind;

    const std::pair<int, const char*> names[] = {{0, "no mana"}, {1, "order"}, {2, "strife"}, {4, "clarity"},
                                                 {8, "myst"},    {16, "will"}, {32, "world"}, {63, "any mana"},
                                                 {3, "mana"}};
    // The kinds are single bits. All six together, 1 + 2 + 4 + 8 + 16 + 32 = 63, read "any mana",
    // while a partial mix such as 3 (order and strife) is just "mana".
    for (const auto& [mana, name] : names) EXPECT_EQ(ManaName(mana), name) << mana;

    CSpellCost cost;
    EXPECT_EQ(GetCostText(cost), "");
    // Powers are added out of order on purpose: the text lists them in the fixed order of the
    // kinds, not in the order of the calls.
    cost.AddPower(MANA_WILL, 1);
    cost.AddPower(MANA_STRIFE, 2);
    EXPECT_EQ(GetCostText(cost), "2 strife, 1 will");
    cost.AddPower(MANA_WORLD, 3);
    cost.AddPower(MANA_ORDER, 1);
    EXPECT_EQ(GetCostText(cost), "1 order, 2 strife, 1 will, 3 world");
}

TEST(CardTexts, HelpFileLinesNotesIdsAndLongLines) {
    orv::test::TempDir dir("spellhelp");
    const auto file = dir.path() / "spellhelp.txt";
    const std::string longText(1500, 'x');
    {
        // Binary mode keeps the mix of line ends exactly as written on every platform. The block
        // closes the stream, so the text is flushed before the file is loaded.
        std::ofstream out(file, std::ios::binary);
        out << "77\tHeals {hidden note} the square.\r\n"
            << "no tab here\n"
            << "714\tout of range\n"
            << "-3\tnegative\n"
            << "4\t" << longText << "\n"
            << "5\tfirst\n"
            << "5\tsecond\n"
            << "6\tclose} before {open\n";
    }
    ASSERT_TRUE(LoadSpellHelp(file));
    // The braces go together with what they enclose, but the spaces on both sides stay, hence the
    // two spaces. The carriage return is gone as well.
    EXPECT_EQ(GetSpellHelpText(77), "Heals  the square.");
    EXPECT_EQ(GetSpellHelpText(0), "");
    // A long line is one text, not two lines.
    EXPECT_EQ(GetSpellHelpText(4), longText);
    // When an id is repeated, the later line replaces the earlier one.
    EXPECT_EQ(GetSpellHelpText(5), "second");
    // A closing brace ahead of the opening one encloses nothing, so the text stays whole.
    EXPECT_EQ(GetSpellHelpText(6), "close} before {open");
    EXPECT_EQ(GetSpellHelpText(714), "");
    EXPECT_EQ(GetSpellHelpText(-3), "");

    // A missing file leaves every text empty.
    EXPECT_TRUE(LoadSpellHelp(dir.path() / "missing.txt"));
    // Loading starts afresh: the text read from the earlier file is gone although the missing file
    // still counts as a success.
    EXPECT_EQ(GetSpellHelpText(77), "");
}

TEST(SpriteSlider, ClampsPagesTracksAndHitTests) {
    // The track runs from x 100 to 300 and y 50 to 60, with maximum 10, page 3 and a thumb 20
    // wide. The thumb's left edge can travel 180 pixels, which is 18 for each position.
    CSpriteSlider s(100, 50, 300, 60, 10, 3, 20);
    EXPECT_EQ(s.ThumbLeft(), 100);
    s.SetPosition(10);
    EXPECT_EQ(s.ThumbLeft(), 280);  // left + (right - thumb - left)
    s.SetPosition(15);
    EXPECT_EQ(s.GetPosition(), 10);
    s.Step(-20);
    EXPECT_EQ(s.GetPosition(), 0);
    s.TrackTo(110);  // the thumb's middle at the left end
    EXPECT_EQ(s.GetPosition(), 0);
    s.TrackTo(290);
    EXPECT_EQ(s.GetPosition(), 10);
    // Tracking puts the thumb's middle under the pointer: 200 - 10 = 190 for the left edge, and
    // (190 - 100) / 18 = 5.
    s.TrackTo(200);
    EXPECT_EQ(s.GetPosition(), 5);
    s.SetPosition(5);  // thumb at 190..210
    // Left of the thumb a page goes down by 3, from 5 to 2; a point on the thumb changes nothing,
    // and one to the right goes up to 8.
    s.PageTo(150);
    EXPECT_EQ(s.GetPosition(), 2);
    s.SetPosition(5);
    s.PageTo(200);
    EXPECT_EQ(s.GetPosition(), 5);
    s.PageTo(250);
    EXPECT_EQ(s.GetPosition(), 8);
    s.SetPosition(5);
    // Both edges of the thumb, 190 and 210, count as outside it.
    EXPECT_FALSE(s.IsOnThumb(190));
    EXPECT_TRUE(s.IsOnThumb(191));
    EXPECT_FALSE(s.IsOnThumb(210));
    // The near zone reaches 10 pixels above and below the track, 40 to 70 inclusive, but ends at
    // the track's right edge.
    EXPECT_TRUE(s.IsNear(100, 40));
    EXPECT_FALSE(s.IsNear(100, 39));
    EXPECT_TRUE(s.IsNear(300, 70));
    EXPECT_FALSE(s.IsNear(301, 55));

    // A negative maximum becomes 0 and pulls the position down from 5 with it. Paging and tracking
    // must then cope with a slider that has nowhere to go.
    s.SetMaximum(-5);
    EXPECT_EQ(s.GetMaximum(), 0);
    EXPECT_EQ(s.GetPosition(), 0);
    s.PageTo(290);
    s.TrackTo(290);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.ThumbLeft(), 100);
    s.SetMaximum(5000);
    EXPECT_EQ(s.GetMaximum(), 200);
}

TEST(MaskEdit, CharacterClasses) {
    const struct {
        unsigned mask;
        char32_t ch;
        bool ok;
    } cases[] = {{1, 'a', false}, {1, '5', true},  {2, 'Z', true},  {2, ' ', true},  {2, '5', false},
                 {3, '!', false}, {7, '!', true},  {1, '\b', true}, {2, U'é', false}, {4, U'é', true}};
    // The mask adds up classes: 1 admits digits, 2 letters and the space, 4 other characters such
    // as '!' and the accented letter. Backspace passes even with digits only.
    for (const auto& c : cases) EXPECT_EQ(CMaskEdit::Accepts(c.mask, c.ch), c.ok) << c.mask << " " << int(c.ch);
    EXPECT_TRUE(CMaskEdit::AcceptsAll(3, "Fire Deck 2"));
    EXPECT_FALSE(CMaskEdit::AcceptsAll(3, "Fire/Deck"));
}

TEST(DeckHouseDialog, NamesThatCanNameAFile) {
    const std::pair<const char*, const char*> names[] = {
        {"Fire Deck", "Fire Deck"}, {"  Fire  ", "Fire"}, {"", ""},          {"   ", ""},
        {"../evil", ""},            {"a/b", ""},          {".hidden", ""},   {"Deck!", ""},
        {"a\\b", ""},               {"Deck 42", "Deck 42"}};
    // Outer spaces are trimmed and inner ones kept. A name with a forbidden character is refused
    // whole, not reduced to its good characters.
    for (const auto& [in, out] : names) EXPECT_EQ(CDeckHouseDlg::CleanName(in), out) << in;
}

TEST(DeleteDeckDialog, LinesWithPrefixNameAndHouse) {
    CDeck deck;
    deck.SetName("Fire");
    deck.SetHouse(11);
    deck.SetCardIds(std::vector<int>(12, 4));
    EXPECT_EQ(CDeleteDeckDlg::DeckLine(deck), "[INVALID] Fire (War)");
    // Only the number of cards changes between the two lines, from 12 to 30, and the prefix goes
    // away. Thirty copies of one card pass, so the prefix does not reflect the limit of four
    // copies.
    deck.SetCardIds(std::vector<int>(30, 4));
    EXPECT_EQ(CDeleteDeckDlg::DeckLine(deck), "Fire (War)");
    deck.SetName(std::string(50, 'n'));
    deck.SetHouse(10);  // "Abomination": 46 - 11 leaves 35 characters of the name
    // The three escaped bytes are one ellipsis in UTF-8, standing for the 15 characters cut from
    // the name of 50.
    EXPECT_EQ(CDeleteDeckDlg::DeckLine(deck), std::string(35, 'n') + "\xE2\x80\xA6 (Abomination)");
}

// A window object that is never shown: its deck list and the house it suggests.
class SuggestHouseTest : public ::testing::Test {
protected:
    // The cost table is shared and outlives a test, so it is emptied before and after each one;
    // otherwise costs set here would change later results.
    void SetUp() override {
        BuildSpellCatalog(GetSpellHelpTable());
        GetSpellCostTable().Clear();
    }
    void TearDown() override { GetSpellCostTable().Clear(); }
    // Card `id` costs `amount` of one kind.
    static void Cost(int id, int kind, int amount) {
        CSpellCost c;
        c.AddPower(kind, amount);
        GetSpellCostTable().Set(id, c);
    }
};

TEST_F(SuggestHouseTest, FromTheDecksManaTotals) {
    // Cards 4..9 each cost one kind: Order, Strife, Clarity, Mystery, Will, World.
    const int kinds[] = {MANA_ORDER, MANA_STRIFE, MANA_CLARITY, MANA_MYSTERY, MANA_WILL, MANA_WORLD};
    const int ids[] = {4, 5, 6, 7, 8, 9};
    // Each card costs 1 of a single kind, so the number of copies in a deck is directly its total
    // of that kind.
    for (int i = 0; i < 6; ++i) Cost(ids[i], kinds[i], 1);
    Cost(10, 0, 0);  // no cost
    const struct {
        std::vector<int> cards;
        int house;
    } cases[] = {
        {{4, 4, 8}, 1},        // Order and Will: Making
        {{10}, 4},             // no cost: Nature
        {{9, 9}, 4},           // World only: Nature
        {{4, 5}, 7},           // Order = Strife: Unmaking
        {{4, 4, 5}, 4},        // Order > Strife: Nature
        {{6, 7}, 6},           // Clarity = Mystery: Body
        {{6, 6, 7}, 2},        // Clarity > Mystery: Life
        {{8, 9}, 12},          // Will and World: Mind
        {{5, 6, 6}, 11},       // Strife and Clarity: War
        {{7, 7, 8, 8, 8}, 8},  // Mystery and Will: Death
        {{4, 6}, 3},           // Order and Clarity: Hope
    };
    for (const auto& c : cases) {
        // A new window for each case starts with an empty deck, so the totals do not add up across
        // cases.
        CDeckEditorWnd wnd;
        for (int id : c.cards) ASSERT_TRUE(wnd.AddToDeck(id, false));
        // Order with Strife, and Clarity with Mystery, are settled by their totals: {4, 5} is a
        // tie of 1 to 1 and gives 7, while {4, 4, 5} has Order ahead 2 to 1 and gives 4.
        EXPECT_EQ(wnd.SuggestHouse(), c.house) << ::testing::PrintToString(c.cards);
    }
}

TEST_F(SuggestHouseTest, TheDeckListKeepsFourCopies) {
    CDeckEditorWnd wnd;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(wnd.AddToDeck(4, true));
    // The fifth copy is refused and leaves the count at 4, with the change flag from the earlier
    // additions still set.
    EXPECT_FALSE(wnd.AddToDeck(4, true));
    EXPECT_EQ(wnd.GetDeckList().CountOf(4), 4);
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kCardsChanged);
}

}  // namespace
