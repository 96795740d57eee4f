/*
 * Gives the copies of one group card their shared moves: each copy sits on a member, finds the
 * others through its target's group and can take them off together. The step cards record a step
 * in AllowStep and turn it into a new destination in HasExtraMove, so the second depends on the
 * first. Free functions beside them test targets, dispel, kill members, change a group's side and
 * cast spells that a card made. TakeCopiesOff and DispelAll hold the running card before removing
 * spells, so that its object outlives the work.
 */
#include "game/cards/group_kit.h"

#include <string>

#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"

// ---- Copies on the members ----

CGroup* CGroupCard::TargetGroup() const {
    CCreature* creature = GetTarget();
    return creature ? creature->GetGroup() : nullptr;
}

CSquare* CGroupCard::GroupSquare() const {
    CGroup* group = TargetGroup();
    return group ? group->GetSquare() : nullptr;
}

// Collects first and lets callers act afterwards, so a copy leaving play cannot disturb the walk
// over members or their spell lists. Without a target or a group the result is empty, and a member
// without this card's id adds nothing.
std::vector<CSpellRef> CGroupCard::OtherCopies() const {
    std::vector<CSpellRef> copies;
    CGroup* group = TargetGroup();
    if (!group) return copies;
    CCreature* self = GetTarget();
    const int id = const_cast<CGroupCard*>(this)->GetId();
    for (CCreature* member : group->GetMembers()) {
        if (member == self) continue;
        CSpellList* head = member->GetAttachedHead();
        if (CSpell* copy = head ? head->FindById(id) : nullptr) copies.emplace_back(copy);
    }
    return copies;
}

void CGroupCard::RemoveOtherCopies() {
    for (const CSpellRef& copy : OtherCopies()) copy->RemoveFromPlay();
}

// The other copies go first because they are found through this card's own target and group. The
// held reference keeps this object valid until its own removal is done.
void CGroupCard::TakeCopiesOff() {
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    RemoveOtherCopies();
    RemoveFromPlay();
}

void CGroupCard::ShowGroupAgain() {
    CSquare* square = GroupSquare();
    if (!square) return;
    CDuelServices& duel = GetDuelServices();
    if (duel.CreatureBarShows(square)) {
        duel.ShowSquareOnBar(square);
    } else if (duel.IsCombatPanelActive()) {
        duel.RefreshCreatureBar(square);
    }
}

bool CGroupCard::Ending() { return GetDuelServices().IsDuelEnding(); }

// ---- Target tests and common actions ----

RuleAnswer MonstersOnly(const CSpell& card) {
    CCreature* target = card.GetTarget();
    return !target || target->IsMonster() ? kRuleNoObjection : kRuleVeto;
}

RuleAnswer OwnCreaturesOnly(const CSpell& card) {
    CCreature* target = card.GetTarget();
    return !target || target->GetOwner() == card.GetOwner() ? kRuleNoObjection : kRuleVeto;
}

RuleAnswer ArcherMembersOnly(const CSpell& card) {
    return card.GetTarget() ? ArchersOnly(card) : kRuleNoObjection;
}

void DispelAll(CSpell& card) {
    CSpellHost* host = card.GetTargetHost();
    if (!host) return;
    const CSpellRef keep = CSpellRef::WhileHeld(&card);
    // Leaving play may take others with it, so the walk starts again after each removal.
    for (bool removed = true; removed;) {
        removed = false;
        // Held beyond the guarded walk, so the removal below runs after the guard is released and
        // on a spell that still exists.
        CSpellRef next;
        {
            CSpellList::WalkGuard guard;
            for (CSpellList* n = host->GetAttachedSpells(); n; n = n->Next(true)) {
                CSpell* other = n->GetSpell();
                // The card itself and hidden spells are passed over. With visible A and B
                // attached, three walks run: one finds A, one finds B, and the last finds nothing
                // and ends the loop. This relies on a removed spell no longer turning up in the
                // walk.
                if (other && other != &card && other->IsVisible()) {
                    next.Assign(other);
                    break;
                }
            }
        }
        if (next) {
            next->RemoveFromPlay();
            removed = true;
        }
    }
}

void KillMembers(CGroup* group, bool checkRules) {
    ForEachMember(group, [checkRules](CCreature* member) {
        if (member->IsAlive()) member->Update(checkRules);
    });
}

int SideOf(CPlayer* player) {
    CDuelServices& duel = GetDuelServices();
    // The null test comes first so that a missing player gets 2 even if a seat is empty.
    if (player && player == duel.GetFirstSeat()) return 0;
    if (player && player == duel.GetSecondSeat()) return 1;
    return 2;
}

// The old owner must be read before SetOwner replaces it, or the group would stay in that player's
// list.
void ChangeGroupSide(CGroup* group, CPlayer* owner) {
    if (!group) return;
    if (CPlayer* old = group->GetOwner()) old->RemoveGroup(group);
    if (owner) owner->AddGroup(group);
    group->SetOwner(owner);
}

bool CastHeld(CSpell& creator, CSpell* spell, bool allowOccupied, bool allowStructure,
              bool shown, bool animate) {
    if (!spell) return false;
    // Keeps the spell alive through the cast and the refusal branch below, which still uses it.
    // When this reference goes, a spell that nothing else holds goes too.
    const CSpellRef hold(spell);
    const bool cast = GetDuelServices().CastHelperSpell(&creator, spell, allowOccupied,
                                                         allowStructure, shown, animate) != 0;
    if (!cast) {
        if (auto* rider = dynamic_cast<CAttachedSpell*>(spell)) rider->LeaveCarrier();
    }
    return cast;
}

// ---- One more step ----

CSquare* COneMoreStepCard::Continuation(CSquare* origin, CSquare* step, int times) {
    if (!origin || !step || !step->GetGrid()) return nullptr;
    // Repeats the last step's offset from the square stepped into. From (4,5) to (5,6) with times
    // 1 this gives (6,7), and with times 2 it gives (7,8).
    const int x = step->GetX() + times * (step->GetX() - origin->GetX());
    const int y = step->GetY() + times * (step->GetY() - origin->GetY());
    CSquare* square = step->GetGrid()->GetSquare(x, y);
    return square && square->IsOnBoard() ? square : nullptr;
}

// Records only the first step and never objects to it. Marking the other copies as stepped leaves
// this one alone with a continuation, so a group carrying several copies gets one extra step. With
// no motion origin, m_next stays null and no step follows.
RuleAnswer COneMoreStepCard::AllowStep(CSquare* square) {
    if (m_stepped || m_done) return kRuleNoObjection;
    m_stepped = 1;
    ForEachOtherCopy<COneMoreStepCard>([](COneMoreStepCard& copy) { copy.m_stepped = 1; });
    CGroup* group = TargetGroup();
    CSquare* origin = group ? group->GetMotionOrigin() : nullptr;
    m_stepInto = square;
    m_next = Continuation(origin, square, 1);
    return kRuleNoObjection;
}

RuleAnswer COneMoreStepCard::HasExtraMove() {
    CGroup* group = TargetGroup();
    if (m_done || !group) return kRuleNoObjection;
    // Set before the tests, so the chance is spent even when the answer is no. A copy without a
    // continuation uses up only its own turn here and leaves the recording copy free to grant.
    m_done = 1;
    // A step that was refused or bounced leaves the group short of the square the
    // continuation was reckoned from: no extra step then.
    if (!m_next || group->GetSquare() != m_stepInto) return kRuleNoObjection;
    ForEachOtherCopy<COneMoreStepCard>([](COneMoreStepCard& copy) { copy.m_done = 1; });
    // The old motion has to stop before the destination is set, and GetMotion is asked for only
    // afterwards. The redirect variant keeps the running motion and changes just its goal.
    if (m_extra == Extra::kRestart) group->StopMotion();
    group->GetMotion()->SetDestination(m_next);
    return kRuleGrant;
}

CSpell* COneMoreStepCard::Clone() {
    return CloneTaking<COneMoreStepCard>([this](COneMoreStepCard& copy) {
        copy.m_stepInto = m_stepInto;
        copy.m_next = m_next;
        copy.m_stepped = m_stepped;
        copy.m_done = m_stepped;
    });
}

std::string COneMoreStepCard::DescribeState() {
    std::string out = "stepped=" + std::to_string(m_stepped) + " done=" + std::to_string(m_done);
    if (m_next) {
        const plat::Point c = CSquareGrid::ToLocalView(m_next->GetX(), m_next->GetY());
        out += " next=" + std::to_string(c.x) + "," + std::to_string(c.y);
    }
    return out;
}

// Being hidden also keeps the card out of DispelAll, which removes only visible spells.
void COneMoreStepCard::StayHidden() {
    SetVisible(false);
    SetKind(kKindAlteration);
}

// Clears the squares together with both flags, so that AllowStep can record a new step and no old
// continuation is left to grant.
void COneMoreStepCard::ResetSteps() {
    m_stepInto = nullptr;
    m_next = nullptr;
    m_stepped = 0;
    m_done = 0;
}

void CMarchCard::OnTurnStart() {
    if (!Ending()) RemoveFromPlay();
}

// ---- Holding a group ----

void CHoldCard::OnTurnStart() {
    if (Ending()) return;
    // A counter starting at 0 becomes 1 and then 2 on the first two turn starts, and the third one
    // frees the group. The first copy to get here takes the others off as well.
    if (m_turns >= 2) {
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        ShowCard(*this);
        TakeCopiesOff();
    }
    ++m_turns;
}

CSpell* CHoldCard::Clone() {
    // The count travels with the copy, so it does not begin the hold anew: copied at 1, it is
    // freed at its second turn start.
    return CloneTaking<CHoldCard>([this](CHoldCard& copy) { copy.m_turns = m_turns; });
}
