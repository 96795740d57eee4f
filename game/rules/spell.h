#pragma once
// The spell class family: every card of the game and every rule effect that code creates is
// an object of one class derived from CSpell.
//
// Lifetime: a spell is made with a reference count of 0 and lives as long as some list node
// holds it (CSpellList). A spell that code made and no list took is dropped with
// DiscardSpell, never deleted directly.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/random.h"
#include "game/rules/duel_services.h"
#include "game/rules/live_count.h"
#include "game/rules/picture.h"
#include "game/rules/spell_host.h"

class CSpellCost;

// Spell kinds.
enum : std::int32_t {
    kKindSummoning = 1,
    kKindManifestation = 2,  // leaves play after its cast
    kKindAlteration = 3,
    kKindConjuration = 4,
    kKindHero = 5,
};

// Target kinds (bits).
enum : std::int32_t {
    kTargetRecruit = 1,
    kTargetMonster = 2,
    kTargetMinion = 3,
    kTargetRecruitGroup = 4,
    kTargetMonsterGroup = 8,
    kTargetGroup = 12,
    kTargetSquare = 16,
    kTargetTerrain = 32,
    kTargetStructure = 64,
    kTargetGlobal = 128,
};

// Target kinds whose host is the target square / the target creature.
constexpr bool IsSquareTargetKind(std::int32_t kind) {
    return kind == kTargetSquare || kind == kTargetTerrain || kind == kTargetStructure;
}
constexpr bool IsCreatureTargetKind(std::int32_t kind) { return (kind & 15) != 0; }
constexpr bool IsGroupTargetKind(std::int32_t kind) { return (kind & 12) != 0; }
constexpr bool IsMinionTargetKind(std::int32_t kind) { return (kind & 3) != 0; }

// Card ids that have a cost record.
constexpr int kFirstCardId = 0;
constexpr int kLastCardId = 713;

// The common base of spells and creatures: the owner of a picture on the duel window.
class CGamePiece : public CSpellHost {
public:
    CGamePiece() = default;
    ~CGamePiece() override;

    virtual CPicture* GetPicture() { return m_picture.get(); }
    // Replaces the picture (the old one is deleted).
    void SetPicture(std::unique_ptr<CPicture> picture);
    void DeletePicture();

protected:
    std::unique_ptr<CPicture> m_picture;
};

class CSpell : public CGamePiece {
public:
    CSpell(std::int32_t kind, std::int32_t targetKind, CPlayer* owner);
    ~CSpell() override;

    // ---- Fields ----
    std::int32_t GetKind() const { return m_kind; }
    void SetKind(std::int32_t kind) { m_kind = kind; }
    std::int32_t GetTargetKind() const { return m_targetKind; }
    void SetTargetKind(std::int32_t targetKind) { m_targetKind = targetKind; }
    CPlayer* GetOwner() const { return m_owner; }
    void SetOwner(CPlayer* owner) { m_owner = owner; }
    CPlayer* GetFirstOwner() const { return m_firstOwner; }
    std::int32_t GetRefCount() const { return m_refCount; }
    bool IsCast() const { return m_cast != 0; }
    void SetCast(bool cast) { m_cast = cast ? 1 : 0; }
    bool GetStack() const { return m_stack != 0; }
    void SetStack(bool stack) { m_stack = stack ? 1 : 0; }
    CGameSound* GetSound() const { return m_sound.get(); }
    void SetSound(std::unique_ptr<CGameSound> sound) { m_sound = std::move(sound); }
    // The square the spell was cast on (for minion and group spells the square of the
    // target's group), as a square / as a host.
    CSquare* GetTargetSquare() const;
    CSpellHost* GetTargetSquareHost() const { return m_targetSquare; }
    void SetTargetSquare(CSpellHost* square) { m_targetSquare = square; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::int32_t GetPictureId() const { return m_pictureId; }
    void SetPictureId(std::int32_t id) { m_pictureId = id; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(std::string text) { m_description = std::move(text); }

    // ---- Operations ----
    // The small card picture, made on first use.
    CPicture* GetPicture() override;
    // Takes the spell out of play: marked in its owner's active list and on its host, its
    // riders leave play, the host's other spells are checked again.
    virtual void RemoveFromPlay();
    // Takes out of play every spell on `host` but `except` that `holds` turns down, asking
    // again from the start after each one, since leaving play may change the others.
    static void RemoveSpellsThatFail(CSpellHost* host, const CSpell* except,
                                     const std::function<bool(CSpell&)>& holds);
    // Takes the spell back from its target's pending lists before it resolves.
    virtual void Detach();
    virtual std::string GetName() { return m_name; }
    virtual bool IsGroupSpell() { return false; }
    // Riders: spells that ride on this one and leave play with it.
    virtual void AddAttached(CSpell* spell);
    virtual void RemoveAttached(CSpell* spell);
    virtual int GetTerrainType() { return 0; }
    virtual bool IsVisible() { return m_visible != 0; }
    virtual void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
    // A spell that replaces its square's picture answers true and names the picture file.
    virtual bool GetSquarePicture(std::string& /*name*/) { return false; }
    virtual bool GetSquareOverlay(std::string& /*name*/) { return false; }
    virtual int GetId() = 0;
    // Damage through a creature (no attacker); logs "<name>killed creature" on a kill.
    virtual void DamageMinion(int amount, CSpellHost* creature, bool ignoreArmor,
                              int damageMode);
    // Cards with their own generator seed it here from the cast time of the spell order.
    virtual void SetSeed(int /*seed*/) {}
    virtual RuleAnswer CheckTargetSquare(CSpellHost* square);
    virtual RuleAnswer CheckTarget();
    // The card's action when it resolves.
    virtual void Cast() {}
    // Takes every rider out of play and deletes the list.
    virtual void ClearAttached();

    // ---- Minion and group spells (CMinionSpell and CGroupSpell give them meaning) ----
    // DamageMinion with the given creature or, when null, the target, damage mode 4.
    virtual void DamageTarget(int /*amount*/, CSpellHost* /*creature*/, bool /*ignoreArmor*/) {
    }
    virtual void SetTarget(CSpellHost* /*creature*/) {}
    // The target creature, as a creature / as a host.
    virtual CSpellHost* GetTargetHost() const { return nullptr; }
    CCreature* GetTarget() const;
    virtual bool IsRanged() { return false; }
    // A new spell of the same class and owner with the count at 0, or null.
    virtual CSpell* Clone() { return nullptr; }

    // ---- Rule hooks (codes in rule_codes.h) ----
    virtual void OnTurnStart() {}
    virtual void OnAfterMoves() {}
    virtual RuleAnswer AllowBattleRound() { return kRuleNoObjection; }
    virtual RuleAnswer OnEnterBattle() { return kRuleNoObjection; }
    virtual void OnBattleEnd() {}
    virtual void OnBattleEndSide() {}
    virtual void OnStructureCaptured() {}
    virtual void OnStructureOwnerChanged() {}
    virtual RuleAnswer AllowIncome() { return kRuleNoObjection; }
    virtual void OnRecruitCreated(CCreature* /*creature*/) {}
    // Told with the host the spell was executed on.
    virtual void OnSpellCast(CSpellHost* /*host*/) {}
    virtual RuleAnswer AllowRecruiting() { return kRuleNoObjection; }
    virtual void OnStrikeHit(CCreature* /*creature*/) {}
    // Below 2 the damage bounces off; the attacker is null for spell damage.
    virtual RuleAnswer ReflectDamage(CCreature* /*attacker*/) { return kRuleNoObjection; }
    virtual void OnKill() {}
    virtual RuleAnswer AllowDeathOf(CCreature* /*creature*/) { return kRuleNoObjection; }
    virtual RuleAnswer AllowDeath() { return kRuleNoObjection; }
    virtual RuleAnswer AllowAttach(CSpell* /*spell*/) { return kRuleNoObjection; }
    virtual RuleAnswer AllowTarget(CSpell* /*spell*/) { return kRuleNoObjection; }
    virtual RuleAnswer AllowEnterFrom(CGroup* /*group*/, CSquare* /*from*/) {
        return kRuleNoObjection;
    }
    virtual RuleAnswer AllowExitTo(CGroup* /*group*/, CSquare* /*to*/) {
        return kRuleNoObjection;
    }
    virtual void OnGroupEnter(CGroup* /*group*/, CSquare* /*from*/) {}
    virtual void OnGroupLeave(CGroup* /*group*/, CSquare* /*to*/) {}
    virtual void OnBeforeMoves() {}
    virtual RuleAnswer AllowEnter(CSquare* /*square*/) { return kRuleNoObjection; }
    virtual RuleAnswer AllowStep(CSquare* /*square*/) { return kRuleNoObjection; }
    virtual RuleAnswer HasExtraMove() { return kRuleNoObjection; }
    virtual RuleAnswer AllowJoin(CCreature* /*creature*/, CGroup* /*group*/) {
        return kRuleNoObjection;
    }
    virtual RuleAnswer AllowShare(CCreature* /*creature*/, CGroup* /*other*/) {
        return kRuleNoObjection;
    }

    // Value hooks: own forms for spells on the creature or structure itself, area forms
    // (with the affected creature first) for spells on its square or held game-wide.
    virtual void HandDamageArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void HandDamage(int& /*value*/) {}
    virtual void AttacksArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void Attacks(int& /*value*/) {}
    virtual void MissileDamageArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void MissileDamage(int& /*value*/) {}
    virtual void RecruitKind(int& /*value*/) {}
    virtual void RecruitCount(int& /*value*/) {}
    virtual void LevelArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void Level(int& /*value*/) {}
    virtual void ArmorArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void Armor(int& /*value*/) {}
    virtual void MaxHitPointsArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void MaxHitPoints(int& /*value*/) {}
    virtual void RegenerationArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void Regeneration(int& /*value*/) {}
    virtual void WaterCrossingArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void WaterCrossing(int& /*value*/) {}
    virtual void DesertImmunityArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void DesertImmunity(int& /*value*/) {}
    virtual void FlightArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void Flight(int& /*value*/) {}
    virtual void MountainCrossingArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void MountainCrossing(int& /*value*/) {}
    virtual void SwampExitArea(CCreature* /*creature*/, int& /*value*/) {}
    virtual void SwampExit(int& /*value*/) {}
    // The side a creature belongs to: 0 first seat, 1 second seat, else the neutral side.
    virtual void Owner(int& /*side*/) {}
    // Value 0 forbids the player's minion spells to target the creature.
    virtual void AcceptsCasterArea(CPlayer* /*player*/, CCreature* /*creature*/,
                                   int& /*value*/) {}
    virtual void AcceptsCaster(CPlayer* /*player*/, int& /*value*/) {}
    virtual void PlayerIncomeChange(CPlayer* /*player*/, int& /*income*/, int& /*powerBit*/) {}
    virtual void IncomeChangeArea(CSpellHost* /*object*/, int& /*income*/, int& /*powerBit*/) {
    }
    virtual void IncomeChange(int& /*income*/, int& /*powerBit*/) {}
    virtual void CostChange(CSpell* /*spell*/, CSpellCost& /*cost*/) {}
    virtual void DamageChange(int& /*damage*/, int& /*damageMode*/) {}
    virtual void DamageChangeArea(CCreature* /*creature*/, int& /*damage*/,
                                  int& /*damageMode*/) {}
    virtual void RecruitDelay(int& /*value*/) {}
    virtual void RecruitRate(int& /*value*/) {}

    // The host is going: target pointers to it are cleared.
    void ForgetHost(const CSpellHost* host);
    // Card state that both computers must hold alike beyond the common fields (turn
    // counters, stored values), as "name=value" words for the duel's state dump; read-only.
    virtual std::string DescribeState() { return {}; }
    // Spells alive in the process.
    static int GetLiveCount() { return CLiveCounter<CSpell>::Count(); }

    // ---- Card texts and cost ----
    // The card's cost, changed by its owner's spells in force; empty for an id outside
    // the card ids.
    CSpellCost GetCost();
    // "%i.bmp" of the picture id, or of the card id when the picture id is -1.
    std::string GetPictureName();
    // The target word followed by the kind word.
    std::string GetTypeText() const;

protected:
    // The rider no longer rides on `carrier`.
    virtual void ForgetCarrier(const CSpell* /*carrier*/) {}

private:
    friend class CSpellRef;
    friend class CAttachedSpell;
    // Unlinks a rider's node without releasing its count (the rider is being destroyed).
    void ForgetRider(const CSpell* rider);
    // Rechecks the host's other spells after this one left it.
    void RecheckHost(CSpellHost* host, bool squareHost);

    std::int32_t m_kind;
    std::int32_t m_targetKind;
    CPlayer* m_firstOwner;
    CPlayer* m_owner;
    std::int32_t m_refCount = 0;
    std::int32_t m_cast = 0;
    std::int32_t m_visible = 1;
    std::int32_t m_stack = 0;
    std::unique_ptr<CGameSound> m_sound;
    CSpellHost* m_targetSquare = nullptr;
    std::string m_name;
    std::int32_t m_pictureId = -1;
    std::string m_description;
    CLiveCounter<CSpell> m_live;
};

// Spells aimed at one creature.
class CMinionSpell : public CSpell {
public:
    CMinionSpell(std::int32_t kind, CPlayer* owner, std::int32_t targetKind);
    ~CMinionSpell() override;

    void DamageTarget(int amount, CSpellHost* creature, bool ignoreArmor) override;
    void SetTarget(CSpellHost* creature) override { m_target = creature; }
    CSpellHost* GetTargetHost() const override { return m_target; }
    void Detach() override;

    // The group of the target creature, null without a target.
    CGroup* GetTargetGroup() const;

    // Sounds a creature carrying the spell plays instead of its own.
    void SetHitSound(const std::string& name);
    void SetMissSound(const std::string& name);
    void SetBounceSound(const std::string& name);
    CGameSound* GetHitSound() const { return m_hitSound.get(); }
    CGameSound* GetMissSound() const { return m_missSound.get(); }
    CGameSound* GetBounceSound() const { return m_bounceSound.get(); }

private:
    CSpellHost* m_target = nullptr;
    std::unique_ptr<CGameSound> m_hitSound;
    std::unique_ptr<CGameSound> m_missSound;
    std::unique_ptr<CGameSound> m_bounceSound;
};

// Spells aimed at a group: they resolve as one copy per member, of which exactly one, the
// acting copy, performs a group-wide action.
class CGroupSpell : public CMinionSpell {
public:
    CGroupSpell(std::int32_t kind, CPlayer* owner, std::int32_t targetKind, bool oneMember);

    bool IsGroupSpell() override { return true; }

    bool IsActingCopy() const { return m_acting != 0; }
    void SetActingCopy(bool acting) { m_acting = acting ? 1 : 0; }
    // Given to the first member that accepts it only, or to every member.
    bool IsOneMember() const { return m_oneMember != 0; }
    bool IsMemberCopy() const { return m_memberCopy != 0; }
    void SetMemberCopy(bool copy) { m_memberCopy = copy ? 1 : 0; }

    // False when this copy acts; else whether another member of the target's group carries
    // a copy of this card that acts.
    bool IsOtherCopyActing() const;
    // Clears the acting flag of this card's copy on every other member of the target's group.
    void ClearOtherCopies();
    void MakeActingCopy();

private:
    template <class F>
    void ForOtherCopies(F&& visit) const;

    std::int32_t m_acting = 0;
    std::int32_t m_oneMember;
    std::int32_t m_memberCopy = 0;
};

// An effect that rides on another spell, its carrier, and leaves play with it.
class CAttachedSpell : public CGroupSpell {
public:
    // Registers with the carrier when there is one.
    CAttachedSpell(CSpell* carrier, std::int32_t kind, CPlayer* owner, std::int32_t targetKind,
                   bool oneMember);
    ~CAttachedSpell() override;

    CSpell* GetCarrier() const { return m_carrier; }
    // Leaves the carrier and is taken out of play on its host and in its owner's list.
    void RemoveFromPlay() override;
    // Leaves the carrier without leaving play (a copy that no member took).
    void LeaveCarrier();

protected:
    void ForgetCarrier(const CSpell* carrier) override;

private:
    CSpell* m_carrier;
};

// The base of the terrain rules: kind 3, target kind 32.
class CTerrainSpell : public CSpell {
public:
    explicit CTerrainSpell(CPlayer* owner);
};

// Effects that add a bonus to one creature value.
class CEffect03 : public CMinionSpell {
public:
    CEffect03(CPlayer* owner, int bonus);
    int GetId() override { return 2000000003; }
    void MissileDamage(int& value) override { value += m_bonus; }

protected:
    std::int32_t m_bonus;
};

class CEffect17 : public CMinionSpell {
public:
    CEffect17(CPlayer* owner, int bonus);
    int GetId() override { return 2000000017; }
    void Level(int& value) override { value += m_bonus; }

protected:
    std::int32_t m_bonus;
};

class CEffect21 : public CMinionSpell {
public:
    CEffect21(CPlayer* owner, int bonus);
    int GetId() override { return 2000000021; }
    void HandDamage(int& value) override { value += m_bonus; }

protected:
    std::int32_t m_bonus;
};

// The private generator of a card that rolls dice: the shared generator's step and range on
// the card's own state, seeded with the magnitude of the cast time that both computers hold.
class CCardRandom {
public:
    void Seed(int castTime) { m_random.SetState(castTime); }
    // A value in 0 .. n.
    int Random(int n) { return m_random.RandomInt(n); }
    int GetState() const { return m_random.GetState(); }

private:
    CRandom m_random{0};
};

// Drops a spell that code made and no host took: a rider leaves its carrier, and the spell
// is deleted unless some list still holds it.
void DiscardSpell(CSpell* spell);

// Detaches the spell from its host by target kind (squares, creatures and groups, the
// game-wide holder); used when a player's marked spells are swept. Returns the host's new
// attached head, or null when nothing was detached.
CSpellList* DetachFromHost(CSpell* spell, CSpellHost* host, std::int32_t targetKind);

// Takes the spell off every target at the end of a game: off the owner's group members,
// then off its target square, creature, group or the game-wide holder.
void DetachSpellFromTargets(CSpell* spell);

// Runs the window messages until the state word is 0 (ended) or 2 (looping), or the wait
// must end (see CDuelServices::PumpForWait). The word's owner outlives the wait.
std::int32_t WaitForAnimation(const std::int32_t& stateWord);
