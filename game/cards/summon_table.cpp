/*
 * Holds the fixed numbers of the summoning cards and finds a card's row by its id. CSummonCard
 * looks its row up once, in its constructor, and keeps the pointer; the target check then reads
 * the square rule from it, and the cast reads the group's orders, the monsters' values and their
 * gifts. The rows are constants, so pointers and spans into them stay valid while the program
 * runs. A new card needs its row here first, because CSummonCard follows the pointer without
 * checking it.
 */
#include "game/cards/summon_table.h"

namespace {

using G = SummonGift;
using Q = SummonSquare;
// Also fills the column for gifts before joining, next to last in each row. Values are matched by
// position, so a swapped T and F would still compile.
constexpr bool T = true;   // home square / territory
constexpr bool F = false;

// id, home, moves, prey kinds, prey side, largest prey, prey choice, search depth, goal,
// territory, count, hand, missile, hit points, armor, strikes, level, gifts, before joining,
// square.
constexpr CSummonRow kRows[] = {
    {15, F, 1, 3, 1, 8, 3, 5, 3, F, 8, 2, 0, 4, 0, 1, 0, {}, F, Q::Any},
    {32, T, 1, 1, 1, 8, 3, 5, 3, T, 1, 4, 0, 18, 0, 1, 1, {}, F, Q::Any},
    {39, F, 1, 3, 1, 4, 3, 4, 0, F, 1, 4, 0, 12, 2, 2, 2, {G::Skirmish}, F, Q::Any},
    {40, F, 1, 1, 1, 8, 3, 5, 3, F, 3, 2, 0, 4, 0, 1, 1, {}, F, Q::Any},
    {41, F, 1, 1, 1, 8, 3, 5, 3, F, 1, 3, 0, 10, 0, 1, 1, {G::MissileImmunity}, F, Q::Any},
    {59, F, 1, 1, 1, 3, 6, 8, 0, F, 1, 2, 0, 15, 0, 2, 2, {}, F, Q::Any},
    {60, T, 1, 3, 1, 8, 3, 5, 5, T, 3, 3, 0, 10, 0, 1, 1, {}, F, Q::Any},
    {64, F, 1, 1, 1, 8, 3, 3, 0, F, 1, 3, 0, 12, 2, 1, 2, {}, F, Q::Any},
    {67, T, 1, 3, 1, 8, 3, 6, 5, F, 1, 4, 0, 20, 2, 1, 2, {G::DragonHide}, F, Q::Any},
    {68, T, 1, 1, 1, 8, 3, 5, 5, T, 1, 8, 0, 10, 0, 1, 2, {G::Skirmish}, F, Q::Any},
    {69, T, 1, 3, 1, 8, 3, 6, 0, T, 1, 3, 0, 12, 1, 1, 1, {}, F, Q::Forest},
    {71, T, 1, 1, 1, 8, 1, 4, 5, T, 1, 4, 0, 10, 0, 1, 1, {G::BansheeWail}, T, Q::Any},
    {80, T, 1, 3, 1, 8, 6, 5, 0, T, 1, 2, 0, 18, 1, 1, 1, {G::PlagueBreath}, T, Q::Any},
    // Mountain Climb is a group card: it goes out once the monster has joined.
    {109, T, 1, 3, 1, 8, 5, 5, 5, T, 1, 4, 0, 15, 0, 1, 2,
     {G::MountainClimb, G::MissileImmunity}, T, Q::Any},
    {130, T, 1, 3, 1, 8, 3, 3, 4, T, 1, 3, 0, 10, 2, 1, 2, {G::HunterOfBeasts}, F, Q::Any},
    {177, F, 1, 1, 1, 8, 3, 3, 0, F, 1, 5, 0, 18, 1, 1, 1, {}, F, Q::BesideOwnTown},
    {223, F, 1, 1, 1, 8, 9, 3, 0, F, 1, 0, 0, 12, 2, 1, 2,
     {G::RedeemersSword, G::RedeemersSword}, F, Q::Any},
    {276, T, 1, 3, 1, 8, 3, 5, 5, T, 1, 0, 3, 15, 0, 2, 1, {G::SylphGrace, G::Bow}, F, Q::Any},
    {312, T, 1, 3, 1, 6, 3, 5, 4, T, 1, 4, 0, 12, 2, 1, 2, {G::MinotaursAxe}, T, Q::Any},
    {313, F, 1, 1, 1, 8, 3, 5, 1, F, 1, 3, 0, 15, 0, 1, 1, {}, F, Q::Any},
    {317, T, 1, 3, 1, 4, 6, 5, 4, T, 1, 4, 0, 12, 1, 1, 2, {G::YfreetLight}, T, Q::Any},
    {318, F, 2, 3, 1, 8, 3, 6, 3, F, 1, 4, 0, 12, 1, 1, 2, {G::PegasusWings}, F, Q::Mountain},
    {321, T, 1, 1, 1, 8, 3, 5, 4, T, 1, 4, 0, 16, 1, 1, 2, {G::GiantStomp}, F, Q::Mountain},
    {324, T, 1, 3, 1, 8, 6, 5, 0, T, 1, 4, 0, 15, 1, 1, 2, {G::SphereFlight}, T, Q::Any},
    {325, F, 1, 1, 1, 8, 3, 5, 0, F, 1, 4, 0, 15, 1, 1, 2, {}, F, Q::Any},
    {327, F, 1, 3, 1, 8, 3, 5, 0, T, 1, 4, 0, 16, 1, 1, 2, {G::BrimstoneBreath}, F,
     Q::MountainOrVolcano},
    // The count is the card's own (3 from the factory).
    {676, T, 1, 3, 1, 4, 6, 5, 3, T, 3, 3, 0, 10, 0, 1, 1, {}, F, Q::ForestUnlessExempt},
    {704, F, 1, 1, 1, 8, 6, 5, 1, F, 3, 0, 2, 2, 0, 1, 1, {G::Bow}, F, Q::Any},
};

}  // namespace

// A view of the table itself, in ascending order of id; nothing is copied.
std::span<const CSummonRow> SummonRows() { return kRows; }

// Goes through the rows one by one and returns the first match; the ids are unique. An id without
// a row gives null.
const CSummonRow* FindSummonRow(int id) {
    for (const CSummonRow& row : kRows) {
        // The loop variable has to be a reference: the address of a copy would be dead once the
        // function returns.
        if (row.id == id) return &row;
    }
    return nullptr;
}
