#pragma once
// The minion table: one harness case per minion card, played four turns from both seats.
// The board is the same for every row; the card is cast by one seat on a target it admits
// and by the other on a target it refuses, and the row says what the admitted cast shows
// after the turn.
//
// The board (canonical squares, first seat unless said):
//   (5,6) warrior, archer, warrior        (2,7) a lone warrior
//   (6,8) town of the first seat with two warriors
//   (8,6) two warriors, the first under a Wrack cast in the set-up turn (refuses minion spells)
//   second seat: (5,3) warrior, archer, warrior; (2,2) a lone warrior
#include <initializer_list>
#include <string>
#include <vector>

#include "card_harness.h"

namespace card_harness {

struct MinionAim {
    Seat caster;
    int cx;
    int cy;
    int member;
};

enum class MinionExpect {
    Attached,  // a member of the admitted group carries the card
    Dies,      // the admitted group lost a member
    Hurt,      // the admitted target lost hit points
    Left,      // nothing of the card stays; the group keeps its members
};

struct MinionRow {
    int id;
    MinionExpect expect = MinionExpect::Attached;
    MinionAim admitted{Seat::First, 5, 6, 0};
    MinionAim refused{Seat::Second, 8, 6, 0};
    int castTime = 77;
};

// Common aims.
inline constexpr MinionAim kFirstWarrior{Seat::First, 5, 6, 0};
inline constexpr MinionAim kFirstArcher{Seat::First, 5, 6, 1};
inline constexpr MinionAim kLoneWarrior{Seat::First, 2, 7, 0};
inline constexpr MinionAim kTownWarrior{Seat::First, 6, 8, 0};
inline constexpr MinionAim kWracked{Seat::First, 8, 6, 0};
inline constexpr MinionAim kSecondWarrior{Seat::Second, 5, 3, 0};
inline constexpr MinionAim kSecondArcher{Seat::Second, 5, 3, 1};

// The row's case, named "minion_<id>".
CardCase MakeMinionRowCase(const MinionRow& row);
// Registers the rows' cases; returns true.
bool RegisterMinionRows(std::initializer_list<MinionRow> rows);
// The names of the registered minion rows' cases.
std::vector<std::string> MinionRowCaseNames();

// Whether a member of the group on the square carries an unmarked spell with the id.
bool SquareCarries(CardDuel& d, int cx, int cy, int id);
int MemberCount(CardDuel& d, int cx, int cy);

}  // namespace card_harness
