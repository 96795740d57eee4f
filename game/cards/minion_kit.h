#pragma once
// The minion kit: what the cards cast on one creature share. Every difference between two
// such cards is a parameter here, so a card class only names its id, kind, target kind and
// rules, and writes code of its own only for what no other card does.
//
//   CMinionCard(id, kind, owner, targetKind, rules)    a card with its CMinionRules:
//     values        value changes (Raise / Lower / SetTo / RaiseByBonus a MinionValue);
//                   the card's own bonus field counts for RaiseByBonus
//     target        the target test (any, non-archers, archers, archer recruits, own
//                   creatures, no structure under the target, a group of two or more)
//     stack         several copies may lie on one creature
//     sound         loaded at construction (one voice); castSound plays it first at cast
//     hitSound, missSound   sounds the creature plays instead of its own
//     cast: castFullHeal, castHeal, castDispel (minion spells / all), castDamage (ignores
//                   armor), castKills (the target dies unless a spell keeps it alive)
//     noFurtherMinionSpells   vetoes later minion spells on the creature
//     ownerOnly     only the creature's owner may aim minion spells at it
//     noMoves, noStructureSquare   the carrying group may enter no square / no structure
//     blockDamageModes   damage of these mode bits becomes 0 (1 melee, 2 missile)
//     bouncePlainRecruits   strikes of recruits without visible spells bounce off
//     fullHealEachTurn, damageEachTurn   at every turn start
//     lastsTurns    leaves play at that turn start count (0: stays); showOnExpiry
//     dropsRidersOnDeath   the effects riding on the card leave when its creature dies
//   Cards with more override the CSpell hooks and call CMinionCard's.
//
//   CCardRider / CRider<Derived>   an effect that rides on a card and is given to every
//     member of the card's creature's group (RideOnCard); it keeps the card's creature and
//     may spare it (spareCardCreature) from its value changes.
//   CastAtOnce     casts a spell that a card made, held for the length of the cast.
//   CBattlePause   a battle paused for a scope, restarted at its end when it was running.
//   DispelMinionSpells / DispelAll / HealBy / FullHeal / BouncesStrikeOf   the common bodies.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "game/cards/card_kit.h"
#include "game/rules/spell_list.h"

class CAttachedSpell;
class CCreature;

// ---- Value changes ----

enum class MinionValue : std::int32_t {
    Hand,
    Missile,
    Attacks,
    Level,
    Armor,
    MaxHitPoints,
    Regeneration,
    WaterCrossing,
    DesertImmunity,
    Flight,
    MountainCrossing,
    SwampExit,
};
// Short for the card rows.
using MV = MinionValue;
enum class ValueOp : std::int32_t { Raise, Lower, Set, RaiseByBonus };

struct ValueChange {
    MinionValue value;
    ValueOp op;
    std::int32_t amount;
};
constexpr ValueChange Raise(MinionValue value, int n) { return {value, ValueOp::Raise, n}; }
constexpr ValueChange Lower(MinionValue value, int n) { return {value, ValueOp::Lower, n}; }
constexpr ValueChange SetTo(MinionValue value, int n) { return {value, ValueOp::Set, n}; }
constexpr ValueChange RaiseByBonus(MinionValue value) {
    return {value, ValueOp::RaiseByBonus, 0};
}

// At most kMax changes, applied in the order given.
class CValueChanges {
public:
    static constexpr int kMax = 6;
    CValueChanges() = default;
    CValueChanges(std::initializer_list<ValueChange> changes);
    // Applies the changes of the value; `bonus` is what RaiseByBonus adds.
    void Apply(MinionValue value, int& amount, int bonus) const;
    bool Changes(MinionValue value) const;

private:
    std::array<ValueChange, kMax> m_changes{};
    std::int32_t m_count = 0;
};

// The value hooks of a spell, answered from its changes while ValuesApply holds.
template <class Base>
class CValueHooks : public Base {
public:
    template <class... Args>
    explicit CValueHooks(CValueChanges values, Args&&... args)
        : Base(std::forward<Args>(args)...), m_values(values) {}

    void HandDamage(int& v) override { Change(MinionValue::Hand, v); }
    void MissileDamage(int& v) override { Change(MinionValue::Missile, v); }
    void Attacks(int& v) override { Change(MinionValue::Attacks, v); }
    void Level(int& v) override { Change(MinionValue::Level, v); }
    void Armor(int& v) override { Change(MinionValue::Armor, v); }
    void MaxHitPoints(int& v) override { Change(MinionValue::MaxHitPoints, v); }
    void Regeneration(int& v) override { Change(MinionValue::Regeneration, v); }
    void WaterCrossing(int& v) override { Change(MinionValue::WaterCrossing, v); }
    void DesertImmunity(int& v) override { Change(MinionValue::DesertImmunity, v); }
    void Flight(int& v) override { Change(MinionValue::Flight, v); }
    void MountainCrossing(int& v) override { Change(MinionValue::MountainCrossing, v); }
    void SwampExit(int& v) override { Change(MinionValue::SwampExit, v); }

    const CValueChanges& GetValueChanges() const { return m_values; }
    int GetBonus() const { return m_bonus; }
    void SetBonus(int bonus) { m_bonus = bonus; }

protected:
    // Whether the changes apply on this spell's creature now.
    virtual bool ValuesApply() { return true; }
    void Change(MinionValue value, int& amount) {
        if (ValuesApply()) m_values.Apply(value, amount, m_bonus);
    }
    std::int32_t m_bonus = 0;

private:
    CValueChanges m_values;
};

// ---- A minion card's rules ----

enum class MinionTarget : std::int32_t {
    Any,
    NonArchers,        // no target yet passes
    Archers,           // no target yet is vetoed
    ArcherRecruits,    // kind 2 only; no target yet is vetoed
    OwnCreatures,      // the card owner's; no target yet is vetoed
    NoStructureUnder,  // the target's group stands on no structure
    GroupOfTwo,        // the target's group counts two members or more
};
enum class MinionDispel : std::int32_t { None, MinionSpells, All };

struct CMinionRules {
    CValueChanges values{};
    MinionTarget target = MinionTarget::Any;
    bool stack = false;
    const char* sound = nullptr;
    bool castSound = false;
    const char* hitSound = nullptr;
    const char* missSound = nullptr;
    bool castFullHeal = false;
    std::int32_t castHeal = 0;
    MinionDispel castDispel = MinionDispel::None;
    std::int32_t castDamage = 0;
    bool castKills = false;
    bool noFurtherMinionSpells = false;
    bool ownerOnly = false;
    bool noMoves = false;
    bool noStructureSquare = false;
    std::int32_t blockDamageModes = 0;
    bool bouncePlainRecruits = false;
    bool fullHealEachTurn = false;
    std::int32_t damageEachTurn = 0;
    std::int32_t lastsTurns = 0;
    bool showOnExpiry = true;
    bool dropsRidersOnDeath = false;
};

class CMinionCard : public CValueHooks<CCard<CMinionSpell>> {
public:
    CMinionCard(int id, std::int32_t kind, CPlayer* owner, std::int32_t targetKind,
                const CMinionRules& rules);

    RuleAnswer CheckTarget() override;
    void Cast() override;
    RuleAnswer AllowTarget(CSpell* spell) override;
    void AcceptsCaster(CPlayer* player, int& value) override;
    RuleAnswer AllowEnter(CSquare* square) override;
    RuleAnswer AllowStep(CSquare* square) override;
    void DamageChange(int& damage, int& damageMode) override;
    RuleAnswer ReflectDamage(CCreature* attacker) override;
    void OnTurnStart() override;
    RuleAnswer AllowDeath() override;
    std::string DescribeState() override;

    const CMinionRules& GetRules() const { return m_rules; }
    int GetTurns() const { return m_turns; }

protected:
    // Plays the card's own sound.
    void PlaySound();

    std::int32_t m_turns = 0;

private:
    CMinionRules m_rules;
};

// ---- Common bodies ----

// Every other unmarked visible spell on the creature that aims at a minion leaves play.
void DispelMinionSpells(CCreature* creature, const CSpell* except);
// Every other unmarked visible spell on the creature leaves play.
void DispelAll(CCreature* creature, const CSpell* except);
// Hit points + n, with no upper bound here (reading them clamps to the maximum).
void HealBy(CCreature* creature, int n);
// Hit points up to the maximum when below it.
void FullHeal(CCreature* creature);
// 1 (bounces) for a plain recruit's strike, 2 without an attacker, for a monster and for an
// attacker carrying a visible spell.
RuleAnswer BouncesStrikeOf(CCreature* attacker);
// Whether a member of the group carries an unmarked spell with the id other than `except`.
bool GroupCarriesCard(CGroup* group, int id, const CSpell* except);

// Casts a spell that the card made at once (CastHelperSpell with the card as creator). The
// spell is held for the length of the cast; the answer holds it on while the caller still
// uses it. Empty when the cast was refused: the spell is then dropped.
CSpellRef CastAtOnce(CSpell& creator, CSpell* spell, bool allowOccupied = false,
                     bool allowStructure = false, bool shown = false, bool animate = true);

// ---- Effects that ride on a card ----

// An effect carried by a card (kind 3, target kind 12, invisible): cast on the square of the
// card's creature's group, every member gets a copy, each registered with the card, and all
// leave play with it. Each copy keeps the creature the card was cast on.
class CCardRider : public CValueHooks<CAttachedSpell> {
public:
    CCardRider(int id, CSpell* carrier, CPlayer* owner, CCreature* cardCreature,
               CValueChanges values = {}, bool spareCardCreature = false);
    int GetId() override { return m_id; }
    CCreature* GetCardCreature() const { return m_cardCreature; }
    // Whether this copy sits on the card's creature.
    bool OnCardCreature() const;

protected:
    bool ValuesApply() override;

private:
    std::int32_t m_id;
    CCreature* m_cardCreature;
    std::int32_t m_spare;
};

// A rider class whose copies are made alike: Derived(carrier, owner, cardCreature).
template <class Derived, class Base = CCardRider>
class CRider : public Base {
public:
    using Base::Base;
    CSpell* Clone() override {
        return new Derived(this->GetCarrier(), this->GetOwner(), this->GetCardCreature());
    }
};

// Sends the rider out from the card: invisible, on the square of the card's creature's
// group, cast at once with the card as creator. True when some member took a copy.
bool RideOnCard(CMinionSpell& card, CAttachedSpell* rider);

// ---- A battle paused for a scope ----

// Kills the battle's strike timer and logs "<pauseText>: <whether it ran>" (level 6). At the
// end of the scope, when the timer had been running and the combat panel is active, the
// timer is set again with the restart period and "<restartText>" is logged (before the timer
// is set with restartLogFirst). Null texts log nothing.
class CBattlePause {
public:
    CBattlePause(const char* pauseText, const char* restartText, bool restartLogFirst = false);
    ~CBattlePause();
    CBattlePause(const CBattlePause&) = delete;
    CBattlePause& operator=(const CBattlePause&) = delete;
    bool WasRunning() const { return m_wasRunning; }

private:
    const char* m_restartText;
    bool m_restartLogFirst;
    bool m_wasRunning;
};
