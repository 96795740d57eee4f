/*
 * Packages one side's recruits, spells and moves for a duel turn, exchanges them with the opponent
 * and runs the turn once both sides' packs are in. CGameAgent builds a pack from the three order
 * agents' messages, and the dispatcher formats it as lines for the opponent and hands it back
 * locally. Packs wait in slots by turn number until the current turn has both. Recruits then run
 * first, spells second, moves last, and each order agent acts only once it holds both messages of
 * its pair. Source -1 marks this computer's message; CSolitaireOpponent supplies the other side
 * with empty orders.
 */
#include "game/duel/order_agents.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "common/log.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/board_types.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"
#include "platform/core/clock.h"

namespace {

void Glitch(const std::string& text) {
    QM_Misc::Log("****GLITCH: " + text, 2);
}

// A packet's square in canonical coordinates: local packets are in this computer's local
// view, remote ones in the opponent's, the mirror of it. Coordinates are -1..11 here (the
// reader refuses anything else), so the mirror cannot overflow.
plat::Point ToCanonical(int x, int y, bool isLocal) {
    // A remote square is first mirrored into this computer's view, so that one conversion then
    // serves both senders. Results may still lie off the board, which is why move and recruit
    // orders test IsBoardCell before they touch the grid.
    const plat::Point local = isLocal ? plat::Point{x, y} : CSquareGrid::Mirror(x, y);
    return CSquareGrid::ToLocalView(local);
}

// A square's cell is its place in this computer's local view.
plat::Point LocalViewOf(const CSquare* square) {
    return {square->GetX(), square->GetY()};
}

// Side word 1: the sender holds the first seat; word 2: the sender has the edge. The training
// opponent sends the words of the other seat.
void SetSideWords(COrderMsg& msg, CMageDlg& dlg, bool forTraining) {
    // Comparing with forTraining flips both words for the training opponent. If the local player
    // holds the first seat, the local message gets true != false, so 1, and the training message
    // gets true != true, so 0.
    msg.SetSideWord1((dlg.IsLocalFirstSeat() != forTraining) ? 1 : 0);
    msg.SetSideWord2((dlg.LocalHasEdge() != forTraining) ? 1 : 0);
}

// Casts a dispatched message to the order type the agent expects. Null means it was absent, of
// another type or not valid, and has been logged already, so callers just return. The result
// points into the caller's message and owns nothing.
template <class M>
const M* AsOrder(CMsg* msg, const char* what) {
    auto* order = dynamic_cast<M*>(msg);
    if (!order || !order->IsValid()) {
        Glitch(std::string(what) + " orders missing or refused");
        return nullptr;
    }
    return order;
}

}  // namespace

// ---- Spell orders ----

CMsg* CSpellOrderAgent::CreateMsg(int type) {
    return type == MsgType::Spell ? new CSpellMsg : nullptr;
}

// Walks the linked cast list in order and writes one packet for each unmarked entry that has a
// spell. A null list gives a message with side words but no packets, which is what the training
// opponent sends.
std::unique_ptr<CSpellMsg> CSpellOrderAgent::BuildMessage(CSpellList* castList, bool forTraining) {
    auto msg = std::make_unique<CSpellMsg>();
    CPieceServices& pieces = GetPieceServices();
    for (CSpellList* n = castList; n; n = n->GetNext()) {
        CSpell* spell = n->GetSpell();
        if (n->IsMarked() || !spell) continue;
        CSpellPacket packet;
        packet.cardId = spell->GetId();
        packet.targetKind = spell->GetTargetKind();
        packet.time = m_dlg.GetCastTime(spell);
        const std::int32_t kind = packet.targetKind;
        // A creature is named by its square and its index among the group's members, since a
        // pointer means nothing on the other computer. The third member, for example, gets
        // position 2. Without a group or square the packet keeps its default place.
        if (IsMinionTargetKind(kind)) {
            CCreature* creature = spell->GetTarget();
            CGroup* group = creature ? pieces.GetCreatureGroup(creature) : nullptr;
            CSquare* square = group ? group->GetSquare() : nullptr;
            if (square) {
                const std::vector<CCreature*> members = pieces.GetMembers(group);
                const auto at = std::find(members.begin(), members.end(), creature);
                const plat::Point p = LocalViewOf(square);
                packet.x = p.x;
                packet.y = p.y;
                // -1 tells the receiver that the creature was not found among the members of its
                // own group.
                packet.position = at == members.end() ? -1 : static_cast<int>(at - members.begin());
            }
        } else if (kind != kTargetGlobal) {
            if (CSquare* square = spell->GetTargetSquare()) {
                const plat::Point p = LocalViewOf(square);
                packet.x = p.x;
                packet.y = p.y;
            }
        }
        QM_Misc::Log(spell->GetName() + " -- Add spell packet", 6);
        msg->m_packets.push_back(packet);
    }
    SetSideWords(*msg, m_dlg, forTraining);
    return msg;
}

// Rebuilds spells from packets, keeping the packet order. Each is made for the player who sent it,
// with its square in canonical coordinates. A packet that yields no spell is logged and skipped,
// and the rest still count.
std::vector<CSpell*> CSpellOrderAgent::Unpack(const CSpellMsg& msg, bool isLocal) {
    std::vector<CSpell*> out;
    CPlayer* owner = isLocal ? m_dlg.GetLocalPlayer() : m_dlg.GetRemotePlayer();
    for (const CSpellPacket& p : msg.m_packets) {
        const plat::Point c = ToCanonical(p.x, p.y, isLocal);
        CSpell* spell =
            m_dlg.MakeOrderedSpell(p.cardId, owner, p.targetKind, c.x, c.y, p.position, p.time);
        if (!spell) {
            Glitch("spell order names no card: " + std::to_string(p.cardId));
            continue;
        }
        QM_Misc::Log(spell->GetName() + " -- Unpack spell packet", 6);
        out.push_back(spell);
    }
    return out;
}

// Keeps a bare pointer to the first message until its partner arrives, so the owner of both must
// keep them alive between the two calls. ExecuteTurn does so by holding the whole slot.
void CSpellOrderAgent::OnMessage(CMsg* msg, int source) {
    const CSpellMsg* spells = AsOrder<CSpellMsg>(msg, "spell");
    if (!spells) return;
    (source == -1 ? m_local : m_remote) = spells;
    if (!m_local || !m_remote) return;
    const std::vector<CSpell*> local = Unpack(*m_local, true);
    const std::vector<CSpell*> remote = Unpack(*m_remote, false);
    // Both pointers are dropped before the spells run, since the messages belong to the turn being
    // executed and the next turn must start with an empty pair.
    m_local = nullptr;
    m_remote = nullptr;
    // The side with the edge has its whole list placed before the other's. With local spells A, B
    // and remote spell C, the list is A, B, C when the local player has the edge and C, A, B
    // otherwise.
    const bool localFirst = m_dlg.LocalHasEdge();
    CSpellList* list = nullptr;
    for (const std::vector<CSpell*>* side :
         {localFirst ? &local : &remote, localFirst ? &remote : &local}) {
        for (CSpell* spell : *side) {
            if (!list) {
                list = new CSpellList(spell);
            } else {
                list->Append(spell);
            }
        }
    }
    // The list stays null when neither side cast anything. The spell step is run all the same, so
    // the duel goes through it every turn.
    m_dlg.SetCastList(list);
    m_dlg.DoSpellsAndMoves(true, false);
}

// ---- Move orders ----

CMsg* CMoveAgent::CreateMsg(int type) {
    return type == MsgType::Move ? new CMoveMsg : nullptr;
}

// Writes each group's step as origin and destination in this computer's local view. Null groups
// and groups lacking either end of a motion are left out, so standing still needs no packet.
std::unique_ptr<CMoveMsg> CMoveAgent::BuildMessage(const std::vector<CGroup*>& groups,
                                                   bool forTraining) {
    auto msg = std::make_unique<CMoveMsg>();
    for (CGroup* group : groups) {
        CSquare* from = group ? group->GetMotionOrigin() : nullptr;
        CSquare* to = group ? group->GetMotionDestination() : nullptr;
        if (!from || !to) continue;
        const plat::Point f = LocalViewOf(from);
        const plat::Point t = LocalViewOf(to);
        msg->m_packets.push_back({f.x, f.y, t.x, t.y});
    }
    SetSideWords(*msg, m_dlg, forTraining);
    return msg;
}

// Checks the packets one by one and sets the destination of each group that passes. A refused
// packet is skipped without stopping the others. The returned groups keep the order of the
// packets; an absent grid gives an empty list.
std::vector<CGroup*> CMoveAgent::ApplyChain(const CMoveMsg& msg, bool isLocal) {
    std::vector<CGroup*> out;
    CPlayer* sender = isLocal ? m_dlg.GetLocalPlayer() : m_dlg.GetRemotePlayer();
    CSquareGrid* grid = m_dlg.GetGrid();
    if (!grid) return out;
    for (const CMovePacket& p : msg.m_packets) {
        const plat::Point from = ToCanonical(p.fromX, p.fromY, isLocal);
        const plat::Point to = ToCanonical(p.toX, p.toY, isLocal);
        const std::string where = "move order (" + std::to_string(p.fromX) + "," +
                                  std::to_string(p.fromY) + ")->(" + std::to_string(p.toX) + "," +
                                  std::to_string(p.toY) + ")";
        if (!CSquareGrid::IsBoardCell(from.x, from.y) || !CSquareGrid::IsBoardCell(to.x, to.y)) {
            Glitch(where + ": square off the board");
            continue;
        }
        // The two distances must add up to exactly 1. From (4,4) to (4,5) gives 0 + 1 and passes;
        // a diagonal step to (5,5) gives 2 and an order to stay gives 0, and both are refused.
        if (std::abs(from.x - to.x) + std::abs(from.y - to.y) != 1) {
            Glitch(where + ": not one orthogonal step");
            continue;
        }
        // The group is looked up on the board as it stands now, after this turn's recruits and
        // spells, and not as it stood when the orders were given.
        CGroup* group = grid->GetCanonicalSquare(from.x, from.y)->GetGroup();
        if (!group) {
            // The group died before the orders were applied.
            QM_Misc::Log(where + ": no group there", 6);
            continue;
        }
        if (group->GetOwner() != sender) {
            Glitch(where + ": the group is not the sender's");
            continue;
        }
        // One group may take one step a turn; the first valid packet wins and later ones for the
        // same group are dropped.
        if (std::find(out.begin(), out.end(), group) != out.end()) {
            Glitch(where + ": the group is ordered twice");
            continue;
        }
        // A group without a motion object gets no destination but is still returned among the
        // moving groups.
        if (CGroupMotion* motion = group->GetMotion()) {
            motion->SetDestination(grid->GetCanonicalSquare(to.x, to.y));
        }
        out.push_back(group);
    }
    return out;
}

void CMoveAgent::OnMessage(CMsg* msg, int source) {
    const CMoveMsg* moves = AsOrder<CMoveMsg>(msg, "move");
    if (!moves) return;
    // The opponent moved last.
    if (source != -1 && m_local) m_dlg.RingBell();
    (source == -1 ? m_local : m_remote) = moves;
    if (!m_local || !m_remote) return;
    // Both chains are applied before either player's list is set, so the move step starts with the
    // destinations of both sides in place.
    std::vector<CGroup*> local = ApplyChain(*m_local, true);
    std::vector<CGroup*> remote = ApplyChain(*m_remote, false);
    m_local = nullptr;
    m_remote = nullptr;
    if (CPlayer* player = m_dlg.GetLocalPlayer()) player->SetMovingGroups(std::move(local));
    if (CPlayer* player = m_dlg.GetRemotePlayer()) player->SetMovingGroups(std::move(remote));
    m_dlg.DoSpellsAndMoves(false, true);
}

// ---- Recruit orders ----

CMsg* CFactoryOrderAgent::CreateMsg(int type) {
    return type == MsgType::Factory ? new CFactoryMsg : nullptr;
}

// Turns the dialog's pending recruit orders into packets. The training opponent gets none, because
// those orders belong to the local player; its message carries side words only.
std::unique_ptr<CFactoryMsg> CFactoryOrderAgent::BuildMessage(bool forTraining) {
    auto msg = std::make_unique<CFactoryMsg>();
    if (!forTraining) {
        CPlayer* local = m_dlg.GetLocalPlayer();
        for (const CMageDlg::RecruitOrder& order : m_dlg.GetRecruitOrders()) {
            if (!order.square || !local) continue;
            CFactoryPacket packet;
            const plat::Point p = LocalViewOf(order.square);
            packet.x = p.x;
            packet.y = p.y;
            packet.nation = order.nation;
            packet.profession = order.profession;
            packet.seat = local->GetFirstSeatFlag();
            msg->m_packets.push_back(packet);
        }
    }
    SetSideWords(*msg, m_dlg, forTraining);
    return msg;
}

// Checks every field of a packet against the sender and the board before a recruit is made, as the
// data may come from the other computer. A bad packet is logged and skipped, and the ones after it
// are still tried.
void CFactoryOrderAgent::CreateRecruits(const CFactoryMsg& msg, bool isLocal) {
    CPlayer* sender = isLocal ? m_dlg.GetLocalPlayer() : m_dlg.GetRemotePlayer();
    CSquareGrid* grid = m_dlg.GetGrid();
    if (!grid || !sender) return;
    for (const CFactoryPacket& p : msg.m_packets) {
        const plat::Point c = ToCanonical(p.x, p.y, isLocal);
        const std::string where =
            "recruit order at (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        if (!CSquareGrid::IsBoardCell(c.x, c.y)) {
            Glitch(where + ": square off the board");
            continue;
        }
        CSquare* square = grid->GetCanonicalSquare(c.x, c.y);
        // HasStructureObject is asked first, so GetStructure is called only on a square that has
        // one.
        CStructure* structure = square->HasStructureObject() ? square->GetStructure() : nullptr;
        if (!structure || structure->GetOwner() != sender) {
            Glitch(where + ": no structure of the sender");
            continue;
        }
        if (p.profession != kProfessionWarrior && p.profession != kProfessionArcher &&
            p.profession != kProfessionUnarmed) {
            Glitch(where + ": profession " + std::to_string(p.profession));
            continue;
        }
        // A nation must be a single bit no higher than kNationVision. For example 4 has one bit
        // set and passes that test, while 6 is 4 + 2 and fails. The sign is checked before the
        // cast to unsigned.
        if (p.nation <= 0 || p.nation > kNationVision ||
            !std::has_single_bit(static_cast<unsigned>(p.nation))) {
            Glitch(where + ": nation " + std::to_string(p.nation));
            continue;
        }
        if (p.seat != sender->GetFirstSeatFlag()) {
            Glitch(where + ": seat " + std::to_string(p.seat));
            continue;
        }
        // An empty square always has room. The member count is read afresh for each packet rather
        // than once for the message.
        if (CGroup* group = square->GetGroup()) {
            if (group->GetOwner() != sender || group->CountMembers() >= CGroup::kMaxMembers) {
                Glitch(where + ": no room in the group");
                continue;
            }
        }
        structure->MakeRecruit(p.profession, p.nation);
    }
}

void CFactoryOrderAgent::OnMessage(CMsg* msg, int source) {
    const CFactoryMsg* recruits = AsOrder<CFactoryMsg>(msg, "recruit");
    if (!recruits) return;
    (source == -1 ? m_local : m_remote) = recruits;
    if (!m_local || !m_remote) return;
    // Both seats' recruits are made here, the first seat's first, so that their hooks run in
    // the same order on both computers.
    const bool localFirst = m_dlg.IsLocalFirstSeat();
    // The second argument says whether the message is the local one, so it must change together
    // with the message. When the opponent holds the first seat, localFirst is false: the calls are
    // remote with false, then local with true.
    CreateRecruits(localFirst ? *m_local : *m_remote, localFirst);
    CreateRecruits(localFirst ? *m_remote : *m_local, !localFirst);
    m_local = nullptr;
    m_remote = nullptr;
    // The pending orders are cleared only once the turn's recruits have been handled, so they are
    // not packed again next turn.
    m_dlg.ClearRecruitOrders();
}

// ---- The game agent ----

CGameAgent::CGameAgent(CMageDlg& dlg, CSpellOrderAgent& spells, CFactoryOrderAgent& recruits,
                       CMoveAgent& moves, CDispatcher& dispatcher)
    : m_dlg(dlg), m_spells(spells), m_recruits(recruits), m_moves(moves), m_dispatcher(dispatcher) {
    // The agent registers itself by pointer for both of its message types and the destructor takes
    // both back, so the dispatcher has to outlive the agent.
    m_dispatcher.RegisterAgent(this, MsgType::GamePack);
    m_dispatcher.RegisterAgent(this, MsgType::GameAck);
}

CGameAgent::~CGameAgent() {
    m_dispatcher.UnregisterAgent(this, MsgType::GamePack);
    m_dispatcher.UnregisterAgent(this, MsgType::GameAck);
}

CMsg* CGameAgent::CreateMsg(int type) {
    if (type == MsgType::GamePack) return new CGameMsgPack;
    if (type == MsgType::GameAck) return new CGameAckMsg;
    return nullptr;
}

// The text is logged even when no notifier is set, so a message for the player leaves a trace
// either way.
void CGameAgent::Notify(const std::string& text, const std::string& caption) {
    QM_Misc::Log(caption + ": " + text, 2);
    if (m_notifier) m_notifier(text, caption);
}

// Builds the local pack for the current turn and sends it. False means that a part was missing,
// the player was told and nothing was sent.
bool CGameAgent::SubmitLocalOrders(const std::vector<CGroup*>& movingGroups, CSpellList* castList,
                                   std::int32_t checksum) {
    const std::string turn = std::to_string(m_currentTurn);
    QM_Misc::Log("** LOCAL PLAYER SUBMITS ORDERS FOR TURN " + turn +
                     ": local spell casting and group movement defined, Confirm Orders pressed: "
                     "now we package up all the messages.",
                 4);
    CGameMsgPack pack;
    pack.m_turn = m_currentTurn;
    pack.m_checksum = checksum;
    pack.m_spells = m_spells.BuildMessage(castList, false);
    pack.m_recruits = m_recruits.BuildMessage(false);
    pack.m_moves = m_moves.BuildMessage(movingGroups, false);
    if (!pack.m_spells || !pack.m_recruits || !pack.m_moves) {
        QM_Misc::Log(
            "Couldn't assemble game message packet: some message agent returned null "
            "message; can't send",
            1);
        Notify("Your orders for this turn could not be sent.", "Orders");
        return false;
    }
    QM_Misc::Log("** SENDING LOCAL ORDERS FOR TURN " + turn +
                     ": orders have been packaged, now the encrypted message strings will be "
                     "generated and sent",
                 4);
    // Passing false also dispatches the pack on this computer, where it comes back with source -1.
    // If the opponent's pack is already waiting, the whole turn can run inside this call, so the
    // current turn, the groups and the cast list may have changed on return.
    m_dispatcher.Send(&pack, false);
    QM_Misc::Log("Game message packet sent and spells and moves resolved", 6);
    return true;
}

// Sorts acknowledgements from packs. An acknowledgement only marks a slot that still exists; it
// creates none, so one that comes after its turn was executed changes nothing.
void CGameAgent::OnMessage(CMsg* msg, int source) {
    if (auto* ack = dynamic_cast<CGameAckMsg*>(msg)) {
        if (!ack->IsValid()) return;
        // Turns are accepted up to kTurnWindow on either side of the current one, and negative
        // turns never.
        if (ack->m_turn < 0 || ack->m_turn < m_currentTurn - kTurnWindow ||
            ack->m_turn > m_currentTurn + kTurnWindow) {
            Glitch("acknowledgement for turn " + std::to_string(ack->m_turn) +
                   " out of range (current turn " + std::to_string(m_currentTurn) + ")");
            return;
        }
        if (source == -1) return;
        QM_Misc::Log("Received remote acknowledgement of game msg for turn " +
                         std::to_string(ack->m_turn) +
                         " (Current turn: " + std::to_string(m_currentTurn) + ")",
                     5);
        auto slot = m_slots.find(ack->m_turn);
        if (slot != m_slots.end()) slot->second.acknowledged = true;
        return;
    }
    auto* pack = dynamic_cast<CGameMsgPack*>(msg);
    if (!pack || !pack->IsValid()) {
        Glitch("game pack refused");
        return;
    }
    OnPack(*pack, source);
}

// Files a pack under its turn, acknowledges it if it is remote, and then tries to run the current
// turn. The checks come before the slot is created, so a refused pack leaves no empty slot behind.
void CGameAgent::OnPack(const CGameMsgPack& pack, int source) {
    const int turn = pack.m_turn;
    const std::string current = " (Current turn: " + std::to_string(m_currentTurn) + ")";
    auto sendAck = [&] {
        CGameAckMsg ack;
        ack.m_turn = turn;
        // True keeps the acknowledgement from being dispatched on this computer; it is meant for
        // the opponent alone.
        m_dispatcher.Send(&ack, true);
    };
    // A remote pack for a turn already played is acknowledged again, since its sender may not have
    // received the first acknowledgement. With current turn 7, a remote pack for turn 6 gets an
    // answer, while a local one falls through to the range check and is refused.
    if (turn >= 0 && turn < m_currentTurn && turn >= m_currentTurn - kTurnWindow && source != -1) {
        QM_Misc::Log("GAMEAGENT: Received duplicate of remote game msg for executed turn " +
                         std::to_string(turn) + ": ignoring it, but sending ack." + current,
                     5);
        sendAck();
        return;
    }
    if (turn < m_currentTurn || turn > m_currentTurn + kTurnWindow) {
        Glitch("GAMEAGENT: game pack for turn " + std::to_string(turn) + " out of range" + current);
        return;
    }
    if (!pack.m_spells || !pack.m_moves || !pack.m_recruits) {
        Glitch("GAMEAGENT: game pack for turn " + std::to_string(turn) + " lacks orders");
        return;
    }
    TurnSlot& slot = m_slots[turn];
    if (source == -1) {
        if (slot.local) {
            QM_Misc::Log("GAMEAGENT: Received duplicate of local game msg for turn " +
                             std::to_string(turn) + " (unacked resend?): ignoring it." + current,
                         5);
        } else {
            QM_Misc::Log(
                "GAMEAGENT: Received local game msg for turn " + std::to_string(turn) + current, 5);
            // The slot takes a copy because the incoming pack belongs to the caller; in
            // SubmitLocalOrders it is a local variable. The first pack for a turn stands, and
            // duplicates never replace it.
            slot.local = std::make_unique<CGameMsgPack>(pack);
            // The stall clock starts only when the local orders are in and the opponent's are
            // still missing. A duplicate local pack does not restart it.
            if (turn == m_currentTurn && !slot.remote) m_waitSince = plat::nowMs();
        }
    } else {
        if (turn == m_currentTurn && !slot.local) m_waitCounter = true;
        if (slot.remote) {
            QM_Misc::Log("GAMEAGENT: Received duplicate of remote game msg for turn " +
                             std::to_string(turn) + ": ignoring it, but sending ack." + current,
                         5);
        } else {
            QM_Misc::Log("GAMEAGENT: Received remote game msg for turn " + std::to_string(turn) +
                             ": sending ack." + current,
                         5);
            slot.remote = std::make_unique<CGameMsgPack>(pack);
        }
        // Duplicates are acknowledged as well, and the answer goes out before the turn is run.
        sendAck();
    }
    ExecuteTurn();
}

// Runs turns for as long as the current one has both packs, so a pack that arrived early is used
// as soon as its turn comes. A nested call during a turn returns at once because of m_executing,
// and the outer loop picks up whatever that call stored.
void CGameAgent::ExecuteTurn() {
    while (!m_executing) {
        auto it = m_slots.find(m_currentTurn);
        if (it == m_slots.end() || !it->second.local || !it->second.remote) return;
        // The packs stay alive for the whole execution, whatever arrives meanwhile.
        TurnSlot slot = std::move(it->second);
        m_slots.erase(it);
        m_executing = true;
        m_waitCounter = false;
        m_waitSince = -1;
        const int turn = m_currentTurn;
        const std::string suffix = " for turn " + std::to_string(turn);
        QM_Misc::Log("** ORDERS FOR TURN " + std::to_string(turn) +
                         " RECEIVED: Both sets of orders received, we will now execute the "
                         "moves, spells and combat",
                     4);
        // Each side sends the checksum of its own game state. A difference only warns the player;
        // the turn is still executed.
        if (slot.local->m_checksum == slot.remote->m_checksum) {
            QM_Misc::Log("GAMEAGENT: checksum ok", 6);
        } else {
            QM_Misc::Log("GAMEAGENT: ****GLITCH: checksum incompatibilty", 2);
            Notify("Warning, you and your opponent's \n\rgame worlds seem to be out of sync.",
                   "Checksum Error");
        }
        QM_Misc::Log("GAMEAGENT: Dispatching factory orders" + suffix, 6);
        // The local message goes first and the remote one completes the pair, so the work of each
        // step happens inside the second call. Recruits therefore exist before spells are rebuilt,
        // and spells are done before the moves look up their groups.
        m_recruits.OnMessage(slot.local->m_recruits.get(), -1);
        m_recruits.OnMessage(slot.remote->m_recruits.get(), 0);
        QM_Misc::Log("GAMEAGENT: All done dispatching factory orders" + suffix, 6);
        QM_Misc::Log("GAMEAGENT: Dispatching spell orders" + suffix, 6);
        m_spells.OnMessage(slot.local->m_spells.get(), -1);
        m_spells.OnMessage(slot.remote->m_spells.get(), 0);
        QM_Misc::Log("GAMEAGENT: All done dispatching spell orders" + suffix, 6);
        QM_Misc::Log("GAMEAGENT: Dispatching move orders" + suffix, 6);
        m_moves.OnMessage(slot.local->m_moves.get(), -1);
        m_moves.OnMessage(slot.remote->m_moves.get(), 0);
        QM_Misc::Log("GAMEAGENT: All done dispatching move orders" + suffix, 6);
        QM_Misc::Log("** COMPLETED spells, moves, and combat " + suffix, 4);
        // The turn number advances and the guard is lifted before the observer is called, so an
        // observer that submits orders does so for the next turn. It is told the number of the
        // turn just played.
        ++m_currentTurn;
        m_executing = false;
        if (m_observer) m_observer(turn, slot.local->m_checksum, slot.remote->m_checksum);
    }
}

// Slots are erased when their turn is executed, so this answers false for a turn already played.
// The same holds for the two queries below.
bool CGameAgent::HasLocalPack(int turn) const {
    auto it = m_slots.find(turn);
    return it != m_slots.end() && it->second.local;
}

bool CGameAgent::HasRemotePack(int turn) const {
    auto it = m_slots.find(turn);
    return it != m_slots.end() && it->second.remote;
}

bool CGameAgent::IsAcknowledged(int turn) const {
    auto it = m_slots.find(turn);
    return it != m_slots.end() && it->second.acknowledged;
}

bool CGameAgent::IsWaitingForOpponent() const {
    return HasLocalPack(m_currentTurn) && !HasRemotePack(m_currentTurn);
}

// Reports a silent opponent at most once a turn, so it can be polled. True is returned only on the
// call that gives the notice.
bool CGameAgent::CheckStalled() {
    if (!IsWaitingForOpponent() || m_waitSince < 0 || m_stallToldTurn == m_currentTurn) {
        return false;
    }
    // With m_waitSince at 10000 and m_stallMs at 30000, a call at 39999 is still too early and one
    // at 40000 gives the notice.
    if (plat::nowMs() - m_waitSince < m_stallMs) return false;
    m_stallToldTurn = m_currentTurn;
    Notify("Your opponent's orders for this turn have not arrived. The connection may be lost.",
           "Waiting for your opponent");
    return true;
}

// ---- The training opponent ----

void CSolitaireOpponent::SubmitOrders() {
    // The checksum is taken from the same dialog as the local player's, and the side words are
    // those of the other seat. The pack can come before or after the local one, since the turn
    // waits for both.
    CGameMsgPack pack;
    pack.m_turn = m_game.GetCurrentTurn();
    pack.m_checksum = m_dlg.ComputeChecksum();
    pack.m_spells = m_spells.BuildMessage(nullptr, true);
    pack.m_moves = m_moves.BuildMessage({}, true);
    pack.m_recruits = m_recruits.BuildMessage(true);
    if (!pack.m_spells || !pack.m_moves || !pack.m_recruits) {
        QM_Misc::Log(
            "Solitaire AI couldn't assemble game message packet: some message agent "
            "returned null message; can't send",
            1);
        return;
    }
    // Dispatching with source 0 makes the pack look like one from the opponent, so it takes the
    // same path through OnPack without being turned into lines.
    m_dispatcher.DispatchMsg(&pack, 0);
}

// ---- The dispatcher without a connection ----

void CLocalDispatcher::ConnectDirect(const std::string&, int) {
    // This dispatcher has no connection to open, so both connection calls throw.
    throw DispatcherException("Bad dispatcher type", 3);
}

void CLocalDispatcher::ListenDirect(const std::string&, int) {
    throw DispatcherException("Bad dispatcher type", 3);
}

// Every line gets the "G_" prefix that ReceiveLine tests for and strips again; the two must stay
// in step.
std::vector<std::string> CLocalDispatcher::FormatLines(CMsg& msg) {
    std::vector<std::string> lines = GameLines::FormatBodies(msg, kLineBudget);
    for (std::string& line : lines) line.insert(0, "G_");
    return lines;
}

void CLocalDispatcher::Send(CMsg* msg, bool noLocalDispatch) {
    if (!msg) {
        QM_Misc::Log("NULL pMsg in CLocalDispatcher::Send!", 1);
        return;
    }
    // The lines go out before the local dispatch, which may run a whole turn and send further
    // messages. With no sink set, the message stays on this computer.
    if (m_sink) {
        for (const std::string& line : FormatLines(*msg)) m_sink(line);
    }
    if (!noLocalDispatch) DispatchMsg(msg, -1);
}

// Takes one line from the opponent and queues a message once its last part is in. Nothing is
// dispatched here; that waits for DeliverQueued.
void CLocalDispatcher::ReceiveLine(const std::string& line) {
    if (line.rfind("G_", 0) != 0) {
        // Only the first 64 characters are logged, and in escaped form, so a long or odd line
        // cannot flood or garble the log.
        Glitch("not a game line: " + EscapeToken(line.substr(0, 64)));
        return;
    }
    int type = 0;
    int count = 0;
    std::vector<std::string> parts;
    if (!GameLines::ParseBody(std::string_view(line).substr(2), type, count, parts)) {
        Glitch("bad game line header: " + EscapeToken(line.substr(0, 64)));
        // A line with an unreadable header also discards the parts gathered so far, so that they
        // are not joined to a later message.
        m_assembler.Reset();
        return;
    }
    // Only the opponent's own message types come from the other seat.
    if (!GameLines::IsPeerType(type)) {
        Glitch("game line of type " + std::to_string(type) + " from the opponent");
        return;
    }
    CTokenList tokens(CTokenList::kRead);
    // Any result but kComplete ends the call here, so tokens are read only when the message is
    // whole.
    if (m_assembler.Feed(type, count, parts, tokens) != CLineAssembler::kComplete) return;
    std::unique_ptr<CMsg> msg(CreateMsg(type));
    if (!msg) {
        Glitch("couldn't create a message of type " + std::to_string(type));
        return;
    }
    msg->Tokens(&tokens);
    m_queue.push_back(std::move(msg));
}

bool CLocalDispatcher::DeliverQueued() {
    bool any = false;
    while (!m_queue.empty()) {
        // The message leaves the queue before it is dispatched, so a handler that calls back here
        // cannot deliver it twice. It is destroyed after the dispatch, so a receiver must copy
        // what it keeps, as OnPack does.
        std::unique_ptr<CMsg> msg = std::move(m_queue.front());
        m_queue.pop_front();
        DispatchMsg(msg.get(), 0);
        // Messages queued by a handler during the loop are delivered in the same call. The result
        // tells whether there was anything to deliver.
        any = true;
    }
    return any;
}
