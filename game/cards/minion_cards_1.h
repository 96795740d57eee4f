#pragma once
// Minion cards, first part (ids 4 to 79): cast on one creature, they change it, help it or
// harm it. Each is a CMinionCard with its rules; the few with more say so.
#include <cstdint>
#include <span>

#include "game/cards/card_factory.h"
#include "game/cards/minion_kit.h"

class CWrack final : public CMinionCard {
public:
    explicit CWrack(CPlayer* owner)
        : CMinionCard(4, kKindAlteration, owner, kTargetMinion,
                      {.castDispel = MinionDispel::MinionSpells, .noFurtherMinionSpells = true}) {}
};

class CRiteOfGrowth final : public CMinionCard {
public:
    explicit CRiteOfGrowth(CPlayer* owner)
        : CMinionCard(6, kKindAlteration, owner, kTargetMinion,
                      {.values = {Raise(MV::Hand, 1), Raise(MV::MaxHitPoints, 4)}, .castHeal = 4}) {}
};

// Weakens its creature; when a strike kills it, the jinx passes to the striker.
class CJinx final : public CMinionCard {
public:
    explicit CJinx(CPlayer* owner);
    RuleAnswer ReflectDamage(CCreature* attacker) override;
    void OnBattleEnd() override;
    RuleAnswer AllowDeath() override;
    CCreature* GetLastAttacker() const { return m_lastAttacker; }

private:
    // Cleared at battle end and by any hit without an attacker; the dead live on in their
    // owners' holders until the end of the move phase, so the pointer stays good until then.
    CCreature* m_lastAttacker = nullptr;
};

class CVeteran final : public CMinionCard {
public:
    explicit CVeteran(CPlayer* owner)
        : CMinionCard(8, kKindAlteration, owner, kTargetRecruit,
                      {.values = {Raise(MV::Hand, 1), Raise(MV::Armor, 1), Raise(MV::MaxHitPoints, 2)},
                       .castHeal = 2}) {}
};

class CBarkskin final : public CMinionCard {
public:
    explicit CBarkskin(CPlayer* owner)
        : CMinionCard(10, kKindAlteration, owner, kTargetMinion,
                      {.values = {Raise(MV::Armor, 1)}, .stack = true}) {}
};

// One more armor for every visible alteration attached to its creature after it.
class CBeastsEmbrace final : public CMinionCard {
public:
    explicit CBeastsEmbrace(CPlayer* owner)
        : CMinionCard(11, kKindAlteration, owner, kTargetMinion,
                      {.values = {RaiseByBonus(MV::Armor)}, .sound = "WAV_EMBRACE", .castSound = true}) {}
    RuleAnswer AllowAttach(CSpell* spell) override;
};

// Every hurt member of its creature's group heals 1 at each turn start.
class CHealingHands final : public CMinionCard {
public:
    explicit CHealingHands(CPlayer* owner)
        : CMinionCard(13, kKindAlteration, owner, kTargetRecruit, {}) {}
    void OnTurnStart() override;
};

class CVenomdArrow final : public CMinionCard {
public:
    explicit CVenomdArrow(CPlayer* owner)
        : CMinionCard(24, kKindManifestation, owner, kTargetMinion,
                      {.sound = "WAV_ARROW1", .castSound = true, .castKills = true}) {}
};

// The recruit is cleansed, dies, and comes back on its square two turn starts later (or at
// the first later one when the square is free).
class CDryadsFavors final : public CMinionCard {
public:
    explicit CDryadsFavors(CPlayer* owner)
        : CMinionCard(25, kKindConjuration, owner, kTargetRecruit, {}) {}
    void Cast() override;
};

// The square effect that brings the recruit back.
class CEffect19 final : public CSpell {
public:
    static constexpr int kId = 2000000019;
    CEffect19(CPlayer* owner, CPlayer* recruitOwner, int nation, int kind);
    int GetId() override { return kId; }
    void OnTurnStart() override;
    std::string DescribeState() override;

private:
    std::int32_t m_turns = 0;
    CPlayer* m_recruitOwner;
    std::int32_t m_nation;
    std::int32_t m_kind;
};

class CSentinel final : public CMinionCard {
public:
    explicit CSentinel(CPlayer* owner)
        : CMinionCard(34, kKindConjuration, owner, kTargetMinion,
                      {.target = MinionTarget::NoStructureUnder, .noMoves = true,
                       .blockDamageModes = 1, .lastsTurns = 3}) {}
};

// Every other member of the group fights with 2 less hand damage.
class CEffect22 final : public CRider<CEffect22> {
public:
    CEffect22(CSpell* carrier, CPlayer* owner, CCreature* cardCreature)
        : CRider(2000000022, carrier, owner, cardCreature, {Lower(MV::Hand, 2)}, true) {}
};

class CPixieDust final : public CMinionCard {
public:
    explicit CPixieDust(CPlayer* owner)
        : CMinionCard(36, kKindAlteration, owner, kTargetMinion, {.dropsRidersOnDeath = true}) {}
    void Cast() override;
};

// Every other member of the group loses 1 hit point at each turn start.
class CEffect29 final : public CRider<CEffect29> {
public:
    CEffect29(CSpell* carrier, CPlayer* owner, CCreature* cardCreature)
        : CRider(2000000029, carrier, owner, cardCreature) {}
    void OnTurnStart() override;
};

class CAlbatross final : public CMinionCard {
public:
    explicit CAlbatross(CPlayer* owner)
        : CMinionCard(37, kKindAlteration, owner, kTargetMinion, {.dropsRidersOnDeath = true}) {}
    void Cast() override;
};

class CStrengthOfBody final : public CMinionCard {
public:
    explicit CStrengthOfBody(CPlayer* owner)
        : CMinionCard(44, kKindAlteration, owner, kTargetMinion,
                      {.values = {Raise(MV::Hand, 1)}, .target = MinionTarget::NonArchers}) {}
};

class CAscension final : public CMinionCard {
public:
    explicit CAscension(CPlayer* owner)
        : CMinionCard(47, kKindManifestation, owner, kTargetRecruit, {.castKills = true}) {}
};

class CArmorToMeat final : public CMinionCard {
public:
    explicit CArmorToMeat(CPlayer* owner)
        : CMinionCard(49, kKindAlteration, owner, kTargetRecruit, {.values = {Lower(MV::Armor, 2)}}) {}
};

class CBowOfQuickening final : public CMinionCard {
public:
    explicit CBowOfQuickening(CPlayer* owner)
        : CMinionCard(50, kKindAlteration, owner, kTargetRecruit,
                      {.values = {Raise(MV::Attacks, 1)}, .target = MinionTarget::Archers}) {}
};

class CDisintegrate final : public CMinionCard {
public:
    explicit CDisintegrate(CPlayer* owner)
        : CMinionCard(73, kKindManifestation, owner, kTargetMinion, {.castKills = true}) {}
};

class CLightningBolt final : public CMinionCard {
public:
    explicit CLightningBolt(CPlayer* owner)
        : CMinionCard(75, kKindManifestation, owner, kTargetMinion,
                      {.sound = "WAV_LIGHTNING", .castSound = true, .castDamage = 5}) {}
};

class CMinionOfOrder final : public CMinionCard {
public:
    explicit CMinionOfOrder(CPlayer* owner)
        : CMinionCard(78, kKindAlteration, owner, kTargetMinion, {.values = {Raise(MV::Level, 1)}}) {}
};

class CRegenerate final : public CMinionCard {
public:
    explicit CRegenerate(CPlayer* owner)
        : CMinionCard(79, kKindAlteration, owner, kTargetMinion, {.fullHealEachTurn = true}) {}
};

// The first part's card classes for the factory.
std::span<const CCardClass> MinionCardClasses1();
