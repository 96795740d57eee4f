/*
 * Keeps the one shared duel window object and the state of its duel: seats, grid, game-wide spells
 * and turn flags. GetMageDlg yields that object, from an installed maker or made here as a
 * fallback, and the object is also installed as the duel services. CreatePlayers and CreateBoard
 * build a duel's objects; DestroyDuel takes them down in a fixed order and resets the counters.
 * Spells made by code enter through CastHelperSpell, which checks the target by its kind and puts
 * the spell on its host. Calls about the creature bar go on to m_creaturePanels and do nothing
 * without it.
 */
#include "game/duel/mage_dlg.h"

#include "common/card_data.h"
#include "common/log.h"
#include "game/cards/card_factory.h"
#include "game/duel/creature_panels.h"
#include "game/duel/order_agents.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"

namespace {

// The object GetMageDlg gives; owned by TheOwnedDlg when GetMageDlg made it, else by the
// screen table that made the window.
CMageDlg*& TheMageDlg() {
    static CMageDlg* dlg = nullptr;
    return dlg;
}

std::unique_ptr<CMageDlg>& TheOwnedDlg() {
    static std::unique_ptr<CMageDlg> dlg;
    return dlg;
}

struct MakerHooks {
    std::function<void()> maker;
    std::function<void()> releaser;
};

MakerHooks& Hooks() {
    // Never deleted, so the hooks can still be used while other static objects are destroyed at
    // exit.
    static auto* hooks = new MakerHooks;
    return *hooks;
}

void Serve(CMageDlg* dlg) {
    SetDuelServices(dlg);
    InstallCardPieces();
}

}  // namespace

CMageDlg* GetMageDlg() {
    // The maker returns nothing; it succeeds by having its window reach AnnounceMageDlg, which
    // fills the pointer. If the pointer is still null afterwards, a plain object is made, so
    // callers never get null.
    if (!TheMageDlg() && Hooks().maker) Hooks().maker();
    if (!TheMageDlg()) {
        TheOwnedDlg() = std::make_unique<CMageDlg>();
        TheMageDlg() = TheOwnedDlg().get();
        // The pointer is set before this call, so a GetMageDlg made during the installation finds
        // this object instead of making a second one.
        Serve(TheMageDlg());
    }
    return TheMageDlg();
}

// Makes nothing, unlike GetMageDlg, so the result can be null.
CMageDlg* FindMageDlg() { return TheMageDlg(); }

void ReleaseMageDlg() {
    std::unique_ptr<CMageDlg>& owned = TheOwnedDlg();
    // Nothing owned here means that a window, if there is one, belongs to its maker, and only the
    // releaser may take it down. The shared pointer is then left for WithdrawMageDlg to clear.
    if (!owned) {
        if (TheMageDlg() && Hooks().releaser) Hooks().releaser();
        return;
    }
    // The duel's objects go while the window still answers for them.
    owned->DestroyDuel();
    // Services and pointer are cleared while the object still exists, so nothing can reach it
    // through them during the delete. Its destructor then runs DestroyDuel again on empty members.
    SetDuelServices(nullptr);
    TheMageDlg() = nullptr;
    owned.reset();
}

void SetMageDlgMaker(std::function<void()> maker, std::function<void()> releaser) {
    Hooks().maker = std::move(maker);
    Hooks().releaser = std::move(releaser);
}

void AnnounceMageDlg(CMageDlg* dlg) {
    if (!dlg || TheMageDlg() == dlg) return;
    // One duel window: a plain object made before the screen existed gives way.
    if (TheOwnedDlg()) ReleaseMageDlg();
    // An earlier announced window is replaced but not deleted, as it is not owned here. When it
    // withdraws later, the comparison in WithdrawMageDlg leaves the new one in place.
    TheMageDlg() = dlg;
    Serve(dlg);
}

void WithdrawMageDlg(CMageDlg* dlg) {
    if (!dlg || TheMageDlg() != dlg) return;
    TheMageDlg() = nullptr;
    // The services may have been handed to another object meanwhile; they are cleared only if they
    // are still this one.
    if (&GetDuelServices() == dlg) SetDuelServices(nullptr);
}

CMageDlg::CMageDlg() = default;

// Clears the services but not the shared pointer, so an announced window has to be withdrawn
// before it is destroyed.
CMageDlg::~CMageDlg() {
    StopExchange();
    DestroyDuel();
    if (&GetDuelServices() == this) SetDuelServices(nullptr);
}

// ---- Set-up ----

void CMageDlg::CreatePlayers() {
    // Assigning deletes the players of an earlier duel without the ordered clearing of
    // DestroyDuel, which therefore has to run first.
    m_firstSeat = std::make_unique<CPlayer>(1);
    m_secondSeat = std::make_unique<CPlayer>(0);
    m_neutral = std::make_unique<CPlayer>(0);
}

void CMageDlg::CreateBoard() {
    // The old grid goes before the new one is built; a plain assignment would let both exist for a
    // moment.
    m_grid.reset();
    m_grid = std::make_unique<CSquareGrid>();
}

// Can run on a half-built duel or twice in a row, since players and panels are tested for null and
// the lists may be empty.
void CMageDlg::DestroyDuel() {
    StopExchange();
    // No card's game logic runs while the duel's objects go.
    m_ending = 1;
    CSpellList::DeleteChain(m_castList);
    m_castList = nullptr;
    m_badOrders.clear();
    m_recruitOrders.clear();
    m_castTimes.clear();
    m_openPanel = nullptr;
    // The bars take their creatures off and forget the squares before the board goes.
    if (m_creaturePanels) m_creaturePanels->ForgetBoard();
    CPlayer* players[] = {m_firstSeat.get(), m_secondSeat.get(), m_neutral.get()};
    // Each kind is cleared for all three players before the next kind begins. One loop per player
    // would remove a player's groups while spells of the others could still refer to them.
    for (CPlayer* player : players) {
        if (player) player->ClearSpells();
    }
    for (CPlayer* player : players) {
        if (player) player->ClearGroups();
    }
    for (CPlayer* player : players) {
        if (player) player->ClearFactories();
    }
    // Game-wide spells go with their duel.
    m_globalSpells.ClearPendingSpells();
    // Detaching changes the list, so the head is read afresh each time. A node without a spell
    // ends the loop, because nothing could be detached and the head would stay the same for ever.
    while (CSpellList* head = m_globalSpells.GetAttachedHead()) {
        CSpell* spell = head->GetSpell();
        if (!spell) break;
        m_globalSpells.DetachSpell(spell);
    }
    // The grid goes before the players because structures on its squares are given a player as
    // owner.
    m_grid.reset();
    m_firstSeat.reset();
    m_secondSeat.reset();
    m_neutral.reset();
    m_localChange = 0;
    m_remoteChange = 0;
    m_spellsReady = 0;
    m_movesReady = 0;
    m_gameEnded = 0;
    m_resolving = 0;
    m_endTurnAllowed = 1;
    m_sentResult = 0;
    m_turn = 0;
    // Cleared last: RecheckAttachedSpells returns at once while it is set, which keeps spell
    // checks off objects that are being removed.
    m_ending = 0;
}

void CMageDlg::SetEdgePlayer(CPlayer* player) {
    // One flag serves both seats: 1 means the local player has the edge, 0 the remote one. The
    // null test matters before the players exist, when a null argument would equal a null local
    // player.
    m_localHasEdge = player && player == GetLocalPlayer() ? 1 : 0;
    EdgeChanged();
}

void CMageDlg::SetSpellHelp(int id, std::string text) {
    if (!IsCardIdInTable(id)) return;
    // The table gets its full size with the first valid id, so later calls can index it directly.
    // GetSpellHelp has to allow for it still being empty.
    if (m_spellHelp.empty()) m_spellHelp.resize(kCardIdCount);
    m_spellHelp[static_cast<std::size_t>(id)] = std::move(text);
}

const std::string& CMageDlg::GetSpellHelp(int id) const {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string none;
    if (!IsCardIdInTable(id) || m_spellHelp.empty()) return none;
    return m_spellHelp[static_cast<std::size_t>(id)];
}

// ---- Seats and the edge ----

CPlayer* CMageDlg::GetLocalPlayer() {
    return m_localIsFirstSeat ? m_firstSeat.get() : m_secondSeat.get();
}

CPlayer* CMageDlg::GetRemotePlayer() {
    return m_localIsFirstSeat ? m_secondSeat.get() : m_firstSeat.get();
}

CPlayer* CMageDlg::GetPlayerByEdge(bool hasEdge) {
    // Compares the wanted edge with the local one. With m_localHasEdge 1, true gives the local
    // player and false the remote; with 0, false gives the local player and true the remote.
    return hasEdge == (m_localHasEdge != 0) ? GetLocalPlayer() : GetRemotePlayer();
}

// The totals are kept apart by side and add up, negative deltas included, until
// ResetStructureChanges or DestroyDuel sets them to 0.
void CMageDlg::CountStructureChange(int delta, bool isLocal) {
    (isLocal ? m_localChange : m_remoteChange) += delta;
}

void CMageDlg::ResetStructureChanges() {
    m_localChange = 0;
    m_remoteChange = 0;
}

void CMageDlg::PlaceTown(CSquare* square, CPlayer* owner) {
    if (!square) return;
    // A town without an owner goes to the neutral player, so CreatePlayers must have run before.
    square->AddStructure(kStructureTown, owner ? owner : m_neutral.get());
    RedrawSquare(square);
}

// ---- The board's objects ----

CSpellList* CMageDlg::GetActiveSpells(CPlayer* player) {
    return player ? player->GetActiveSpells() : nullptr;
}

void CMageDlg::MarkSpellRemoved(CPlayer* player, CSpell* spell) {
    if (player) player->MarkSpellRemoved(spell);
}

std::vector<CSpellHost*> CMageDlg::GetPlayerGroups(CPlayer* player) {
    std::vector<CSpellHost*> out;
    if (!player) return out;
    CPieceServices& pieces = GetPieceServices();
    for (CGroup* group : player->GetGroups()) {
        // A group without a host is left out, so the result can be shorter than the player's own
        // list. GetGroupMembers treats creatures the same way.
        if (CSpellHost* host = pieces.GroupHost(group)) out.push_back(host);
    }
    return out;
}

std::vector<CSpellHost*> CMageDlg::GetGroupMembers(CSpellHost* group) {
    std::vector<CSpellHost*> out;
    if (!group || !group->AsGroup()) return out;
    CPieceServices& pieces = GetPieceServices();
    for (CCreature* member : pieces.GetMembers(group->AsGroup())) {
        if (CSpellHost* host = pieces.CreatureHost(member)) out.push_back(host);
    }
    return out;
}

CSpellHost* CMageDlg::GetCreatureGroup(CSpellHost* creature) {
    if (!creature || !creature->AsCreature()) return nullptr;
    CPieceServices& pieces = GetPieceServices();
    CGroup* group = pieces.GetCreatureGroup(creature->AsCreature());
    return group ? pieces.GroupHost(group) : nullptr;
}

CSpellHost* CMageDlg::GetFirstGroup(CSpellHost* square) {
    CSquare* at = square ? square->AsSquare() : nullptr;
    if (!at || !at->GetGroup()) return nullptr;
    return GetPieceServices().GroupHost(at->GetGroup());
}

bool CMageDlg::HasStructure(CSpellHost* square) {
    CSquare* at = square ? square->AsSquare() : nullptr;
    return at && at->HasStructureObject();
}

// ---- Spells that code makes ----

int CMageDlg::CastHelperSpell(CSpell* creator, CSpell* spell, bool allowOccupied,
                              bool allowStructure, bool shown, bool animate) {
    // Returns 1 when the spell was cast. An early refusal returns 0 and does not discard the
    // spell, which stays with the caller; the member loop below relies on this when it discards
    // refused copies itself.
    if (!spell) return 0;
    const std::int32_t kind = spell->GetTargetKind();
    // The helper appears under its creator's card: name and description are taken only where
    // empty, the picture in every case. Terrain spells keep their own.
    if (creator && creator != spell && kind != kTargetTerrain) {
        if (spell->GetName().empty()) spell->SetName(creator->GetName());
        if (spell->GetDescription().empty()) {
            spell->SetDescription(creator->GetDescription().empty()
                                      ? GetSpellHelp(creator->GetId())
                                      : creator->GetDescription());
        }
        // A picture id of -1 stands for the card's own id: a creator with id 12 and picture -1
        // gives 12, one with picture 30 gives 30.
        spell->SetPictureId(creator->GetPictureId() == -1 ? creator->GetId()
                                                          : creator->GetPictureId());
    }
    const std::string name = spell->GetName();
    QM_Misc::Log(name + " -- add as helper to target", 7);
    // Logs and yields 0, so a branch can refuse in one return. The letters a to d in the texts
    // tell which branch refused.
    auto refuse = [&name](const char* why) {
        QM_Misc::Log(name + why, 7);
        return 0;
    };

    CPieceServices& pieces = GetPieceServices();
    auto* groupSpell = dynamic_cast<CGroupSpell*>(spell);
    // A group spell passes through this method at two levels: first the card, then one marked copy
    // per member. The mark sends the copy to the single-creature branch; without it the copy would
    // be split up again without end.
    const bool memberCopy = groupSpell && groupSpell->IsMemberCopy();
    CSpellHost* host = nullptr;
    CSquare* square = spell->GetTargetSquare();

    if (IsSquareTargetKind(kind)) {
        if (!square) return refuse(" -- not executing a");
        // Each branch drops the target's pending spells before it asks whether the spell is
        // allowed, so the check does not meet leftovers.
        square->ClearPendingSpells();
        if (!square->IsValidTarget(true, spell, allowOccupied, allowStructure)) {
            return refuse(" -- not executing a");
        }
        if (kind == kTargetTerrain) {
            // Started while the square still has its terrain, which the next step removes.
            square->StartTerrainAnimation(animate);
            square->RemoveTerrain();
        }
        square->CastSpellHere(spell);
        host = square;
    } else if (IsMinionTargetKind(kind) || (IsGroupTargetKind(kind) && memberCopy)) {
        CCreature* creature = spell->GetTarget();
        CSpellHost* creatureHost = spell->GetTargetHost();
        if (!creature || !creatureHost) return refuse(" -- not executing b");
        creatureHost->ClearPendingSpells();
        if (!pieces.CanReceiveSpell(creature, true, spell, true)) {
            return refuse(" -- not executing b");
        }
        if (!pieces.IsAlive(creature)) return refuse(" -- target is dead");
        pieces.AttachSpell(creature, spell);
        host = creatureHost;
    } else if (IsGroupTargetKind(kind)) {
        CGroup* group = square ? square->GetGroup() : nullptr;
        if (!group) return 0;
        // A list of its own, because casting on one member can change the group while the loop
        // runs.
        const std::vector<CCreature*> members = pieces.GetMembers(group);
        for (CCreature* member : members) {
            if (CSpellHost* memberHost = pieces.CreatureHost(member)) {
                memberHost->ClearPendingSpells();
            }
        }
        if (!pieces.CanBeTargeted(group, true, spell, 1)) return refuse(" -- not executing c");
        // One copy per member that takes it; the card counts as shown once one did.
        for (CCreature* member : members) {
            CSpell* copy = spell->Clone();
            if (!copy) continue;
            // Filled in before the checks and the nested call, which reads these fields. That call
            // also takes its creature from GetTarget, so by then the copy must have the member as
            // its target.
            copy->SetTargetSquare(square);
            copy->SetDescription(spell->GetDescription());
            copy->SetName(spell->GetName());
            copy->SetPictureId(spell->GetPictureId() == -1 ? spell->GetId()
                                                           : spell->GetPictureId());
            copy->SetVisible(spell->IsVisible());
            if (!pieces.CanReceiveSpell(member, true, copy, true)) {
                DiscardSpell(copy);
                continue;
            }
            if (auto* groupCopy = dynamic_cast<CGroupSpell*>(copy)) groupCopy->SetMemberCopy(true);
            if (!CastHelperSpell(creator, copy, allowOccupied, allowStructure, shown, true)) {
                DiscardSpell(copy);
                continue;
            }
            shown = true;
            // Stops at the first member that takes the spell, not the first one tried. If the
            // first of three refuses, the second gets it and the third is not asked.
            if (groupSpell && groupSpell->IsOneMember()) break;
        }
        // The card itself is never attached; each accepted copy has gone through FinishCast in its
        // own nested call. Member effects are applied once, after the last copy.
        spell->RemoveFromPlay();
        pieces.ApplyMemberEffects(group);
        return shown ? 1 : 0;
    } else if (kind == kTargetGlobal) {
        m_globalSpells.ClearPendingSpells();
        if (!m_globalSpells.CanAddSpell(true, spell)) return refuse(" -- not executing d");
        m_globalSpells.AddSpell(spell);
        host = &m_globalSpells;
    }

    // Group cards have returned by now. For a target kind that no branch handles, the host is
    // still null here.
    FinishCast(spell, host, square, " -- execute helper spell");
    return 1;
}

void CMageDlg::RecheckAttachedSpells(CSpellHost* host, CSpell* spell, int targetKind) {
    if (!host || m_ending) return;
    // A targetKind of -1 means the kind of the given spell. Without a spell it stays -1, and the
    // test below then looks at CheckTarget alone.
    const int kind = targetKind == -1 && spell ? spell->GetTargetKind() : targetKind;
    auto passes = [](RuleAnswer answer) { return RulePasses(answer); };
    CSpell::RemoveSpellsThatFail(host, spell, [kind, passes](CSpell& other) {
        CSpellHost* otherSquare = other.GetTargetSquareHost();
        // For square and group kinds the target square must pass too; a spell without one skips
        // that part.
        if (kind >= 0 && IsSquareTargetKind(kind)) {
            return passes(other.CheckTarget()) && (!otherSquare || passes(other.CheckTargetSquare(otherSquare)));
        }
        if (kind >= 0 && IsGroupTargetKind(kind)) {
            return passes(other.CheckTarget()) &&
                   (!otherSquare || passes(other.CheckTargetSquare(otherSquare))) && passes(other.CheckTarget());
        }
        return passes(other.CheckTarget());
    });
}

// ---- The creature bar and the combat panel ----

void CMageDlg::RefreshCreatureBar(CSpellHost* square) {
    // A host that is not a square can turn into a null square here, which the panels then receive.
    if (m_creaturePanels && square) m_creaturePanels->RefreshCreatureBar(square->AsSquare());
}

void CMageDlg::RedrawCreature(CSpellHost* creature) {
    if (m_creaturePanels && creature) m_creaturePanels->RedrawCreature(creature->AsCreature());
}

void CMageDlg::DropCreatureOutline(CSpellHost* creature) {
    if (m_creaturePanels && creature) m_creaturePanels->DropCreatureOutline(creature->AsCreature());
}

void CMageDlg::SpellLeftPlay(CSpell* spell) {
    if (m_creaturePanels) m_creaturePanels->SpellLeftPlay(spell);
}

bool CMageDlg::CreatureBarShows(CSquare* square) {
    // Without panels the answer is false, as if the bar showed another square.
    return m_creaturePanels && m_creaturePanels->CreatureBarShows(square);
}

void CMageDlg::HideCreatureBarGroup(CSquare* square) {
    if (m_creaturePanels) m_creaturePanels->HideCreatureBarGroup(square);
}

void CMageDlg::ShowSquareOnBar(CSquare* square) {
    // Passes a null square on, unlike RefreshCreatureBar, so the panels can be told that nothing
    // is selected.
    if (m_creaturePanels) m_creaturePanels->ShowSquareOnBar(square);
}
