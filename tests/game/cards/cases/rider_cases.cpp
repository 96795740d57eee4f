// The cards whose effects ride on their creature's group, taken out of play every way the
// kit knows. After the card's creature left, no copy of the effect is in force anywhere and
// the survivors' values are what they were before the card. A group merged away takes the
// effects along to every member of the group it joins; they leave at the creature's death
// after it. Cases "rider_<card>_<way>".
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "card_harness.h"
#include "game/rules/creature.h"
#include "game/rules/engine_effects.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "rider_cases.h"

namespace card_harness {
namespace {

constexpr int kEarnedLevelEffect = CAddLevel::kId;

struct Values {
    int hand, missile, armor, level, maxHitPoints;
    bool water, flight, mountains, swamp, desert, acceptsOpponent;
    bool operator==(const Values&) const = default;
};

Values Read(CCreature* c, CPlayer* opponent) {
    return {c->GetHandDamage(),     c->GetMissileDamage(),        c->GetArmor(),
            c->GetLevel(),          c->GetMaxHitPoints(),         c->CanCrossWater(),
            c->CanFly(),            c->CanCrossMountains(),       c->CanExitSwamp(),
            c->IsDesertImmune(),    c->AcceptsSpellsFrom(opponent)};
}

bool CarriesInForce(CCreature* creature, int id) {
    CSpellList::WalkGuard guard;
    for (CSpellList* n = creature->GetAttachedSpells(); n; n = n->GetNext()) {
        if (!n->IsMarked() && n->GetSpell() && n->GetSpell()->GetId() == id) return true;
    }
    return false;
}

// Members anywhere on the board that carry the effect in force.
int CarriersOnBoard(CardDuel& d, int id) {
    int count = 0;
    for (Seat seat : {Seat::Neutral, Seat::First, Seat::Second}) {
        for (CGroup* group : d.Player(seat)->GetGroups()) {
            for (CCreature* m : group->GetMembers()) count += CarriesInForce(m, id) ? 1 : 0;
        }
    }
    return count;
}

bool InGroup(CGroup* group, const CCreature* creature) {
    for (CCreature* m = group ? group->GetFirstMember() : nullptr; m; m = m->GetNext()) {
        if (m == creature) return true;
    }
    return false;
}

struct RiderRun {
    CCreature* cardCreature = nullptr;
    std::vector<std::pair<CCreature*, Values>> survivors;
};

CardCase MakeRiderCase(RiderCard card, Death way) {
    CardCase c("rider_" + std::to_string(card.id) + "_" + DeathWord(way));
    auto run = std::make_shared<RiderRun>();
    c.Step("board", [run, way](CardDuel& d) {
        *run = {};
        d.Group(Seat::First, 5, 6, {Warrior(2, 9, 1), Warrior(4, 30, 3), Warrior(4, 30, 3)});
        d.Spare(way, 5, 6, 0);
        run->cardCreature = d.Member(5, 6, 0);
        for (int i = 1; i < 3; ++i) {
            CCreature* m = d.Member(5, 6, i);
            run->survivors.emplace_back(m, Read(m, d.Player(Seat::Second)));
        }
    });
    c.Step("the card", [card](CardDuel& d) {
        d.Cast(Seat::First, card.id, 5, 6, 0);
        d.EndTurn();
        d.Check(CarriersOnBoard(d, card.effect) == 3, "every member carries the effect");
    });
    c.Step(std::string("the card's creature leaves: ") + DeathName(way), [card, way,
                                                                           run](CardDuel& d) {
        const CardDuel::Spot at = d.Kill(way, 5, 6, 0);
        const int x = at.x, y = at.y;
        if (way == Death::MergeAway) {
            // Still in play, in the group it merged into: the effect rides on all of it.
            CGroup* merged = d.GroupAt(x, y);
            if (!merged || !InGroup(merged, run->cardCreature)) return;
            d.Check(CarriersOnBoard(d, card.effect) == merged->CountMembers(),
                    "the effect rides on every member of the merged group");
            d.Kill(Death::CardDamage, x, y, merged->IndexOf(run->cardCreature));
        }
        d.Check(CarriersOnBoard(d, card.effect) == 0, "no copy of the effect is in force");
        for (const auto& [member, before] : run->survivors) {
            if (!InGroup(d.GroupAt(x, y), member)) {
                d.Check(false, "a survivor lives");
                continue;
            }
            // A survivor that struck the enemy down has earned a level.
            Values expected = before;
            if (CarriesInForce(member, kEarnedLevelEffect)) expected.level += 1;
            d.Check(Read(member, d.Player(Seat::Second)) == expected,
                    "a survivor's values are back");
        }
    });
    c.Step("two more turns", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const RiderCard& card : kRiderCards) {
        for (Death way : kEveryDeath) {
            if (!RiderCanDie(card, way)) continue;
            RegisterCase("rider_" + std::to_string(card.id) + "_" + DeathWord(way),
                         [card, way] { return MakeRiderCase(card, way); });
        }
    }
    return true;
}();

}  // namespace

std::string DeathWord(Death way) {
    std::string word = DeathName(way);
    if (word.rfind("the ", 0) == 0) word.erase(0, 4);
    for (char& ch : word) {
        if (ch == ' ') ch = '_';
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return word;
}

bool RiderCanDie(RiderCard card, Death way) {
    // Shaman's Walk's own effect lets its creature cross water and fly.
    return !(card.id == 187 && (way == Death::Drowning || way == Death::Void));
}

}  // namespace card_harness
