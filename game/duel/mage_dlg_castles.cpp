// The duel window's castles: fortress bars, and the power a captured town produces.
#include "game/duel/fortress_bar.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/mana_dlg.h"
#include "game/rules/structure.h"

// Makes castle bars and settles a captured town's mana and the recruit buttons, asking callables
// the window installed and falling back on the deck's house or on null.
CStructure* CMageDlg::MakeFortressBar(CSquare* square, const std::string& art, int house) {
    return new CFortressBar(square, kStructurePanelRect, art, house);
}

int CMageDlg::ChooseMana(CStructure* structure) {
    if (m_manaChooser) {
        const int bit = m_manaChooser(structure);
        // An answer that has no mana button is dropped for the preselected kind.
        if (CManaDlg::KindButton(bit) != 0) return bit;
    }
    return PreselectedManaKind(m_deck.GetHouse());
}

std::unique_ptr<CRecruitView> CMageDlg::MakeRecruitButton(CStructure* structure, int nation) {
    return m_recruitButtonMaker ? m_recruitButtonMaker(structure, nation) : nullptr;
}
