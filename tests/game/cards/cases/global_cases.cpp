// Cases of the global cards, played through the turn resolution from both seats.
#include "card_harness.h"
#include "common/card_data.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/board_types.h"
#include "game/rules/global_spells.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"

namespace card_harness {
namespace {

bool Terrain(CardDuel& d, int cx, int cy, int type) {
    CSquare* square = d.At(cx, cy);
    return square && square->GetTerrainType() == type;
}

bool NothingGameWide(CardDuel& d) {
    return d.Dlg().GetGlobalSpells()->GetAttachedSpells() == nullptr;
}

int Pool(CardDuel& d, Seat seat, int powerBit) { return d.Player(seat)->GetPool().GetPower(powerBit); }

}  // namespace

// A burst pays its owner once at the next turn start, a steady card at every one, and Pact
// of Mystery pays each seat the deaths of the turn.
CARD_CASE(income) {
    CardCase c("income");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(2, 1, 0)});
        d.Group(Seat::Second, 5, 5, {Warrior(6, 9, 0), Warrior(6, 9, 0)});
    });
    c.Step("bursts, a steady card and the pact; a battle kills the first seat's warrior",
           [](CardDuel& d) {
               // The local seat pays for its cards as it casts them.
               d.CastGlobal(Seat::First, 338);
               d.CastGlobal(Seat::Second, 286);
               d.CastGlobal(Seat::Second, 224);
               const int order = Pool(d, Seat::First, MANA_ORDER);
               const int world = Pool(d, Seat::Second, MANA_WORLD);
               const int mystery = Pool(d, Seat::First, MANA_MYSTERY);
               d.Move(Seat::Second, 5, 5, 5, 6);
               d.EndTurn();
               d.Check(Pool(d, Seat::First, MANA_ORDER) == order + 2, "the burst paid 2 Order");
               d.Check(Pool(d, Seat::Second, MANA_WORLD) == world + 1, "the aura paid 1 World");
               d.Check(Pool(d, Seat::First, MANA_MYSTERY) == mystery + 1,
                       "the pact paid the first seat its loss");
           });
    c.Step("the next turn start: only the aura pays", [](CardDuel& d) {
        const int order = Pool(d, Seat::First, MANA_ORDER);
        const int world = Pool(d, Seat::Second, MANA_WORLD);
        const int mystery = Pool(d, Seat::First, MANA_MYSTERY);
        d.EndTurn();
        d.Check(Pool(d, Seat::First, MANA_ORDER) == order, "the burst is gone");
        d.Check(Pool(d, Seat::Second, MANA_WORLD) == world + 1, "the aura paid again");
        d.Check(Pool(d, Seat::First, MANA_MYSTERY) == mystery, "the pact is gone");
    });
    return c;
}

// Every recruit on the board dies, whoever owns it, in canonical order.
CARD_CASE(apocalypse) {
    CardCase c("apocalypse");
    c.Step("board", [](CardDuel& d) {
        d.Castle(8, 9, Seat::First);
        d.Castle(3, 2, Seat::Second);
        d.Group(Seat::First, 5, 6, {Warrior(3, 9), Warrior(2, 8), Archer()});
        d.Group(Seat::Second, 5, 4, {Warrior(), Archer(), Archer()});
        d.Group(Seat::Second, 2, 7, {Warrior()});
        d.Group(Seat::Neutral, 7, 3, {Warrior(), Warrior()});
    });
    c.Step("the second seat casts Apocalypse", [](CardDuel& d) {
        d.CastGlobal(Seat::Second, 333);
        d.EndTurn();
        for (auto [cx, cy] : {std::pair{5, 6}, {5, 4}, {2, 7}, {7, 3}}) {
            d.Check(d.GroupAt(cx, cy) == nullptr, "no recruit is left");
        }
        d.Check(!NothingGameWide(d), "the card stays in force");
    });
    return c;
}

// Water freezes at every turn start while Ice Age is in force.
CARD_CASE(ice_age) {
    CardCase c("ice_age");
    c.Step("board", [](CardDuel& d) {
        d.Terrain(3, 3, 3);
        d.Terrain(5, 3, 3);
        d.Terrain(2, 7, 3);
    });
    c.Step("the second seat casts Ice Age", [](CardDuel& d) {
        d.CastGlobal(Seat::Second, 198);
        d.EndTurn();
        for (auto [cx, cy] : {std::pair{3, 3}, {5, 3}, {2, 7}}) {
            d.Check(Terrain(d, cx, cy, kTerrainIce), "the water froze");
        }
    });
    return c;
}

// Deluge floods the dry shore until the second turn start.
CARD_CASE(deluge) {
    CardCase c("deluge");
    c.Step("board", [](CardDuel& d) {
        d.Terrain(4, 4, 3);
        d.Terrain(6, 4, 3);
        d.Group(Seat::First, 5, 6, {Warrior()});
    });
    c.Step("the second seat casts Deluge", [](CardDuel& d) {
        d.CastGlobal(Seat::Second, 9);
        d.EndTurn();
        for (auto [cx, cy] : {std::pair{4, 5}, {4, 3}, {3, 4}, {5, 4}, {6, 5}, {6, 3}, {7, 4}}) {
            d.Check(Terrain(d, cx, cy, kTerrainWater), "the shore is flooded");
        }
    });
    c.Step("the flood recedes at the second turn start", [](CardDuel& d) {
        d.EndTurn();
        for (auto [cx, cy] : {std::pair{4, 5}, {4, 3}, {3, 4}, {5, 4}, {6, 5}, {6, 3}, {7, 4}}) {
            d.Check(Terrain(d, cx, cy, kTerrainPlain), "the shore is dry again");
        }
        d.Check(Terrain(d, 4, 4, kTerrainWater) && Terrain(d, 6, 4, kTerrainWater),
                "the first water stays");
        d.Check(NothingGameWide(d), "the card left play");
    });
    return c;
}

// While Intercession is in force no card may be aimed; it ends at the second turn start.
CARD_CASE(intercession) {
    CardCase c("intercession");
    c.Step("board", [](CardDuel& d) { d.Group(Seat::Second, 5, 4, {Warrior()}); });
    c.Step("the first seat casts Intercession", [](CardDuel& d) {
        d.CastGlobal(Seat::First, 359);
        d.EndTurn();
        d.Check(!NothingGameWide(d), "in force after the first turn start");
    });
    c.Step("a global card of the second seat is refused", [](CardDuel& d) {
        d.CastGlobal(Seat::Second, 305);
        d.EndTurn();
        d.Check(NothingGameWide(d), "neither card is in force");
    });
    return c;
}

}  // namespace card_harness
