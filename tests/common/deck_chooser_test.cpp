// The deck chooser and the missing-cards dialog: the lines of the list, which files are
// offered, the check against the collection, and that a refused deck never reaches the
// duel's deck. The deck editor's use of the chooser is tested with the editor.
#include "common/deck_chooser_dlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "common/card_data.h"
#include "common/card_list.h"
#include "common/collection.h"
#include "common/deck.h"
#include "common/deck_files.h"
#include "common/missing_cards_dlg.h"
#include "common/modal_box.h"
#include "platform/core/keys.h"
#include "platform/gfx/png.h"
#include "platform/ui/button.h"
#include "platform/ui/list_box.h"
#include "tests/common/picture_files.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/test_util.h"

namespace {

namespace fs = std::filesystem;
namespace headless = plat::headless;
namespace responder = plat::responder;
using orv::test::ScopedEnv;
using orv::test::TempDir;

// Cards 701..708 are owned four times each, 709 not at all, 710 once.
constexpr int kOwnedFirst = 701;
// Must stay directly after the last fully owned card: SetUp gives four copies to each id from
// kOwnedFirst up to, but not including, this one.
constexpr int kNotOwned = 709;
constexpr int kOwnedOnce = 710;

// Gives n card ids in groups of four, matching the four copies owned of each. OwnedCards(30) is
// 701 to 707 four times each (28 cards) plus 708 twice. Keep n at 32 or less, since the 33rd entry
// would be 709, which is not owned.
std::vector<int> OwnedCards(int n) {
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) ids.push_back(kOwnedFirst + i / 4);
    return ids;
}

CDeck MakeDeck(const std::string& name, int house, std::vector<int> ids) {
    CDeck deck;
    deck.SetName(name);
    deck.SetHouse(house);
    deck.SetCardIds(std::move(ids));
    return deck;
}

// Gives each test its own data and config folders, test entries in the global spell table, a known
// collection for "alice" and a target deck named "Before". Members are destroyed in reverse order,
// so the environment overrides go before the folder they point into.
class DeckChooserTest : public plat::uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", (m_dir.path() / "data").c_str()));
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str()));
        for (int id = kOwnedFirst; id <= kOwnedOnce; ++id) {
            // The old entry is copied before SetAt replaces it. An id that had no entry gets none
            // in m_saved, which is how TearDown knows to clear it again.
            if (const CSpellHelpEntry* old = GetSpellHelp(id)) m_saved[id] = *old;
            GetSpellHelpTable().SetAt(id, std::make_unique<CSpellHelpEntry>(id, "Card " + std::to_string(id), 1, 16));
        }
        // Tab-separated id and count pairs: "701\t4\t" up to "708\t4\t", then "710\t1\t". 709 is
        // left out altogether, which makes it the card that is not owned.
        std::string pairs;
        for (int id = kOwnedFirst; id < kNotOwned; ++id) pairs += std::to_string(id) + "\t4\t";
        pairs += std::to_string(kOwnedOnce) + "\t1\t";
        m_collection.SetPlayer("alice");
        m_collection.SetPairText(pairs, 9);
        // A fatal failure here skips the test body, but TearDown still runs, and by now every
        // replaced table entry has been saved.
        ASSERT_TRUE(m_collection.ResetToCollection());
        // Asked for only after the XDG variables are set, so that the deck folder is looked up
        // under the temporary folder and not in the user's own data.
        const auto folder = PlayerDeckFolder("alice");
        ASSERT_TRUE(folder);
        m_folder = *folder;
        // The name "Before" is the marker: a test that still finds it in m_target knows that no
        // chosen deck was written there.
        m_target = MakeDeck("Before", 1, OwnedCards(30));
    }
    // The spell table outlives the fixture, so each id is put back to its saved entry, or to null
    // where there was none; otherwise later tests would see the "Card 7xx" names.
    void TearDown() override {
        for (int id = kOwnedFirst; id <= kOwnedOnce; ++id) {
            auto it = m_saved.find(id);
            GetSpellHelpTable().SetAt(id, it == m_saved.end() ? nullptr : std::make_unique<CSpellHelpEntry>(it->second));
        }
        UiTest::TearDown();
    }
    // Creates the folder on first use, so a test that never calls this starts without relying on
    // one being there.
    void Save(const CDeck& deck, const std::string& file) {
        fs::create_directories(m_folder);
        deck.SaveToFile(m_folder / file);
    }
    static void Shot(plat::Window& w, const std::string& name) {
        // Brings the window up to date first, so the snapshot shows the state the test has just
        // set.
        w.updateNow();
        std::string error;
        EXPECT_TRUE(plat::savePng(headless::snapshot(w), name, &error)) << error;
    }
    static std::vector<std::string> Lines(plat::Dialog& d) {
        std::vector<std::string> out;
        auto* list = d.item<plat::ListBox>(CChooseDeckDlg::kList);
        for (int i = 0; i < list->count(); ++i) out.push_back(list->text(i));
        return out;
    }
    // Matches only at the start of a line, so an invalid deck needs its "[INVALID] " prefix in the
    // argument. The last matching line wins, and with no match the selection stays as it was.
    static void Select(plat::Dialog& d, const std::string& prefix) {
        auto* list = d.item<plat::ListBox>(CChooseDeckDlg::kList);
        for (int i = 0; i < list->count(); ++i)
            if (list->text(i).rfind(prefix, 0) == 0) list->setCurSel(i);
    }
    // Texts of the message boxes alone, in the order recorded. Other dialogs, such as the
    // missing-cards one, are also answered through the responder but are left out here.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& r : responder::records())
            if (r.messageBox) out.push_back(r.text);
        return out;
    }

    TempDir m_dir{"chooser"};
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
    std::map<int, CSpellHelpEntry> m_saved;
    CQmCollection m_collection{false};
    fs::path m_folder;
    CDeck m_target;
};

// The house name and the prefix both take room from the deck name. "[INVALID] " is 10 characters,
// so 46 - 3 - 10 leaves 33 in the last case. The ellipsis comes on top of that room: a name of
// exactly 43 is left whole, a longer one keeps 43 and gains the ellipsis.
TEST(DeckListLine, PrefixNameCutAndHouse) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const struct {
        std::string name;
        int house;
        int cards;
        std::string line;
    } cases[] = {
        {"Fire", 11, 30, "Fire (War)"},
        {"Fire", 11, 29, "[INVALID] Fire (War)"},
        // 46 - 3 ("War") leaves 43 characters of a 60-character name.
        {std::string(60, 'n'), 11, 30, std::string(43, 'n') + ellipsis + " (War)"},
        {std::string(43, 'n'), 11, 30, std::string(43, 'n') + " (War)"},
        {std::string(60, 'n'), 11, 0, "[INVALID] " + std::string(33, 'n') + ellipsis + " (War)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Round brackets matter: they make c.cards copies of card 4, while braces would make a
        // list of two ids. Only the number of cards counts for the line.
        const std::string line = DeckListLine(MakeDeck(c.name, c.house, std::vector<int>(c.cards, 4)));
        EXPECT_EQ(line, c.line);
    }
}

TEST(DeckFiles, OnlyWritableVisibleDeckFiles) {
    TempDir dir("deckfiles");
    const fs::path d = dir.path();
    // Besides the three good names there is one for each reason to leave a file out: a leading
    // dot, another extension, ".dck" not at the end, and no write permission.
    for (const char* name : {"b.dck", "a.dck", "C.dck", ".hidden.dck", "notes.txt", "a.dck.bak", "readonly.dck"})
        std::ofstream(d / name) << "x";
    // A folder with a deck file's extension must not be offered either.
    fs::create_directories(d / "folder.dck");
    fs::permissions(d / "readonly.dck", fs::perms::owner_read);
    // Name order without regard to case: "C.dck" after "b.dck".
    std::vector<fs::path> want = {d / "a.dck", d / "b.dck", d / "C.dck"};
    // The superuser may write any file.
    if (::geteuid() == 0) want.push_back(d / "readonly.dck");
    EXPECT_EQ(ListDeckFiles(d), want);
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(ListDeckFiles(d / "missing").empty());
}

TEST_F(DeckChooserTest, MissingCardsAreGroupedAndRemovedOnlyWhenAccepted) {
    std::vector<int> ids = OwnedCards(28);
    // 28 owned cards plus these six make 34. Three of 709, one of the two 710s and the unknown 300
    // are not covered by the collection, five in all, so 34 - 5 = 29 remain once they are removed.
    ids.insert(ids.end(), {kNotOwned, kNotOwned, kNotOwned, kOwnedOnce, kOwnedOnce, 300});
    CCardList cards;
    CDeck deck = MakeDeck("Mixed", 1, ids);
    cards.FromDeck(deck);
    ASSERT_EQ(cards.GetCount(), 34);

    // The list as the missing-cards dialog shows it.
    std::vector<std::string> seen;
    // Stands in for the dialog: it keeps the lines the user would see and then declines.
    auto refuse = [&](const CCardList& missing, bool editing) {
        EXPECT_FALSE(editing);
        seen = CRemCardsDlg::MissingLines(missing);
        return false;
    };
    EXPECT_FALSE(CheckDeckAgainstCollection(cards, m_collection, false, refuse));
    // Only the surplus is reported: the deck has two of 710 and one is owned, so one is missing.
    // Spell 300 has no table entry to name it and comes first although it was added last.
    EXPECT_EQ(seen, (std::vector<std::string>{"Missing 1 card of unknown spell 300", "Missing 3 cards of Card 709",
                                              "Missing 1 card of Card 710"}));
    EXPECT_EQ(cards.GetCount(), 34);
    // With no callback to ask, missing cards count as refused and the list is left alone.
    EXPECT_FALSE(CheckDeckAgainstCollection(cards, m_collection, false, {}));
    EXPECT_EQ(cards.GetCount(), 34);

    // Accepting removes the missing cards and returns true even though 29 are left, so the
    // thirty-card minimum is not enforced by this check; the chooser has to apply it afterwards.
    EXPECT_TRUE(CheckDeckAgainstCollection(cards, m_collection, true, [](const CCardList&, bool) { return true; }));
    EXPECT_EQ(cards.GetCount(), 29);
    EXPECT_EQ(cards.CountOf(kNotOwned), 0);
    EXPECT_EQ(cards.CountOf(kOwnedOnce), 1);
    EXPECT_EQ(cards.CountOf(300), 0);
    // What is left is owned: nothing more is asked.
    EXPECT_TRUE(CheckDeckAgainstCollection(cards, m_collection, false, {}));
}

TEST_F(DeckChooserTest, ARefusedDeckNeverReachesTheDuel) {
    // Each deck meets a different outcome: Good passes, Small is one card short though fully
    // owned, and Stolen has 28 + 2 = 30 cards, enough to pass the size check and reach the
    // missing-cards dialog.
    Save(MakeDeck("Good", 11, OwnedCards(30)), "good.dck");
    Save(MakeDeck("Small", 11, OwnedCards(29)), "small.dck");
    std::vector<int> stolen = OwnedCards(28);
    stolen.insert(stolen.end(), {kNotOwned, kNotOwned});
    Save(MakeDeck("Stolen", 11, stolen), "stolen.dck");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // chooser reads it. The folder exists because Save has already made it.
    std::ofstream(m_folder / "broken.dck") << "not a deck";
    pictest::LogCapture log(m_dir.path());

    std::string chosen;
    // This and endedAfterRefusals start with values that fail the checks below, so the test cannot
    // pass if the dialog callback never runs.
    int modalInside = -1;
    bool endedAfterRefusals = true;
    responder::answer(CRemCardsDlg::kTemplateId, CRemCardsDlg::kChooseAnother);
    // Registered before DoModal, which runs it while the dialog is open. The captured locals must
    // therefore outlive that call.
    responder::act(CChooseDeckDlg::kTemplateId, [&](plat::Dialog& d) {
        modalInside = QM_Misc::GetModalBoxCount();
        // The files' order, so the first (selected) line is not an invalid deck's for its prefix.
        EXPECT_EQ(Lines(d), (std::vector<std::string>{"Good (War)", "[INVALID] Small (War)", "Stolen (War)"}));
        EXPECT_FALSE(d.item(plat::id::Cancel)->isVisible());
        Shot(d, "duel_deck_chooser.png");
        // Too small for play, then declined in the missing-cards dialog: the chooser stays.
        Select(d, "[INVALID] Small");
        d.item<plat::Button>(plat::id::Ok)->click();
        Select(d, "Stolen");
        d.item<plat::Button>(plat::id::Ok)->click();
        // Read before the good deck is chosen, as the dialog ends after that and the answer would
        // no longer tell anything about the refusals.
        endedAfterRefusals = d.ended();
        EXPECT_EQ(m_target.GetName(), "Before");
        Select(d, "Good");
        d.item<plat::Button>(plat::id::Ok)->click();
    });
    CChooseDeckDlg dlg(m_target, m_collection, &chosen, false, nullptr);
    // The dialog counts as modal from its construction, and the count read inside DoModal is still
    // 1, so running it does not count it twice.
    EXPECT_EQ(QM_Misc::GetModalBoxCount(), 1);
    EXPECT_EQ(dlg.DoModal(), plat::id::Ok);
    EXPECT_FALSE(endedAfterRefusals);
    EXPECT_EQ(modalInside, 1);
    EXPECT_EQ(m_target.GetName(), "Good");
    EXPECT_EQ(m_target.GetCardCount(), 30);
    EXPECT_EQ(chosen, (m_folder / "good.dck").string());

    const std::vector<std::string> boxes = Boxes();
    // One box for the unreadable file and one for the small deck. Declining Stolen adds none,
    // since that question is a dialog of its own.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Error reading file " + (m_folder / "broken.dck").string());
    // The unreadable file is logged as the file error it is.
    const std::string logged = log.Text();
    const auto thrown = logged.find("  CFileException thrown: ");
    ASSERT_NE(thrown, std::string::npos) << logged;
    // The search starts at the exception's position, so the path has to appear with or after it
    // and not merely somewhere earlier in the log.
    EXPECT_NE(logged.find((m_folder / "broken.dck").string(), thrown), std::string::npos) << logged;
    EXPECT_NE(boxes[1].find("This deck has only 29 cards."), std::string::npos) << boxes[1];
}

// The size must be judged again after the removal. Thirty goes from 31 cards to 30 and is played;
// Short starts with 30, enough at first sight, but drops to 29 and is refused.
TEST_F(DeckChooserTest, AcceptingTheMissingCardsPlaysTheReducedDeckOnlyWithThirtyLeft) {
    std::vector<int> ids = OwnedCards(30);
    ids.push_back(kNotOwned);
    Save(MakeDeck("Thirty", 2, ids), "thirty.dck");
    std::vector<int> short29 = OwnedCards(29);
    short29.push_back(kNotOwned);
    Save(MakeDeck("Short", 2, short29), "short.dck");

    CChooseDeckDlg dlg(m_target, m_collection, nullptr, false, nullptr);
    // This dialog comes up twice, once for each deck, and the cards are accepted both times, so
    // only the number left decides.
    responder::act(CRemCardsDlg::kTemplateId, [&](plat::Dialog& d) {
        EXPECT_TRUE(d.item(CRemCardsDlg::kPlayButton)->isVisible());
        EXPECT_FALSE(d.item(CRemCardsDlg::kEditButton)->isVisible());
        Shot(d, "duel_missing_cards.png");
        d.item<plat::Button>(CRemCardsDlg::kPlayButton)->click();
    }, std::nullopt, 2);
    responder::act(CChooseDeckDlg::kTemplateId, [&](plat::Dialog& d) {
        Select(d, "Short");
        d.item<plat::Button>(plat::id::Ok)->click();
        // Accepting the removal was not enough: the chooser stays open and the target deck is
        // untouched.
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(m_target.GetName(), "Before");
        Select(d, "Thirty");
        d.item<plat::Button>(plat::id::Ok)->click();
    });
    EXPECT_EQ(dlg.DoModal(), plat::id::Ok);
    EXPECT_EQ(m_target.GetName(), "Thirty");
    EXPECT_EQ(m_target.GetCardCount(), 30);
    EXPECT_EQ(std::count(m_target.GetCardIds().begin(), m_target.GetCardIds().end(), kNotOwned), 0);
}

TEST_F(DeckChooserTest, OkWithNothingSelectedDoesNothing) {
    // An empty folder: OK is off, Enter and a double click change nothing.
    responder::act(CChooseDeckDlg::kTemplateId, [&](plat::Dialog& d) {
        EXPECT_FALSE(d.item(plat::id::Ok)->isEnabled());
        headless::doubleClick(*d.item(CChooseDeckDlg::kList), {20, 20});
        headless::pressKey(plat::key::Return);
        EXPECT_FALSE(d.ended());
        // Escape leaves, though Cancel is not shown.
        headless::pressKey(plat::key::Escape);
        EXPECT_TRUE(d.ended());
    });
    {
        CDuelDeckChooser chooser;
        EXPECT_FALSE(chooser.ChooseDeck(m_target, m_collection));
    }
    // Nothing was saved before this point, so it is opening the chooser that created the player's
    // folder.
    EXPECT_TRUE(fs::is_directory(m_folder));
    EXPECT_EQ(m_target.GetName(), "Before");

    // A list whose selection went away: OK is still on, but has nothing to read.
    Save(MakeDeck("Good", 11, OwnedCards(30)), "good.dck");
    responder::act(CChooseDeckDlg::kTemplateId, [&](plat::Dialog& d) {
        // Clears the selection behind the dialog's back, so OK is clicked with index -1 and must
        // neither read a line nor close the dialog.
        d.item<plat::ListBox>(CChooseDeckDlg::kList)->setCurSel(-1);
        d.item<plat::Button>(plat::id::Ok)->click();
        EXPECT_FALSE(d.ended());
    });
    CChooseDeckDlg dlg(m_target, m_collection, nullptr, false, nullptr);
    EXPECT_EQ(dlg.DoModal(), plat::id::Cancel);
    EXPECT_EQ(m_target.GetName(), "Before");
    // Covers both halves of the test: OK without a selection is ignored silently, with no message
    // to the user.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DeckChooserTest, APlayerNameThatCannotNameAFolderOffersNothing) {
    for (const char* name : {"../alice", "a/b", "", ".."}) {
        SCOPED_TRACE(name);
        // Starts each name with a clean responder, so nothing registered or recorded for the
        // previous one carries over.
        responder::reset();
        m_collection.SetPlayer(name);
        {
            CChooseDeckDlg dlg(m_target, m_collection, nullptr, false, nullptr);
            // No folder is the sign of a refused name. The dialog can still be run, but only
            // leaves with Cancel.
            EXPECT_FALSE(dlg.GetFolder());
            EXPECT_EQ(dlg.DoModal(), plat::id::Cancel);
            EXPECT_EQ(QM_Misc::GetModalBoxCount(), 1);
        }
        // The count drops when the dialog is destroyed, not when DoModal returns, which is why the
        // inner scope is needed.
        EXPECT_EQ(QM_Misc::GetModalBoxCount(), 0);
        EXPECT_EQ(m_target.GetName(), "Before");
    }
    // Taken literally, "../alice" would lead out of the folder it is appended to; nothing may have
    // been created beside it.
    EXPECT_FALSE(fs::exists(m_dir.path() / "data" / "alice"));
}

}  // namespace
