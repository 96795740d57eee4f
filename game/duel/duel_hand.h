#pragma once
// CDuelHand: the hand of cards in the duel window. It is the hand host of the window's spell
// buttons (board, creature bar, selection, the game side) and gives the window its side of
// the duel services for cards: the small cards, their places and cast marks.
#include <functional>
#include <memory>

#include "common/card_data.h"
#include "game/duel/creature_card_bar.h"
#include "game/duel/spell_button.h"

class CCreatureBar;
class CGameBoard;
class CMageDlg;
class CPicture;

class CDuelHand : public CHandHost {
public:
    // window: where the cards are drawn (the duel window); board and bar may be null.
    CDuelHand(plat::Window& window, CMageDlg& duel, CGameBoard* board, CCreatureBar* bar);
    ~CDuelHand() override;
    CDuelHand(const CDuelHand&) = delete;
    CDuelHand& operator=(const CDuelHand&) = delete;

    // The information panel of a card (the window's); none: nothing opens.
    using InfoPanel = std::function<void(plat::Window* parent, CSpell* spell)>;
    void SetInfoPanel(InfoPanel panel) { m_info = std::move(panel); }
    // The open targeting box changes (the window ignores board clicks while one is open).
    using BoxWatcher = std::function<void(CSpellDropPanel* box)>;
    void SetBoxWatcher(BoxWatcher watcher) { m_boxWatcher = std::move(watcher); }

    // ---- The duel services' side for cards ----
    std::unique_ptr<CPicture> MakeSmallCard(CSpell* spell);
    // The card at (x, y) of the window: its spell button there from the first time on.
    void PlaceCardPicture(CSpell* spell, int x, int y);
    // The card's cast mark (and its highlight while the turn is open).
    void MarkCardCast(CSpell* spell, bool cast);
    // Cards may be cast from elsewhere: the turn is open and no card is being dragged.
    bool IsCastingAllowed();

    // ---- The hand host ----
    plat::Window* GetPanelWindow() override { return &m_window; }
    CSpellSelection& GetSelection() override { return m_selection; }
    CCardBar* GetCreatureBar() override { return m_bar ? m_bar.get() : nullptr; }
    CSquare* SquareAtPoint(plat::Point client) override;
    CSquare* GetSelectedSquare() override;
    void SelectSquare(CSquare* square, int select, int flags) override;
    void RefreshMinionPicture(CCreature* creature) override;
    void OpenSidebar(plat::Window* parent, CSpell* spell) override;
    void SetOpenTargetingBox(CSpellDropPanel* box) override;
    bool IsTurnOpen() override;
    bool IsOnCastList(CSpell* spell) override;
    int CastSpell(CSpell* spell) override;
    bool GlobalAdmits(CSpell* spell) override;

private:
    plat::Window& m_window;
    CMageDlg& m_duel;
    CGameBoard* m_board;
    CCreatureBar* m_creatureBar;
    std::unique_ptr<CCreatureCardBar> m_bar;
    CSpellSelection m_selection;
    CHandHost* m_previous;
    InfoPanel m_info;
    BoxWatcher m_boxWatcher;
};
