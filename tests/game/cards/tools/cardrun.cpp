// cardrun --list: prints the card list by category with the classes built so far.
#include <cstdio>
#include <string>

#include "game/cards/card_factory.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: cardrun --list\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        std::fputs(FormatCardList().c_str(), stdout);
        return 0;
    }
    return Usage();
}
