#pragma once
// What the generated data is about: the cards, the houses and their mana
// kinds, the nations of recruits and the terrain types, with the colours the
// pictures give them.
#include <span>
#include <string_view>

#include "data/installation/canvas.h"

namespace orv::data {

struct CardInfo {
    int id;
    const char* name;
    int kind;    // catalogue kind: 1 summoning, 2 manifestation, 3 alteration, 5 hero (a conjuration)
    int target;  // target kind bits
};
std::span<const CardInfo> cards();
const CardInfo* findCard(int id);
// Card type line in the deck editor's words ("Recruit Group Manifestation").
std::string_view targetWord(int target);
std::string_view kindWord(int kind);

// Mana kinds by bit: 1 Order, 2 Strife, 4 Clarity, 8 Mystery, 16 Will, 32 World.
struct ManaInfo {
    int bit;
    const char* name;
    Pixel555 colour;
};
std::span<const ManaInfo> manaKinds();
const ManaInfo& mana(int bit);

struct HouseInfo {
    int number;          // 1..12
    const char* name;    // "Making"
    const char* file;    // "making" (picture names)
    int manaA, manaB;    // its two mana kinds
    int nation;          // index into nations()
    Pixel555 colour;
};
std::span<const HouseInfo> houses();

struct NationInfo {
    int bit;
    const char* folder;    // "cyclops"
    const char* title;     // "Cyclops"
    const char* portrait;  // "cyclop.bm_"
    int house;             // 1..12
    Pixel555 skin;
    Pixel555 cloth;
};
std::span<const NationInfo> nations();

// The summoning cards whose monsters have pictures of their own, plus 314
// (the wolves that Lycanthropy calls up).
std::span<const int> monsterPictures();

struct TerrainInfo {
    int type;
    const char* name;
    Pixel555 ground;
    Pixel555 feature;
};
const TerrainInfo& terrain(int type);  // 0..7, 10; other values give plain

// Seat colours: the first seat red, the second blue, the neutral side white.
constexpr Pixel555 kSeatRed = ink(200, 40, 32);
constexpr Pixel555 kSeatBlue = ink(40, 96, 224);
constexpr Pixel555 kSeatWhite = ink(232, 232, 224);

}  // namespace orv::data
