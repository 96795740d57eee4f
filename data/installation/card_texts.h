#pragma once
// Plain descriptions of the cards, written from what each card does.

namespace orv::data {

// The help text of a card id, or null when none is written.
const char* cardHelpText(int id);
// What the creatures of a summoning card are like, or null.
const char* monsterHelpText(int id);

}  // namespace orv::data
