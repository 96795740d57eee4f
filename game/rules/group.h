#pragma once
// Groups: up to eight creatures that stand on one square and move as a whole. A group is a
// spell host whose rule questions go to its members; it has an owner, a square, a motion
// record for this turn's step, a facing and a sprite on the board.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/rules/live_count.h"
#include "game/rules/piece_view.h"
#include "game/rules/spell_host.h"

class CCreature;
class CGroup;
class CPlayer;
class CSpell;
class CSquare;

// The step a group takes this turn: origin and destination are the group's square while it
// does not move.
class CGroupMotion {
public:
    explicit CGroupMotion(CGroup* group);
    virtual ~CGroupMotion() = default;

    CGroup* GetGroup() const { return m_group; }
    CSquare* GetOrigin() const { return m_origin; }
    CSquare* GetDestination() const { return m_destination; }
    bool IsMoving() const { return m_origin != m_destination; }
    // Sets the destination; the group faces it when it is a neighbour, and the origin is
    // redrawn with its arrow.
    void SetDestination(CSquare* square);

private:
    CGroup* m_group;
    CSquare* m_origin;
    CSquare* m_destination;
};

class CGroup : public CSpellHost {
    // Inserting a creature into the chain may give the group a new first member.
    friend class CCreature;

public:
    static constexpr int kMaxMembers = 8;
    // Groups alive in the process (creature holders too).
    static int GetLiveCount() { return CLiveCounter<CGroup>::Count(); }

    // Added to the owner's groups; facing the other side.
    CGroup(CPlayer* owner, CSquare* square, int monsterFlag = 0);
    // Deletes the members, the motion and the sprite; the caller has taken the group off
    // its lists.
    ~CGroup() override;

    CGroup* AsGroup() override { return this; }

    // ---- Host questions (members merged; 2 without members) ----
    RuleAnswer QueryA(RuleCode code, CCreature* a) override;
    RuleAnswer QueryA2(RuleCode code, CSpell* a) override;
    RuleAnswer QueryA3(RuleCode code, CSpellHost* a) override;
    RuleAnswer Query(RuleCode code) override;
    virtual void TurnUpdate();
    virtual bool Merge(CGroup* other);
    virtual bool ReceiveSpell(CSpell* spell);
    virtual bool CanBeTargeted(bool codeMade, CSpell* spell, int flag);

    // ---- Fields ----
    CPlayer* GetCreator() const { return m_creator; }
    CPlayer* GetOwner() const { return m_owner; }
    // The group's and every member's owner.
    void SetOwner(CPlayer* player);
    CSquare* GetSquare() const { return m_square; }
    void SetSquare(CSquare* square) { m_square = square; }
    CGroup* GetPartner() const { return m_partner; }
    bool IsMonsterGroup() const { return m_monsterFlag != 0; }
    int GetFacing() const { return m_facing; }
    void SetFacing(int facing) { m_facing = facing; }
    int GetFrame() const { return m_frame; }
    bool IsDone() const { return m_done != 0; }
    bool IsPostCombat() const { return m_postCombat != 0; }

    // ---- Members ----
    CCreature* GetFirstMember() const { return m_first; }
    std::vector<CCreature*> GetMembers() const;
    bool AddMember(CCreature* creature, int index);
    void RemoveMember(CCreature* creature);
    // The member at position i, or null; `reached` tells the last position counted.
    CCreature* GetMemberAt(int i, int* reached = nullptr) const;
    int IndexOf(const CCreature* creature) const;
    // Living members; flags 7 take every kind.
    int CountMembers(int flags = 7, CPlayer* player = nullptr) const;
    int GetLowestHitPoints() const;
    void DetachSpellFromMembers(CSpell* spell);
    bool FirstMemberIsMonster() const;

    // ---- Rules between groups ----
    // Which of two groups keeps a square.
    static CGroup* Stronger(CGroup* a, CGroup* b);
    bool HasExtraMove();
    void ShareGroupSpells();
    void ApplyMemberEffects();
    // Hands the members to a new group on the same square; this one is retired (freed
    // with the groups retired this turn).
    CGroup* ReplaceByNewGroup(CSquare* home, int spare, int movesPerTurn, int preyKinds,
                              int preySide, int largestPrey, int preyChoice, int searchDepth,
                              int goal, int seed);
    CGroup* ReplaceByPlainGroup();

    // ---- Battles ----
    void SetFight(CGroup* partner, bool postCombat);
    void SetPartner(CGroup* partner);
    RuleAnswer PrepareForBattle();
    void StrikeAll();
    void ReassignOpponents(CCreature* creature);

    // ---- Motion and pictures ----
    CGroupMotion* GetMotion();
    CGroupMotion* FindMotion() const { return m_motion.get(); }
    bool IsMoving() const { return m_motion && m_motion->IsMoving(); }
    CSquare* GetMotionOrigin() const;
    CSquare* GetMotionDestination() const;
    void StopMotion();
    // The picture for a look: 0 standing, 1 walking, 2 standing shaded, 3 attacking.
    CGroupLook LoadFrames(int kind);
    void DrawSprite(bool force);
    void NextSpriteFrame(int state);
    // Completes the recorded step, or bounces when its rules refuse it.
    void AnimateMovement();
    void DoBounceAnimation();
    // Where the group's picture of the height stands on the board picture for a square.
    static plat::Point SpritePlace(CSquare* square, int height);
    // The facing toward a neighbour of `from`, or 0 when `to` is no neighbour.
    static int FacingToward(CSquare* from, CSquare* to);
    // Left edge of the i-th of n colour blocks of width w on the group's picture.
    static int ColourBlockX(int i, int n, int w) { return 45 - ((w + 2) * n) / 2 + i * (w + 1); }

protected:
    void SetOwnerField(CPlayer* owner) { m_owner = owner; }
    // Links the creature in without asking anything.
    void LinkMember(CCreature* creature, int index);
    // Hands every member over to another group (no questions asked).
    void HandMembersTo(CGroup* other);
    // Replaces this group on its square and in its owner's lists by `other`, then retires
    // this group.
    CGroup* ReplaceBy(CGroup* other);
    // The walk or bounce: frames on the owner's timer until the animation ended.
    void RunWalkAnimation(unsigned periodMs);

private:
    std::unique_ptr<CGroupMotion> m_motion;
    CPlayer* m_creator;
    CPlayer* m_owner;
    CCreature* m_first = nullptr;
    CSquare* m_square;
    CGroup* m_partner = nullptr;
    std::int32_t m_monsterFlag;
    std::int32_t m_facing;
    std::int32_t m_frame = 0;
    bool m_hasSprite = false;
    std::int32_t m_done = 1;
    std::int32_t m_postCombat = 0;
    // The look an animation runs with (monster groups keep theirs to the end).
    CGroupLook m_look;
    std::int32_t m_frames = 0;
    CLiveCounter<CGroup> m_live;
};

// A lone creature that found no group, kept on its owner's off-board square: it vetoes the
// group questions, never merges, takes no group spell and cannot be targeted.
class CCreatureHolder : public CGroup {
public:
    CCreatureHolder(CPlayer* owner, CSquare* offBoard, CCreature* creature);

    RuleAnswer QueryA(RuleCode code, CCreature* a) override;
    RuleAnswer QueryA2(RuleCode code, CSpell* a) override;
    RuleAnswer QueryA3(RuleCode code, CSpellHost* a) override;
    RuleAnswer Query(RuleCode code) override;
    void TurnUpdate() override {}
    bool Merge(CGroup* /*other*/) override { return false; }
    bool ReceiveSpell(CSpell* /*spell*/) override { return false; }
    bool CanBeTargeted(bool /*codeMade*/, CSpell* /*spell*/, int /*flag*/) override {
        return false;
    }
};
