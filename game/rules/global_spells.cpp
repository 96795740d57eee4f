/*
 * Keeps the spells in force for the whole game and decides which new ones may join them.
 * CanAddSpell looks at both the attached chain and the pending one, while AddSpell appends without
 * any check, so the question has to come first. The Apply methods hand value questions to the
 * attached chain alone, so a pending spell changes no value yet.
 */
#include "game/rules/global_spells.h"

#include "game/rules/duel_services.h"
#include "game/rules/spell.h"

CGlobalSpells::~CGlobalSpells() {
    if (CSpellList* attached = TakeAttached()) attached->DeleteAll();
}

void CGlobalSpells::AddSpell(CSpell* spell) { AppendAttached(spell); }

CSpellList* CGlobalSpells::RemoveSpell(CSpell* spell) {
    if (!spell) return m_attached;
    // The reference lives to the end of the method, so the spell outlasts the removal of the nodes
    // that hold it.
    const CSpellRef keep = CSpellRef::WhileHeld(spell);
    spell->ClearAttached();
    if (CPlayer* owner = spell->GetOwner()) GetDuelServices().MarkSpellRemoved(owner, spell);
    return RemoveAttachedSpell(spell);
}

bool CGlobalSpells::CanAddSpell(bool skipTargetQuestion, CSpell* spell) {
    if (!spell || spell->GetTargetKind() != kTargetGlobal) return false;
    CSpellList::WalkGuard guard;
    const int id = spell->GetId();
    // An invisible or stacking newcomer clashes with nothing, whatever is already held.
    const bool newcomerClashes = spell->IsVisible() && !spell->GetStack();
    // A spell is no duplicate of itself (a card already cast this turn asked again).
    auto clashes = [&](CSpell* held) {
        return held && held != spell && newcomerClashes && held->GetId() == id &&
               held->IsVisible();
    };
    for (CSpellList* n = GetAttachedSpells(); n; n = n->Next(true)) {
        if (!n->GetSpell()) break;
        if (clashes(n->GetSpell())) return false;
    }
    for (CSpellList* n = m_pending; n; n = n->Next(false)) {
        if (clashes(n->GetSpell())) return false;
    }
    // Invisible spells are admitted without this question but still face their own target check.
    if (!skipTargetQuestion && spell->IsVisible() &&
        !RulePasses(QueryA2(kCodeAllowTarget, spell))) {
        return false;
    }
    return RulePasses(spell->CheckTarget());
}

void CGlobalSpells::ApplyArea(CCreature* creature, RuleCode code, int& value) {
    if (m_attached) m_attached->ApplyArea(creature, code, value);
}

void CGlobalSpells::ApplyPairArea(CSpellHost* object, RuleCode code, int& a, int& b) {
    if (m_attached) m_attached->ApplyPairArea(object, code, a, b);
}

void CGlobalSpells::ApplyCasterArea(CPlayer* player, CCreature* creature, RuleCode code,
                                    int& value) {
    if (m_attached) m_attached->ApplyCasterArea(player, creature, code, value);
}

void CGlobalSpells::Apply(RuleCode code, int& value) {
    if (m_attached) m_attached->Apply(code, value);
}

void CGlobalSpells::ApplyPair(RuleCode code, int& a, int& b) {
    if (m_attached) m_attached->ApplyPair(code, a, b);
}
