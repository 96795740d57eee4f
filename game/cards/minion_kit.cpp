/*
 * Turns a card's rule table into behaviour: CMinionCard copies the table when it is built, its
 * hooks later read the entries that concern them, and an entry left at its default changes
 * nothing. Value questions run through CValueChanges, which rewrites the caller's number in place.
 * An effect for a whole group goes from RideOnCard through CastAtOnce to the members, and each
 * copy remembers the card's creature so that it can leave that one out. CBattlePause stands apart
 * and stops the strike timer for the length of a scope.
 */
#include "game/cards/minion_kit.h"

#include <string>

#include "common/log.h"
#include "game/rules/battle.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/piece_view.h"
#include "game/rules/square.h"

// ---- Value changes ----

CValueChanges::CValueChanges(std::initializer_list<ValueChange> changes) {
    for (const ValueChange& change : changes) {
        // Changes past the sixth are dropped without notice, so a longer list needs a larger kMax.
        if (m_count < kMax) m_changes[static_cast<std::size_t>(m_count++)] = change;
    }
}

// Order matters once Set is involved, because it discards what came before. From an armor of 3,
// SetTo 0 then Raise 1 gives 1, while Raise 1 then SetTo 0 gives 0.
void CValueChanges::Apply(MinionValue value, int& amount, int bonus) const {
    for (std::int32_t i = 0; i < m_count; ++i) {
        const ValueChange& change = m_changes[static_cast<std::size_t>(i)];
        if (change.value != value) continue;
        switch (change.op) {
            case ValueOp::Raise:
                amount += change.amount;
                break;
            case ValueOp::Lower:
                amount -= change.amount;
                break;
            case ValueOp::Set:
                amount = change.amount;
                break;
            case ValueOp::RaiseByBonus:
                amount += bonus;
                break;
        }
    }
}

bool CValueChanges::Changes(MinionValue value) const {
    for (std::int32_t i = 0; i < m_count; ++i) {
        if (m_changes[static_cast<std::size_t>(i)].value == value) return true;
    }
    return false;
}

// ---- Common bodies ----

namespace {

bool Ending() { return GetDuelServices().IsDuelEnding(); }

// The test answers true for a spell that stays. Invisible spells pass first, so riders are left to
// the card that carries them. With minionSpellsOnly false every visible spell fails except the one
// named in `except`, normally the card doing the dispelling.
void Dispel(CCreature* creature, const CSpell* except, bool minionSpellsOnly) {
    if (!creature) return;
    CSpell::RemoveSpellsThatFail(creature, except, [minionSpellsOnly](CSpell& other) {
        if (!other.IsVisible()) return true;
        return minionSpellsOnly && !IsMinionTargetKind(other.GetTargetKind());
    });
}

}  // namespace

void DispelMinionSpells(CCreature* creature, const CSpell* except) {
    Dispel(creature, except, true);
}

void DispelAll(CCreature* creature, const CSpell* except) { Dispel(creature, except, false); }

void HealBy(CCreature* creature, int n) {
    if (creature) creature->SetHitPoints(creature->GetHitPoints() + n);
}

void FullHeal(CCreature* creature) {
    if (!creature) return;
    const int max = creature->GetMaxHitPoints();
    if (creature->GetHitPoints() < max) creature->SetHitPoints(max);
}

RuleAnswer BouncesStrikeOf(CCreature* attacker) {
    if (!attacker || attacker->IsMonster() || attacker->HasVisibleSpell()) {
        return kRuleNoObjection;
    }
    return kRuleVeto;
}

// `except` lets a card look for another copy of itself in the group without finding itself.
bool GroupCarriesCard(CGroup* group, int id, const CSpell* except) {
    if (!group) return false;
    CSpellList::WalkGuard guard;
    for (CCreature* member : group->GetMembers()) {
        for (CSpellList* n = member->GetAttachedSpells(); n; n = n->Next(true)) {
            CSpell* spell = n->GetSpell();
            if (spell && spell != except && spell->GetId() == id) return true;
        }
    }
    return false;
}

CSpellRef CastAtOnce(CSpell& creator, CSpell* spell, bool allowOccupied, bool allowStructure,
                     bool shown, bool animate) {
    if (!spell) return {};
    // Held: a group-kind spell leaves play once its copies are out, and nothing else holds it.
    CSpellRef held(spell);
    if (GetDuelServices().CastHelperSpell(&creator, spell, allowOccupied, allowStructure, shown,
                                          animate)) {
        return held;
    }
    // After a refusal a rider must let go of its carrier too, or the card would stay tied to an
    // effect that never came into play. Other spells need only the release of `held`.
    if (auto* rider = dynamic_cast<CAttachedSpell*>(spell)) rider->LeaveCarrier();
    return {};
}

// ---- The minion card ----

CMinionCard::CMinionCard(int id, std::int32_t kind, CPlayer* owner, std::int32_t targetKind,
                         const CMinionRules& rules)
    : CValueHooks(rules.values, id, kind, owner, targetKind), m_rules(rules) {
    SetStack(rules.stack);
    CDuelServices& duel = GetDuelServices();
    // A null sound name skips its setter, so whatever the base class set up stays in force.
    if (rules.sound) SetSound(duel.LoadSound(rules.sound, 1, 0));
    if (rules.hitSound) SetHitSound(rules.hitSound);
    if (rules.missSound) SetMissSound(rules.missSound);
}

void CMinionCard::PlaySound() {
    if (CGameSound* sound = GetSound()) sound->Play(0, 0);
}

RuleAnswer CMinionCard::CheckTarget() {
    CCreature* target = GetTarget();
    switch (m_rules.target) {
        case MinionTarget::Any:
            return kRuleNoObjection;
        case MinionTarget::NonArchers:
            return NonArchersOnly(*this);
        case MinionTarget::Archers:
            return ArchersOnly(*this);
        case MinionTarget::ArcherRecruits:
            // The kind is compared directly, so this is narrower than ArchersOnly, and a missing
            // target is vetoed.
            return target && target->GetKind() == kCreatureArcher ? kRuleNoObjection
                                                                   : kRuleVeto;
        case MinionTarget::OwnCreatures:
            return OwnCreatureOnly(*this);
        case MinionTarget::NoStructureUnder: {
            CGroup* group = GetTargetGroup();
            return NoStructureSquare(group ? group->GetSquare() : nullptr);
        }
        case MinionTarget::GroupOfTwo: {
            CGroup* group = GetTargetGroup();
            return group && group->CountMembers(7) >= 2 ? kRuleNoObjection : kRuleVeto;
        }
    }
    return kRuleNoObjection;
}

// The order of the steps counts. Full health is measured while the creature's other spells can
// still raise its maximum, and the dispel comes before damage and killing, so that the spells it
// removes no longer influence either.
void CMinionCard::Cast() {
    CCreature* target = GetTarget();
    if (m_rules.castSound) PlaySound();
    if (m_rules.castFullHeal) FullHeal(target);
    if (m_rules.castHeal != 0) HealBy(target, m_rules.castHeal);
    if (m_rules.castDispel == MinionDispel::MinionSpells) DispelMinionSpells(target, this);
    if (m_rules.castDispel == MinionDispel::All) DispelAll(target, this);
    if (m_rules.castDamage != 0) DamageTarget(m_rules.castDamage, nullptr, true);
    if (m_rules.castKills) KillCreature(target);
}

RuleAnswer CMinionCard::AllowTarget(CSpell* spell) {
    if (m_rules.noFurtherMinionSpells && spell && IsMinionTargetKind(spell->GetTargetKind())) {
        return kRuleVeto;
    }
    return kRuleNoObjection;
}

// The value is only ever set to 0, never raised, so a refusal by another spell stands. Without a
// target even the card's owner is refused.
void CMinionCard::AcceptsCaster(CPlayer* player, int& value) {
    if (!m_rules.ownerOnly) return;
    CCreature* target = GetTarget();
    if (!target || player != target->GetOwner()) value = 0;
}

RuleAnswer CMinionCard::AllowEnter(CSquare* square) {
    if (m_rules.noMoves) return kRuleVeto;
    if (m_rules.noStructureSquare) return NoStructureSquare(square);
    return kRuleNoObjection;
}

RuleAnswer CMinionCard::AllowStep(CSquare* square) {
    if (m_rules.noStructureSquare) return NoStructureSquare(square);
    return kRuleNoObjection;
}

void CMinionCard::DamageChange(int& damage, int& damageMode) {
    // One shared bit is enough. With blockDamageModes 2, damage of mode 3 gives 3 & 2 = 2 and is
    // cancelled whole, its melee part included.
    if (damageMode & m_rules.blockDamageModes) damage = 0;
}

RuleAnswer CMinionCard::ReflectDamage(CCreature* attacker) {
    return m_rules.bouncePlainRecruits ? BouncesStrikeOf(attacker) : kRuleNoObjection;
}

void CMinionCard::OnTurnStart() {
    // Nothing heals, hurts or expires once the duel is ending.
    if (Ending()) return;
    CCreature* target = GetTarget();
    if (m_rules.fullHealEachTurn) FullHeal(target);
    // Damage follows the full heal, so a card with both rules leaves the creature hurt after its
    // turn start.
    if (m_rules.damageEachTurn != 0) DamageTarget(m_rules.damageEachTurn, target, true);
    if (m_rules.lastsTurns <= 0) return;
    if (m_rules.showOnExpiry) {
        ExpireAfterTurns(*this, m_turns, m_rules.lastsTurns);
    } else if (m_turns >= m_rules.lastsTurns) {
        // The count is tested before it is raised. With lastsTurns 2 the first two turn starts
        // take m_turns from 0 to 2, and the third removes the card.
        RemoveFromPlay();
    } else {
        ++m_turns;
    }
}

RuleAnswer CMinionCard::AllowDeath() {
    // The riders leave while the question is being asked; the answer itself never prevents the
    // death.
    if (m_rules.dropsRidersOnDeath && !Ending()) ClearAttached();
    return kRuleNoObjection;
}

std::string CMinionCard::DescribeState() {
    std::string out;
    if (m_rules.lastsTurns > 0) out += "turns=" + std::to_string(m_turns);
    // The explicit std::string is needed because two character pointers cannot be added. A card
    // with both parts reads like "turns=2 bonus=1", one with neither gives an empty text.
    if (m_bonus != 0) out += (out.empty() ? "" : " ") + std::string("bonus=") + std::to_string(m_bonus);
    return out;
}

// ---- Riders ----

CCardRider::CCardRider(int id, CSpell* carrier, CPlayer* owner, CCreature* cardCreature,
                       CValueChanges values, bool spareCardCreature)
    : CValueHooks(values, carrier, kKindAlteration, owner, kTargetGroup, false),
      m_id(id),
      m_cardCreature(cardCreature),
      m_spare(spareCardCreature ? 1 : 0) {}

bool CCardRider::OnCardCreature() const {
    CCreature* target = GetTarget();
    return target && target == m_cardCreature;
}

// A rider without a target does not count as sitting on the card's creature, so its changes apply.
bool CCardRider::ValuesApply() { return !(m_spare && OnCardCreature()); }

bool RideOnCard(CMinionSpell& card, CAttachedSpell* rider) {
    if (!rider) return false;
    rider->SetVisible(false);
    CGroup* group = card.GetTargetGroup();
    // The square has to be set before the cast, since the rider finds its group there. The card's
    // own target square serves when it has no target group.
    rider->SetTargetSquare(group ? group->GetSquare() : card.GetTargetSquare());
    return static_cast<bool>(CastAtOnce(card, rider));
}

// ---- Battle pause ----

CBattlePause::CBattlePause(const char* pauseText, const char* restartText, bool restartLogFirst)
    : m_restartText(restartText), m_restartLogFirst(restartLogFirst) {
    // The kill also reports whether the timer ran. In nested pauses the inner one finds it stopped
    // already, so only the outer one restarts the battle.
    m_wasRunning = GetPieceView().KillGameTimer(CBattle::kStrikeTimer);
    if (pauseText) {
        QM_Misc::Log(std::string(pauseText) + ": " + std::to_string(m_wasRunning ? 1 : 0), 6);
    }
}

CBattlePause::~CBattlePause() {
    // The battle is looked up again because it may have ended within the scope.
    CBattle* battle = CBattle::GetCurrent();
    if (!m_wasRunning || !battle || !GetDuelServices().IsCombatPanelActive()) return;
    // The text is kept as a bare pointer and must outlive the pause, as a string literal does.
    if (m_restartText && m_restartLogFirst) QM_Misc::Log(m_restartText, 6);
    battle->Resume();
    if (m_restartText && !m_restartLogFirst) QM_Misc::Log(m_restartText, 6);
}
