/*
 * Answers the rules' questions about creatures and squares through up to two creature bars: the
 * left bar, which lasts as long as the object, and a combat panel that exists only for a fight.
 * OpenCombatPanels makes the panel, works out which side each bar shows and opens it;
 * CloseCombatPanel or ForgetBoard destroys it. Most other calls find the bar showing the square or
 * group, left bar first, and do nothing when neither shows it. Two optional callbacks let the
 * board select the square and open the panel; without them the bars are driven directly.
 */
#include "game/duel/creature_panels.h"

#include "game/duel/minion_picture.h"
#include "game/duel/square_painter.h"
#include "game/rules/battle.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/square.h"

namespace {

// Gives null for a null creature, for one without a picture and for a picture of another class, so
// callers need a single test.
CMinionPicture* MinionPicture(CCreature* creature) {
    return creature ? dynamic_cast<CMinionPicture*>(creature->GetPicture()) : nullptr;
}

}  // namespace

CCreaturePanels::CCreaturePanels(plat::Window& host, plat::ListBox* spellList)
    : m_host(host),
      m_spellList(spellList),
      m_bar(std::make_unique<CCreatureBar>(host, kBarPlace.x, kBarPlace.y, CCreatureBar::kWidth,
                                           CCreatureBar::kHeight, false, spellList)) {}

CCreaturePanels::~CCreaturePanels() {
    m_combat.reset();
    m_bar.reset();
}

CCreatureBar* CCreaturePanels::BarOf(CSquare* square) {
    if (!square) return nullptr;
    if (m_bar->GetShownSquare() == square) return m_bar.get();
    if (m_combat && m_combat->GetShownSquare() == square) return m_combat.get();
    return nullptr;
}

// ---- Piece view ----

std::unique_ptr<CPicture> CCreaturePanels::MakeMinionPicture(CCreature* creature, int mode) {
    if (!creature) return nullptr;
    // Only mode 1 sets the flag, and every other mode gives the plain picture. RedrawCreature asks
    // for mode 1 on the combat panel and 0 on the left bar.
    return std::make_unique<CMinionPicture>(*creature, mode == 1);
}

void CCreaturePanels::ShowCreatureFrame(CCreature* creature, int frame) {
    if (CMinionPicture* picture = MinionPicture(creature)) picture->ShowStrikeFrame(frame);
}

void CCreaturePanels::StopCreatureAnimation(CCreature* creature) {
    if (CMinionPicture* picture = MinionPicture(creature)) picture->StopStrikeTimer();
}

int CCreaturePanels::BarShowing(CGroup* group) {
    if (!group) return -1;
    if (m_bar->GetGroup() == group) return 0;
    if (m_combat && m_combat->GetGroup() == group) return 1;
    return -1;
}

void CCreaturePanels::OpenCombatPanels(CBattle* battle) {
    if (!battle) return;
    // A panel left from an earlier fight closes first, so two never stand at once.
    CloseCombatPanel();
    // E is the group whose owner holds the edge: A when A's owner does, else B (a fight of
    // the other seat's group with a neutral group has the neutral group as E).
    CGroup* a = battle->GetGroupA();
    CGroup* b = battle->GetGroupB();
    const bool aHasEdge = a && a->GetOwner() == GetDuelServices().GetPlayerByEdge(true);
    CGroup* edge = aHasEdge ? a : b;
    CGroup* other = aHasEdge ? b : a;
    CSquare* edgeSquare = edge ? edge->GetSquare() : nullptr;
    CSquare* otherSquare = other ? other->GetSquare() : nullptr;
    // The bars are shared out by who owns the edge group. If the local player owns A and holds the
    // edge, the panel shows B's square and the left bar A's. If the local player owns A without
    // the edge, B is the edge group, so again the panel shows B's square and the left bar A's.
    const bool localEdge = edge && edge->GetOwner() == GetDuelServices().GetLocalPlayer();
    CSquare* panelSquare = localEdge ? otherSquare : edgeSquare;
    CSquare* mainSquare = localEdge ? edgeSquare : otherSquare;

    // The panel gets the board picture and both squares before it is opened, because activating it
    // starts the battle.
    m_combat = std::make_unique<CCreatureBar>(m_host, kCombatPlace.x, kCombatPlace.y, CCreatureBar::kWidth,
                                              CCreatureBar::kHeight, true, m_spellList);
    m_combat->SetBoardPicture(m_board);
    m_combat->ShowGroup(panelSquare, false);
    m_combat->SetSecondSquare(mainSquare);
    // The board's selector is preferred, so that the board's selection and the left bar agree on
    // the square.
    if (m_selectSquare) {
        m_selectSquare(mainSquare);
    } else {
        m_bar->SetSquare(mainSquare, true);
    }

    // The panel opens beside the square further left (the edge player's on a tie), at its
    // place in the board area as the board's side panel takes it.
    plat::Point at = CSquarePainter::ScreenPoint(edgeSquare, false);
    const plat::Point otherAt = CSquarePainter::ScreenPoint(otherSquare, false);
    // With x 300 for the edge square and 120 for the other, the panel goes to 120. Without an edge
    // square the other's place is taken whatever its x.
    if (otherSquare && (!edgeSquare || otherAt.x < at.x)) at = otherAt;
    if (m_openSidePanel) {
        // The opener both opens and activates the panel, so the two calls below must not follow
        // it.
        m_openSidePanel(*m_combat, at);
        return;
    }
    m_combat->Open();
    m_combat->Activate();
}

void CCreaturePanels::HideBattleGroups(CGroup* a, CGroup* b) {
    for (CCreatureBar* bar : {m_bar.get(), m_combat.get()}) {
        if (!bar) continue;
        CGroup* shown = bar->GetGroup();
        // The test for a shown group comes first because a or b may be null, and a bar without a
        // group would then match. A bar that shows some third group is left as it is.
        if (shown && (shown == a || shown == b)) bar->HideGroup(shown);
    }
    // Without the board's side panel nobody else closes the combat panel.
    if (!m_openSidePanel) CloseCombatPanel();
}

void CCreaturePanels::CloseCombatPanel() {
    if (!m_combat) return;
    m_combat->Close();
    // The panel is destroyed here, so a pointer got earlier from GetCombatPanel must not be used
    // after this call.
    m_combat.reset();
}

void CCreaturePanels::ForgetBoard() {
    if (m_combat) {
        m_combat->HideGroup();
        m_combat.reset();
    }
    // The left bar itself stays alive and can be given a square again.
    m_bar->SetSquare(nullptr, true);
}

// ---- Duel services ----

void CCreaturePanels::RefreshCreatureBar(CSquare* square) {
    m_bar->RefreshSquare(square);
    if (m_combat) m_combat->RefreshSquare(square);
}

void CCreaturePanels::RedrawCreature(CCreature* creature) {
    if (!creature) return;
    CCreatureBar* bar = BarOf(creature->GetSquare());
    // The bar can show the creature's square with a different group on it; the index would then
    // point at another creature's cell.
    if (!bar || bar->GetGroup() != creature->GetGroup()) return;
    const int index = creature->GetGroupIndex();
    // The place in the group is also the cell number, so an index of -1 or one past the last cell
    // has nowhere to be drawn.
    if (index < 0 || index >= CCreatureBar::kCells) return;
    auto* picture = dynamic_cast<CMinionPicture*>(creature->MakePicture(bar->IsCombat() ? 1 : 0));
    if (!picture) return;
    const plat::Point at = CCreatureBar::CellPosition(index, bar->IsCombat());
    // The picture has just been made, so it takes its selection from the bar, and it must do so
    // before it is drawn.
    picture->SetSelected(index == bar->GetSelectedCell());
    picture->Draw(bar, at.x, at.y, 1, kMinionPlain);
}

void CCreaturePanels::DropCreatureOutline(CCreature* creature) {
    // The picture is composed anew, so the outline follows the creature's cards.
    RedrawCreature(creature);
}

void CCreaturePanels::SpellLeftPlay(CSpell* spell) {
    m_bar->OnSpellLeftPlay(spell);
    if (m_combat) m_combat->OnSpellLeftPlay(spell);
}

bool CCreaturePanels::CreatureBarShows(CSquare* square) { return BarOf(square) != nullptr; }

void CCreaturePanels::HideCreatureBarGroup(CSquare* square) {
    if (CCreatureBar* bar = BarOf(square)) bar->HideGroup();
}

void CCreaturePanels::ShowSquareOnBar(CSquare* square) {
    CCreatureBar* bar = BarOf(square);
    // A square on neither bar goes to the left bar. One on the combat panel is shown again there
    // and the left bar keeps its own.
    if (!bar) bar = m_bar.get();
    bar->ShowGroup(square, true);
    // The group may have changed under the selection: the list follows what is shown now.
    CGroup* group = bar->GetGroup();
    // If cell 3 was selected and the group now has no member there, the selection is dropped. A
    // selection that still fits, or none at all, only needs the list filled again.
    if (bar->GetSelectedCell() != -1 && (!group || !group->GetMemberAt(bar->GetSelectedCell()))) {
        bar->SelectCell(-1);
    } else {
        bar->FillSpellList();
    }
}
