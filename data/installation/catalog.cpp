/*
 * Holds the fixed tables behind the generated data and turns ids, bits and type numbers into names
 * and colours. The card list is the one part built at run time: it is converted from GetCardList()
 * on first use and then kept. Mana kinds, houses, nations and terrain are constexpr arrays, handed
 * out as spans or searched by key. A miss is answered in three ways: findCard gives null, the word
 * functions give an empty string, and mana and terrain give the first row of their table.
 */
#include "data/installation/catalog.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/card_names.h"

namespace orv::data {
namespace {

constexpr ManaInfo kMana[] = {
    {1, "Order", ink(240, 220, 140)},  {2, "Strife", ink(214, 52, 40)}, {4, "Clarity", ink(72, 140, 232)},
    {8, "Mystery", ink(146, 76, 196)}, {16, "Will", ink(236, 144, 40)}, {32, "World", ink(64, 172, 72)},
};

// The nation column is a zero-based index into kNations, so it depends on that table's order:
// Making has 2, the dwarf row, whose house is 1 again. Moving a row of kNations means renumbering
// this column.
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

// Types 8 and 9 have no row and type 10 sits at index 8, so rows are found by their type field,
// not by position.
constexpr TerrainInfo kTerrain[] = {
    {0, "Plain", ink(148, 180, 92), ink(120, 156, 72)},     {1, "Forest", ink(72, 128, 56), ink(24, 96, 40)},
    {2, "Water", ink(48, 96, 196), ink(150, 196, 240)},     {3, "Mountain", ink(136, 124, 112), ink(232, 232, 240)},
    {4, "Desert", ink(224, 196, 124), ink(196, 160, 88)},   {5, "Volcano", ink(96, 56, 48), ink(244, 96, 24)},
    {6, "Void", ink(44, 24, 64), ink(132, 72, 196)},        {7, "Swamp", ink(84, 104, 64), ink(56, 72, 40)},
    {10, "Ice", ink(204, 228, 248), ink(152, 196, 232)},
};

}  // namespace

// The catalogue's view of the one card list.
const std::vector<CardInfo>& catalogue() {
    // Filled once and const afterwards, so spans from cards() and pointers from findCard stay
    // valid. Names are carried as pointers, so their text has to outlive the list.
    static const std::vector<CardInfo> list = [] {
        std::vector<CardInfo> out;
        for (const CCardListEntry& e : GetCardList()) out.push_back({e.id, e.name, CatalogKind(e.kind), e.targetKind});
        return out;
    }();
    return list;
}

std::span<const CardInfo> cards() { return catalogue(); }

const CardInfo* findCard(int id) {
    for (const CardInfo& c : catalogue())
        if (c.id == id) return &c;
    return nullptr;
}

std::string_view targetWord(int target) {
    // Whole values are matched, not single bits: 12 is 4 + 8 and has a word of its own, while 5
    // gives an empty string.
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
    // A value that is not exactly one listed bit, such as 3, ends here and gets Order.
    return kMana[0];
}

std::span<const HouseInfo> houses() { return kHouses; }
std::span<const NationInfo> nations() { return kNations; }
std::span<const int> monsterPictures() { return kMonsterPictures; }

const TerrainInfo& terrain(int type) {
    for (const TerrainInfo& t : kTerrain)
        if (t.type == type) return t;
    // Plain has to stay the first row, because unlisted types such as 8 get whatever stands there.
    return kTerrain[0];
}

}  // namespace orv::data
