// The first part's minion cards on the harness: the table rows and the named scenarios.
#include "game/rules/creature.h"
#include "game/rules/group.h"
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

namespace card_harness {
namespace {

bool OwnedBy(CardDuel& d, int cx, int cy, Seat seat) {
    CGroup* group = d.GroupAt(cx, cy);
    return group && group->GetOwner() == d.Player(seat);
}

}  // namespace

// A strike kills the jinxed warrior: the jinx passes to the striker.
CARD_CASE(minion_jinx_passes_on) {
    CardCase c("minion_jinx_passes_on");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(2, 1, 0)});
        d.Group(Seat::Second, 5, 4, {Warrior(6, 9, 0)});
    });
    c.Step("the second seat jinxes the first seat's warrior", [](CardDuel& d) {
        d.Cast(Seat::Second, 7, 5, 6, 0);
        d.EndTurn();
        d.Check(SquareCarries(d, 5, 6, 7), "the warrior is jinxed");
    });
    c.Step("the second seat's warrior strikes it down", [](CardDuel& d) {
        d.Move(Seat::Second, 5, 4, 5, 5);
        d.EndTurn();
        d.Check(d.GroupAt(5, 6) == nullptr, "the jinxed warrior fell");
        d.Check(OwnedBy(d, 5, 5, Seat::Second) && SquareCarries(d, 5, 5, 7),
                "the striker carries the jinx");
    });
    c.Step("two more turns", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

// The recruit comes back at the third turn start after the cast when its square is free.
CARD_CASE(minion_dryad_returns) {
    CardCase c("minion_dryad_returns");
    c.Step("board", [](CardDuel& d) { d.Group(Seat::First, 2, 7, {Archer()}); });
    c.Step("cast, two turn starts", [](CardDuel& d) {
        d.Cast(Seat::First, 25, 2, 7, 0);
        d.EndTurns(2);
        d.Check(d.GroupAt(2, 7) == nullptr, "the archer is gone");
    });
    c.Step("the third turn start", [](CardDuel& d) {
        d.EndTurn();
        d.Check(OwnedBy(d, 2, 7, Seat::First) && MemberCount(d, 2, 7) == 1, "the archer is back");
        CCreature* back = d.Member(2, 7, 0);
        d.Check(back && back->IsArcher(), "as an archer");
    });
    return c;
}

// While another group stands on the square the recruit waits; it comes back at the first
// turn start after the square is free.
CARD_CASE(minion_dryad_waits) {
    CardCase c("minion_dryad_waits");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 2, 7, {Warrior()});
        d.Group(Seat::Second, 3, 7, {Warrior()});
    });
    c.Step("cast; the second seat steps onto the square", [](CardDuel& d) {
        d.Cast(Seat::First, 25, 2, 7, 0);
        d.Move(Seat::Second, 3, 7, 2, 7);
        d.EndTurn();
        d.Check(OwnedBy(d, 2, 7, Seat::Second), "the second seat stands there");
    });
    c.Step("two more turn starts: still occupied", [](CardDuel& d) {
        d.EndTurns(2);
        d.Check(OwnedBy(d, 2, 7, Seat::Second) && MemberCount(d, 2, 7) == 1,
                "no recruit came back");
    });
    c.Step("the square is left", [](CardDuel& d) {
        d.Move(Seat::Second, 2, 7, 3, 7);
        d.EndTurn();
        d.Check(OwnedBy(d, 2, 7, Seat::First) && MemberCount(d, 2, 7) == 1,
                "the warrior is back");
        d.Check(OwnedBy(d, 3, 7, Seat::Second), "the second seat moved on");
    });
    return c;
}

}  // namespace card_harness
