/*
 * Carries the shared life of a spell: its cost and texts, the checks on its target and the ways it
 * leaves the game. Leaving play marks the spell in its owner's and its host's lists, removes the
 * riders attached to it and then rechecks the host's other spells, which can set off further
 * removals. Detach is the lighter way and takes back a pending entry. Lists count as holders of a
 * spell, so steps that may drop the last reference keep one of their own meanwhile. Copies of a
 * group spell find each other through their target's group.
 */
#include "game/rules/spell.h"

#include <string>

#include "common/log.h"
#include "common/spell_cost.h"
#include "game/rules/global_spells.h"

// ---- CGamePiece ----

CGamePiece::~CGamePiece() { DeletePicture(); }

void CGamePiece::SetPicture(std::unique_ptr<CPicture> picture) { m_picture = std::move(picture); }

void CGamePiece::DeletePicture() { m_picture.reset(); }

// ---- CSpell ----

CSpell::CSpell(std::int32_t kind, std::int32_t targetKind, CPlayer* owner)
    : m_kind(kind), m_targetKind(targetKind), m_firstOwner(owner), m_owner(owner) {}

// A remaining reference is only logged; destruction goes on. Riders are told to forget this
// carrier but are not removed from play here, which is the work of ClearAttached.
CSpell::~CSpell() {
    if (m_refCount != 0) {
        QM_Misc::Log("****GLITCH: a spell was deleted while a list still holds it", 2);
    }
    // Riders that outlive their carrier must not reach back to it.
    for (CSpellList* n = m_attached; n; n = n->GetNext()) {
        if (CSpell* rider = n->GetSpell()) rider->ForgetCarrier(this);
    }
}

CSquare* CSpell::GetTargetSquare() const {
    return m_targetSquare ? m_targetSquare->AsSquare() : nullptr;
}

CCreature* CSpell::GetTarget() const {
    CSpellHost* target = GetTargetHost();
    return target ? target->AsCreature() : nullptr;
}

// Clears the pointers only and leaves the host's lists alone. Square and target are compared
// separately because a spell can hold both.
void CSpell::ForgetHost(const CSpellHost* host) {
    if (m_targetSquare == host) m_targetSquare = nullptr;
    if (GetTargetHost() == host) SetTarget(nullptr);
}

// Made on first request and then kept; after DeletePicture the next call makes a new one. The
// spell keeps ownership, so callers must not delete the result.
CPicture* CSpell::GetPicture() {
    if (!m_picture) m_picture = GetDuelServices().MakeSmallCard(this);
    return m_picture.get();
}

// The order matters: owner's list, mark on the host, riders, recheck of the host, redraw, and last
// the notice that the spell left play. The reference held at the top keeps the members readable
// through all of these calls.
void CSpell::RemoveFromPlay() {
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    CDuelServices& services = GetDuelServices();
    if (m_owner) services.MarkSpellRemoved(m_owner, this);

    CSpellHost* host = nullptr;
    const bool squareHost = IsSquareTargetKind(m_targetKind);
    if (squareHost) {
        host = m_targetSquare;
    } else if (IsCreatureTargetKind(m_targetKind)) {
        host = GetTargetHost();
    } else {
        host = services.GetGlobalSpells();
    }
    // With no host, or a host without spells, only the mark in the owner's list has been made;
    // riders, recheck and the final notice are skipped.
    if (!host || !host->GetAttachedSpells()) return;

    // Marked, not unlinked, so a walk already standing on this node can go on. It comes before the
    // recheck, so the remaining spells are judged with this one already counted as gone.
    host->GetAttachedSpells()->Mark(this);
    ClearAttached();
    RecheckHost(host, squareHost);

    if (squareHost) services.RedrawSquare(host);
    // The outline is shared by the creature's visible spells, so it goes only when no other one is
    // left. With one visible and one invisible spell, removing the visible one drops it.
    if (IsCreatureTargetKind(m_targetKind)) {
        bool visibleLeft = false;
        CSpellList::WalkGuard guard;
        for (CSpellList* n = host->GetAttachedSpells(); n && !visibleLeft; n = n->Next(true)) {
            CSpell* other = n->GetSpell();
            if (!other) break;
            visibleLeft = other != this && other->IsVisible();
        }
        if (!visibleLeft) services.DropCreatureOutline(host);
    }
    services.SpellLeftPlay(this);
}

// Removing a spell can change the chain and the answers of spells already asked, so each removal
// restarts the walk from the head. With A, B and C where B fails, A is asked, B is removed, then A
// and C are asked; the work ends after a pass that removes nothing.
void CSpell::RemoveSpellsThatFail(CSpellHost* host, const CSpell* except,
                                  const std::function<bool(CSpell&)>& holds) {
    CSpellList::WalkGuard guard;
    bool again = true;
    while (again) {
        again = false;
        for (CSpellList* n = host->GetAttachedSpells(); n; n = n->Next(true)) {
            CSpell* other = n->GetSpell();
            if (!other) break;
            if (other == except) continue;
            // Both the question and the removal run the spell's own code, which may release it, so
            // a reference is held for this step.
            const CSpellRef keep(other);
            if (holds(*other)) continue;
            other->RemoveFromPlay();
            // A spell whose own host is elsewhere is not marked here by leaving play; it
            // must not be asked again, or the walk would never end.
            n->SetMark(true);
            again = true;
            break;
        }
    }
}

// Each spell removed here runs its own RemoveFromPlay and so rechecks its own host, letting one
// loss cascade. A structure spell whose square has lost its structure answers kRuleVeto, 1, which
// is below the passing value 2, and goes.
void CSpell::RecheckHost(CSpellHost* host, bool squareHost) {
    // A duel being torn down asks its cards nothing more.
    if (GetDuelServices().IsDuelEnding()) return;
    RemoveSpellsThatFail(host, this, [squareHost](CSpell& other) {
        if (!RulePasses(other.CheckTarget())) return false;
        if (squareHost && other.GetTargetSquareHost()) {
            return RulePasses(other.CheckTargetSquare(other.GetTargetSquareHost()));
        }
        return true;
    });
}

// Undoes a pending placement: no marks, no riders, no recheck. The square is forgotten only after
// its pending entry is gone and its creature bar refreshed, as both steps need the pointer.
void CSpell::Detach() {
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    CDuelServices& services = GetDuelServices();
    if (m_targetKind == kTargetGlobal) {
        if (CGlobalSpells* global = services.GetGlobalSpells()) global->RemovePendingSpell(this);
    } else if (CSpellHost* square = m_targetSquare) {
        square->RemovePendingSpell(this);
        services.RefreshCreatureBar(square);
        m_targetSquare = nullptr;
    }
}

void CSpell::AddAttached(CSpell* spell) { AppendAttached(spell); }

// A spell that is not listed here is ignored. The back pointer is cleared before the node goes,
// because dropping the node may release the last reference to the rider; the returned head must be
// stored, since the removed node may have been the first.
void CSpell::RemoveAttached(CSpell* spell) {
    if (!spell || !m_attached || !m_attached->Contains(spell)) return;
    spell->ForgetCarrier(this);
    m_attached = m_attached->Remove(spell);
}

// Serves a rider that is being destroyed, so unlike RemoveAttached it does not call back into the
// rider.
void CSpell::ForgetRider(const CSpell* rider) {
    if (m_attached) m_attached = m_attached->ForgetSpell(rider, m_attached);
}

void CSpell::ClearAttached() {
    // The chain leaves the spell before any rider is called, so a rider that asks to be
    // dropped finds nothing to unlink and the walk keeps its ground.
    CSpellList* riders = TakeAttached();
    if (!riders) return;
    {
        CSpellList::WalkGuard guard;
        // This walk visits marked nodes too: such riders are not removed again below, but they
        // still point at this carrier and must let go of it.
        for (CSpellList* n = riders; n; n = n->GetNext()) {
            if (CSpell* rider = n->GetSpell()) rider->ForgetCarrier(this);
        }
        // The head is tested separately because Next(true) can skip only the nodes that follow it.
        // A rider already marked has left play and must not do so twice.
        for (CSpellList* n = riders->IsMarked() ? riders->Next(true) : riders; n;
             n = n->Next(true)) {
            CSpell* rider = n->GetSpell();
            if (!rider) continue;
            const CSpellRef keep(rider);
            rider->RemoveFromPlay();
        }
    }
    // The nodes are deleted only after the guard's scope has closed, when no walk stands on them.
    CSpellList::DeleteChain(riders);
}

// UpdateCreature is called only when TakeDamage returns 2; after any other result the creature is
// not updated here. The kill is logged only when both calls report it.
void CSpell::DamageMinion(int amount, CSpellHost* creature, bool ignoreArmor, int damageMode) {
    if (!creature) return;
    CDuelServices& services = GetDuelServices();
    if (services.TakeDamage(creature, amount, ignoreArmor, damageMode) == 2 &&
        services.UpdateCreature(creature, true) >= 2) {
        QM_Misc::Log(GetName() + "killed creature", 6);
    }
}

// Only structure spells object, and only when a square is given that has no structure. A null
// square counts as no objection, so the caller has to rule that case out itself.
RuleAnswer CSpell::CheckTargetSquare(CSpellHost* square) {
    if (m_targetKind != kTargetStructure || !square) return kRuleNoObjection;
    return GetDuelServices().HasStructure(square) ? kRuleNoObjection : kRuleVeto;
}

// Asks the same of the square the spell already holds; a spell without a square passes.
RuleAnswer CSpell::CheckTarget() {
    if (m_targetKind != kTargetStructure || !m_targetSquare) return kRuleNoObjection;
    return GetDuelServices().HasStructure(m_targetSquare) ? kRuleNoObjection : kRuleVeto;
}

// Ids outside the card range get the default cost and are never altered. For cards, the owner's
// spells in force change a local copy, so repeated calls do not pile up changes; without an owner
// the listed cost stands.
CSpellCost CSpell::GetCost() {
    CSpellCost cost;
    const int id = GetId();
    if (id < kFirstCardId || id > kLastCardId) return cost;
    cost = GetSpellCost(id);
    if (m_owner) {
        if (CSpellList* active = GetDuelServices().GetActiveSpells(m_owner)) {
            active->ApplyCost(kCodeCostChange, this, cost);
        }
    }
    return cost;
}

// A picture id of -1 means the spell's own id is used: id 12 gives "12.bmp", but with picture id
// 40 it gives "40.bmp".
std::string CSpell::GetPictureName() {
    const int id = m_pictureId == -1 ? GetId() : m_pictureId;
    return std::to_string(id) + ".bmp";
}

// Summonings and terrain spells have a single word and return early, summoning being tested first.
// The others join target and kind, so a recruit group alteration reads "Recruit Group Alteration".
std::string CSpell::GetTypeText() const {
    if (m_kind == kKindSummoning) return "Summoning";
    if (m_targetKind == kTargetTerrain) return "Terrain";
    std::string text;
    switch (m_targetKind) {
        case kTargetRecruit: text = "Recruit "; break;
        case kTargetMonster: text = "Monster "; break;
        case kTargetMinion: text = "Minion "; break;
        case kTargetRecruitGroup: text = "Recruit Group "; break;
        case kTargetMonsterGroup: text = "Monster Group "; break;
        case kTargetGroup: text = "Group "; break;
        case kTargetSquare: text = "Square "; break;
        case kTargetStructure: text = "Structure "; break;
        case kTargetGlobal: text = "Global "; break;
        default: break;
    }
    switch (m_kind) {
        case kKindManifestation: text += "Manifestation"; break;
        case kKindAlteration: text += "Alteration"; break;
        case kKindConjuration: text += "Conjuration"; break;
        case kKindHero: text += "Hero"; break;
        default: break;
    }
    return text;
}

// ---- CMinionSpell ----

CMinionSpell::CMinionSpell(std::int32_t kind, CPlayer* owner, std::int32_t targetKind)
    : CSpell(kind, targetKind, owner) {}

CMinionSpell::~CMinionSpell() = default;

// Without a creature the spell's own target is hit; if that is null too, DamageMinion does
// nothing.
void CMinionSpell::DamageTarget(int amount, CSpellHost* creature, bool ignoreArmor) {
    DamageMinion(amount, creature ? creature : m_target, ignoreArmor, 4);
}

// Replaces the base version, since a creature spell can be pending on a square and on creatures at
// once. Both halves run if both pointers are set, and each pointer is cleared after its last use.
void CMinionSpell::Detach() {
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    CDuelServices& services = GetDuelServices();
    if (CSpellHost* square = GetTargetSquareHost()) {
        square->RemovePendingSpell(this);
        services.RefreshCreatureBar(square);
        services.RedrawSquare(square);
        SetTargetSquare(nullptr);
    }
    if (CSpellHost* target = m_target) {
        // The group is looked up through the target, so this must come before the target is
        // cleared. A group spell whose target has no group is treated as a spell on one creature.
        CSpellHost* group =
            IsGroupTargetKind(GetTargetKind()) ? services.GetCreatureGroup(target) : nullptr;
        if (group) {
            for (CSpellHost* member : services.GetGroupMembers(group)) {
                member->RemovePendingSpell(this);
                services.RedrawCreature(member);
            }
        } else {
            target->RemovePendingSpell(this);
            services.RedrawCreature(target);
        }
        m_target = nullptr;
    }
}

// Looked up on each call instead of stored, so the answer follows the creature when it changes
// groups.
CGroup* CMinionSpell::GetTargetGroup() const {
    if (!m_target) return nullptr;
    CSpellHost* group = GetDuelServices().GetCreatureGroup(m_target);
    return group ? group->AsGroup() : nullptr;
}

void CMinionSpell::SetHitSound(const std::string& name) {
    m_hitSound = GetDuelServices().LoadSound(name, 3, 0);
}

void CMinionSpell::SetMissSound(const std::string& name) {
    m_missSound = GetDuelServices().LoadSound(name, 3, 0);
}

void CMinionSpell::SetBounceSound(const std::string& name) {
    m_bounceSound = GetDuelServices().LoadSound(name, 3, 0);
}

// ---- CGroupSpell ----

CGroupSpell::CGroupSpell(std::int32_t kind, CPlayer* owner, std::int32_t targetKind,
                         bool oneMember)
    : CMinionSpell(kind, owner, targetKind), m_oneMember(oneMember ? 1 : 0) {}

// Visits the spells with this id on the other members of the target's group, at most one per
// member. The target itself is skipped, so the caller's own copy is not visited; without a target
// or group nothing happens.
template <class F>
void CGroupSpell::ForOtherCopies(F&& visit) const {
    CSpellHost* target = GetTargetHost();
    if (!target) return;
    CDuelServices& services = GetDuelServices();
    CSpellHost* group = services.GetCreatureGroup(target);
    if (!group) return;
    const int id = const_cast<CGroupSpell*>(this)->GetId();
    for (CSpellHost* member : services.GetGroupMembers(group)) {
        if (member == target || !member->GetAttachedHead()) continue;
        if (auto* copy = dynamic_cast<CGroupSpell*>(member->GetAttachedHead()->FindById(id))) {
            visit(copy);
        }
    }
}

// Answers false for the acting copy itself, and also when there is no target or group to search.
bool CGroupSpell::IsOtherCopyActing() const {
    if (m_acting) return false;
    bool acting = false;
    ForOtherCopies([&acting](CGroupSpell* copy) { acting = acting || copy->IsActingCopy(); });
    return acting;
}

void CGroupSpell::ClearOtherCopies() {
    ForOtherCopies([](CGroupSpell* copy) { copy->SetActingCopy(false); });
}

// Keeps at most one acting copy among those the group walk reaches. If the second member's copy is
// acting and the third's calls this, the second is switched off and the third on;
// IsOtherCopyActing is then true for the second and false for the third.
void CGroupSpell::MakeActingCopy() {
    ClearOtherCopies();
    m_acting = 1;
}

// ---- CAttachedSpell ----

CAttachedSpell::CAttachedSpell(CSpell* carrier, std::int32_t kind, CPlayer* owner,
                               std::int32_t targetKind, bool oneMember)
    : CGroupSpell(kind, owner, targetKind, oneMember), m_carrier(carrier) {
    m_visible = 0;
    // From here carrier and rider point at each other, and the carrier's list counts as a holder
    // of the rider. Each way out has to undo both sides.
    if (m_carrier) m_carrier->AddAttached(this);
}

CAttachedSpell::~CAttachedSpell() {
    // Deleted while its carrier still lists it (a copy no member took, deleted by the code
    // that made it): the carrier lets go of the node without a second release.
    if (CSpell* carrier = m_carrier) {
        m_carrier = nullptr;
        carrier->ForgetRider(this);
        // Takes off the count of the carrier's list, so the base destructor, which logs any count
        // other than 0, sees only other holders.
        if (m_refCount > 0) --m_refCount;
    }
}

// Leaving the carrier may drop the last reference, hence the one held here while the base version
// still works on the spell.
void CAttachedSpell::RemoveFromPlay() {
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    LeaveCarrier();
    CSpell::RemoveFromPlay();
}

// The pointer is cleared first, so the ForgetCarrier call coming back from RemoveAttached finds
// nothing to do. Nothing may touch the spell after that call unless the caller holds a reference.
void CAttachedSpell::LeaveCarrier() {
    CSpell* carrier = m_carrier;
    if (!carrier) return;
    m_carrier = nullptr;
    carrier->RemoveAttached(this);
}

// Only the present carrier is forgotten; a call from any other spell changes nothing.
void CAttachedSpell::ForgetCarrier(const CSpell* carrier) {
    if (m_carrier == carrier) m_carrier = nullptr;
}

// ---- Terrain and bonus effects ----

CTerrainSpell::CTerrainSpell(CPlayer* owner) : CSpell(kKindAlteration, kTargetTerrain, owner) {}

CEffect03::CEffect03(CPlayer* owner, int bonus)
    : CMinionSpell(kKindAlteration, owner, kTargetMinion), m_bonus(bonus) {}

CEffect17::CEffect17(CPlayer* owner, int bonus)
    : CMinionSpell(kKindAlteration, owner, kTargetMinion), m_bonus(bonus) {}

CEffect21::CEffect21(CPlayer* owner, int bonus)
    : CMinionSpell(kKindAlteration, owner, kTargetMinion), m_bonus(bonus) {}

// ---- Free helpers ----

void DiscardSpell(CSpell* spell) {
    if (!spell) return;
    const CSpellRef hold(spell);
    // The carrier's list would otherwise still hold the rider after the local reference is
    // released.
    if (auto* rider = dynamic_cast<CAttachedSpell*>(spell)) rider->LeaveCarrier();
}

// The target kind is passed in, not read from the spell. Null comes back for a missing host or a
// kind outside the three families; otherwise the result is the host's.
CSpellList* DetachFromHost(CSpell* spell, CSpellHost* host, std::int32_t targetKind) {
    if (!host) return nullptr;
    if (IsSquareTargetKind(targetKind) || targetKind == kTargetGlobal ||
        IsCreatureTargetKind(targetKind)) {
        return host->DetachSpell(spell);
    }
    return nullptr;
}

// Works in two stages: first the owner's groups are searched for the spell whatever its target
// kind, then the target kind decides which host lets go of it. The second stage reaches hosts
// outside the owner's groups.
void DetachSpellFromTargets(CSpell* spell) {
    if (!spell) return;
    const CSpellRef keep = CSpellRef::WhileHeld(spell);
    CDuelServices& services = GetDuelServices();

    if (CPlayer* owner = spell->GetOwner()) {
        for (CSpellHost* group : services.GetPlayerGroups(owner)) {
            for (CSpellHost* member : services.GetGroupMembers(group)) {
                CSpellList* head = member->GetAttachedHead();
                if (!head || !head->Contains(spell)) continue;
                spell->ClearAttached();
                services.MarkSpellRemoved(owner, spell);
                member->RemoveAttachedSpell(spell);
                // The creature has already let go, so clearing the target keeps the second stage
                // from detaching the spell from it again.
                if (spell->GetTargetHost() == member) spell->SetTarget(nullptr);
            }
        }
    }

    const std::int32_t kind = spell->GetTargetKind();
    auto* groupSpell = dynamic_cast<CGroupSpell*>(spell);
    // A member copy sits on one creature and is detached like a single-creature spell. Any other
    // group spell is taken off every member of the first group on its target square.
    const bool memberCopy = groupSpell && groupSpell->IsMemberCopy();
    if (IsSquareTargetKind(kind)) {
        if (CSpellHost* square = spell->GetTargetSquareHost()) {
            square->ClearPendingSpells();
            square->DetachSpell(spell);
        }
    } else if (kind == kTargetRecruit || kind == kTargetMonster || kind == kTargetMinion ||
               (IsGroupTargetKind(kind) && memberCopy)) {
        if (CSpellHost* creature = spell->GetTargetHost()) {
            creature->ClearPendingSpells();
            creature->DetachSpell(spell);
            spell->SetTarget(nullptr);
        }
    } else if (IsGroupTargetKind(kind)) {
        CSpellHost* group = services.GetFirstGroup(spell->GetTargetSquareHost());
        if (group) {
            for (CSpellHost* member : services.GetGroupMembers(group)) {
                member->ClearPendingSpells();
                member->DetachSpell(spell);
            }
        }
    } else if (kind == kTargetGlobal) {
        if (CGlobalSpells* global = services.GetGlobalSpells()) {
            global->ClearPendingSpells();
            global->RemoveSpell(spell);
        }
    }
}

// The state is taken by reference because pumping is what lets it change: from 1 the loop pumps
// until it reads 0 or 2. If the pump refuses, the wait ends early and another value comes back, so
// callers must check the result. The referenced word must outlive the wait.
std::int32_t WaitForAnimation(const std::int32_t& stateWord) {
    CDuelServices& services = GetDuelServices();
    while (stateWord != 0 && stateWord != 2) {
        if (!services.PumpForWait()) break;
    }
    return stateWord;
}
