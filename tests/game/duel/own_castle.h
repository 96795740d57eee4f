#pragma once
// The own castle of a duel on the window (canonical (8, 9)) with its fortress bar, given fresh
// recruit offers, and the recruit buttons of its first offers.
#include <cstddef>
#include <vector>

#include "game/duel/fortress_bar.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/recruit_button.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"

struct OwnCastle {
    CSquare* square = nullptr;
    CFortressBar* bar = nullptr;
    // Null entries where the window made no button.
    std::vector<CRecruitButton*> buttons;
};

inline OwnCastle FindOwnCastle(CMageDlg& duel, int offers) {
    OwnCastle own;
    own.square = duel.GetGrid()->GetCanonicalSquare(8, 9);
    own.bar = own.square ? dynamic_cast<CFortressBar*>(own.square->GetStructure()) : nullptr;
    if (!own.bar) return own;
    own.bar->AddRecruits(offers, true, -1);
    for (int i = 0; i < offers && i < own.bar->GetOfferCount(); ++i)
        own.buttons.push_back(
            dynamic_cast<CRecruitButton*>(own.bar->GetOffers()[static_cast<std::size_t>(i)]->GetButton()));
    return own;
}
