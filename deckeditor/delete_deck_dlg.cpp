/*
 * Lists the decks of one folder and deletes the chosen file from disk. onInitDialog loads each
 * deck file to build its line and keeps the paths in m_files, tied to the list rows by item data.
 * onOK, reached from the button or a double click, follows that link back to the path and removes
 * the file. m_deleted is set only after a successful removal, so an empty path tells the caller
 * that nothing was deleted.
 */
#include "deckeditor/delete_deck_dlg.h"

#include "common/card_data.h"
#include "common/directories.h"
#include "common/deck.h"
#include "common/file_errors.h"
#include "common/log.h"
#include "common/resources.h"
#include "common/sprite.h"
#include "common/web_pages.h"
#include "platform/sys/paths.h"
#include "platform/ui/button.h"
#include "platform/ui/list_box.h"
#include "platform/ui/message_box.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBackgroundStringId = 132;
constexpr const char* kTitlePicture = "bin/bitmaps/intrface/ChooseDeckDeleteTxt.bmp";

plat::DialogTemplate DeleteTemplate() {
    plat::DialogTemplate t;
    t.id = CDeleteDeckDlg::kTemplateId;
    t.size = {474, 375};
    t.items = {
        {CDeleteDeckDlg::kList, plat::ControlKind::ListBox, plat::Rect::fromXywh(53, 61, 368, 255),
         plat::ListBox::Sort | plat::Control::VScroll | plat::Control::Border, ""},
        {CDeleteDeckDlg::kHelpButton, plat::ControlKind::Button, plat::Rect::fromXywh(52, 331, 111, 28), 0, "DDHELPBTN"},
        {plat::id::Cancel, plat::ControlKind::Button, plat::Rect::fromXywh(181, 331, 111, 28), 0, "DDCANCELBTN"},
        {plat::id::Ok, plat::ControlKind::Button, plat::Rect::fromXywh(310, 331, 111, 28), plat::Button::DefPush,
         "DDOKBTN"},
    };
    return t;
}

}  // namespace

CDeleteDeckDlg::CDeleteDeckDlg(fs::path folder, bool editing, plat::Window* parent)
    : plat::Dialog(DeleteTemplate()), m_folder(std::move(folder)), m_editing(editing), m_parent(parent) {}

bool CDeleteDeckDlg::onInitDialog() {
    // Without a deck folder there is nothing to list, so the dialog ends as cancelled before any
    // control is set up.
    if (!MakeDeckFolder(m_folder)) {
        endDialog(plat::id::Cancel);
        return false;
    }
    LoadHomePicture(m_background, LoadResourceString(kBackgroundStringId));
    LoadHomePicture(m_title, kTitlePicture);
    for (int id : {kHelpButton, int(plat::id::Cancel), int(plat::id::Ok)})
        if (auto* button = item<plat::Button>(id)) LoadCaptionPictures(*button);
    auto* list = item<plat::ListBox>(kList);
    for (const fs::path& file : ListDeckFiles(m_folder)) {
        CDeck deck;
        try {
            deck.LoadFromFile(file);
        } catch (const CFileException& e) {
            QM_Misc::Log(std::string("Error reading deck file: ") + e.what(), 2);
            plat::messageBox(this, "Error reading file " + file.string(), {}, plat::mb::Ok);
            // A deck that can't be read gets neither a row nor an entry in m_files, so it can't be
            // chosen for deletion here.
            continue;
        }
        m_files.push_back(file);
        const int index = list->addString(DeckLine(deck));
        // The list box sorts its rows, so row numbers don't follow m_files. If Zeta is read first
        // and Alpha second, Alpha moves to row 0 but its item data stays 1, its place in m_files.
        list->setItemData(index, m_files.size() - 1);
    }
    if (list->count() > 0) list->setCurSel(0);
    // An empty list has no selection to act on, so OK starts disabled; onCommand sets it again
    // when the selection changes.
    item(plat::id::Ok)->enable(list->count() > 0);
    if (!m_editing) item(plat::id::Cancel)->show(false);
    return true;
}

void CDeleteDeckDlg::onPaint(plat::Dc& dc) {
    dc.fillRect(clientRect(), plat::rgb(24, 20, 16));
    if (m_background.IsValid()) m_background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    if (m_title.IsValid()) m_title.Draw(dc, 170, 15, plat::Rop::SrcCopy);
}

void CDeleteDeckDlg::onOK() {
    auto* list = item<plat::ListBox>(kList);
    const int sel = list->curSel();
    // A double click calls this directly, past the enabled state of the OK button, so the
    // selection is checked here too.
    if (sel < 0) return;
    const fs::path file = m_files.at(list->itemData(sel));
    std::error_code ec;
    // The error_code form reports failure without throwing. It also returns false for a file that
    // is already gone, which therefore counts as a failure; the dialog then stays open for another
    // choice.
    if (!fs::remove(file, ec)) {
        QM_Misc::Log("Unable to delete deck file " + file.string() + ": " + ec.message(), 2);
        plat::messageBox(this, "Unable to delete deck file " + file.filename().string(), {}, plat::mb::Ok);
        return;
    }
    m_deleted = file;
    endDialog(plat::id::Ok);
}

bool CDeleteDeckDlg::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (controlId == kList) {
        if (code == plat::lbn::SelChange) item(plat::id::Ok)->enable(item<plat::ListBox>(kList)->curSel() >= 0);
        if (code == plat::lbn::DblClk) onOK();
        return true;
    }
    if (controlId == kHelpButton) {
        QM_Misc::OpenHelpPageOrSay("HelpDeleteDeck", true, this, "The help page could not be opened.");
        return true;
    }
    return plat::Dialog::onCommand(controlId, code, sender);
}
