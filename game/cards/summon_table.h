#pragma once
// The summoned monsters: one row per summoning card. A row gives the nine behaviour words of
// the monster group, whether it gets a territory (the target square and its eight
// neighbours), how many monsters and their values, what each monster is given, and on which
// squares the card may be cast.
#include <array>
#include <cstdint>
#include <span>

// What a summoned monster is given, by the card that summons it.
enum class SummonGift : std::int32_t {
    None,
    Skirmish,            // the group card on the group's square, staying after its battles
    MountainClimb,       // the group card on the group's square
    MissileImmunity,     // strikes of archers do it no harm
    DragonHide,          // crossings; its slayers' group gains armor
    BansheeWail,         // a random opponent dies at each battle start
    PlagueBreath,        // the opponent group is plagued at each battle start
    PegasusWings,        // water, desert, void, mountains and swamps
    SphereFlight,        // the same crossings
    BrimstoneBreath,     // crossings; a fireball on the opponent at each battle start
    MinotaursAxe,        // its slayer gains +1 hand damage
    GiantStomp,          // mountains; 5 damage to a random opponent at each battle start
    YfreetLight,         // a cleansing light on the opponent at each battle start
    SylphGrace,          // strikes of plain recruits bounce
    Bow,                 // shoots with its missile damage
    RedeemersSword,      // the minion card, aimed at the monster
    HunterOfBeasts,      // +2 hand damage against monsters
};

// Where a card may summon.
enum class SummonSquare : std::int32_t {
    Any,
    Forest,
    Mountain,
    MountainOrVolcano,
    BesideOwnTown,     // an orthogonal neighbour holds a town of the card's owner
    ForestUnlessExempt,
};

struct CSummonRow {
    std::int32_t id;
    // Behaviour words: home is the target square (spare word 2) or none (spare word -1).
    bool home;
    std::int32_t movesPerTurn, preyKinds, preySide, largestPrey, preyChoice, searchDepth, goal;
    bool territory;
    std::int32_t count;
    std::int32_t hand, missile, hitPoints, armor, strikes, level;
    // Given to each monster in order; before it joins the group or after.
    std::array<SummonGift, 2> gifts;
    bool giftsBeforeJoining;
    SummonSquare square;
};

// Every summoning card's row, by id.
std::span<const CSummonRow> SummonRows();
// The row of the id, or null.
const CSummonRow* FindSummonRow(int id);
