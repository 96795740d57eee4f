/*
 * Runs the dialog in which a spell is aimed at one of the creatures on a square. The player
 * handles a temporary copy of the card; when the copy has been dropped on a creature,
 * OnSpellDropped puts the real card through the host's checks and casts it, and the dialog ends
 * with a cast, refused or cancelled code. The copy, its picture and the creature bar live only as
 * long as the dialog, and ReleaseCopy takes them down in a fixed order.
 */
#include "game/duel/targeting_box.h"

#include "common/card_data.h"
#include "common/deck_files.h"
#include "common/web_pages.h"
#include "game/duel/creature_card_bar.h"
#include "game/duel/small_card.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "platform/ui/button.h"

namespace {

constexpr const char* kBackground = "bin\\bitmaps\\intrface\\game\\targetingbox.bmp";

// The maker is a function-local static, so it exists from the first call on, even during the
// start-up of other files. While it is empty, onInitDialog builds the standard targeting bar.
CDialogChooseRecruit::BarMaker& Maker() {
    static CDialogChooseRecruit::BarMaker maker;
    return maker;
}

plat::DialogTemplate BoxTemplate() {
    plat::DialogTemplate t;
    t.id = CDialogChooseRecruit::kTemplateId;
    t.size = {375, 477};  // until the background gives the size
    t.items = {
        {CDialogChooseRecruit::kSpellList, plat::ControlKind::ListBox, plat::Rect::fromXywh(25, 390, 210, 55), 0, ""},
        {CDialogChooseRecruit::kHelpButton, plat::ControlKind::Button, plat::Rect::fromXywh(252, 361, 110, 44), 0,
         "TRGT_HELP"},
        {CDialogChooseRecruit::kCancelButton, plat::ControlKind::Button, plat::Rect::fromXywh(252, 411, 110, 44), 0,
         "TRGT_CANCEL"},
    };
    return t;
}

}  // namespace

void CDialogChooseRecruit::SetBarMaker(BarMaker maker) { Maker() = std::move(maker); }

CDialogChooseRecruit::CDialogChooseRecruit(CSquare& square, CSpell& card, plat::Window* parent)
    : plat::Dialog(BoxTemplate()), m_square(square), m_card(card), m_parent(parent) {
    bindItem(kSpellList, m_list);
}

// destroy() runs while the members still exist, so onDestroy can use them. The second ReleaseCopy
// covers a box whose window was never created, and finds nothing to do otherwise.
CDialogChooseRecruit::~CDialogChooseRecruit() {
    destroy();
    ReleaseCopy();
}

bool CDialogChooseRecruit::onInitDialog() {
    // The box takes the size of its background here, before centerOnParent works from that size.
    // Without the file it keeps the template's 375 x 477.
    if (m_background.Load(kBackground))
        move(plat::Rect::fromXywh(rect().left, rect().top, m_background.GetWidth(), m_background.GetHeight()));
    m_bar = Maker() ? Maker()(*this, kBarRect, m_list, m_square) : CCreatureCardBar::MakeTargetingBoxBar(*this, kBarRect, m_list, m_square);
    if (auto* cards = dynamic_cast<CCreatureCardBar*>(m_bar.get())) m_creatureBar = &cards->Bar();
    // The list lies on the bar's picture.
    m_list.bringToTop();
    m_copy = GetPieceServices().CreateSpell(m_card.GetId(), m_card.GetOwner());
    if (m_copy) {
        CPicture* picture = m_copy->GetPicture();
        // A copy without a picture of its own gets a small card made for it, which the dialog owns
        // in m_copyCard.
        if (!picture) {
            m_copyCard = std::make_unique<CSmallCard>(*m_copy);
            picture = m_copyCard.get();
        }
        picture->Draw(this, kCardAt.x, kCardAt.y, 1, 0);
    }
    for (int id : {kHelpButton, kCancelButton})
        if (auto* button = item<plat::Button>(id)) LoadCaptionPictures(*button);
    centerOnParent();
    setFocus();
    // False tells the dialog code that the focus has already been set, so it does not move it to
    // the first control.
    return false;
}

void CDialogChooseRecruit::onPaint(plat::Dc& dc) {
    dc.fillRect(clientRect(), plat::rgb(0, 0, 0));
    if (m_background.IsValid()) m_background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    if (m_bar) m_bar->DrawPanel(dc);
}

void CDialogChooseRecruit::OnSpellDropped() {
    // Without a target on the copy, or without a host, nothing happens and the box stays open for
    // another try.
    CCreature* target = m_copy ? m_copy->GetTarget() : nullptr;
    CHandHost* host = GetHandHost();
    if (!target || !host) return;
    // The real card must take the creature itself; only then is it cast.
    if (!host->CreatureTakes(target, &m_card)) {
        endDialog(CHandHost::kBoxRefused);
        return;
    }
    CGroup* group = target->GetGroup();
    // The cast needs the square as well as the creature. A target that is in no group falls back
    // on the square the box was opened for.
    m_card.SetTargetSquare(group ? group->GetSquare() : &m_square);
    if (!host->CastSpell(&m_card)) {
        endDialog(CHandHost::kBoxRefused);
        return;
    }
    if (CCardBar* bar = host->GetCreatureBar()) {
        bar->ShowGroup(group ? group->GetSquare() : &m_square, false);
        if (plat::Window* duel = host->GetPanelWindow()) duel->invalidate(bar->GetRect(), true);
    }
    endDialog(CHandHost::kBoxCast);
}

// Can be called repeatedly: each pointer is cleared once its object is released. The bar goes
// first, and m_creatureBar with it, since it points into that bar.
void CDialogChooseRecruit::ReleaseCopy() {
    if (m_bar) m_bar->HideGroup();
    m_creatureBar = nullptr;
    m_bar.reset();
    if (!m_copy) return;
    CSpell* copy = m_copy;
    // Cleared before the copy is discarded, so a nested call finds no copy to discard twice.
    m_copy = nullptr;
    if (CHandHost* host = GetHandHost()) {
        CSpellSelection& selection = host->GetSelection();
        // The selection may still hold the copy, and would be left with a dangling pointer after
        // the discard.
        if (selection.GetCurrent() == copy) selection.SetCurrent(nullptr);
    }
    // The small card was built on the copy, so it has to go before it.
    m_copyCard.reset();
    DiscardSpell(copy);
}

void CDialogChooseRecruit::onDestroy() {
    plat::Dialog::onDestroy();
    ReleaseCopy();
    if (CHandHost* host = GetHandHost()) {
        // Once the copy is gone, the duel's own selection and creature bar are put back on the
        // square, whichever way the box ended.
        host->SelectSquare(&m_square, 0, 1);
        if (CCardBar* bar = host->GetCreatureBar()) bar->ShowGroup(&m_square, true);
    }
}

bool CDialogChooseRecruit::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (controlId == kSpellList && code == plat::lbn::SelChange) {
        updateNow();
        return true;
    }
    if (controlId == kSpellList && code == plat::lbn::DblClk) {
        // The row's item data holds the spell pointer. It is read before the selection is cleared,
        // and with no row selected (index -1) no sidebar opens.
        const int index = m_list.curSel();
        auto* spell = index >= 0 ? reinterpret_cast<CSpell*>(m_list.itemData(index)) : nullptr;
        m_list.setCurSel(-1);
        CHandHost* host = GetHandHost();
        if (spell && host) host->OpenSidebar(this, spell);
        invalidate(kBarRect, true);
        setFocus();
        return true;
    }
    if (controlId == kHelpButton && code == plat::bn::Clicked) {
        QM_Misc::OpenHelpPageOrSay("HelpTargetRecruit", true, this);
        return true;
    }
    if (controlId == kCancelButton && code == plat::bn::Clicked) {
        endDialog(CHandHost::kBoxCancelled);
        return true;
    }
    return plat::Dialog::onCommand(controlId, code, sender);
}
