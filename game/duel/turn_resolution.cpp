// The resolution of a turn: the cards cast during it, both sides' spells in one merged list,
// the moves, bounces and battles, and the start of the next turn. Both computers run these
// steps on the same data in the same order; every loop whose order both share runs over the
// edge player first or over canonical coordinates.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "common/log.h"
#include "game/duel/creature_panels.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/battle.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/piece_view.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"
#include "platform/core/event_loop.h"

namespace {

// How long the resolution waits for a side panel to close before it goes on without it.
constexpr int kPanelCloseWaitMs = 2000;

// The square as this computer's board shows it (its local view).
std::string SquareText(CSquare* square) {
    return "[square = (" + std::to_string(square->GetX()) + "," + std::to_string(square->GetY()) + ")]";
}

// True just for the clone that Execute makes for one member of a group. Execute sends such a copy
// down the single-creature branch, though its target kind is still a group kind.
bool IsMemberCopy(CSpell* spell) {
    auto* group = dynamic_cast<CGroupSpell*>(spell);
    return group && group->IsMemberCopy();
}

}  // namespace

// ---- Casting during the turn ----

int CMageDlg::CastSpell(CSpell* spell) {
    // Nothing takes effect here: a card that passes its rules and is paid for joins m_castList and
    // waits for ResolveSpells. The result is 1 when the card was queued, and 0 for a null card, a
    // failed rule, a missing owner or a refused payment.
    if (!spell) return 0;
    CSquare* square = spell->GetTargetSquare();
    std::string text = "Casting " + spell->GetName();
    if (square) text += SquareText(square);
    QM_Misc::Log(text + ": checking spell requirements", 5);
    if (!RulePasses(spell->CheckTarget()) ||
        (square && !RulePasses(spell->CheckTargetSquare(square)))) {
        QM_Misc::Log(text + ": failed to meet spell requirements", 6);
        return 0;
    }
    QM_Misc::Log(text + ": owner playing card", 5);
    CPlayer* owner = spell->GetOwner();
    // Payment follows the rule checks, so a card that fails them costs its owner nothing.
    if (!owner || !owner->PayFor(spell)) return 0;

    // Only the local player's cards leave pending marks on their targets. Execute clears a
    // target's marks before it tests the card, so a refused card leaves none behind.
    if (owner == GetLocalPlayer()) {
        MarkCardCast(spell);
        const std::int32_t kind = spell->GetTargetKind();
        CPieceServices& pieces = GetPieceServices();
        if (IsSquareTargetKind(kind)) {
            if (square) square->AddPendingSpell(spell);
        } else if (IsMinionTargetKind(kind)) {
            if (CSpellHost* target = spell->GetTargetHost()) target->AddPendingSpell(spell);
        } else if (IsGroupTargetKind(kind)) {
            // A group has no pending list of its own here, so the card is marked on each member
            // that has a spell host.
            if (CGroup* group = square ? square->GetGroup() : nullptr) {
                for (CCreature* member : pieces.GetMembers(group)) {
                    if (CSpellHost* host = pieces.CreatureHost(member)) host->AddPendingSpell(spell);
                }
            }
        } else if (kind == kTargetGlobal) {
            m_globalSpells.AddPendingSpell(spell);
        }
    }
    if (!m_castList) {
        m_castList = new CSpellList(spell);
    } else {
        m_castList->Append(spell);
    }
    // A time source, when one is set, replaces the clock. GetCastTime looks the time up by the
    // spell's pointer, so an entry has to go when its spell leaves the list.
    m_castTimes.emplace_back(spell, m_castTimeSource ? m_castTimeSource()
                                                     : static_cast<int>(std::time(nullptr)));
    return 1;
}

int CMageDlg::GetCastTime(const CSpell* spell) const {
    for (const auto& [cast, time] : m_castTimes) {
        if (cast == spell) return time;
    }
    // 0 stands for a spell without an entry, for instance after RemoveFromCastList or SetCastList.
    return 0;
}

void CMageDlg::RemoveFromCastList(CSpell* spell) {
    std::erase_if(m_castTimes, [spell](const auto& entry) { return entry.first == spell; });
    // The spell may sit in the head node, so the head that RemoveSpell returns is stored back.
    if (m_castList && spell) m_castList = m_castList->RemoveSpell(spell, m_castList);
}

// Rebuilds a spell from the plain numbers of an order. Only a failed CreateSpell gives null. An
// order that doesn't fit the board still returns its spell, noted in m_badOrders, so that it keeps
// its place in the list and Execute refuses it there.
CSpell* CMageDlg::MakeOrderedSpell(int id, CPlayer* owner, int targetKind, int cx, int cy,
                                   int memberIndex, int castTime) {
    CSpell* spell = GetPieceServices().CreateSpell(id, owner);
    if (!spell) return nullptr;
    spell->SetSeed(castTime);
    const std::int32_t kind = spell->GetTargetKind();
    auto bad = [&](const std::string& why) {
        QM_Misc::Log("****GLITCH: spell order for card " + std::to_string(id) + ": " + why, 2);
        m_badOrders.push_back(spell);
        return spell;
    };
    if (targetKind != kind) return bad("target kind " + std::to_string(targetKind));
    // A global spell needs neither square nor member, so the coordinates are ignored.
    if (kind == kTargetGlobal) return spell;
    CSquare* square = m_grid && CSquareGrid::IsBoardCell(cx, cy)
                          ? m_grid->GetCanonicalSquare(cx, cy)
                          : nullptr;
    if (!square) return bad("square off the board");
    spell->SetTargetSquare(square);
    if (IsMinionTargetKind(kind)) {
        CPieceServices& pieces = GetPieceServices();
        CGroup* group = square->GetGroup();
        const std::vector<CCreature*> members =
            group ? pieces.GetMembers(group) : std::vector<CCreature*>{};
        // The index counts in GetMembers order, so that order must be the same where the order was
        // written and where it is read. With three members 0 to 2 are valid, while -1 and 3 make a
        // bad order; without a group no index is valid.
        if (memberIndex < 0 || memberIndex >= static_cast<int>(members.size())) {
            return bad("no member " + std::to_string(memberIndex));
        }
        spell->SetTarget(pieces.CreatureHost(members[static_cast<std::size_t>(memberIndex)]));
    }
    return spell;
}

void CMageDlg::SetCastList(CSpellList* list) {
    m_castTimes.clear();
    if (m_castList) {
        // The hand is cleared of the old list's cards while the chain still exists, because
        // DeleteChain frees it straight afterwards.
        if (CPlayer* local = GetLocalPlayer()) local->RemoveFromHand(m_castList);
        CSpellList::DeleteChain(m_castList);
    }
    m_castList = list;
}

// ---- Resolution ----

void CMageDlg::DoSpellsAndMoves(bool spellsReady, bool movesReady) {
    // Each flag stays set until the resolution has run, so the two parts may arrive in either
    // order. A call with (true, false) returns early, and a later one with (false, true) starts
    // the resolution.
    if (spellsReady) m_spellsReady = 1;
    if (movesReady) m_movesReady = 1;
    if (!m_spellsReady || !m_movesReady) return;
    // Together these two lock the turn: QueueRecruitOrder refuses orders until DoCommencement sets
    // both back.
    m_resolving = 1;
    m_endTurnAllowed = 0;
    QM_Misc::Log("Spells & Moves Ignore left click", 6);
    // The recruits of this turn were exchanged with the orders.
    ClearRecruitOrders();
    // The board's side panel and the information panel close before anything resolves.
    if (m_openPanel) {
        CloseStructurePanel(kPanelCloseWaitMs);
    } else {
        CloseSidePanels();
    }

    // The list is detached before anything executes, so m_castList is empty during the resolution.
    // From here on the chain belongs to this call, which hands it to ResolveSpells or deletes it
    // itself.
    CSpellList* list = m_castList;
    m_castList = nullptr;
    if (!Stopped()) {
        ResolveSpells(list);
        // The creature bar shows its square's group as the spells left it.
        if (!Stopped() && m_creaturePanels) {
            if (CSquare* shown = m_creaturePanels->GetBar().GetShownSquare()) ShowSquareOnBar(shown);
        }
    } else {
        CSpellList::DeleteChain(list);
    }
    // Asked again because a spell may have stopped the duel. When all goes through, DoMoves ends
    // in DoCommencement, which unlocks the turn; after a stop the block below clears m_resolving
    // instead.
    if (!Stopped()) DoMoves();
    m_spellsReady = 0;
    m_movesReady = 0;
    if (Stopped()) {
        QM_Misc::Log("Exit stop Ignore left click", 6);
        m_resolving = 0;
        ResolutionStopped();
    }
}

void CMageDlg::ResolveSpells(CSpellList* list) {
    RemovePendingDiscard();
    // The counts keep each spell while the list goes; a spell no host took goes with them.
    std::vector<CSpellRef> spells;
    // Marked nodes are passed over, so their spells are never executed.
    for (CSpellList* n = list; n; n = n->GetNext()) {
        if (!n->IsMarked() && n->GetSpell()) spells.emplace_back(n->GetSpell());
    }
    CSpellList::DeleteChain(list);
    for (CSpellRef& ref : spells) {
        // After a stop the spells not yet executed are let go when the vector is destroyed.
        if (Stopped()) break;
        ExecuteSpell(ref.Get(), false);
        ref.Release();
    }
    // Execute erases the entries it meets. The rest, left by a stop, must go too: these are bare
    // pointers, and a later spell at the same address would be taken for a bad order.
    m_badOrders.clear();
    if (Stopped()) return;
    for (CPlayer* player : {GetPlayerByEdge(true), GetPlayerByEdge(false), GetNeutralPlayer()}) {
        if (player) player->TakeOverGroups();
    }
}

int CMageDlg::ExecuteSpell(CSpell* spell, bool shown) { return Execute(spell, shown, false); }

// Returns 1 when the target took the card and 0 when it was refused. shown means the card has
// already been displayed and must not appear again. quiet hides refusals only; the group branch
// sets it for its copies, so that a card refused by every member is displayed as refused once, not
// once per member.
int CMageDlg::Execute(CSpell* spell, bool shown, bool quiet) {
    if (!spell) return 0;
    // Holds the spell for the whole call, since FinishCast or the group branch may take it out of
    // play while it is still being used.
    const CSpellRef keep = CSpellRef::WhileHeld(spell);
    const std::string name = spell->GetName();
    QM_Misc::Log(name + " -- add to target", 7);
    const bool mine = spell->GetOwner() == GetLocalPlayer();
    auto refuse = [&](const char* why) {
        if (why) QM_Misc::Log(name + why, 7);
        if (!shown && !quiet) ShowResolvedCard(spell, mine, true);
        return 0;
    };
    const auto badOrder = std::find(m_badOrders.begin(), m_badOrders.end(), spell);
    if (badOrder != m_badOrders.end()) {
        m_badOrders.erase(badOrder);
        return refuse(" -- not executing");
    }

    CPieceServices& pieces = GetPieceServices();
    const std::int32_t kind = spell->GetTargetKind();
    CSquare* square = spell->GetTargetSquare();
    CSpellHost* host = nullptr;
    if (IsSquareTargetKind(kind)) {
        if (!square || !square->IsOnBoard()) return refuse(" -- not executing a");
        // The marks go before the validity test, so they vanish even if the square refuses the
        // card.
        square->ClearPendingSpells();
        if (!square->IsValidTarget(false, spell, false, false)) {
            return refuse(" -- not executing a");
        }
        // The old terrain has to leave before the card is put on the square, and its animation is
        // started while it is still there.
        if (kind == kTargetTerrain) {
            square->StartTerrainAnimation(true);
            square->RemoveTerrain();
        }
        if (!square->CastSpellHere(spell)) return refuse(" -- not executing a");
        host = square;
    } else if (IsMinionTargetKind(kind) || (IsGroupTargetKind(kind) && IsMemberCopy(spell))) {
        CCreature* creature = spell->GetTarget();
        CSpellHost* creatureHost = spell->GetTargetHost();
        if (!creature || !creatureHost) return refuse(" -- not executing b");
        creatureHost->ClearPendingSpells();
        // A target that died earlier in the resolution refuses the card like any other
        // refusal: both players see it squandered.
        if (!pieces.IsAlive(creature)) return refuse(" -- target is dead");
        if (!pieces.CanReceiveSpell(creature, false, spell, false)) {
            return refuse(" -- not executing b");
        }
        pieces.AttachSpell(creature, spell);
        // AttachSpell's outcome is read from the creature's own list: if the spell isn't in it,
        // the creature didn't take the card.
        CSpellList* attached = creatureHost->GetAttachedHead();
        if (!attached || !attached->Contains(spell)) return refuse(" -- not executing b");
        host = creatureHost;
    } else if (IsGroupTargetKind(kind)) {
        CGroup* group = square ? square->GetGroup() : nullptr;
        if (!group) return refuse(nullptr);
        // The members are copied into a list of their own, so the loop below doesn't walk the
        // group itself while the copies take effect on it.
        const std::vector<CCreature*> members = pieces.GetMembers(group);
        for (CCreature* member : members) {
            if (CSpellHost* memberHost = pieces.CreatureHost(member)) {
                memberHost->ClearPendingSpells();
            }
        }
        if (!pieces.CanBeTargeted(group, false, spell, 0)) return refuse(" -- not executing c");
        auto* groupSpell = dynamic_cast<CGroupSpell*>(spell);
        bool taken = false;
        for (CCreature* member : members) {
            // Each member gets its own clone, and Execute calls itself for it. The member copy
            // flag, set before that call, is what keeps the clone from entering this branch again.
            CSpell* copy = spell->Clone();
            if (!copy) continue;
            copy->SetTargetSquare(square);
            if (!pieces.CanReceiveSpell(member, false, copy, false)) {
                DiscardSpell(copy);
                continue;
            }
            if (auto* groupCopy = dynamic_cast<CGroupSpell*>(copy)) groupCopy->SetMemberCopy(true);
            if (!Execute(copy, shown, true)) {
                DiscardSpell(copy);
                continue;
            }
            taken = true;
            // The first copy taken displays the card and the later ones stay silent. If A refuses
            // and B and C accept, A's refusal is hidden, B's copy shows the card and C's shows
            // nothing.
            shown = true;
            if (groupSpell && groupSpell->IsOneMember()) break;
        }
        // The group card itself leaves play whether or not anyone took it; the copies carry the
        // effect. It also skips FinishCast, which has already run for each accepted copy.
        spell->RemoveFromPlay();
        pieces.ApplyMemberEffects(group);
        // A card that no member took is refused as a whole.
        if (!taken) return refuse(" -- not executing c");
        return 1;
    } else if (kind == kTargetGlobal) {
        m_globalSpells.ClearPendingSpells();
        if (!m_globalSpells.CanAddSpell(false, spell)) return refuse(" -- not executing d");
        m_globalSpells.AddSpell(spell);
        host = &m_globalSpells;
    }

    // The card is displayed before FinishCast, so the players see it before its effects happen.
    if (!shown) ShowResolvedCard(spell, mine, false);
    FinishCast(spell, host, square, " -- execute spell");
    return 1;
}

void CMageDlg::FinishCast(CSpell* spell, CSpellHost* host, CSquare* square,
                          const char* logText) {
    if (CPlayer* owner = spell->GetOwner()) owner->AddActiveSpell(spell);
    QM_Misc::Log(spell->GetName() + logText, 5);
    spell->Cast();
    spell->SetCast(true);
    const std::int32_t kind = spell->GetTargetKind();
    if ((kind == kTargetSquare || kind == kTargetStructure) && square) RedrawSquare(square);
    // Summonings and manifestations leave play as soon as they are cast. Any other kind stays, and
    // the spells attached to its host are checked again because the new one may affect them.
    switch (spell->GetKind()) {
        case kKindSummoning:
            // The host hears of the cast before the spell is removed from play.
            if (host) host->QueryA3(kCodeSpellCast, host);
            spell->RemoveFromPlay();
            break;
        case kKindManifestation:
            spell->RemoveFromPlay();
            break;
        default:
            RecheckAttachedSpells(host, spell, -1);
            break;
    }
}

// ---- Moves and battles ----

void CMageDlg::DoMoves() {
    // The selected square's mark is taken off during the moves and put back after the battles.
    if (CSquare* selected = GetSelectedSquare()) selected->SetMoveTarget(false);
    CPlayer* edge = GetPlayerByEdge(true);
    CPlayer* other = GetPlayerByEdge(false);
    CPlayer* neutral = GetNeutralPlayer();
    if (!edge || !other) return;
    edge->BroadcastHook(kCodeBeforeMoves);
    other->BroadcastHook(kCodeBeforeMoves);
    if (Stopped()) return;

    struct Pass {
        const char* log;
        CPlayer* player;
        bool post;
    };
    // Both players finish their first moves before either continues, so the order is edge, other,
    // edge, other. Bounces are settled after each pass, before the next player's groups move. Both
    // computers must keep this order, or their boards drift apart.
    const Pass passes[] = {{"Edge Player Moves", edge, false},
                           {"Non-Edge Player Moves", other, false},
                           {"Edge Player PostMoves", edge, true},
                           {"Non-Edge Player PostMoves", other, true}};
    for (const Pass& pass : passes) {
        QM_Misc::Log(pass.log, 6);
        if (pass.post) {
            pass.player->ContinueMoves();
        } else {
            pass.player->CalculateMovement();
        }
        if (Stopped()) return;
        pass.player->DoBounces();
        if (Stopped()) return;
    }

    edge->RefreshGroups();
    other->RefreshGroups();
    edge->ClearMovingGroups();
    other->ClearMovingGroups();
    edge->BroadcastHook(kCodeAfterMoves);
    other->BroadcastHook(kCodeAfterMoves);
    if (Stopped()) return;

    bool fought = edge->ResolveCombat(true);
    if (Stopped()) return;
    // The call stands before fought on purpose: with the operands swapped, a battle of the edge
    // player would short-circuit the expression and skip the other player's combat.
    fought = other->ResolveCombat(false) || fought;
    if (Stopped()) return;

    for (CPlayer* player : {neutral, edge, other}) {
        if (player) player->RemoveMarkedSpells();
    }
    // A second loop, so that the marked spells of all three players are gone before anyone's
    // holders are cleared.
    for (CPlayer* player : {neutral, edge, other}) {
        if (player) player->ClearCreatureHolders();
    }
    if (CSquare* selected = GetSelectedSquare()) {
        selected->SetMoveTarget(true);
        if (fought) ShowSquareOnBar(selected);
    }
    DoCommencement();
}

void CMageDlg::ShowCombatPanels(CGroup* group, CGroup* partner) {
    // The former value is put back instead of 0, so a battle started inside another doesn't end
    // the outer one's panel state.
    const std::int32_t outer = m_combatPanel;
    m_combatPanel = 1;
    CBattle::Fight(group, partner);
    m_combatPanel = outer;
}

// ---- The start of a turn ----

void CMageDlg::DoCommencement() {
    GetPieceView().ResetAnimations();
    RepaintNow();

    auto taken = [](CPlayer* player) {
        // A player without a castle doesn't count as taken.
        CStructure* castle = player ? player->GetCastle() : nullptr;
        return castle && castle->IsOccupiedByEnemy();
    };
    // Both castles are examined before any message goes out, because losing both in one turn is a
    // draw and not a defeat. Sending a result doesn't leave the method: the turn start below still
    // runs.
    const bool localTaken = taken(GetLocalPlayer());
    const bool remoteTaken = taken(GetRemotePlayer());
    if (localTaken && remoteTaken) {
        SendDraw();
    } else if (localTaken) {
        SendDefeat();
    } else if (remoteTaken) {
        SendVictory();
    }

    CPlayer* edge = GetPlayerByEdge(true);
    CPlayer* other = GetPlayerByEdge(false);
    CPlayer* neutral = GetNeutralPlayer();
    // Each step is finished for both players before the next begins: income, then the turn start
    // hooks, then the hands. A hook therefore sees the income already collected and the hands not
    // yet refilled.
    for (CPlayer* player : {edge, other}) {
        if (player) player->CollectIncome();
    }
    for (CPlayer* player : {neutral, edge, other}) {
        if (player) player->BroadcastHook(kCodeTurnStart);
    }
    for (CPlayer* player : {edge, other}) {
        if (player) player->RefillHand();
    }
    UpdateManaDisplay();

    // Canonical order: a structure's update may capture a town, whose cards answer.
    if (m_grid) {
        // The squares are gathered first, so that an update which changes structures doesn't
        // disturb the walk over the grid. The second test below covers a structure that an earlier
        // update removed.
        std::vector<CSquare*> squares;
        m_grid->ForEachCanonical([&squares](CSquare* square, int, int) {
            if (square->HasStructureObject()) squares.push_back(square);
        });
        for (CSquare* square : squares) {
            if (square->HasStructureObject()) square->GetStructure()->UpdateRecruits();
        }
    }

    // The edge passes to the side with the greater change, and a tie leaves it where it is. With
    // local 3 and remote 1 the local player gets it unless he already has it. This comes after the
    // loops above, so the whole turn start runs under the old edge.
    if (m_localChange > m_remoteChange && !m_localHasEdge) {
        SetEdgePlayer(GetLocalPlayer());
    } else if (m_remoteChange > m_localChange && m_localHasEdge) {
        SetEdgePlayer(GetRemotePlayer());
    }
    m_localChange = 0;
    m_remoteChange = 0;

    // The turn is counted and unlocked before TurnStarted, which can therefore already accept
    // recruit orders.
    ++m_turn;
    m_endTurnAllowed = 1;
    m_resolving = 0;
    QM_Misc::Log("DoCommencement stop ignoring left click", 6);
    TurnStarted();
}

void CMageDlg::SendVictory() {
    QM_Misc::Log("Sending Victory Message", 5);
    m_sentResult = 40;
    SendResult(40);
}

void CMageDlg::SendDefeat() {
    QM_Misc::Log("Sending Defeat Message", 5);
    m_sentResult = 41;
    SendResult(41);
}

void CMageDlg::SendDraw() {
    QM_Misc::Log("Sending Draw Message", 5);
    m_sentResult = 43;
    SendResult(43);
}

// ---- Checksum ----

std::int32_t CMageDlg::ComputeChecksum() {
    if (!m_grid) return 0;
    CPieceServices& pieces = GetPieceServices();
    // Unsigned, so that the wrap-around is defined; the wire carries the same 32 bits.
    std::uint32_t sum = 0;
    auto add = [&sum](std::int64_t value) { sum += static_cast<std::uint32_t>(value); };
    m_grid->ForEachCanonical([&](CSquare* square, int cx, int cy) {
        // The weight ties a spell to its square, so the same spell on another square usually
        // changes the sum. At cx 2 and cy 3 it is 9 * 8 = 72, and a spell with id 50 adds 122.
        // Canonical coordinates are needed because each computer has its own local view.
        const std::int64_t w = static_cast<std::int64_t>(11 - cx) * (11 - cy);
        for (CSpellList* n = square->GetAttachedSpells(); n; n = n->Next(true)) {
            if (CSpell* spell = n->GetSpell()) add(static_cast<std::int64_t>(spell->GetId()) + w);
        }
        CGroup* group = square->GetGroup();
        if (!group) return;
        for (CCreature* member : pieces.GetMembers(group)) {
            // The hit points as GetHitPoints reports them, without its write.
            add(std::min(member->GetRawValues().hitPoints, member->GetMaxHitPoints()));
            // A creature's spells are weighted by its place in the group, so the members must be
            // in the same order on both computers.
            const int index = member->GetGroupIndex();
            for (CSpellList* n = member->GetAttachedSpells(); n; n = n->Next(true)) {
                if (CSpell* spell = n->GetSpell()) {
                    add(static_cast<std::int64_t>(spell->GetId()) + index);
                }
            }
        }
    });
    return static_cast<std::int32_t>(sum);
}

bool CMageDlg::QueueRecruitOrder(CStructure* structure, int profession, int nation) {
    CPlayer* local = GetLocalPlayer();
    CSquare* square = structure ? structure->GetSquare() : nullptr;
    // After END TURN the turn's orders are sent: a later order would be lost.
    if (!square || !local || structure->GetOwner() != local || m_resolving || !m_endTurnAllowed) {
        return false;
    }
    if (profession != kProfessionWarrior && profession != kProfessionArcher &&
        profession != kProfessionUnarmed) {
        return false;
    }
    // Room for the recruits already ordered here this turn as well.
    int members = 0;
    if (CGroup* group = square->GetGroup()) {
        if (group->GetOwner() != local) return false;
        members = group->CountMembers();
    }
    // Orders don't change the group until the turn resolves, so they are counted on top of its
    // members. If the group is one short of kMaxMembers, the first order fits and a second is
    // refused.
    members += static_cast<int>(std::count_if(m_recruitOrders.begin(), m_recruitOrders.end(),
                                              [square](const RecruitOrder& o) {
                                                  return o.square == square;
                                              }));
    if (members >= CGroup::kMaxMembers) return false;
    m_recruitOrders.push_back({square, profession, nation});
    RecruitOrdersChanged(square);
    return true;
}

void CMageDlg::ClearRecruitOrders() {
    // The list is emptied before the notices go out, so RecruitOrdersChanged finds no orders left.
    // A square with two orders is notified twice.
    const std::vector<RecruitOrder> orders = std::move(m_recruitOrders);
    m_recruitOrders.clear();
    for (const RecruitOrder& order : orders) RecruitOrdersChanged(order.square);
}

void CMageDlg::CancelRecruitOrder(CStructure* structure, int profession, int nation) {
    CSquare* square = structure ? structure->GetSquare() : nullptr;
    // The latest matching order goes.
    for (auto it = m_recruitOrders.rbegin(); it != m_recruitOrders.rend(); ++it) {
        if (it->square == square && it->profession == profession && it->nation == nation) {
            // erase needs a forward iterator, and base() points one element past the reverse one.
            // With three orders and a match on the last, it.base() is the end, while
            // std::next(it).base() is the third order itself.
            m_recruitOrders.erase(std::next(it).base());
            RecruitOrdersChanged(square);
            return;
        }
    }
}

// ---- Side panels ----

bool CMageDlg::CloseStructurePanel(int maxWaitMs) {
    // Returns true when no structure panel is open at the end. CloseSidePanels may leave it
    // closing, so events are pumped until m_openPanel becomes null or maxWaitMs runs out; the
    // caller has to cope with false.
    if (!m_openPanel) return true;
    CloseSidePanels();
    if (m_openPanel) {
        plat::pumpUntil([this] { return m_openPanel == nullptr; }, maxWaitMs);
    }
    return m_openPanel == nullptr;
}
