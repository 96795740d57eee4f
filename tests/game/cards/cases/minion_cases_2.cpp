// The second part's minion cards on the harness: the table rows.
#include "minion_table.h"

namespace card_harness {
namespace {

using E = MinionExpect;
constexpr MinionAim kArcherBySecond{Seat::Second, 5, 6, 1};
constexpr MinionAim kWarriorBySecond{Seat::Second, 5, 6, 0};

[[maybe_unused]] const bool kRows = RegisterMinionRows({
    {82, E::Attached, kFirstWarrior, kArcherBySecond},
    {93},
    {94, E::Attached, kFirstWarrior, kArcherBySecond},
    {96, E::Attached, kFirstWarrior, kArcherBySecond},
    {97},
    {98},
    {100},
    {110, E::Attached, kFirstWarrior, kArcherBySecond},
    {114, E::Attached, kFirstWarrior, {Seat::Second, 2, 7, 0}},
    {115},
    {117, E::Dies},
    {120},
    {121},
    {123},
    {124},
    {129},
    {132},
    {135, E::Attached, kFirstArcher, kWarriorBySecond},
    {137},
    {146, E::Left},
    {160},
    {163},
    {164},
    {165},
});

}  // namespace
}  // namespace card_harness
