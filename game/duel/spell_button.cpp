/*
 * Turns a press, drag and release on a hand card into a cast, a discard or nothing. The press
 * takes back an earlier use of the card or selects it and starts a drag; mouse moves fill a
 * DragProbe, from which ChooseDragCursor picks the cursor. The release goes to HitTestDrop, which
 * sends it by place to the vortex corner, the world corner, a board square or the creature bar.
 * Questions about the game and the orders themselves go through the CHandHost given to
 * SetHandHost, whose selection all the cards share.
 */
#include "game/duel/spell_button.h"

#include <map>

#include "common/card_data.h"
#include "common/dib.h"
#include "common/log.h"
#include "common/resources.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/small_card.h"
#include "game/duel/targeting_box.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "platform/ui/cursors.h"

namespace {

// The cursors of one target kind: nothing under the mouse to judge, a target that takes the card,
// and one that refuses it.
struct KindCursors {
    int kind;
    int empty;
    int valid;
    int refused;
};

// TargetCursor uses row 6, the square's, for a kind that is not listed, so a row put in before it
// changes that fallback.
constexpr KindCursors kKindCursors[] = {
    {kTargetRecruit, 282, 279, 281},      {kTargetMonster, 278, 275, 277},
    {kTargetMinion, 274, 271, 273},       {kTargetRecruitGroup, 269, 266, 268},
    {kTargetMonsterGroup, 265, 262, 264}, {kTargetGroup, 261, 258, 260},
    {kTargetSquare, 286, 283, 285},       {kTargetTerrain, 298, 295, 297},
    {kTargetStructure, 306, 307, 305},    {kTargetGlobal, 257, 299, 301},
};

// The one host for the process, not owned here. It is null until SetHandHost gives one, so the
// button's handlers test it before use.
CHandHost*& HostSlot() {
    static CHandHost* host = nullptr;
    return host;
}

bool IsForest(CSquare* square) { return square && square->GetTerrainType() == kTerrainForest; }

// The way from a creature to its square leads through its group; a missing creature or group gives
// null.
CSquare* GroupSquare(CCreature* creature) {
    CGroup* group = creature ? creature->GetGroup() : nullptr;
    return group ? group->GetSquare() : nullptr;
}

}  // namespace

// ---- Corners ----

bool IsInLowerRightBar(int x, int y) {
    // Of this box only the triangle under the diagonal from its lower left to its upper right
    // corner counts. At x 690 y must be 523, at x 742 at least 497, and at x 795 the whole height
    // from 470 counts.
    if (x < 690 || x > 795 || y < 470 || y > 523) return false;
    return (y - 470) >= (690 - x) * 53 / 105 + 53;
}

bool IsInUpperRightBar(int x, int y) { return x >= 633 && x <= 793 && y >= 160 && y <= 255; }

bool IsInBoardArea(plat::Point p) { return p.x >= 232 && p.y >= 202; }

// ---- Cursors ----

int TargetCursor(int targetKind, TargetLook look) {
    // Starting from the square's row means an unknown kind still gets a cursor.
    const KindCursors* row = &kKindCursors[6];  // the square's
    for (const KindCursors& k : kKindCursors)
        if (k.kind == targetKind) row = &k;
    switch (look) {
    case TargetLook::Valid:
        return row->valid;
    case TargetLook::Refused:
        return row->refused;
    case TargetLook::Empty:
        break;
    }
    return row->empty;
}

plat::CursorPtr LoadProgramCursor(int id) {
    static std::map<int, plat::CursorPtr> cache;
    // Failures are kept too: an id whose picture could not be loaded stays null and is not tried
    // again.
    if (auto it = cache.find(id); it != cache.end()) return it->second;
    plat::CursorPtr cursor;
    if (const ResourceCursor* info = FindResourceCursor(id)) {
        const plat::Surface picture = LoadInstalledPicture(ResourceCursorPath(id));
        if (!picture.empty())
            cursor = plat::cursorFromPicture(picture, {info->hotX, info->hotY}, plat::rgb(255, 0, 255));
    }
    cache[id] = cursor;
    return cursor;
}

// Decides from the probe alone and asks the game nothing. The order of the tests is the order of
// precedence, and 0 means that ShowCursor leaves the cursor as it is.
int ChooseDragCursor(const DragProbe& p) {
    using hand_cursor::kDiscard;
    const int kind = p.targetKind;
    auto look = [kind](bool valid) { return TargetCursor(kind, valid ? TargetLook::Valid : TargetLook::Refused); };
    const int empty = TargetCursor(kind, TargetLook::Empty);
    // A minion the card cannot reach: an opponent's in a forest shows the forest.
    auto minionRefused = [&](bool own, bool forest) {
        return !own && forest ? hand_cursor::kForest : TargetCursor(kind, TargetLook::Refused);
    };

    // Tested before the mana, because a discard costs none: a card that cannot be paid for still
    // shows kDiscard here while the turn is open and no other discard is pending.
    if (!p.boxOpen && p.inVortex) return p.turnOpen && p.discardFree ? kDiscard : hand_cursor::kDiscardRefused;
    if (!p.turnOpen) return hand_cursor::kTurnOver;
    if (!p.canPay) return hand_cursor::kNoMana;
    if (kind == kTargetGlobal) return p.inWorld ? look(p.globalAdmits) : empty;
    if (IsSquareTargetKind(kind)) {
        if (!p.inBoard) return 0;
        // For a structure card a square without a structure counts as empty ground, not as a
        // refusal.
        if (!p.hasSquare || (kind == kTargetStructure && !p.squareHasStructure)) return empty;
        return look(p.squareValid);
    }

    int cursor = 0;
    const bool group = IsGroupTargetKind(kind);
    if (group) {
        if (p.inBoard) {
            if (!p.hasSquare) return empty;
            // Kept rather than returned, since a bar member under the mouse overrides the board's
            // answer further down.
            cursor = p.hasGroup ? look(p.groupAccepts) : empty;
        }
    } else if (IsMinionTargetKind(kind)) {
        // Over the board a single-minion card is settled by the square's group and never reaches
        // the bar test. With the targeting box open the board is skipped and only the box's
        // members count.
        if (!p.boxOpen && p.inBoard) {
            if (!p.hasSquare || !p.hasGroup) return empty;
            return p.groupAccepts ? look(true) : minionRefused(p.groupIsOwn, p.squareForest);
        }
    } else {
        return 0;
    }

    switch (p.bar) {
    case DragProbe::Bar::OverMember:
        if (group) return look(p.memberAccepts);
        return p.memberAccepts ? look(true) : minionRefused(p.memberIsOwn, p.memberForest);
    case DragProbe::Bar::Between:
        // Over the board the group's answer stays.
        if (!group || !p.hasSquare) return empty;
        return cursor;
    case DragProbe::Bar::NoButtons:
        break;
    }
    return cursor;
}

// ---- The hand host ----

void SetHandHost(CHandHost* host) { HostSlot() = host; }
CHandHost* GetHandHost() { return HostSlot(); }

// Runs the choice among a square's members and returns how it ended; a missing square or spell
// counts as cancelled.
int CHandHost::RunTargetingBox(CSquare* square, CSpell* spell) {
    if (!square || !spell) return kBoxCancelled;
    CDialogChooseRecruit box(*square, *spell, GetPanelWindow());
    // While the box is modal, DragCursorAt finds it through this pointer. The box lives on the
    // stack, so the pointer must be cleared before the function returns.
    SetOpenTargetingBox(&box);
    const int result = box.DoModal();
    SetOpenTargetingBox(nullptr);
    return result;
}

bool CHandHost::IsTurnOpen() { return GetMageDlg()->IsEndTurnAllowed() && !GetMageDlg()->IsResolving(); }

bool CHandHost::IsOnCastList(CSpell* spell) {
    CSpellList* list = GetMageDlg()->GetCastList();
    return spell && list && list->Contains(spell);
}

int CHandHost::CastSpell(CSpell* spell) { return GetMageDlg()->CastSpell(spell); }

bool CHandHost::CanPay(CSpell* spell) { return spell && spell->GetOwner() && spell->GetOwner()->CanPay(spell); }

void CHandHost::Refund(CSpell* spell) {
    if (spell && spell->GetOwner()) spell->GetOwner()->Refund(spell);
}

bool CHandHost::GlobalAdmits(CSpell* spell) {
    return spell && spell->GetTargetKind() == kTargetGlobal &&
           GetMageDlg()->GetGlobalSpells()->CanAddSpell(false, spell);
}

bool CHandHost::SquareTakes(CSquare* square, CSpell* spell) {
    return square && spell && square->IsValidTarget(false, spell, false, false);
}

bool CHandHost::GroupTakes(CGroup* group, CSpell* spell) {
    return group && spell && group->CanBeTargeted(false, spell, 0);
}

bool CHandHost::CreatureTakes(CCreature* creature, CSpell* spell) {
    return creature && spell && creature->CanReceiveSpell(false, spell, false);
}

int CHandHost::CountLiving(CGroup* group) { return group ? group->CountMembers(7, nullptr) : 0; }

CCreature* CHandHost::FirstMember(CGroup* group) { return group ? group->GetMemberAt(0) : nullptr; }

// Moves a structure card's target from a castle's picture part (2 and up) to the neighbour with
// part 1 that holds the structure. Other kinds, other squares and null come back unchanged, as
// does a part with no such neighbour.
CSquare* StructureTargetSquare(CSquare* square, int targetKind) {
    if (!square || targetKind != kTargetStructure || square->GetCastlePart() < 2) return square;
    // A picture part of a castle lies next to the castle's own square.
    for (CSquare* next : square->CollectOrthogonalNeighbours())
        if (next->GetCastlePart() == 1 && next->HasStructureObject()) return next;
    return square;
}

// ---- The spell button ----

CSpellButton::CSpellButton(plat::Window& parent, CSmallCard& card, CSpell& spell, int x, int y, unsigned style,
                           const CDIB& art, const CDIB& face, const CDIB& highlighted)
    : m_card(card), m_spell(spell), m_art(art), m_highlighted(highlighted) {
    // A face that failed to load would give the button no size, so the standard card size stands
    // in.
    const bool sized = face.IsValid() && face.GetWidth() > 0 && face.GetHeight() > 0;
    Create(parent, kControlId, x, y, style, &face, sized ? face.GetWidth() : kCardWidth,
           sized ? face.GetHeight() : kCardHeight, nullptr);
}

CSpellButton::~CSpellButton() {
    // A button destroyed in mid-drag must still give back its share of the s_dragging count.
    SetDragging(false);
    // The card goes with its button (the targeting box's copy, a card that left the hand):
    // the selection must not keep it.
    if (CHandHost* host = GetHandHost()) {
        CSpellSelection& selection = host->GetSelection();
        if (selection.GetCurrent() == &m_spell) selection.SetCurrent(nullptr);
    }
}

void CSpellButton::SetHighlight(int flag) {
    CHandHost* host = GetHandHost();
    // Once the turn is closed the highlight is frozen as it stands, on or off.
    if (host && host->IsTurnOpen()) m_highlight = flag;
}

// A parent that is itself a drop panel, such as the targeting box, is the answer. Otherwise the
// host serves, but only when the parent is its own window; null makes HitTestDrop refuse the drop.
CSpellDropPanel* CSpellButton::GetPanel() {
    plat::Window* window = parent();
    if (!window) {
        QM_Misc::Log("No parent for CSpellButton!", 1);
        return nullptr;
    }
    if (auto* panel = dynamic_cast<CSpellDropPanel*>(window)) return panel;
    CHandHost* host = GetHandHost();
    if (host && host->GetPanelWindow() == window) return host;
    return nullptr;
}

void CSpellButton::ShowCursor(int id) {
    if (id > 0) plat::setCursor(LoadProgramCursor(id));
}

void CSpellButton::drawItem(plat::DrawItem& item) {
    CDIBButton::drawItem(item);
    // The base class has painted the button by now, and the art goes on top at its offset.
    const CDIB& art = m_highlight ? m_highlighted : m_art;
    if (art.IsValid()) art.Draw(*item.dc, item.rect.left + kArtX, item.rect.top + kArtY, plat::Rop::SrcCopy);
}

void CSpellButton::onLButtonDown(plat::Point p, unsigned keys) {
    CHandHost* host = GetHandHost();
    if (!host) return;
    SetHighlight(1);
    const bool turnOpen = host->IsTurnOpen();
    // Pressing a card already ordered takes the order back. The refund comes before CanPay is
    // asked below, so the cursor reflects the returned mana.
    if (turnOpen && host->IsOnCastList(&m_spell)) {
        host->Refund(&m_spell);
        m_card.SetCast(false);
    }
    CSpellSelection& selection = host->GetSelection();
    // A card waiting to be discarded is only taken back by this press; it has to be pressed again
    // to be dragged.
    if (turnOpen && selection.GetPending() == &m_spell) {
        selection.SetPending(nullptr);
        CCardBar* bar = host->GetCreatureBar();
        if (bar && (bar->GetView() == 8 || bar->GetView() == 9)) bar->ShowVortexOrWorld(8);
        // Unmarked: no drag follows, so no release would take the highlight off.
        SetHighlight(0);
        invalidate(false);
        return;
    }
    selection.SetCurrent(&m_spell);
    ShowCursor(host->CanPay(&m_spell) ? TargetCursor(m_spell.GetTargetKind(), TargetLook::Empty)
                                      : hand_cursor::kNoMana);
    // The drag starts even when the turn is closed or the mana is short: the cursor then shows the
    // refusal, and an unpaid card can still go to the vortex.
    SetDragging(true);
    CDIBButton::onLButtonDown(p, keys);
}

void CSpellButton::onMouseMove(plat::Point p, unsigned keys) {
    CDIBButton::onMouseMove(p, keys);
    CHandHost* host = GetHandHost();
    if (!m_dragging || !(keys & plat::mousekeys::Left) || !host || !host->GetSelection().GetCurrent()) return;
    ShowCursor(DragCursorAt(clientToScreen(p)));
}

void CSpellButton::onLButtonUp(plat::Point p, unsigned keys) {
    // The flag is copied and cleared before the base class runs. If losing the capture calls
    // onCaptureLost from there, the drag is already over and this release still counts as a drop.
    const bool dragging = m_dragging;
    SetDragging(false);
    const plat::Point screen = clientToScreen(p);
    CDIBButton::onLButtonUp(p, keys);
    if (!dragging) return;
    plat::setCursor(nullptr);
    if (!(GetButtonStyle() & kShowPressed)) return;
    CHandHost* host = GetHandHost();
    if (!host) return;
    // A drop that did nothing takes the highlight off again; one that worked leaves it on to mark
    // the used card.
    if (!HitTestDrop(screen)) {
        if (host->IsTurnOpen()) {
            SetHighlight(0);
            invalidate(false);
        }
        return;
    }
    // The targeting box ends here, and takes this button (its copy's) with it.
    if (CSpellDropPanel* panel = GetPanel()) panel->OnSpellDropped();
}

void CSpellButton::SetDragging(bool on) {
    // Release, lost capture and destructor may all end the same drag. Returning when nothing
    // changes keeps the count right: it goes from 1 to 0 once and not below.
    if (on == m_dragging) return;
    m_dragging = on;
    s_dragging += on ? 1 : -1;
}

void CSpellButton::onCaptureLost() {
    // A drag cut short (a dialog took the mouse) is no drop.
    SetDragging(false);
    CDIBButton::onCaptureLost();
}

void CSpellButton::onLButtonDblClk(plat::Point, unsigned) {
    if (CHandHost* host = GetHandHost()) host->OpenSidebar(nullptr, host->GetSelection().GetCurrent());
}

// Gathers the probe for one mouse position, asking the host only what the card's kind needs.
// Fields not reached keep their defaults.
int CSpellButton::DragCursorAt(plat::Point screen) {
    CHandHost* host = GetHandHost();
    plat::Window* duel = host ? host->GetPanelWindow() : nullptr;
    if (!duel) return 0;
    const plat::Point p = duel->screenToClient(screen);
    const int kind = m_spell.GetTargetKind();
    CSpellDropPanel* box = host->GetOpenTargetingBox();
    CSpell* pending = host->GetSelection().GetPending();

    DragProbe probe;
    probe.targetKind = kind;
    probe.boxOpen = box != nullptr;
    probe.turnOpen = host->IsTurnOpen();
    probe.discardFree = pending == nullptr;
    probe.canPay = host->CanPay(&m_spell);
    probe.inVortex = IsInLowerRightBar(p.x, p.y);
    probe.inWorld = IsInUpperRightBar(p.x, p.y);
    probe.inBoard = IsInBoardArea(p);
    // With the turn closed or the mana short no target matters, so squares and groups are not
    // asked.
    if (probe.inVortex || !probe.turnOpen || !probe.canPay) return ChooseDragCursor(probe);
    if (kind == kTargetGlobal) {
        probe.globalAdmits = probe.inWorld && host->GlobalAdmits(&m_spell);
        return ChooseDragCursor(probe);
    }
    CPlayer* owner = m_spell.GetOwner();
    if (probe.inBoard) {
        // The drop maps the square in the same way, so cursor and drop judge the same castle
        // square.
        CSquare* square = StructureTargetSquare(host->SquareAtPoint(p), kind);
        probe.hasSquare = square != nullptr;
        if (square) {
            probe.squareHasStructure = square->HasStructureObject();
            probe.squareForest = IsForest(square);
            if (IsSquareTargetKind(kind)) {
                probe.squareValid = host->SquareTakes(square, &m_spell);
            } else if (CGroup* group = square->GetGroup()) {
                probe.hasGroup = true;
                probe.groupIsOwn = group->GetOwner() == owner;
                probe.groupAccepts = host->GroupTakes(group, &m_spell);
            }
        }
    }
    // A group card looks at the bar wherever the mouse is. A single-minion card does so only in
    // the targeting box or off the board, because on the board the square has already decided.
    const bool barCounts = IsGroupTargetKind(kind) || (IsMinionTargetKind(kind) && (probe.boxOpen || !probe.inBoard));
    if (barCounts) {
        CCardBar* bar = box ? box->GetPanelBar() : host->GetCreatureBar();
        bool anyButton = false;
        if (CCreature* member = MemberAt(bar, screen, &anyButton)) {
            probe.bar = DragProbe::Bar::OverMember;
            CGroup* group = member->GetGroup();
            probe.memberIsOwn = group && group->GetOwner() == owner;
            probe.memberForest = IsForest(GroupSquare(member));
            // The question follows the card's reach: the whole group for a group card, the one
            // creature for a minion card.
            probe.memberAccepts = IsGroupTargetKind(kind) ? host->GroupTakes(group, &m_spell)
                                                          : host->CreatureTakes(member, &m_spell);
        } else if (anyButton) {
            probe.bar = DragProbe::Bar::Between;
        }
    }
    return ChooseDragCursor(probe);
}

// Finds the member whose button lies under a screen point. Members without a living button are
// passed over. The flag is only ever set to true, so the caller must start it at false; it tells a
// gap between buttons from a bar with none.
CCreature* CSpellButton::MemberAt(CCardBar* bar, plat::Point screen, bool* anyButton) {
    CGroup* group = bar ? bar->GetShownGroup() : nullptr;
    if (!group) return nullptr;
    for (CCreature* member : group->GetMembers()) {
        plat::Window* button = bar->GetCreatureButton(member);
        if (!button || !button->exists()) continue;
        if (anyButton) *anyButton = true;
        if (button->screenRect().contains(screen)) return member;
    }
    return nullptr;
}

// Returns 1 when the card was used and 0 when it stays in the hand. Inside the targeting box only
// the members count, so the corners and the board are not tried.
int CSpellButton::HitTestDrop(plat::Point screen) {
    CHandHost* host = GetHandHost();
    CSpellDropPanel* panel = GetPanel();
    if (!host || !panel || !panel->GetPanelWindow()) return 0;
    if (panel->IsTargetingBox()) return DropOnBar(*host, *panel, screen);

    if (!host->IsTurnOpen()) return 0;
    const plat::Point p = panel->GetPanelWindow()->screenToClient(screen);
    CSpellSelection& selection = host->GetSelection();
    CCardBar* bar = host->GetCreatureBar();
    // The discard comes before the CanPay test, so a card too dear to cast can still be thrown
    // away. Only one discard can be pending at a time.
    if (IsInLowerRightBar(p.x, p.y)) {
        if (selection.GetPending()) return 0;
        selection.SetPending(&m_spell);
        // The vortex view is drawn again only if it is the one on show, so another view is not
        // pushed aside.
        if (bar && bar->GetView() == 8) bar->ShowVortexOrWorld(8);
        return 1;
    }
    if (!host->CanPay(&m_spell)) return 0;
    const int kind = m_spell.GetTargetKind();
    if (IsInUpperRightBar(p.x, p.y) && kind == kTargetGlobal && host->GlobalAdmits(&m_spell)) {
        if (!host->CastSpell(&m_spell)) return 0;
        if (bar && bar->GetView() == 9) bar->ShowVortexOrWorld(9);
        return 1;
    }
    CSquare* square = host->SquareAtPoint(p);
    // Off the board, or for a kind that aims at neither square nor creature, the bar gets the
    // drop; DropOnBar turns game-wide cards down.
    if (!square || (!IsSquareTargetKind(kind) && !IsCreatureTargetKind(kind))) return DropOnBar(*host, *panel, screen);
    return DropOnSquare(*host, square);
}

// Splits by reach: a single-minion card must settle on one creature, through the targeting box if
// need be, while the others are judged by the square as a whole.
int CSpellButton::DropOnSquare(CHandHost& host, CSquare* square) {
    const int kind = m_spell.GetTargetKind();
    if (IsMinionTargetKind(kind) && !IsGroupTargetKind(kind)) {
        CGroup* group = square->GetGroup();
        if (!group) return 0;
        // CastSpell is handed only the spell, so the target square has to be on it beforehand.
        m_spell.SetTargetSquare(square);
        // With exactly one living member there is nothing to choose and the card goes straight to
        // it. For other counts the group must accept the card before the box opens.
        if (host.CountLiving(group) == 1) {
            CCreature* creature = host.FirstMember(group);
            if (!host.CreatureTakes(creature, &m_spell)) return 0;
            if (!host.CastSpell(&m_spell)) {
                m_spell.SetTargetSquare(nullptr);
                return 0;
            }
            host.SelectSquare(square, 1, 0);
            host.RefreshMinionPicture(creature);
            return 1;
        }
        if (!host.GroupTakes(group, &m_spell)) return 0;
        CCardBar* bar = host.GetCreatureBar();
        CGroup* shown = bar ? bar->GetShownGroup() : nullptr;
        // The bar gives up its group only if it shows this very square. After the box it is
        // compared with the host's current bar before use, since the bar may have changed during
        // the modal run.
        const bool lent = shown && shown->GetSquare() == square;
        if (lent) bar->HideGroup();
        // Only a cast inside the box counts; cancelled, refused or torn down leaves the card.
        const int boxResult = host.RunTargetingBox(square, &m_spell);
        // The box had the members' pictures: the bar takes them back however the box ended.
        if (lent && host.GetCreatureBar() == bar) bar->ShowGroup(square, true);
        if (boxResult != CHandHost::kBoxCast) {
            m_spell.SetTargetSquare(nullptr);
            return 0;
        }
        host.SelectSquare(square, 1, 0);
        return 1;
    }

    CSquare* target = StructureTargetSquare(square, kind);
    m_spell.SetTargetSquare(target);
    if (!host.SquareTakes(target, &m_spell)) return 0;
    if (!host.CastSpell(&m_spell)) return 0;
    // Selecting the square brings it into view. When a group card hits the square already
    // selected, refreshing the members' pictures is enough.
    if (IsSquareTargetKind(kind) || host.GetSelectedSquare() != target) {
        host.SelectSquare(target, 1, 0);
        return 1;
    }
    if (CGroup* group = target->GetGroup())
        for (CCreature* member : group->GetMembers()) host.RefreshMinionPicture(member);
    return 1;
}

// Handles a drop on a member's button, in the duel's creature bar or in the targeting box. A
// release that hits no member leaves the card unused.
int CSpellButton::DropOnBar(CHandHost& host, CSpellDropPanel& panel, plat::Point screen) {
    const int kind = m_spell.GetTargetKind();
    // Game-wide cards go through the world corner only.
    if (kind == kTargetGlobal) return 0;
    CCreature* member = MemberAt(panel.GetPanelBar(), screen, nullptr);
    if (!member) return 0;
    if (IsMinionTargetKind(kind) && !IsGroupTargetKind(kind)) {
        // The creature is asked before the target is set, so a refusal leaves the spell's target
        // square untouched.
        if (!host.CreatureTakes(member, &m_spell)) return 0;
        m_spell.SetTargetSquare(GroupSquare(member));
        // In the box the drop only records the target and reports success; onLButtonUp then
        // informs the panel through OnSpellDropped.
        if (panel.IsTargetingBox()) return 1;
        if (!host.CastSpell(&m_spell)) return 0;
        host.RefreshMinionPicture(member);
        host.SelectSquare(GroupSquare(member), 1, 0);
        return 1;
    }
    // The box chooses one creature, so cards of wider reach are turned down there.
    if (panel.IsTargetingBox()) return 0;
    // Other cards dropped on a member aim at the square it stands on, or at the castle's own
    // square for a structure card.
    CSquare* target = StructureTargetSquare(GroupSquare(member), kind);
    m_spell.SetTargetSquare(target);
    if (!host.SquareTakes(target, &m_spell)) return 0;
    if (!host.CastSpell(&m_spell)) return 0;
    CCardBar* bar = host.GetCreatureBar();
    CGroup* shown = bar ? bar->GetShownGroup() : nullptr;
    // The cast has already been made, so having no group on show means only that there are no
    // pictures to refresh.
    if (!shown) return 1;
    if (CGroup* group = member->GetGroup())
        for (CCreature* m : group->GetMembers()) host.RefreshMinionPicture(m);
    host.SelectSquare(target, 1, 0);
    return 1;
}
