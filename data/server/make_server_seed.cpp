// Writes the reference server's seed data into the folder given as the first argument:
//
//   costs.txt              the spell cost of every card, one "id:first:second:house" line
//   accounts.txt           the demo account names, one a line
//   demo_password.txt      the password of every demo account (from the build setting
//                          ORV_DEMO_PASSWORD, second argument)
//   collections/<name>.txt each demo account's cards, one "id:copies" line per card
//   pages/<Page>.htm       the web and help pages the programs open in the browser
//
// The server copies this into its store the first time it starts with an empty data folder.
// Lines starting with "*" are comments, as in the download formats.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each card's house and power (1 = the cheapest .. 8 = the strongest). The cost spends the
// house's two mana kinds: the first kind takes the larger half.
struct Card {
    int id;
    const char* name;
    int house;
    int power;
};

// Houses: 1 Making, 2 Life, 3 Hope, 4 Nature, 5 Justice, 6 Body, 7 Unmaking, 8 Death,
// 9 Despair, 10 Abomination, 11 War, 12 Mind.
constexpr Card kCards[] = {
    {4, "Wrack", 9, 2},
    {5, "Forced March", 11, 2},
    {6, "Rite Of Growth", 2, 3},
    {7, "Jinx", 9, 2},
    {8, "Veteran", 11, 2},
    {9, "Deluge", 12, 6},
    {10, "Barkskin", 4, 2},
    {11, "Beast's Embrace", 4, 3},
    {12, "Altar of Blood", 10, 4},
    {13, "Healing Hands", 2, 1},
    {14, "Insurrection", 7, 4},
    {15, "Legion of the Dead", 8, 6},
    {17, "Fortify", 1, 3},
    {18, "Change of Heart", 12, 5},
    {19, "Domesticate", 4, 3},
    {20, "Civilize", 5, 3},
    {22, "Sword of Zana", 11, 5},
    {23, "Pyrrhic Victory", 10, 5},
    {24, "Venom'd Arrow", 10, 2},
    {25, "Dryad's Favors", 2, 4},
    {26, "Oasis", 4, 3},
    {27, "Zana's Blessing", 11, 5},
    {28, "Valiant Stand", 3, 5},
    {30, "Faerie Fire", 2, 5},
    {32, "Werewolf", 4, 4},
    {33, "Binding Cube", 5, 5},
    {34, "Sentinel", 5, 4},
    {36, "Pixie Dust", 2, 2},
    {37, "Albatross", 9, 2},
    {39, "Mechanical Man", 1, 5},
    {40, "Revenants", 8, 4},
    {41, "Skeleton", 8, 3},
    {42, "Ancient King", 5, 5},
    {43, "Water Walking", 12, 2},
    {44, "Strength of Body", 6, 2},
    {47, "Ascension", 3, 4},
    {49, "Armor to Meat", 6, 2},
    {50, "Bow of Quickening", 11, 2},
    {51, "Rain of Arrows", 11, 5},
    {52, "Berserkers", 6, 3},
    {54, "Bolt of Somersaults", 12, 4},
    {55, "Disorient", 9, 3},
    {56, "Amok", 7, 3},
    {57, "Outlaws", 11, 3},
    {59, "Stalking Blyk", 10, 4},
    {60, "Trolls", 6, 6},
    {64, "Man of Iron", 1, 4},
    {67, "Obsidian Dragon", 7, 7},
    {68, "Manticore", 10, 5},
    {69, "Tree Man", 4, 4},
    {71, "Banshee", 8, 5},
    {72, "Changelings", 7, 4},
    {73, "Disintegrate", 7, 4},
    {75, "Lightning Bolt", 11, 3},
    {76, "Fireball", 11, 5},
    {77, "Healing Spring", 2, 3},
    {78, "Minion of Order", 5, 2},
    {79, "Regenerate", 2, 3},
    {80, "Bog Horror", 6, 5},
    {82, "Vicious Strength", 6, 2},
    {83, "Water Breathing", 12, 2},
    {84, "Swamp Land", 6, 3},
    {85, "Mountain", 4, 3},
    {86, "Plains", 4, 2},
    {87, "Inundate", 12, 3},
    {89, "Forestation", 4, 3},
    {90, "Mountain Pass", 1, 2},
    {91, "Void", 7, 4},
    {92, "Volcano", 7, 4},
    {93, "Ogi's Armor", 1, 2},
    {94, "Flaming Sword", 11, 2},
    {96, "Weakness", 9, 1},
    {97, "Body Rot", 8, 2},
    {98, "Healing Balm", 2, 1},
    {99, "Ngozi's Way", 4, 3},
    {100, "Stupefy", 9, 2},
    {104, "Rain of Blood", 10, 5},
    {105, "Legionnaires", 5, 3},
    {106, "Shieldbearers", 1, 3},
    {109, "Skeletal Horror", 8, 5},
    {110, "Spirit Sword", 3, 2},
    {114, "Accursed Minion", 8, 4},
    {115, "Retribution", 5, 4},
    {116, "Dragon's Teeth", 10, 5},
    {117, "Cannibalism", 6, 2},
    {118, "Bella's Sigil", 3, 3},
    {120, "Kumatru Trance", 12, 2},
    {121, "Whipping Boy", 5, 2},
    {122, "Spawn of Toganni", 10, 6},
    {123, "Mirrored Armor", 12, 4},
    {124, "Mark of Ulanoth", 9, 2},
    {126, "Betrayal", 9, 4},
    {129, "Codex of Order", 5, 2},
    {130, "Huntsman", 4, 4},
    {131, "Dracha's Sphere", 12, 3},
    {132, "Forsaken", 9, 4},
    {133, "Master Smith", 1, 4},
    {134, "Master Bowyer", 1, 4},
    {135, "Kumatru Archer", 11, 2},
    {136, "Gifts of the Fallen", 8, 3},
    {137, "Necromancer", 8, 3},
    {139, "Astronomic Clock", 1, 5},
    {141, "Nomadic Tribe", 4, 2},
    {142, "Limbo", 7, 3},
    {145, "The Star Chamber", 5, 5},
    {146, "Ritual Cleansing", 3, 2},
    {147, "Restoration", 3, 4},
    {148, "Cleansing Light", 3, 4},
    {149, "Nullify", 7, 3},
    {150, "Marauders", 11, 4},
    {151, "Citizens' Militia", 5, 3},
    {152, "City-State", 1, 5},
    {153, "Found City", 1, 6},
    {154, "Army of Light", 3, 6},
    {155, "Possession", 9, 6},
    {157, "Lienna's Steed", 3, 2},
    {158, "Flying Carpet", 1, 3},
    {159, "Lienna's Sigil", 3, 3},
    {160, "Arcane Stigma", 9, 2},
    {163, "Xia's Walk", 12, 4},
    {164, "Ogi's Gauntlet", 1, 2},
    {165, "Chaos Fog", 7, 2},
    {166, "Inscrutability", 12, 3},
    {167, "Reanimate", 8, 5},
    {170, "Mirage", 12, 5},
    {171, "Demon's Tongue", 10, 2},
    {172, "False Prophet", 9, 4},
    {175, "Fountain of Youth", 2, 4},
    {176, "Plague", 8, 4},
    {177, "Golem", 1, 4},
    {185, "Harrowing Cry", 9, 4},
    {187, "Shaman's Walk", 4, 2},
    {188, "Stone Circle", 4, 3},
    {189, "Parted Sea", 12, 5},
    {190, "Prophet", 3, 3},
    {194, "Sanctuary", 3, 3},
    {195, "Kumatru Library", 12, 3},
    {197, "Freeze", 12, 3},
    {198, "Ice Age", 12, 7},
    {199, "Caravan", 4, 2},
    {207, "Haunted Forest", 8, 3},
    {208, "Primeval Forest", 4, 4},
    {209, "Ill Winds", 9, 4},
    {210, "Bleak Isle", 9, 4},
    {212, "Fortitude", 6, 3},
    {213, "Redeemer's Sword", 3, 3},
    {214, "Leadership", 11, 3},
    {220, "Faerie Circle", 2, 3},
    {221, "Gogar's Wrath", 10, 5},
    {222, "Berserker Blade", 6, 2},
    {223, "Prismatic Serpent", 2, 3},
    {224, "Pact of Mystery", 9, 6},
    {225, "The Unmagicking", 7, 6},
    {227, "Pages to Dust", 7, 5},
    {276, "Sylph", 2, 4},
    {279, "Call to Arms", 11, 4},
    {280, "Citadel", 1, 6},
    {281, "Ring of Light", 3, 5},
    {282, "Necropolis", 8, 5},
    {283, "Will to Power", 10, 5},
    {284, "World Dance", 4, 5},
    {285, "Cenotaph of Will", 8, 6},
    {286, "Aura of World", 6, 6},
    {287, "Threshold of Order", 5, 6},
    {288, "Augur of Strife", 11, 6},
    {289, "Balance of Mystery", 9, 6},
    {290, "Focus of Clarity", 2, 6},
    {293, "Carapace", 6, 2},
    {294, "Jaguar's Blood", 4, 2},
    {295, "Shell of Gold", 1, 3},
    {296, "True Aim", 11, 1},
    {297, "Pantogar's Curse", 10, 3},
    {300, "Hero's Legacy", 3, 5},
    {301, "Settlement", 1, 3},
    {302, "Fertility", 2, 4},
    {303, "Runts", 10, 3},
    {304, "Progress", 1, 6},
    {305, "Famine", 7, 6},
    {306, "Farm-Boys", 11, 3},
    {310, "Insight", 12, 6},
    {312, "Minotaur", 6, 4},
    {313, "Boggart", 10, 3},
    {314, "Lycanthropy", 4, 5},
    {317, "Yfreet", 12, 4},
    {318, "Pegasus", 3, 4},
    {321, "Giant", 6, 5},
    {324, "Celestial Sphere", 3, 4},
    {325, "Maloch Horror", 9, 4},
    {327, "Brimstone Dragon", 7, 5},
    {330, "Pyx", 5, 4},
    {333, "Apocalypse", 7, 8},
    {336, "Burst of World", 4, 5},
    {337, "Burst of Will", 10, 5},
    {338, "Burst of Order", 1, 5},
    {339, "Burst of Strife", 11, 5},
    {340, "Burst of Clarity", 3, 5},
    {341, "Burst of Mystery", 8, 5},
    {342, "Will o' the Wisp", 2, 4},
    {344, "Skirmish", 11, 4},
    {345, "Belvario's Trap", 12, 4},
    {346, "Wasteland", 7, 3},
    {348, "Blinding Orb", 3, 6},
    {350, "Ogi's Arrows", 1, 3},
    {352, "Pestilence", 8, 7},
    {353, "Nereid's Curse", 12, 3},
    {356, "Mountain Climb", 4, 2},
    {359, "Intercession", 3, 6},
    {371, "Flight", 12, 3},
    {672, "Elven Piper", 2, 3},
    {673, "Cauldron of Strife", 10, 6},
    {674, "Rite of Mystery", 6, 6},
    {675, "Oculus of Will", 12, 6},
    {676, "Wolf Pack", 4, 5},
    {677, "Sign of Order", 5, 6},
    {678, "Source of World", 2, 6},
    {679, "Point of Clarity", 11, 6},
    {681, "Allies", 5, 4},
    {684, "Abatement", 3, 3},
    {686, "Fear", 9, 5},
    {687, "Fleetness", 2, 2},
    {688, "Complacency", 5, 5},
    {689, "Circle of Wisdom", 12, 3},
    {690, "Slay Monster", 11, 3},
    {691, "Bolstering Spirit", 3, 5},
    {692, "Winnowing Sigil", 3, 3},
    {694, "Power", 6, 3},
    {697, "Hypnotic Trance", 12, 3},
    {701, "Venom'd Blade", 10, 2},
    {702, "Second Chance", 2, 3},
    {704, "Homunculi", 10, 3},
    {705, "Warlord", 11, 5},
    {706, "Forbidden Ichor", 10, 3},
    {707, "Unholy Aura", 8, 3},
    {708, "Fairie Knight", 2, 3},
    {710, "Chaos Feature", 7, 2},
    {711, "Dracha's Trade", 12, 4},
    {712, "Spectre's Curse", 8, 3},
    {713, "Pacifism", 5, 3},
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

// The pages the programs open on the web server (and the help pages they may open there).
const char* const kPages[] = {
    "CreateAccount", "EditAccount",   "BuyCards",      "TopTen",         "Download",
    "VendorAd",      "AboutOrvalis",  "HelpContents",  "HelpGamePlay",   "HelpCardwright",
    "HelpDeleteDeck", "HelpChooseMana", "HelpTargetRecruit", "HelpRemCards", "HelpLogin",
    "HelpVelmora",   "HelpChooseDeck",
};

std::string PageTitle(const std::string& page) {
    static const std::map<std::string, std::string> titles = {
        {"CreateAccount", "Create an account"},
        {"EditAccount", "Your account"},
        {"BuyCards", "More cards"},
        {"TopTen", "The best players"},
        {"Download", "Get the newest Orvalis"},
        {"VendorAd", "Our partners"},
        {"AboutOrvalis", "About Orvalis"},
        {"HelpContents", "Orvalis help"},
        {"HelpGamePlay", "How a duel is played"},
        {"HelpCardwright", "Building decks with Cardwright"},
        {"HelpDeleteDeck", "Deleting a deck"},
        {"HelpChooseMana", "Choosing the mana of a castle"},
        {"HelpTargetRecruit", "Aiming a card at a recruit"},
        {"HelpRemCards", "Cards missing from your collection"},
        {"HelpLogin", "Logging in"},
        {"HelpVelmora", "The lobby"},
        {"HelpChooseDeck", "Choosing a deck"},
    };
    auto it = titles.find(page);
    return it == titles.end() ? page : it->second;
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
    ok = WriteFile(out / "demo_password.txt",
                   "* The password of every demo account (build setting ORV_DEMO_PASSWORD)\n" + password + "\n") &&
         ok;

    for (const char* page : kPages) {
        const std::string title = PageTitle(page);
        ok = WriteFile(out / "pages" / (std::string(page) + ".htm"),
                       "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                           "</title></head>\n<body><h1>" + title +
                           "</h1>\n<p>This page is served by the Orvalis reference server.</p></body></html>\n") &&
             ok;
    }
    return ok ? 0 : 1;
}
