/*
 * Checks how a deck holds its cards, turns into file bytes and back, draws, shuffles, judges its
 * own size and gets its file path. One 29-byte fixture anchors the file tests: FireDeck builds the
 * same deck in memory and Stored turns a deck into bytes, so comparing the two shows that storing
 * is exact and also that a refused load changed nothing. DrawAll runs DrawNext until it answers
 * -1, which lets the tests see the playing order apart from the file order. Tests that need real
 * files use the TempDir fixture; the serializing tests work on archives in memory.
 */
#include "common/deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/file_errors.h"
#include "tests/support/test_util.h"

namespace fs = std::filesystem;

namespace {

// A deck "Fire" of house 11 (War), reserved 1, built by adding three cards of id 7 to a new
// deck, written out by hand from the file layout.
const std::string kFireDeck(
    "\x0a\x00\x00\x00"                  // version 10
    "\x04" "Fire"                       // name
    "\x01\x00\x00\x00"                  // reserved
    "\x0b\x00\x00\x00"                  // house
    "\x03\x00\x00\x00"                  // card count
    "\x07" " 7\t7\t7\t",                // card text after the leading blank
    4 + 5 + 4 + 4 + 4 + 8);

// Has to stay in step with kFireDeck. A new deck's text is a single blank, and AddCards(7, 3)
// appends "7\t" three times, so the text becomes " 7\t7\t7\t": 7 characters, which is the length
// byte 0x07 in the fixture.
CDeck FireDeck() {
    CDeck d;
    d.SetName("Fire");
    d.SetReserved(1);
    d.SetHouse(11);
    d.AddCards(7, 3);
    return d;
}

// Takes the deck by value because Serialize serves both loading and storing. The work is done on a
// copy, so a test can call this between two checks without disturbing the deck it is watching.
std::string Stored(CDeck d) {
    auto ar = orv::Archive::ForStoring();
    d.Serialize(ar);
    return ar.Bytes();
}

// Takes a reference because drawing moves the deck's own position. Afterwards the deck is
// exhausted and answers -1 until its cards are changed or parsed again.
std::vector<int> DrawAll(CDeck& d) {
    std::vector<int> out;
    for (int id; (id = d.DrawNext()) != -1;) out.push_back(id);
    return out;
}

class TempDir : public ::testing::Test {
protected:
    void Write(const fs::path& p, const std::string& bytes) {
        // Binary mode keeps the bytes as given, since a text stream may translate line ends on
        // some platforms. The temporary stream is closed at the end of this statement, so the file
        // is complete before a test loads it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    orv::test::TempDir tmp_{"deck"};
    // Has to follow tmp_, because members are initialised in the order they are declared and this
    // one reads tmp_.path().
    const fs::path dir = tmp_.path();
};

TEST(Deck, NewDeckWithThreeCardsMatchesTheFileByteForByte) {
    CDeck d = FireDeck();
    EXPECT_EQ(d.GetCardText(), " 7\t7\t7\t");
    EXPECT_EQ(d.GetCardCount(), 3);
    EXPECT_EQ(Stored(d), kFireDeck);
    // No ParseCards call comes first: drawing works straight after AddCards, in the order of the
    // list.
    EXPECT_EQ(DrawAll(d), (std::vector<int>{7, 7, 7}));

    CDeck empty;
    EXPECT_EQ(empty.GetCardText(), " ");
    EXPECT_EQ(empty.DrawNext(), -1);
}

TEST(Deck, LoadingTheFixtureGivesTheDeckBackAndStoresIdenticalBytes) {
    CDeck d;
    auto ar = orv::Archive::ForLoading(kFireDeck);
    d.Serialize(ar);
    EXPECT_EQ(d.GetName(), "Fire");
    EXPECT_EQ(d.GetHouse(), 11);
    EXPECT_EQ(d.GetReserved(), 1);
    EXPECT_EQ(d.GetCardIds(), (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(Stored(d), kFireDeck);

    // A list-made deck has no leading blank; extra ids after the count are not cards.
    const std::string listMade("\x0a\0\0\0" "\x01" "L" "\xff\xff\xff\xff" "\x02\0\0\0" "\x02\0\0\0"
                               "\x0b" "12\t40\t99\t4",
                               4 + 2 + 4 + 4 + 4 + 12);
    // The same deck object is loaded a second time, so the values of "Fire" have to be replaced,
    // not added to. The reserved bytes ff ff ff ff read as a signed -1. The count of 2 ends the
    // list after 12 and 40, and the text kept is rebuilt from those two ids, without 99 and what
    // follows it.
    auto ar2 = orv::Archive::ForLoading(listMade);
    d.Serialize(ar2);
    EXPECT_EQ(d.GetReserved(), -1);
    EXPECT_EQ(d.GetCardIds(), (std::vector<int>{12, 40}));
    EXPECT_EQ(d.GetCardText(), "12\t40\t");
}

// Every refused file leaves the deck in memory exactly as it was.
TEST(Deck, BadFilesAreRefusedWithoutTouchingTheDeck) {
    // Writes the fields in the order Serialize reads them: version, name, reserved, house, count,
    // text. The parameters are the fields the cases spoil; name and reserved stay fixed.
    auto file = [](std::int32_t version, std::int32_t house, std::int32_t count, const std::string& text) {
        auto ar = orv::Archive::ForStoring();
        ar.WriteInt32(version);
        ar.WriteString("Bad");
        ar.WriteInt32(0);
        ar.WriteInt32(house);
        ar.WriteInt32(count);
        ar.WriteString(text);
        return ar.Bytes();
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A case should break one rule at a time, or the refusal could come from another check. In the
    // cut files, 18 bytes are the 17 bytes of version, name, reserved and house plus one byte of
    // the count, and size() - 1 takes away the last tab of the text.
    const Case cases[] = {
        {"wrong version", file(9, 1, 1, "4\t")},
        {"negative count", file(10, 1, -1, "4\t")},
        {"huge count", file(10, 1, 0x7fffffff, "4\t")},
        {"count above the list", file(10, 1, 3, "4\t5\t")},
        {"house out of range", file(10, 13, 1, "4\t")},
        {"card id out of range", file(10, 1, 2, "4\t714\t")},
        {"negative card id", file(10, 1, 1, "-4\t")},
        {"card id 0", file(10, 1, 2, "4\t0\t")},
        {"card id 3, below the first card", file(10, 1, 2, "3\t4\t")},
        {"an empty token read as 0", file(10, 1, 2, "4\t\t")},
        {"short read in the text", kFireDeck.substr(0, kFireDeck.size() - 1)},
        {"short read in the count", kFireDeck.substr(0, 18)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDeck d = FireDeck();
        // Moves the draw position to 1, so that the check below can tell an untouched deck from
        // one that was reset and happens to hold the same cards.
        d.DrawNext();
        auto ar = orv::Archive::ForLoading(c.bytes);
        EXPECT_THROW(d.Serialize(ar), orv::ArchiveError);
        EXPECT_EQ(Stored(d), kFireDeck);
        EXPECT_EQ(d.GetDrawIndex(), 1);
    }
}

TEST_F(TempDir, SaveAndLoadFilesAndRefuseBadOnes) {
    const fs::path p = dir / "Fire.dck";
    FireDeck().SaveToFile(p);
    EXPECT_EQ(Read(p), kFireDeck);

    CDeck d;
    d.LoadFromFile(p);
    EXPECT_EQ(Stored(d), kFireDeck);
    EXPECT_EQ(d.GetDrawIndex(), 0);

    // Saving over a deck replaces it whole.
    CDeck other = FireDeck();
    other.SetName("Water");
    other.SaveToFile(p);
    d.LoadFromFile(p);
    EXPECT_EQ(d.GetName(), "Water");

    // Bad and missing files raise the file error and change nothing.
    const fs::path bad = dir / "bad.dck";
    // 20 bytes end after three of the four bytes of the card count.
    Write(bad, kFireDeck.substr(0, 20));
    CDeck kept = FireDeck();
    // Through LoadFromFile the failure arrives as CFileException, whether the content is bad or
    // the file is missing; Serialize called directly reports bad content as orv::ArchiveError.
    EXPECT_THROW(kept.LoadFromFile(bad), CFileException);
    EXPECT_THROW(kept.LoadFromFile(dir / "missing.dck"), CFileException);
    // One byte more than the size limit.
    Write(bad, std::string(CDeck::kMaxFileBytes + 1, '\0'));
    EXPECT_THROW(kept.LoadFromFile(bad), CFileException);
    EXPECT_EQ(Stored(kept), kFireDeck);

    // A save that cannot be written throws and leaves no file behind.
    EXPECT_THROW(FireDeck().SaveToFile(dir / "no such folder" / "x.dck"), CFileException);
    // Saving does not create the missing parent folder either.
    EXPECT_FALSE(fs::exists(dir / "no such folder"));
}

// Changing the cards always changes what is drawn: no stale copy of an older list.
TEST(Deck, DrawFollowsEveryChangeOfTheCards) {
    // The list is 7 7 7 7 9, parsed without shuffling, and one card is drawn. The deck is
    // therefore in the middle of drawing when its cards are replaced below.
    CDeck d;
    d.AddCards(7, 4);
    d.AddCards(9, 1);
    d.ParseCards(false);
    EXPECT_EQ(d.DrawNext(), 7);

    d.SetCardIds({7, 7, 9});  // shorter list
    EXPECT_EQ(d.GetCardCount(), 3);
    // Drawing starts again at the first card, although one card had been drawn from the old list.
    EXPECT_EQ(DrawAll(d), (std::vector<int>{7, 7, 9}));

    d.AddCards(5, 2);  // longer list
    EXPECT_EQ(DrawAll(d), (std::vector<int>{7, 7, 9, 5, 5}));
    EXPECT_EQ(d.DrawNext(), -1);
    EXPECT_EQ(d.DrawNext(), -1) << "an exhausted deck keeps answering -1";

    // Zero or fewer copies add nothing, and a negative number does not remove cards.
    d.AddCards(5, 0);
    d.AddCards(5, -2);
    EXPECT_EQ(d.GetCardCount(), 5) << "no cards, no change of count";

    // An emptied deck has an empty text, while a newly constructed one has a single blank.
    d.SetCardIds({});
    EXPECT_EQ(d.GetCardText(), "");
    EXPECT_EQ(d.GetCardCount(), 0);
}

// ParseCards(true) mixes the drawing order and leaves the stored ids alone. The 40 ids, 4 to 43,
// are distinct and ascending, so sorting the drawn cards gives the same list back only if no card
// was lost or doubled.
TEST(Deck, ShuffleIsAPermutationAndStaysInRangeForEveryGenerator) {
    std::vector<int> ids;
    for (int i = 0; i < 40; ++i) ids.push_back(4 + i);
    std::mt19937 mt(12345);
    struct Gen {
        const char* what;
        std::function<int()> rand15;
    };
    // The generators answer within 0 to 32767. Both ends are tried because an index scaled from
    // the random number would leave the list there first. The fixed seed makes the uniform case
    // the same in each run.
    const Gen gens[] = {
        {"always 0", [] { return 0; }},
        {"always 32767", [] { return 32767; }},
        {"alternating extremes", [n = 0]() mutable { return (n++ % 2) ? 32767 : 0; }},
        {"uniform", [&mt] { return static_cast<int>(mt() % 32768); }},
    };
    for (const auto& g : gens) {
        SCOPED_TRACE(g.what);
        CDeck d;
        d.SetCardIds(ids);
        d.ParseCards(true, g.rand15);
        std::vector<int> drawn = DrawAll(d);
        EXPECT_EQ(d.GetCardIds(), ids) << "the file order is kept";
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, ids);
    }
    // With a single card there is nothing to swap, and the card must still come out once.
    CDeck one;
    one.AddCards(8, 1);
    one.ParseCards(true);
    EXPECT_EQ(DrawAll(one), std::vector<int>{8});

    // The default generator mixes the deck.
    CDeck d;
    d.SetCardIds(ids);
    d.ParseCards(true);
    // With 40 distinct cards, a fair shuffle gives the original order once in 40! times, so
    // equality here means in practice that nothing was mixed.
    EXPECT_NE(DrawAll(d), ids);
}

TEST(Deck, RecruitKindOfEveryHouse) {
    // Indexed by house. Houses 0 to 11 give twelve different single bits, so results can be
    // combined as flags; 12 and 13 give 2, the same as house 0.
    const int expected[] = {2, 4, 8, 2048, 512, 16, 1, 256, 128, 1024, 64, 32, 2, 2};
    for (int house = 0; house <= 13; ++house) {
        CDeck d;
        d.SetHouse(house);
        EXPECT_EQ(d.GetRecruitKind(), expected[house]) << house;
    }
}

// From 30 cards on, the check passes without calling back. Below that, a deck for playing gets a
// plain notice and fails whatever the callback answers, while a deck being saved gets a yes/no
// question whose answer becomes the result.
TEST(Deck, MinimumSizeCheck) {
    struct Case {
        int cards;
        bool forPlaying;
        bool answerYes;
        bool result;
        bool asked;
        bool yesNo;
    };
    const Case cases[] = {
        {30, true, false, true, false, false},  {31, false, false, true, false, false},
        {29, true, true, false, true, false},   {29, false, true, true, true, true},
        {29, false, false, false, true, true},  {0, true, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cards) + (c.forPlaying ? " playing" : " saving"));
        CDeck d;
        // For the case of 0 cards this adds nothing, and the message then says "only 0 cards".
        d.AddCards(4, c.cards);
        bool asked = false, yesNo = false;
        std::string text;
        const bool r = d.CheckMinimumSize(c.forPlaying, [&](const std::string& t, bool yn) {
            asked = true;
            yesNo = yn;
            text = t;
            return c.answerYes;
        });
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(asked, c.asked);
        if (!asked) continue;
        EXPECT_EQ(yesNo, c.yesNo);
        const std::string base = "Playing Orvalis requires a deck of at least 30 cards. This deck has only " +
                                 std::to_string(c.cards) + " cards.";
        EXPECT_EQ(text, c.forPlaying ? base : base + " Do you want to save this deck anyway?");
    }
}

TEST(DeckNames, PlayerAndDeckNamesMustBeSafeFileNames) {
    const std::pair<const char*, bool> names[] = {
        {"alice", true},   {"Bob Smith", true}, {"x.y", true},   {"", false},
        {"..", false},     {"a..b", false},     {"../x", false}, {"a/b", false},
        {"a\\b", false},   {"a\nb", false},     {".", false},
    };
    // The three functions have to agree on each name: a name that is refused yields no path at
    // all. A single dot inside a name is accepted, as in "x.y", but two in a row are refused even
    // in "a..b", where they do not form a parent folder.
    for (auto [name, ok] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IsSafeFileNamePart(name), ok);
        EXPECT_EQ(PlayerDeckFolder(name).has_value(), ok);
        EXPECT_EQ(DeckFilePath("/tmp/home/decks/alice", name).has_value(), ok);
    }
    EXPECT_EQ(*DeckFilePath("/h/decks/alice", "Fire"), fs::path("/h/decks/alice/Fire.dck"));
}

}  // namespace
