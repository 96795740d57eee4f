/*
 * Keeps a castle's once-a-turn mana choice and composes the picture that shows it. Taking or
 * returning a mana changes three things together: the castle's own count, the local player's pool
 * and the strip on the bar, which is then invalidated in the window. The bar draws through one
 * pointer that leads either to its own picture or to one lent by the side panel, so Open and Close
 * decide where later strip changes land. SetPlacement has to name a window before changes can
 * reach the screen, while the choice itself works without one.
 */
#include "game/duel/fortress_bar.h"

#include <vector>

#include "common/card_data.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/board_types.h"
#include "game/rules/duel_services.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "platform/core/window.h"

namespace {

// Ties a mana bit to its column on the strip and to the word that completes its icon's file name.
struct StripPlace {
    int bit;
    int x;
    const char* name;
};
constexpr StripPlace kStrip[] = {{MANA_STRIFE, 6, "strife"},    {MANA_ORDER, 45, "order"},
                                 {MANA_CLARITY, 84, "clarity"}, {MANA_MYSTERY, 123, "mystery"},
                                 {MANA_WILL, 162, "will"},      {MANA_WORLD, 201, "world"}};
constexpr const char* kBitmaps = "bin\\bitmaps\\";
// The area given back mana repaints.
constexpr int kGiveBackArea = 40;

}  // namespace

// The base class is constructed first and reads art before it is moved into m_art, so both get the
// full name.
CFortressBar::CFortressBar(CSquare* square, const plat::Rect& panel, std::string art, int house)
    : CStructure(square, panel, art, 0, 0), m_art(std::move(art)) {
    SetPanelPicture(kPanelPicture);
    SetManaKinds(house);
    m_boink = GetDuelServices().LoadSound("WAV_BOINK", 1, 0);
}

CFortressBar::~CFortressBar() = default;

// Starts the choice afresh, but leaves m_manaTaken alone, as that count runs over the whole duel.
void CFortressBar::SetManaKinds(int house) {
    m_firstKind = 0;
    m_secondKind = 0;
    GetHousePowers(house, m_firstKind, m_secondKind);
    m_firstTaken = 0;
    m_secondTaken = 0;
    m_choiceOpen = 1;
}

int CFortressBar::StripX(int bit) {
    for (const StripPlace& place : kStrip) {
        if (place.bit == bit) return place.x;
    }
    return -1;
}

void CFortressBar::AddMana(int bit, int amount) {
    if (bit == m_firstKind || bit == m_secondKind) m_manaTaken.AddPower(bit, amount);
}

bool CFortressBar::ChooseMana(int bit) {
    // Zero is tested apart, because a kind that was never filled in is 0 too and would match it.
    if (bit == 0 || (bit != m_firstKind && bit != m_secondKind)) return false;
    // The limit covers both kinds together: after one mana of the first kind, the second is
    // refused as well.
    if (m_firstTaken || m_secondTaken) return false;
    AddMana(bit, 1);
    (bit == m_firstKind ? m_firstTaken : m_secondTaken) = 1;
    m_choiceOpen = 0;
    CDuelServices& duel = GetDuelServices();
    if (CPlayer* local = duel.GetLocalPlayer()) local->GetPool().AddPower(bit, 1);
    duel.UpdateManaDisplay();
    DrawManaChoice();
    return true;
}

void CFortressBar::UnchooseMana(int bit) {
    m_firstTaken = 0;
    m_secondTaken = 0;
    CDuelServices& duel = GetDuelServices();
    CPlayer* local = duel.GetLocalPlayer();
    if (bit == 0 || (bit != m_firstKind && bit != m_secondKind)) return;
    AddMana(bit, -1);
    m_choiceOpen = 1;
    if (local) local->GetPool().AddPower(bit, -1);
    duel.UpdateManaDisplay();
    DrawManaChoice();

    // Spent already: the latest card of this turn that needed the kind is taken back.
    if (local && local->GetPool().GetPower(bit) < 0) {
        // With the pool at 0 after the taken mana was spent, giving it back leaves -1. The list is
        // copied so that it can be searched from its end, and because the loop no longer depends
        // on the list when Refund is called. One card that costs at least 1 of the kind is enough,
        // hence the break.
        std::vector<CSpell*> cast;
        for (CSpellList* n = GetMageDlg()->GetCastList(); n; n = n->GetNext()) {
            if (CSpell* spell = n->GetSpell()) cast.push_back(spell);
        }
        for (auto it = cast.rbegin(); it != cast.rend(); ++it) {
            if ((*it)->GetOwner() != local || (*it)->GetCost().GetPower(bit) <= 0) continue;
            local->Refund(*it);
            if (m_boink) m_boink->Play(0, 0);
            break;
        }
    }
    InvalidateBar(plat::Rect::fromXywh(0, kStripTop, kGiveBackArea, kGiveBackArea), true);
}

void CFortressBar::SetPlacement(plat::Window* window, plat::Point drawAt) {
    m_window = window;
    m_drawAt = drawAt;
}

// The area is given in bar coordinates and moved by m_drawAt into the window's. Without a window
// nothing happens, which lets the strip be redrawn while the bar is closed.
void CFortressBar::InvalidateBar(const plat::Rect& area, bool now) {
    if (!m_window || !m_window->exists()) return;
    m_window->invalidate(area.offset(m_drawAt.x, m_drawAt.y), false);
    if (now) m_window->updateNow();
}

void CFortressBar::Open(CDIB* target) {
    // A lent picture must already hold the panel, since only the own picture gets it loaded here.
    // If that load fails, the own picture stays empty and DrawManaChoice returns at its validity
    // check. Castle art that fails to load is merely left out.
    if (target) {
        m_bar = target;
    } else {
        m_bar = &m_ownBar;
        m_ownBar.Free();
        CDIB panel;
        if (!panel.Load(kBitmaps + GetPanelPicture()) || !m_ownBar.CopyFrom(panel)) return;
    }
    if (!m_bar->IsValid()) return;
    CDIB art;
    if (!m_art.empty() && art.Load(kBitmaps + m_art)) {
        art.Copy(*m_bar, false, 0, kArtAt.x, kArtAt.y, art.GetWidth(), art.GetHeight(), 0, 0);
    }
    DrawManaChoice();
}

void CFortressBar::Close() {
    // The lent picture belongs to the caller. Without this step a later UpdateRecruits would still
    // draw the strip into it.
    m_bar = &m_ownBar;
    m_window = nullptr;
}

// Both icons share one look, "v" while the choice is open and "z" once a mana is taken, because
// taking either kind closes both. An icon that fails to load is skipped.
void CFortressBar::DrawManaChoice() {
    if (!m_bar->IsValid()) return;
    int height = 0;
    for (const StripPlace& place : kStrip) {
        if (place.bit != m_firstKind && place.bit != m_secondKind) continue;
        CDIB icon;
        const std::string name = std::string(kBitmaps) + "sidebars\\castles\\mana\\" +
                                 (m_choiceOpen ? "v" : "z") + place.name + ".bmp";
        if (!icon.Load(name)) continue;
        icon.Copy(*m_bar, false, 0, place.x, kStripTop, icon.GetWidth(), icon.GetHeight(), 0, 0);
        height = icon.GetHeight();
    }
    InvalidateBar(plat::Rect::fromXywh(0, kStripTop, m_bar->GetWidth(), height), false);
}

void CFortressBar::UpdateRecruits() {
    CStructure::UpdateRecruits();
    // The refresh of the recruits also opens the mana choice again; the running count in
    // m_manaTaken is kept.
    m_firstTaken = 0;
    m_secondTaken = 0;
    m_choiceOpen = 1;
    DrawManaChoice();
}

void CFortressBar::SetOwner(CPlayer* newOwner, bool /*askHouse*/) {
    CStructure::SetOwner(newOwner, false);
}

void CFortressBar::AddRecruits(int count, bool redraw, int nation) {
    CStructure::AddRecruits(count, redraw, nation);
    CSquare* square = GetSquare();
    // The neighbours are redrawn only when the square really holds this castle. If it has no
    // structure object or a different one, the base class's work is all that happens.
    if (!square || !square->HasStructureObject() || square->GetStructure() != this) return;
    CDuelServices& duel = GetDuelServices();
    for (CSquare* neighbour : square->CollectOrthogonalNeighbours()) duel.RedrawSquare(neighbour);
}
