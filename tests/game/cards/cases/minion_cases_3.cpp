// The third part's minion cards (ids 167-713) on the harness: the table rows, a monster's
// card on a board of its own, and the scenarios of the cards that act when their creature
// dies or draw on their own dice.
#include <utility>

#include "card_harness.h"
#include "common/random.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/engine_effects.h"
#include "game/rules/group.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "minion_table.h"

namespace card_harness {
namespace {

using E = MinionExpect;
constexpr MinionAim kArcherBySecond{Seat::Second, 5, 6, 1};
constexpr MinionAim kWarriorBySecond{Seat::Second, 5, 6, 0};

[[maybe_unused]] const bool kRows = RegisterMinionRows({
    {167},
    {171, E::Attached, kFirstWarrior, kArcherBySecond},
    {187},
    {190},
    {213, E::Attached, kFirstWarrior, kArcherBySecond},
    {214},
    {222, E::Attached, kFirstWarrior, kArcherBySecond},
    {293},
    {294},
    {295, E::Left},
    {296, E::Attached, kFirstArcher, kWarriorBySecond},
    {297, E::Attached, kFirstWarrior, kArcherBySecond},
    {300},
    {692, E::Left},
    {694, E::Attached, kFirstWarrior, kArcherBySecond},
    {701, E::Attached, kFirstWarrior, kArcherBySecond},
    {702, E::Left},
    {706, E::Left},
    {707},
    {708},
    {710, E::Left},
    {712, E::Hurt},
    {713},
});

constexpr int kChaosCards[] = {79, 6, 115, 82, 100, 712, 96, 132, 297, 97, 117, 707, 11};

CSpell* Find(CCreature* creature, int id) {
    CSpellList* attached = creature ? creature->GetAttachedSpells() : nullptr;
    return attached ? attached->FindById(id) : nullptr;
}

}  // namespace

// Hypnotic Trance takes a monster's level and refuses a recruit.
CARD_CASE(minion_697) {
    CardCase c("minion_697");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior()});
        CSquare* square = d.At(2, 7);
        CPlayer* neutral = d.Player(Seat::Neutral);
        auto* group = new CGroup(neutral, square, 1);
        square->AddGroup(group);
        auto* ghoul = new CMonster(neutral, group, 3, 0, 12, 1, 1, 2, 0, 8, "Ghoul", 60, 60);
        if (!group->AddMember(ghoul, -1)) {
            delete ghoul;
            d.Check(false, "the monster joins its group");
        }
    });
    c.Step("cast on the monster and on a recruit", [](CardDuel& d) {
        d.Cast(Seat::First, 697, 2, 7, 0, 77);
        d.Cast(Seat::Second, 697, 5, 6, 0, 77);
        d.EndTurn();
        CCreature* ghoul = d.Member(2, 7, 0);
        d.Check(ghoul && Find(ghoul, 697) && ghoul->GetLevel() == 1, "the monster lost a level");
        d.Check(!Find(d.Member(5, 6, 0), 697), "the recruit is spared");
    });
    c.Step("three more turns", [](CardDuel& d) { d.EndTurns(3); });
    return c;
}

// A reanimated warrior struck down in battle stands up again with full hit points and one
// level less, and the card is gone; the blows that follow do not kill it again.
CARD_CASE(minion_reanimate_battle) {
    CardCase c("minion_reanimate_battle");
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

// Hero's Legacy in battle: the hero falls to the opening volley, the warrior beside it gains
// a level that shows, and the battle goes on to its end.
CARD_CASE(minion_heros_legacy_battle) {
    CardCase c("minion_heros_legacy_battle");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(0, 9, 0), Warrior(0, 9, 5)});
        d.Group(Seat::Second, 5, 5, {Archer(2, 7, 5)});
        d.Member(5, 6, 0)->SetHitPoints(1);
    });
    c.Step("Hero's Legacy, then the second seat attacks", [](CardDuel& d) {
        d.Cast(Seat::First, 300, 5, 6, 0);
        d.Move(Seat::Second, 5, 5, 5, 6);
        d.EndTurn();
        CCreature* heir = nullptr;
        for (auto [cx, cy] : {std::pair{5, 6}, {5, 5}}) {
            CGroup* group = d.GroupAt(cx, cy);
            if (group && group->GetOwner() == d.Player(Seat::First)) {
                d.Check(group->CountMembers() == 1, "the hero fell");
                heir = d.Member(cx, cy, 0);
            }
        }
        CSpell* legacy = Find(heir, 2000000040);
        d.Check(legacy && legacy->IsVisible() && heir->GetLevel() == 2,
                "the other warrior gained a level");
    });
    c.Step("two more turns", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

namespace {

// Berserker Blade in battle: the blows its warrior takes sharpen it until it gets through
// armor that a plain warrior of its strength never passes; without the card nothing lands.
CardCase BerserkerCase(bool withBlade) {
    CardCase c(withBlade ? "minion_berserker_battle" : "minion_berserker_control");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(1, 40, 0)});
        d.Group(Seat::Second, 5, 5, {Warrior(2, 9, 3)});
    });
    c.Step("the second seat attacks", [withBlade](CardDuel& d) {
        if (withBlade) d.Cast(Seat::First, 222, 5, 6, 0);
        d.Move(Seat::Second, 5, 5, 5, 6);
        d.EndTurn();
        bool enemyWhole = false;
        for (auto [cx, cy] : {std::pair{5, 6}, {5, 5}}) {
            CGroup* group = d.GroupAt(cx, cy);
            if (group && group->GetOwner() == d.Player(Seat::Second)) {
                enemyWhole = d.Member(cx, cy, 0)->GetRawValues().hitPoints == 9;
            }
        }
        d.Check(enemyWhole != withBlade, withBlade ? "the blade got through" : "nothing landed");
    });
    c.Step("the bonus starts again after the battle", [=](CardDuel& d) {
        CCreature* berserker = nullptr;
        for (auto [cx, cy] : {std::pair{5, 6}, {5, 5}}) {
            CGroup* group = d.GroupAt(cx, cy);
            if (group && group->GetOwner() == d.Player(Seat::First))
                berserker = d.Member(cx, cy, 0);
        }
        d.Check(berserker && berserker->GetHandDamage() == 1, "hand damage 1 again");
        d.EndTurns(2);
    });
    return c;
}

[[maybe_unused]] const bool kBerserkerCases = [] {
    RegisterCase("minion_berserker_battle", [] { return BerserkerCase(true); });
    RegisterCase("minion_berserker_control", [] { return BerserkerCase(false); });
    return true;
}();

}  // namespace

// Forbidden Ichor on a trained recruit: the old training leaves play for good, so when the
// recruit dies later and the duel ends, nothing is left pointing at it.
CARD_CASE(minion_forbidden_ichor_training) {
    CardCase c("minion_forbidden_ichor_training");
    c.Step("board: a human warrior with its training", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior()});
        CSpell* training = MakeTrainingEffect(32, d.Player(Seat::First));
        training->SetVisible(false);
        training->SetTarget(d.Member(5, 6, 0));
        training->SetTargetSquare(d.At(5, 6));
        if (!d.Dlg().CastHelperSpell(nullptr, training, false, false, false, false)) {
            DiscardSpell(training);
            d.Check(false, "the training is cast");
        }
    });
    c.Step("Forbidden Ichor", [](CardDuel& d) {
        d.Cast(Seat::First, 706, 5, 6, 0, 77);
        d.EndTurn();
        CCreature* warrior = d.Member(5, 6, 0);
        d.Check(warrior && warrior->GetNation() != 32, "another nation");
    });
    c.Step("the recruit is disintegrated", [](CardDuel& d) {
        d.Cast(Seat::Second, 73, 5, 6, 0);
        d.EndTurn();
        d.Check(d.GroupAt(5, 6) == nullptr, "the recruit is gone");
        d.EndTurns(2);
    });
    return c;
}

// Chaos Feature whose draws are all refused changes nothing and leaves nothing behind.
CARD_CASE(minion_chaos_feature_refused) {
    CardCase c("minion_chaos_feature_refused");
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
