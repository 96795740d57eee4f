// Cases of the combat step: several battles in one turn's combat pass.
#include <string>
#include <utility>
#include <vector>

#include "card_harness.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"

namespace card_harness {
namespace {

int Members(CardDuel& d, int cx, int cy) {
    CGroup* group = d.GroupAt(cx, cy);
    return group ? group->CountMembers() : 0;
}

// Hit points the group lost of those it had (a group that is gone lost them all).
int Lost(CardDuel& d, int cx, int cy, int had) {
    int left = 0;
    for (int i = 0; i < Members(d, cx, cy); ++i) left += d.Member(cx, cy, i)->GetHitPoints();
    return had - left;
}

// No group on the squares is still paired with a partner.
bool Parted(CardDuel& d, const std::vector<std::pair<int, int>>& squares) {
    for (const auto& [cx, cy] : squares) {
        CGroup* group = d.GroupAt(cx, cy);
        if (group && group->GetPartner()) return false;
    }
    return true;
}

}  // namespace

// Two pairs side by side fight two battles in the edge player's pass; in the next turn one
// group stands between two enemies (one come by a move) and fights both, beside a third battle.
CARD_CASE(two_battles) {
    CardCase c("two_battles");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 5, {Warrior(3, 9), Warrior(2, 9)});
        d.Group(Seat::First, 5, 6, {Warrior(2, 9), Archer(2, 7)});
        d.Group(Seat::Second, 6, 5, {Warrior(2, 8), Warrior(2, 8)});
        d.Group(Seat::Second, 6, 6, {Warrior(2, 9), Warrior(1, 9)});
    });
    c.Step("turn 1: two battles in one pass", [](CardDuel& d) {
        d.EndTurn();
        d.Check(d.Dlg().GetTurn() == 1, "the turn started");
        d.Check(Lost(d, 5, 5, 18) + Lost(d, 6, 5, 16) > 0, "the upper battle was fought");
        d.Check(Lost(d, 5, 6, 16) + Lost(d, 6, 6, 18) > 0, "the lower battle was fought");
        d.Check(Parted(d, {{5, 5}, {5, 6}, {6, 5}, {6, 6}}), "the fighters parted");
    });
    c.Step("board 2", [](CardDuel& d) {
        d.Group(Seat::First, 3, 4, {Warrior(2, 40, 2), Warrior(2, 40, 2)});
        d.Group(Seat::Second, 2, 4, {Warrior(1, 9)});
        d.Group(Seat::Second, 3, 2, {Warrior(3, 9)});
        d.Group(Seat::First, 9, 4, {Warrior(2, 9)});
        d.Group(Seat::Second, 10, 4, {Warrior(2, 9)});
    });
    c.Step("turn 2: a group between two enemies, and a third battle", [](CardDuel& d) {
        d.Move(Seat::Second, 3, 2, 3, 3);
        d.EndTurn();
        d.Check(d.Dlg().GetTurn() == 2, "the turn started");
        d.Check(Members(d, 3, 4) == 2, "the sturdy group outlived both battles");
        d.Check(Lost(d, 3, 4, 80) > 0, "the sturdy group fought");
        d.Check(Lost(d, 9, 4, 9) + Lost(d, 10, 4, 9) > 0, "the third battle was fought");
        d.Check(Parted(d, {{3, 4}, {2, 4}, {3, 3}, {9, 4}, {10, 4}}), "the fighters parted");
    });
    return c;
}

}  // namespace card_harness
