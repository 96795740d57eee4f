// The second part's minion cards on the harness: the table rows.
#include <climits>

#include "game/rules/creature.h"
#include "game/rules/group.h"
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

namespace card_harness {

// When the battle opens, every other member of the cursed creature's group and the whole
// opposing group die, and the card leaves.
CARD_CASE(minion_accursed_battle) {
    CardCase c("minion_accursed_battle");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(), Warrior(), Warrior()});
        d.Group(Seat::Second, 5, 4, {Warrior(), Warrior()});
    });
    c.Step("the first seat curses its first warrior", [](CardDuel& d) {
        d.Cast(Seat::First, 114, 5, 6, 0);
        d.EndTurn();
        d.Check(SquareCarries(d, 5, 6, 114), "the card is on its creature");
    });
    c.Step("the second seat attacks", [](CardDuel& d) {
        d.Move(Seat::Second, 5, 4, 5, 5);
        d.EndTurn();
        d.Check(MemberCount(d, 5, 6) == 1 && d.GroupAt(5, 5) == nullptr &&
                    d.GroupAt(5, 4) == nullptr,
                "one warrior is left");
        d.Check(!SquareCarries(d, 5, 6, 114), "the card left play");
    });
    c.Step("two more turns", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

// The first striker at the carrier dies; the card leaves.
CARD_CASE(minion_retribution_battle) {
    CardCase c("minion_retribution_battle");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(1, 20, 0)});
        d.Group(Seat::Second, 5, 4, {Warrior(2, 9, 0), Warrior(2, 9, 0)});
    });
    c.Step("retribution on the first seat's warrior", [](CardDuel& d) {
        d.Cast(Seat::First, 115, 5, 6, 0);
        d.EndTurn();
    });
    c.Step("the second seat attacks", [](CardDuel& d) {
        d.Move(Seat::Second, 5, 4, 5, 5);
        d.EndTurn();
        d.Check(!SquareCarries(d, 5, 6, 115), "the card left play");
        d.Check(MemberCount(d, 5, 5) <= 1, "a striker died");
    });
    return c;
}

// Weak members of the necromancer's group rise once in the battle; Mirrored Armor from the
// most negative cast time; both seats agree on every strike.
CARD_CASE(minion_necromancer_battle) {
    CardCase c("minion_necromancer_battle");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(2, 12, 2), Warrior(2, 1, 0), Warrior(2, 1, 0)});
        d.Group(Seat::Second, 5, 4, {Warrior(1, 40, 9)});
    });
    c.Step("necromancer and mirrored armor", [](CardDuel& d) {
        d.Cast(Seat::First, 137, 5, 6, 0);
        d.Cast(Seat::Second, 123, 5, 4, 0, INT_MIN);
        d.EndTurn();
    });
    c.Step("the second seat attacks", [](CardDuel& d) {
        d.Move(Seat::Second, 5, 4, 5, 5);
        // Each weak member rises once at 5 of 5 and falls again to the armored striker.
        d.EndTurn();
        d.Check(MemberCount(d, 5, 5) == 1, "the striker stands");
    });
    c.Step("two more turns", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

}  // namespace card_harness
