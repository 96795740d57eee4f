#pragma once
// The table of the square and terrain cards for the harness: each card cast on a square
// that admits it and on one that refuses it, then four turns with a group walking over it.
#include <vector>

#include "card_harness.h"

namespace card_harness {

struct SquareTableRow {
    int id;
    int cx, cy;              // admitted
    int refusedX, refusedY;  // refused
};
const std::vector<SquareTableRow>& SquareTableRows();
CardCase MakeSquareTableCase(const SquareTableRow& row, Seat caster);

}  // namespace card_harness
