/*
 * Shared behaviour for the card classes: income changes, turn limits, walks over squares and
 * groups, casting of helper spells, and target tests. An effect for a creature is first aimed and
 * then goes through the general cast helper, which discards whatever was not cast. Walks and
 * removals allow for cards and creatures leaving play midway. The target tests answer with a veto
 * or no objection, and they differ in what they say when the square or target is missing.
 */
#include "game/cards/card_kit.h"

#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"

// ---- Income cards ----

CSteadyIncomeCard::CSteadyIncomeCard(int id, CPlayer* owner, int powerBit, int amount)
    : CCard(id, kKindAlteration, kTargetGlobal, owner), m_powerBit(powerBit), m_amount(amount) {
    SetStack(true);
}

// The amount is added to the caller's running income on each matching call, so several such cards
// add up, and the card stays in play.
void CSteadyIncomeCard::PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) {
    if (player == GetOwner() && powerBit == m_powerBit) income += m_amount;
}

CBurstIncomeCard::CBurstIncomeCard(int id, CPlayer* owner, int powerBit, int amount)
    : CCard(id, kKindManifestation, kTargetGlobal, owner), m_powerBit(powerBit), m_amount(amount) {}

void CBurstIncomeCard::Cast() {
    // A manifestation leaves play after its cast; this one waits for the income.
    SetVisible(false);
    // With the kind changed, the card stays until PlayerIncomeChange pays out and removes it.
    SetKind(kKindAlteration);
}

void CBurstIncomeCard::PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) {
    if (player != GetOwner() || powerBit != m_powerBit) return;
    income += m_amount;
    // Removal comes last, so no field is read once the card has left play. Income for another
    // player or power leaves the card waiting.
    RemoveFromPlay();
}

// ---- Showing and turn counters ----

void ShowCard(CSpell& card) { GetDuelServices().ShowCard(&card); }

// The limit is tested before the count goes up. From 0 with a limit of 2, the first two calls
// return false and the third removes the card and returns true.
bool ExpireAfterTurns(CSpell& card, std::int32_t& turns, int limit) {
    bool expired = false;
    if (turns >= limit) {
        const CSpellRef keep = CSpellRef::WhileHeld(&card);
        ShowCard(card);
        card.RemoveFromPlay();
        expired = true;
    }
    ++turns;
    return expired;
}

// ---- Walks ----

void ForEachBoardSquare(const std::function<void(CSquare*)>& visit) {
    CSquareGrid* grid = GetDuelServices().GetGrid();
    if (!grid) return;
    grid->ForEachCanonical([&visit](CSquare* square, int, int) { visit(square); });
}

void ForEachMember(CGroup* group, const std::function<void(CCreature*)>& visit) {
    if (!group) return;
    CCreature* member = group->GetFirstMember();
    while (member) {
        // Read before the visit, because the visitor may kill or move this member and change its
        // link.
        CCreature* next = member->GetNext();
        visit(member);
        // If the visit took the next member out of this group, the walk ends here instead of
        // following links into another group.
        if (next && next->GetGroup() != group) break;
        member = next;
    }
}

bool KillCreature(CCreature* creature) {
    if (!creature || !creature->IsAlive()) return false;
    return RulePasses(creature->Update(true));
}

void KillEveryMember(CGroup* group) {
    ForEachMember(group, [](CCreature* member) {
        // Tested as each member is reached, so one that died through an earlier member's death is
        // not updated again.
        if (member->IsAlive()) member->Update(false);
    });
}

bool HoldsSpellInForce(CSquare* square, int id) {
    if (!square) return false;
    CSpellList* head = square->GetAttachedSpells();
    return head && head->FindById(id) != nullptr;
}

bool HoldsThisSpellInForce(CSquare* square, const CSpell* spell) {
    if (!square || !spell) return false;
    for (CSpellList* n = square->GetAttachedSpells(); n; n = n->GetNext()) {
        // Compares the object and not its id, so another copy of the same card does not match.
        // Marked entries do not count as in force.
        if (!n->IsMarked() && n->GetSpell() == spell) return true;
    }
    return false;
}

// Takes over the spell whatever the outcome: after false it has been discarded, and the caller
// must not use it. A null spell just gives false, so a failed creation can be passed straight in.
bool CastOrDrop(CSpell& creator, CSpell* spell, bool allowOccupied, bool allowStructure,
                bool shown, bool animate) {
    if (!spell) return false;
    // Held for the length of the cast: a group spell's original is taken by no host once its
    // members have their copies, and goes with this count.
    const CSpellRef keep(spell);
    if (GetDuelServices().CastHelperSpell(&creator, spell, allowOccupied, allowStructure, shown,
                                          animate)) {
        return true;
    }
    DiscardSpell(spell);
    return false;
}

bool CastOnCreature(CSpell& creator, CSpell* effect, CCreature* creature, bool visible) {
    if (!effect) return false;
    if (!creature) {
        // Without a creature the effect is still discarded, so the caller gives it up on this path
        // too.
        DiscardSpell(effect);
        return false;
    }
    effect->SetTarget(creature);
    effect->SetTargetSquare(creature->GetSquare());
    effect->SetVisible(visible);
    return CastOrDrop(creator, effect, false, false, false, true);
}

void RemoveVisibleSpells(CSquare* square, const CSpell* except) {
    if (!square) return;
    CSpellList::WalkGuard guard;
    for (CSpellList* n = square->GetAttachedSpells(); n; n = n->Next(true)) {
        CSpell* spell = n->GetSpell();
        // With a null exception, every visible spell goes.
        if (!spell || spell == except || !spell->IsVisible()) continue;
        // The list entry may hold the last other reference, so this one keeps the spell alive
        // until its removal has returned.
        const CSpellRef keep(spell);
        spell->RemoveFromPlay();
    }
}

void PlayCardSound(CSpell& card) {
    if (CGameSound* sound = card.GetSound()) sound->Play(0, 0);
}

// ---- Target tests ----

namespace {

// Gives null for a missing host, so the tests below need only one check for having no square.
CSquare* SquareOf(CSpellHost* host) { return host ? host->AsSquare() : nullptr; }

}  // namespace

RuleAnswer NoStructureSquare(CSpellHost* square) {
    CSquare* at = SquareOf(square);
    return at && at->HasStructureObject() ? kRuleVeto : kRuleNoObjection;
}

// The caller picks the answer for a missing square, while CastleSquare vetoes it and
// NoStructureSquare lets it pass.
RuleAnswer TownSquare(CSpellHost* square, RuleAnswer withoutSquare) {
    CSquare* at = SquareOf(square);
    if (!at) return withoutSquare;
    return at->GetStructureKind() == kStructureTown ? kRuleNoObjection : kRuleVeto;
}

RuleAnswer CastleSquare(CSpellHost* square) {
    CSquare* at = SquareOf(square);
    return at && at->GetStructureKind() == kStructureCastle ? kRuleNoObjection : kRuleVeto;
}

RuleAnswer OwnStructureSquare(const CSpell& card, CSpellHost* square) {
    CSquare* at = SquareOf(square);
    if (!at || !at->HasStructureObject()) return kRuleNoObjection;
    return at->GetStructure()->GetOwner() == card.GetOwner() ? kRuleNoObjection : kRuleVeto;
}

RuleAnswer NewRecruitSquare(const CSpell& card, CSpellHost* square) {
    CSquare* at = SquareOf(square);
    CGroup* group = at ? at->GetGroup() : nullptr;
    // A group of 7 still has room for the recruit; one of 8 is refused whoever owns the square.
    if (group && group->CountMembers() > 7) return kRuleVeto;
    return OwnStructureSquare(card, square);
}

RuleAnswer OwnCreatureOnly(const CSpell& card) {
    CCreature* target = card.GetTarget();
    return target && target->GetOwner() == card.GetOwner() ? kRuleNoObjection : kRuleVeto;
}

RuleAnswer ArchersOnly(const CSpell& card) {
    CCreature* target = card.GetTarget();
    return target && target->IsArcher() ? kRuleNoObjection : kRuleVeto;
}

// Not the exact opposite of ArchersOnly: without a target this has no objection, while that one
// vetoes.
RuleAnswer NonArchersOnly(const CSpell& card) {
    CCreature* target = card.GetTarget();
    return target && target->IsArcher() ? kRuleVeto : kRuleNoObjection;
}
