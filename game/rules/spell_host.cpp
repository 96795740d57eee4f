/*
 * Keeps the two spell chains of a host, pending and attached, and passes rule questions on to the
 * attached one. An empty chain is a null head, so each question tests the head first and otherwise
 * answers kRuleNoObjection. Removing a node can change the head, so the removing methods store the
 * head that the list call hands back.
 */
#include "game/rules/spell_host.h"

#include "game/rules/duel_services.h"
#include "game/rules/spell.h"

CSpellHost::~CSpellHost() {
    // Spells that outlive their host in other lists (an owner's active list) must not
    // reach back to it.
    for (CSpellList* list : {m_pending, m_attached}) {
        for (CSpellList* n = list; n; n = n->GetNext()) {
            if (CSpell* spell = n->GetSpell()) spell->ForgetHost(this);
        }
    }
    // Both chains have forgotten the host by now, because releasing a node can delete its spell
    // and run that spell's destructor.
    CSpellList::DeleteChain(m_pending);
    m_pending = nullptr;
    if (CSpellList* attached = TakeAttached()) attached->DeleteAll();
}

RuleAnswer CSpellHost::QueryAB(RuleCode code, CCreature* a, CGroup* b) {
    return m_attached ? m_attached->QueryAB(code, a, b) : kRuleNoObjection;
}

RuleAnswer CSpellHost::QueryA(RuleCode code, CCreature* a) {
    return m_attached ? m_attached->QueryA(code, a) : kRuleNoObjection;
}

RuleAnswer CSpellHost::QueryA2(RuleCode code, CSpell* a) {
    return m_attached ? m_attached->QueryA2(code, a) : kRuleNoObjection;
}

RuleAnswer CSpellHost::QueryA3(RuleCode code, CSpellHost* a) {
    return m_attached ? m_attached->QueryA3(code, a) : kRuleNoObjection;
}

RuleAnswer CSpellHost::QueryAB2(RuleCode code, CGroup* a, CSquare* b) {
    return m_attached ? m_attached->QueryAB2(code, a, b) : kRuleNoObjection;
}

// Goes straight to the attached chain, so a derived host's override of QueryAB2 does not run for
// this question.
RuleAnswer CSpellHost::QueryA2B0(RuleCode code, CGroup* a) {
    return m_attached ? m_attached->QueryAB2(code, a, nullptr) : kRuleNoObjection;
}

RuleAnswer CSpellHost::Query(RuleCode code) {
    return m_attached ? m_attached->Query(code) : kRuleNoObjection;
}

CSpellList* CSpellHost::GetAttachedSpells() const {
    if (!m_attached) return nullptr;
    return m_attached->IsMarked() ? m_attached->Next(true) : m_attached;
}

CSpellList* CSpellHost::DetachSpell(CSpell* spell) {
    if (m_attached) m_attached = m_attached->Remove(spell);
    return m_attached;
}

CSpellList* CSpellHost::RemoveAttachedSpell(CSpell* spell) {
    if (m_attached) m_attached = m_attached->RemoveSpell(spell, m_attached);
    return m_attached;
}

void CSpellHost::AddPendingSpell(CSpell* spell) {
    if (!m_pending) {
        m_pending = new CSpellList(spell);
    } else {
        m_pending->Append(spell);
    }
}

void CSpellHost::RemovePendingSpell(CSpell* spell) {
    if (!spell) return;
    // The spell may be held by this list alone.
    const CSpellRef keep = CSpellRef::WhileHeld(spell);
    if (m_pending) m_pending = m_pending->RemoveSpell(spell, m_pending);
    if (!IsGroupTargetKind(spell->GetTargetKind()) && spell->GetTargetSquareHost()) {
        GetDuelServices().RedrawSquare(spell->GetTargetSquareHost());
    }
}

void CSpellHost::ClearPendingSpells() {
    CSpellList* pending = m_pending;
    // The member is cleared first, so code that runs while spells are released finds no pending
    // chain.
    m_pending = nullptr;
    CSpellList::DeleteChain(pending);
}

void CSpellHost::AppendAttached(CSpell* spell) {
    if (!m_attached) {
        m_attached = new CSpellList(spell);
    } else {
        m_attached->Append(spell);
    }
}

CSpellList* CSpellHost::TakeAttached() {
    CSpellList* attached = m_attached;
    m_attached = nullptr;
    return attached;
}
