// boarddump SEED [SEAT]: sets up a duel's board from SEED as the first seat's computer (SEAT 1,
// the default) or the second seat's (SEAT 2) would, and prints it in canonical coordinates
// (see board_dump.h for the lines).
#include <charconv>
#include <climits>
#include <cstdio>
#include <string_view>

#include "board_dump.h"

namespace {

bool ParseInt(std::string_view text, long long low, long long high, int& out) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int seed = 0;
    int seat = 1;
    if (argc < 2 || argc > 3 || !ParseInt(argv[1], INT_MIN, INT_MAX, seed) ||
        (argc == 3 && !ParseInt(argv[2], 1, 2, seat))) {
        std::fprintf(stderr, "usage: boarddump SEED [SEAT]\n"
                             "  SEED  a 32-bit integer\n"
                             "  SEAT  1 (default) or 2\n");
        return 2;
    }
    for (const std::string& line : DumpBoard(seed, seat)) std::printf("%s\n", line.c_str());
    return 0;
}
