// The summoning cards on the harness: one case per card, played four turns from both seats.
// The first seat summons on a square the card admits, the second seat on the square of its
// own group, which every summoning card refuses. The admitted cast must leave one monster
// group of the first seat with the row's monsters.
//
// The board (canonical squares): (4,8) the summoning square, with the row's terrain, and a
// town of the first seat at (4,7) for the Golem; the second seat's warrior at (8,3).
#include "game/cards/summon_cards.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "minion_table.h"

namespace card_harness {
namespace {

constexpr int kSummonX = 4, kSummonY = 8;
constexpr int kRefusedX = 8, kRefusedY = 3;

// The player's monster groups whose monsters the card summoned, and their monsters.
int CountSummoned(CPlayer* player, int id, int* groups) {
    int monsters = 0;
    *groups = 0;
    for (CGroup* group : player->GetGroups()) {
        auto* first = dynamic_cast<CMonster*>(group->GetFirstMember());
        if (!group->IsMonsterGroup() || !first || first->GetCardId() != id) continue;
        ++*groups;
        for (CCreature* member : group->GetMembers()) {
            auto* monster = dynamic_cast<CMonster*>(member);
            if (monster && monster->GetCardId() == id && monster->IsAlive()) ++monsters;
        }
    }
    return monsters;
}

CardCase MakeSummonCase(const CSummonRow& row) {
    CardCase c("summon_" + std::to_string(row.id));
    c.Step("board", [row](CardDuel& d) {
        switch (row.square) {
            case SummonSquare::Forest:
            case SummonSquare::ForestUnlessExempt:
                d.Terrain(kSummonX, kSummonY, 1);
                break;
            case SummonSquare::Mountain:
            case SummonSquare::MountainOrVolcano:
                d.Terrain(kSummonX, kSummonY, 2);
                break;
            default:
                break;
        }
        d.Town(kSummonX, kSummonY - 1, Seat::First);
        d.Group(Seat::Second, kRefusedX, kRefusedY, {Warrior()});
    });
    c.Step("summon on an admitted and a refused square", [row](CardDuel& d) {
        CGroup* refused = d.GroupAt(kRefusedX, kRefusedY);
        d.Cast(Seat::First, row.id, kSummonX, kSummonY, -1, 4242);
        if (d.LocalSeat() == 1) d.Check(d.LastLocalCast() == 1, "the admitted cast is taken");
        d.Cast(Seat::Second, row.id, kRefusedX, kRefusedY, -1, 4242);
        d.EndTurn();
        int groups = 0;
        const int monsters = CountSummoned(d.Player(Seat::First), row.id, &groups);
        d.Check(groups == 1 && monsters == row.count, "one group with the row's monsters");
        int refusedGroups = 0;
        CountSummoned(d.Player(Seat::Second), row.id, &refusedGroups);
        d.Check(refusedGroups == 0 && d.GroupAt(kRefusedX, kRefusedY) == refused &&
                    MemberCount(d, kRefusedX, kRefusedY) == 1,
                "the refused square keeps its group and nothing was summoned");
    });
    c.Step("three more turns", [](CardDuel& d) { d.EndTurns(3); });
    return c;
}

[[maybe_unused]] const bool kRows = [] {
    for (const CSummonRow& row : SummonRows()) {
        RegisterCase("summon_" + std::to_string(row.id), [row] { return MakeSummonCase(row); });
    }
    return true;
}();

}  // namespace
}  // namespace card_harness

namespace card_harness {

// A Banshee summoned beside the second seat's warriors wails at the start of the battle that
// follows: one warrior dies before a strike, the same one on both computers.
CARD_CASE(summon_banshee_battle) {
    CardCase c("summon_banshee_battle");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::Second, 5, 8, {Warrior(1, 9, 3), Warrior(1, 9, 3), Warrior(1, 9, 3)});
    });
    c.Step("the Banshee is summoned beside them", [](CardDuel& d) {
        d.Cast(Seat::First, 71, 4, 8, -1, -90210);
        d.EndTurn();
        d.Check(MemberCount(d, 5, 8) == 3, "the warriors stand");
    });
    c.Step("the battle", [](CardDuel& d) {
        d.EndTurn();
        d.Check(MemberCount(d, 5, 8) == 2, "the wail killed a warrior");
    });
    c.Step("two more turns", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

}  // namespace card_harness
