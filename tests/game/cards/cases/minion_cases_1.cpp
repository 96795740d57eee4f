// The first part's minion cards on the harness: the table rows and the named scenarios.
#include "minion_table.h"

namespace card_harness {
namespace {

using E = MinionExpect;

[[maybe_unused]] const bool kRows = RegisterMinionRows({
    {4},
    {6},
    {7},
    {8},
    {10},
    {11},
    {13},
    {24, E::Dies},
    {25, E::Dies, kLoneWarrior},
    {34, E::Attached, kFirstWarrior, kTownWarrior},
    {36},
    {37},
    {44, E::Attached, kFirstWarrior, {Seat::Second, 5, 6, 1}},
    {47, E::Dies},
    {49},
    {50, E::Attached, kFirstArcher, {Seat::Second, 5, 6, 0}},
    {73, E::Dies, {Seat::Second, 5, 6, 0}},
    {75, E::Hurt, {Seat::Second, 5, 6, 0}},
    {78},
    {79},
});

}  // namespace
}  // namespace card_harness
