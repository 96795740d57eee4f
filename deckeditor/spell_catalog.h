#pragma once
// The deck editor's knowledge of the cards: it carries no card classes, only a catalogue of
// card information records made from the one card list both programs share, built once
// into the program-wide card information table through which the deck list and the
// collection look cards up.
#include <span>

class CSpellHelpTable;

struct SpellCatalogCard {
    int id;
    const char* name;
    int kind;        // 1 summoning, 2 manifestation, 3 alteration, 5 hero
    int targetKind;  // target kind bits
};

// The 238 cards in ascending card id order.
std::span<const SpellCatalogCard> SpellCatalog();

// Fills the table with one record per catalogue card (replacing what was there) and marks
// it built; a table already marked built is left alone.
void BuildSpellCatalog(CSpellHelpTable& table);
