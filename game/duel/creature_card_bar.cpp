/*
 * Adapts a creature bar, borrowed or owned, to the interface the cards use, and builds the bar for
 * a targeting box.
 */
#include "game/duel/creature_card_bar.h"

#include "game/duel/creature_button.h"
#include "game/duel/minion_picture.h"
#include "game/rules/creature.h"

// m_owned is declared before m_bar, so it already holds the bar when its pointer is read.
CCreatureCardBar::CCreatureCardBar(std::unique_ptr<CCreatureBar> bar) : m_owned(std::move(bar)), m_bar(m_owned.get()) {}

CCreatureCardBar::~CCreatureCardBar() = default;

plat::Window* CCreatureCardBar::GetCreatureButton(CCreature* member) {
    auto* picture = member ? dynamic_cast<CMinionPicture*>(member->GetPicture()) : nullptr;
    CCreatureButton* button = picture ? picture->GetButton() : nullptr;
    // A creature's picture may sit in another bar, so the button's parent is compared.
    return button && button->exists() && button->parent() == m_bar ? button : nullptr;
}

std::unique_ptr<CCardBar> CCreatureCardBar::MakeTargetingBoxBar(plat::Window& box, plat::Rect rect,
                                                                CTransparentListBox& spellList, CSquare& square) {
    auto bar = std::make_unique<CCreatureBar>(box, rect.left, rect.top, rect.width(), rect.height(), false, &spellList);
    bar->SetSquare(&square, true);
    return std::make_unique<CCreatureCardBar>(std::move(bar));
}
