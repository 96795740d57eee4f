#pragma once
// What a card's face is made of in the duel: its row in the name-strip picture
// ("cards/CardNames.bmp", one 23-pixel row per card in card-id order) and the column of
// mana icons of its cost. The small card and the card help dialog both draw them.
#include <vector>

#include "common/spell_cost.h"

#include "platform/gfx/geometry.h"


constexpr int kCardNameRowHeight = 23;

// One row per card id the card factory makes, numbered in ascending id order. Ids that
// make no card keep their row. Run by the duel window's set-up.
void BuildCardNameRows();
// The row of the id; 0 for an id outside the card ids.
int GetCardNameRow(int cardId);

struct CostIcon {
    int kind;  // one mana kind bit
    plat::Point at;
};

// One icon per point of the cost, from (x, y) downward: Order (overlapping by a pixel),
// then Will, World, Strife, Clarity, Mystery (2 pixels apart).
std::vector<CostIcon> CostIconColumn(const CSpellCost& cost, int iconHeight, int x, int y);

class CDIB;

// Draws the cost's icons (the duel's mana pictures) transparently onto the picture, from
// (x, y) downward. False when an icon picture is missing (nothing drawn).
bool DrawCostIcons(CDIB& target, const CSpellCost& cost, int x, int y);
// Copies the card's 23-pixel row of the name-strip picture onto the picture at (x, y).
bool CopyNameStrip(CDIB& target, int cardId, int x, int y);

// The number of a card's picture files: its picture id, or the card id when that is -1.
inline int CardPictureNumber(int pictureId, int cardId) { return pictureId == -1 ? cardId : pictureId; }
