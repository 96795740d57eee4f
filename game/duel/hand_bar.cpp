/*
 * Forwards the hand's calls to one creature bar, lent or owned, through the same pointer.
 */
#include "game/duel/hand_bar.h"

#include "game/duel/creature_bar.h"
#include "game/duel/creature_button.h"
#include "game/duel/minion_picture.h"
#include "game/rules/creature.h"

// Relies on m_own being declared before m_bar, so the pointer is read after the move. A lent bar
// leaves m_own empty.
CCreatureBarCards::CCreatureBarCards(std::unique_ptr<CCreatureBar> bar) : m_own(std::move(bar)), m_bar(m_own.get()) {}

// Defined here because deleting m_own needs the full CCreatureBar type.
CCreatureBarCards::~CCreatureBarCards() = default;

CGroup* CCreatureBarCards::GetShownGroup() { return m_bar->GetGroup(); }

plat::Window* CCreatureBarCards::GetCreatureButton(CCreature* member) {
    // A null member, a picture of another kind and a picture without a button can all give null.
    auto* picture = member ? dynamic_cast<CMinionPicture*>(member->GetPicture()) : nullptr;
    return picture ? picture->GetButton() : nullptr;
}

int CCreatureBarCards::GetView() { return m_bar->GetView(); }

void CCreatureBarCards::ShowVortexOrWorld(int view) { m_bar->ShowVortexOrWorld(view); }

void CCreatureBarCards::ShowGroup(CSquare* square, bool refresh) { m_bar->ShowGroup(square, refresh); }

void CCreatureBarCards::HideGroup() { m_bar->HideGroup(); }

plat::Rect CCreatureBarCards::GetRect() { return m_bar->GetRect(); }

std::unique_ptr<CCardBar> MakeTargetingBoxBar(plat::Window& box, plat::Rect rect, plat::ListBox& spellList,
                                              CSquare& square) {
    auto bar = std::make_unique<CCreatureBar>(box, rect.left, rect.top, rect.width(), rect.height(), false, &spellList);
    bar->SetSquare(&square, true);
    return std::make_unique<CCreatureBarCards>(std::move(bar));
}
