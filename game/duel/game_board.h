#pragma once
// The duel window's board: the 800 x 600 picture into which the squares, the group sprites,
// the mana display and the bars are drawn and which the window copies to the screen. It
// knows the selected square and the square whose movement arrows show, converts between
// window points and squares, plays the click and terrain sounds, shows the groups' sprites
// and holds one side panel at a time at the right of the window: a fight's combat panel or a
// structure's bar. A panel at a square on the right half pushes the board 226 pixels to the
// left while it is open, for drawing and for hit-testing alike.
//
// The grid belongs to the duel; the board only draws and points at it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/board_sprite.h"
#include "common/dib.h"
#include "game/duel/board_piece_view.h"
#include "game/duel/square_painter.h"
#include "platform/gfx/geometry.h"

class CGameBoard;
class CGameSound;
class CGroup;
class CSidebar;
class CSquare;
class CSquareGrid;
class CSpellCost;
namespace plat {
class Window;
}

// What the board asks of the duel window. The defaults do nothing, so the board works
// without a window (tests, headless bots).
class CGameBoardHost {
public:
    virtual ~CGameBoardHost() = default;
    virtual void InvalidateRect(const plat::Rect& /*rect*/) {}
    virtual void RepaintNow() {}
    // MENU and END TURN are hidden while a panel opens or closes.
    virtual void ShowTurnButtons(bool /*show*/) {}
    // The chat output and input move aside for a panel and back.
    virtual void MoveChat(const plat::Rect& /*output*/, const plat::Rect& /*input*/) {}
    // The creature bar shows the square (none: nothing selected), always when forced.
    virtual void ShowSquareOnBar(CSquare* /*square*/, bool /*force*/) {}
    // The creature bar shows the vortex (8) or the world (9).
    virtual void ShowVortexOrWorld(int /*view*/) {}
    // The hand's two corner areas of the window.
    virtual bool IsInVortexCorner(plat::Point /*p*/) { return false; }
    virtual bool IsInWorldCorner(plat::Point /*p*/) { return false; }
    // The side panel was closed and is the board's no more (the window lets a combat panel
    // go, and forgets an open structure bar).
    virtual void SidePanelClosed(CSidebar* /*panel*/) {}
};

// The rules' piece view on this board: square drawing and animations (the base), group
// sprites and the side panel. A window that shows more (bars, minion pictures) derives.
class CGameBoardView : public CBoardPieceView {
public:
    explicit CGameBoardView(CGameBoard& board);

    // The window whose timers run the animations; the engine's own hidden one without it.
    void SetGameWindow(plat::Window* window) { m_window = window; }
    plat::Window* GetGameWindow() override;

    int GetStripWidth(const CGroupLook& look) override;
    int GetPictureHeight(const CGroupLook& look) override;
    void ShowGroupSprite(CGroup* group, const CGroupLook& look, int frame, plat::Point place) override;
    void HideGroupSprite(CGroup* group) override;
    void DeleteGroupSprite(CGroup* group) override;
    void CloseSidePanel() override;

protected:
    CGameBoard& Board() { return m_board; }

private:
    CGameBoard& m_board;
    plat::Window* m_window = nullptr;
};

class CGameBoard : public CDIB, public CBoardSpriteHost {
public:
    static constexpr int kShift = 226;
    // The board's area of the window, and where a side panel lies.
    static constexpr plat::Rect kBoardArea{232, 162, 792, 601};
    static constexpr plat::Rect kPanelArea{566, 162, 800, 601};
    static constexpr int kPanelWidth = 234;
    // The chat's places with and without a panel.
    static constexpr plat::Rect kChatOutputNarrow{233, 530, 565, 571};
    static constexpr plat::Rect kChatInputNarrow{233, 579, 565, 595};
    static constexpr plat::Rect kChatOutputWide{233, 530, 673, 571};
    static constexpr plat::Rect kChatInputWide{233, 579, 673, 595};

    explicit CGameBoard(CBoardArt& art = CBoardArt::Shared());
    ~CGameBoard() override;
    CGameBoard(const CGameBoard&) = delete;
    CGameBoard& operator=(const CGameBoard&) = delete;

    // The window's background picture becomes the board picture (800 x 600 of black
    // without one).
    void SetBackground(const CDIB* background);
    void SetHost(CGameBoardHost* host) { m_host = host ? host : &m_noHost; }
    CGameBoardHost& Host() { return *m_host; }
    void SetGrid(CSquareGrid* grid);
    CSquareGrid* GetGrid() const { return m_grid; }
    CBoardArt& Art() { return m_art; }
    // The piece view to install (SetPieceView) while the board shows the duel.
    CGameBoardView& View() { return *m_view; }
    CSquarePainter& Painter() { return m_view->Painter(); }
    // Every square back to front, then every group's sprite.
    void DrawBoard();

    // ---- Points and squares ----
    // The square under a window point, or null.
    CSquare* SquareAtPoint(int x, int y) const;
    // The top-left corner of the square's base in the window; (-1, -1) for none.
    plat::Point SquareToPoint(const CSquare* square) const;
    // A side panel is open and the board is pushed aside for it.
    bool IsShifted() const { return m_shifted; }

    // ---- Selection and arrows ----
    void SelectSquare(CSquare* square, bool force, bool withSound);
    CSquare* GetSelectedSquare() const { return m_selected; }
    CSquare* GetMoveTarget() const { return m_moveTarget; }
    // The movement highlight and arrows of `from` (toward `to`, or none).
    void UpdateArrows(CSquare* from, CSquare* to);
    // The board pictures by index (groups\no, groups\huh, the square marks, towns, castle
    // masks, advantage markers); any other index gives the plain square.
    const CDIB& GetStructurePicture(int index);
    // Which advantage pictures (6 the foe's, 7 the own) this computer shows.
    void SetLocalIsFirstSeat(bool first) { m_firstSeat = first; }

    // ---- Clicks and panels ----
    // A left press: 2 when it belongs to the open panel, 1 when it closed the panel, else 0.
    int OnBoardClick(int x, int y);
    // Opens the panel for a square at board-relative x (the square's screen x less 232).
    void OpenSidePanel(CSidebar* panel, int x, int y);
    void CloseSidePanel();
    CSidebar* GetSidePanel() const { return m_panel; }
    bool IsPanelOver() const { return m_panelOver; }
    // A panel is opening or closing (square ticks are held meanwhile).
    bool IsPanelChanging() const;

    // ---- The mana display ----
    // The local player's six mana counters: a bar of 15 pixels a point (at most 10 points)
    // and the count in two digits, shown as 0 to 99.
    void DrawManaDisplay(const CSpellCost& pool);
    static constexpr plat::Rect kManaArea{41, 6, 231, 156};

    // ---- Group sprites ----
    // The look's picture at a frame as a 90-pixel-wide picture; standing pictures get a
    // colour block per living member. False when there is nothing to show.
    bool MakeGroupFrame(CGroup* group, const CGroupLook& look, int frame, CDIB& out);
    void ShowGroupSprite(CGroup* group, const CGroupLook& look, int frame, plat::Point place);
    void HideGroupSprite(CGroup* group);
    void DeleteGroupSprite(CGroup* group);
    CBoardSprite* FindGroupSprite(CGroup* group) const;
    void DeleteAllSprites();

    // ---- The sprite host ----
    CDIB* GetBoardPicture() override { return this; }
    bool IsDrawingSuspended() const override { return m_suspended; }
    bool IsBoardPushed() const override { return IsShifted(); }
    void InvalidateBoard(const plat::Rect& rect) override { m_host->InvalidateRect(rect); }
    bool DrawSquareUnder(plat::Point point, CDIB& into, plat::Point origin) override;
    void RedrawGroupSprites(const void* owner) override;
    // Draws again, back to front, the sprites over a redrawn board rectangle and those in
    // front overlapping them.
    void RedrawSpritesOver(const plat::Rect& area);

protected:
    // Plays a named sound of the board (loaded on first use).
    virtual void PlayBoardSound(const std::string& name);

private:
    // Hides every sprite (before the board moves) or shows them again.
    void ShowSprites(bool show);
    auto FindSprite(CGroup* group);
    // The shown sprites of every group but `owner`'s, back to front.
    std::vector<CBoardSprite*> SpritesBackToFront(const void* owner) const;

    CBoardArt& m_art;
    CGameBoardHost m_noHost;
    CGameBoardHost* m_host = &m_noHost;
    CSquareGrid* m_grid = nullptr;
    std::unique_ptr<CGameBoardView> m_view;
    CSquare* m_selected = nullptr;
    CSquare* m_moveTarget = nullptr;
    CSidebar* m_panel = nullptr;
    bool m_panelOver = true;
    bool m_firstSeat = true;
    bool m_suspended = false;
    bool m_shifted = false;
    std::unique_ptr<CDIB> m_savedArea;
    // In the order made; drawn back to front.
    std::vector<std::pair<CGroup*, std::unique_ptr<CBoardSprite>>> m_sprites;
    std::map<std::string, std::unique_ptr<CGameSound>> m_sounds;
};
