/*
 * Turns mouse messages into one-step orders for the local player's groups. A press records the
 * square and whether a side panel was open, and may start a drag. Moves keep the drag picture and
 * its refusal state current, and the release reads the selection again before it queues an order
 * or opens a structure's bar. The dragging flag, picture and group are set together on the press
 * and cleared together in EndDrag. The last function is separate: it searches the duel's spell
 * lists for an address.
 */
#include "game/duel/board_input.h"

#include <cstdlib>

#include "common/board_sprite.h"
#include "common/log.h"
#include "game/duel/game_board.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/sidebar.h"
#include "game/rules/creature.h"
#include "game/rules/global_spells.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"

namespace {

// The distance is counted in steps along x and y: (3,4) and (4,4) give 1 and pass, (3,4) and (4,5)
// give 2 and fail, and a square with itself gives 0. Null on either side is false.
bool Orthogonal(const CSquare* a, const CSquare* b) {
    return a && b && std::abs(a->GetX() - b->GetX()) + std::abs(a->GetY() - b->GetY()) == 1;
}

}  // namespace

// Without a host the member m_noHost stands in, whose calls do nothing, so m_host needs no null
// test.
CBoardInput::CBoardInput(CMageDlg& duel, CGameBoard& board, CBoardInputHost* host)
    : m_duel(duel), m_board(board), m_host(host ? host : &m_noHost) {}

CBoardInput::~CBoardInput() {
    if (m_dragging) m_host->CaptureMouse(false);
}

// Press and release both ask here, so a drag starts and ends under the same ownership test.
CGroup* CBoardInput::DraggableGroup(CSquare* square) const {
    CGroup* group = square ? square->GetGroup() : nullptr;
    if (!group || group->GetOwner() != m_duel.GetLocalPlayer() || group->IsMonsterGroup()) return nullptr;
    return group;
}

void CBoardInput::OnLButtonDown(plat::Point p) {
    if (m_duel.IsResolving()) {
        QM_Misc::Log("Ignore left click", 6);
        return;
    }
    m_host->CloseInfoPanels();
    if (m_host->InCreatureBar(p)) m_host->ClearBarSelection();
    // Read before the board handles the press, so it tells what the press found. The release opens
    // no structure bar when a panel was open then.
    m_panelOpenAtPress = m_board.GetSidePanel() != nullptr;
    if (m_board.OnBoardClick(p.x, p.y) == 2) return;
    m_mouseDown = m_board.SquareAtPoint(p.x, p.y);
    // Read after OnBoardClick, so a selection changed by this very press counts.
    CSquare* selected = m_board.GetSelectedSquare();
    CGroup* group = DraggableGroup(selected);
    if (!m_dragging && selected && m_duel.IsEndTurnAllowed() && selected == m_mouseDown && group) {
        CDIB picture;
        // When no frame can be made, a 1 x 1 picture takes its place and the drag still runs.
        if (!m_board.MakeGroupFrame(group, group->LoadFrames(2), 0, picture)) picture.CreateImage(1, 1);
        const int shift = m_board.IsShifted() ? CGameBoard::kShift : 0;
        m_dragPicture = std::make_unique<CBoardSprite>(&m_board, picture, p.x + shift, p.y, true);
        m_dragging = true;
        m_dragGroup = group;
        // 0 matches the group picture just made, so the first move swaps the frame only if the
        // square under it is refused.
        m_refusal = 0;
        m_host->CaptureMouse(true);
    }
}

void CBoardInput::OnMouseMove(plat::Point p) {
    if (!m_dragging || !m_dragPicture) return;
    CSquare* selected = m_board.GetSelectedSquare();
    if (selected != m_dragGroup->GetSquare()) {
        // The group left its square under the drag (it cannot while the turn is open).
        EndDrag();
        return;
    }
    const int shift = m_board.IsShifted() ? CGameBoard::kShift : 0;
    if (kDragArea.contains(p)) {
        m_dragPicture->Show();
    } else {
        m_dragPicture->Hide();
    }
    m_dragPicture->MoveTo(p.x + shift, p.y, true);
    CSquare* under = m_board.SquareAtPoint(p.x, p.y);
    // 2 stands unless the point is on the group's square or beside it. From (3,4): (3,4) gives 0,
    // (4,4) gives 0 or 1 by CanGroupsShare, and (4,5) or no square stays 2.
    int refusal = 2;
    if (under == selected || (Orthogonal(under, selected))) {
        refusal = under == selected || selected->CanGroupsShare(under) ? 0 : 1;
    }
    // The frame is made anew only when the answer changes; other moves just shift the sprite.
    if (refusal != m_refusal) {
        CDIB picture;
        if (refusal == 0) {
            m_board.MakeGroupFrame(m_dragGroup, m_dragGroup->LoadFrames(2), 0, picture);
            m_dragPicture->SetFrame(picture, true);
        } else {
            m_dragPicture->SetFrame(m_board.GetStructurePicture(refusal == 2 ? 0 : 1), true);
        }
        m_refusal = refusal;
    }
    m_host->RepaintNow();
}

void CBoardInput::EndDrag() {
    if (!m_dragging) return;
    // Cleared before the mouse is released below, so a capture loss reported by that release finds
    // no drag and does not enter here again.
    m_dragging = false;
    m_dragPicture.reset();
    m_dragGroup = nullptr;
    m_refusal = 0;
    m_host->CaptureMouse(false);
}

void CBoardInput::OnCaptureLost() {
    // The window lets the mouse go itself when a drag ends: that loss is no news.
    if (!m_dragging) return;
    EndDrag();
    // Forgetting the pressed square keeps a later release from counting as a click on a structure.
    m_mouseDown = nullptr;
}

void CBoardInput::OnLButtonUp(plat::Point p) {
    if (m_duel.IsResolving()) {
        QM_Misc::Log("Ignore left button up", 6);
        return;
    }
    CSquare* under = m_board.SquareAtPoint(p.x, p.y);
    if (m_dragging) {
        // Kept before EndDrag sets the member to null; the test below compares it with the group
        // now selected.
        CGroup* dragged = m_dragGroup;
        EndDrag();
        CSquare* selected = m_board.GetSelectedSquare();
        CGroup* group = DraggableGroup(selected);
        if (m_duel.IsEndTurnAllowed() && group && group == dragged && under && under != selected &&
            Orthogonal(under, selected)) {
            m_board.UpdateArrows(selected, under);
            group->GetMotion()->SetDestination(under);
            group->GetOwner()->QueueMove(group);
            m_board.Painter().Draw(under, 0);
            group->DrawSprite(false);
        }
    }
    // This also follows a drag: pressing and releasing on the group's own square gives no order
    // but can still open the structure there.
    if (m_mouseDown && !m_panelOpenAtPress && under == m_mouseDown && m_mouseDown->HasStructureObject()) {
        CStructure* structure = m_mouseDown->GetStructure();
        if (structure->GetOwner() == m_duel.GetLocalPlayer()) {
            if (CSidebar* panel = m_host->StructurePanel(structure)) {
                const plat::Point at = m_board.SquareToPoint(m_mouseDown);
                m_board.OpenSidePanel(panel, at.x - CGameBoard::kBoardArea.left, at.y);
                // The structure is noted as open only if the board really took the panel.
                if (m_board.GetSidePanel() == panel) m_duel.SetOpenStructurePanel(structure);
            }
        }
    }
    m_panelOpenAtPress = false;
}

// Takes back the group's order for the turn: its motion stops, it leaves the owner's moving
// groups, and the arrows are cleared with a null target.
void CBoardInput::OnLButtonDblClk(plat::Point /*p*/) {
    if (m_duel.IsResolving()) {
        QM_Misc::Log("Ignore left dlb-click", 6);
        return;
    }
    m_host->CloseInfoPanels();
    CSquare* selected = m_board.GetSelectedSquare();
    CGroup* group = selected ? selected->GetGroup() : nullptr;
    if (!group || group->GetOwner() != m_duel.GetLocalPlayer() || !m_duel.IsEndTurnAllowed()) return;
    group->StopMotion();
    group->GetOwner()->RemoveMovingGroup(group);
    selected->UpdateArrows(nullptr);
    m_board.UpdateArrows(selected, nullptr);
    m_board.Painter().Draw(selected, 0);
}

plat::Point CBoardInput::SquareCentre(const CSquare* square) const {
    const plat::Point at = m_board.SquareToPoint(square);
    // A square at (300,250) gives (340,270).
    return {at.x + 40, at.y + 20};
}

// The press itself must select `from`. The handlers return nothing, so success is read from the
// group's motion afterwards.
bool CBoardInput::DragGroup(CSquare* from, CSquare* to) {
    if (!from || !to) return false;
    const plat::Point a = SquareCentre(from);
    const plat::Point b = SquareCentre(to);
    OnLButtonDown(a);
    OnMouseMove(b);
    OnLButtonUp(b);
    CGroup* group = from->GetGroup();
    return group && group->FindMotion() && group->GetMotionDestination() == to;
}

CSpell* SpellOfListEntry(CMageDlg& duel, std::intptr_t itemData) {
    if (itemData == 0 || itemData == -1) return nullptr;
    const auto wanted = static_cast<std::uintptr_t>(itemData);
    auto inList = [wanted](const CSpellList* node) {
        for (; node; node = node->GetNext()) {
            if (reinterpret_cast<std::uintptr_t>(node->GetSpell()) == wanted) return true;
        }
        return false;
    };
    auto onHost = [&](const CSpellHost* host) {
        return host && (inList(host->GetAttachedHead()) || inList(host->GetPendingSpells()));
    };
    // The game-wide lists come first, then each player's, then the grid; a match skips the later
    // searches.
    bool found = onHost(duel.GetGlobalSpells()) || inList(duel.GetCastList());
    for (CPlayer* player : {duel.GetFirstSeat(), duel.GetSecondSeat(), duel.GetNeutralPlayer()}) {
        if (found || !player) continue;
        found = inList(player->GetHand()) || inList(player->GetActiveSpells());
        for (CGroup* group : player->GetGroups()) {
            if (found) break;
            found = onHost(group);
            for (CCreature* c = group->GetFirstMember(); c && !found; c = c->GetNext()) found = onHost(c);
        }
    }
    if (!found && duel.GetGrid()) {
        // The walk cannot be stopped from the callback, so `found ||` spares the remaining squares
        // the list search.
        duel.GetGrid()->ForEachCanonical([&](CSquare* square, int, int) { found = found || onHost(square); });
    }
    // The number becomes a pointer only after a live list node was seen holding the same address.
    return found ? reinterpret_cast<CSpell*>(wanted) : nullptr;
}
