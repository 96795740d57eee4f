#pragma once
// Minion cards, second part (ids 82 to 165). Each is a CMinionCard with its rules; the few
// with more say so.
#include <cstdint>
#include <span>

#include "game/cards/card_factory.h"
#include "game/cards/minion_kit.h"

class CViciousStrength final : public CMinionCard {
public:
    explicit CViciousStrength(CPlayer* owner)
        : CMinionCard(82, kKindAlteration, owner, kTargetMinion,
                      {.values = {Raise(MV::Hand, 1)}, .target = MinionTarget::NonArchers,
                       .stack = true}) {}
};

class COgisArmor final : public CMinionCard {
public:
    explicit COgisArmor(CPlayer* owner)
        : CMinionCard(93, kKindAlteration, owner, kTargetRecruit, {.values = {Raise(MV::Armor, 3)}}) {}
};

class CFlamingSword final : public CMinionCard {
public:
    explicit CFlamingSword(CPlayer* owner)
        : CMinionCard(94, kKindAlteration, owner, kTargetRecruit,
                      {.values = {Raise(MV::Hand, 2)}, .target = MinionTarget::NonArchers,
                       .hitSound = "WAV_FLAMING_SWORD_HIT", .missSound = "WAV_MISS"}) {}
};

class CWeakness final : public CMinionCard {
public:
    explicit CWeakness(CPlayer* owner)
        : CMinionCard(96, kKindAlteration, owner, kTargetMinion,
                      {.values = {Lower(MV::Hand, 1)}, .target = MinionTarget::NonArchers,
                       .stack = true}) {}
};

class CBodyRot final : public CMinionCard {
public:
    explicit CBodyRot(CPlayer* owner)
        : CMinionCard(97, kKindAlteration, owner, kTargetMinion,
                      {.values = {Lower(MV::Hand, 1), Lower(MV::Missile, 1)}, .stack = true}) {}
};

class CHealingBalm final : public CMinionCard {
public:
    explicit CHealingBalm(CPlayer* owner)
        : CMinionCard(98, kKindAlteration, owner, kTargetRecruit,
                      {.values = {Raise(MV::Regeneration, 1)}}) {}
};

class CStupefy final : public CMinionCard {
public:
    explicit CStupefy(CPlayer* owner)
        : CMinionCard(100, kKindAlteration, owner, kTargetMinion, {.values = {Lower(MV::Level, 1)}}) {}
};

// Hand damage + 1 and the current opponent's battle armor, which so absorbs nothing of it.
class CSpiritSword final : public CMinionCard {
public:
    explicit CSpiritSword(CPlayer* owner)
        : CMinionCard(110, kKindAlteration, owner, kTargetRecruit,
                      {.target = MinionTarget::NonArchers}) {}
    void HandDamage(int& value) override;
};

// When its creature's battle opens, every other member of its group and the whole opposing
// group die, and the card leaves.
class CAccursedMinion final : public CMinionCard {
public:
    explicit CAccursedMinion(CPlayer* owner)
        : CMinionCard(114, kKindConjuration, owner, kTargetMinion,
                      {.target = MinionTarget::GroupOfTwo}) {}
    RuleAnswer AllowBattleRound() override;
};

// The first striker of its creature dies (the strike still lands), and the card leaves.
class CRetribution final : public CMinionCard {
public:
    explicit CRetribution(CPlayer* owner)
        : CMinionCard(115, kKindConjuration, owner, kTargetMinion, {}) {}
    RuleAnswer ReflectDamage(CCreature* attacker) override;
};

// At the cast and at every battle end its creature eats the other member missing the most
// hit points.
class CCannibalism final : public CMinionCard {
public:
    explicit CCannibalism(CPlayer* owner)
        : CMinionCard(117, kKindAlteration, owner, kTargetMinion, {.sound = "WAV_EATING"}) {}
    void Cast() override;
    void OnBattleEnd() override;

private:
    void Eat(bool show);
};

class CKumatruTrance final : public CMinionCard {
public:
    explicit CKumatruTrance(CPlayer* owner)
        : CMinionCard(120, kKindAlteration, owner, kTargetRecruit,
                      {.noFurtherMinionSpells = true}) {}
};

// Strikes at the other members of the group hit the whipping boy instead, ignoring armor.
class CEffect12 final : public CRider<CEffect12> {
public:
    CEffect12(CSpell* carrier, CPlayer* owner, CCreature* cardCreature)
        : CRider(2000000012, carrier, owner, cardCreature) {}
    void DamageChange(int& damage, int& damageMode) override;
};

class CWhippingBoy final : public CMinionCard {
public:
    explicit CWhippingBoy(CPlayer* owner)
        : CMinionCard(121, kKindAlteration, owner, kTargetMinion,
                      {.values = {Raise(MV::MaxHitPoints, 4)}, .castHeal = 4,
                       .dropsRidersOnDeath = true}) {}
    RuleAnswer CheckTarget() override;
    void Cast() override;
    RuleAnswer AllowShare(CCreature* creature, CGroup* other) override;
};

// Blocks every strike until its own dice come up 0; then it breaks and leaves.
class CMirroredArmor final : public CMinionCard {
public:
    explicit CMirroredArmor(CPlayer* owner)
        : CMinionCard(123, kKindConjuration, owner, kTargetRecruit, {.sound = "WAV_GLASS_BREAK"}) {}
    void DamageChange(int& damage, int& damageMode) override;
    std::string DescribeState() override;
};

class CMarkOfUlanoth final : public CMinionCard {
public:
    explicit CMarkOfUlanoth(CPlayer* owner)
        : CMinionCard(124, kKindAlteration, owner, kTargetRecruit, {.blockDamageModes = 2}) {}
};

// While its creature lives, every card its owner pays for costs one Order less.
class CCodexOfOrder final : public CMinionCard {
public:
    explicit CCodexOfOrder(CPlayer* owner)
        : CMinionCard(129, kKindAlteration, owner, kTargetRecruit, {.dropsRidersOnDeath = true}) {}
    void CostChange(CSpell* spell, CSpellCost& cost) override;
    void Cast() override;
    void ClearAttached() override;
    std::string DescribeState() override;
    bool IsSpent() const { return m_spent != 0; }

private:
    void RedrawHand();
    std::int32_t m_spent = 0;
};

class CForsaken final : public CMinionCard {
public:
    explicit CForsaken(CPlayer* owner)
        : CMinionCard(132, kKindConjuration, owner, kTargetMinion,
                      {.noStructureSquare = true, .lastsTurns = 4}) {}
};

class CKumatruArcher final : public CMinionCard {
public:
    explicit CKumatruArcher(CPlayer* owner)
        : CMinionCard(135, kKindAlteration, owner, kTargetRecruit,
                      {.values = {Raise(MV::Missile, 2)}, .target = MinionTarget::ArcherRecruits}) {}
};

// Each other member of the group is raised once from death, with 5 hit points.
class CEffect34 final : public CRider<CEffect34> {
public:
    CEffect34(CSpell* carrier, CPlayer* owner, CCreature* cardCreature)
        : CRider(2000000034, carrier, owner, cardCreature) {}
    RuleAnswer AllowDeath() override;
    std::string DescribeState() override { return "armed=" + std::to_string(m_armed); }

private:
    std::int32_t m_armed = 1;
};

class CNecromancer final : public CMinionCard {
public:
    explicit CNecromancer(CPlayer* owner)
        : CMinionCard(137, kKindAlteration, owner, kTargetRecruit, {.dropsRidersOnDeath = true}) {}
    void Cast() override;
};

class CRitualCleansing final : public CMinionCard {
public:
    explicit CRitualCleansing(CPlayer* owner)
        : CMinionCard(146, kKindManifestation, owner, kTargetRecruit,
                      {.castDispel = MinionDispel::MinionSpells}) {}
};

class CArcaneStigma final : public CMinionCard {
public:
    explicit CArcaneStigma(CPlayer* owner)
        : CMinionCard(160, kKindAlteration, owner, kTargetMinion,
                      {.castDispel = MinionDispel::MinionSpells, .noFurtherMinionSpells = true}) {}
};

class CXiasWalk final : public CMinionCard {
public:
    explicit CXiasWalk(CPlayer* owner)
        : CMinionCard(163, kKindConjuration, owner, kTargetMinion,
                      {.ownerOnly = true, .lastsTurns = 4, .showOnExpiry = false}) {}
};

class COgisGauntlet final : public CMinionCard {
public:
    explicit COgisGauntlet(CPlayer* owner)
        : CMinionCard(164, kKindAlteration, owner, kTargetRecruit, {.ownerOnly = true}) {}
};

// Only a member's owner may aim minion spells at the other members of the group.
class CChaosFog final : public CMinionCard {
public:
    explicit CChaosFog(CPlayer* owner)
        : CMinionCard(165, kKindAlteration, owner, kTargetRecruit, {.dropsRidersOnDeath = true}) {}
    void Cast() override;
};

// The second part's card classes for the factory.
std::span<const CCardClass> MinionCardClasses2();
