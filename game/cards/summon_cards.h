#pragma once
// Summoning cards: each puts a monster group of its owner on its target square, with the
// monsters and gifts of its row in the summon table. The few cards with more (the Yfreet's
// and the Giant's speech, the Wolf Pack's count) say so; the abilities the monsters carry
// follow.
#include <cstdint>
#include <span>

#include "game/cards/card_factory.h"
#include "game/cards/minion_kit.h"
#include "game/cards/summon_table.h"
#include "game/rules/spell.h"

class CMonster;
class CMonsterGroup;

class CSummonCard : public CCard<CSpell> {
public:
    CSummonCard(int id, CPlayer* owner);

    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
    const CSummonRow& GetRow() const { return *m_row; }

protected:
    virtual int MonsterCount() const { return m_row->count; }
    virtual bool ForestExempt() const { return false; }
    // After the square was redrawn.
    virtual void Speak() {}
    // Gives the monster its gift; the group's square holds the square spells.
    void Give(SummonGift gift, CMonster* monster, CSquare* square);

private:
    const CSummonRow* m_row;
};

// The summoning cards.
#define ORV_SUMMON_CARD(Class, id)                                              \
    class Class final : public CSummonCard {                                   \
    public:                                                                    \
        explicit Class(CPlayer* owner) : CSummonCard(id, owner) {}             \
    };
ORV_SUMMON_CARD(CLegionOfTheDead, 15)
ORV_SUMMON_CARD(CWerewolf, 32)
ORV_SUMMON_CARD(CMechanicalMan, 39)
ORV_SUMMON_CARD(CRevenants, 40)
ORV_SUMMON_CARD(CSkeleton, 41)
ORV_SUMMON_CARD(CStalkingBlyk, 59)
ORV_SUMMON_CARD(CTrolls, 60)
ORV_SUMMON_CARD(CManOfIron, 64)
ORV_SUMMON_CARD(CObsidianDragon, 67)
ORV_SUMMON_CARD(CManticore, 68)
ORV_SUMMON_CARD(CTreeMan, 69)
ORV_SUMMON_CARD(CBanshee, 71)
ORV_SUMMON_CARD(CBogHorror, 80)
ORV_SUMMON_CARD(CSkeletalHorror, 109)
ORV_SUMMON_CARD(CHuntsman, 130)
ORV_SUMMON_CARD(CGolem, 177)
ORV_SUMMON_CARD(CPrismaticSerpent, 223)
ORV_SUMMON_CARD(CSylph, 276)
ORV_SUMMON_CARD(CMinotaur, 312)
ORV_SUMMON_CARD(CBoggart, 313)
ORV_SUMMON_CARD(CPegasus, 318)
ORV_SUMMON_CARD(CCelestialSphere, 324)
ORV_SUMMON_CARD(CMalochHorror, 325)
ORV_SUMMON_CARD(CBrimstoneDragon, 327)
ORV_SUMMON_CARD(CHomunculi, 704)
#undef ORV_SUMMON_CARD

// Says one of three lines, drawn on the card's own dice after the cast.
class CYfreet final : public CSummonCard {
public:
    explicit CYfreet(CPlayer* owner) : CSummonCard(317, owner) {}
    // The line for a draw of 0..8.
    static const char* LineFor(int draw);

protected:
    void Speak() override;
};

class CGiant final : public CSummonCard {
public:
    explicit CGiant(CPlayer* owner) : CSummonCard(321, owner) {}

protected:
    void Speak() override;
};

// As many wolves as its count; only on a forest unless exempt (Lycanthropy makes a pack of
// its own count anywhere).
class CWolfPack final : public CSummonCard {
public:
    explicit CWolfPack(CPlayer* owner, int count = 3, bool forestExempt = false)
        : CSummonCard(676, owner), m_count(count), m_forestExempt(forestExempt ? 1 : 0) {}
    int GetCount() const { return m_count; }
    CSpell* Clone() override;

protected:
    int MonsterCount() const override { return m_count; }
    bool ForestExempt() const override { return m_forestExempt != 0; }

private:
    std::int32_t m_count;
    std::int32_t m_forestExempt;
};

// A Wolf Pack of the count for the owner, cast anywhere; the caller aims and seeds it (with
// its own cast time, so both computers build the same pack) and casts it.
CSpell* MakeWolfPack(CPlayer* owner, int count);

// ---- What the monsters carry ----

// An ability of a summoned monster: kind 3 on a minion, with its value changes.
class CMonsterAbility : public CValueHooks<CMinionSpell> {
public:
    CMonsterAbility(int id, CPlayer* owner, CValueChanges values = {});
    int GetId() override { return m_id; }

protected:
    // The group the carrier's group is fighting, or null.
    CGroup* OpponentGroup() const;
    // A member of the opponent group drawn on the dice, or null when it has none.
    CCreature* RandomOpponent(CCardRandom& dice) const;
    // A duel being torn down: no game logic runs.
    static bool Ending();
    // Casts a group card made for the owner on the opponent group's square, shown before or
    // after the cast.
    void CastOnOpponent(int cardId, bool visible, bool showFirst);

private:
    std::int32_t m_id;
};

template <class Derived>
class CPlainAbility : public CMonsterAbility {
public:
    using CMonsterAbility::CMonsterAbility;
    CSpell* Clone() override { return new Derived(GetOwner()); }
};

// An ability with its own dice, seeded with the card's seed; copies keep the dice.
template <class Derived>
class CDiceAbility : public CMonsterAbility {
public:
    using CMonsterAbility::CMonsterAbility;
    void SetSeed(int seed) override { m_dice.Seed(seed); }
    CSpell* Clone() override {
        auto* copy = new Derived(GetOwner());
        copy->m_dice = m_dice;
        return copy;
    }
    std::string DescribeState() override { return "dice=" + std::to_string(m_dice.GetState()); }

protected:
    CCardRandom m_dice;
};

// Water, desert, void, mountains and swamps.
extern const CValueChanges kAllCrossings;

class CObsidianDragonAbility final : public CPlainAbility<CObsidianDragonAbility> {
public:
    static constexpr int kId = 2000000058;
    explicit CObsidianDragonAbility(CPlayer* owner) : CPlainAbility(kId, owner, kAllCrossings) {}
    // The slayers' group, led by a recruit, gains armor.
    RuleAnswer AllowDeath() override;
};

// +1 armor on each member of the Obsidian Dragon's slayers.
class CObsidianArmor final : public CGroupSpell {
public:
    static constexpr int kId = 2000000060;
    explicit CObsidianArmor(CPlayer* owner);
    int GetId() override { return kId; }
    void Armor(int& value) override { value += 1; }
    CSpell* Clone() override { return new CObsidianArmor(GetOwner()); }
};

class CBansheeEffect final : public CDiceAbility<CBansheeEffect> {
public:
    static constexpr int kId = 2000000051;
    explicit CBansheeEffect(CPlayer* owner) : CDiceAbility(kId, owner) {}
    // A random member of the opponent group dies at the battle's start.
    RuleAnswer AllowBattleRound() override;
};

class CEffect48 final : public CPlainAbility<CEffect48> {
public:
    static constexpr int kId = 2000000048;
    explicit CEffect48(CPlayer* owner) : CPlainAbility(kId, owner) {}
    // Plague on the opponent group at the battle's start.
    RuleAnswer AllowBattleRound() override;
};

class CEffect47 final : public CPlainAbility<CEffect47> {
public:
    static constexpr int kId = 2000000047;
    explicit CEffect47(CPlayer* owner) : CPlainAbility(kId, owner, kAllCrossings) {}
    // A fireball on the opponent group at the battle's start.
    RuleAnswer AllowBattleRound() override;
};

class CMinotaursAxe final : public CPlainAbility<CMinotaursAxe> {
public:
    static constexpr int kId = 2000000049;
    explicit CMinotaursAxe(CPlayer* owner) : CPlainAbility(kId, owner) {}
    // The first slayer that is no archer takes the axe.
    RuleAnswer AllowDeath() override;
};

// "Minotaur's Axe": +1 hand damage; no monster takes it.
class CEffect50 final : public CEffect21 {
public:
    static constexpr int kId = 2000000050;
    explicit CEffect50(CPlayer* owner);
    int GetId() override { return kId; }
    RuleAnswer CheckTarget() override;
    CSpell* Clone() override { return new CEffect50(GetOwner()); }
};

class CEffect52 final : public CDiceAbility<CEffect52> {
public:
    static constexpr int kId = 2000000052;
    explicit CEffect52(CPlayer* owner);
    // 5 damage through armor to a random member of the opponent group at the battle's start.
    RuleAnswer AllowBattleRound() override;
};

class CEffect53 final : public CDiceAbility<CEffect53> {
public:
    static constexpr int kId = 2000000053;
    explicit CEffect53(CPlayer* owner) : CDiceAbility(kId, owner) {}
    // A cleansing light on the opponent group at the battle's start, shown first.
    RuleAnswer AllowBattleRound() override;
};

class CPegasusAbility final : public CPlainAbility<CPegasusAbility> {
public:
    static constexpr int kId = 2000000054;
    explicit CPegasusAbility(CPlayer* owner) : CPlainAbility(kId, owner, kAllCrossings) {}
};

class CEffect57 final : public CPlainAbility<CEffect57> {
public:
    static constexpr int kId = 2000000057;
    explicit CEffect57(CPlayer* owner) : CPlainAbility(kId, owner, kAllCrossings) {}
};

// Strikes of plain recruits bounce off the Sylph.
class CEffect56 final : public CPlainAbility<CEffect56> {
public:
    static constexpr int kId = 2000000056;
    explicit CEffect56(CPlayer* owner) : CPlainAbility(kId, owner) {}
    RuleAnswer ReflectDamage(CCreature* attacker) override { return BouncesStrikeOf(attacker); }
};

// +2 hand damage against a monster.
class CEffect59 final : public CPlainAbility<CEffect59> {
public:
    static constexpr int kId = 2000000059;
    explicit CEffect59(CPlayer* owner) : CPlainAbility(kId, owner) {}
    void HandDamage(int& value) override;
};

// The built summoning cards.
std::span<const CCardClass> SummonCardClasses();
