#pragma once
// The start-terrain draw of one square: seven weights by start-terrain kind and the kind
// the draw chose. Every square holds one.
#include <array>
#include <cstdint>

#include "game/rules/board_types.h"

class CSquare;

class CTerrainChance {
public:
    using Weights = std::array<std::int32_t, kChanceKindCount>;
    // What a square starts with: none 80, forest 15, water 5.
    static constexpr Weights kDefaultWeights{80, 15, 0, 5, 0, 0, 0};

    CTerrainChance() : CTerrainChance(kDefaultWeights) {}
    explicit CTerrainChance(const Weights& weights) : m_weights(weights) {}
    virtual ~CTerrainChance() = default;

    // Copies the weights; the chosen kind stays.
    void SetWeights(const Weights& weights) { m_weights = weights; }
    const Weights& GetWeights() const { return m_weights; }
    // -1 until a draw chose a kind.
    TerrainChanceKind GetChosenKind() const { return m_chosen; }

    // r = 1..100 from the shared generator; the first kind at which the running sum of the
    // weights reaches r is chosen. When all seven stay below r the choice is left as it was.
    void Choose();
    // The kind that r picks from the weights, or `current` when none does.
    static TerrainChanceKind Pick(const Weights& weights, int r, TerrainChanceKind current);

    // Draws (always) and, unless the square refuses start terrain or nothing was chosen,
    // casts the chosen terrain on the square for the neutral side; a cast terrain joins the
    // grid's start-terrain list.
    void PlaceTerrain(CSquare* square);
    // Start terrain stays off structures and off the neighbours of castles, and does not
    // wall in a town: see the rules in the .cpp.
    static bool IsRefused(CSquare* square);

private:
    Weights m_weights;
    TerrainChanceKind m_chosen = -1;
};

// Makes the shared game generator with the seed as its state.
void CreateTerrainRandom(int seed);
