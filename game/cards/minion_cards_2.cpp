/*
 * Gives behavior to the minion cards whose rule table is not enough, through hooks called on the
 * attached card at a strike, a death, a battle round, a cost or a battle's end. A hook takes its
 * creature from GetTarget and its group from GetTargetGroup, then changes a value by reference or
 * answers with a veto or no objection. Cards that touch the rest of a group put a rider effect on
 * it at the cast, and the rider's own hooks work there. One-shot cards end by taking themselves
 * out of play.
 */
#include "game/cards/minion_cards_2.h"

#include <algorithm>
#include <array>

#include "common/card_data.h"
#include "common/spell_cost.h"
#include "game/rules/creature.h"
#include "game/rules/engine_effects.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"

namespace {

// Hooks that kill, revive or redraw ask this first, so they start nothing while the duel is
// ending.
bool Ending() { return GetDuelServices().IsDuelEnding(); }

bool IsStrike(int damageMode) { return damageMode == kDamageMelee || damageMode == kDamageMissile; }

}  // namespace

// ---- Spirit Sword ----

void CSpiritSword::HandDamage(int& value) {
    CCreature* creature = GetTarget();
    CCreature* opponent = creature ? creature->GetOpponent() : nullptr;
    const int armor = opponent && opponent->IsAlive() ? opponent->GetBattleArmor() : 0;
    // Without a living opponent the bonus is 1; against battle armor 3 it is 4. Negative armor
    // counts as 0, so it cannot shrink the bonus.
    value += 1 + std::max(0, armor);
}

// ---- Accursed Minion ----

RuleAnswer CAccursedMinion::AllowBattleRound() {
    CCreature* creature = GetTarget();
    CGroup* group = GetTargetGroup();
    if (Ending() || !creature || !group) return kRuleNoObjection;
    // The partner and both squares are read before the kills, which may break up the groups they
    // are reached through.
    CGroup* partner = group->GetPartner();
    CSquare* own = group->GetSquare();
    CSquare* theirs = partner ? partner->GetSquare() : nullptr;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    ShowCard(*this);
    ForEachMember(group, [creature](CCreature* member) {
        if (member != creature) KillCreature(member);
    });
    ForEachMember(partner, [](CCreature* member) { KillCreature(member); });
    CDuelServices& duel = GetDuelServices();
    if (own) duel.RedrawSquare(own);
    if (theirs) duel.RedrawSquare(theirs);
    RemoveFromPlay();
    if (own) duel.ShowSquareOnBar(own);
    if (theirs) duel.ShowSquareOnBar(theirs);
    return kRuleNoObjection;
}

// ---- Retribution ----

RuleAnswer CRetribution::ReflectDamage(CCreature* attacker) {
    if (!attacker || Ending()) return kRuleNoObjection;
    // Held because the kill may have effects that let go of this card, and the lines after it
    // still use it.
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    const CBattlePause pause("Retribution Pause Combat", "Retribution Restart Combat");
    KillCreature(attacker);
    ShowCard(*this);
    RemoveFromPlay();
    return kRuleNoObjection;
}

// ---- Cannibalism ----

void CCannibalism::Eat(bool show) {
    CCreature* eater = GetTarget();
    CGroup* group = GetTargetGroup();
    if (!eater || !group) return;
    // The member missing the most hit points, the first on a tie, unhurt members included.
    CCreature* eaten = nullptr;
    // Starting at -1 lets an unhurt member, missing 0, be chosen. With 0, 4 and 4 missing, the
    // second member is eaten.
    int most = -1;
    for (CCreature* member : group->GetMembers()) {
        if (member == eater) continue;
        const int missing = member->GetMaxHitPoints() - member->GetHitPoints();
        if (missing > most) {
            most = missing;
            eaten = member;
        }
    }
    if (!eaten) return;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    PlaySound();
    if (show) ShowCard(*this);
    KillCreature(eaten);
}

void CCannibalism::Cast() { Eat(false); }

void CCannibalism::OnBattleEnd() {
    if (!Ending()) Eat(true);
}

// ---- Whipping Boy ----

RuleAnswer CWhippingBoy::CheckTarget() {
    // One whipping boy to a group; passing this card keeps it from counting itself and vetoing its
    // own target.
    return GroupCarriesCard(GetTargetGroup(), GetId(), this) ? kRuleVeto : kRuleNoObjection;
}

void CWhippingBoy::Cast() {
    CMinionCard::Cast();
    RideOnCard(*this, new CEffect12(this, GetOwner(), GetTarget()));
}

// Keeps the same limit when the creature would share with another group: a whipping boy already
// there vetoes it.
RuleAnswer CWhippingBoy::AllowShare(CCreature* /*creature*/, CGroup* other) {
    if (other && other != GetTargetGroup() && GroupCarriesCard(other, GetId(), nullptr)) {
        return kRuleVeto;
    }
    return kRuleNoObjection;
}

void CEffect12::DamageChange(int& damage, int& damageMode) {
    // Nothing to pass on for a blow of 0 or less (the boy would be healed or armed), and no
    // boy to take it once he is dead: the member takes the blow itself then.
    if (OnCardCreature() || !IsStrike(damageMode) || damage <= 0) return;
    CSpell* card = GetCarrier();
    CCreature* boy = GetCardCreature();
    if (!card || !boy || !boy->IsAlive()) return;
    const int amount = damage;
    // Cleared through the reference before the boy is hit: a melee blow of 5 leaves the member 0,
    // and the boy takes the 5.
    damage = 0;
    card->DamageTarget(amount, boy, true);
}

// ---- Mirrored Armor ----

void CMirroredArmor::DamageChange(int& damage, int& damageMode) {
    if (!IsStrike(damageMode)) return;
    // A roll other than 0 stops the strike whole. On 0 the damage is left as it came, and the card
    // goes.
    if (Dice().Random(9) != 0) {
        damage = 0;
        return;
    }
    // The armor breaks; this strike lands.
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    const CBattlePause pause(nullptr, nullptr);
    PlaySound();
    ShowCard(*this);
    RemoveFromPlay();
}

// The dice state decides which strike breaks the armor, so it belongs in the card's state text.
std::string CMirroredArmor::DescribeState() { return "dice=" + std::to_string(Dice().GetState()); }

// ---- Codex of Order ----

void CCodexOfOrder::CostChange(CSpell* /*spell*/, CSpellCost& cost) {
    // An Order cost of 3 becomes 2; a cost without Order is left alone, so it never goes below 0.
    if (!m_spent && cost.GetPower(MANA_ORDER) > 0) cost.AddPower(MANA_ORDER, -1);
}

void CCodexOfOrder::RedrawHand() {
    CDuelServices& duel = GetDuelServices();
    CPlayer* owner = GetOwner();
    if (Ending() || !owner || owner != duel.GetLocalPlayer()) return;
    for (const CPlayer::HandCard& card : owner->GetHandPlaces()) {
        duel.PlaceCardPicture(card.spell, card.x, CPlayer::kHandTop);
    }
}

void CCodexOfOrder::Cast() { RedrawHand(); }

void CCodexOfOrder::ClearAttached() {
    // Set before the base call and the redraw, so costs asked for from here on are no longer
    // lowered.
    m_spent = 1;
    CMinionCard::ClearAttached();
    RedrawHand();
}

std::string CCodexOfOrder::DescribeState() { return "spent=" + std::to_string(m_spent); }

// ---- Necromancer ----

void CNecromancer::Cast() { RideOnCard(*this, new CEffect34(this, GetOwner(), GetTarget())); }

RuleAnswer CEffect34::AllowDeath() {
    CCreature* member = GetTarget();
    if (!m_armed || !member || OnCardCreature() || Ending()) return kRuleNoObjection;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    const CBattlePause pause("Necromancer Pause Combat", "Necromancer Restart Combat");
    // Disarmed before the changes below, so a second death of this member gets no veto from this
    // effect.
    m_armed = 0;
    // Dispelled before the new hit points are set, so the member starts its second life at 5
    // without its old spells.
    DispelAll(member, this);
    member->SetHitPoints(5);
    member->SetBaseMaxHitPoints(5);
    GetDuelServices().RedrawCreature(member);
    ShowCard(*this);
    return kRuleVeto;
}

// ---- Chaos Fog ----

void CChaosFog::Cast() { RideOnCard(*this, new CEffect23(this, GetOwner(), GetTarget())); }

// ---- The factory's list ----

std::span<const CCardClass> MinionCardClasses2() {
    // Static, so the returned span stays valid after the call. An id here must match the one the
    // class passes to CMinionCard.
    static constexpr std::array kClasses = {
        CCardClass{82, MakeCard<CViciousStrength>},
        CCardClass{93, MakeCard<COgisArmor>},
        CCardClass{94, MakeCard<CFlamingSword>},
        CCardClass{96, MakeCard<CWeakness>},
        CCardClass{97, MakeCard<CBodyRot>},
        CCardClass{98, MakeCard<CHealingBalm>},
        CCardClass{100, MakeCard<CStupefy>},
        CCardClass{110, MakeCard<CSpiritSword>},
        CCardClass{114, MakeCard<CAccursedMinion>},
        CCardClass{115, MakeCard<CRetribution>},
        CCardClass{117, MakeCard<CCannibalism>},
        CCardClass{120, MakeCard<CKumatruTrance>},
        CCardClass{121, MakeCard<CWhippingBoy>},
        CCardClass{123, MakeCard<CMirroredArmor>},
        CCardClass{124, MakeCard<CMarkOfUlanoth>},
        CCardClass{129, MakeCard<CCodexOfOrder>},
        CCardClass{132, MakeCard<CForsaken>},
        CCardClass{135, MakeCard<CKumatruArcher>},
        CCardClass{137, MakeCard<CNecromancer>},
        CCardClass{146, MakeCard<CRitualCleansing>},
        CCardClass{160, MakeCard<CArcaneStigma>},
        CCardClass{163, MakeCard<CXiasWalk>},
        CCardClass{164, MakeCard<COgisGauntlet>},
        CCardClass{165, MakeCard<CChaosFog>},
    };
    return kClasses;
}
