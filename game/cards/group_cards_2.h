#pragma once
// The second group cards (ids 147 to 690): dispels, owner changes, extra steps, towns razed
// and founded, a group held off the board, crossings and battle limits.
#include <span>

#include "game/cards/card_factory.h"

std::span<const CCardClass> GroupCardClassesSecond();
