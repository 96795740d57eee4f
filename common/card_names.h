#pragma once
// The one list of the 238 cards: id, name, category, and the kind and target kind each card
// is made with. The duel's card factory, the installation data, the server's seed data and
// the deck editor's catalogue all read it from here. This file depends on nothing else, so
// the generators can build it into themselves.
#include <span>

// Card categories by the card's base class.
enum CardCategory : char {
    kCardMinion = 'M',     // aimed at one creature
    kCardGroup = 'G',      // aimed at a group, one copy per member
    kCardSummoning = 'S',  // kind 1 on a square
    kCardGlobal = 'W',     // target kind 128
    kCardStructure = 'T',  // target kind 64
    kCardSquare = 'Q',     // a square or its terrain
};

struct CCardListEntry {
    int id;
    const char* name;  // the card's name as every screen shows it
    char category;     // CardCategory
    int kind;          // 1 summoning, 2 manifestation, 3 alteration, 4 conjuration
    int targetKind;    // target kind bits
};

// The 238 cards in ascending id order.
std::span<const CCardListEntry> GetCardList();
// The entry of a card id, or nullptr for an id that names no card.
const CCardListEntry* FindCardListEntry(int id);
// The card's name, or an empty text for an id that names no card.
const char* GetCardName(int id);
// The deck editor's catalogue counts the conjurations as kind 5.
constexpr int CatalogKind(int kind) { return kind == 4 ? 5 : kind; }
// The six categories in the order the card lists print them.
constexpr char kCardCategories[] = {'M', 'G', 'S', 'W', 'T', 'Q'};
