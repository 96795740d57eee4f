#include "data/installation/catalog.h"

#include <algorithm>
#include <array>

namespace orv::data {
namespace {

constexpr CardInfo kCards[] = {
    {4, "Wrack", 3, 3},
    {5, "Forced March", 2, 4},
    {6, "Rite Of Growth", 3, 3},
    {7, "Jinx", 3, 3},
    {8, "Veteran", 3, 1},
    {9, "Deluge", 5, 128},
    {10, "Barkskin", 3, 3},
    {11, "Beast's Embrace", 3, 3},
    {12, "Altar of Blood", 3, 64},
    {13, "Healing Hands", 3, 1},
    {14, "Insurrection", 3, 64},
    {15, "Legion of the Dead", 1, 16},
    {17, "Fortify", 3, 64},
    {18, "Change of Heart", 2, 64},
    {19, "Domesticate", 3, 12},
    {20, "Civilize", 2, 8},
    {22, "Sword of Zana", 5, 4},
    {23, "Pyrrhic Victory", 5, 12},
    {24, "Venom'd Arrow", 2, 3},
    {25, "Dryad's Favors", 5, 1},
    {26, "Oasis", 3, 64},
    {27, "Zana's Blessing", 5, 4},
    {28, "Valiant Stand", 5, 64},
    {30, "Faerie Fire", 5, 4},
    {32, "Werewolf", 1, 16},
    {33, "Binding Cube", 5, 12},
    {34, "Sentinel", 5, 3},
    {36, "Pixie Dust", 3, 3},
    {37, "Albatross", 3, 3},
    {39, "Mechanical Man", 1, 16},
    {40, "Revenants", 1, 16},
    {41, "Skeleton", 1, 16},
    {42, "Ancient King", 2, 64},
    {43, "Water Walking", 3, 12},
    {44, "Strength of Body", 3, 3},
    {47, "Ascension", 2, 1},
    {49, "Armor to Meat", 3, 1},
    {50, "Bow of Quickening", 3, 1},
    {51, "Rain of Arrows", 5, 4},
    {52, "Berserkers", 3, 4},
    {54, "Bolt of Somersaults", 2, 12},
    {55, "Disorient", 2, 12},
    {56, "Amok", 2, 4},
    {57, "Outlaws", 3, 12},
    {59, "Stalking Blyk", 1, 16},
    {60, "Trolls", 1, 16},
    {64, "Man of Iron", 1, 16},
    {67, "Obsidian Dragon", 1, 16},
    {68, "Manticore", 1, 16},
    {69, "Tree Man", 1, 16},
    {71, "Banshee", 1, 16},
    {72, "Changelings", 3, 64},
    {73, "Disintegrate", 2, 3},
    {75, "Lightning Bolt", 2, 3},
    {76, "Fireball", 2, 12},
    {77, "Healing Spring", 3, 16},
    {78, "Minion of Order", 3, 3},
    {79, "Regenerate", 3, 3},
    {80, "Bog Horror", 1, 16},
    {82, "Vicious Strength", 3, 3},
    {83, "Water Breathing", 3, 12},
    {84, "Swamp Land", 2, 16},
    {85, "Mountain", 2, 32},
    {86, "Plains", 2, 16},
    {87, "Inundate", 2, 32},
    {89, "Forestation", 2, 16},
    {90, "Mountain Pass", 3, 16},
    {91, "Void", 2, 16},
    {92, "Volcano", 3, 32},
    {93, "Ogi's Armor", 3, 1},
    {94, "Flaming Sword", 3, 1},
    {96, "Weakness", 3, 3},
    {97, "Body Rot", 3, 3},
    {98, "Healing Balm", 3, 1},
    {99, "Ngozi's Way", 3, 4},
    {100, "Stupefy", 3, 3},
    {104, "Rain of Blood", 2, 12},
    {105, "Legionnaires", 3, 4},
    {106, "Shieldbearers", 3, 4},
    {109, "Skeletal Horror", 1, 16},
    {110, "Spirit Sword", 3, 1},
    {114, "Accursed Minion", 5, 3},
    {115, "Retribution", 5, 3},
    {116, "Dragon's Teeth", 2, 64},
    {117, "Cannibalism", 3, 3},
    {118, "Bella's Sigil", 3, 8},
    {120, "Kumatru Trance", 3, 1},
    {121, "Whipping Boy", 3, 3},
    {122, "Spawn of Toganni", 2, 64},
    {123, "Mirrored Armor", 5, 1},
    {124, "Mark of Ulanoth", 3, 1},
    {126, "Betrayal", 3, 8},
    {129, "Codex of Order", 3, 1},
    {130, "Huntsman", 1, 16},
    {131, "Dracha's Sphere", 3, 4},
    {132, "Forsaken", 5, 3},
    {133, "Master Smith", 3, 64},
    {134, "Master Bowyer", 3, 64},
    {135, "Kumatru Archer", 3, 1},
    {136, "Gifts of the Fallen", 3, 12},
    {137, "Necromancer", 3, 1},
    {139, "Astronomic Clock", 3, 64},
    {141, "Nomadic Tribe", 3, 4},
    {142, "Limbo", 3, 16},
    {145, "The Star Chamber", 3, 64},
    {146, "Ritual Cleansing", 2, 1},
    {147, "Restoration", 2, 12},
    {148, "Cleansing Light", 2, 12},
    {149, "Nullify", 2, 16},
    {150, "Marauders", 5, 4},
    {151, "Citizens' Militia", 3, 64},
    {152, "City-State", 2, 64},
    {153, "Found City", 2, 16},
    {154, "Army of Light", 2, 64},
    {155, "Possession", 5, 4},
    {157, "Lienna's Steed", 2, 4},
    {158, "Flying Carpet", 3, 4},
    {159, "Lienna's Sigil", 3, 12},
    {160, "Arcane Stigma", 3, 3},
    {163, "Xia's Walk", 5, 3},
    {164, "Ogi's Gauntlet", 3, 1},
    {165, "Chaos Fog", 3, 1},
    {166, "Inscrutability", 3, 12},
    {167, "Reanimate", 5, 3},
    {170, "Mirage", 5, 16},
    {171, "Demon's Tongue", 3, 1},
    {172, "False Prophet", 3, 64},
    {175, "Fountain of Youth", 3, 16},
    {176, "Plague", 3, 12},
    {177, "Golem", 1, 16},
    {185, "Harrowing Cry", 2, 12},
    {187, "Shaman's Walk", 3, 1},
    {188, "Stone Circle", 3, 16},
    {189, "Parted Sea", 5, 16},
    {190, "Prophet", 3, 1},
    {194, "Sanctuary", 3, 16},
    {195, "Kumatru Library", 3, 16},
    {197, "Freeze", 2, 16},
    {198, "Ice Age", 3, 128},
    {199, "Caravan", 3, 4},
    {207, "Haunted Forest", 3, 16},
    {208, "Primeval Forest", 3, 16},
    {209, "Ill Winds", 3, 64},
    {210, "Bleak Isle", 3, 64},
    {212, "Fortitude", 3, 12},
    {213, "Redeemer's Sword", 3, 1},
    {214, "Leadership", 3, 1},
    {220, "Faerie Circle", 3, 16},
    {221, "Gogar's Wrath", 2, 64},
    {222, "Berserker Blade", 3, 1},
    {223, "Prismatic Serpent", 1, 16},
    {224, "Pact of Mystery", 3, 128},
    {225, "The Unmagicking", 2, 128},
    {227, "Pages to Dust", 3, 128},
    {276, "Sylph", 1, 16},
    {279, "Call to Arms", 3, 64},
    {280, "Citadel", 3, 64},
    {281, "Ring of Light", 3, 64},
    {282, "Necropolis", 3, 64},
    {283, "Will to Power", 3, 64},
    {284, "World Dance", 3, 64},
    {285, "Cenotaph of Will", 3, 128},
    {286, "Aura of World", 3, 128},
    {287, "Threshold of Order", 3, 128},
    {288, "Augur of Strife", 3, 128},
    {289, "Balance of Mystery", 3, 128},
    {290, "Focus of Clarity", 3, 128},
    {293, "Carapace", 3, 3},
    {294, "Jaguar's Blood", 3, 3},
    {295, "Shell of Gold", 2, 3},
    {296, "True Aim", 3, 1},
    {297, "Pantogar's Curse", 3, 3},
    {300, "Hero's Legacy", 5, 1},
    {301, "Settlement", 2, 4},
    {302, "Fertility", 3, 64},
    {303, "Runts", 3, 64},
    {304, "Progress", 3, 128},
    {305, "Famine", 3, 128},
    {306, "Farm-Boys", 3, 64},
    {310, "Insight", 3, 128},
    {312, "Minotaur", 1, 16},
    {313, "Boggart", 1, 16},
    {314, "Lycanthropy", 2, 4},
    {317, "Yfreet", 1, 16},
    {318, "Pegasus", 1, 16},
    {321, "Giant", 1, 16},
    {324, "Celestial Sphere", 1, 16},
    {325, "Maloch Horror", 1, 16},
    {327, "Brimstone Dragon", 1, 16},
    {330, "Pyx", 2, 12},
    {333, "Apocalypse", 3, 128},
    {336, "Burst of World", 2, 128},
    {337, "Burst of Will", 2, 128},
    {338, "Burst of Order", 2, 128},
    {339, "Burst of Strife", 2, 128},
    {340, "Burst of Clarity", 2, 128},
    {341, "Burst of Mystery", 2, 128},
    {342, "Will o' the Wisp", 5, 4},
    {344, "Skirmish", 5, 12},
    {345, "Belvario's Trap", 2, 12},
    {346, "Wasteland", 2, 16},
    {348, "Blinding Orb", 5, 128},
    {350, "Ogi's Arrows", 3, 4},
    {352, "Pestilence", 5, 128},
    {353, "Nereid's Curse", 3, 12},
    {356, "Mountain Climb", 3, 12},
    {359, "Intercession", 5, 128},
    {371, "Flight", 3, 4},
    {672, "Elven Piper", 3, 4},
    {673, "Cauldron of Strife", 3, 128},
    {674, "Rite of Mystery", 3, 128},
    {675, "Oculus of Will", 3, 128},
    {676, "Wolf Pack", 1, 16},
    {677, "Sign of Order", 3, 128},
    {678, "Source of World", 3, 128},
    {679, "Point of Clarity", 3, 128},
    {681, "Allies", 2, 64},
    {684, "Abatement", 2, 16},
    {686, "Fear", 5, 12},
    {687, "Fleetness", 2, 4},
    {688, "Complacency", 5, 12},
    {689, "Circle of Wisdom", 2, 4},
    {690, "Slay Monster", 2, 8},
    {691, "Bolstering Spirit", 5, 64},
    {692, "Winnowing Sigil", 2, 3},
    {694, "Power", 3, 3},
    {697, "Hypnotic Trance", 3, 2},
    {701, "Venom'd Blade", 3, 1},
    {702, "Second Chance", 2, 1},
    {704, "Homunculi", 1, 16},
    {705, "Warlord", 2, 64},
    {706, "Forbidden Ichor", 2, 1},
    {707, "Unholy Aura", 3, 3},
    {708, "Fairie Knight", 3, 1},
    {710, "Chaos Feature", 2, 3},
    {711, "Dracha's Trade", 3, 64},
    {712, "Spectre's Curse", 3, 3},
    {713, "Pacifism", 3, 1},
};

constexpr ManaInfo kMana[] = {
    {1, "Order", ink(240, 220, 140)},  {2, "Strife", ink(214, 52, 40)}, {4, "Clarity", ink(72, 140, 232)},
    {8, "Mystery", ink(146, 76, 196)}, {16, "Will", ink(236, 144, 40)}, {32, "World", ink(64, 172, 72)},
};

constexpr HouseInfo kHouses[] = {
    {1, "Making", "making", 1, 16, 2, ink(184, 120, 56)},
    {2, "Life", "life", 4, 32, 3, ink(120, 208, 96)},
    {3, "Hope", "hope", 4, 1, 11, ink(236, 216, 120)},
    {4, "Nature", "nature", 32, 1, 9, ink(40, 136, 56)},
    {5, "Justice", "justice", 1, 8, 4, ink(152, 172, 208)},
    {6, "Body", "body", 32, 8, 0, ink(204, 144, 104)},
    {7, "Unmaking", "unmaking", 2, 32, 8, ink(212, 96, 32)},
    {8, "Death", "death", 8, 16, 7, ink(96, 88, 108)},
    {9, "Despair", "despair", 8, 2, 10, ink(72, 64, 156)},
    {10, "Abomination", "abomination", 16, 2, 6, ink(156, 52, 124)},
    {11, "War", "war", 2, 4, 5, ink(204, 32, 32)},
    {12, "Mind", "mind", 16, 4, 1, ink(64, 176, 216)},
};

constexpr NationInfo kNations[] = {
    {1, "cyclops", "Cyclops", "cyclop.bm_", 6, ink(204, 152, 112), ink(150, 100, 60)},
    {2, "djinn", "Djinn", "djin.bm_", 12, ink(96, 164, 232), ink(232, 200, 80)},
    {4, "dwarf", "Dwarf", "dwarf.bm_", 1, ink(232, 184, 144), ink(172, 104, 40)},
    {8, "elf", "Elf", "el.bm_", 2, ink(240, 212, 172), ink(88, 188, 88)},
    {16, "gargoyle", "Gargoyle", "gargoyle.bm_", 5, ink(148, 148, 160), ink(100, 112, 152)},
    {32, "human", "Human", "huma.bm_", 11, ink(228, 188, 150), ink(192, 40, 40)},
    {64, "imp", "Imp", "imp.bm_", 10, ink(204, 68, 60), ink(120, 40, 112)},
    {128, "keeper", "Keeper", "keeper.bm_", 8, ink(196, 196, 184), ink(72, 60, 92)},
    {256, "misfit", "Misfit", "misft.bm_", 7, ink(164, 192, 96), ink(204, 104, 40)},
    {512, "satyr", "Satyr", "saty.bm_", 4, ink(212, 164, 112), ink(104, 72, 40)},
    {1024, "shadow", "Shadow", "shadow.bm_", 9, ink(64, 56, 96), ink(40, 32, 72)},
    {2048, "vision", "Vision", "vision.bm_", 3, ink(252, 244, 208), ink(248, 228, 140)},
};

constexpr int kMonsterPictures[] = {15,  32,  39,  40,  41,  59,  60,  64,  67,  68,  69,  71,  80,  109, 130,
                                    177, 223, 276, 312, 313, 317, 318, 321, 324, 325, 327, 676, 704, 314};

constexpr TerrainInfo kTerrain[] = {
    {0, "Plain", ink(148, 180, 92), ink(120, 156, 72)},     {1, "Forest", ink(72, 128, 56), ink(24, 96, 40)},
    {2, "Water", ink(48, 96, 196), ink(150, 196, 240)},     {3, "Mountain", ink(136, 124, 112), ink(232, 232, 240)},
    {4, "Desert", ink(224, 196, 124), ink(196, 160, 88)},   {5, "Volcano", ink(96, 56, 48), ink(244, 96, 24)},
    {6, "Void", ink(44, 24, 64), ink(132, 72, 196)},        {7, "Swamp", ink(84, 104, 64), ink(56, 72, 40)},
    {10, "Ice", ink(204, 228, 248), ink(152, 196, 232)},
};

}  // namespace

std::span<const CardInfo> cards() { return kCards; }

const CardInfo* findCard(int id) {
    for (const CardInfo& c : kCards)
        if (c.id == id) return &c;
    return nullptr;
}

std::string_view targetWord(int target) {
    switch (target) {
        case 1: return "Recruit";
        case 2: return "Monster";
        case 3: return "Minion";
        case 4: return "Recruit Group";
        case 8: return "Monster Group";
        case 12: return "Group";
        case 16: return "Square";
        case 32: return "Terrain";
        case 64: return "Structure";
        case 128: return "World";
        default: return "";
    }
}

std::string_view kindWord(int kind) {
    switch (kind) {
        case 1: return "Summoning";
        case 2: return "Manifestation";
        case 3: return "Alteration";
        case 4: return "Conjuration";
        case 5: return "Hero";
        default: return "";
    }
}

std::span<const ManaInfo> manaKinds() { return kMana; }

const ManaInfo& mana(int bit) {
    for (const ManaInfo& m : kMana)
        if (m.bit == bit) return m;
    return kMana[0];
}

std::span<const HouseInfo> houses() { return kHouses; }
std::span<const NationInfo> nations() { return kNations; }
std::span<const int> monsterPictures() { return kMonsterPictures; }

const TerrainInfo& terrain(int type) {
    for (const TerrainInfo& t : kTerrain)
        if (t.type == type) return t;
    return kTerrain[0];
}

}  // namespace orv::data
