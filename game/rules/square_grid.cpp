/*
 * Builds the board grid and fills it before a duel. The constructor makes all 144 cells, and other
 * code reaches them through GetSquare (local coordinates) or GetCanonicalSquare (the first seat's
 * view, turned through ToLocalView). SetupStructures places towns, then castles with their groups,
 * then start terrain. The draws depend on their order, so a step moved or added between them
 * changes the ones that follow. SetupTerrainChances only stores weights, which matter only if set
 * before the terrain draw.
 */
#include "game/rules/square_grid.h"

#include <cstdlib>

#include "common/deck.h"
#include "common/log.h"
#include "common/random.h"
#include "game/rules/board_random.h"
#include "game/rules/duel_services.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/structure.h"

namespace {

// The board's rows: first and last x of each row y.
constexpr int kRowFrom[CSquareGrid::kSize] = {4, 3, 2, 1, 0, 0, 0, 1, 2, 3, 4, 5};
// Row y and row 11 - y mirror each other: row 0 spans 4..6 and row 11 spans 11 - 6 = 5 to 11 - 4 =
// 7. Keep this when editing, or the mirror of a board square could fall off the board.
constexpr int kRowTo[CSquareGrid::kSize] = {6, 7, 8, 9, 10, 11, 11, 11, 10, 9, 8, 7};

struct WeightSet {
    CTerrainChance::Weights weights;
    std::initializer_list<plat::Point> squares;
};

// Start-terrain weights of the squares that differ from the default (canonical points).
const WeightSet kWeightSets[] = {
    {{68, 25, 0, 5, 1, 1, 0},
     {{2, 5}, {3, 7}, {4, 3}, {4, 4}, {4, 6}, {4, 8}, {4, 10}, {5, 2}, {5, 11}, {6, 1}, {6, 5},
      {6, 11}, {7, 1}, {7, 4}, {7, 6}, {7, 10}, {7, 11}, {8, 2}, {8, 6}, {9, 3}, {9, 6}, {10, 4},
      {10, 5}}},
    {{52, 31, 10, 5, 1, 1, 0},
     {{3, 5}, {4, 7}, {4, 9}, {5, 3}, {5, 4}, {5, 7}, {5, 8}, {5, 9}, {5, 10}, {6, 2}, {6, 3},
      {6, 4}, {6, 7}, {6, 8}, {7, 2}, {7, 3}, {7, 5}, {7, 7}, {8, 3}, {8, 4}, {8, 5}, {8, 7},
      {9, 4}, {9, 5}}},
    {{59, 40, 0, 0, 1, 0, 0}, {{5, 5}, {6, 6}, {5, 6}}},
};

// True only for orthogonal neighbours. Equal points (distance 0) and diagonal ones (distance 2)
// give false, so callers test equality themselves.
bool Touches(plat::Point a, plat::Point b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1;
}

// A town drawn again and again because no point is left would mean a broken table.
constexpr int kMaxTownDraws = 10000;

}  // namespace

// Off-board cells are created too and keep x = y = -1, so a lookup inside 0..11 finds an object
// and IsOnBoard tells the two kinds apart.
CSquareGrid::CSquareGrid() {
    for (int x = 0; x < kSize; ++x) {
        for (int y = 0; y < kSize; ++y) {
            auto cell = std::make_unique<CSquare>(this);
            if (IsBoardCell(x, y)) cell->SetPosition(x, y);
            m_cells[static_cast<std::size_t>(y + kSize * x)] = std::move(cell);
        }
    }
}

CSquareGrid::~CSquareGrid() {
    CSpellList::DeleteChain(m_startTerrain);
    m_startTerrain = nullptr;
    // Reset by hand so that the cells' destructors run before the generator is deleted, not after
    // this body.
    for (auto& cell : m_cells) cell.reset();
    // The generator serves the duel as long as its board lives.
    Global::DeleteGameRandom();
}

// y is checked first because it indexes the row tables. x needs no check of its own, since the row
// limits lie within 0..11.
bool CSquareGrid::IsBoardCell(int x, int y) {
    if (y < 0 || y >= kSize) return false;
    return x >= kRowFrom[y] && x <= kRowTo[y];
}

CSquare* CSquareGrid::GetSquare(int x, int y) const {
    if (x < 0 || x >= kSize || y < 0 || y >= kSize) return nullptr;
    return m_cells[static_cast<std::size_t>(y + kSize * x)].get();
}

// On the second seat's computer canonical (8, 9) becomes (3, 2); on the first seat's it stays (8,
// 9).
plat::Point CSquareGrid::ToLocalView(int x, int y) {
    return GetDuelServices().IsLocalFirstSeat() ? plat::Point{x, y} : Mirror(x, y);
}

void CSquareGrid::ForEachCanonical(const std::function<void(CSquare*, int, int)>& visit,
                                   bool offBoard) const {
    for (int cy = 0; cy < kSize; ++cy) {
        for (int cx = 0; cx < kSize; ++cx) {
            CSquare* square = GetCanonicalSquare(cx, cy);
            if (square && (offBoard || square->IsOnBoard())) visit(square, cx, cy);
        }
    }
}

void CSquareGrid::SetupTerrainChances() {
    if (GetDuelServices().IsTrainingGame()) return;
    for (const WeightSet& set : kWeightSets) {
        for (plat::Point p : set.squares) {
            if (CSquare* square = GetCanonicalSquare(p.x, p.y)) {
                square->GetTerrainChance().SetWeights(set.weights);
            }
        }
    }
}

void CSquareGrid::SetupStructures() {
    SetBusy(true);
    SetupTowns();
    // Every cell draws, the off-board ones too (their casts are refused).
    ForEachCanonical([](CSquare* square, int, int) { square->GetTerrainChance().PlaceTerrain(square); },
                     true);
    SetBusy(false);
}

void CSquareGrid::SetupTowns() {
    QM_Misc::Log("SetupTowns", 6);
    CDuelServices& duel = GetDuelServices();
    CPlayer* neutral = duel.GetNeutralPlayer();
    auto placeTown = [&](plat::Point canonical) {
        if (CSquare* square = GetCanonicalSquare(canonical.x, canonical.y)) {
            duel.PlaceTown(square, neutral);
        }
    };
    // 12 is the last index of the 13-entry point table; change both together.
    auto drawPoint = [] {
        return kTownPoints[static_cast<std::size_t>(DrawGameNumber(12))];
    };

    const plat::Point a = drawPoint();
    const plat::Point aMirror = Mirror(a.x, a.y);
    placeTown(a);
    placeTown(aMirror);

    plat::Point b = drawPoint();
    // With a = (5, 8), a draw of (5, 9) is rejected at distance 1, while (6, 7) is diagonal and
    // passes. Mirroring keeps distances, so testing b against a and its mirror also covers b's
    // mirror.
    for (int draws = 1; b == a || Touches(b, a) || b == aMirror || Touches(b, aMirror); ++draws) {
        if (draws >= kMaxTownDraws) {
            QM_Misc::Log("****GLITCH: SetupTowns found no second town point", 2);
            break;
        }
        b = drawPoint();
    }
    placeTown(b);
    placeTown(Mirror(b.x, b.y));

    // The two points are each other's mirror, and neither equals or touches a table point or its
    // mirror, so no distance test is needed.
    placeTown(DrawGameNumber(1) == 1 ? plat::Point{5, 6} : plat::Point{6, 5});

    PlaceCastle(kFirstCastle, true);
    PlaceCastle(kSecondCastle, false);

    duel.ClearSelectedSquare();
    duel.ResetStructureChanges();
}

void CSquareGrid::PlaceCastle(plat::Point canonical, bool firstSeat) {
    CDuelServices& duel = GetDuelServices();
    CPlayer* owner = firstSeat ? duel.GetFirstSeat() : duel.GetSecondSeat();
    CSquare* square = GetCanonicalSquare(canonical.x, canonical.y);
    if (!square) return;
    square->AddStructure(kStructureCastle, owner);
    if (CStructure* castle = square->GetStructure()) {
        CDeck* deck = duel.GetDeck();
        castle->AddRecruits(6, true, deck ? deck->GetRecruitKind() : CDeck().GetRecruitKind());
    }
    duel.RedrawSquare(square);
    const int nation = owner ? owner->GetNation() : kNationCyclops;
    // The first recruit creates the group on the castle square; the next three find it there and
    // join it.
    for (int profession : {kProfessionWarrior, kProfessionWarrior, kProfessionArcher,
                           kProfessionArcher}) {
        CreateRecruit(owner, square, profession, nation, nullptr, -1);
    }
}

void CSquareGrid::AddStartTerrain(CSpell* spell) {
    if (!spell) return;
    if (!m_startTerrain) {
        m_startTerrain = new CSpellList(spell);
    } else {
        m_startTerrain->Append(spell);
    }
}
