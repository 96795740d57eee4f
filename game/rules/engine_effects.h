#pragma once
// Effects the engine makes itself (no cards): the archers' bow, the training of some nations'
// recruits, the level bonus and a few effects that cards create. All are invisible and have
// ids 2000000000 + k, so they neither show on cards nor block cards of the same name.
#include <cstdint>

#include "game/rules/spell.h"

class CCreature;

// Makes the creature shoot.
class CBowAbility : public CMinionSpell {
public:
    static constexpr int kId = 2000000002;
    // With the sound flag the creature plays arrow sounds instead of its own.
    CBowAbility(CPlayer* owner, bool sounds);
    int GetId() override { return kId; }
    bool IsRanged() override { return true; }
    CSpell* Clone() override { return new CBowAbility(GetOwner(), false); }
};

// Mountain crossing.
class CEffect04 : public CMinionSpell {
public:
    static constexpr int kId = 2000000004;
    explicit CEffect04(CPlayer* owner);
    int GetId() override { return kId; }
    void MountainCrossing(int& value) override { value = 1; }
    CSpell* Clone() override { return new CEffect04(GetOwner()); }
};

// Water crossing.
class CEffect27 : public CMinionSpell {
public:
    static constexpr int kId = 2000000027;
    explicit CEffect27(CPlayer* owner);
    int GetId() override { return kId; }
    void WaterCrossing(int& value) override { value = 1; }
    CSpell* Clone() override { return new CEffect27(GetOwner()); }
};

// Training: +1 hand damage (mode 1) in the first two counts of a battle, or +1 missile
// damage (mode 0) in the first count only.
class CEffect43 : public CMinionSpell {
public:
    static constexpr int kId = 2000000043;
    CEffect43(CPlayer* owner, int mode);
    int GetId() override { return kId; }
    RuleAnswer AllowBattleRound() override;
    RuleAnswer OnEnterBattle() override;
    void OnBattleEnd() override;
    void HandDamage(int& value) override;
    void MissileDamage(int& value) override;
    CSpell* Clone() override { return new CEffect43(GetOwner(), m_mode); }
    bool IsActive() const { return m_active != 0; }
    int GetCount() const { return m_count; }

private:
    std::int32_t m_mode;
    std::int32_t m_active = 0;
    std::int32_t m_count = 0;
};

// Missile immunity: damage whose mode has bit 2 becomes 0.
class CEffect36 : public CMinionSpell {
public:
    static constexpr int kId = 2000000036;
    explicit CEffect36(CPlayer* owner);
    int GetId() override { return kId; }
    void DamageChange(int& damage, int& damageMode) override;
    CSpell* Clone() override { return new CEffect36(GetOwner()); }
};

// One more level for a recruit, once.
class CAddLevel : public CMinionSpell {
public:
    static constexpr int kId = 2000000011;
    explicit CAddLevel(CPlayer* owner);
    int GetId() override { return kId; }
    RuleAnswer CheckTarget() override;
    void Level(int& value) override { value += 1; }
    CSpell* Clone() override { return new CAddLevel(GetOwner()); }
};

// Rides on a carrier card: no player but the creature's owner may aim minion spells at a
// member of the group, the protected creature excepted.
class CEffect23 : public CAttachedSpell {
public:
    static constexpr int kId = 2000000023;
    CEffect23(CSpell* carrier, CPlayer* owner, CCreature* protectedCreature);
    int GetId() override { return kId; }
    bool IsGroupSpell() override { return true; }
    void AcceptsCaster(CPlayer* player, int& value) override;
    CSpell* Clone() override;

private:
    CCreature* m_protected;
};

// A square effect that vetoes spells whose target kind shares a bit with the mask.
class CEffect15 : public CSpell {
public:
    static constexpr int kId = 2000000015;
    CEffect15(CPlayer* owner, int mask);
    int GetId() override { return kId; }
    RuleAnswer AllowTarget(CSpell* spell) override;

private:
    std::int32_t m_mask;
};

// The same on a creature.
class CEffect18 : public CMinionSpell {
public:
    static constexpr int kId = 2000000018;
    CEffect18(CPlayer* owner, int mask);
    int GetId() override { return kId; }
    RuleAnswer AllowTarget(CSpell* spell) override;
    CSpell* Clone() override { return new CEffect18(GetOwner(), m_mask); }

private:
    std::int32_t m_mask;
};

// The training effect a recruit of the nation gets at birth, or null.
CSpell* MakeTrainingEffect(int nation, CPlayer* owner);
