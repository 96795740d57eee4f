/*
 * Lets the player pick one of six mana kinds in a modal box and hands the pick back as a bit. The
 * selection has no variable of its own: it lives in the enabled state of the kind buttons, which
 * Select writes and GetSelectedKind reads. RunManaChoice builds the dialog around a local result,
 * onInitDialog marks the preselected kind, clicks move the mark, and onOK copies it to the result
 * before the dialog ends.
 */
#include "game/duel/mana_dlg.h"

#include "common/card_data.h"
#include "common/log.h"
#include "common/resources.h"
#include "common/web_pages.h"
#include "platform/ui/button.h"
#include "platform/ui/message_box.h"

namespace {

// One row feeds the template, the picture loading, the click handling and the bit lookup, so id,
// bit and caption of a kind must stay together.
struct KindButton {
    int id;
    int bit;
    const char* caption;
    plat::Point at;
};
// In the order OK reads the selection.
constexpr KindButton kKinds[] = {
    {CManaDlg::kStrife, MANA_STRIFE, "STRIFE", {22, 66}},   {CManaDlg::kOrder, MANA_ORDER, "ORDER", {197, 66}},
    {CManaDlg::kWill, MANA_WILL, "WILL", {22, 148}},        {CManaDlg::kWorld, MANA_WORLD, "WORLD", {197, 148}},
    {CManaDlg::kMystery, MANA_MYSTERY, "MYSTERY", {197, 107}},
    {CManaDlg::kClarity, MANA_CLARITY, "CLARITY", {22, 107}},
};
constexpr plat::Size kKindSize{164, 36};
constexpr plat::Size kCommandSize{147, 30};

plat::DialogTemplate ManaTemplate() {
    plat::DialogTemplate t;
    t.id = CManaDlg::kTemplateId;
    t.size = {383, 256};  // until the background gives the size
    for (const KindButton& k : kKinds) {
        t.items.push_back({k.id, plat::ControlKind::Button,
                           plat::Rect::fromXywh(k.at.x, k.at.y, kKindSize.cx, kKindSize.cy), 0, k.caption});
    }
    t.items.push_back({CManaDlg::kHelp, plat::ControlKind::Button,
                       plat::Rect::fromXywh(22, 212, kCommandSize.cx, kCommandSize.cy), 0, "HELP"});
    t.items.push_back({plat::id::Ok, plat::ControlKind::Button,
                       plat::Rect::fromXywh(214, 212, kCommandSize.cx, kCommandSize.cy), plat::Button::DefPush,
                       "OK"});
    return t;
}

// The button's up, down and (for kinds) disabled pictures, by its caption.
void LoadButtonPictures(plat::Button& button) {
    // The caption doubles as the picture name: WILL loads WILLU, WILLD and WILLX, so a changed
    // caption needs matching files.
    const std::string name = button.text();
    plat::Surface up = LoadInstalledPicture(ResourceBitmapPath(name + "U"));
    if (up.empty()) {
        QM_Misc::Log("****GLITCH: no picture for button " + name, 2);
        return;
    }
    button.setPictures(std::move(up), LoadInstalledPicture(ResourceBitmapPath(name + "D")),
                       LoadInstalledPicture(ResourceBitmapPath(name + "X")));
}

}  // namespace

CManaDlg::CManaDlg(int* result, int house, plat::Window* parent)
    : plat::Dialog(ManaTemplate()), m_result(result), m_house(house), m_parent(parent) {}

// Compares whole values, so 0 or a mask of several bits finds no button; PreselectedManaKind
// relies on that 0.
int CManaDlg::KindButton(int bit) {
    for (const auto& k : kKinds) {
        if (k.bit == bit) return k.id;
    }
    return 0;
}

int CManaDlg::GetSelectedKind() const {
    for (const auto& k : kKinds) {
        // A missing control is skipped, so only an existing, disabled button counts as selected.
        const plat::Control* button = item(k.id);
        if (button && !button->isEnabled()) return k.bit;
    }
    return 0;
}

bool CManaDlg::onInitDialog() {
    // Sizing comes before centring, which would otherwise place the window by the template's size.
    // Without the picture that size stays and onPaint fills a plain colour.
    if (m_background.Load(kBackground)) {
        resize({m_background.GetWidth(), m_background.GetHeight()});
    }
    centerOnParent();
    for (const auto& k : kKinds) {
        if (auto* button = item<plat::Button>(k.id)) LoadButtonPictures(*button);
    }
    for (int id : {kHelp, int(plat::id::Ok)}) {
        if (auto* button = item<plat::Button>(id)) LoadButtonPictures(*button);
    }
    Select(KindButton(PreselectedManaKind(m_house)));
    return true;
}

// One pass disables the new kind and frees the old one. An id outside the table, such as 0, would
// leave nothing selected.
void CManaDlg::Select(int controlId) {
    for (const auto& k : kKinds) {
        if (plat::Control* button = item(k.id)) button->enable(k.id != controlId);
    }
}

void CManaDlg::onPaint(plat::Dc& dc) {
    if (m_background.IsValid()) {
        m_background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    } else {
        dc.fillRect(clientRect(), plat::rgb(40, 32, 24));
    }
}

void CManaDlg::onOK() {
    const int bit = GetSelectedKind();
    // With nothing selected the result keeps its old value, which RunManaChoice recognises by the
    // 0 it started with.
    if (bit != 0 && m_result) *m_result = bit;
    endDialog(plat::id::Ok);
}

// Closing without OK still answers the selected kind.
void CManaDlg::onCancel() { onOK(); }

bool CManaDlg::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (code == plat::bn::Clicked) {
        for (const auto& k : kKinds) {
            if (k.id != controlId) continue;
            Select(controlId);
            return true;
        }
    }
    if (code == plat::bn::Clicked && controlId == kHelp) {
        QM_Misc::Log("We Found The Help Button!", 8);
        QM_Misc::OpenHelpPageOrSay(kHelpPage, true, this);
        return true;
    }
    return plat::Dialog::onCommand(controlId, code, sender);
}

int RunManaChoice(int house, plat::Window* parent) {
    int result = 0;
    CManaDlg dlg(&result, house, parent);
    dlg.DoModal();
    // The dialog could not be shown: what it would have selected.
    return result != 0 ? result : PreselectedManaKind(house);
}

int PreselectedManaKind(int house) {
    // A deck without a house still leaves a kind selected.
    int first = 0;
    int second = 0;
    GetHousePowers(house, first, second);
    // The house's first power counts only if it has a button here; the second is fetched but plays
    // no part.
    return CManaDlg::KindButton(first) != 0 ? first : MANA_STRIFE;
}
