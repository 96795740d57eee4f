#pragma once
// A cell of the board grid: a spell host that carries the terrain spell and the square and
// structure spells cast on it, the groups standing on it and at most one structure, with the
// marks and animation channels the board view draws.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/rules/board_types.h"
#include "game/rules/spell_host.h"
#include "game/rules/terrain_chance.h"

class CGroup;
class CPlayer;
class CSpell;
class CSquareGrid;
class CStructure;

// One animation channel of a square (played by the board view).
struct CAnimationChannel {
    std::int32_t word = 0;  // stored by the starter, not read
    std::int32_t frameCount = 0;
    std::int32_t frame = -1;  // -1 not started
    std::intptr_t timerId = -1;  // -1 idle
    std::int32_t thenLoop = 0;
    std::int32_t reverse = 0;
    // The strip's picture file (bitmaps folder); empty before the first start.
    std::string strip;
};

// Step directions (a group's facing), in the local view.
enum : std::int32_t {
    kFacingYPlus = 1,
    kFacingXPlus = 2,
    kFacingYMinus = 3,
    kFacingXMinus = 4,
};

// Arrow bits of a square.
enum : std::int32_t {
    kArrowToYMinus = 4,
    kArrowToXMinus = 16,
    kArrowFromXMinus = 32,
    kArrowToXPlus = 64,
    kArrowFromYMinus = 128,
    kArrowToYPlus = 256,
};

class CSquare : public CSpellHost {
public:
    // An off-board cell (x = y = -1) until the grid names it.
    explicit CSquare(CSquareGrid* grid = nullptr);
    // Deletes the structure and the attached spells; the groups are not the square's.
    ~CSquare() override;

    CSquare* AsSquare() override { return this; }
    CSquareGrid* GetGrid() const { return m_grid; }

    // ---- Place ----
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    void SetPosition(int x, int y) {
        m_x = x;
        m_y = y;
    }
    bool IsOnBoard() const { return m_x >= 0 && m_y >= 0; }

    // ---- Neighbours ----
    // The orthogonal neighbours on the board, in canonical order y + 1, y - 1, x - 1, x + 1
    // (so both computers visit the same squares in the same order).
    void ForEachOrthogonalNeighbour(const std::function<void(CSquare*)>& visit);
    std::vector<CSquare*> CollectOrthogonalNeighbours();
    // The eight neighbours on the board, and the square itself when includeSelf is set,
    // in the order (x-d, y-d), (x-d, y), (x, y-d), (x-d, y+d), [self], (x+d, y-d), (x, y+d),
    // (x+d, y), (x+d, y+d), where d = -1 when a seat is given and the local player is the
    // second seat (canonical order), else +1 (local order).
    void ForEachNeighbour(const std::function<void(CSquare*)>& visit, bool includeSelf,
                          const CPlayer* seat);
    std::vector<CSquare*> CollectNeighbours(bool includeSelf, const CPlayer* seat);
    bool IsAdjacent(const CSquare* other);
    // The neighbour at (x, y - 1), (x + 1, y), (x, y + 1), (x - 1, y); with canonical set
    // and the local player in the second seat, the opposite one. Null unless it is one of
    // the collected neighbours.
    CSquare* GetForwardNeighbour(const std::vector<CSquare*>& collected, bool canonical);
    CSquare* GetRightNeighbour(const std::vector<CSquare*>& collected, bool canonical);
    CSquare* GetBackNeighbour(const std::vector<CSquare*>& collected, bool canonical);
    CSquare* GetLeftNeighbour(const std::vector<CSquare*>& collected, bool canonical);

    // ---- Groups ----
    bool HasGroup() const { return !m_groups.empty(); }
    CGroup* GetGroup() const { return m_groups.empty() ? nullptr : m_groups.front(); }
    // The groups in list order.
    const std::vector<CGroup*>& GetGroups() const { return m_groups; }
    // Stronger folded over the groups, first to last.
    CGroup* GetStrongestGroup();
    // Appends the group and makes this its square.
    void AddGroup(CGroup* group);
    // Takes the group off: the creature bar showing the square hides it, the highlight and
    // the arrows are cleared.
    void RemoveGroup(CGroup* group);
    // Drops the group from the list and nothing else (the group is being deleted).
    void ForgetGroup(CGroup* group);
    // May the first group here move to `to` (move targets and move input).
    bool CanGroupsShare(CSquare* to);
    // One step of the group's motion, called on its origin square: true when the group now
    // stands on the destination's list (its animation follows in HandleGroupsMerge).
    bool MoveGroup(CGroup* group);
    // Settles the groups that ended a step here; true when another merge or bounce is due.
    bool HandleGroupsMerge();
    // The nearest square the group may be sent to from here, or null.
    CSquare* FindBounceSquare(CGroup* group);

    // ---- Structures ----
    StructureKind GetStructureKind() const { return m_structureKind; }
    CStructure* GetStructure() const { return m_structure.get(); }
    // A structure kind and a structure object: what structure tests look for.
    bool HasStructureObject() const { return m_structureKind != kStructureNone && m_structure; }
    // Stores both (the old structure is deleted); with kind 0 the square is redrawn.
    void SetStructure(std::unique_ptr<CStructure> structure, StructureKind kind);
    // A castle (2) or a town (1) for the owner; a town draws its picture from the shared
    // generator.
    void AddStructure(StructureKind kind, CPlayer* owner);
    std::int32_t GetCastlePart() const { return m_castlePart; }
    void SetCastlePart(std::int32_t part) { m_castlePart = part; }

    // ---- Spells ----
    // The first non-zero terrain type of the attached spells; plain without one.
    TerrainType GetTerrainType();
    bool HasSpell(int id) const;
    // Takes the first terrain spell out of play.
    void RemoveTerrain();
    // May the spell be cast on this square (it becomes the spell's target square).
    bool IsValidTarget(bool codeMade, CSpell* spell, bool allowOccupied, bool allowStructure);
    // The resolved spell reaches the square (or its group).
    bool CastSpellHere(CSpell* spell);
    // Plays the current terrain backwards before it is replaced (the board view draws it);
    // with wait set, returns when it has ended.
    void StartTerrainAnimation(bool wait);

    CTerrainChance& GetTerrainChance() { return m_chance; }

    // ---- Marks ----
    std::int32_t GetHighlight() const { return m_highlight; }
    // Sets the highlight word; a monster group's territory gets its outline.
    void HighlightNeighbours(std::int32_t mode, bool apply);
    std::int32_t GetArrows() const { return m_arrows; }
    void SetArrows(std::int32_t arrows) { m_arrows = arrows; }
    // Replaces the outgoing arrow with one toward the target (none when null).
    void UpdateArrows(CSquare* target);
    bool IsMoveTarget() const { return m_moveTarget != 0; }
    void SetMoveTargetMark(bool on) { m_moveTarget = on ? 1 : 0; }
    // Sets (where the group may go) or clears the move-target marks of the neighbours.
    void SetMoveTarget(bool on);

    // ---- Animation data ----
    std::int32_t& AnimationState() { return m_animState; }
    std::int32_t& AnimationOnce() { return m_animOnce; }
    CAnimationChannel& TerrainChannel() { return m_terrainChannel; }
    CAnimationChannel& ChannelA() { return m_channelA; }
    CAnimationChannel& ChannelB() { return m_channelB; }
    // Whether the timer id is one of the channels'.
    virtual bool OwnsTimer(std::intptr_t timerId) const;

    // ---- Rule questions: the square's spells merged with the game-wide spells ----
    RuleAnswer QueryAB(RuleCode code, CCreature* a, CGroup* b) override;
    RuleAnswer QueryA(RuleCode code, CCreature* a) override;
    RuleAnswer QueryA2(RuleCode code, CSpell* a) override;
    RuleAnswer QueryA3(RuleCode code, CSpellHost* a) override;
    RuleAnswer QueryAB2(RuleCode code, CGroup* a, CSquare* b) override;
    RuleAnswer QueryA2B0(RuleCode code, CGroup* a) override;
    RuleAnswer Query(RuleCode code) override;
    // Value forms, square first, then the game-wide spells.
    virtual void QueryAXZ(CPlayer* player, CCreature* creature, RuleCode code, int& value);
    virtual void QueryXAB(CSpellHost* object, RuleCode code, int& a, int& b);
    virtual void QueryXOut(CCreature* creature, RuleCode code, int& value);
    virtual void QueryAB3(RuleCode code, int& a, int& b);
    virtual void QueryOut(RuleCode code, int& value);

private:
    CSquare* Neighbour(int dx, int dy) const;
    CSquare* PickNeighbour(const std::vector<CSquare*>& collected, bool canonical, int dx,
                           int dy);
    // Can `group` be sent here from `from` by a bounce.
    bool TakesBouncedGroup(CGroup* group, CSquare* from);

    CSquareGrid* m_grid;
    std::int32_t m_animState = 0;
    std::int32_t m_x = -1;
    std::int32_t m_y = -1;
    std::int32_t m_highlight = 0;
    std::int32_t m_moveTarget = 0;
    std::vector<CGroup*> m_groups;
    std::int32_t m_arrows = 0;
    std::int32_t m_animOnce = 0;
    StructureKind m_structureKind = kStructureNone;
    std::int32_t m_castlePart = 0;
    std::unique_ptr<CStructure> m_structure;
    CAnimationChannel m_terrainChannel;
    CAnimationChannel m_channelA;
    CAnimationChannel m_channelB;
    CTerrainChance m_chance;
};
