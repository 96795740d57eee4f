/*
 * Keeps one player's side of the duel: mana pool, hand, spells in force, groups and structures,
 * with the turn steps that act on them. Groups are plain pointers handled through
 * GetPieceServices; the deck, the window and the other players are reached through
 * GetDuelServices. Moves pass through m_moving: QueueMove fills it, CalculateMovement starts the
 * steps and DoBounces settles the squares, while ResolveCombat works from its own list, m_combat.
 * Those calls can remove groups, so many loops walk a copy and ask again whether the group is
 * still listed. Spells in force leave in two stages, marked first and taken out later by
 * RemoveMarkedSpells.
 */
#include "game/rules/player.h"

#include <algorithm>
#include <string>

#include "common/deck.h"
#include "common/log.h"
#include "game/rules/duel_services.h"
#include "game/rules/global_spells.h"
#include "game/rules/piece_services.h"
#include "game/rules/spell.h"
#include "game/rules/spell_list.h"
#include "game/rules/structure.h"

namespace {

template <class T>
bool Holds(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Removes every entry equal to the pointer and keeps the order of the rest; an absent item changes
// nothing. The item itself is not deleted.
template <class T>
void Drop(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

constexpr CHouseNation kHouses[] = {
    {"making.bmp", kNationDwarf, "dwarf\\dwarf"},
    {"life.bmp", kNationElf, "elf\\elf"},
    {"hope.bmp", kNationVision, "vision\\vision"},
    {"nature.bmp", kNationSatyr, "satyr\\satyr"},
    {"justice.bmp", kNationGargoyle, "gargoyle\\gargoyle"},
    {"body.bmp", kNationCyclops, "cyclops\\cyclops"},
    {"unmaking.bmp", kNationMisfit, "misfit\\misfit"},
    {"death.bmp", kNationKeeper, "keeper\\keeper"},
    {"despair.bmp", kNationShadow, "shadow\\shadow"},
    {"abomination.bmp", kNationImp, "imp\\imp"},
    {"war.bmp", kNationHuman, "human\\human"},
    {"mind.bmp", kNationDjinn, "djinn\\djinn"},
};
constexpr int kBodyHouse = 6;

// Income is asked power by power in this order.
constexpr int kIncomeOrder[] = {MANA_MYSTERY, MANA_STRIFE, MANA_WILL,
                                MANA_WORLD,   MANA_ORDER,  MANA_CLARITY};

// A bounce walk restarts after every settled merge; a walk that never ends would hang the
// turn on both computers.
constexpr int kBounceRestartsPerGroup = 64;

}  // namespace

// Houses count from 1, so house 11 reads entry 10, the human one. A number outside 1 to 12 falls
// back to house 6, entry 5, so the returned reference is valid for any input.
const CHouseNation& HouseNation(int house) {
    const int index = house >= 1 && house <= 12 ? house - 1 : kBodyHouse - 1;
    return kHouses[index];
}

// ---- CPlayerSquare ----

RuleAnswer CPlayerSquare::QueryA(RuleCode, CCreature*) { return kRuleVeto; }
// The off-board square vetoes each rule question that has an answer and leaves the out values of
// the others as the caller set them, so no rule can let a piece act on it.
RuleAnswer CPlayerSquare::QueryA2(RuleCode, CSpell*) { return kRuleVeto; }
RuleAnswer CPlayerSquare::QueryA3(RuleCode, CSpellHost*) { return kRuleVeto; }
RuleAnswer CPlayerSquare::QueryA2B0(RuleCode, CGroup*) { return kRuleVeto; }
void CPlayerSquare::QueryAXZ(CPlayer*, CCreature*, RuleCode, int&) {}
void CPlayerSquare::QueryXOut(CCreature*, RuleCode, int&) {}
void CPlayerSquare::QueryAB3(RuleCode, int&, int&) {}
void CPlayerSquare::QueryOut(RuleCode, int&) {}
bool CPlayerSquare::OwnsTimer(std::intptr_t) const { return false; }

// ---- CPlayer ----

CPlayer::CPlayer(int firstSeatFlag) : m_firstSeat(firstSeatFlag ? 1 : 0) {}

// Groups go first, while the hand and the spells in force still exist. The list pointers are set
// to null after each delete, so later code cannot follow a dead chain.
CPlayer::~CPlayer() {
    ClearGroups();
    CSpellList::DeleteChain(m_hand);
    m_hand = nullptr;
    CSpellList::DeleteChain(m_active);
    m_active = nullptr;
}

void CPlayer::LoadGroupSprites(int house) {
    m_house = house;
    const bool neutral = GetDuelServices().GetNeutralPlayer() == this;
    // The first seat is tested before the neutral player, so exactly one block colour is chosen.
    // This slot is filled for the neutral player too.
    m_pictureFiles[2] = IsFirstSeat() ? "groups\\red_block.bmp"
                        : neutral     ? "groups\\white_block.bmp"
                                      : "groups\\blue_block.bmp";
    // The neutral player keeps no nation, house picture or walking and attacking strips from here;
    // GetSpriteOwner points to the first seat's player for those.
    if (neutral) return;
    const CHouseNation& entry = HouseNation(house);
    m_nation = entry.nation;
    m_housePicture = entry.structurePicture;
    m_pictureFiles[0] = "structrs\\" + m_housePicture;
    m_pictureFiles[1] = "groups\\transparent.bmp";
    const std::string strips = std::string("groups\\sprites\\nations\\") + entry.folder;
    m_pictureFiles[15] = strips + "-walk-down.bmp";
    m_pictureFiles[16] = strips + "-walk-up.bmp";
    m_pictureFiles[17] = strips + "-Attack-down.bmp";
    m_pictureFiles[18] = strips + "-Attack-up.bmp";
}

const std::string& CPlayer::GetPictureFile(int index) const {
    static const std::string none;
    // Answers an empty string for an index outside the table, such as the -1 of GroupSpriteIndex.
    // The static string gives the returned reference something lasting to name.
    if (index < 0 || index >= kPictureCount) return none;
    return m_pictureFiles[static_cast<std::size_t>(index)];
}

// Turns a facing of 1 to 4 and a look kind into a slot of m_pictureFiles, or -1 when either is out
// of range. Facing 3 standing beside a partner gives f = 2 and slot 10; the same facing walking
// gives 16, the walk-up strip set by LoadGroupSprites. The partner matters for kind 0 only.
int CPlayer::GroupSpriteIndex(int facing, bool hasPartner, int kind) {
    if (facing < 1 || facing > 4) return -1;
    const int f = facing - 1;
    static constexpr int kStanding[4] = {3, 5, 6, 4};
    static constexpr int kFacingPartner[4] = {7, 9, 10, 8};
    static constexpr int kShaded[4] = {11, 13, 14, 12};
    switch (kind) {
        case 0: return hasPartner ? kFacingPartner[f] : kStanding[f];
        case 1: return facing <= 2 ? 15 : 16;
        case 2: return kShaded[f];
        case 3: return facing <= 2 ? 17 : 18;
        default: return -1;
    }
}

// While no first seat is known the neutral player answers itself, so the result is never null.
CPlayer* CPlayer::GetSpriteOwner() {
    CDuelServices& duel = GetDuelServices();
    if (duel.GetNeutralPlayer() == this && duel.GetFirstSeat()) return duel.GetFirstSeat();
    return this;
}

bool CPlayer::HasEdge() { return GetDuelServices().GetPlayerByEdge(true) == this; }

// ---- Mana ----

void CPlayer::GetMana(int& clarity, int& order, int& world, int& will, int& strife,
                      int& mystery) const {
    // Pool fields run from clarity at 0 to mystery at 5, the reverse of kIncomeOrder. CanPay
    // compares a cost by the same field numbers.
    clarity = m_pool.GetAmount(0);
    order = m_pool.GetAmount(1);
    world = m_pool.GetAmount(2);
    will = m_pool.GetAmount(3);
    strife = m_pool.GetAmount(4);
    mystery = m_pool.GetAmount(5);
}

// Each power must cover its own part of the cost: with 3 order against a cost of 4 order the
// answer is false, however much of the others is left. A null spell cannot be paid for.
bool CPlayer::CanPay(CSpell* spell) {
    if (!spell) return false;
    const CSpellCost cost = spell->GetCost();
    for (int field = 0; field < 6; ++field) {
        if (m_pool.GetAmount(field) < cost.GetAmount(field)) return false;
    }
    return true;
}

// Pays all or nothing: the pool and the display are touched only after CanPay has passed.
bool CPlayer::PayFor(CSpell* spell) {
    if (!CanPay(spell)) return false;
    m_pool.Subtract(spell->GetCost());
    GetDuelServices().UpdateManaDisplay();
    return true;
}

void CPlayer::Refund(CSpell* spell) {
    if (!spell) return;
    // Detaching and leaving the cast list may drop the last other hold on the spell, and its cost
    // is still read afterwards, so this reference must live to the end of the method.
    const CSpellRef keep = CSpellRef::WhileHeld(spell);
    CDuelServices& duel = GetDuelServices();
    duel.ClearCastMark(spell);
    spell->Detach();
    duel.RemoveFromCastList(spell);
    m_pool.Add(spell->GetCost());
    duel.UpdateManaDisplay();
}

void CPlayer::CollectIncome() {
    int income[6] = {};
    // All six incomes are worked out before any is added, so no power's income is asked with the
    // pool already partly raised.
    for (int i = 0; i < 6; ++i) income[i] = GetManaIncome(kIncomeOrder[i]);
    for (int i = 0; i < 6; ++i) m_pool.AddPower(kIncomeOrder[i], income[i]);
    CPieceServices& pieces = GetPieceServices();
    for (CGroup* group : std::vector<CGroup*>(m_groups)) {
        // A group's turn update may remove other groups; the copy keeps the walk valid and this
        // test skips those no longer listed.
        if (HasGroupListed(group)) pieces.TurnUpdate(group);
    }
}

int CPlayer::GetManaIncome(int powerBit) {
    int income = 0;
    for (CSquare* square : std::vector<CSquare*>(m_structures)) {
        if (square->HasStructureObject()) income += square->GetStructure()->GetIncome(powerBit);
    }
    int bit = powerBit;
    CDuelServices& duel = GetDuelServices();
    // Spells in force of both players may change this player's income, not just their owner's. The
    // edge holder's list is applied first, a fixed order that gives the same sum on both
    // computers.
    for (bool edge : {true, false}) {
        CPlayer* player = duel.GetPlayerByEdge(edge);
        if (player && player->m_active) {
            player->m_active->ApplyPlayerIncome(this, kCodeIncomeChange, income, bit);
        }
    }
    return income;
}

// Only this player's own spells in force are asked; without any the cost stays as it came.
void CPlayer::CostChange(RuleCode code, CSpell* spell, CSpellCost& cost) {
    if (m_active) m_active->ApplyCost(code, spell, cost);
}

// ---- Hand ----

void CPlayer::RefillHand() {
    // Only the local player draws here; for any other player the call does nothing.
    if (GetDuelServices().GetLocalPlayer() != this) return;
    while (GetHandCount() < kHandSize) {
        if (!DrawCard()) break;
    }
}

// Finds the leftmost free place, given places sorted from left to right. With cards at kHandLeft
// and kHandLeft + 2 * kHandStep the new one gets index 1 and kHandLeft + kHandStep; with no gap it
// goes one step right of the last. The spell is left null for DrawCard to fill.
CPlayer::HandCard CPlayer::PlaceNewCard(const std::vector<int>& places, int& index) {
    if (places.empty() || places.front() > kHandLeft) {
        index = 0;
        return {nullptr, kHandLeft};
    }
    for (std::size_t i = 0; i + 1 < places.size(); ++i) {
        if (places[i + 1] - places[i] > kHandStep) {
            index = static_cast<int>(i) + 1;
            return {nullptr, places[i] + kHandStep};
        }
    }
    index = static_cast<int>(places.size());
    return {nullptr, places.back() + kHandStep};
}

bool CPlayer::DrawCard() {
    if (GetHandCount() >= kHandSize) return false;
    CDuelServices& duel = GetDuelServices();
    CDeck* deck = duel.GetDeck();
    if (!deck) return false;
    CSpell* spell = nullptr;
    while (!spell) {
        const int id = deck->DrawNext();
        // An id of -1 means the deck has no more cards; the false return also ends the loop in
        // RefillHand.
        if (id == -1) return false;
        spell = GetPieceServices().CreateSpell(id, this);
        // A deck file may name an id that is no card: that card is skipped, not the refill.
        if (!spell) QM_Misc::Log("****GLITCH: deck card " + std::to_string(id) + " is no card", 2);
    }
    std::vector<int> places;
    for (const HandCard& card : m_handPlaces) places.push_back(card.x);
    int index = 0;
    HandCard placed = PlaceNewCard(places, index);
    placed.spell = spell;
    // Inserting at the index keeps the places sorted, which PlaceNewCard relies on at the next
    // draw.
    m_handPlaces.insert(m_handPlaces.begin() + index, placed);
    // The hand list follows the places.
    CSpellList* hand = nullptr;
    for (const HandCard& card : m_handPlaces) {
        if (!hand) {
            hand = new CSpellList(card.spell);
        } else {
            hand->Append(card.spell);
        }
    }
    // The old chain goes only after the new one holds the same cards, so no card is without a list
    // in between.
    CSpellList::DeleteChain(m_hand);
    m_hand = hand;
    duel.PlaceCardPicture(spell, placed.x, kHandTop);
    return true;
}

void CPlayer::RemoveFromHand(CSpellList* castList) {
    // The spells are copied out first, so the walk stays valid even if the given list is the hand
    // itself.
    std::vector<CSpell*> spells;
    for (CSpellList* n = castList; n; n = n->GetNext()) {
        if (n->GetSpell()) spells.push_back(n->GetSpell());
    }
    for (CSpell* spell : spells) RemoveCardFromHand(spell);
}

void CPlayer::RemoveCardFromHand(CSpell* spell) {
    if (!spell) return;
    // The other cards keep their places. The gap left here is what PlaceNewCard fills at a later
    // draw.
    m_handPlaces.erase(std::remove_if(m_handPlaces.begin(), m_handPlaces.end(),
                                      [spell](const HandCard& card) { return card.spell == spell; }),
                       m_handPlaces.end());
    // The removed card may be the head of the list, so the returned head must be stored.
    if (m_hand) m_hand = m_hand->RemoveSpell(spell, m_hand);
}

// ---- Spells in force ----

void CPlayer::AddActiveSpell(CSpell* spell) {
    if (!spell) return;
    // No list exists until the first spell comes into force. A spell already listed is not added
    // again, so its effect is not applied twice.
    if (!m_active) {
        m_active = new CSpellList(spell);
    } else if (!m_active->Contains(spell)) {
        m_active->Append(spell);
    }
}

// Only sets a mark: the list keeps its shape, so this may be called while the list is being
// walked. RemoveMarkedSpells does the removal.
void CPlayer::MarkSpellRemoved(CSpell* spell) {
    if (m_active) m_active->Mark(spell);
}

void CPlayer::RemoveMarkedSpells() {
    // Marked spells are gathered before any is removed, because each removal changes the chain.
    // The references keep the spells alive until the loop is done.
    std::vector<CSpellRef> marked;
    for (CSpellList* n = m_active; n; n = n->GetNext()) {
        if (n->IsMarked() && n->GetSpell()) marked.emplace_back(n->GetSpell());
    }
    CGlobalSpells* global = GetDuelServices().GetGlobalSpells();
    for (const CSpellRef& ref : marked) {
        CSpell* spell = ref.Get();
        const std::int32_t kind = spell->GetTargetKind();
        CSpellHost* host = nullptr;
        // The target kind decides which host must let go of the spell: a square, a creature, or
        // the global spells for all other kinds.
        if (IsSquareTargetKind(kind)) {
            host = spell->GetTargetSquareHost();
        } else if (IsCreatureTargetKind(kind)) {
            host = spell->GetTargetHost();
        } else {
            host = global;
        }
        DetachFromHost(spell, host, kind);
        // Tested again on each round, since the list becomes null once its last spell has gone.
        if (m_active) m_active = m_active->Remove(spell, m_active);
    }
}

RuleAnswer CPlayer::BroadcastHook(RuleCode code) {
    return m_active ? m_active->Query(code) : kRuleNoObjection;
}

void CPlayer::ClearSpells() {
    CSpellList::DeleteChain(m_hand);
    m_hand = nullptr;
    m_handPlaces.clear();
    // Detaching may change the list, so the spells are held by reference first and detached from
    // their targets while the list still exists.
    std::vector<CSpellRef> active;
    for (CSpellList* n = m_active; n; n = n->GetNext()) {
        if (n->GetSpell()) active.emplace_back(n->GetSpell());
    }
    for (const CSpellRef& ref : active) DetachSpellFromTargets(ref.Get());
    // The member is cleared before the chain is deleted, so anything that asks this player
    // meanwhile finds no spells in force rather than a dying list.
    CSpellList* list = m_active;
    m_active = nullptr;
    CSpellList::DeleteChain(list);
}

// ---- Groups ----

bool CPlayer::HasGroupListed(const CGroup* group) const { return Holds(m_groups, group); }

void CPlayer::AddGroup(CGroup* group) {
    if (group && !HasGroupListed(group)) m_groups.push_back(group);
}

// Forgets the group in all three working lists but does not delete it. The retired list is left
// alone, since it decides what is deleted later.
void CPlayer::RemoveGroup(CGroup* group) {
    Drop(m_moving, group);
    Drop(m_combat, group);
    Drop(m_groups, group);
}

void CPlayer::TakeOverGroups() {
    CPieceServices& pieces = GetPieceServices();
    for (CGroup* group : std::vector<CGroup*>(m_groups)) pieces.SetGroupOwner(group, this);
}

void CPlayer::QueueMove(CGroup* group) {
    if (!group) return;
    // Dropping the old entry first moves a requeued group to the end and takes out one whose move
    // was cancelled.
    RemoveMovingGroup(group);
    CPieceServices& pieces = GetPieceServices();
    // Equal ends mean the group stands still, so it is not queued. Monster groups are let through
    // even then.
    if (!pieces.IsMonsterGroup(group) &&
        pieces.GetMotionOrigin(group) == pieces.GetMotionDestination(group)) {
        return;
    }
    m_moving.push_back(group);
}

void CPlayer::SetMovingGroups(std::vector<CGroup*> groups) { m_moving = std::move(groups); }

void CPlayer::RemoveMovingGroup(CGroup* group) { Drop(m_moving, group); }

void CPlayer::ClearMovingGroups() { m_moving.clear(); }

void CPlayer::AddCreatureHolder(CCreature* creature) {
    CGroup* holder = GetPieceServices().MakeCreatureHolder(this, &m_offBoard, creature);
    // The holder joins the retired groups, so ClearCreatureHolders or ClearGroups deletes it
    // later.
    if (holder && !Holds(m_retired, holder)) m_retired.push_back(holder);
}

// Takes away the sprite but keeps the group object until ClearCreatureHolders or ClearGroups, so
// code still working with it keeps a valid pointer. It is not taken out of m_groups here.
void CPlayer::RetireGroup(CGroup* group) {
    if (!group) return;
    GetPieceServices().DeleteSpriteStrip(group);
    if (!Holds(m_retired, group)) m_retired.push_back(group);
}

void CPlayer::DetachFromRetiredGroups(CSpell* spell) {
    if (!spell) return;
    // The steps below may release the spell while later members still have to be compared with it.
    const CSpellRef keep = CSpellRef::WhileHeld(spell);
    CPieceServices& pieces = GetPieceServices();
    CDuelServices& duel = GetDuelServices();
    for (CGroup* group : std::vector<CGroup*>(m_retired)) {
        for (CCreature* member : pieces.GetMembers(group)) {
            CSpellHost* host = pieces.CreatureHost(member);
            if (!host || !host->GetAttachedHead() || !host->GetAttachedHead()->Contains(spell)) {
                continue;
            }
            spell->ClearAttached();
            // The owner's list is only marked, so this may run while that list is being walked.
            if (CPlayer* owner = spell->GetOwner()) duel.MarkSpellRemoved(owner, spell);
            host->RemoveAttachedSpell(spell);
            // A target that names some other host is left as it is.
            if (spell->GetTargetHost() == host) spell->SetTarget(nullptr);
        }
    }
}

void CPlayer::ClearCreatureHolders() {
    std::vector<CGroup*> retired;
    // The member list is empty before the first delete, so a call back into this player finds no
    // group that is being deleted.
    retired.swap(m_retired);
    CPieceServices& pieces = GetPieceServices();
    for (CGroup* group : retired) {
        // Nothing may keep a deleted group.
        RemoveGroup(group);
        pieces.DeleteGroup(group);
    }
}

void CPlayer::ClearGroups() {
    m_moving.clear();
    m_combat.clear();
    std::vector<CGroup*> groups;
    groups.swap(m_groups);
    std::vector<CGroup*> retired;
    retired.swap(m_retired);
    CPieceServices& pieces = GetPieceServices();
    for (CGroup* group : groups) {
        // The square drops its pointer before the group is deleted, or it would name a dead group.
        if (CSquare* square = pieces.GetGroupSquare(group)) square->ForgetGroup(group);
        // A group may be both listed and retired; it is then left to the second loop, so it is
        // deleted once.
        if (!Holds(retired, group)) pieces.DeleteGroup(group);
    }
    for (CGroup* group : retired) pieces.DeleteGroup(group);
}

// ---- Structures ----

void CPlayer::AddStructure(CSquare* square) {
    if (square) m_structures.push_back(square);
}

void CPlayer::RemoveStructure(CSquare* square) {
    auto it = std::find(m_structures.begin(), m_structures.end(), square);
    if (it == m_structures.end()) return;
    m_structures.erase(it);
    // The square is already off the list, so rules asked during the recheck see the player without
    // this structure. A square that was not listed causes no recheck.
    GetDuelServices().RecheckAttachedSpells(square, nullptr, kTargetStructure);
}

// Empties the list at once, without the recheck of attached spells that RemoveStructure makes.
void CPlayer::ClearFactories() { m_structures.clear(); }

CStructure* CPlayer::GetCastle() {
    for (CSquare* square : m_structures) {
        if (square->GetStructureKind() == kStructureCastle) return square->GetStructure();
    }
    return nullptr;
}

// ---- Turn steps ----

void CPlayer::CalculateMovement() {
    QM_Misc::Log("CPlayer::CalculateMovement()", 6);
    CPieceServices& pieces = GetPieceServices();
    // Monster groups choose and queue their steps before any group sets off, so their choice is
    // made with no step of this pass begun. They follow the groups that were already queued.
    for (CGroup* group : std::vector<CGroup*>(m_groups)) {
        if (HasGroupListed(group) && pieces.IsMonsterGroup(group) &&
            pieces.MoveTowardTarget(group)) {
            QueueMove(group);
        }
    }
    for (CGroup* group : std::vector<CGroup*>(m_moving)) {
        // Moving one group may take another off the list, so each is looked up again before it is
        // used.
        if (!Holds(m_moving, group)) continue;
        if (CSquare* origin = pieces.GetMotionOrigin(group)) origin->MoveGroup(group);
    }
}

void CPlayer::DoBounces() {
    QM_Misc::Log("CPlayer::DoBounces()", 6);
    CPieceServices& pieces = GetPieceServices();
    // Three moving groups allow 64 * 4 = 256 restarts; the 257th ends the walk with a log line.
    const int limit = kBounceRestartsPerGroup * (static_cast<int>(m_moving.size()) + 1);
    int restarts = 0;
    bool again = true;
    while (again) {
        again = false;
        // Walks the live list by index. A merge or a death may have changed it, so the walk breaks
        // off at once and starts again from the first group.
        for (std::size_t i = 0; i < m_moving.size(); ++i) {
            CSquare* square = pieces.GetGroupSquare(m_moving[i]);
            if (!square) continue;
            if (square->HandleGroupsMerge()) {
                QM_Misc::Log("Bounced!", 6);
                again = true;
            } else if (!square->HasGroup()) {
                QM_Misc::Log("Group killed in bounce, start over.", 6);
                again = true;
            }
            if (again) break;
        }
        if (again && ++restarts > limit) {
            QM_Misc::Log("****GLITCH: CPlayer::DoBounces gave up after " +
                             std::to_string(restarts) + " restarts",
                         2);
            break;
        }
    }
    QM_Misc::Log("Finished CPlayer::DoBounces()", 6);
}

void CPlayer::ContinueMoves() {
    CPieceServices& pieces = GetPieceServices();
    for (CGroup* group : std::vector<CGroup*>(m_groups)) {
        if (!HasGroupListed(group) || !pieces.HasExtraMove(group)) continue;
        // Each group with an extra move sets off before the next is asked, unlike in
        // CalculateMovement, where all are queued first.
        QueueMove(group);
        if (CSquare* origin = pieces.GetMotionOrigin(group)) origin->MoveGroup(group);
    }
}

void CPlayer::RefreshGroups() {
    CPieceServices& pieces = GetPieceServices();
    for (CGroup* group : std::vector<CGroup*>(m_groups)) {
        if (HasGroupListed(group)) pieces.ApplyMemberEffects(group);
    }
}

bool CPlayer::ResolveCombat(bool edgePass) {
    CPieceServices& pieces = GetPieceServices();
    CPlayer* neutral = GetDuelServices().GetNeutralPlayer();
    bool fought = false;
    // A separate list lets RemoveGroup strike out groups that die in a battle, so the loop never
    // takes up a deleted one. Groups gained during the pass are not added.
    m_combat = m_groups;
    while (!m_combat.empty()) {
        CGroup* group = m_combat.front();
        m_combat.erase(m_combat.begin());
        // The square outlives the group, which a battle may delete.
        CSquare* square = pieces.GetGroupSquare(group);
        if (!square) continue;
        for (CSquare* next : square->CollectOrthogonalNeighbours()) {
            // Asked for each neighbour in turn, because an earlier battle may have emptied the
            // square.
            if (!next->HasGroup()) continue;
            CGroup* partner = next->GetGroup();
            CPlayer* owner = pieces.GetGroupOwner(group);
            CPlayer* partnerOwner = pieces.GetGroupOwner(partner);
            // One willing side is enough: the words are joined, so 1 for a player's group and 2
            // for a monster group give 3, which has both bits.
            const int words = pieces.GetCombatWord(group) | pieces.GetCombatWord(partner);
            bool battle = false;
            // The edge pass covers battles between different owners, by bit 1. The other pass
            // covers groups of one owner, by bit 2, and any partner of the neutral player whatever
            // the words.
            if (edgePass) {
                battle = partnerOwner != owner && (words & 1) != 0;
            } else {
                battle = (partnerOwner == owner && (words & 2) != 0) || partnerOwner == neutral;
            }
            if (!battle) continue;
            // Both sides' groups are stepped by their owners' frame ticks.
            m_movementState = kFighting;
            if (owner) owner->m_movementState = kFighting;
            if (partnerOwner) partnerOwner->m_movementState = kFighting;
            fought = true;
            pieces.FightBattle(group, partner);
            // A group that survives goes on to its next neighbour and may fight several times; one
            // that is gone must not be used again.
            if (!square->HasGroup() || !HasGroupListed(group)) break;
        }
    }
    return fought;
}

void CPlayer::NextGroupSpriteFrame() {
    QM_Misc::Log("CPlayer::NextGroupSpriteFrame()", 6);
    CPieceServices& pieces = GetPieceServices();
    // Outside a fight the moving groups are stepped; during one, only the two groups of the
    // running battle.
    if (m_movementState != kFighting) {
        for (CGroup* group : std::vector<CGroup*>(m_moving)) {
            if (Holds(m_moving, group)) pieces.NextSpriteFrame(group, m_movementState);
        }
        QM_Misc::Log("end CPlayer::NextGroupSpriteFrame()", 6);
        return;
    }
    CGroup* a = nullptr;
    CGroup* b = nullptr;
    if (!pieces.GetBattleGroups(a, b) || !a || !b) {
        QM_Misc::Log("return CPlayer::NextGroupSpriteFrame()", 6);
        return;
    }
    CSquare* squareA = pieces.GetGroupSquare(a);
    CSquare* squareB = pieces.GetGroupSquare(b);
    // The group with the smaller y is stepped first. With equal y, or when a square is missing, b
    // comes first.
    const bool aFirst = squareA && squareB && squareA->GetY() < squareB->GetY();
    for (CGroup* group : {aFirst ? a : b, aFirst ? b : a}) {
        // Each player steps only its own groups, so a battle between two players needs this call
        // on both.
        if (pieces.GetGroupOwner(group) == this) pieces.NextSpriteFrame(group, kFighting);
    }
    QM_Misc::Log("end CPlayer::NextGroupSpriteFrame()", 6);
}

bool IsCastingAllowed() { return GetDuelServices().IsCastingAllowed(); }
