#pragma once
// The board view as a part of the duel window: the board picture the window shows, the
// mouse on the board (with double clicks told from the presses), the open side panel's
// picture, the mana display and the opponent's waiting counter. It takes the duel's grid
// as soon as the duel has one, and lets go of it before the duel's objects go.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "game/duel/board_input.h"
#include "game/duel/card_help_dlg.h"
#include "game/duel/game_board.h"
#include "game/duel/mage_window.h"
#include "game/duel/wait_counter.h"

class CCreatureWindowPart;
class CStructure;

class CBoardWindowPart : public CDuelWindowPart, public CGameBoardHost, public CBoardInputHost {
public:
    // Presses closer than this in time and place make a double click.
    static constexpr std::int64_t kDoubleClickMs = 500;
    static constexpr int kDoubleClickSlop = 4;
    // The window timer that watches the duel: a new grid, the waiting counter's cause.
    static constexpr std::uintptr_t kWatchTimer = 104;
    static constexpr unsigned kWatchMs = 250;

    explicit CBoardWindowPart(CMageWindow& window);
    ~CBoardWindowPart() override;

    CGameBoard& Board() { return m_board; }
    CBoardInput& Input() { return m_input; }
    CWaitCounter& WaitCounter() { return m_counter; }
    // Takes the duel's grid when it changed: the board is drawn whole and shown.
    void Sync();

    // The window's creature bars, which the board tells of selections, clicks and the
    // combat panel's closing (none: the duel services are told of selections).
    void SetCreaturePart(CCreatureWindowPart* creatures) { m_creatures = creatures; }
    CCreatureWindowPart* GetCreaturePart() const { return m_creatures; }
    // The bar a structure of the local player opens (the castles' and towns' panel).
    using StructurePanelSource = std::function<CSidebar*(CStructure*)>;
    static void SetStructurePanelSource(StructurePanelSource source);

    // The spell list's double click: the entry's spell, when it is still in play, shows in
    // the information panel.
    void OnSpellListDblClk();
    // The information panel shows a spell (modeless, over the window) or goes.
    void OpenInfoPanel(CSpell* spell);
    void CloseInfoPanel();
    CDuelCardHelp* GetInfoPanel() const { return m_info.get(); }
    // A card shown modally over the board, zooming out of what it aims at and back.
    void ShowCardModal(CSpell* spell, CDuelCardHelp::Options options);
    // Where a card's zoom starts: the board point of its target's square; none for a
    // game-wide card or a minion card without its creature.
    std::optional<plat::Point> CardBoardPoint(CSpell& spell) const;

    // ---- The window part ----
    const CDIB* BoardPicture() const override { return m_board.GetGrid() ? &m_board : nullptr; }
    void Paint(plat::Dc& dc) override;
    bool OnLButtonDown(plat::Point p, unsigned keys) override;
    bool OnLButtonUp(plat::Point p, unsigned keys) override;
    bool OnMouseMove(plat::Point p, unsigned keys) override;
    void OnCaptureLost() override { m_input.OnCaptureLost(); }
    void UpdateManaDisplay() override;
    void TearDown() override;

    // ---- The board's host ----
    void InvalidateRect(const plat::Rect& rect) override;
    void RepaintNow() override;
    void ShowTurnButtons(bool show) override;
    void MoveChat(const plat::Rect& output, const plat::Rect& input) override;
    void ShowSquareOnBar(CSquare* square, bool force) override;
    void ShowVortexOrWorld(int view) override;
    bool IsInVortexCorner(plat::Point p) override;
    bool IsInWorldCorner(plat::Point p) override;
    void SidePanelClosed(CSidebar* panel) override;

    // ---- The input's host ----
    void CloseInfoPanels() override { CloseInfoPanel(); }
    bool InCreatureBar(plat::Point p) override;
    void ClearBarSelection() override;
    CSidebar* StructurePanel(CStructure* structure) override;
    void CaptureMouse(bool capture) override;

private:
    void Watch();

    CMageWindow& m_window;
    CGameBoard m_board;
    CBoardInput m_input;
    CWaitCounter m_counter;
    std::unique_ptr<CDuelCardHelp> m_info;
    CCreatureWindowPart* m_creatures = nullptr;
    std::int64_t m_lastPressMs = -1;
    plat::Point m_lastPress{-100, -100};
    bool m_tornDown = false;
};
