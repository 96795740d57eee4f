/*
 * Picks a square for a self-moving group and sets it as the destination of the group's motion.
 * MoveTowardTarget runs a prey search and, if that yields nothing, a goal search; Search fills
 * m_nodes with squares linked to their parents, ChooseTarget returns an index into that array, and
 * the parent links are then walked back to a square within reach. Node indices mean something only
 * until m_nodes is refilled or cleared, so the steps must run in this order. The generator's state
 * carries over from turn to turn, so an extra or missing draw changes later choices.
 */
#include "game/rules/monster_group.h"

#include <cstdint>
#include <cstdlib>

#include "game/rules/creature.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"

namespace {

constexpr int kBoardNodes = CSquareGrid::kCells;

// Seeds 5 and -5 give the same generator. The minimum needs its own case because std::abs of it
// overflows, which is undefined behaviour.
int Magnitude(int seed) {
    // The magnitude of the minimum integer is defined as its neighbour's.
    return seed == INT32_MIN ? INT32_MAX : std::abs(seed);
}

}  // namespace

CMonsterGroup::CMonsterGroup(CPlayer* owner, CSquare* square, const CMonsterGroupWords& words,
                             int seed)
    : CGroup(owner, square, 1), m_words(words), m_random(Magnitude(seed)) {}

CMonsterGroup::~CMonsterGroup() {
    preyFilter = nullptr;
    preyChooser = nullptr;
    delete m_territory;
}

void CMonsterGroup::AddTerritorySquare(CSquare* square) {
    if (!square) return;
    if (!m_territory) {
        m_territory = new CItemList<CSquare>(square);
    } else {
        m_territory->Add(square);
    }
}

// Builds a fresh vector in list order on each call, so Search and IsRingStep fetch it once and
// reuse it. It is empty when no territory was added.
std::vector<CSquare*> CMonsterGroup::GetTerritory() const {
    std::vector<CSquare*> squares;
    for (const CItemList<CSquare>* n = m_territory; n; n = n->GetNext()) {
        if (n->GetItem()) squares.push_back(n->GetItem());
    }
    return squares;
}

int CMonsterGroup::FindNode(CSquare* square, int n) const {
    if (n < 1) return -1;
    const int limit = std::min<int>(n, static_cast<int>(m_nodes.size()));
    for (int i = 0; i < limit; ++i) {
        if (m_nodes[static_cast<std::size_t>(i)].square == square) return i;
    }
    return -1;
}

// Costs are summed from the parent links on demand, so giving a node a new parent also updates
// everything behind it. Node 0, the group's own square, costs 0, and so does an index outside the
// array. Two free steps cost 2; a free step followed by a blocked one costs 1 + 999 = 1000, beyond
// a normal move allowance.
int CMonsterGroup::PathCost(int node) const {
    int cost = 0;
    // A parent chain is never longer than the array; the bound keeps a bad chain finite.
    for (std::size_t steps = 0; node > 0 && static_cast<std::size_t>(node) < m_nodes.size() &&
                                steps <= m_nodes.size();
         ++steps) {
        const CSearchNode& n = m_nodes[static_cast<std::size_t>(node)];
        cost += n.stepCost;
        node = n.parent;
    }
    return cost;
}

// The questions are asked from the square the group stands on, even when the search reaches the
// square through a distant parent. All three answers must pass, and the first refusal ends the
// asking.
bool CMonsterGroup::MayStepTo(CSquare* square) {
    CSquare* here = GetSquare();
    return here && RulePasses(here->QueryAB2(kCodeAllowExitTo, this, square)) &&
           RulePasses(square->QueryAB2(kCodeAllowEnterFrom, this, here)) &&
           RulePasses(QueryA3(kCodeAllowEnter, square));
}

int CMonsterGroup::SearchTerritory(int mode) { return Search(mode, true); }

int CMonsterGroup::SearchBoard(int mode) { return Search(mode, false); }

int CMonsterGroup::Search(int mode, bool territory) {
    const std::vector<CSquare*> area = territory ? GetTerritory() : std::vector<CSquare*>{};
    // Room for every square the search can reach: the territory and the group's own square,
    // which may lie outside it.
    const std::size_t size = territory ? area.size() + 1 : kBoardNodes;
    m_nodes.assign(size, CSearchNode{});
    CSquare* own = GetSquare();
    if (!own) return -1;
    m_nodes[0] = CSearchNode{own, -1, 0, 0, 0};
    int used = 1;
    for (int i = 0; i < used; ++i) {
        const CSearchNode current = m_nodes[static_cast<std::size_t>(i)];
        if (!current.square) break;
        // The limit holds only for prey searches on the whole board. With searchDepth 2, squares
        // two steps away are recorded and can be targets but are not expanded; with 0 nothing
        // beyond the own square is looked at, so no prey is found.
        if (!territory && mode == 1 && current.depth == m_words.searchDepth) break;
        const int currentCost = PathCost(i);
        for (CSquare* next : current.square->CollectOrthogonalNeighbours()) {
            // Node 0 must keep parent -1, since the walk back in MoveTowardTarget stops there.
            if (next == own) continue;
            if (territory) {
                if (std::find(area.begin(), area.end(), next) == area.end()) continue;
                if (next->HasStructureObject()) continue;
            }
            // Every used node is looked up, so no square takes two nodes.
            int index = FindNode(next, used);
            if (index >= 0) {
                // A known square is rewritten only for a strictly cheaper approach, so on equal
                // cost the earlier parent stays. A node at cost 1000 met again from a square at
                // cost 2 is rewritten, because 1000 > 3.
                if (PathCost(index) <= currentCost + 1) continue;
            } else {
                if (static_cast<std::size_t>(used) >= m_nodes.size()) continue;
                index = used++;
            }
            CSearchNode& node = m_nodes[static_cast<std::size_t>(index)];
            node.square = next;
            node.parent = i;
            // A blocked square still gets a node and is expanded, so targets behind it can be
            // chosen; the high cost keeps the group from stepping there.
            node.stepCost = (!territory && next->HasStructureObject()) || !MayStepTo(next)
                                ? kBlocked
                                : 1;
            node.depth = current.depth + 1;
            node.target = (mode == 1 ? IsPreySquare(next) : IsGoalSquare(next)) ? 1 : 0;
        }
    }
    return ChooseTarget();
}

int CMonsterGroup::ChooseTarget() {
    std::vector<int> candidates;
    int bestCost = 0;
    int refCount = 0;
    int refLowest = 0;
    bool first = true;
    for (int i = 0; i < static_cast<int>(m_nodes.size()); ++i) {
        const CSearchNode& node = m_nodes[static_cast<std::size_t>(i)];
        if (!node.square) break;
        if (!node.target) continue;
        if (first) {
            first = false;
            candidates = {i};
            bestCost = PathCost(i);
            // The first target is taken unconditionally, but the reference count and hit points
            // are this group's own. With three members here, a later target square must hold a
            // group of more than three to replace it, and one of exactly three joins the tie.
            refCount = CountMembers();
            refLowest = GetLowestHitPoints();
            continue;
        }
        CGroup* there = node.square->GetGroup();
        switch (m_words.preyChoice) {
            case 0:
                if (preyChooser) candidates = {preyChooser(m_nodes, candidates.front(), i)};
                break;
            case 1:
            case 2: {
                if (!there) break;
                const int count = there->CountMembers();
                if (count > refCount) {
                    candidates = {i};
                    refCount = count;
                } else if (count == refCount) {
                    candidates.push_back(i);
                }
                break;
            }
            case 3: {
                // Targets costing 3, 2 and 2 leave the second and third as candidates.
                const int cost = PathCost(i);
                if (cost < bestCost) {
                    candidates = {i};
                    bestCost = cost;
                } else if (cost == bestCost) {
                    candidates.push_back(i);
                }
                break;
            }
            case 5:
            case 6: {
                if (!there) break;
                const int lowest = there->GetLowestHitPoints();
                const bool better = m_words.preyChoice == 5 ? lowest > refLowest : lowest < refLowest;
                if (better) {
                    candidates = {i};
                    refLowest = lowest;
                } else if (lowest == refLowest) {
                    candidates.push_back(i);
                }
                break;
            }
            case 9:
                if (there && there->FirstMemberIsMonster()) candidates.push_back(i);
                break;
            default:
                break;
        }
    }
    if (candidates.empty()) return -1;
    // The generator steps even for a single candidate, but not when there is none. With state
    // 50000000 and three candidates, 5000 * 3 / 10000 + 1 gives k = 2, the second one; the clamps
    // keep k within the list.
    m_random.Step();
    const std::int64_t count = static_cast<std::int64_t>(candidates.size());
    std::int64_t k = ((m_random.GetState() / 10000) * count) / 10000 + 1;
    if (k < 1) k = 1;
    if (k > count) k = count;
    const int chosen = candidates[static_cast<std::size_t>(k - 1)];
    // A preyChooser may return any number, so the index is checked before it is handed on.
    return chosen >= 0 && chosen < static_cast<int>(m_nodes.size()) ? chosen : -1;
}

bool CMonsterGroup::MoveTowardTarget() {
    int t = HasTerritory() ? SearchTerritory(1) : SearchBoard(1);
    if (t < 0) t = HasTerritory() ? SearchTerritory(0) : SearchBoard(0);
    if (t < 0) {
        m_nodes.clear();
        return false;
    }
    const int moves = m_words.movesPerTurn;
    // Walks back from a target that is too far. With one move and a path own, A, B, C, the target
    // C costs 3; the walk passes B at cost 2 and stops on A at cost 1. If A is blocked, it runs on
    // to node 0.
    if (PathCost(t) > moves) {
        for (std::size_t steps = 0; steps <= m_nodes.size(); ++steps) {
            const int p = m_nodes[static_cast<std::size_t>(t)].parent;
            if (p < 0) break;
            const int cost = PathCost(p);
            // With two moves the walk stops on B, which is no neighbour, so SetDestination would
            // not turn the group. Facing A, the parent of B, is therefore set here; a result of 0
            // leaves the facing alone.
            if (cost > 1 && cost >= moves) {
                const int grand = m_nodes[static_cast<std::size_t>(p)].parent;
                if (grand >= 0) {
                    CSquare* toward = m_nodes[static_cast<std::size_t>(grand)].square;
                    if (const int facing = FacingToward(GetSquare(), toward)) SetFacing(facing);
                }
            }
            t = p;
            if (cost <= moves) break;
        }
    }
    const CSearchNode chosen = m_nodes[static_cast<std::size_t>(t)];
    bool set = false;
    if (chosen.square && !chosen.square->HasGroup() && PathCost(t) <= moves) {
        GetMotion()->SetDestination(chosen.square);
        set = true;
    }
    m_nodes.clear();
    return set;
}

// A square counts as prey when a suitable group stands next to it, not on it. One suitable
// neighbour is enough, and a group without members never qualifies. With preySide 1, preyKinds 1
// and largestPrey 2, another owner's recruit-led pair matches but a trio does not.
bool CMonsterGroup::IsPreySquare(CSquare* square) {
    if (!square) return false;
    for (CSquare* next : square->CollectOrthogonalNeighbours()) {
        CGroup* prey = next->GetGroup();
        if (!prey || prey == this) continue;
        const bool sameOwner = prey->GetOwner() == GetOwner();
        const bool side =
            ((m_words.preySide & 1) && !sameOwner) || ((m_words.preySide & 2) && sameOwner);
        CCreature* leader = prey->GetFirstMember();
        const bool kind = leader && (((m_words.preyKinds & 1) && leader->IsRecruit()) ||
                                     ((m_words.preyKinds & 2) && leader->IsMonster()));
        if (!side || !kind || prey->CountMembers() > m_words.largestPrey) continue;
        if (preyFilter && !preyFilter(prey, next)) continue;
        return true;
    }
    return false;
}

bool CMonsterGroup::IsGoalSquare(CSquare* square) {
    switch (m_words.goal) {
        case 1:
        case 2: {
            CSquare* structure =
                FindStructureNeighbour(square, m_words.goal == 1 ? kStructureCastle : kStructureTown);
            if (!structure) return false;
            const bool own = structure->GetStructure()->GetOwner() == GetOwner();
            // preySide is compared as a whole here, not bit by bit as for prey: 1 accepts another
            // owner's structure, 2 the group's own, and 0 or 3 neither.
            return own ? m_words.preySide == 2 : m_words.preySide == 1;
        }
        case 3: return true;
        case 4: return IsRingStep(square);
        case 5: return square == m_words.home;
        default: return false;
    }
}

// At most one square passes: the next one clockwise along the territory's edge. At the top left
// corner, left and up are missing, so the step is right; at the top right it is down, at the
// bottom right left, and at the bottom left up. With all four neighbours present the group heads
// up until it meets an edge.
bool CMonsterGroup::IsRingStep(CSquare* square) {
    if (!HasTerritory() || !GetSquare()) return false;
    const std::vector<CSquare*> area = GetTerritory();
    CSquare* here = GetSquare();
    CSquare* left = here->GetLeftNeighbour(area, true);
    CSquare* up = here->GetForwardNeighbour(area, true);
    CSquare* right = here->GetRightNeighbour(area, true);
    CSquare* down = here->GetBackNeighbour(area, true);
    CSquare* next = nullptr;
    if (!left) {
        next = up ? up : right;
    } else if (!up) {
        next = right ? right : down;
    } else if (!right) {
        next = down ? down : left;
    } else if (!down) {
        next = left;
    } else {
        next = up;
    }
    return next && square == next;
}

CSquare* FindStructureNeighbour(CSquare* square, int kind) {
    if (!square) return nullptr;
    for (CSquare* next : square->CollectOrthogonalNeighbours()) {
        if (next->HasStructureObject() && next->GetStructureKind() == kind) return next;
    }
    return nullptr;
}
