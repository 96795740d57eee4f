#pragma once
// The duel window's mouse on the board: a press selects a square (or belongs to the open
// side panel), a press on the selected square's own group starts a drag of its picture, the
// drop on an orthogonal neighbour gives the group its step for the turn, and a click on an
// own structure opens its bar. Nothing is taken while a turn resolves; no order is given
// while the turn is closed. The window forwards its mouse messages here; headless players
// drag through the same calls.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/geometry.h"

class CBoardSprite;
class CGameBoard;
class CGroup;
class CMageDlg;
class CSidebar;
class CSpell;
class CSquare;
class CStructure;

// What the input needs of the window besides the board and the duel.
class CBoardInputHost {
public:
    virtual ~CBoardInputHost() = default;
    // The information sidebar and the detail dialog close.
    virtual void CloseInfoPanels() {}
    // A press inside the creature bar clears its selected creature.
    virtual bool InCreatureBar(plat::Point /*p*/) { return false; }
    virtual void ClearBarSelection() {}
    // The bar of a structure of the local player, or null when it has none.
    virtual CSidebar* StructurePanel(CStructure* /*structure*/) { return nullptr; }
    // The mouse stays with the window during a drag, wherever it goes.
    virtual void CaptureMouse(bool /*capture*/) {}
    virtual void RepaintNow() {}
};

class CBoardInput {
public:
    // The drag picture's visible area.
    static constexpr plat::Rect kDragArea{232, 202, 793, 523};

    CBoardInput(CMageDlg& duel, CGameBoard& board, CBoardInputHost* host = nullptr);
    CGameBoard& GetBoard() const { return m_board; }
    ~CBoardInput();
    CBoardInput(const CBoardInput&) = delete;
    CBoardInput& operator=(const CBoardInput&) = delete;

    // ---- Mouse messages (window points) ----
    void OnLButtonDown(plat::Point p);
    void OnMouseMove(plat::Point p);
    void OnLButtonUp(plat::Point p);
    void OnLButtonDblClk(plat::Point p);
    // The window lost the mouse during a drag (a box opened): the drag ends as a released one
    // does, with no order, and the press is over.
    void OnCaptureLost();

    // ---- A player's drag, for headless players ----
    // The window point at the middle of the square's base.
    plat::Point SquareCentre(const CSquare* square) const;
    // Presses on `from`, moves to `to` and lets go there; true when the group on `from`
    // got `to` as its destination.
    bool DragGroup(CSquare* from, CSquare* to);

    // ---- State ----
    bool IsDragging() const { return m_dragging; }
    CBoardSprite* GetDragPicture() const { return m_dragPicture.get(); }
    // 0 the group's picture, 1 "not enterable", 2 "not adjacent".
    int GetDragRefusal() const { return m_refusal; }
    CSquare* GetMouseDownSquare() const { return m_mouseDown; }

private:
    // The group that the selected square's drag moves: the first group when it is the local
    // player's and no monster group.
    CGroup* DraggableGroup(CSquare* square) const;
    void EndDrag();

    CMageDlg& m_duel;
    CGameBoard& m_board;
    CBoardInputHost m_noHost;
    CBoardInputHost* m_host;
    CSquare* m_mouseDown = nullptr;
    bool m_panelOpenAtPress = false;
    bool m_dragging = false;
    std::unique_ptr<CBoardSprite> m_dragPicture;
    CGroup* m_dragGroup = nullptr;
    int m_refusal = 0;
};

// The spell of a spell-list entry's item data, when that spell is still in play somewhere
// (a square, a group or creature, the game-wide spells, a hand, the spells in force, this
// turn's casts); null for no entry, an entry without a spell, or one whose spell has gone.
// Only addresses are compared: a stale entry is never read through.
CSpell* SpellOfListEntry(CMageDlg& duel, std::intptr_t itemData);
