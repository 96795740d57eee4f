/*
 * Turns each table row into a harness case that casts one card twice in the same turn, once on a
 * target that admits it and once on one that refuses it, then compares the board with what was
 * read before the casts. Registration stores a factory per row, and the case is built when that
 * factory runs. The steps depend on their order: the board comes first, then a turn that puts the
 * Wrack in place, then the two casts. The names collected at registration live in one list shared
 * by the whole program.
 */
#include "minion_table.h"

#include <vector>

#include "game/cards/minion_kit.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"

namespace card_harness {
namespace {

// The function-local static is built on first call, so rows registered during static
// initialization find it ready.
std::vector<std::string>& RowNames() {
    static std::vector<std::string> names;
    return names;
}

// The squares and member order must match the aims in the header: kFirstArcher is member 1 on
// (5,6), so the archer stays second.
void Board(CardDuel& d) {
    d.Group(Seat::First, 5, 6, {Warrior(), Archer(), Warrior()});
    d.Group(Seat::First, 2, 7, {Warrior()});
    d.Town(6, 8, Seat::First);
    d.Group(Seat::First, 6, 8, {Warrior(), Warrior()});
    d.Group(Seat::First, 8, 6, {Warrior(), Warrior()});
    d.Group(Seat::Second, 5, 3, {Warrior(), Archer(), Warrior()});
    d.Group(Seat::Second, 2, 2, {Warrior()});
}

int CountId(CCreature* creature, int id) {
    int count = 0;
    if (!creature) return count;
    CSpellList::WalkGuard guard;
    for (CSpellList* n = creature->GetAttachedSpells(); n; n = n->Next(true)) {
        if (n->GetSpell() && n->GetSpell()->GetId() == id) ++count;
    }
    return count;
}

}  // namespace

bool SquareCarries(CardDuel& d, int cx, int cy, int id) {
    return GroupCarriesCard(d.GroupAt(cx, cy), id, nullptr);
}

// An empty square counts as 0, so the death of a lone warrior still reads as one fewer: 1 before,
// 0 after.
int MemberCount(CardDuel& d, int cx, int cy) {
    CGroup* group = d.GroupAt(cx, cy);
    return group ? group->CountMembers() : 0;
}

CardCase MakeMinionRowCase(const MinionRow& row) {
    CardCase c("minion_" + std::to_string(row.id));
    c.Step("board", Board);
    c.Step("set-up: a Wrack on the blocked warrior", [](CardDuel& d) {
        d.Cast(Seat::First, 4, kWracked.cx, kWracked.cy, kWracked.member);
        d.EndTurn();
        d.Check(SquareCarries(d, kWracked.cx, kWracked.cy, 4), "the blocker is wracked");
    });
    c.Step("cast on an admitted and a refused target", [row](CardDuel& d) {
        const MinionAim& a = row.admitted;
        const MinionAim& r = row.refused;
        const int admittedCount = MemberCount(d, a.cx, a.cy);
        const int refusedCount = MemberCount(d, r.cx, r.cy);
        CCreature* admitted = d.Member(a.cx, a.cy, a.member);
        const int hitPoints = admitted ? admitted->GetRawValues().hitPoints : 0;
        d.Cast(a.caster, row.id, a.cx, a.cy, a.member, row.castTime);
        if (static_cast<int>(a.caster) == d.LocalSeat()) {
            d.Check(d.LastLocalCast() == 1, "the admitted cast is taken");
        }
        d.Cast(r.caster, row.id, r.cx, r.cy, r.member, row.castTime);
        CCreature* refused = d.Member(r.cx, r.cy, r.member);
        d.EndTurn();
        d.Check(d.Member(r.cx, r.cy, r.member) == refused &&
                    MemberCount(d, r.cx, r.cy) == refusedCount,
                "the refused target lives");
        // The set-up already left a card 4 on this warrior. A row with id 4 refused here therefore
        // expects one copy, not two; other rows expect none.
        const bool wracked = r.cx == kWracked.cx && r.cy == kWracked.cy && r.member == 0;
        d.Check(CountId(refused, row.id) == (wracked && row.id == 4 ? 1 : 0),
                "the refused card is not on its target");
        switch (row.expect) {
            case MinionExpect::Attached:
                d.Check(SquareCarries(d, a.cx, a.cy, row.id), "the card is on its creature");
                break;
            case MinionExpect::Dies:
                d.Check(MemberCount(d, a.cx, a.cy) == admittedCount - 1, "the target died");
                break;
            case MinionExpect::Hurt:
                // The identity test comes first, so hit points are read only from a creature still
                // standing in its place.
                d.Check(d.Member(a.cx, a.cy, a.member) == admitted && admitted &&
                            admitted->GetRawValues().hitPoints < hitPoints,
                        "the target was hurt");
                break;
            case MinionExpect::Left:
                d.Check(!SquareCarries(d, a.cx, a.cy, row.id) &&
                            MemberCount(d, a.cx, a.cy) == admittedCount,
                        "the card left play and the group is whole");
                break;
        }
    });
    c.Step("three more turns", [](CardDuel& d) { d.EndTurns(3); });
    return c;
}

bool RegisterMinionRows(std::initializer_list<MinionRow> rows) {
    for (const MinionRow& row : rows) {
        const std::string name = "minion_" + std::to_string(row.id);
        RowNames().push_back(name);
        // The row is captured by value because the initializer list's storage may be gone when the
        // factory runs. The name must match the one MakeMinionRowCase builds.
        RegisterCase(name, [row] { return MakeMinionRowCase(row); });
    }
    return true;
}

std::vector<std::string> MinionRowCaseNames() { return RowNames(); }

}  // namespace card_harness
