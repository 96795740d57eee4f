#pragma once
// The first group cards (ids 5 to 141): movement, battles, crossings, owner changes and
// the damage cards that hit a whole group.
#include <span>

#include "game/cards/card_factory.h"

std::span<const CCardClass> GroupCardClassesFirst();
