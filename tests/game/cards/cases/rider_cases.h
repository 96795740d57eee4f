#pragma once
// The cards whose effects ride on their creature's group, and the ways of leaving play the
// rider cases drive each through ("rider_<card>_<way>").
#include <string>

#include "card_harness.h"

namespace card_harness {

struct RiderCard {
    int id;
    int effect;  // the id of the effect that rides on the card
};
inline constexpr RiderCard kRiderCards[] = {
    {36, 2000000022},   // Pixie Dust
    {37, 2000000029},   // Albatross
    {121, 2000000012},  // Whipping Boy
    {137, 2000000034},  // Necromancer
    {165, 2000000023},  // Chaos Fog
    {187, 2000000026},  // Shaman's Walk
    {214, 2000000020},  // Leadership
};

// "battle", "card_damage", "drowning", "void", "disintegration", "merge_away".
std::string DeathWord(Death way);
// Whether the card's creature can leave play that way at all.
bool RiderCanDie(RiderCard card, Death way);

}  // namespace card_harness
