#include "deckeditor/delete_deck_dlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/card_data.h"
#include "common/directories.h"
#include "common/deck.h"
#include "common/file_errors.h"
#include "common/log.h"
#include "common/misc_utils.h"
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
constexpr const char* kEllipsis = "\xE2\x80\xA6";

plat::DialogTemplate DeleteTemplate() {
    plat::DialogTemplate t;
    t.id = CDeleteDeckDlg::kTemplateId;
    t.size = {474, 375};
    t.items = {
        {CDeleteDeckDlg::kList, plat::ControlKind::ListBox, plat::Rect::fromXywh(53, 61, 368, 255),
         plat::ListBox::Sort | plat::Control::VScroll | plat::Control::Border, ""},
        {CDeleteDeckDlg::kHelpButton, plat::ControlKind::Button, plat::Rect::fromXywh(52, 331, 111, 28), 0, "Help"},
        {plat::id::Cancel, plat::ControlKind::Button, plat::Rect::fromXywh(181, 331, 111, 28), 0, "Cancel"},
        {plat::id::Ok, plat::ControlKind::Button, plat::Rect::fromXywh(310, 331, 111, 28), plat::Button::DefPush,
         "OK"},
    };
    return t;
}

}  // namespace

bool LoadHomePicture(CSprite& sprite, const std::string& path) {
    return sprite.Load(0, 0, plat::resolvePath(QM_Misc::GetHomeDirectory(), path).string(), false);
}

std::vector<fs::path> ListDeckFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        if (name.empty() || name.front() == '.' || p.extension() != ".dck") continue;
        std::error_code sec;
        if (!it->is_regular_file(sec)) continue;
        if (::access(p.c_str(), W_OK) != 0) continue;
        out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

CDeleteDeckDlg::CDeleteDeckDlg(fs::path folder, bool editing, plat::Window* parent)
    : plat::Dialog(DeleteTemplate()), m_folder(std::move(folder)), m_editing(editing), m_parent(parent) {}

std::string CDeleteDeckDlg::DeckLine(const CDeck& deck) {
    const std::string prefix = deck.GetCardCount() < CDeck::kMinimumSize ? kInvalidPrefix : "";
    const std::string house = GetHouseName(deck.GetHouse());
    std::string name = deck.GetName();
    const int room = kLineLength - static_cast<int>(prefix.size() + house.size());
    if (static_cast<int>(name.size()) > room) name = name.substr(0, static_cast<std::size_t>(std::max(0, room))) + kEllipsis;
    return prefix + name + " (" + house + ")";
}

bool CDeleteDeckDlg::onInitDialog() {
    std::error_code ec;
    if (!fs::is_directory(m_folder, ec) && !QM_Misc::MakePath(m_folder)) {
        endDialog(plat::id::Cancel);
        return false;
    }
    LoadHomePicture(m_background, LoadResourceString(kBackgroundStringId));
    LoadHomePicture(m_title, kTitlePicture);
    auto* list = item<plat::ListBox>(kList);
    for (const fs::path& file : ListDeckFiles(m_folder)) {
        CDeck deck;
        try {
            deck.LoadFromFile(file);
        } catch (const CFileException& e) {
            QM_Misc::Log(std::string("Error reading deck file: ") + e.what(), 2);
            plat::messageBox(this, "Error reading file " + file.string(), {}, plat::mb::Ok);
            continue;
        }
        m_files.push_back(file);
        const int index = list->addString(DeckLine(deck));
        list->setItemData(index, m_files.size() - 1);
    }
    if (list->count() > 0) list->setCurSel(0);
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
    if (sel < 0) return;
    const fs::path file = m_files.at(list->itemData(sel));
    std::error_code ec;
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
        if (!QM_Misc::OpenHelpPage("HelpDeleteDeck", true))
            plat::messageBox(this, "The help page could not be opened.", {}, plat::mb::Ok);
        return true;
    }
    return plat::Dialog::onCommand(controlId, code, sender);
}
