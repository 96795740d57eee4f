/*
 * Implements a doubly linked list of counted spell references that may change while it is being
 * walked, and the dispatch of rule codes to the spells' hooks. Removing a node unlinks it, marks
 * it, queues it and releases its spell. The node's memory is freed only when the outermost
 * WalkGuard ends, so a hook can take spells out of the list that is calling it. Questions go
 * through AskEach, which merges the answers, and value changes go through ForEachSpell, which
 * hands the same variables to one spell after another.
 */
#include "game/rules/spell_list.h"

#include <utility>
#include <vector>

#include "game/rules/duel_services.h"
#include "game/rules/spell.h"

namespace {

// Walks running now (one thread), and the nodes unlinked or deleted meanwhile.
int g_walkDepth = 0;

// One queue serves all lists, matching the single walk depth: a node of one list may be waiting
// for a walk over another.
std::vector<CSpellList*>& DisposedNodes() {
    static std::vector<CSpellList*> nodes;
    return nodes;
}

}  // namespace

// ---- Counted reference ----

void CSpellRef::Assign(CSpell* spell) {
    // The new spell is counted before the old one is let go. Assigning the spell already held
    // takes a count of 1 to 2 and back to 1, never through 0, which would delete it.
    if (spell) ++spell->m_refCount;
    // This local takes over the old spell and releases it on leaving the function, when m_spell
    // already holds the new one.
    CSpellRef old;
    old.m_spell = m_spell;
    m_spell = spell;
}

// Gives an empty reference for a spell with a count of 0. Counting such a spell would take it from
// 0 to 1 and, when the reference ends, delete it under a caller that still uses it.
CSpellRef CSpellRef::WhileHeld(CSpell* spell) {
    CSpellRef ref;
    if (spell && spell->m_refCount > 0) ref.Assign(spell);
    return ref;
}

void CSpellRef::Release() {
    CSpell* spell = m_spell;
    if (!spell) return;
    // Cleared before the delete, so code reached from the spell's destructor finds this reference
    // empty.
    m_spell = nullptr;
    if (spell->m_refCount <= 1) {
        // With the count at 0, WhileHeld takes no reference during the destructor, so it cannot
        // start a second delete.
        spell->m_refCount = 0;
        delete spell;
    } else {
        --spell->m_refCount;
    }
}

// ---- Deferred disposal ----

CSpellList::WalkGuard::WalkGuard() { ++g_walkDepth; }

// Walks nest when a hook asks another list. An inner guard that takes the depth from 2 to 1 frees
// nothing, because the outer walk may stand on a queued node.
CSpellList::WalkGuard::~WalkGuard() {
    if (--g_walkDepth == 0) FlushDisposed();
}

void CSpellList::FlushDisposed() {
    auto& nodes = DisposedNodes();
    while (!nodes.empty()) {
        std::vector<CSpellList*> batch;
        // The batch is swapped out before anything is deleted. Nodes queued meanwhile land in the
        // emptied vector and are taken by the next round, and a nested flush cannot see this batch
        // and delete it twice.
        batch.swap(nodes);
        for (CSpellList* node : batch) delete node;
    }
}

// The node is already out of its live chain. Its own links stay as they were, so a walk that
// stands on it still finds its way on; it is freed once no walk runs.
void CSpellList::Dispose(CSpellList* node) {
    // Releasing the spell below can run walks of its own. This guard stops their end from freeing
    // the node while it is still in use here; outside any walk, the node is freed when this guard
    // ends.
    WalkGuard guard;
    // The mark makes walks that skip marked nodes pass over this one when they reach it through an
    // old link.
    node->m_mark = 1;
    DisposedNodes().push_back(node);
    // Comes last because it may delete the spell and run its destructor; the node is already
    // marked and queued by then.
    node->m_spell.Release();
}

// Joins the neighbours only. In A, B, C, unlinking B makes A and C point at each other while B
// still points at both. The caller has to work out a new head.
void CSpellList::Unlink() {
    if (m_prev) m_prev->m_next = m_next;
    if (m_next) m_next->m_prev = m_prev;
}

// ---- Nodes and chains ----

CSpellList::CSpellList(CSpell* spell) { m_spell.Assign(spell); }

void CSpellList::DeleteChain(CSpellList* head) {
    if (!head) return;
    WalkGuard guard;
    // When the chain is cut in the middle, the part before it stays valid and gets a proper end.
    if (head->m_prev) head->m_prev->m_next = nullptr;
    std::vector<CSpellList*> nodes;
    for (CSpellList* n = head; n; n = n->m_next) nodes.push_back(n);
    // Goes from the tail to the head, so the spell in the last node is released first.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) Dispose(*it);
}

// Returns no new head, so a caller whose head is this node must move its head itself.
void CSpellList::DeleteNode(CSpellList* node) {
    if (!node) return;
    WalkGuard guard;
    node->Unlink();
    Dispose(node);
}

CSpellList* CSpellList::Append(CSpell* spell) {
    CSpellList* last = this;
    for (CSpellList* n = this; n; n = n->m_next) {
        // An empty node is filled in place, so list order is not strictly the order of adding:
        // with A, empty, C the new spell lands between A and C.
        if (!n->m_spell) {
            n->m_spell.Assign(spell);
            return n;
        }
        last = n;
    }
    // A walk in progress follows the live links, so it also reaches a spell that a hook appends
    // behind it at the tail.
    auto* node = new CSpellList(spell);
    node->m_prev = last;
    last->m_next = node;
    return node;
}

// Also works from a node that was disposed during a walk: its link is kept, and other disposed
// nodes on the way are passed over by their marks.
CSpellList* CSpellList::Next(bool skipMarked) const {
    CSpellList* n = m_next;
    while (skipMarked && n && n->m_mark) n = n->m_next;
    return n;
}

CSpellList* CSpellList::Prev(bool skipMarked) const {
    CSpellList* n = m_prev;
    while (skipMarked && n && n->m_mark) n = n->m_prev;
    return n;
}

// Marks one node and leaves it in the chain with its spell still held. Walks that skip marked
// nodes then ignore it, while Remove and RemoveSpell still find it.
void CSpellList::Mark(CSpell* spell) {
    for (CSpellList* n = this; n; n = n->Next(true)) {
        if (n->m_spell.Get() == spell) {
            n->m_mark = 1;
            return;
        }
    }
}

// This node counts as 1 whatever its mark, and the later ones only when unmarked: unmarked,
// marked, unmarked gives 2.
int CSpellList::Count() const {
    int count = 1;
    for (CSpellList* n = Next(true); n; n = n->Next(true)) ++count;
    return count;
}

// The returned pointer is not counted, so a caller that goes on to change the list needs its own
// reference.
CSpell* CSpellList::FindById(int id) const {
    for (const CSpellList* n = this; n; n = n->Next(true)) {
        CSpell* spell = n->m_spell.Get();
        if (spell && spell->GetId() == id) return spell;
    }
    return nullptr;
}

// Compares card ids, so another object of the same card matches too. Marked nodes are left out.
bool CSpellList::HasSameCard(CSpell* spell) const {
    if (!spell) return false;
    const int id = spell->GetId();
    const CSpellList* n = m_mark ? Next(true) : this;
    for (; n; n = n->Next(true)) {
        CSpell* held = n->m_spell.Get();
        if (held && held->GetId() == id) return true;
    }
    return false;
}

// Unlike HasSameCard, this also looks at marked nodes, so a card that is on its way out is still
// found.
bool CSpellList::ContainsId(int id) const {
    for (const CSpellList* n = this; n; n = n->m_next) {
        CSpell* held = n->m_spell.Get();
        if (held && held->GetId() == id) return true;
    }
    return false;
}

// Looks for this very object, marked or not. Null is never found, even when the chain has empty
// nodes.
bool CSpellList::Contains(const CSpell* spell) const {
    for (const CSpellList* n = this; n; n = n->m_next) {
        if (spell && n->m_spell.Get() == spell) return true;
    }
    return false;
}

// True when some unmarked spell is visible, supplies no overlay, is not of the terrain target kind
// and is not a manifestation. The overlay name is thrown away; only the yes or no counts.
bool CSpellList::HasMarkedSquare() const {
    WalkGuard guard;
    const CSpellList* n = m_mark ? Next(true) : this;
    for (; n; n = n->Next(true)) {
        CSpell* spell = n->m_spell.Get();
        if (!spell) continue;
        CSpellRef keep(spell);
        std::string overlay;
        if (spell->IsVisible() && !spell->GetSquareOverlay(overlay) &&
            spell->GetTargetKind() != kTargetTerrain && spell->GetKind() != kKindManifestation) {
            return true;
        }
    }
    return false;
}

// The spells are asked from last to first, so the latest in the list decides the picture: if A and
// then B both supply one, B wins. References are collected first to keep the spells alive while
// they are asked.
bool CSpellList::FindSquarePicture(std::string& name) const {
    WalkGuard guard;
    std::vector<CSpellRef> spells;
    for (const CSpellList* n = m_mark ? Next(true) : this; n; n = n->Next(true)) {
        if (n->m_spell) spells.emplace_back(n->m_spell.Get());
    }
    for (auto it = spells.rbegin(); it != spells.rend(); ++it) {
        if ((*it)->GetSquarePicture(name)) return true;
    }
    return false;
}

// Goes from the front, the other way round from FindSquarePicture, so the first spell with an
// overlay wins.
bool CSpellList::FindSquareOverlay(std::string& name) const {
    WalkGuard guard;
    for (const CSpellList* n = m_mark ? Next(true) : this; n; n = n->Next(true)) {
        CSpell* spell = n->m_spell.Get();
        if (!spell) continue;
        CSpellRef keep(spell);
        if (spell->GetSquareOverlay(name)) return true;
    }
    return false;
}

// Takes out only the first node that holds the spell, marked or not. The search starts at this
// node; when that is not the head, the caller passes the head so that the right one comes back.
// The result is null once the last node is gone.
CSpellList* CSpellList::Remove(CSpell* spell, CSpellList* head) {
    CSpellList* first = head ? head : this;
    WalkGuard guard;
    for (CSpellList* n = this; n; n = n->m_next) {
        if (n->m_spell.Get() != spell) continue;
        CSpellList* newHead = (n == first) ? n->m_next : first;
        n->Unlink();
        Dispose(n);
        return newHead;
    }
    return first;
}

CSpellList* CSpellList::RemoveSpell(CSpell* spell, CSpellList* head) {
    CSpellList* first = head ? head : this;
    WalkGuard guard;
    CSpellList* n = this;
    while (n) {
        CSpellList* next = n->m_next;
        if (n->m_spell.Get() == spell) {
            // The head moves on with each match at the front: removing S from S, S, B makes it the
            // second S and then B.
            if (n == first) first = next;
            n->Unlink();
            Dispose(n);
        }
        n = next;
    }
    return first;
}

CSpellList* CSpellList::ForgetSpell(const CSpell* spell, CSpellList* head) {
    CSpellList* first = head ? head : this;
    WalkGuard guard;
    for (CSpellList* n = this; n; n = n->m_next) {
        if (n->m_spell.Get() != spell) continue;
        CSpellList* newHead = (n == first) ? n->m_next : first;
        // The node drops the spell before Dispose would release it. The spell is already being
        // destroyed, and a normal release could delete it again.
        n->m_spell.Abandon();
        n->Unlink();
        Dispose(n);
        return newHead;
    }
    return first;
}

// Besides emptying the chain as DeleteChain does, this has each owned spell marked as removed for
// its owner while the board exists. The caller must drop its head pointer, as TakeAttached does.
void CSpellList::DeleteAll() {
    WalkGuard guard;
    if (m_prev) m_prev->m_next = nullptr;
    std::vector<CSpellList*> nodes;
    for (CSpellList* n = this; n; n = n->m_next) nodes.push_back(n);
    CDuelServices& services = GetDuelServices();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        CSpell* spell = (*it)->m_spell.Get();
        if (spell && spell->GetOwner() && services.BoardExists()) {
            // Must come before Dispose, which may release the last reference and delete the spell.
            services.MarkSpellRemoved(spell->GetOwner(), spell);
        }
        Dispose(*it);
    }
}

// ---- Walks ----

template <class F>
RuleAnswer CSpellList::AskEach(F&& ask) {
    // Keeps removed nodes allocated, so the step to the next node still works after a hook has
    // taken the current one out.
    WalkGuard guard;
    RuleAnswer merged = kRuleNoObjection;
    for (CSpellList* n = m_mark ? Next(true) : this; n; n = n->Next(true)) {
        CSpell* spell = n->m_spell.Get();
        if (!spell) break;
        // A hook may take its own spell out of play; this reference keeps the object alive until
        // the hook has returned.
        CSpellRef keep(spell);
        // An objection does not end the walk, so event hooks further down the list still run.
        merged = MergeRuleAnswers(merged, ask(spell));
    }
    return merged;
}

// Spells are called in list order, and each one sees the value as the earlier ones left it.
template <class F>
void CSpellList::ForEachSpell(F&& call) {
    WalkGuard guard;
    for (CSpellList* n = m_mark ? Next(true) : this; n; n = n->Next(true)) {
        CSpell* spell = n->m_spell.Get();
        if (!spell) break;
        CSpellRef keep(spell);
        call(spell);
    }
}

// Codes that ask return the hook's answer. Codes that only report an event run the hook and add
// kRuleNoObjection, as does a code with no case here.
RuleAnswer CSpellList::Query(RuleCode code) {
    return AskEach([code](CSpell* s) -> RuleAnswer {
        switch (code) {
            case kCodeExtraMove: return s->HasExtraMove();
            case kCodeAllowRecruiting: return s->AllowRecruiting();
            case kCodeAllowDeath: return s->AllowDeath();
            case kCodeKill: s->OnKill(); break;
            case kCodeAfterMoves: s->OnAfterMoves(); break;
            case kCodeAllowBattleRound: return s->AllowBattleRound();
            case kCodeEnterBattle: return s->OnEnterBattle();
            case kCodeBattleEnd: s->OnBattleEnd(); break;
            case kCodeBattleEndSide: s->OnBattleEndSide(); break;
            case kCodeStructureCaptured: s->OnStructureCaptured(); break;
            case kCodeStructureOwnerChanged: s->OnStructureOwnerChanged(); break;
            case kCodeAllowIncome: return s->AllowIncome();
            case kCodeTurnStart: s->OnTurnStart(); break;
            case kCodeBeforeMoves: s->OnBeforeMoves(); break;
            default: break;
        }
        return kRuleNoObjection;
    });
}

// The same code can reach another hook than in Query: kCodeAllowDeath asks AllowDeathOf with the
// creature here, but AllowDeath there.
RuleAnswer CSpellList::QueryA(RuleCode code, CCreature* a) {
    return AskEach([code, a](CSpell* s) -> RuleAnswer {
        switch (code) {
            case kCodeExtraMove: return s->HasExtraMove();
            case kCodeRecruitCreated: s->OnRecruitCreated(a); break;
            case kCodeAllowDeath: return s->AllowDeathOf(a);
            case kCodeKill: s->OnKill(); break;
            case kCodeReflectDamage: return s->ReflectDamage(a);
            case kCodeStrikeHit: s->OnStrikeHit(a); break;
            case kCodeAfterMoves: s->OnAfterMoves(); break;
            case kCodeAllowBattleRound: return s->AllowBattleRound();
            case kCodeEnterBattle: return s->OnEnterBattle();
            case kCodeBattleEnd: s->OnBattleEnd(); break;
            case kCodeBattleEndSide: s->OnBattleEndSide(); break;
            case kCodeStructureCaptured: s->OnStructureCaptured(); break;
            case kCodeAllowIncome: return s->AllowIncome();
            case kCodeTurnStart: s->OnTurnStart(); break;
            default: break;
        }
        return kRuleNoObjection;
    });
}

// The spell passed in is the one to be attached or aimed; the spells in the list are those that
// may object.
RuleAnswer CSpellList::QueryA2(RuleCode code, CSpell* a) {
    return AskEach([code, a](CSpell* s) -> RuleAnswer {
        switch (code) {
            case kCodeAllowAttach: return s->AllowAttach(a);
            case kCodeAllowTarget: return s->AllowTarget(a);
            default: return kRuleNoObjection;
        }
    });
}

RuleAnswer CSpellList::QueryA3(RuleCode code, CSpellHost* a) {
    // Converted once for the whole walk. A null host, or one that is not a square, gives the step
    // and enter hooks a null square, while OnSpellCast gets the host itself.
    CSquare* square = a ? a->AsSquare() : nullptr;
    return AskEach([code, a, square](CSpell* s) -> RuleAnswer {
        switch (code) {
            case kCodeAllowStep: return s->AllowStep(square);
            case kCodeSpellCast: s->OnSpellCast(a); break;
            case kCodeAllowEnter: return s->AllowEnter(square);
            default: break;
        }
        return kRuleNoObjection;
    });
}

RuleAnswer CSpellList::QueryAB(RuleCode code, CCreature* a, CGroup* b) {
    return AskEach([code, a, b](CSpell* s) -> RuleAnswer {
        switch (code) {
            case kCodeAllowJoin: return s->AllowJoin(a, b);
            case kCodeAllowShare: return s->AllowShare(a, b);
            default: return kRuleNoObjection;
        }
    });
}

// The meaning of the square depends on the code: where the group is going for leave and exit,
// where it comes from for enter.
RuleAnswer CSpellList::QueryAB2(RuleCode code, CGroup* a, CSquare* b) {
    return AskEach([code, a, b](CSpell* s) -> RuleAnswer {
        switch (code) {
            case kCodeGroupLeave: s->OnGroupLeave(a, b); break;
            case kCodeGroupEnter: s->OnGroupEnter(a, b); break;
            case kCodeAfterMoves: s->OnAfterMoves(); break;
            case kCodeAllowBattleRound: return s->AllowBattleRound();
            case kCodeBattleEnd: s->OnBattleEnd(); break;
            case kCodeBattleEndSide: s->OnBattleEndSide(); break;
            case kCodeStructureCaptured: s->OnStructureCaptured(); break;
            case kCodeAllowIncome: return s->AllowIncome();
            case kCodeTurnStart: s->OnTurnStart(); break;
            case kCodeAllowExitTo: return s->AllowExitTo(a, b);
            case kCodeAllowEnterFrom: return s->AllowEnterFrom(a, b);
            default: break;
        }
        return kRuleNoObjection;
    });
}

// Changes add up through the reference: with a hand damage of 4 and two CEffect21 spells of bonus
// 2 and 3, the value goes to 6 and then 9.
void CSpellList::Apply(RuleCode code, int& value) {
    ForEachSpell([code, &value](CSpell* s) {
        switch (code) {
            case kCodeHandDamage: s->HandDamage(value); break;
            case kCodeMissileDamage: s->MissileDamage(value); break;
            case kCodeRegeneration: s->Regeneration(value); break;
            case kCodeOwner: s->Owner(value); break;
            case kCodeAttacks: s->Attacks(value); break;
            case kCodeLevel: s->Level(value); break;
            case kCodeArmor: s->Armor(value); break;
            case kCodeMountainCrossing: s->MountainCrossing(value); break;
            case kCodeSwampExit: s->SwampExit(value); break;
            case kCodeWaterCrossing: s->WaterCrossing(value); break;
            case kCodeMaxHitPoints: s->MaxHitPoints(value); break;
            case kCodeDesertImmunity: s->DesertImmunity(value); break;
            case kCodeFlight: s->Flight(value); break;
            case kCodeRecruitDelay: s->RecruitDelay(value); break;
            case kCodeRecruitRate: s->RecruitRate(value); break;
            case kCodeRecruitKind: s->RecruitKind(value); break;
            case kCodeRecruitCount: s->RecruitCount(value); break;
            default: break;
        }
    });
}

// Used for spells that affect a creature without sitting on it, so the hooks get the creature too.
// Owner has no area form and is called as in Apply. The recruit codes have no case here and leave
// the value alone.
void CSpellList::ApplyArea(CCreature* creature, RuleCode code, int& value) {
    ForEachSpell([creature, code, &value](CSpell* s) {
        switch (code) {
            case kCodeHandDamage: s->HandDamageArea(creature, value); break;
            case kCodeMissileDamage: s->MissileDamageArea(creature, value); break;
            case kCodeRegeneration: s->RegenerationArea(creature, value); break;
            case kCodeOwner: s->Owner(value); break;
            case kCodeAttacks: s->AttacksArea(creature, value); break;
            case kCodeLevel: s->LevelArea(creature, value); break;
            case kCodeArmor: s->ArmorArea(creature, value); break;
            case kCodeMountainCrossing: s->MountainCrossingArea(creature, value); break;
            case kCodeSwampExit: s->SwampExitArea(creature, value); break;
            case kCodeWaterCrossing: s->WaterCrossingArea(creature, value); break;
            case kCodeMaxHitPoints: s->MaxHitPointsArea(creature, value); break;
            case kCodeDesertImmunity: s->DesertImmunityArea(creature, value); break;
            case kCodeFlight: s->FlightArea(creature, value); break;
            default: break;
        }
    });
}

// The pair is damage and damage mode, or income and power bit, depending on the code.
void CSpellList::ApplyPair(RuleCode code, int& a, int& b) {
    ForEachSpell([code, &a, &b](CSpell* s) {
        switch (code) {
            case kCodeDamageChange: s->DamageChange(a, b); break;
            case kCodeIncomeChange: s->IncomeChange(a, b); break;
            default: break;
        }
    });
}

void CSpellList::ApplyPairArea(CSpellHost* object, RuleCode code, int& a, int& b) {
    // Damage hooks take a creature and get null for any other object; income hooks get the object
    // as it is.
    CCreature* creature = object ? object->AsCreature() : nullptr;
    ForEachSpell([object, creature, code, &a, &b](CSpell* s) {
        switch (code) {
            case kCodeDamageChange: s->DamageChangeArea(creature, a, b); break;
            case kCodeIncomeChange: s->IncomeChangeArea(object, a, b); break;
            default: break;
        }
    });
}

// Any code but kCodeAcceptsCaster leaves the value untouched.
void CSpellList::ApplyCaster(CPlayer* player, RuleCode code, int& value) {
    if (code != kCodeAcceptsCaster) return;
    ForEachSpell([player, &value](CSpell* s) { s->AcceptsCaster(player, value); });
}

void CSpellList::ApplyCasterArea(CPlayer* player, CCreature* creature, RuleCode code,
                                 int& value) {
    if (code != kCodeAcceptsCaster) return;
    ForEachSpell(
        [player, creature, &value](CSpell* s) { s->AcceptsCasterArea(player, creature, value); });
}

void CSpellList::ApplyPlayerIncome(CPlayer* player, RuleCode code, int& income, int& powerBit) {
    if (code != kCodeIncomeChange) return;
    ForEachSpell(
        [player, &income, &powerBit](CSpell* s) { s->PlayerIncomeChange(player, income, powerBit); });
}

// The spell passed in is the one being priced; each spell in the list may change its cost in
// place.
void CSpellList::ApplyCost(RuleCode code, CSpell* spell, CSpellCost& cost) {
    if (code != kCodeCostChange) return;
    ForEachSpell([spell, &cost](CSpell* s) { s->CostChange(spell, cost); });
}
