// Cases of the square and terrain cards, played through the turn resolution from both seats.
#include "square_cases.h"

#include <string>
#include <vector>

#include "card_harness.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/engine_effects.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"

namespace card_harness {
namespace {

bool TerrainIs(CardDuel& d, int cx, int cy, int type) {
    CSquare* square = d.At(cx, cy);
    return square && square->GetTerrainType() == type;
}

// An unmarked spell with the id on the host.
bool Holds(CSpellHost* host, int id) {
    CSpellList* attached = host ? host->GetAttachedSpells() : nullptr;
    return attached && attached->FindById(id);
}

int CountSquaresHolding(CardDuel& d, int id) {
    int count = 0;
    for (int cy = 0; cy < 12; ++cy) {
        for (int cx = 0; cx < 12; ++cx) count += Holds(d.At(cx, cy), id) ? 1 : 0;
    }
    return count;
}

// The ids of the spells in force on the host, in list order.
std::vector<int> SpellIds(CSpellHost* host) {
    std::vector<int> ids;
    for (CSpellList* n = host ? host->GetAttachedSpells() : nullptr; n; n = n->Next(true)) {
        if (CSpell* spell = n->GetSpell()) ids.push_back(spell->GetId());
    }
    return ids;
}

// Every member of the first group on the square crosses mountains.
void GiveMountainCrossing(CardDuel& d, int cx, int cy) {
    CGroup* group = d.GroupAt(cx, cy);
    if (!group) return;
    for (CCreature* member : group->GetMembers()) {
        auto* effect = new CEffect04(group->GetOwner());
        effect->SetTarget(member);
        if (!d.Dlg().CastHelperSpell(nullptr, effect, false, false, false, false)) {
            DiscardSpell(effect);
        }
    }
}

// The local cast of the last order, when the caster is local: 1 admitted, 0 refused.
void CheckLocalCast(CardDuel& d, Seat caster, int expected, const std::string& what) {
    if (static_cast<int>(caster) == d.LocalSeat()) d.Check(d.LastLocalCast() == expected, what);
}

// The first seat's group walks one square, when it stands where it should.
void Walk(CardDuel& d, int fromX, int fromY, int toX, int toY) {
    CGroup* group = d.GroupAt(fromX, fromY);
    if (group && group->GetOwner() == d.Player(Seat::First)) {
        d.Move(Seat::First, fromX, fromY, toX, toY);
    }
}

}  // namespace

// ---- The table: every card on an admitted and a refused square, then four turns ----

const std::vector<SquareTableRow>& SquareTableRows() {
    static const std::vector<SquareTableRow> rows = {
        {77, 6, 6, 6, 7},   {84, 7, 6, 9, 6},   {85, 7, 6, 6, 7},   {86, 5, 5, 9, 6},
        {87, 7, 6, 6, 7},   {89, 7, 6, 9, 6},   {90, 7, 4, 6, 6},   {91, 7, 6, 9, 6},
        {92, 7, 6, 9, 6},   {142, 7, 6, 6, 7},  {149, 5, 5, 9, 6},  {153, 7, 6, 9, 6},
        {170, 7, 6, 7, 4},  {175, 6, 6, 6, 7},  {188, 7, 6, 9, 6},  {189, 2, 6, 6, 6},
        {194, 7, 6, 6, 7},  {195, 7, 6, 9, 6},  {197, 7, 6, 9, 6},  {207, 5, 5, 6, 6},
        {208, 5, 5, 6, 6},  {220, 5, 5, 6, 6},  {346, 7, 6, 9, 6},  {684, 5, 5, 6, 7},
    };
    return rows;
}

CardCase MakeSquareTableCase(const SquareTableRow& row, Seat caster) {
    CardCase c("square_" + std::to_string(row.id));
    c.Step("board", [](CardDuel& d) {
        d.Castle(8, 9, Seat::First);
        d.Castle(3, 2, Seat::Second);
        d.Town(9, 6, Seat::Neutral);
        for (auto [cx, cy] : {std::pair{5, 5}, {6, 5}, {5, 6}}) d.Terrain(cx, cy, 1);
        d.Terrain(7, 4, 2);
        d.Terrain(2, 6, 3);
        d.Group(Seat::First, 6, 7, {Warrior(), Archer(), Warrior(3, 12, 2)});
        d.Group(Seat::Second, 4, 4, {Warrior(), Warrior()});
    });
    c.Step("the card on an admitted square", [row, caster](CardDuel& d) {
        const std::vector<int> before = SpellIds(d.At(row.cx, row.cy));
        d.Cast(caster, row.id, row.cx, row.cy, -1, 1000 + row.id);
        d.EndTurn();
        d.Check(SpellIds(d.At(row.cx, row.cy)) != before, "admitted: the square changed");
    });
    c.Step("the card on a refused square", [row, caster](CardDuel& d) {
        const std::vector<int> before = SpellIds(d.At(row.refusedX, row.refusedY));
        d.Cast(caster, row.id, row.refusedX, row.refusedY, -1, -7);
        d.EndTurn();
        d.Check(SpellIds(d.At(row.refusedX, row.refusedY)) == before,
                "refused: the square is unchanged");
    });
    c.Step("four turns, the first seat's group walking over the card", [](CardDuel& d) {
        Walk(d, 6, 7, 6, 6);
        d.EndTurn();
        Walk(d, 6, 6, 7, 6);
        d.EndTurn();
        Walk(d, 7, 6, 6, 6);
        d.EndTurn();
        d.EndTurn();
    });
    return c;
}

[[maybe_unused]] static const bool kSquareTableRegistered = [] {
    for (const SquareTableRow& row : SquareTableRows()) {
        const Seat caster = row.id % 2 ? Seat::Second : Seat::First;
        RegisterCase("square_" + std::to_string(row.id),
                     [row, caster] { return MakeSquareTableCase(row, caster); });
    }
    return true;
}();

// ---- Cards with turns of their own ----

// Haunted Forest covers the connected forest, group or not, and no water or structure; a
// forest made beside it is taken over after the next moves. Creatures in it lose a level.
CARD_CASE(forest_spread) {
    CardCase c("forest_spread");
    c.Step("board", [](CardDuel& d) {
        for (auto [cx, cy] : {std::pair{4, 5}, {5, 5}, {6, 5}, {5, 6}, {5, 4}, {6, 6}, {8, 5}}) {
            d.Terrain(cx, cy, 1);
        }
        d.Terrain(7, 5, 3);
        d.Terrain(6, 4, 1);
        d.Town(6, 4, Seat::Neutral);
        d.Group(Seat::First, 6, 6, {Warrior()});
    });
    c.Step("the second seat casts Haunted Forest", [](CardDuel& d) {
        const int level = d.Member(6, 6, 0)->GetLevel();
        d.Cast(Seat::Second, 207, 5, 5);
        d.EndTurn();
        d.Check(CountSquaresHolding(d, 207) == 6, "one copy on each connected forest square");
        d.Check(!Holds(d.At(8, 5), 207) && !Holds(d.At(7, 5), 207) && !Holds(d.At(6, 4), 207),
                "none across the water or on the town");
        d.Check(d.Member(6, 6, 0)->GetLevel() == level - 1, "the level is lower in the forest");
    });
    c.Step("Forestation on the water joins the far forest", [](CardDuel& d) {
        d.Cast(Seat::First, 89, 7, 5);
        d.EndTurn();
        d.Check(CountSquaresHolding(d, 207) == 8, "taken over after the moves");
    });
    c.Step("a Primeval Forest, and a second one refused", [](CardDuel& d) {
        d.Cast(Seat::First, 208, 4, 5);
        d.EndTurn();
        d.Check(CountSquaresHolding(d, 208) == 8, "the second card spreads alike");
        d.Cast(Seat::Second, 208, 5, 4);
        CheckLocalCast(d, Seat::Second, 0, "a forest that holds one refuses another");
        d.EndTurn();
    });
    return c;
}

// Wasteland beside a castle: the castle and its four parts keep their ground, a town
// refuses the desert, a group does not.
CARD_CASE(wasteland_castle) {
    CardCase c("wasteland_castle");
    c.Step("board", [](CardDuel& d) {
        d.Castle(8, 9, Seat::First);
        d.Castle(3, 2, Seat::Second);
        d.Town(6, 9, Seat::Neutral);
        d.Group(Seat::First, 6, 7, {Warrior()});
    });
    c.Step("the second seat casts Wasteland on (7, 8)", [](CardDuel& d) {
        d.Cast(Seat::Second, 346, 7, 8);
        d.EndTurn();
        for (auto [cx, cy] : {std::pair{7, 8}, {6, 7}, {6, 8}, {7, 7}, {8, 7}}) {
            d.Check(TerrainIs(d, cx, cy, kTerrainDesert), "desert");
        }
        for (auto [cx, cy] : {std::pair{8, 9}, {8, 8}, {7, 9}, {9, 9}, {8, 10}, {6, 9}}) {
            d.Check(TerrainIs(d, cx, cy, kTerrainPlain), "castle, parts and town unchanged");
        }
        d.Check(CountSquaresHolding(d, 346) == 0, "the card left play");
    });
    return c;
}

// Abatement takes the visible card and keeps the invisible plain ground; Nullify takes the
// mountain and its pass and leaves plain ground.
CARD_CASE(abatement_nullify) {
    CardCase c("abatement_nullify");
    c.Step("board", [](CardDuel& d) {
        d.Terrain(6, 6, 1);
        d.Terrain(7, 4, 2);
    });
    c.Step("Plains, Sanctuary and Mountain Pass", [](CardDuel& d) {
        d.Cast(Seat::First, 86, 6, 6);
        d.Cast(Seat::Second, 90, 7, 4);
        d.EndTurn();
        d.Cast(Seat::First, 194, 6, 6);
        d.EndTurn();
        d.Check(Holds(d.At(6, 6), 194) && Holds(d.At(7, 4), 90), "both cards in force");
    });
    c.Step("Abatement and Nullify", [](CardDuel& d) {
        d.Cast(Seat::Second, 684, 6, 6);
        d.Cast(Seat::First, 149, 7, 4);
        d.EndTurn();
        d.Check(!Holds(d.At(6, 6), 194), "Abatement took the Sanctuary");
        d.Check(Holds(d.At(6, 6), 2000000006), "and kept the invisible ground");
        d.Check(!Holds(d.At(7, 4), 90) && !Holds(d.At(7, 4), 2000000010), "Nullify took both");
        d.Check(TerrainIs(d, 7, 4, kTerrainPlain) && Holds(d.At(7, 4), 2000000006),
                "and left plain ground");
    });
    return c;
}

// A Volcano: a group that does not cross mountains is refused; one that does walks in and
// its recruits burn.
CARD_CASE(volcano) {
    CardCase c("volcano");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 6, 7, {Warrior(2, 9, 4), Warrior(2, 5, 0)});
        GiveMountainCrossing(d, 6, 7);
        d.Group(Seat::Second, 6, 5, {Warrior()});
    });
    c.Step("the second seat raises a volcano on (6, 6)", [](CardDuel& d) {
        d.Cast(Seat::Second, 92, 6, 6);
        d.EndTurn();
        d.Check(TerrainIs(d, 6, 6, kTerrainVolcano), "volcano");
    });
    c.Step("the second seat's group is refused", [](CardDuel& d) {
        d.Move(Seat::Second, 6, 5, 6, 6);
        d.EndTurn();
        d.Check(d.GroupAt(6, 6) == nullptr && d.GroupAt(6, 5) != nullptr, "refused");
        d.Move(Seat::Second, 6, 5, 6, 4);
        d.EndTurn();
    });
    c.Step("the first seat's group walks in", [](CardDuel& d) {
        d.Move(Seat::First, 6, 7, 6, 6);
        d.EndTurn();
        CGroup* group = d.GroupAt(6, 6);
        d.Check(group && group->GetOwner() == d.Player(Seat::First) && group->CountMembers() == 1,
                "the first seat's group is in, one member burnt to death");
        d.Check(d.Member(6, 6, 0) && d.Member(6, 6, 0)->GetRawValues().hitPoints == 4,
                "5 damage through armor 4");
    });
    return c;
}

// A battle with a group on the Sanctuary fights no round.
CARD_CASE(sanctuary) {
    CardCase c("sanctuary");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 6, 7, {Warrior()});
        d.Group(Seat::Second, 6, 5, {Warrior(6, 9, 0)});
    });
    c.Step("Sanctuary on (6, 6), the first seat's group walks onto it", [](CardDuel& d) {
        d.Cast(Seat::First, 194, 6, 6);
        d.EndTurn();
        d.Move(Seat::First, 6, 7, 6, 6);
        d.EndTurn();
    });
    c.Step("the second seat attacks", [](CardDuel& d) {
        d.Move(Seat::Second, 6, 5, 6, 6);
        d.EndTurn();
        CCreature* defender = d.Member(6, 6, 0);
        d.Check(defender && defender->GetRawValues().hitPoints == 9, "no blow was struck");
        d.Check(d.Member(6, 5, 0) && d.Member(6, 5, 0)->GetRawValues().hitPoints == 9,
                "nor taken");
    });
    return c;
}

// A Fountain of Youth entered twice: one level lower, full hit points.
CARD_CASE(fountain_of_youth) {
    CardCase c("fountain_of_youth");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 6, 7, {Warrior(2, 9, 1, 2), Warrior(2, 9, 1, 3)});
        d.Member(6, 7, 0)->SetHitPoints(2);
    });
    c.Step("the fountain, then in, out and in again", [](CardDuel& d) {
        d.Cast(Seat::Second, 175, 6, 6);
        d.EndTurn();
        d.Move(Seat::First, 6, 7, 6, 6);
        d.EndTurn();
        d.Member(6, 6, 1)->SetHitPoints(1);
        d.Move(Seat::First, 6, 6, 6, 5);
        d.EndTurn();
        d.Move(Seat::First, 6, 5, 6, 6);
        d.EndTurn();
        for (int i : {0, 1}) {
            CCreature* m = d.Member(6, 6, i);
            d.Check(m && m->GetLevel() == 1 + i, "one level younger, once");
            d.Check(m && m->GetRawValues().hitPoints == 9, "healed");
        }
    });
    return c;
}

// The Stone Circle refuses cards on its square and minion cards on the members that
// entered; a member dies on it and the group walks away; the duel then ends.
CARD_CASE(stone_circle) {
    CardCase c("stone_circle");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 6, 7, {Warrior(), Warrior(), Warrior()});
    });
    c.Step("the circle; a Sanctuary on it is refused", [](CardDuel& d) {
        d.Cast(Seat::First, 188, 6, 6);
        d.EndTurn();
        d.Cast(Seat::Second, 194, 6, 6);
        d.Move(Seat::First, 6, 7, 6, 6);
        d.EndTurn();
        d.Check(!Holds(d.At(6, 6), 194), "no Sanctuary");
        for (int i : {0, 1, 2}) d.Check(Holds(d.Member(6, 6, i), CEffect18::kId), "guarded");
    });
    c.Step("a member dies on the circle; the group walks away", [](CardDuel& d) {
        d.Member(6, 6, 1)->Update(false);
        d.Move(Seat::First, 6, 6, 6, 5);
        d.EndTurn();
        for (int i : {0, 1}) {
            d.Check(d.Member(6, 5, i) && !Holds(d.Member(6, 5, i), CEffect18::kId),
                    "no guard after leaving");
        }
    });
    c.Step("back on the circle at the duel's end", [](CardDuel& d) {
        d.Move(Seat::First, 6, 5, 6, 6);
        d.EndTurn();
        d.Member(6, 6, 0)->Update(false);
    });
    return c;
}

// A group beside the Mirage is drawn onto it before the moves; the Mirage and its lures
// then vanish.
CARD_CASE(mirage) {
    CardCase c("mirage");
    c.Step("board", [](CardDuel& d) { d.Group(Seat::First, 6, 7, {Warrior()}); });
    c.Step("the second seat's Mirage on (6, 6)", [](CardDuel& d) {
        d.Cast(Seat::Second, 170, 6, 6);
        d.EndTurn();
        d.Check(d.GroupAt(6, 6) != nullptr, "the group was drawn onto it");
        d.Check(CountSquaresHolding(d, 170) == 0 && CountSquaresHolding(d, 2000000031) == 0,
                "the Mirage and its lures are gone");
    });
    return c;
}

// Parted Sea: the owner's group crosses the water; the other side's group walks in and
// drowns, and the sea closes.
CARD_CASE(parted_sea) {
    CardCase c("parted_sea");
    c.Step("board", [](CardDuel& d) {
        d.Terrain(6, 6, 3);
        d.Group(Seat::First, 8, 7, {Warrior(), Warrior()});
        d.Group(Seat::Second, 4, 6, {Warrior()});
    });
    c.Step("the second seat parts the sea; its own group crosses", [](CardDuel& d) {
        d.Cast(Seat::Second, 189, 6, 6);
        d.Move(Seat::First, 8, 7, 7, 7);
        d.EndTurn();
        d.Check(Holds(d.At(6, 6), 189), "the sea is parted");
        d.Move(Seat::Second, 4, 6, 5, 6);
        d.EndTurn();
        d.Move(Seat::Second, 5, 6, 6, 6);
        d.EndTurn();
        d.Check(d.GroupAt(6, 6) != nullptr, "the owner's group stands in the sea");
        d.Move(Seat::Second, 6, 6, 5, 6);
        d.EndTurn();
        d.Move(Seat::Second, 5, 6, 4, 6);
        d.Move(Seat::First, 7, 7, 7, 6);
        d.EndTurn();
        d.Check(Holds(d.At(6, 6), 189), "the sea stays parted");
    });
    c.Step("the first seat's group walks in and drowns", [](CardDuel& d) {
        d.Move(Seat::First, 7, 6, 6, 6);
        d.EndTurn();
        d.Check(d.GroupAt(6, 6) == nullptr, "drowned on entry");
        d.Check(!Holds(d.At(6, 6), 189), "the sea closed");
    });
    return c;
}

}  // namespace card_harness
