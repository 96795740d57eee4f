#pragma once
// The card factory: one new card object for a card id. Every card of the card list has an
// object; a card whose class is not built yet gets a plain card of its base, kind and target
// kind that does nothing when cast.
#include <span>
#include <string>

#include "game/rules/board_pieces.h"

class CPlayer;
class CSpell;

using CCardMaker = CSpell* (*)(CPlayer* owner);
// A built card class: its id and how it is made (a card made with further fixed arguments
// gives a maker that passes them).
struct CCardClass {
    int id;
    CCardMaker make;
};
template <class Card>
CSpell* MakeCard(CPlayer* owner) {
    return new Card(owner);
}

// A new card object of the id for the owner (null: no owner), or null for an id that names
// no card and when memory runs out. Nothing else happens: the caller owns the object (its
// count is 0) and sets its target and seed.
CSpell* CreateSpell(int id, CPlayer* owner);
// Whether the id's card has its own class (false for the plain stand-ins).
bool IsCardClassBuilt(int id);

// The class name of a card name: "C" and its words, each begun with a capital, without
// blanks and punctuation ("Xia's Walk" -> CXiasWalk).
std::string CardClassName(const std::string& name);
// The card list by category, each card with its class and whether the class is built,
// ending with "238 names; classes built: " and the built count of each category that has
// built classes.
std::string FormatCardList();

// The board's pieces with the card factory: what a duel installs as the piece services.
class CCardPieces : public CBoardPieces {
public:
    CSpell* CreateSpell(int id, CPlayer* owner) override;
};
void InstallCardPieces();
