#pragma once
// A board set up from a seed as one seat's computer sets it up, written out in canonical
// coordinates, so that both seats' boards and the shared generator's draws can be compared.
#include <string>
#include <vector>

// The lines of the dump:
//   "square X Y TERRAIN STRUCTURE" for each board square, rows y = 0..11, x = 0..11 within a
//       row (canonical), TERRAIN the terrain type, STRUCTURE the structure kind 0/1/2;
//   "draw N VALUE" for each draw of the shared generator in order: a value in 0..N;
//   "state S", the generator's state after the set-up.
// seat: 1 (the first seat's computer) or 2.
std::vector<std::string> DumpBoard(int seed, int seat);
