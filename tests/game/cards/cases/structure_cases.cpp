// Cases of the structure cards, played through the turn resolution from both seats.
#include "card_harness.h"
#include "common/card_data.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/structure.h"

namespace card_harness {
namespace {

int Pool(CardDuel& d, Seat seat, int powerBit) { return d.Player(seat)->GetPool().GetPower(powerBit); }

int Members(CardDuel& d, int cx, int cy) {
    CGroup* group = d.GroupAt(cx, cy);
    return group ? group->CountMembers() : 0;
}

// The first unmarked spell with the id on the square, or null; how many there are.
CSpell* InForce(CardDuel& d, int cx, int cy, int id, int* count = nullptr) {
    CSpell* first = nullptr;
    int n = 0;
    for (CSpellList* node = d.At(cx, cy)->GetAttachedSpells(); node; node = node->GetNext()) {
        if (node->IsMarked() || !node->GetSpell() || node->GetSpell()->GetId() != id) continue;
        if (!first) first = node->GetSpell();
        ++n;
    }
    if (count) *count = n;
    return first;
}

int WindsOn(CardDuel& d, int cx, int cy) {
    int count = 0;
    InForce(d, cx, cy, 2000000028, &count);
    return count;
}

}  // namespace

// Ill Winds on two towns with a square between them: the first one's effect there leaves on
// its own, and the second one blows there instead (one wind to a square). When the first
// card goes, the second one's effect stays, and the archer on the square still cannot shoot
// until the second card goes too. Whether the card takes out its own effects still in force
// or every one of its effects while any wind blows there, nothing here differs: an effect
// that has left is not changed by being taken out again.
CARD_CASE(ill_winds_shared_square) {
    CardCase c("ill_winds_shared_square");
    c.Step("board", [](CardDuel& d) {
        d.Town(5, 6, Seat::First);
        d.Town(5, 4, Seat::First);
        d.Group(Seat::First, 5, 5, {Archer(3)});
    });
    c.Step("the first wind", [](CardDuel& d) {
        d.Cast(Seat::First, 209, 5, 6);
        d.EndTurn();
        d.Check(WindsOn(d, 5, 5) == 1, "it blows on the square between");
        d.Check(d.Member(5, 5, 0)->GetMissileDamage() == 0, "the archer cannot shoot");
    });
    c.Step("its effect there leaves; the second wind", [](CardDuel& d) {
        if (CSpell* effect = InForce(d, 5, 5, 2000000028)) {
            const CSpellRef keep(effect);
            effect->RemoveFromPlay();
        }
        d.Check(WindsOn(d, 5, 5) == 0, "the first one's effect left");
        d.Cast(Seat::First, 209, 5, 4);
        d.EndTurn();
        d.Check(WindsOn(d, 5, 5) == 1, "the second one blows there");
    });
    c.Step("the first card leaves", [](CardDuel& d) {
        if (CSpell* card = InForce(d, 5, 6, 209)) {
            const CSpellRef keep(card);
            card->RemoveFromPlay();
        }
        d.Check(WindsOn(d, 5, 5) == 1, "the second one's effect stays");
        d.Check(d.Member(5, 5, 0)->GetMissileDamage() == 0, "the archer still cannot shoot");
        d.EndTurn();
        d.Check(WindsOn(d, 5, 5) == 1, "and stays over the turn");
    });
    c.Step("the second card leaves", [](CardDuel& d) {
        if (CSpell* card = InForce(d, 5, 4, 209)) {
            const CSpellRef keep(card);
            card->RemoveFromPlay();
        }
        d.Check(WindsOn(d, 5, 5) == 0, "no wind is left");
        d.Check(d.Member(5, 5, 0)->GetMissileDamage() == 3, "the archer shoots again");
        d.EndTurn();
    });
    return c;
}

// Altar of Blood on the first seat's town: the cast sacrifices (2 Will and 2 Strife at the
// next turn start), then every second refused offer does; both computers pay alike.
CARD_CASE(altar_of_blood) {
    CardCase c("altar_of_blood");
    c.Step("board", [](CardDuel& d) {
        d.Town(6, 7, Seat::First);
        d.Town(5, 3, Seat::Second);
    });
    c.Step("the first seat casts Altar of Blood on its town", [](CardDuel& d) {
        d.Cast(Seat::First, 12, 6, 7);
    });
    // Will gained at each of six turn starts: the cast's sacrifice, then the second
    // refused offer (offers fall due every second turn start).
    const int gains[] = {2, 0, 0, 0, 2, 0};
    for (int turn = 0; turn < 6; ++turn) {
        c.Step("turn start " + std::to_string(turn + 1), [gain = gains[turn]](CardDuel& d) {
            const int will = Pool(d, Seat::First, MANA_WILL);
            const int strife = Pool(d, Seat::First, MANA_STRIFE);
            d.EndTurn();
            d.Check(Pool(d, Seat::First, MANA_WILL) == will + gain, "Will as sacrificed");
            d.Check(Pool(d, Seat::First, MANA_STRIFE) == strife + gain, "Strife as sacrificed");
            CStructure* town = d.At(6, 7)->GetStructure();
            d.Check(town && town->GetOfferCount() == 0, "the altar's town offers nothing");
        });
    }
    return c;
}

// Citizens' Militia: an enemy group steps next to the empty town; four level-0 human
// warriors rise after the moves and fight it, and the survivors are gone at the turn start.
CARD_CASE(citizens_militia) {
    CardCase c("citizens_militia");
    c.Step("board", [](CardDuel& d) {
        d.Town(6, 7, Seat::First);
        d.Group(Seat::Second, 6, 5, {Warrior(2, 3, 0)});
    });
    c.Step("the first seat casts Citizens' Militia; the enemy comes next to the town",
           [](CardDuel& d) {
               d.Cast(Seat::First, 151, 6, 7);
               d.Move(Seat::Second, 6, 5, 6, 6);
               d.EndTurn();
               d.Check(d.GroupAt(6, 7) == nullptr, "the militia went at the turn start");
               d.Check(d.GroupAt(6, 6) == nullptr, "the militia beat the intruder");
               d.Check(d.At(6, 7)->GetStructure()->GetOwner() == d.Player(Seat::First),
                       "the town held");
           });
    c.Step("a quiet turn raises nobody", [](CardDuel& d) {
        d.EndTurn();
        d.Check(d.GroupAt(6, 7) == nullptr, "no militia");
    });
    return c;
}

// Gogar's Wrath destroys the second seat's town with its Astronomic Clock; its group dies
// and the clock pays no more.
CARD_CASE(gogars_wrath) {
    CardCase c("gogars_wrath");
    c.Step("board", [](CardDuel& d) {
        d.Town(5, 3, Seat::Second);
        d.Group(Seat::Second, 5, 3, {Warrior(), Archer()});
    });
    c.Step("the second seat casts Astronomic Clock", [](CardDuel& d) {
        d.Cast(Seat::Second, 139, 5, 3);
        d.EndTurn();
        d.Check(d.Player(Seat::Second)->GetManaIncome(MANA_WILL) == 1, "the clock pays");
    });
    c.Step("the first seat casts Gogar's Wrath", [](CardDuel& d) {
        d.Cast(Seat::First, 221, 5, 3);
        d.EndTurn();
        CSquare* square = d.At(5, 3);
        d.Check(square->GetStructureKind() == kStructureNone && !square->GetStructure(),
                "the town is gone");
        d.Check(d.Player(Seat::Second)->GetStructures().empty(), "its owner lost it");
        d.Check(square->GetAttachedSpells() == nullptr ||
                    square->GetAttachedSpells()->FindById(139) == nullptr,
                "the clock left play");
        d.Check(d.Player(Seat::Second)->GetManaIncome(MANA_WILL) == 0, "the clock pays no more");
        d.Check(Members(d, 5, 3) == 0, "the group died");
    });
    return c;
}

}  // namespace card_harness
