// Writes the reference server's seed data into the folder given as the first argument:
//
//   costs.txt              the spell cost of every card, one "id:first:second:house" line
//   accounts.txt           the demo account names, one a line
//   demo_password.txt      the password of every demo account (from the build setting
//                          ORV_DEMO_PASSWORD, second argument)
//   collections/<name>.txt each demo account's cards, one "id:copies" line per card
//   starter.txt            the collection a player the operator adds starts with
//   pages/                 left for the operator's own pages; the server makes the pages
//                          the programs open
//
// The server copies this into its store the first time it starts with an empty data folder.
// Lines starting with "*" are comments, as in the download formats.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/card_names.h"

namespace fs = std::filesystem;

namespace {

// Each card's house and power (1 = the cheapest .. 8 = the strongest), by card id; the cards
// themselves are those of the common card list. The cost spends the house's two mana kinds:
// the first kind takes the larger half.
struct Card {
    int id;
    int house;
    int power;
};

// Houses: 1 Making, 2 Life, 3 Hope, 4 Nature, 5 Justice, 6 Body, 7 Unmaking, 8 Death,
// 9 Despair, 10 Abomination, 11 War, 12 Mind.
constexpr Card kCards[] = {
    {4, 9, 2},
    {5, 11, 2},
    {6, 2, 3},
    {7, 9, 2},
    {8, 11, 2},
    {9, 12, 6},
    {10, 4, 2},
    {11, 4, 3},
    {12, 10, 4},
    {13, 2, 1},
    {14, 7, 4},
    {15, 8, 6},
    {17, 1, 3},
    {18, 12, 5},
    {19, 4, 3},
    {20, 5, 3},
    {22, 11, 5},
    {23, 10, 5},
    {24, 10, 2},
    {25, 2, 4},
    {26, 4, 3},
    {27, 11, 5},
    {28, 3, 5},
    {30, 2, 5},
    {32, 4, 4},
    {33, 5, 5},
    {34, 5, 4},
    {36, 2, 2},
    {37, 9, 2},
    {39, 1, 5},
    {40, 8, 4},
    {41, 8, 3},
    {42, 5, 5},
    {43, 12, 2},
    {44, 6, 2},
    {47, 3, 4},
    {49, 6, 2},
    {50, 11, 2},
    {51, 11, 5},
    {52, 6, 3},
    {54, 12, 4},
    {55, 9, 3},
    {56, 7, 3},
    {57, 11, 3},
    {59, 10, 4},
    {60, 6, 6},
    {64, 1, 4},
    {67, 7, 7},
    {68, 10, 5},
    {69, 4, 4},
    {71, 8, 5},
    {72, 7, 4},
    {73, 7, 4},
    {75, 11, 3},
    {76, 11, 5},
    {77, 2, 3},
    {78, 5, 2},
    {79, 2, 3},
    {80, 6, 5},
    {82, 6, 2},
    {83, 12, 2},
    {84, 6, 3},
    {85, 4, 3},
    {86, 4, 2},
    {87, 12, 3},
    {89, 4, 3},
    {90, 1, 2},
    {91, 7, 4},
    {92, 7, 4},
    {93, 1, 2},
    {94, 11, 2},
    {96, 9, 1},
    {97, 8, 2},
    {98, 2, 1},
    {99, 4, 3},
    {100, 9, 2},
    {104, 10, 5},
    {105, 5, 3},
    {106, 1, 3},
    {109, 8, 5},
    {110, 3, 2},
    {114, 8, 4},
    {115, 5, 4},
    {116, 10, 5},
    {117, 6, 2},
    {118, 3, 3},
    {120, 12, 2},
    {121, 5, 2},
    {122, 10, 6},
    {123, 12, 4},
    {124, 9, 2},
    {126, 9, 4},
    {129, 5, 2},
    {130, 4, 4},
    {131, 12, 3},
    {132, 9, 4},
    {133, 1, 4},
    {134, 1, 4},
    {135, 11, 2},
    {136, 8, 3},
    {137, 8, 3},
    {139, 1, 5},
    {141, 4, 2},
    {142, 7, 3},
    {145, 5, 5},
    {146, 3, 2},
    {147, 3, 4},
    {148, 3, 4},
    {149, 7, 3},
    {150, 11, 4},
    {151, 5, 3},
    {152, 1, 5},
    {153, 1, 6},
    {154, 3, 6},
    {155, 9, 6},
    {157, 3, 2},
    {158, 1, 3},
    {159, 3, 3},
    {160, 9, 2},
    {163, 12, 4},
    {164, 1, 2},
    {165, 7, 2},
    {166, 12, 3},
    {167, 8, 5},
    {170, 12, 5},
    {171, 10, 2},
    {172, 9, 4},
    {175, 2, 4},
    {176, 8, 4},
    {177, 1, 4},
    {185, 9, 4},
    {187, 4, 2},
    {188, 4, 3},
    {189, 12, 5},
    {190, 3, 3},
    {194, 3, 3},
    {195, 12, 3},
    {197, 12, 3},
    {198, 12, 7},
    {199, 4, 2},
    {207, 8, 3},
    {208, 4, 4},
    {209, 9, 4},
    {210, 9, 4},
    {212, 6, 3},
    {213, 3, 3},
    {214, 11, 3},
    {220, 2, 3},
    {221, 10, 5},
    {222, 6, 2},
    {223, 2, 3},
    {224, 9, 6},
    {225, 7, 6},
    {227, 7, 5},
    {276, 2, 4},
    {279, 11, 4},
    {280, 1, 6},
    {281, 3, 5},
    {282, 8, 5},
    {283, 10, 5},
    {284, 4, 5},
    {285, 8, 6},
    {286, 6, 6},
    {287, 5, 6},
    {288, 11, 6},
    {289, 9, 6},
    {290, 2, 6},
    {293, 6, 2},
    {294, 4, 2},
    {295, 1, 3},
    {296, 11, 1},
    {297, 10, 3},
    {300, 3, 5},
    {301, 1, 3},
    {302, 2, 4},
    {303, 10, 3},
    {304, 1, 6},
    {305, 7, 6},
    {306, 11, 3},
    {310, 12, 6},
    {312, 6, 4},
    {313, 10, 3},
    {314, 4, 5},
    {317, 12, 4},
    {318, 3, 4},
    {321, 6, 5},
    {324, 3, 4},
    {325, 9, 4},
    {327, 7, 5},
    {330, 5, 4},
    {333, 7, 8},
    {336, 4, 5},
    {337, 10, 5},
    {338, 1, 5},
    {339, 11, 5},
    {340, 3, 5},
    {341, 8, 5},
    {342, 2, 4},
    {344, 11, 4},
    {345, 12, 4},
    {346, 7, 3},
    {348, 3, 6},
    {350, 1, 3},
    {352, 8, 7},
    {353, 12, 3},
    {356, 4, 2},
    {359, 3, 6},
    {371, 12, 3},
    {672, 2, 3},
    {673, 10, 6},
    {674, 6, 6},
    {675, 12, 6},
    {676, 4, 5},
    {677, 5, 6},
    {678, 2, 6},
    {679, 11, 6},
    {681, 5, 4},
    {684, 3, 3},
    {686, 9, 5},
    {687, 2, 2},
    {688, 5, 5},
    {689, 12, 3},
    {690, 11, 3},
    {691, 3, 5},
    {692, 3, 3},
    {694, 6, 3},
    {697, 12, 3},
    {701, 10, 2},
    {702, 2, 3},
    {704, 10, 3},
    {705, 11, 5},
    {706, 10, 3},
    {707, 8, 3},
    {708, 2, 3},
    {710, 7, 2},
    {711, 12, 4},
    {712, 8, 3},
    {713, 5, 3},
};

// Total mana of a power level.
int TotalOfPower(int power) { return power >= 8 ? 9 : power; }

// Demo accounts: each owns every card of its houses, more copies of the cheaper ones; the
// last one owns one copy of every card.
struct Account {
    const char* name;
    std::vector<int> houses;  // empty: one copy of every card
};
const Account kAccounts[] = {
    {"alice", {11, 3}},   // War and Hope
    {"bob", {8, 9}},      // Death and Despair
    {"carol", {}},
};

int CopiesOf(const Card& c, const Account& a) {
    if (a.houses.empty()) return 1;
    if (std::find(a.houses.begin(), a.houses.end(), c.house) == a.houses.end()) return 0;
    return c.power <= 2 ? 4 : c.power <= 4 ? 3 : c.power <= 6 ? 2 : 1;
}

bool WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::cerr << "make_server_seed: cannot write " << p << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[2]).empty()) {
        std::cerr << "usage: make_server_seed <output folder> <demo password>\n";
        return 2;
    }
    const fs::path out = argv[1];
    const std::string password = argv[2];
    std::error_code ec;
    fs::create_directories(out / "collections", ec);
    fs::create_directories(out / "pages", ec);
    if (ec) {
        std::cerr << "make_server_seed: cannot create " << out << ": " << ec.message() << "\n";
        return 1;
    }

    // Every card of the list has its cost, and nothing else has one.
    if (std::size(kCards) != GetCardList().size() ||
        !std::equal(std::begin(kCards), std::end(kCards), GetCardList().begin(),
                    [](const Card& c, const CCardListEntry& e) { return c.id == e.id; })) {
        std::cerr << "make_server_seed: the cost table does not match the card list\n";
        return 1;
    }

    std::string costs = "* Spell costs: card id:first amount:second amount:house\n";
    for (const Card& c : kCards) {
        const int total = TotalOfPower(c.power);
        costs += std::to_string(c.id) + ":" + std::to_string((total + 1) / 2) + ":" + std::to_string(total / 2) + ":" +
                 std::to_string(c.house) + "\n";
    }
    bool ok = WriteFile(out / "costs.txt", costs);

    std::string accounts = "* Demo accounts; their password is in demo_password.txt\n";
    for (const Account& a : kAccounts) {
        accounts += std::string(a.name) + "\n";
        std::string coll = std::string("* Collection of ") + a.name + ": card id:copies\n";
        for (const Card& c : kCards)
            if (int n = CopiesOf(c, a)) coll += std::to_string(c.id) + ":" + std::to_string(n) + "\n";
        ok = WriteFile(out / "collections" / (std::string(a.name) + ".txt"), coll) && ok;
    }
    ok = WriteFile(out / "accounts.txt", accounts) && ok;
    // A player the operator adds starts with one copy of every card.
    std::string starter = "* Collection of a new player: card id:copies\n";
    for (const Card& c : kCards) starter += std::to_string(c.id) + ":1\n";
    ok = WriteFile(out / "starter.txt", starter) && ok;
    ok = WriteFile(out / "demo_password.txt",
                   "* The password of every demo account (build setting ORV_DEMO_PASSWORD)\n" + password + "\n") &&
         ok;

    return ok ? 0 : 1;
}
