#pragma once
// Creatures: the fighting members of groups. A creature is a spell host; every fighting value
// it has is its base value passed through a rule code, first over its own spells, then over
// its square's and the game-wide spells.
#include <cstdint>
#include <memory>

#include "game/rules/spell.h"

class CGroup;
class CPlayer;
class CSquare;

// Creature kinds: 1 and 2 are recruits, 4 monsters.
enum : std::int32_t {
    kCreatureWarrior = 1,
    kCreatureArcher = 2,
    kCreatureMonster = 4,
};

// Damage modes.
enum : std::int32_t {
    kDamageMelee = 1,
    kDamageMissile = 2,
    kDamageSpell = 4,
};

// What damage did.
enum : int {
    kDamageBounced = 0,
    kDamageDealt = 1,
    kDamageKilled = 2,
};

// Frames of the minion picture.
enum : int {
    kFrameAttack = 35,
    kFrameHit = 37,
    kFrameMiss = 41,
    kFrameBounce = 48,
};

class CCreature : public CGamePiece {
public:
    CCreature(CPlayer* owner, CGroup* group, int nation, int handDamage, int missileDamage,
              int hitPoints, int armor, int level, int strikes);
    // Destroys the rest of the member chain after it first.
    ~CCreature() override;

    CCreature* AsCreature() override { return this; }

    // ---- Host questions: own spells, then the square's (with the game-wide spells) ----
    RuleAnswer QueryA(RuleCode code, CCreature* a) override;
    RuleAnswer QueryA2(RuleCode code, CSpell* a) override;
    RuleAnswer QueryA3(RuleCode code, CSpellHost* a) override;
    RuleAnswer QueryA2B0(RuleCode code, CGroup* b) override;
    RuleAnswer Query(RuleCode code) override;
    // Value forms.
    void QueryStat(RuleCode code, int& value);
    void ApplyCaster(CPlayer* player, RuleCode code, int& value);
    void ApplyDamageChange(RuleCode code, int& damage, int& damageMode);

    virtual int GetKind() const { return kCreatureWarrior; }
    virtual int GetNation() const { return m_nation; }
    // Cards that change a creature's people.
    void SetNation(int nation) { m_nation = nation; }
    // Creatures alive in the process.
    static int GetLiveCount() { return CLiveCounter<CCreature>::Count(); }
    bool IsRecruit() const { return (GetKind() & (kCreatureWarrior | kCreatureArcher)) != 0; }
    bool IsMonster() const { return GetKind() == kCreatureMonster; }

    // ---- Group links ----
    CGroup* GetGroup() const { return m_group; }
    void SetGroup(CGroup* group) { m_group = group; }
    CCreature* GetNext() const { return m_next; }
    CCreature* GetPrev() const { return m_prev; }
    void SetNext(CCreature* next) { m_next = next; }
    void SetPrev(CCreature* prev) { m_prev = prev; }
    // The square of the creature's group, or null.
    CSquare* GetSquare() const;
    int GetGroupIndex() const;
    // Called on a group's first member: puts the creature before the member at the
    // position, or after the last member (position -1 or past the end).
    void InsertMember(CCreature* creature, int position);
    // Leaves its group and joins the given one at the end.
    bool MoveToGroup(CGroup* group);

    // ---- Owner ----
    CPlayer* GetFirstOwner() const { return m_firstOwner; }
    // The owner after rule code 32.
    CPlayer* GetOwner();
    // Returns the previous owner; the field changes only when the player differs.
    CPlayer* SetOwner(CPlayer* player);

    // ---- Values ----
    int GetHandDamage();
    int GetMissileDamage();
    int GetAttacks();
    int GetLevel();
    int GetArmor();
    int GetMaxHitPoints();
    // Lowers the field to the maximum first when it is above it.
    int GetHitPoints();
    bool CanCrossMountains();
    bool CanExitSwamp();
    bool CanCrossWater();
    bool IsDesertImmune();
    bool CanFly();
    bool AcceptsSpellsFrom(CPlayer* player);
    bool IsArcher();
    int GetAttackDamage();
    bool HasVisibleSpell();

    // The fields as stored, without rule questions or the clamp of GetHitPoints (for the
    // state dump and checksums, which must change nothing).
    struct RawValues {
        int handDamage, missileDamage, hitPoints, maxHitPoints, armor, battleArmor, level,
            strikes, strikesLeft, missCount, alive, earnedLevel;
    };
    RawValues GetRawValues() const {
        return {m_handDamage, m_missileDamage, m_hitPoints, m_maxHitPoints, m_armor,
                m_battleArmor, m_level, m_strikes, m_strikesLeft, m_missCount, m_alive,
                m_earnedLevel};
    }

    // Base fields, for the cards that change them.
    void SetHitPoints(int hitPoints) { m_hitPoints = hitPoints; }
    void SetLevel(int level) { m_level = level; }
    int GetBaseMaxHitPoints() const { return m_maxHitPoints; }
    void SetBaseMaxHitPoints(int value) { m_maxHitPoints = value; }
    bool IsAlive() const { return m_alive != 0; }
    // True while the rules decide this creature's death: it is still a target, but no longer
    // counts among its group's members.
    bool IsDying() const { return m_dying != 0; }
    bool HasEarnedLevel() const { return m_earnedLevel != 0; }
    void SetEarnedLevel(bool earned) { m_earnedLevel = earned ? 1 : 0; }

    // ---- Battle values ----
    CCreature* GetOpponent() const { return m_opponent; }
    void SetOpponent(CCreature* opponent) { m_opponent = opponent; }
    int GetBattleArmor() const { return m_battleArmor; }
    void SetBattleArmor(int armor) { m_battleArmor = armor; }
    int GetPlannedHitPoints() const { return m_plannedHitPoints; }
    int GetPlannedArmor() const { return m_plannedArmor; }
    int GetMissCount() const { return m_missCount; }
    void SetMissCount(int count) { m_missCount = count; }
    int GetStrikesLeft() const { return m_strikesLeft; }
    void SetStrikesLeft(int strikes) { m_strikesLeft = strikes; }

    // ---- Spells ----
    // May the spell be attached (the spell's target becomes this creature first).
    bool CanReceiveSpell(bool byCode, CSpell* spell, bool byCodeFlag);
    bool AttachSpell(CSpell* spell);
    void RemoveSpell(CSpell* spell);

    // ---- Pictures and sounds ----
    // The minion picture for a mode (0 creature bar, 1 combat panel); kept while the mode
    // stays the same.
    CPicture* MakePicture(int mode);
    void ReleasePicture();
    void PlayHitSound();
    void PlayBounceSound();
    void PlayMissSound();

    // ---- Fighting ----
    // 0 bounced, 1 damaged, 2 the hit points fell below 1.
    int TakeDamage(CCreature* attacker, int damage, bool ignoreArmor, int damageMode);
    // Strikes the opponent: the creature the battle goes on with (the opponent, or after a
    // kill the member that followed it), or null without an opponent.
    CCreature* Strike(bool weakened);
    // The death check: at least 2 when the creature died.
    virtual RuleAnswer Update(bool checkRules);
    void TurnUpdate();
    RuleAnswer RefreshBattleValues();
    void PlanDamage(bool allMembers, bool alsoArchers);
    // Chooses a target among the members of the group this creature's group fights.
    void AutoBattle();

private:
    // "Friendly Archer 2" and the like, as the battle log writes it.
    std::string Describe();
    CSpellHost* SquareHost() const;

    CPlayer* m_firstOwner;
    CPlayer* m_owner;
    CGroup* m_group;
    CCreature* m_next = nullptr;
    CCreature* m_prev = nullptr;
    CCreature* m_opponent = nullptr;
    std::int32_t m_nation;
    std::int32_t m_handDamage;
    std::int32_t m_missileDamage;
    std::int32_t m_hitPoints;
    std::int32_t m_maxHitPoints;
    std::int32_t m_plannedHitPoints = 0;
    std::int32_t m_plannedArmor = 0;
    std::int32_t m_armor;
    std::int32_t m_battleArmor;
    std::int32_t m_level;
    std::int32_t m_missCount = 0;
    std::int32_t m_strikes;
    std::int32_t m_strikesLeft;
    std::int32_t m_alive = 1;
    std::int32_t m_dying = 0;
    std::int32_t m_earnedLevel = 0;
    std::int32_t m_pictureMode = -1;
    std::unique_ptr<CGameSound> m_hitSound;
    std::unique_ptr<CGameSound> m_bounceSound;
    std::unique_ptr<CGameSound> m_missSound;
    CLiveCounter<CCreature> m_live;
};

class CWarriorRecruit : public CCreature {
public:
    CWarriorRecruit(CPlayer* owner, CGroup* group, int handDamage, int missileDamage,
                    int hitPoints, int armor, int strikes, int level, int nation);
};

// Shoots: casts a bow on itself at birth.
class CArcherRecruit : public CCreature {
public:
    CArcherRecruit(CPlayer* owner, CGroup* group, int handDamage, int missileDamage,
                   int hitPoints, int armor, int strikes, int level, int nation);
    int GetKind() const override { return kCreatureArcher; }
};

class CMonster : public CCreature {
public:
    CMonster(CPlayer* owner, CGroup* group, int handDamage, int missileDamage, int hitPoints,
             int armor, int strikes, int level, int nation, int house, const char* name,
             int pictureId, int cardId);
    int GetKind() const override { return kCreatureMonster; }
    int GetCardId() const { return m_cardId; }
    int GetPictureId() const { return m_pictureId; }
    int GetHouse() const { return m_house; }

private:
    std::int32_t m_cardId;
    std::int32_t m_pictureId;
    std::int32_t m_house;
};
