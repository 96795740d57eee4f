// Cases of the group cards, played through the turn resolution from both seats.
#include <vector>

#include "card_harness.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/structure.h"

namespace card_harness {
namespace {

bool HasCard(CCreature* creature, int id) {
    CSpellList* head = creature ? creature->GetAttachedSpells() : nullptr;
    return head && head->FindById(id) != nullptr;
}

}  // namespace

// Three jumps drawn on the card's own dice land the group on the same square from both
// seats; the dumps compare it.
CARD_CASE(bolt_of_somersaults) {
    CardCase c("bolt_of_somersaults");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(), Archer()});
        d.Group(Seat::Second, 5, 4, {Warrior()});
    });
    c.Step("the second seat bolts the first seat's group", [](CardDuel& d) {
        d.Cast(Seat::Second, 54, 5, 6, -1, 1765432101);
        d.EndTurn();
        d.Check(d.GroupAt(5, 6) == nullptr, "the group left its square");
        d.Check(d.Player(Seat::First)->GetGroups().size() == 1, "the group is still in play");
    });
    return c;
}

// Disorient sends the group to a free orthogonal neighbour drawn on the card's dice.
CARD_CASE(disorient) {
    CardCase c("disorient");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior()});
        d.Group(Seat::Second, 5, 5, {Warrior()});
    });
    c.Step("the first seat disorients the second seat's group", [](CardDuel& d) {
        d.Cast(Seat::First, 55, 5, 5, -1, 99991);
        d.EndTurn();
        d.Check(d.GroupAt(5, 5) == nullptr, "the group walked off");
    });
    return c;
}

// A possessed group fights for the caster until its first battle ends, then goes back.
CARD_CASE(possession) {
    CardCase c("possession");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::Second, 5, 4, {Warrior(2, 9), Warrior(2, 9)});
        d.Group(Seat::Second, 2, 7, {Warrior(1, 20, 5)});
    });
    c.Step("the first seat possesses the group at (5,4)", [](CardDuel& d) {
        d.Cast(Seat::First, 155, 5, 4);
        d.EndTurn();
        CGroup* group = d.GroupAt(5, 4);
        d.Check(group && group->GetOwner() == d.Player(Seat::First), "the group changed sides");
        d.Check(group && group->GetFirstMember()->GetOwner() == d.Player(Seat::First),
                "its members answer as the caster's");
    });
    c.Step("back at the fourth turn start after the cast", [](CardDuel& d) {
        d.EndTurns(2);
        CGroup* group = d.GroupAt(5, 4);
        d.Check(group && group->GetOwner() == d.Player(Seat::First), "still possessed");
        d.EndTurn();
        group = d.GroupAt(5, 4);
        d.Check(group && group->GetOwner() == d.Player(Seat::Second), "back with its owner");
        d.Check(group && group->GetFirstMember()->GetOwner() == d.Player(Seat::Second),
                "its members too");
    });
    return c;
}

// The banished group is off the board for three turn starts and back at the fourth.
CARD_CASE(will_o_the_wisp) {
    CardCase c("will_o_the_wisp");
    c.Step("board", [](CardDuel& d) { d.Group(Seat::Second, 5, 4, {Warrior(), Archer()}); });
    c.Step("the first seat banishes it", [](CardDuel& d) {
        d.Cast(Seat::First, 342, 5, 4);
        d.EndTurn();
        d.Check(d.GroupAt(5, 4) == nullptr, "off the board");
        d.Check(d.Player(Seat::Second)->GetGroups().empty(), "out of its owner's groups");
    });
    c.Step("back at the fourth turn start", [](CardDuel& d) {
        d.EndTurns(2);
        d.Check(d.GroupAt(5, 4) == nullptr, "still away");
        d.EndTurn();
        CGroup* group = d.GroupAt(5, 4);
        d.Check(group && group->CountMembers() == 2, "back with both members");
        d.Check(d.Player(Seat::Second)->GetGroups().size() == 1, "and in its owner's groups");
    });
    return c;
}

// The held group's own curse kills it while it is away: the effect lets it go, and nothing
// comes back.
CARD_CASE(will_o_the_wisp_held_group_dies) {
    CardCase c("will_o_the_wisp_held_group_dies");
    c.Step("board", [](CardDuel& d) { d.Group(Seat::Second, 5, 4, {Warrior(2, 3), Warrior(2, 3)}); });
    c.Step("cursed", [](CardDuel& d) {
        d.Cast(Seat::First, 353, 5, 4);
        d.EndTurn();
        d.Check(d.Member(5, 4, 0) && d.Member(5, 4, 0)->GetRawValues().hitPoints == 2,
                "the curse bites at the turn start");
    });
    c.Step("banished", [](CardDuel& d) {
        d.Group(Seat::Second, 7, 4, {Warrior(2, 9)});
        d.Cast(Seat::First, 342, 5, 4);
        d.EndTurn();
        d.Check(d.GroupAt(5, 4) == nullptr, "held off the board");
    });
    c.Step("the curse kills the held group; it never comes back", [](CardDuel& d) {
        d.EndTurns(5);
        d.Check(d.GroupAt(5, 4) == nullptr, "nothing came back");
        d.Check(d.Player(Seat::Second)->GetGroups().size() == 1, "only the other group is left");
    });
    return c;
}

// Zana's Blessing fills a group of five with three archers of its nation for one battle.
CARD_CASE(zanas_blessing) {
    CardCase c("zanas_blessing");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6,
                {Warrior(2, 30, 9), Warrior(2, 30, 9), Warrior(2, 30, 9), Warrior(2, 30, 9),
                 Warrior(2, 30, 9)});
        d.Group(Seat::Second, 5, 4, {Warrior(1, 2, 0)});
    });
    c.Step("blessed, the group attacks", [](CardDuel& d) {
        d.Cast(Seat::First, 27, 5, 6);
        d.EndTurn();
        d.Move(Seat::First, 5, 6, 5, 5);
        d.EndTurn();
        CGroup* group = d.GroupAt(5, 5) ? d.GroupAt(5, 5) : d.GroupAt(5, 6);
        d.Check(group && group->CountMembers() == 5, "the blessed recruits died after the battle");
        d.Check(d.GroupAt(5, 4) == nullptr, "the enemy fell");
    });
    return c;
}

// Zana's Blessing on a group of seven: its weak first member, whose copy made the recruit,
// falls to the opening volley. The copies that hear the battle's end know the recruit, and
// it dies after the battle all the same.
CARD_CASE(zanas_blessing_first_member_shot) {
    CardCase c("zanas_blessing_first_member_shot");
    c.Step("board", [](CardDuel& d) {
        std::vector<MemberSpec> members{Warrior(2, 1, 0)};
        for (int i = 0; i < 6; ++i) members.push_back(Warrior(2, 30, 3));
        d.Group(Seat::First, 5, 6, members);
        d.Group(Seat::Second, 5, 4, {Archer(2, 12, 0)});
    });
    c.Step("blessed", [](CardDuel& d) {
        d.Cast(Seat::First, 27, 5, 6);
        d.EndTurn();
        d.Check(d.GroupAt(5, 6)->CountMembers() == 7, "seven before the battle");
    });
    c.Step("the archer attacks", [](CardDuel& d) {
        CCreature* weak = d.Member(5, 6, 0);
        d.Move(Seat::Second, 5, 4, 5, 5);
        d.EndTurn();
        CGroup* group = d.GroupAt(5, 6);
        d.Check(d.GroupAt(5, 5) == nullptr, "the archer fell");
        d.Check(group && group->GetFirstMember() != weak, "the first member fell");
        d.Check(group && group->CountMembers() == 6, "six after the battle");
        for (CCreature* m : group ? group->GetMembers() : std::vector<CCreature*>{}) {
            d.Check(m->GetNation() != 2048, "no blessed recruit lives on");
        }
    });
    c.Step("two more turns", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

// Dracha's Sphere turns an arrow's damage to -1000: the arrow bounces, and the member's
// battle armor stays as it was (no 1000 points of armor against the next blows); a blow
// struck by hand still lands.
CARD_CASE(drachas_sphere_arrows) {
    CardCase c("drachas_sphere_arrows");
    c.Step("board", [](CardDuel& d) { d.Group(Seat::First, 5, 6, {Warrior(2, 9, 1)}); });
    c.Step("the sphere", [](CardDuel& d) {
        d.Cast(Seat::First, 131, 5, 6);
        d.EndTurn();
    });
    c.Step("an arrow, then a blow", [](CardDuel& d) {
        CCreature* member = d.Member(5, 6, 0);
        if (!member) {
            d.Check(false, "the member");
            return;
        }
        member->RefreshBattleValues();
        d.Check(member->TakeDamage(nullptr, 5, false, kDamageMissile) == kDamageBounced,
                "the arrow bounces");
        d.Check(member->GetBattleArmor() == 1, "the battle armor is as it was");
        d.Check(member->GetHitPoints() == 9, "no hit point lost");
        d.Check(member->TakeDamage(nullptr, 4, false, kDamageMelee) == kDamageDealt,
                "the blow lands");
        d.Check(member->GetHitPoints() == 6, "through the armor of 1");
    });
    return c;
}

// One recruit of nation 1 every second turn start, recruited by one copy.
CARD_CASE(nomadic_tribe) {
    CardCase c("nomadic_tribe");
    c.Step("board", [](CardDuel& d) { d.Group(Seat::First, 5, 6, {Warrior(), Warrior()}); });
    c.Step("the tribe", [](CardDuel& d) {
        d.Cast(Seat::First, 141, 5, 6);
        d.EndTurn();
        d.Check(d.GroupAt(5, 6)->CountMembers() == 2, "nothing at the first turn start");
        d.EndTurn();
        d.Check(d.GroupAt(5, 6)->CountMembers() == 3, "one recruit at the second");
        d.Check(d.Member(5, 6, 2)->GetNation() == 1, "of nation 1");
        d.EndTurn();
        d.Check(d.GroupAt(5, 6)->CountMembers() == 3, "nothing at the third");
        d.EndTurn();
        d.Check(d.GroupAt(5, 6)->CountMembers() == 4, "one more at the fourth");
        d.EndTurn();
        d.Check(d.GroupAt(5, 6)->CountMembers() == 4, "nothing at the fifth");
        d.EndTurn();
        d.Check(d.GroupAt(5, 6)->CountMembers() == 5, "one at the sixth");
    });
    return c;
}

// A skirmish lasts the opening round and one more, and the card is gone afterwards.
CARD_CASE(skirmish) {
    CardCase c("skirmish");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(1, 30, 5)});
        d.Group(Seat::Second, 5, 4, {Warrior(1, 30, 5)});
    });
    c.Step("skirmish, then a battle", [](CardDuel& d) {
        d.Cast(Seat::First, 344, 5, 6);
        d.EndTurn();
        d.Check(HasCard(d.Member(5, 6, 0), 344), "in force");
        d.Move(Seat::First, 5, 6, 5, 5);
        d.EndTurn();
        CGroup* group = d.GroupAt(5, 5);
        d.Check(group && !HasCard(group->GetFirstMember(), 344), "gone after the battle");
        CCreature* enemy = d.Member(5, 4, 0);
        d.Check(enemy && enemy->GetRawValues().hitPoints >= 20, "two rounds at most");
    });
    return c;
}

// A summoned Mechanical Man's skirmish stays with it after its battles (the group card
// alone leaves after one).
CARD_CASE(skirmish_of_a_summoned_monster) {
    CardCase c("skirmish_of_a_summoned_monster");
    c.Step("board", [](CardDuel& d) { d.Group(Seat::Second, 5, 4, {Warrior(1, 40, 5)}); });
    c.Step("summoned beside the enemy; it roams into battle", [](CardDuel& d) {
        d.Cast(Seat::First, 39, 5, 6, -1, 4711);
        d.EndTurns(4);
        CGroup* man = nullptr;
        for (CGroup* g : d.Player(Seat::First)->GetGroups()) man = g;
        CCreature* enemy = d.Member(5, 4, 0);
        d.Check(!enemy || enemy->GetRawValues().hitPoints < 40, "a battle was fought");
        d.Check(man && HasCard(man->GetFirstMember(), 344), "the skirmish stays");
    });
    return c;
}

// Recruits turn into as many wolves for the target's owner, also off a forest; the card is
// refused on a structure.
CARD_CASE(lycanthropy) {
    CardCase c("lycanthropy");
    c.Step("board", [](CardDuel& d) {
        d.Town(7, 6, Seat::Second);
        d.Group(Seat::Second, 5, 4, {Warrior(), Archer(), Warrior(), Warrior()});
        d.Group(Seat::Second, 7, 6, {Warrior()});
    });
    c.Step("the first seat casts it on the second seat's groups", [](CardDuel& d) {
        d.Cast(Seat::First, 314, 5, 4, -1, 20261214);
        d.Cast(Seat::First, 314, 7, 6, -1, 5);
        d.EndTurn();
        // The pack roams from the turn it was made, so it is found among the groups.
        CGroup* pack = nullptr;
        for (CGroup* g : d.Player(Seat::Second)->GetGroups()) {
            if (g->IsMonsterGroup()) pack = g;
        }
        d.Check(pack != nullptr, "a wolf pack");
        d.Check(pack && pack->CountMembers() == 4, "one wolf per recruit");
        d.Check(pack && pack->GetOwner() == d.Player(Seat::Second), "the target's owner's");
        CGroup* town = d.GroupAt(7, 6);
        d.Check(town && !town->IsMonsterGroup() && town->CountMembers() == 1,
                "refused on the town");
    });
    c.Step("the pack lives on", [](CardDuel& d) { d.EndTurns(2); });
    return c;
}

// The pipes play during a battle and stop at its end, also when the piper dies.
CARD_CASE(elven_piper) {
    CardCase c("elven_piper");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(1, 1, 0), Warrior(2, 20, 1)});
        d.Group(Seat::Second, 5, 4, {Warrior(9, 30, 5)});
    });
    c.Step("piped into battle", [](CardDuel& d) {
        d.Cast(Seat::First, 672, 5, 6);
        d.EndTurn();
        d.Move(Seat::First, 5, 6, 5, 5);
        d.EndTurn();
        d.EndTurn();
    });
    return c;
}

// A group that starts a turn on a town razes it, also from its owner's structures; a
// castle stands.
CARD_CASE(marauders) {
    CardCase c("marauders");
    c.Step("board", [](CardDuel& d) {
        d.Town(5, 5, Seat::Second);
        d.Castle(8, 9, Seat::First);
        d.Group(Seat::First, 5, 5, {Warrior()});
        d.Group(Seat::First, 8, 9, {Warrior()});
    });
    c.Step("marauders on both", [](CardDuel& d) {
        const std::size_t before = d.Player(Seat::Second)->GetStructures().size();
        d.Cast(Seat::First, 150, 5, 5);
        d.Cast(Seat::First, 150, 8, 9);
        d.EndTurn();
        d.Check(!d.At(5, 5)->HasStructureObject(), "the town is razed");
        d.Check(d.At(8, 9)->GetStructureKind() == kStructureCastle, "the castle stands");
        d.Check(d.Player(Seat::Second)->GetStructures().size() + 1 == before,
                "the town left its owner's structures");
    });
    return c;
}

// The last member of a Pyrrhic Victory group takes the opposing group with it.
CARD_CASE(pyrrhic_victory) {
    CardCase c("pyrrhic_victory");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(1, 2, 0)});
        d.Group(Seat::Second, 5, 4, {Warrior(6, 30, 3), Warrior(6, 30, 3)});
    });
    c.Step("the doomed group attacks", [](CardDuel& d) {
        d.Cast(Seat::First, 23, 5, 6);
        d.EndTurn();
        d.Move(Seat::First, 5, 6, 5, 5);
        d.EndTurn();
        d.Check(d.Player(Seat::First)->GetGroups().empty(), "the group fell");
        d.Check(d.GroupAt(5, 4) == nullptr, "and took the other with it");
    });
    return c;
}

// Sword of Zana: the opposing group dies as the battle opens.
CARD_CASE(sword_of_zana) {
    CardCase c("sword_of_zana");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(1, 5, 0)});
        d.Group(Seat::Second, 5, 4, {Warrior(6, 30, 3), Archer()});
    });
    c.Step("the sword's group attacks", [](CardDuel& d) {
        d.Cast(Seat::First, 22, 5, 6);
        d.EndTurn();
        d.Move(Seat::First, 5, 6, 5, 5);
        d.EndTurn();
        CGroup* group = d.GroupAt(5, 5);
        d.Check(group && group->GetFirstMember()->GetRawValues().hitPoints == 5,
                "no strike reached the sword's group");
        d.Check(d.GroupAt(5, 4) == nullptr, "the other group died");
    });
    return c;
}

// Lienna's Sigil: no battle begins against monsters.
CARD_CASE(liennas_sigil) {
    CardCase c("liennas_sigil");
    c.Step("board", [](CardDuel& d) {
        d.Group(Seat::First, 5, 6, {Warrior(1, 5, 0)});
        d.Group(Seat::Second, 5, 4, {Warrior(1, 5, 0)});
    });
    c.Step("the sigil's group meets recruits", [](CardDuel& d) {
        d.Cast(Seat::Second, 159, 5, 4);
        d.EndTurn();
        d.Move(Seat::First, 5, 6, 5, 5);
        d.EndTurn();
        CGroup* group = d.GroupAt(5, 4);
        d.Check(group == nullptr || group->GetFirstMember()->GetRawValues().hitPoints < 5,
                "a battle against recruits runs");
    });
    return c;
}

}  // namespace card_harness
