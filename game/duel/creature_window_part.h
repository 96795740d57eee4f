#pragma once
// The creature bar and the combat panel as a part of the duel window. The part makes the
// left bar in the window (listing into the window's spell list), gives the rules' bar
// questions to it through the window's duel services and the board's piece view, and opens
// a fight's combat panel as the board's side panel. It is torn down before the duel's
// objects go. While it lives, the recruit targeting box shows its group in a creature bar.
#include <memory>

#include "game/duel/creature_card_bar.h"
#include "game/duel/creature_panels.h"
#include "game/duel/mage_window.h"
#include "game/duel/sidebar.h"

class CGameBoard;

// The board's side panel that carries a combat panel: the panel is a window of its own and
// paints itself, so this side panel has no picture.
class CCombatSidePanel : public CSidebar {
public:
    explicit CCombatSidePanel(CCreatureBar& panel);
    void Open() override;
    void Activate() override;
    void Deactivate() override;
    void Close() override;
    void LoadPicture() override {}
    bool IsActive() const override { return m_panel.IsActive(); }
    bool IsCombatPanel() const override { return true; }

private:
    CCreatureBar& m_panel;
};

class CCreatureWindowPart : public CDuelWindowPart {
public:
    // The duel window's: in the window, listing into its spell list. board: the board the
    // window shows (its picture is what a combat panel mirrors, its side panel carries the
    // combat panel, its piece view asks the bars); null: panels open by themselves.
    CCreatureWindowPart(CMageWindow& window, CGameBoard* board);
    // The same for any window that holds the duel's game side.
    CCreatureWindowPart(plat::Window& window, CMageDlg& duel, plat::ListBox* spellList, CGameBoard* board);
    ~CCreatureWindowPart() override;

    CCreaturePanels& Panels() { return m_panels; }
    CCreatureBar& Bar() { return m_panels.GetBar(); }
    // The bar as the hand's cards see it (CHandHost::GetCreatureBar).
    CCardBar& CardBar() { return m_cardBar; }

    // ---- What the board's host passes on ----
    // A square selected on the board (none: nothing), always shown again when forced.
    void ShowSquareOnBar(CSquare* square, bool force);
    void ShowVortexOrWorld(int view) { Bar().ShowVortexOrWorld(view); }
    bool InCreatureBar(plat::Point p) const;
    void ClearBarSelection() { Bar().SelectCell(-1); }
    // The board's side panel closed: true when it was the combat panel's, which goes.
    bool SidePanelClosed(CSidebar* panel);

    void TearDown() override;

private:
    plat::Window& m_window;
    CMageDlg& m_duel;
    CGameBoard* m_board;
    CCreaturePanels m_panels;
    CCreatureCardBar m_cardBar;
    std::unique_ptr<CCombatSidePanel> m_combatSide;
    bool m_tornDown = false;
};
