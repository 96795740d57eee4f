/*
 * Fills a list with the player's readable decks and lets one be picked, or has a new one built and
 * saved. Both routes meet in ReadDeck, which reads the file from disk, checks it and moves it into
 * the caller's deck, so a built deck gets the same checks as a listed one. The dialog ends with Ok
 * after ReadDeck returns true; a refusal leaves it open for another choice. List rows and m_files
 * belong together, since a row's item data is an index into m_files. The collection's use counts
 * are shared with the caller and change with a check.
 */
#include "common/deck_chooser_dlg.h"

#include "common/card_list.h"
#include "common/collection.h"
#include "common/deck_files.h"
#include "common/file_errors.h"
#include "common/log.h"
#include "common/missing_cards_dlg.h"
#include "common/resources.h"
#include "common/web_pages.h"
#include "platform/core/keys.h"
#include "platform/sys/paths.h"
#include "platform/ui/button.h"
#include "platform/ui/cursors.h"
#include "platform/ui/list_box.h"
#include "platform/ui/message_box.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBackgroundStringId = 135;
constexpr const char* kEditCaption = "bin/bitmaps/intrface/ChooseDeckEditTxt.bmp";
constexpr const char* kPlayCaption = "bin/bitmaps/intrface/ChooseDeckPlayTxt.bmp";

// The last string of a button is not shown as words: LoadCaptionPictures builds bitmap resource
// names from it, so changing the text changes which pictures are looked up.
plat::DialogTemplate ChooserTemplate() {
    plat::DialogTemplate t;
    t.id = CChooseDeckDlg::kTemplateId;
    t.size = {474, 375};  // until the picture gives the size
    t.items = {
        {CChooseDeckDlg::kList, plat::ControlKind::ListBox, plat::Rect::fromXywh(53, 61, 368, 255),
         plat::Control::VScroll | plat::Control::Border, ""},
        {CChooseDeckDlg::kHelpButton, plat::ControlKind::Button, plat::Rect::fromXywh(52, 331, 111, 28), 0,
         "CDHELPBTN"},
        {plat::id::Cancel, plat::ControlKind::Button, plat::Rect::fromXywh(181, 331, 111, 28), 0, "CDCANCELBTN"},
        {plat::id::Ok, plat::ControlKind::Button, plat::Rect::fromXywh(310, 331, 111, 28), plat::Button::DefPush,
         "CDOKBTN"},
        {CChooseDeckDlg::kBuildButton, plat::ControlKind::Button, plat::Rect::fromXywh(289, 19, 132, 28), 0,
         "CDBUILDBTN"},
    };
    return t;
}

}  // namespace

// Closing the dialog with any result other than kGoOn counts as a refusal.
bool OfferMissingCardsDialog(const CCardList& missing, bool editing, plat::Window* parent) {
    CRemCardsDlg dlg(missing, editing, parent);
    return dlg.DoModal() == CRemCardsDlg::kGoOn;
}

bool CheckDeckAgainstCollection(CCardList& cards, CQmCollection& collection, bool editing,
                                const MissingCardsOffer& offer) {
    // Copies counted by an earlier check would otherwise still be taken, and a second deck could
    // seem to lack cards that the player owns.
    collection.ResetUsed();
    CCardList missing;
    const int count = cards.GetCount();
    for (int i = 0; i < count; ++i) {
        const int id = cards.GetAt(i);
        // UseCard is asked once per copy. If a list holds three copies and UseCard grants two, the
        // id enters missing once, and the loop below calls Remove for it once.
        if (!collection.UseCard(id)) missing.Add(id);
    }
    if (missing.GetCount() == 0) return true;
    // The offer is tested before it is called because calling an empty std::function throws.
    if (!offer || !offer(missing, editing)) return false;
    for (int i = 0; i < missing.GetCount(); ++i) cards.Remove(missing.GetAt(i));
    return true;
}

// The dialog keeps references to the target and the collection, so both must outlive it. The
// default offer captures this, so the message comes up over the chooser itself.
CChooseDeckDlg::CChooseDeckDlg(CDeck& target, CQmCollection& collection, std::string* chosenFile, bool editing,
                               plat::Window* parent)
    : plat::Dialog(ChooserTemplate()),
      m_folder(PlayerDeckFolder(collection.GetPlayer())),
      m_target(target),
      m_collection(collection),
      m_chosenFile(chosenFile),
      m_editing(editing),
      m_parent(parent),
      m_offer([this](const CCardList& missing, bool editing) {
          return OfferMissingCardsDialog(missing, editing, this);
      }) {}

bool CChooseDeckDlg::ReadDeck(const fs::path& path) {
    // The file goes to a deck of its own: the target changes only once the deck is accepted.
    CDeck deck;
    try {
        deck.LoadFromFile(path);
    } catch (const CFileException& e) {
        QM_Misc::LogException(e, 2);
        plat::messageBox(this, kReadError + path.string(), {}, plat::mb::Ok);
        return false;
    }
    // The check works on a card list, not on the deck, so the list has to be written back with
    // ToDeck for removed cards to leave the deck too.
    CCardList cards;
    cards.FromDeck(deck);
    if (!CheckDeckAgainstCollection(cards, m_collection, m_editing, m_offer)) return false;
    cards.ToDeck(deck);
    // The size is judged after the missing cards are gone: in play mode a deck of 30 that loses 2
    // is checked as 28. Editing mode skips the check, so a short deck can still be opened and
    // completed.
    if (!m_editing && !deck.CheckMinimumSize(true, [this](const std::string& text, bool) {
            plat::messageBox(this, text, {}, plat::mb::Ok);
            return false;
        }))
        return false;
    m_target = std::move(deck);
    if (m_chosenFile) *m_chosenFile = path.string();
    return true;
}

bool CChooseDeckDlg::onInitDialog() {
    // If the background does not load, the dialog keeps the size and place it got from the
    // template.
    if (LoadHomePicture(m_background, LoadResourceString(kBackgroundStringId))) {
        move(plat::Rect::fromXywh(0, 0, m_background.GetWidth(), m_background.GetHeight()));
        centerOnParent();
    }
    LoadHomePicture(m_caption, m_editing ? kEditCaption : kPlayCaption);
    for (int id : {kHelpButton, int(plat::id::Cancel), int(plat::id::Ok), kBuildButton})
        if (auto* button = item<plat::Button>(id)) LoadCaptionPictures(*button);
    item(plat::id::Cancel)->show(m_editing);

    // A name that cannot name a folder gets none; the chooser then offers nothing.
    if (!m_folder) {
        QM_Misc::Log("****GLITCH: the player name cannot name a deck folder", 2);
        endDialog(plat::id::Cancel);
        return false;
    }
    // The folder must exist before the list is filled, and OnBuildDeck later saves into it.
    if (!MakeDeckFolder(*m_folder)) {
        QM_Misc::Log("Unable to create the deck folder " + m_folder->string(), 2);
        endDialog(plat::id::Cancel);
        return false;
    }
    FillList();
    return true;
}

// An unreadable file is reported and skipped, so one bad deck does not hide the others.
void CChooseDeckDlg::FillList() {
    auto* list = item<plat::ListBox>(kList);
    list->resetContent();
    m_files.clear();
    for (const fs::path& file : ListDeckFiles(*m_folder)) {
        CDeck deck;
        try {
            deck.LoadFromFile(file);
        } catch (const CFileException& e) {
            QM_Misc::LogException(e, 2);
            plat::messageBox(this, kListError + file.string(), {}, plat::mb::Ok);
            continue;
        }
        m_files.push_back(file);
        const int index = list->addString(DeckListLine(deck));
        // The index is tied to the row that addString returned, wherever the list placed the line.
        // With three files of which the second is unreadable, m_files holds two paths and the
        // third file gets item data 1.
        list->setItemData(index, m_files.size() - 1);
    }
    if (list->count() > 0) list->setCurSel(0);
    item(plat::id::Ok)->enable(list->count() > 0);
}

void CChooseDeckDlg::onPaint(plat::Dc& dc) {
    dc.fillRect(clientRect(), plat::rgb(24, 20, 16));
    if (m_background.IsValid()) m_background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    if (m_caption.IsValid()) m_caption.Draw(dc, 170, 15, plat::Rop::SrcCopy);
}

// The dialog is not closed here unless ReadDeck succeeds, so a refused deck returns the player to
// the list.
void CChooseDeckDlg::onOK() {
    // Enter or a double click can come with nothing selected.
    auto* list = item<plat::ListBox>(kList);
    const int sel = list->curSel();
    if (sel < 0) return;
    const std::size_t index = list->itemData(sel);
    if (index >= m_files.size()) return;
    plat::WaitCursor wait;
    if (ReadDeck(m_files[index])) endDialog(plat::id::Ok);
}

// The built deck is saved and then read back rather than handed over directly, which gives
// ReadDeck a real path to report. The same file name is used for each build, and the file stays on
// disk even if ReadDeck then refuses it.
void CChooseDeckDlg::OnBuildDeck() {
    std::unique_ptr<CDeck> built = m_collection.AutoBuildDeck();
    if (!built || !m_folder) return;
    const fs::path file = plat::resolvePath(*m_folder, kAutoDeckFile);
    if (file.empty()) return;
    try {
        built->SaveToFile(file);
    } catch (const CFileException& e) {
        QM_Misc::Log(std::string("Error writing deck file: ") + e.what(), 2);
        return;
    }
    if (ReadDeck(file)) endDialog(plat::id::Ok);
}

void CChooseDeckDlg::OnHelp() {
    QM_Misc::OpenHelpPageOrSay("HelpChooseDeck", true, this);
}

// Notifications from the list end here, whether or not they are acted on. Commands that match none
// of the cases, such as those of Ok and Cancel, go to the base class.
bool CChooseDeckDlg::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (controlId == kList) {
        if (code == plat::lbn::SelChange) item(plat::id::Ok)->enable(item<plat::ListBox>(kList)->curSel() >= 0);
        if (code == plat::lbn::DblClk) onOK();
        return true;
    }
    if (code == plat::bn::Clicked && controlId == kBuildButton) {
        OnBuildDeck();
        return true;
    }
    if (code == plat::bn::Clicked && controlId == kHelpButton) {
        OnHelp();
        return true;
    }
    return plat::Dialog::onCommand(controlId, code, sender);
}

bool CChooseDeckDlg::preTranslateMessage(plat::Message& m) {
    // Escape leaves also in play mode, where Cancel is not shown: a player with no deck
    // that can be played is never held in the chooser.
    if (m.id == plat::msg::KeyDown && static_cast<int>(m.wParam) == plat::key::Escape) {
        onCancel();
        return true;
    }
    return plat::Dialog::preTranslateMessage(m);
}

// No path is asked for, hence the null chosenFile. The result is true only for Ok, which the
// chooser gives after `deck` has been replaced.
bool CDuelDeckChooser::ChooseDeck(CDeck& deck, CQmCollection& collection) {
    CChooseDeckDlg dlg(deck, collection, nullptr, false, nullptr);
    return dlg.DoModal() == plat::id::Ok;
}
