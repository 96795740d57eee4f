/*
 * Lists the deck files of a folder and lets one be chosen. Opening the dialog reads every file
 * once to make its line; OK reads the chosen file again and only then sets the result. The list
 * box sorts its lines, so a row number is no index into m_files, and each row carries that index
 * as its item data.
 */
#include "deckeditor/deck_chooser.h"

#include "common/file_errors.h"
#include "common/log.h"
#include "common/resources.h"
#include "deckeditor/delete_deck_dlg.h"
#include "platform/ui/button.h"
#include "platform/ui/list_box.h"
#include "platform/ui/message_box.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBackgroundStringId = 135;

plat::DialogTemplate ChooserTemplate() {
    plat::DialogTemplate t;
    t.id = CEditorDeckChooser::kTemplateId;
    t.size = {474, 375};
    t.items = {
        {CEditorDeckChooser::kList, plat::ControlKind::ListBox, plat::Rect::fromXywh(53, 61, 368, 255),
         plat::ListBox::Sort | plat::Control::VScroll | plat::Control::Border, ""},
        {plat::id::Cancel, plat::ControlKind::Button, plat::Rect::fromXywh(181, 331, 111, 28), 0, "Cancel"},
        {plat::id::Ok, plat::ControlKind::Button, plat::Rect::fromXywh(310, 331, 111, 28), plat::Button::DefPush,
         "OK"},
    };
    return t;
}

}  // namespace

CEditorDeckChooser::CEditorDeckChooser(fs::path folder, plat::Window* parent)
    : plat::Dialog(ChooserTemplate()), m_folder(std::move(folder)), m_parent(parent) {}

bool CEditorDeckChooser::onInitDialog() {
    LoadHomePicture(m_background, LoadResourceString(kBackgroundStringId));
    auto* list = item<plat::ListBox>(kList);
    for (const fs::path& file : ListDeckFiles(m_folder)) {
        CDeck deck;
        std::string line;
        try {
            deck.LoadFromFile(file);
            line = CDeleteDeckDlg::DeckLine(deck);
        } catch (const CFileException&) {
            // A file that does not read still gets a line, so one bad file does not stop the list
            // from being filled.
            line = "[UNREADABLE] " + file.stem().string();
        }
        m_files.push_back(file);
        const int index = list->addString(line);
        // The file was just added, so its index is the size less one; addString returns the row
        // where sorting put the line.
        list->setItemData(index, m_files.size() - 1);
    }
    if (list->count() > 0) list->setCurSel(0);
    item(plat::id::Ok)->enable(list->count() > 0);
    return true;
}

void CEditorDeckChooser::onPaint(plat::Dc& dc) {
    // Painted first, so the dialog has a background even when the picture did not load.
    dc.fillRect(clientRect(), plat::rgb(24, 20, 16));
    if (m_background.IsValid()) m_background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
}

void CEditorDeckChooser::onOK() {
    auto* list = item<plat::ListBox>(kList);
    const int sel = list->curSel();
    // A double click also comes here, without passing through the OK button's enabled state.
    if (sel < 0) return;
    const fs::path file = m_files.at(list->itemData(sel));
    CDeck deck;
    try {
        deck.LoadFromFile(file);
    } catch (const CFileException& e) {
        QM_Misc::Log(std::string("Error reading deck file: ") + e.what(), 2);
        plat::messageBox(this, kReadError + file.filename().string(), {}, plat::mb::Ok);
        // The dialog stays open with the earlier result untouched, and another file can be chosen.
        return;
    }
    // Deck and file are set together, after the read has succeeded.
    m_deck = std::move(deck);
    m_file = file;
    endDialog(plat::id::Ok);
}

bool CEditorDeckChooser::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (controlId == kList) {
        if (code == plat::lbn::SelChange) item(plat::id::Ok)->enable(item<plat::ListBox>(kList)->curSel() >= 0);
        if (code == plat::lbn::DblClk) onOK();
        return true;
    }
    return plat::Dialog::onCommand(controlId, code, sender);
}
