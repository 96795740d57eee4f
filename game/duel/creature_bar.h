#pragma once
// CCreatureBar: one square of the board beside the board: its terrain picture, the
// creatures of its first group in eight cells (minion pictures with their creature
// buttons, children of the bar), and in the host's spell list the cards on the selected
// creature or on the square. It can show the vortex (the card waiting to be discarded) or
// the world (the game-wide spells) instead. A combat panel is the mirrored bar that shows
// the other side of a fight over a mirrored strip of the board.
//
// CHasCreatureBar is what the windows that hold a bar (the duel window, the recruit
// targeting box) offer the buttons inside them.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/dib.h"
#include "platform/core/window.h"

namespace plat {
class ListBox;
}

class CCreature;
class CCreatureBar;
class CGroup;
class CMinionPicture;
class CSpell;
class CSpellHost;
class CSquare;

class CHasCreatureBar {
public:
    virtual ~CHasCreatureBar() = default;
    // A spell button dropped its card on this window.
    virtual void OnSpellDropped() {}
    virtual plat::Window* GetWindow() = 0;

    CCreatureBar* m_creatureBar = nullptr;
};

class CCreatureBar : public plat::Window {
public:
    static constexpr int kWidth = 234;
    static constexpr int kHeight = 439;
    static constexpr int kCells = 8;
    static constexpr int kViewVortex = 8;
    static constexpr int kViewWorld = 9;
    // Side panel states.
    enum State : int { kOpening = 0, kActive = 1, kDeactivated = 2, kClosed = 3 };

    // A child of the host at (x, y). A combat panel stays hidden until activated. The list
    // box shows the spells (none: no list).
    CCreatureBar(plat::Window& host, int x, int y, int width, int height, bool combat, plat::ListBox* spellList);
    ~CCreatureBar() override;

    // ---- Side panel ----
    // The picture of the shown group's square is loaded (nothing without a group).
    void Open();
    // Shows the group and starts the current battle.
    void Activate();
    void Deactivate();
    // Redraws both squares and forgets them; a battle that has ended is reset.
    void Close();
    bool LoadPicture();
    bool IsActive() const { return !m_combat || m_state == kActive; }
    int GetState() const { return m_state; }
    plat::Rect GetRect() const { return rect(); }

    // ---- Squares and cells ----
    void SetSquare(CSquare* square, bool clearSelection);
    // SetSquare with the selection kept, when the bar shows the square.
    bool RefreshSquare(CSquare* square);
    CGroup* GetGroup() const;
    void ShowGroup(CSquare* square, bool refresh);
    // Takes the pictures of a group (null: the shown square's) off the bar.
    void HideGroup(CGroup* group = nullptr);
    // False when the index is selected already or no group is shown.
    bool SelectCell(int index);
    // The board deselects its square before it asks for these views.
    void ShowVortexOrWorld(int view);
    // The background picture for a square; empty when there is none to load (no square, or
    // a plain bar already showing that terrain). Sets the view.
    std::string TerrainPictureName(CSquare* square);
    static std::string TerrainPicture(int terrain);
    // A cell's place in the bar.
    static plat::Point CellPosition(int index, bool combat);

    // ---- The spell list ----
    void FillSpellList();
    // The spell of an entry, when it is still listed by what the bar shows; null otherwise.
    CSpell* GetListedSpell(int index) const;
    // A spell left play: the list is filled anew when it lists the spell.
    void OnSpellLeftPlay(CSpell* spell);
    plat::ListBox* GetSpellList() const { return m_spellList; }
    void SetSpellList(plat::ListBox* list) { m_spellList = list; }

    CSquare* GetShownSquare() const { return m_shown; }
    // The recruits the local player ordered on the square this turn (not made yet).
    static int CountPendingRecruits(CSquare* square);
    CSquare* GetSecondSquare() const { return m_second; }
    void SetSecondSquare(CSquare* square) { m_second = square; }
    int GetSelectedCell() const { return m_selected; }
    int GetView() const { return m_view; }
    bool IsCombat() const { return m_combat; }
    const CDIB& GetPicture() const { return m_picture; }
    const std::string& GetPictureName() const { return m_pictureName; }
    // Pictures loaded so far.
    int GetLoadCount() const { return m_loads; }
    // The board picture a combat panel mirrors (the host's, not owned).
    void SetBoardPicture(const CDIB* board) { m_board = board; }

    // The card waiting to be discarded (the vortex view); the duel window's hand provides it.
    static void SetPendingDiscardSource(std::function<CSpell*()> source);

protected:
    void onPaint(plat::Dc& dc) override;
    // Presses on the bar itself (not on a creature) belong to the host, as if the bar were
    // part of its picture.
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onLButtonUp(plat::Point p, unsigned keys) override;

private:
    using Entries = std::vector<std::pair<std::string, CSpell*>>;
    Entries CollectEntries() const;
    static void AddHostSpells(CSpellHost* host, Entries& entries);
    int DrawFlags() const { return m_combat ? 33 : 1; }
    void InvalidateListArea();
    void PaintPendingRecruits(plat::Dc& dc);

    plat::Window& m_host;
    plat::ListBox* m_spellList;
    int m_selected = -1;
    CSquare* m_shown = nullptr;
    CSquare* m_second = nullptr;
    int m_view = -1;
    bool m_combat;
    int m_state = kClosed;
    CDIB m_picture;
    std::string m_pictureName;
    int m_loads = 0;
    const CDIB* m_board = nullptr;
    std::vector<const CSpell*> m_listed;
};
