#pragma once
// Monster groups: summoned monsters that belong to the card's owner but move by themselves.
// At each move phase the group searches the board breadth-first from its square for prey
// and, failing that, for a goal square, and steps along the found path as far as its moves
// allow. Its own generator, seeded from the card's cast time, breaks the remaining ties, so
// both computers pick the same step.
#include <cstdint>
#include <functional>
#include <vector>

#include "common/item_list.h"
#include "common/random.h"
#include "game/rules/group.h"

// The nine behaviour words a summoning card gives its monsters.
struct CMonsterGroupWords {
    CSquare* home = nullptr;
    int spare = 0;
    // The largest path cost covered in one step order (1, or 2 for a fast monster).
    int movesPerTurn = 1;
    // Bit 1 groups led by a recruit, bit 2 groups led by a monster.
    int preyKinds = 0;
    // Bit 1 other owners' groups, bit 2 its own owner's; also the group's combat word.
    int preySide = 0;
    // A group with more counted members is no prey.
    int largestPrey = 0;
    int preyChoice = 0;
    // How deep the whole-board prey search looks.
    int searchDepth = 0;
    // 0 none, 1 next to a castle, 2 next to a town, 3 anywhere, 4 round the territory,
    // 5 the home square.
    int goal = 0;
};

// One node of a search: a square reached from its parent node.
struct CSearchNode {
    CSquare* square = nullptr;  // null marks the end of the used nodes
    int parent = -1;
    int stepCost = -1;  // 1 passable, 999 not
    int depth = 0;
    int target = 0;  // 1 when the square is a target of the search
};

class CMonsterGroup : public CGroup {
public:
    static constexpr int kBlocked = 999;

    CMonsterGroup(CPlayer* owner, CSquare* square, const CMonsterGroupWords& words, int seed);
    ~CMonsterGroup() override;

    const CMonsterGroupWords& GetWords() const { return m_words; }
    int GetCombatWord() const { return m_words.preySide; }
    const CRandom& GetRandom() const { return m_random; }

    // The territory (owned); the group roams the whole board without one.
    void AddTerritorySquare(CSquare* square);
    std::vector<CSquare*> GetTerritory() const;
    bool HasTerritory() const { return m_territory != nullptr; }

    // Optional hooks no card sets: which prey counts, and which of equal targets is taken.
    std::function<bool(CGroup*, CSquare*)> preyFilter;
    std::function<int(const std::vector<CSearchNode>&, int best, int index)> preyChooser;

    // Chooses this turn's step and sets the destination; true when it set one.
    bool MoveTowardTarget();
    // The searches: mode 1 looks for prey, mode 0 for the goal. The chosen node or -1.
    int SearchTerritory(int mode);
    int SearchBoard(int mode);
    int ChooseTarget();
    // The first of the first n nodes that holds the square, or -1.
    int FindNode(CSquare* square, int n) const;
    int PathCost(int node) const;
    bool IsPreySquare(CSquare* square);
    bool IsGoalSquare(CSquare* square);
    bool IsRingStep(CSquare* square);

    // The nodes of the last search (kept until the step is chosen).
    const std::vector<CSearchNode>& GetNodes() const { return m_nodes; }

private:
    int Search(int mode, bool territory);
    // May the group step from where it stands onto the square.
    bool MayStepTo(CSquare* square);

    std::vector<CSearchNode> m_nodes;
    CMonsterGroupWords m_words;
    CItemList<CSquare>* m_territory = nullptr;
    CRandom m_random;
};

// The first orthogonal neighbour (canonical order) holding a structure of the kind, or null.
CSquare* FindStructureNeighbour(CSquare* square, int kind);
