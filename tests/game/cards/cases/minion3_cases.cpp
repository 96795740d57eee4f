// Cases of the minion cards 167..713: each card cast by the first seat on a target it takes
// and on one it refuses, played over four turns; and the scenarios of the cards that act
// when their creature dies or draw on their own dice.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "card_harness.h"
#include "common/random.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"

namespace card_harness {
namespace {

// The board of every row (canonical squares, far enough apart that nobody fights).
constexpr int kOwnX = 5, kOwnY = 6;        // first seat: warrior, warrior, archer
constexpr int kForestX = 8, kForestY = 3;  // second seat's warrior in a forest
constexpr int kMonsterX = 2, kMonsterY = 7;

enum class Aim { OwnWarrior, OwnArcher, ForestEnemy, Monster };

struct Place {
    int cx, cy, member;
};
Place PlaceOf(Aim aim) {
    switch (aim) {
        case Aim::OwnWarrior:
            return {kOwnX, kOwnY, 0};
        case Aim::OwnArcher:
            return {kOwnX, kOwnY, 2};
        case Aim::ForestEnemy:
            return {kForestX, kForestY, 0};
        case Aim::Monster:
            return {kMonsterX, kMonsterY, 0};
    }
    return {kOwnX, kOwnY, 0};
}

bool Holds(CCreature* creature, int id) {
    CSpellList* attached = creature ? creature->GetAttachedSpells() : nullptr;
    return attached && attached->FindById(id) != nullptr;
}

constexpr int kCarapace = 293;
constexpr int kJaguarsBlood = 294;
// The visible minion spell both targets carry before the row's card comes (one that is not
// the row's card, so that the row's card is not refused for it).
int PriorCard(int id) { return id == kCarapace ? kJaguarsBlood : kCarapace; }
constexpr int kChaosCards[] = {79, 6, 115, 82, 100, 712, 96, 132, 297, 97, 117, 707, 11};

CGroup* MonsterGroup(CardDuel& d, int cx, int cy) {
    CSquare* square = d.At(cx, cy);
    CPlayer* owner = d.Player(Seat::Neutral);
    auto* group = new CGroup(owner, square, 1);
    square->AddGroup(group);
    auto* monster = new CMonster(owner, group, 3, 0, 12, 1, 1, 2, 0, 8, "Ghoul", 60, 60);
    if (!group->AddMember(monster, -1)) {
        delete monster;
        d.Check(false, "the monster joins its group");
    }
    return group;
}

// What a row's card did to its target: `landed` after the admitted cast, and the refused
// target is left as it was.
enum class Effect {
    Holds,      // the card lies on the creature
    Dispels,    // the creature's prior card is gone
    Heals,      // hit points back to the maximum, the prior card gone
    Nation,     // the nation changed
    ChaosCard,  // one of Chaos Feature's cards lies on the creature
};

struct Row {
    int id;
    const char* name;
    Aim admitted;
    Aim refused;
    Effect effect = Effect::Holds;
};

const Row kRows[] = {
    {167, "reanimate", Aim::OwnWarrior, Aim::ForestEnemy},
    {171, "demons_tongue", Aim::OwnWarrior, Aim::OwnArcher},
    {187, "shamans_walk", Aim::OwnWarrior, Aim::Monster},
    {190, "prophet", Aim::OwnWarrior, Aim::Monster},
    {213, "redeemers_sword", Aim::OwnWarrior, Aim::OwnArcher},
    {214, "leadership", Aim::OwnWarrior, Aim::Monster},
    {222, "berserker_blade", Aim::OwnWarrior, Aim::OwnArcher},
    {293, "carapace", Aim::OwnWarrior, Aim::ForestEnemy},
    {294, "jaguars_blood", Aim::OwnWarrior, Aim::ForestEnemy},
    {295, "shell_of_gold", Aim::OwnWarrior, Aim::ForestEnemy, Effect::Dispels},
    {296, "true_aim", Aim::OwnArcher, Aim::OwnWarrior},
    {297, "pantogars_curse", Aim::OwnWarrior, Aim::OwnArcher},
    {300, "heros_legacy", Aim::OwnWarrior, Aim::Monster},
    {692, "winnowing_sigil", Aim::OwnWarrior, Aim::ForestEnemy, Effect::Dispels},
    {694, "power", Aim::OwnWarrior, Aim::OwnArcher},
    {697, "hypnotic_trance", Aim::Monster, Aim::OwnWarrior},
    {701, "venomd_blade", Aim::OwnWarrior, Aim::OwnArcher},
    {702, "second_chance", Aim::OwnWarrior, Aim::Monster, Effect::Heals},
    {706, "forbidden_ichor", Aim::OwnWarrior, Aim::Monster, Effect::Nation},
    {707, "unholy_aura", Aim::OwnWarrior, Aim::ForestEnemy},
    {708, "fairie_knight", Aim::OwnWarrior, Aim::Monster},
    {710, "chaos_feature", Aim::OwnWarrior, Aim::ForestEnemy, Effect::ChaosCard},
    {712, "spectres_curse", Aim::OwnWarrior, Aim::ForestEnemy},
    {713, "pacifism", Aim::OwnWarrior, Aim::Monster},
};

struct Snapshot {
    int nation = 0;
    int hitPoints = 0;
    bool carapace = false;  // the prior card
    bool card = false;
    bool chaos = false;
};

Snapshot Take(CCreature* creature, int id) {
    Snapshot s;
    if (!creature) return s;
    s.nation = creature->GetNation();
    s.hitPoints = creature->GetRawValues().hitPoints;
    s.carapace = Holds(creature, PriorCard(id));
    s.card = Holds(creature, id);
    s.chaos = std::any_of(std::begin(kChaosCards), std::end(kChaosCards),
                          [creature](int chaos) { return Holds(creature, chaos); });
    return s;
}

bool Landed(const Row& row, const Snapshot& before, const Snapshot& after, int maxHitPoints) {
    switch (row.effect) {
        case Effect::Holds:
            return after.card;
        case Effect::Dispels:
            return before.carapace && !after.carapace;
        case Effect::Heals:
            return before.carapace && !after.carapace && after.hitPoints == maxHitPoints;
        case Effect::Nation:
            return after.nation != before.nation;
        case Effect::ChaosCard:
            return after.chaos;
    }
    return false;
}

bool Unchanged(const Snapshot& before, const Snapshot& after) {
    return after.nation == before.nation && after.hitPoints == before.hitPoints &&
           after.carapace == before.carapace && !after.card && after.chaos == before.chaos;
}

CardCase RowCase(const Row& row) {
    CardCase c(std::string("minion3_") + row.name);
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, kOwnX, kOwnY, {Warrior(), Warrior(), Archer()});
        d.Terrain(kForestX, kForestY, 1);
        d.Group(Seat::Second, kForestX, kForestY, {Warrior()});
        MonsterGroup(d, kMonsterX, kMonsterY);
    });
    c.Step("both targets carry a visible card; the own warrior is hurt", [row](CardDuel& d) {
        d.Cast(Seat::First, PriorCard(row.id), kOwnX, kOwnY, 0);
        d.Cast(Seat::Second, PriorCard(row.id), kForestX, kForestY, 0);
        d.EndTurn();
        if (CCreature* warrior = d.Member(kOwnX, kOwnY, 0)) warrior->SetHitPoints(6);
    });
    c.Step("cast on the target it takes", [row](CardDuel& d) {
        const Place at = PlaceOf(row.admitted);
        CCreature* target = d.Member(at.cx, at.cy, at.member);
        const Snapshot before = Take(target, row.id);
        d.Cast(Seat::First, row.id, at.cx, at.cy, at.member, 20261214);
        d.EndTurn();
        target = d.Member(at.cx, at.cy, at.member);
        d.Check(target != nullptr, "the target lives");
        const int max = target ? target->GetMaxHitPoints() : -1;
        d.Check(Landed(row, before, Take(target, row.id), max), "the card took effect");
    });
    c.Step("cast on a target it refuses", [row](CardDuel& d) {
        const Place at = PlaceOf(row.refused);
        const Snapshot before = Take(d.Member(at.cx, at.cy, at.member), row.id);
        d.Cast(Seat::First, row.id, at.cx, at.cy, at.member, 7);
        d.EndTurn();
        d.Check(Unchanged(before, Take(d.Member(at.cx, at.cy, at.member), row.id)),
                "the refused target is unchanged");
    });
    c.Step("two more turns", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

[[maybe_unused]] const bool kRowsRegistered = [] {
    for (const Row& row : kRows) {
        RegisterCase(std::string("minion3_") + row.name, [row] { return RowCase(row); });
    }
    return true;
}();

}  // namespace
}  // namespace card_harness

namespace card_harness {
namespace {

CSpell* Find(CCreature* creature, int id) {
    CSpellList* attached = creature ? creature->GetAttachedSpells() : nullptr;
    return attached ? attached->FindById(id) : nullptr;
}

}  // namespace

// A reanimated warrior struck down in battle stands up again with full hit points and one
// level less, and the card is gone; the blows that follow do not kill it again.
CARD_CASE(minion3_reanimate_in_battle) {
    CardCase c("minion3_reanimate_in_battle");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(0, 9, 0)});
        d.Group(Seat::Second, 5, 5, {Warrior(1, 9, 5)});
        // One blow from death; standing up again, it outlasts the blows left in ten rounds.
        d.Member(5, 6, 0)->SetHitPoints(1);
    });
    c.Step("Reanimate, then the second seat attacks", [](CardDuel& d) {
        d.Cast(Seat::First, 167, 5, 6, 0);
        d.Move(Seat::Second, 5, 5, 5, 6);
        d.EndTurn();
        CCreature* warrior = nullptr;
        for (auto [cx, cy] : {std::pair{5, 6}, {5, 5}}) {
            CGroup* group = d.GroupAt(cx, cy);
            if (group && group->GetOwner() == d.Player(Seat::First)) warrior = d.Member(cx, cy, 0);
        }
        d.Check(warrior != nullptr, "the warrior lives");
        if (!warrior) return;
        d.Check(Find(warrior, 167) == nullptr, "the card is gone");
        CSpell* effect = Find(warrior, 2000000055);
        d.Check(effect && effect->IsVisible(), "the level loss shows");
        d.Check(warrior->GetLevel() == 0, "one level less");
        d.Check(warrior->GetRawValues().alive == 1, "back on its feet");
    });
    c.Step("the next battles: the second death is final", [](CardDuel& d) {
        d.EndTurns(2);
        for (auto [cx, cy] : {std::pair{5, 6}, {5, 5}}) {
            CGroup* group = d.GroupAt(cx, cy);
            d.Check(!group || group->GetOwner() != d.Player(Seat::First), "the warrior is dead");
        }
    });
    return c;
}

// Chaos Feature whose draws are all refused changes nothing and leaves nothing behind.
CARD_CASE(minion3_chaos_feature_all_refused) {
    CardCase c("minion3_chaos_feature_all_refused");
    c.Step("board: an archer that carries every card of the list that does not stack",
           [](CardDuel& d) {
               d.Group(Seat::First, 5, 6, {Archer()});
               for (int id : {79, 6, 115, 100, 712, 132, 117, 707, 11}) {
                   d.Cast(Seat::First, id, 5, 6, 0);
               }
               d.EndTurn();
           });
    c.Step("Chaos Feature from a cast time whose dice draw no stacking card", [](CardDuel& d) {
        int seed = 1;
        auto drawsStacking = [](int s) {
            CRandom dice(s);
            for (int i = 0; i < 10; ++i) {
                const int id = kChaosCards[dice.RandomInt(12)];
                if (id == 97 || id == 82 || id == 96) return true;
            }
            return false;
        };
        while (drawsStacking(seed)) ++seed;
        CCreature* archer = d.Member(5, 6, 0);
        const int before = archer ? archer->GetAttachedSpells()->Count() : -1;
        d.Cast(Seat::First, 710, 5, 6, 0, seed);
        d.EndTurn();
        archer = d.Member(5, 6, 0);
        d.Check(archer && archer->GetAttachedSpells()->Count() == before, "nothing was added");
    });
    c.Step("two more turns", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

}  // namespace card_harness
