/*
 * Draws one kind of start terrain for a square by weight and casts it there for the neutral
 * player, unless nearby structures rule it out. PlaceTerrain draws before it checks the square, so
 * a refused or null square uses up a random number too. The drawn kind stays in the object until a
 * later draw replaces it.
 */
#include "game/rules/terrain_chance.h"

#include "common/random.h"
#include "game/rules/board_random.h"
#include "game/rules/duel_services.h"
#include "game/rules/piece_services.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"

void CTerrainChance::Choose() {
    const int r = DrawGameNumberQuiet(99) + 1;
    m_chosen = Pick(m_weights, r, m_chosen);
}

TerrainChanceKind CTerrainChance::Pick(const Weights& weights, int r, TerrainChanceKind current) {
    int sum = 0;
    // With the default weights the running sums are 80, 95, 95, 100: r up to 80 picks kind 0, 81
    // to 95 kind 1, and 96 to 100 kind 3. A kind of weight 0 adds nothing and is passed over.
    for (int kind = 0; kind < kChanceKindCount; ++kind) {
        sum += weights[static_cast<std::size_t>(kind)];
        if (sum >= r) return kind;
    }
    return current;
}

void CTerrainChance::PlaceTerrain(CSquare* square) {
    Choose();
    if (!square || IsRefused(square)) return;
    if (m_chosen < kChanceForest || m_chosen > kChanceIce) return;
    CDuelServices& duel = GetDuelServices();
    CSpell* terrain = GetPieceServices().MakeTerrain(m_chosen, duel.GetNeutralPlayer(), true);
    if (!terrain) return;
    terrain->SetTargetSquare(square);
    if (duel.CastHelperSpell(terrain, terrain, false, false, false, false)) {
        if (CSquareGrid* grid = square->GetGrid()) grid->AddStartTerrain(terrain);
    } else {
        DiscardSpell(terrain);
    }
}

bool CTerrainChance::IsRefused(CSquare* square) {
    if (square->HasStructureObject()) return true;
    CSquare* first = nullptr;
    for (CSquare* neighbour : square->CollectOrthogonalNeighbours()) {
        if (neighbour->HasStructureObject()) {
            first = neighbour;
            break;
        }
    }
    if (!first) return false;
    if (first->GetStructureKind() == kStructureCastle) return true;
    if (first->GetStructureKind() != kStructureTown) return false;
    // One water and one mountain next to the town already make two, which refuses the square
    // whatever kind was drawn.
    int walls = 0;
    for (CSquare* around : first->CollectOrthogonalNeighbours()) {
        const TerrainType type = around->GetTerrainType();
        if (type == kTerrainWater || type == kTerrainMountain) ++walls;
    }
    return walls >= 2;
}

void CreateTerrainRandom(int seed) { Global::CreateGameRandom(seed); }
