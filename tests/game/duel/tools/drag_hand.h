#pragma once
// The hand of a headless player: a window of its own with the local hand as
// spell buttons at their places, a plain board of square cells and a creature bar of plain
// buttons. Cards are cast by dragging their buttons, as a player would.
#include <functional>
#include <memory>
#include <vector>

#include "common/card_data.h"
#include "game/duel/spell_button.h"
#include "platform/core/window.h"

class CGameBoard;
class CMageDlg;
class CSmallCard;

class CDragHand : public CHandHost {
public:
    static constexpr int kCell = 30;

    explicit CDragHand(CMageDlg& dlg);
    ~CDragHand() override;

    // Squares where this board shows them (none: a plain grid of cells).
    void SetBoard(CGameBoard* board) { m_board = board; }
    // The local hand as buttons at their places (the cards of the last turn go).
    void ShowHand();
    // Forgets the buttons (before the turn resolves and the cards leave the hand).
    void ClearHand();
    // Drags the card to a point of the window; true when it is on the cast list then.
    bool DragTo(CSpell* spell, plat::Point to);
    // The middle of a board square ((-1, -1) when no point shows it), of the world corner, of a member's creature button
    // (the bar then shows the member's group).
    plat::Point SquarePoint(CSquare* square) const;
    static plat::Point WorldPoint() { return {700, 200}; }
    plat::Point MemberPoint(CCreature* member);

    // The duel still runs: its window (when it has one) is there and the game has not ended.
    // A button that points into the duel must go the moment this turns false.
    static bool IsDuelRunning(CMageDlg& dlg, plat::WindowHandle duelWindow);
    static plat::WindowHandle WindowOf(CMageDlg& dlg);
    // Presses at from, moves in steps and releases at to, while running() holds; once it
    // fails, stop() runs (the caller's buttons go) before the mouse is let go at from.
    // True when the drag went through; the caller checks the duel again after the drop.
    static bool Drag(plat::Window& window, plat::Point from, plat::Point to, const std::function<bool()>& running,
                     const std::function<void()>& stop);

    plat::Window* GetPanelWindow() override { return &m_window; }
    CSpellSelection& GetSelection() override { return m_selection; }
    CCardBar* GetCreatureBar() override;
    CSquare* SquareAtPoint(plat::Point p) override;
    bool IsTurnOpen() override;
    bool IsOnCastList(CSpell* spell) override;
    int CastSpell(CSpell* spell) override;
    bool GlobalAdmits(CSpell* spell) override;

private:
    class CBar;
    // The duel's window (when it has one) is still there.
    bool IsDuelAlive() const;
    // The card is still in the local hand of a running duel; compares pointers only, so a
    // freed spell is never read.
    bool IsInHand(const CSpell* spell) const;

    CMageDlg& m_dlg;
    plat::WindowHandle m_duelWindow = 0;
    CGameBoard* m_board = nullptr;
    CHandHost* m_previous;
    plat::Window m_window;
    CSpellSelection m_selection;
    std::unique_ptr<CBar> m_bar;
    std::vector<std::pair<CSpell*, std::unique_ptr<CSmallCard>>> m_cards;
};
