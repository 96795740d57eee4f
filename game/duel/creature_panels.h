#pragma once
// The duel window's creature bar and, during a fight, its combat panel: what the rules ask
// of the bars through the piece view (minion pictures, strike frames, which bar shows a
// group, the panels of a fight) and through the duel services (refreshing the bar, redrawing
// a creature, a spell leaving play).
#include <functional>
#include <memory>

#include "game/duel/creature_bar.h"
#include "platform/gfx/geometry.h"

namespace plat {
class ListBox;
class Window;
}  // namespace plat

class CBattle;
class CCreature;
class CDIB;
class CGroup;
class CPicture;
class CSpell;
class CSquare;

class CCreaturePanels {
public:
    // The left bar's place and the combat panel's.
    static constexpr plat::Point kBarPlace{6, 162};
    static constexpr plat::Point kCombatPlace{566, 160};

    // The left bar is made at once in the host (the duel window), listing into spellList.
    CCreaturePanels(plat::Window& host, plat::ListBox* spellList);
    ~CCreaturePanels();
    CCreaturePanels(const CCreaturePanels&) = delete;
    CCreaturePanels& operator=(const CCreaturePanels&) = delete;

    CCreatureBar& GetBar() { return *m_bar; }
    CCreatureBar* GetCombatPanel() { return m_combat.get(); }
    // The board picture the combat panel mirrors (not owned).
    void SetBoardPicture(const CDIB* board) { m_board = board; }

    // The board's side panel: opens the combat panel at the place of the fight (x in the
    // board area, as CGameBoard::OpenSidePanel takes it) and activates it, which starts the
    // battle. Without one the panel opens and starts at once.
    void SetSidePanelOpener(std::function<void(CCreatureBar& panel, plat::Point at)> opener) {
        m_openSidePanel = std::move(opener);
    }
    // The board selects a square (the left bar follows). Without one the left bar is set.
    void SetSquareSelector(std::function<void(CSquare*)> selector) { m_selectSquare = std::move(selector); }

    // ---- Piece view ----
    std::unique_ptr<CPicture> MakeMinionPicture(CCreature* creature, int mode);
    void ShowCreatureFrame(CCreature* creature, int frame);
    void StopCreatureAnimation(CCreature* creature);
    // 0 the creature bar, 1 the combat panel, -1 neither.
    int BarShowing(CGroup* group);
    // A fight: the combat panel for the side across from the local player, the left bar on
    // the local side's square, and the side panel opened where the fight is.
    void OpenCombatPanels(CBattle* battle);
    void HideBattleGroups(CGroup* a, CGroup* b);
    // The board's side panel closed: the combat panel closes and goes.
    void CloseCombatPanel();
    // The duel's board goes: the combat panel goes, the bar shows nothing.
    void ForgetBoard();

    // ---- Duel services ----
    void RefreshCreatureBar(CSquare* square);
    void RedrawCreature(CCreature* creature);
    void DropCreatureOutline(CCreature* creature);
    void SpellLeftPlay(CSpell* spell);
    bool CreatureBarShows(CSquare* square);
    void HideCreatureBarGroup(CSquare* square);
    void ShowSquareOnBar(CSquare* square);

private:
    // The bar that shows the square (the left bar first), or null.
    CCreatureBar* BarOf(CSquare* square);

    plat::Window& m_host;
    plat::ListBox* m_spellList;
    std::unique_ptr<CCreatureBar> m_bar;
    std::unique_ptr<CCreatureBar> m_combat;
    const CDIB* m_board = nullptr;
    std::function<void(CCreatureBar&, plat::Point)> m_openSidePanel;
    std::function<void(CSquare*)> m_selectSquare;
};
