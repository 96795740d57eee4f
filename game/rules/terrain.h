#pragma once
// The terrain of a square: a terrain spell attached to it that enforces its own rules through
// the rule hooks (which groups may enter or leave, what happens to the creatures inside,
// which spells may be cast there), and the ice skate that slides groups across ice.
#include <cstdint>
#include <functional>

#include "game/rules/board_types.h"
#include "game/rules/spell.h"

class CCreature;
class CGroup;
class CSquare;

// Base of the terrain classes with what they share: the square, its group, the cast
// animation and the death walks.
class CTerrainBase : public CTerrainSpell {
public:
    CTerrainBase(CPlayer* owner, const char* name, int pictureId, const char* description,
                 bool start = false);
    bool IsStart() const { return m_start != 0; }

protected:
    CSquare* Square() const { return GetTargetSquare(); }
    // The first group standing on the terrain's square, or null.
    CGroup* SquareGroup() const;
    // Plays the cast animation; waits for it unless the grid is busy (and, with
    // `onlyStart`, unless this is no start terrain). True when it waited.
    bool PlayCast(int kind, int periodMs, bool onlyStart, const char* sound);
    // Every member that fails the test dies (no spell can keep it alive); each member's
    // successor is taken before it dies.
    static void KillMembers(CGroup* group, const std::function<bool(CCreature*)>& survives);
    // 0 (deny) when a member of the group fails the test, else 2.
    static RuleAnswer AllMembers(CGroup* group, const std::function<bool(CCreature*)>& test);

private:
    std::int32_t m_start;
};

class CPlainTerrain : public CTerrainBase {
public:
    static constexpr int kId = 2000000006;
    explicit CPlainTerrain(CPlayer* owner);
    int GetId() override { return kId; }
    int GetTerrainType() override { return kTerrainPlain; }
    void Cast() override;
};

class CForestTerrain : public CTerrainBase {
public:
    static constexpr int kId = 2000000009;
    explicit CForestTerrain(CPlayer* owner);
    int GetId() override { return kId; }
    int GetTerrainType() override { return kTerrainForest; }
    void Cast() override;
    RuleAnswer AllowTarget(CSpell* spell) override;
};

class CWaterTerrain : public CTerrainBase {
public:
    static constexpr int kId = 2000000005;
    CWaterTerrain(CPlayer* owner, bool start = false);
    int GetId() override { return kId; }
    int GetTerrainType() override { return kTerrainWater; }
    void Cast() override;
    void OnGroupEnter(CGroup* group, CSquare* from) override;
    void OnTurnStart() override;
    void OnBeforeMoves() override;
    void OnAfterMoves() override;
    RuleAnswer AllowEnterFrom(CGroup* group, CSquare* from) override;
    RuleAnswer AllowExitTo(CGroup* group, CSquare* to) override;
    void ClearAttached() override;

private:
    void Drown(CGroup* group);
};

class CMountainTerrain : public CTerrainBase {
public:
    static constexpr int kId = 2000000010;
    explicit CMountainTerrain(CPlayer* owner);
    int GetId() override { return kId; }
    int GetTerrainType() override { return kTerrainMountain; }
    void Cast() override;
    RuleAnswer AllowEnterFrom(CGroup* group, CSquare* from) override;
    RuleAnswer AllowExitTo(CGroup* group, CSquare* to) override;
};

class CDesertTerrain : public CTerrainBase {
public:
    static constexpr int kId = 2000000024;
    CDesertTerrain(CPlayer* owner, bool start = false);
    int GetId() override { return kId; }
    int GetTerrainType() override { return kTerrainDesert; }
    void Cast() override;
    void OnTurnStart() override;
};

class CSwampTerrain : public CTerrainBase {
public:
    static constexpr int kId = 2000000025;
    explicit CSwampTerrain(CPlayer* owner);
    int GetId() override { return kId; }
    int GetTerrainType() override { return kTerrainSwamp; }
    void Cast() override;
    void OnGroupEnter(CGroup* group, CSquare* from) override;
    void OnGroupLeave(CGroup* group, CSquare* to) override;
    RuleAnswer AllowExitTo(CGroup* group, CSquare* to) override;
    CSquare* GetWayIn() const { return m_wayIn; }

private:
    CSquare* m_wayIn = nullptr;
};

class CVoidTerrain : public CTerrainBase {
public:
    static constexpr int kId = 2000000007;
    explicit CVoidTerrain(CPlayer* owner);
    int GetId() override { return kId; }
    int GetTerrainType() override { return kTerrainVoid; }
    bool GetSquarePicture(std::string& name) override;
    void Cast() override;
    void OnGroupEnter(CGroup* group, CSquare* from) override;
    void OnTurnStart() override;
    void OnBeforeMoves() override;
    void OnAfterMoves() override;

private:
    void Fall(CGroup* group);
};

class CIceTerrain : public CTerrainBase {
public:
    static constexpr int kId = 2000000008;
    explicit CIceTerrain(CPlayer* owner);
    int GetId() override { return kId; }
    int GetTerrainType() override { return kTerrainIce; }
    void OnGroupEnter(CGroup* group, CSquare* from) override;
};

// Carries a group that entered ice one square further in its direction of travel, and on
// over every further ice square, in the post-move step.
class CIceSkate : public CGroupSpell {
public:
    static constexpr int kId = 2000000032;
    CIceSkate(CPlayer* owner, CSquare* origin);
    int GetId() override { return kId; }
    RuleAnswer CheckTarget() override;
    RuleAnswer AllowStep(CSquare* square) override;
    RuleAnswer HasExtraMove() override;
    void OnTurnStart() override;
    CSpell* Clone() override;

    CSquare* GetNextSquare() const { return m_next; }
    bool HasStepped() const { return m_stepped != 0; }
    bool HasSlid() const { return m_slid != 0; }

private:
    // Sets the flags on this copy and the copies on the other members.
    void SetFlags(bool stepped, bool slid);
    CSquare* Beyond(CSquare* square) const;

    CSquare* m_next = nullptr;
    CSquare* m_origin;
    std::int32_t m_dx = 0;
    std::int32_t m_dy = 0;
    std::int32_t m_stepped = 0;
    std::int32_t m_slid = 0;
};

// The terrain spell of a start-terrain kind (1 forest, 2 mountain, 3 water, 4 desert,
// 5 swamp, 6 ice) or, for kind 0, the invisible plain terrain of towns; null otherwise.
CSpell* MakeTerrain(int chanceKind, CPlayer* owner, bool start);
