/*
 * Turns mouse input on a creature's cell into a selection or a detail view. A press closes open
 * panels, and a release inside the button selects the creature in the parent bar. The button holds
 * only a reference to its minion picture, which must outlive it.
 */
#include "game/duel/creature_button.h"

#include <utility>

#include "common/text_utils.h"
#include "game/duel/creature_bar.h"
#include "game/duel/creature_detail_dlg.h"
#include "game/duel/minion_picture.h"
#include "game/rules/battle.h"
#include "game/rules/creature.h"
#include "platform/ui/static_control.h"

namespace {

std::function<void()>& InfoPanelCloser() {
    static std::function<void()> closer;
    return closer;
}

bool BattleRuns() { return CBattle::GetCurrent() != nullptr; }

}  // namespace

CCreatureButton::CCreatureButton(plat::Window& parent, CMinionPicture& picture, const std::string& label, int x,
                                 int y, unsigned style, const CDIB& image, int width, int height)
    : m_picture(picture), m_font(QM_Misc::GetFontName(), 12, plat::Font::kNormal) {
    // The label is a child of this button, so the button's window has to exist before the label is
    // created.
    Create(parent, kControlId, x, y, style, &image, width, height, nullptr);
    m_label.setFont(&m_font);
    m_label.create(*this, 0, CMinionPicture::kLabelRect,
                   plat::Static::Right | plat::Static::NoPrefix | plat::Static::NoWrap, label);
}

CCreatureButton::~CCreatureButton() = default;

void CCreatureButton::SetLabel(const std::string& text) {
    if (m_label.text() != text) m_label.setText(text);
}

void CCreatureButton::SetInfoPanelCloser(std::function<void()> closer) { InfoPanelCloser() = std::move(closer); }

void CCreatureButton::CloseInfoPanel() {
    // A copy is called, so a closer may install another one while it runs.
    if (auto closer = InfoPanelCloser()) closer();
}

void CCreatureButton::onLButtonDown(plat::Point p, unsigned keys) {
    if (BattleRuns()) return;
    CloseInfoPanel();
    GetDetailDialogs().Close();
    CDIBButton::onLButtonDown(p, keys);
    invalidate(true);
}

void CCreatureButton::onLButtonUp(plat::Point p, unsigned keys) {
    if (BattleRuns()) return;
    // Dragging off the button before letting go keeps the selection, but the base class still gets
    // the release.
    if ((GetButtonStyle() & kShowPressed) && clientRect().contains(p)) {
        // The bar that holds the button, whichever it is (the duel window's, the combat
        // panel or the targeting box's).
        if (auto* bar = dynamic_cast<CCreatureBar*>(parent())) {
            bar->SelectCell(m_picture.GetCreature().GetGroupIndex());
        }
    }
    CDIBButton::onLButtonUp(p, keys);
    invalidate(true);
}

void CCreatureButton::onLButtonDblClk(plat::Point, unsigned) {
    if (BattleRuns()) return;
    // The nation is -1 because the creature given decides what opens.
    GetDetailDialogs().Open(topLevel(), -1, &m_picture.GetCreature());
}
