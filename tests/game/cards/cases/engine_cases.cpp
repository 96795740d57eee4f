// Cases of the turn engine itself, played with the harness's own cards.
#include "card_harness.h"
#include "engine_cards.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/global_spells.h"
#include "game/rules/group.h"
#include "game/rules/square.h"

namespace card_harness {
namespace {

int Members(CardDuel& d, int cx, int cy) {
    CGroup* group = d.GroupAt(cx, cy);
    return group ? group->CountMembers() : 0;
}

}  // namespace

// One script of casts and moves, into a battle, onto terrain and with a dice card, played
// from both seats: the dumps must agree after every turn.
CARD_CASE(replay) {
    CardCase c("replay");
    c.cards = MakeEngineCard;
    c.Step("board", [](CardDuel& d) {
        d.Castle(8, 9, Seat::First);
        d.Castle(3, 2, Seat::Second);
        d.Town(6, 7, Seat::Neutral);
        d.Terrain(2, 5, 1);
        d.Terrain(7, 4, 4);
        d.Group(Seat::First, 5, 6, {Warrior(3, 9), Warrior(2, 8), Warrior(2, 8)});
        d.Group(Seat::Second, 5, 4, {Warrior(2, 9), Warrior(2, 9), Archer(2, 7)});
        d.Group(Seat::Second, 2, 4, {Warrior()});
        d.Group(Seat::First, 7, 6, {Warrior(), Archer()});
    });
    c.Step("turn 1: dice, blessing, moves into a battle and onto forest", [](CardDuel& d) {
        d.Cast(Seat::First, kTestDice, 5, 4, 0, 12345);
        d.Cast(Seat::Second, kTestBlessing, 5, 4);
        d.Move(Seat::First, 5, 6, 5, 5);
        d.Move(Seat::Second, 2, 4, 2, 5);
        d.Move(Seat::First, 7, 6, 7, 5);
        d.EndTurn();
        d.Check(d.Dlg().GetTurn() == 1, "one turn start");
        d.Check(d.GroupAt(2, 5) != nullptr, "the lone warrior stands on the forest");
        d.Check(Members(d, 5, 5) == 0 || Members(d, 5, 4) == 0 || d.GroupAt(5, 6) != nullptr,
                "the battle ended with a side gone, or no battle was fought");
    });
    c.Step("turn 2: bolts on whoever stands", [](CardDuel& d) {
        d.Cast(Seat::Second, kTestBolt, 5, 5, 0);
        d.Cast(Seat::First, kTestBolt, 5, 4, 0);
        d.Move(Seat::First, 7, 5, 7, 4);
        d.EndTurn();
    });
    c.Step("turns 3 to 5: a game-wide counter runs out", [](CardDuel& d) {
        d.CastGlobal(Seat::First, kTestCounter);
        d.EndTurn();
        d.Check(d.Dlg().GetGlobalSpells()->GetAttachedSpells() != nullptr,
                "the counter is in force");
        d.EndTurns(3);
        d.Check(d.Dlg().GetGlobalSpells()->GetAttachedSpells() == nullptr,
                "the counter left after its third turn start");
    });
    return c;
}

// A minion card whose target died earlier in the same resolution is refused on both seats.
CARD_CASE(dead_target) {
    CardCase c("dead_target");
    c.cards = MakeEngineCard;
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 5, {Warrior(2, 4, 0), Warrior(2, 9, 0)});
    });
    c.Step("bolt, then a mark on the dead", [](CardDuel& d) {
        d.Cast(Seat::Second, kTestBolt, 5, 5, 0);
        d.Cast(Seat::Second, kTestMark, 5, 5, 0);
        d.EndTurn();
        d.Check(Members(d, 5, 5) == 1, "the bolt killed the first member");
        CCreature* survivor = d.Member(5, 5, 0);
        d.Check(survivor && !survivor->GetAttachedSpells(), "the mark reached no one");
    });
    return c;
}

}  // namespace card_harness
