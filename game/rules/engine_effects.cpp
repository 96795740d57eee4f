/*
 * Gives the engine's own effects their rules: each constructor fixes the spell kind and what it
 * may be aimed at, and the overrides then veto a rule question or change a number handed in by
 * reference. Training damage carries state between calls: the round question arms it, battle
 * entries count, and the battle's end must come before the next battle or the old count carries
 * over. MakeTrainingEffect picks a training effect by nation and returns a new object.
 */
#include "game/rules/engine_effects.h"

#include "game/rules/board_types.h"
#include "game/rules/creature.h"

CBowAbility::CBowAbility(CPlayer* owner, bool sounds)
    : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
    SetName("Bow");
    SetVisible(false);
    if (sounds) {
        SetHitSound("WAV_ARROW1");
        SetMissSound("WAV_ARROWMISS");
        SetBounceSound("WAV_BOINK");
    }
}

CEffect04::CEffect04(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
    SetVisible(false);
}

CEffect27::CEffect27(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
    SetVisible(false);
}

CEffect43::CEffect43(CPlayer* owner, int mode)
    : CMinionSpell(kKindAlteration, owner, kTargetMinion), m_mode(mode) {
    SetVisible(false);
}

RuleAnswer CEffect43::AllowBattleRound() {
    m_active = 1;
    return kRuleNoObjection;
}

RuleAnswer CEffect43::OnEnterBattle() {
    // Counting comes before the tests, so mode 0 is switched off at the second entry and mode 1 at
    // the third. With mode 1 the counts 1 and 2 leave the bonus armed and count 3 ends it.
    ++m_count;
    if (m_mode == 0 && m_count > 1) m_active = 0;
    if (m_mode == 1 && m_count >= 3) m_active = 0;
    return kRuleNoObjection;
}

void CEffect43::OnBattleEnd() {
    m_active = 0;
    m_count = 0;
}

void CEffect43::HandDamage(int& value) {
    if (m_active && m_mode == 1) value += 1;
}

void CEffect43::MissileDamage(int& value) {
    if (m_active && m_mode == 0) value += 1;
}

CEffect36::CEffect36(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
    SetVisible(false);
}

void CEffect36::DamageChange(int& damage, int& damageMode) {
    if (damageMode & kDamageMissile) damage = 0;
}

CAddLevel::CAddLevel(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
    SetName("Add Level");
    SetVisible(false);
}

RuleAnswer CAddLevel::CheckTarget() {
    CCreature* creature = GetTarget();
    if (!creature || !creature->IsRecruit()) return kRuleVeto;
    for (CSpellList* n = creature->GetAttachedHead(); n; n = n->GetNext()) {
        CSpell* other = n->GetSpell();
        // Marked nodes no longer count, and skipping this very spell lets it be checked again
        // after it is attached.
        if (!n->IsMarked() && other && other != this && other->GetId() == kId) return kRuleVeto;
    }
    return kRuleNoObjection;
}

CEffect23::CEffect23(CSpell* carrier, CPlayer* owner, CCreature* protectedCreature)
    : CAttachedSpell(carrier, kKindAlteration, owner, kTargetGroup, false),
      m_protected(protectedCreature) {}

void CEffect23::AcceptsCaster(CPlayer* player, int& value) {
    CCreature* target = GetTarget();
    // A group member other than the protected creature keeps the incoming value for its owner and
    // gets 0 for another player; a missing target also gives 0.
    if (target && target == m_protected) return;
    if (target && target->GetOwner() == player) return;
    value = 0;
}

CSpell* CEffect23::Clone() { return new CEffect23(GetCarrier(), GetOwner(), m_protected); }

CEffect15::CEffect15(CPlayer* owner, int mask)
    : CSpell(kKindAlteration, kTargetSquare, owner), m_mask(mask) {
    SetVisible(false);
}

RuleAnswer CEffect15::AllowTarget(CSpell* spell) {
    // One shared bit is enough: mask 6 stops a spell of target kind 2 and lets one of kind 1 pass.
    return spell && (spell->GetTargetKind() & m_mask) ? kRuleVeto : kRuleNoObjection;
}

CEffect18::CEffect18(CPlayer* owner, int mask)
    : CMinionSpell(kKindAlteration, owner, kTargetMinion), m_mask(mask) {
    SetVisible(false);
}

RuleAnswer CEffect18::AllowTarget(CSpell* spell) {
    return spell && (spell->GetTargetKind() & m_mask) ? kRuleVeto : kRuleNoObjection;
}

CSpell* MakeTrainingEffect(int nation, CPlayer* owner) {
    switch (nation) {
        case kNationDwarf:
        case kNationShadow:
            return new CEffect04(owner);
        case kNationDjinn:
        case kNationVision:
            return new CEffect27(owner);
        case kNationHuman:
        case kNationImp:
        case kNationKeeper:
            return new CEffect43(owner, 1);
        case kNationElf:
        case kNationSatyr:
            return new CEffect43(owner, 0);
        default:
            // Other nations get no training, so the caller has to handle null.
            return nullptr;
    }
}
