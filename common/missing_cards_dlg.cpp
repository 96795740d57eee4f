/*
 * Shows which cards a deck lacks and turns the player's click into a result for the caller. The
 * constructor only stores its arguments; the initialisation step loads the pictures, picks the
 * edit or play variant and fills the list from MissingLines. Painting then uses whichever pictures
 * loaded, and a command either ends the dialog with one of two results or opens help and leaves it
 * running.
 */
#include "common/missing_cards_dlg.h"

#include "common/card_data.h"
#include "common/card_list.h"
#include "common/deck_files.h"
#include "common/resources.h"
#include "common/web_pages.h"
#include "platform/ui/button.h"
#include "platform/ui/list_box.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kBackgroundStringId = 134;
constexpr const char* kEditText = "bin/bitmaps/intrface/RemCardsEditText.bmp";
constexpr const char* kPlayText = "bin/bitmaps/intrface/RemCardsPlayText.bmp";

plat::DialogTemplate RemCardsTemplate() {
    plat::DialogTemplate t;
    t.id = CRemCardsDlg::kTemplateId;
    t.size = {474, 380};  // until the picture gives the size
    // The edit and play buttons share one rectangle on purpose: onInitDialog shows one and hides
    // the other, so their positions must be changed together.
    t.items = {
        {CRemCardsDlg::kList, plat::ControlKind::ListBox, plat::Rect::fromXywh(54, 71, 367, 205),
         plat::Control::VScroll | plat::Control::Border, ""},
        {CRemCardsDlg::kHelpButton, plat::ControlKind::Button, plat::Rect::fromXywh(53, 317, 117, 45), 0, "RCHELPBTN"},
        {CRemCardsDlg::kEditButton, plat::ControlKind::Button, plat::Rect::fromXywh(179, 317, 117, 45), 0, "RCEDITBTN"},
        {CRemCardsDlg::kPlayButton, plat::ControlKind::Button, plat::Rect::fromXywh(179, 317, 117, 45), 0, "RCPLAYBTN"},
        {CRemCardsDlg::kChooseButton, plat::ControlKind::Button, plat::Rect::fromXywh(305, 317, 117, 45), 0,
         "RCCHOOSEBTN"},
    };
    return t;
}

}  // namespace

CRemCardsDlg::CRemCardsDlg(const CCardList& missing, bool editing, plat::Window* parent)
    : plat::Dialog(RemCardsTemplate()), m_missing(missing), m_editing(editing), m_parent(parent) {}

// Only neighbours are merged, so the list has to be grouped by id to get one line per card: ids 5,
// 5, 9, 5 give three lines, for 2, 1 and 1 cards. The outer loop has no step of its own; it
// advances by the length of the run, which is at least 1.
std::vector<std::string> CRemCardsDlg::MissingLines(const CCardList& missing) {
    std::vector<std::string> lines;
    const int count = missing.GetCount();
    for (int i = 0; i < count;) {
        const int id = missing.GetAt(i);
        int run = 1;
        while (i + run < count && missing.GetAt(i + run) == id) ++run;
        const CSpellHelpEntry* info = GetSpellHelp(id);
        const std::string name = info ? info->name : "unknown spell " + std::to_string(id);
        lines.push_back("Missing " + std::to_string(run) + " card" + (run > 1 ? "s" : "") + " of " + name);
        i += run;
    }
    return lines;
}

bool CRemCardsDlg::onInitDialog() {
    // Without the background the dialog keeps the template's size. With it, the window takes the
    // picture's size and must be centred again, since the resize also moves it to (0, 0).
    if (LoadHomePicture(m_background, LoadResourceString(kBackgroundStringId))) {
        move(plat::Rect::fromXywh(0, 0, m_background.GetWidth(), m_background.GetHeight()));
        centerOnParent();
    }
    LoadHomePicture(m_text, m_editing ? kEditText : kPlayText);
    for (int id : {kHelpButton, kEditButton, kPlayButton, kChooseButton})
        if (auto* button = item<plat::Button>(id)) LoadCaptionPictures(*button);
    item(kEditButton)->show(m_editing);
    item(kPlayButton)->show(!m_editing);
    auto* list = item<plat::ListBox>(kList);
    for (const std::string& line : MissingLines(m_missing)) list->addString(line);
    return true;
}

void CRemCardsDlg::onPaint(plat::Dc& dc) {
    // The plain fill goes first, so a picture that failed to load leaves a dark area. The text
    // picture is drawn last because it lies over the background.
    dc.fillRect(clientRect(), plat::rgb(24, 20, 16));
    if (m_background.IsValid()) m_background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    if (m_text.IsValid()) m_text.Draw(dc, 39, 282, plat::Rop::SrcCopy);
}

bool CRemCardsDlg::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (code == plat::bn::Clicked) {
        switch (controlId) {
        case kChooseButton:
            endDialog(kChooseAnother);
            return true;
        // Both buttons give the same result; the caller already knows which variant it asked for
        // through the editing flag.
        case kEditButton:
        case kPlayButton:
            endDialog(kGoOn);
            return true;
        case kHelpButton:
            QM_Misc::OpenHelpPageOrSay("HelpRemCards", true, this);
            return true;
        default:
            break;
        }
    }
    return plat::Dialog::onCommand(controlId, code, sender);
}
