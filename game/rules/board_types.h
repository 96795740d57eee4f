#pragma once
// Small shared types of the board: structure kinds, terrain types, start-terrain kinds and
// the nation bits of recruits.
#include <cstdint>

using StructureKind = std::int32_t;
enum : StructureKind {
    kStructureNone = 0,
    kStructureTown = 1,
    kStructureCastle = 2,
};

// A square's terrain as its terrain spell answers it.
using TerrainType = std::int32_t;
enum : TerrainType {
    kTerrainPlain = 0,
    kTerrainForest = 1,
    kTerrainWater = 2,
    kTerrainMountain = 3,
    kTerrainDesert = 4,
    kTerrainVolcano = 5,
    kTerrainVoid = 6,
    kTerrainSwamp = 7,
    kTerrainIce = 10,
};

// The kinds the start-terrain draw chooses from (indices of the weights).
using TerrainChanceKind = std::int32_t;
enum : TerrainChanceKind {
    kChanceNone = 0,
    kChanceForest = 1,
    kChanceMountain = 2,
    kChanceWater = 3,
    kChanceDesert = 4,
    kChanceSwamp = 5,
    kChanceIce = 6,
};
constexpr int kChanceKindCount = 7;

// Nation bits of recruits, in the alphabetical order of the nations.
enum : std::int32_t {
    kNationCyclops = 1,
    kNationDjinn = 2,
    kNationDwarf = 4,
    kNationElf = 8,
    kNationGargoyle = 16,
    kNationHuman = 32,
    kNationImp = 64,
    kNationKeeper = 128,
    kNationMisfit = 256,
    kNationSatyr = 512,
    kNationShadow = 1024,
    kNationVision = 2048,
};

// Recruit professions.
enum : std::int32_t {
    kProfessionWarrior = 1,
    kProfessionArcher = 2,
    kProfessionUnarmed = 8,  // a warrior without attack
};
