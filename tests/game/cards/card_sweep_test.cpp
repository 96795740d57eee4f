// The sweep: every card of the card list on a board with every terrain, towns, castles,
// warrior, archer and monster groups and enemies side by side. Each card is cast on three
// targets it takes and one it refuses, and four turns are played from both seats. After every
// step the board must hold no empty group, whole member links, no unmarked spell with a dead
// or missing target, and a second dump equal to the first; no GLITCH line may be logged and
// nothing may be left alive after the duel is released (the runner checks that and the
// dumps of both seats). The card list is split into ranges, one test each, so the sweep
// runs in parallel.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "card_harness.h"
#include "common/card_names.h"
#include "game/duel/duel_state.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/monster_group.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "glitch_log.h"

namespace card_harness {
namespace {

constexpr int kRanges = 8;

struct Target {
    int x, y;
};

// A neutral monster group that stays where it stands.
void Monsters(CardDuel& d, int cx, int cy, int count) {
    CSquare* square = d.At(cx, cy);
    CPlayer* neutral = d.Player(Seat::Neutral);
    auto* group = new CMonsterGroup(neutral, square, CMonsterGroupWords{}, 17);
    square->AddGroup(group);
    for (int i = 0; i < count; ++i) {
        auto* monster = new CMonster(neutral, group, 3, 0, 8, 1, 1, 1, 0, 1, "Troll", 60, 60);
        if (!group->AddMember(monster, -1)) delete monster;
    }
}

void RichBoard(CardDuel& d) {
    d.Castle(8, 9, Seat::First);
    d.Castle(3, 2, Seat::Second);
    d.Town(4, 7, Seat::First);
    d.Town(7, 6, Seat::Second);
    d.Town(9, 4, Seat::Neutral);
    for (int kind = 1; kind <= 6; ++kind) d.Terrain(kind - 1 + (kind > 5 ? 3 : 0), 5, kind);
    d.Group(Seat::First, 5, 6, {Archer(), Warrior(), Archer()});
    d.Group(Seat::Second, 5, 5, {Warrior(3, 12), Archer(), Warrior()});
    d.Group(Seat::First, 7, 7, {Warrior()});
    d.Group(Seat::Second, 7, 6, {Warrior(), Archer()});
    d.Group(Seat::First, 4, 7, {Archer()});
    d.Group(Seat::First, 3, 5, {Warrior(2, 9, 1, 2)});
    Monsters(d, 2, 7, 2);
    Monsters(d, 6, 3, 3);
    Monsters(d, 9, 7, 1);
}

// Three targets the card takes and one it refuses, by its target kind (square and
// structure cards get more, since which they take differs by card).
std::vector<Target> TargetsFor(int kind) {
    switch (kind) {
        case kTargetMonster:
        case kTargetMonsterGroup:
            return {{2, 7}, {6, 3}, {9, 7}, {5, 6}};
        case kTargetSquare:
            // Which squares a square card takes differs by card (a terrain, beside an own
            // town, a castle): one of each.
            return {{1, 5}, {2, 5}, {5, 7}, {0, 5}, {8, 9}};
        case kTargetTerrain:
            return {{0, 5}, {1, 5}, {2, 5}, {6, 7}};
        case kTargetStructure:
            return {{8, 9}, {4, 7}, {9, 4}, {3, 2}, {6, 7}};
        case kTargetRecruit:
        case kTargetRecruitGroup:
            return {{5, 6}, {5, 5}, {7, 6}, {2, 7}};
        case kTargetMinion:
            // Every creature is a minion: the fourth is one more creature, not refused.
            return {{5, 6}, {5, 5}, {2, 7}, {7, 6}};
        default:
            return {{5, 6}, {5, 5}, {2, 7}, {6, 8}};
    }
}

// The board's invariants, checked after every step.
void CheckBoard(CardDuel& d) {
    d.Dlg().GetGrid()->ForEachCanonical(
        [&d](CSquare* square, int cx, int cy) {
            const std::string at = " on (" + std::to_string(cx) + "," + std::to_string(cy) + ")";
            for (CGroup* group : square->GetGroups()) {
                const std::vector<CCreature*> members = group->GetMembers();
                d.Check(!members.empty(), "an empty group" + at);
                d.Check(group->GetSquare() == square, "a group that names another square" + at);
                for (CCreature* member : members) {
                    d.Check(member->GetGroup() == group, "a member of another group" + at);
                    for (CSpellList* node = member->GetAttachedSpells(); node;
                         node = node->Next(true)) {
                        if (node->IsMarked()) continue;
                        CSpell* spell = node->GetSpell();
                        if (!spell) continue;
                        CCreature* target = spell->GetTarget();
                        d.Check(target && target->IsAlive(),
                                "spell " + std::to_string(spell->GetId()) +
                                    " with a dead or missing target" + at);
                    }
                }
            }
        },
        false);
    // An effect riding on a card is in force only while the card is, on a live creature.
    d.Dlg().GetGrid()->ForEachCanonical(
        [&d](CSquare* square, int, int) {
            for (CGroup* group : square->GetGroups()) {
                for (CCreature* member : group->GetMembers()) {
                    for (CSpellList* node = member->GetAttachedSpells(); node;
                         node = node->Next(true)) {
                        auto* rider = dynamic_cast<CAttachedSpell*>(node->GetSpell());
                        if (!rider || node->IsMarked()) continue;
                        CSpell* card = rider->GetCarrier();
                        CCreature* carrierCreature = card ? card->GetTarget() : nullptr;
                        d.Check(card && (!IsCreatureTargetKind(card->GetTargetKind()) ||
                                         (carrierCreature && carrierCreature->IsAlive())),
                                "effect " + std::to_string(rider->GetId()) +
                                    " outlives its card");
                    }
                }
            }
        },
        false);
    // A minion card in force in a player's list is on a live creature.
    for (Seat seat : {Seat::Neutral, Seat::First, Seat::Second}) {
        for (CSpellList* node = d.Player(seat)->GetActiveSpells(); node; node = node->Next(true)) {
            CSpell* spell = node->IsMarked() ? nullptr : node->GetSpell();
            if (!spell || !IsMinionTargetKind(spell->GetTargetKind())) continue;
            CCreature* target = spell->GetTarget();
            d.Check(target && target->IsAlive(),
                    "active spell " + std::to_string(spell->GetId()) +
                        " with a dead or missing target");
        }
    }
    const std::string first = DumpDuelState(d.Dlg());
    d.Check(first == DumpDuelState(d.Dlg()), "a second dump differs from the first");
}

// Two turns played on, the board checked after each.
void TwoMoreTurns(CardCase& c) {
    for (int turn = 0; turn < 2; ++turn) {
        c.Step("one more turn", [](CardDuel& d) {
            d.EndTurn();
            CheckBoard(d);
        });
    }
}

CardCase SweepCase(const CCardListEntry& card) {
    const int id = card.id;
    const int kind = card.targetKind;
    CardCase c("sweep " + std::to_string(id) + " " + card.name);
    c.Step("board", [](CardDuel& d) {
        RichBoard(d);
        CheckBoard(d);
    });
    c.Step("three taken, one refused", [id, kind](CardDuel& d) {
        const bool minion = IsMinionTargetKind(kind);
        // Cast times at the ends of their range seed the cards' dice too.
        const int castTimes[] = {1000 + id, INT_MAX, INT_MIN, 0, -1};
        int castTime = castTimes[0];
        int taken = 0;
        int n = 0;
        for (const Target& t : TargetsFor(kind)) {
            castTime = castTimes[n++];
            if (kind == kTargetGlobal) {
                d.CastGlobal(Seat::First, id, castTime);
            } else {
                d.Check(d.At(t.x, t.y) && d.At(t.x, t.y)->IsOnBoard(), "a target on the board");
                d.Cast(Seat::First, id, t.x, t.y, minion ? 0 : -1, castTime);
            }
            if (d.LastLocalCast() == 1) ++taken;
        }
        if (d.LocalSeat() == 1) d.Check(taken > 0, "no target taken");
        // The other seat casts it too in the same turn, on the second target (its own group
        // for the group and minion cards).
        const Target other = TargetsFor(kind)[1];
        if (kind == kTargetGlobal) {
            d.CastGlobal(Seat::Second, id, castTime);
        } else {
            d.Cast(Seat::Second, id, other.x, other.y, minion ? 0 : -1, castTime);
        }
        d.EndTurn();
        CheckBoard(d);
    });
    c.Step("walk and fight", [](CardDuel& d) {
        if (CGroup* g = d.GroupAt(5, 6); g && g->GetOwner() == d.Player(Seat::First)) {
            d.Move(Seat::First, 5, 6, 5, 5);
        }
        if (CGroup* g = d.GroupAt(7, 6); g && g->GetOwner() == d.Player(Seat::Second)) {
            d.Move(Seat::Second, 7, 6, 7, 7);
        }
        d.EndTurn();
        CheckBoard(d);
    });
    TwoMoreTurns(c);
    return c;
}

// The cards that stay on a creature, cast on two members of a group (a warrior and an
// archer), the warrior then taken out of play one way of the kit's; the monster cards on a
// monster group. The warrior leaves and the others live, or what the card's row of kFates
// says happens instead. Two turns are played on; the board's invariants hold after every step.
bool AimsAtCreatures(int kind) { return IsCreatureTargetKind(kind); }
bool AimsAtMonstersOnly(int kind) { return kind == kTargetMonster || kind == kTargetMonsterGroup; }

// Where a card changes what a way of leaving play does to the member it is on (the first of
// the two it is cast on). Without a row the member leaves and the others live, and the
// harness checks both.
enum class Fate {
    Leaves,
    Stays,      // the member is still in play after the way
    GoneFirst,  // the card itself took the member off its square before any way was tried
    Unchecked,  // the card changes the group at every turn start: the run's general checks only
};
constexpr unsigned Ways(std::initializer_list<Death> ways) {
    unsigned mask = 0;
    for (Death way : ways) mask |= 1u << static_cast<int>(way);
    return mask;
}
constexpr unsigned kEveryWay = ~0u;
struct FateRow {
    int card;
    unsigned ways;
    Fate fate;
    const char* why;
};
constexpr unsigned kSpells = Ways({Death::CardDamage, Death::Disintegration});
constexpr unsigned kDeaths = Ways({Death::Battle, Death::CardDamage, Death::Disintegration});
constexpr unsigned kBattle = Ways({Death::Battle});
constexpr unsigned kWater = Ways({Death::Drowning});
constexpr unsigned kMoves = Ways({Death::Void, Death::MergeAway});
constexpr unsigned kMerge = Ways({Death::MergeAway});
constexpr FateRow kFates[] = {
    {4, kSpells, Fate::Stays, "no further minion spell can be cast on it"},
    {120, kSpells, Fate::Stays, "no further minion spell can be cast on it"},
    {160, kSpells, Fate::Stays, "no further minion spell can be cast on it"},
    {137, kDeaths, Fate::Stays, "the copy on the second member raises it"},
    {167, kDeaths, Fate::Stays, "its first death returns it to full hit points"},
    {22, kBattle, Fate::Stays, "the attacker dies as the battle opens"},
    {27, kBattle, Fate::Stays, "the fighters that fill the empty places kill the attacker first"},
    {30, kBattle, Fate::Stays, "the group's archers kill the attacker in the opening volley"},
    {50, kBattle, Fate::Stays, "the group's archers kill the attacker in the opening volley"},
    {51, kBattle, Fate::Stays, "the group's archers kill the attacker in the opening volley"},
    {135, kBattle, Fate::Stays, "the group's archers kill the attacker in the opening volley"},
    {114, kBattle, Fate::Stays, "the battle's opening kills the other members and the attacker instead"},
    {123, kBattle, Fate::Stays, "the attacker's missile does it no harm"},
    {124, kBattle, Fate::Stays, "the attacker's missile does it no harm"},
    {131, kBattle, Fate::Stays, "the attacker's missile does it no harm"},
    {707, kBattle, Fate::Stays, "the attacker's missile does it no harm"},
    {708, kBattle, Fate::Stays, "the attacker's missile does it no harm"},
    {43, kWater, Fate::Stays, "the group crosses water"},
    {83, kWater, Fate::Stays, "the group crosses water"},
    {353, kWater, Fate::Stays, "the group crosses water"},
    {706, kWater, Fate::Stays, "the nation it turned into crosses water"},
    {131, kWater | Ways({Death::Void}), Fate::Stays, "the group crosses water and the Void"},
    {187, kWater | Ways({Death::Void}), Fate::Stays, "the group crosses water and the Void"},
    {371, kWater | Ways({Death::Void}), Fate::Stays, "the group crosses water and the Void"},
    {33, kMoves, Fate::Stays, "the group cannot move"},
    {34, kMoves, Fate::Stays, "the group cannot move"},
    {688, kMoves, Fate::Stays, "the group cannot move"},
    {686, kMerge, Fate::Stays, "the group cannot move in the turn of the merge"},
    {57, kMoves, Fate::Stays, "the group turns neutral and takes no orders"},
    {118, kMoves, Fate::Stays, "the neutral monsters take no orders"},
    {697, kMoves, Fate::Stays, "the neutral monsters take no orders"},
    {126, kMerge, Fate::Stays, "the monsters, now the caster's, do not merge with recruits"},
    {155, kMerge, Fate::Stays, "the possessed group shares its square with no other"},
    {158, kMerge, Fate::Stays, "the group flies one square past the waiting one"},
    {20, kEveryWay, Fate::GoneFirst, "a town takes the monsters' square"},
    {54, kEveryWay, Fate::GoneFirst, "the group is thrown to other squares"},
    {55, kEveryWay, Fate::GoneFirst, "the group walks to a random neighbour"},
    {56, kEveryWay, Fate::GoneFirst, "the group runs off"},
    {104, kEveryWay, Fate::GoneFirst, "the members without a visible spell die"},
    {301, kEveryWay, Fate::GoneFirst, "the members leave the board for a town"},
    {314, kEveryWay, Fate::GoneFirst, "the recruits turn into wolves"},
    {342, kEveryWay, Fate::GoneFirst, "the group leaves the board for four turns"},
    {690, kEveryWay, Fate::GoneFirst, "the monsters die"},
    // A cyclops joins at the turn start the way takes, in the place (and often the very
    // memory) of the member that left: neither the count nor the member's address tells.
    {141, kEveryWay, Fate::Unchecked, "a cyclops joins every second turn"},
};
const FateRow* FateOf(int card, Death way) {
    for (const FateRow& row : kFates) {
        if (row.card == card && (row.ways & (1u << static_cast<int>(way)))) return &row;
    }
    return nullptr;
}

bool InGroupAt(CardDuel& d, int cx, int cy, const CCreature* creature) {
    CGroup* group = d.GroupAt(cx, cy);
    for (CCreature* m = group ? group->GetFirstMember() : nullptr; m; m = m->GetNext()) {
        if (m == creature) return true;
    }
    return false;
}

// Whether the creature is a member of a group anywhere on the board.
bool OnTheBoard(CardDuel& d, const CCreature* creature) {
    for (int cy = 0; cy < CSquareGrid::kSize; ++cy) {
        for (int cx = 0; cx < CSquareGrid::kSize; ++cx) {
            if (InGroupAt(d, cx, cy, creature)) return true;
        }
    }
    return false;
}

// What the death sweep's runs did, for its report line.
struct DeathSweepFigures {
    int runs = 0;
    int taken = 0;  // local casts the rules took
    int gone[std::size(kEveryDeath)] = {};  // runs whose first member left (or merged away)
};
DeathSweepFigures& Figures() {
    static DeathSweepFigures figures;
    return figures;
}

CardCase DeathSweepCase(const CCardListEntry& card, Death way) {
    const int id = card.id;
    const bool monsters = AimsAtMonstersOnly(card.targetKind);
    const int cx = monsters ? 2 : 5;
    const int cy = monsters ? 7 : 6;
    CardCase c("death sweep " + std::to_string(id) + " " + card.name + ", " + DeathName(way));
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(2, 9, 1), Archer(3, 7, 0), Warrior(4, 30, 3)});
        d.Group(Seat::Second, 5, 3, {Warrior(2, 9, 1), Archer()});
        Monsters(d, 2, 7, 3);
        CheckBoard(d);
    });
    c.Step("cast on two members", [id, cx, cy](CardDuel& d) {
        d.Cast(Seat::First, id, cx, cy, 0, 1000 + id);
        Figures().taken += d.LastLocalCast() == 1 ? 1 : 0;
        d.Cast(Seat::First, id, cx, cy, 1, 2000 + id);
        Figures().taken += d.LastLocalCast() == 1 ? 1 : 0;
        d.EndTurn();
        CheckBoard(d);
    });
    const FateRow* row = FateOf(id, way);
    const Fate fate = row ? row->fate : Fate::Leaves;
    const std::string why = row ? row->why : "";
    c.Step(std::string("the first member leaves: ") + DeathName(way), [way, cx, cy, fate, why](CardDuel& d) {
        ++Figures().runs;
        CCreature* first = d.Member(cx, cy, 0);
        if (fate == Fate::GoneFirst) {
            d.Check(!first, "the card took the member off its square before: " + why);
            return;
        }
        d.Check(first, "the member is there before the way");
        if (!first) return;
        // The harness checks that the member left and the others live.
        const CardDuel::Spot at = d.Kill(way, cx, cy, 0, fate == Fate::Leaves);
        const bool stays = InGroupAt(d, at.x, at.y, first);
        const bool moved = at.x != cx || at.y != cy;
        if (way == Death::MergeAway ? stays && moved : !stays) {
            ++Figures().gone[static_cast<std::size_t>(way)];
        }
        if (fate == Fate::Stays) {
            d.Check(OnTheBoard(d, first), "the member stays in play: " + why);
        }
        CheckBoard(d);
    });
    TwoMoreTurns(c);
    return c;
}

class CardSweep : public ::testing::TestWithParam<int> {};

TEST_P(CardSweep, EveryCardOfTheRange) {
    const std::span<const CCardListEntry> list = GetCardList();
    const std::size_t per = (list.size() + kRanges - 1) / kRanges;
    const std::size_t from = per * static_cast<std::size_t>(GetParam());
    for (std::size_t i = from; i < list.size() && i < from + per; ++i) {
        const CCardListEntry& card = list[i];
        SCOPED_TRACE(std::to_string(card.id) + " " + card.name);
        cards_test::GlitchLog log("sweep_" + std::to_string(card.id));
        const CaseReport report = RunBothSeats(SweepCase(card));
        EXPECT_TRUE(report.ok()) << report.Text();
        const std::vector<std::string> glitches = log.Glitches();
        EXPECT_TRUE(glitches.empty()) << glitches.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Range, CardSweep, ::testing::Range(0, kRanges));

// Every card that stays on a creature, by every way of leaving play of the kit.
class CardDeathSweep : public ::testing::TestWithParam<int> {};

TEST_P(CardDeathSweep, EveryCreatureCardOfTheRangeByEveryWay) {
    std::vector<const CCardListEntry*> cards;
    for (const CCardListEntry& card : GetCardList()) {
        if (AimsAtCreatures(card.targetKind)) cards.push_back(&card);
    }
    const std::size_t per = (cards.size() + kRanges - 1) / kRanges;
    const std::size_t from = per * static_cast<std::size_t>(GetParam());
    for (std::size_t i = from; i < cards.size() && i < from + per; ++i) {
        const CCardListEntry& card = *cards[i];
        for (Death way : kEveryDeath) {
            SCOPED_TRACE(std::to_string(card.id) + " " + card.name + ", " + DeathName(way));
            cards_test::GlitchLog log("death_sweep_" + std::to_string(card.id));
            const CaseReport report = RunBothSeats(DeathSweepCase(card, way));
            EXPECT_TRUE(report.ok()) << report.Text();
            const std::vector<std::string> glitches = log.Glitches();
            EXPECT_TRUE(glitches.empty()) << glitches.front();
        }
    }
    const DeathSweepFigures& f = Figures();
    std::string line = "death sweep so far: " + std::to_string(f.runs) + " seat runs, " +
                       std::to_string(f.taken) + " casts taken; the member went by";
    for (Death way : kEveryDeath) {
        line += std::string(" ") + DeathName(way) + " " +
                std::to_string(f.gone[static_cast<std::size_t>(way)]);
    }
    std::printf("%s\n", line.c_str());
}

INSTANTIATE_TEST_SUITE_P(Range, CardDeathSweep, ::testing::Range(0, kRanges));

}  // namespace
}  // namespace card_harness
