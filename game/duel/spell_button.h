#pragma once
// The hand of cards: every small card on screen is a spell button that the player drags onto
// the board, a creature of the creature bar, the vortex corner (discard) or the world corner
// (game-wide cards). The cursor alone tells what lies under the mouse.
//
// The button reaches the duel through CHandHost (installed by the duel window) and the window
// it sits in through CSpellDropPanel: the duel window's own panel, or the recruit targeting
// box that shows a copy of a card.
#include <memory>

#include "common/bitmap_button.h"
#include "platform/core/cursor.h"

class CCreature;
class CGroup;
class CSmallCard;
class CSpell;
class CSpellSelection;
class CSquare;

// ---- Corners of the duel window (client coordinates) ----
// The vortex corner: the triangle (690, 523), (795, 523), (795, 470).
bool IsInLowerRightBar(int x, int y);
// The world corner: the rectangle 633..793 x 160..255, edges included.
bool IsInUpperRightBar(int x, int y);
// The board area of the duel window.
bool IsInBoardArea(plat::Point p);

// ---- Cursors ----
namespace hand_cursor {
constexpr int kDiscard = 302;
constexpr int kDiscardRefused = 308;
constexpr int kTurnOver = 147;
constexpr int kNoMana = 309;
constexpr int kForest = 190;
}  // namespace hand_cursor

enum class TargetLook { Empty, Valid, Refused };
// The cursor of a card's target kind in one look; kinds outside the table take the square's.
int TargetCursor(int targetKind, TargetLook look);
// The program's cursor of that number (cached); null when it cannot be loaded.
plat::CursorPtr LoadProgramCursor(int id);

// What lies under the mouse during a drag, as the cursor choice needs it.
struct DragProbe {
    // The duel's state.
    int targetKind = 0;
    bool boxOpen = false;      // a recruit targeting box is open
    bool turnOpen = true;
    bool discardFree = true;   // no card is pending for discard yet
    bool canPay = true;
    bool globalAdmits = false; // the game-wide holder takes the card
    // The point.
    bool inVortex = false;
    bool inWorld = false;
    bool inBoard = false;
    // The board square under the point (board area only).
    bool hasSquare = false;
    bool squareHasStructure = false;
    bool squareValid = false;  // the square takes the card (square, terrain, structure kinds)
    bool hasGroup = false;
    bool groupAccepts = false;
    bool groupIsOwn = false;   // the group belongs to the card's owner
    bool squareForest = false;
    // The creature bar (group cards, and minion cards off the board or in the box).
    enum class Bar { NoButtons, Between, OverMember } bar = Bar::NoButtons;
    bool memberAccepts = false;  // the creature (minion cards) or its group (group cards)
    bool memberIsOwn = false;
    bool memberForest = false;
};
// The cursor for a drag over that point, or 0 when the cursor stays as it is.
int ChooseDragCursor(const DragProbe& probe);

// ---- The creature bar as cards see it ----
class CCardBar {
public:
    virtual ~CCardBar() = default;
    // The group the bar shows, or null.
    virtual CGroup* GetShownGroup() = 0;
    // The creature button of a member's minion picture, or null when it has none.
    virtual plat::Window* GetCreatureButton(CCreature* member) = 0;
    // 8 the vortex, 9 the world, anything else a group or nothing.
    virtual int GetView() { return 0; }
    virtual void ShowVortexOrWorld(int /*view*/) {}
    virtual void ShowGroup(CSquare* /*square*/, bool /*refresh*/) {}
    virtual void HideGroup() {}
    // The bar's rectangle in its window.
    virtual plat::Rect GetRect() { return {}; }
    // Its panel picture, drawn by the window it sits in.
    virtual void DrawPanel(plat::Dc& /*dc*/) {}
};

// ---- The window a spell button sits in ----
class CSpellDropPanel {
public:
    virtual ~CSpellDropPanel() = default;
    virtual plat::Window* GetPanelWindow() = 0;
    virtual CCardBar* GetPanelBar() = 0;
    // The recruit targeting box: a drop on a creature hands the card over to it.
    virtual bool IsTargetingBox() const { return false; }
    // A handled drop ends here.
    virtual void OnSpellDropped() {}
};

// ---- What the hand asks of the duel ----
// The duel window installs one (SetHandHost). The game questions default to the rules; the
// window's parts (board, bar, selection, sidebar) are the window's to give.
class CHandHost : public CSpellDropPanel {
public:
    // Results of RunTargetingBox.
    enum : int { kBoxCast = 1, kBoxCancelled = 2, kBoxRefused = 3 };

    CCardBar* GetPanelBar() override { return GetCreatureBar(); }

    // ---- The window ----
    virtual CSpellSelection& GetSelection() = 0;
    // The duel window's creature bar, or null.
    virtual CCardBar* GetCreatureBar() { return nullptr; }
    // The board square at a point of the duel window, or null.
    virtual CSquare* SquareAtPoint(plat::Point /*client*/) { return nullptr; }
    virtual CSquare* GetSelectedSquare() { return nullptr; }
    virtual void SelectSquare(CSquare* /*square*/, int /*select*/, int /*flags*/) {}
    // Rebuilds a creature's minion picture and repaints its creature button.
    virtual void RefreshMinionPicture(CCreature* /*creature*/) {}
    // The information panel of a card (the card help), over parent (null: the duel window).
    virtual void OpenSidebar(plat::Window* /*parent*/, CSpell* /*spell*/) {}
    // The open targeting box (board clicks are ignored while one is set); null closes it and
    // lets the window act on a game that ended meanwhile.
    virtual void SetOpenTargetingBox(CSpellDropPanel* box) { m_box = box; }
    CSpellDropPanel* GetOpenTargetingBox() const { return m_box; }
    // Runs the recruit targeting box for a card aimed at a group of several creatures.
    virtual int RunTargetingBox(CSquare* square, CSpell* spell);

    // ---- The game (defaults: the duel window's game side and the rules) ----
    virtual bool IsTurnOpen();
    virtual bool IsOnCastList(CSpell* spell);
    virtual int CastSpell(CSpell* spell);
    virtual bool CanPay(CSpell* spell);
    virtual void Refund(CSpell* spell);
    virtual bool GlobalAdmits(CSpell* spell);
    virtual bool SquareTakes(CSquare* square, CSpell* spell);
    virtual bool GroupTakes(CGroup* group, CSpell* spell);
    // The creature takes the card; it is then the card's target.
    virtual bool CreatureTakes(CCreature* creature, CSpell* spell);
    // Living members of a group, and the first of them.
    virtual int CountLiving(CGroup* group);
    virtual CCreature* FirstMember(CGroup* group);

private:
    CSpellDropPanel* m_box = nullptr;
};

void SetHandHost(CHandHost* host);
CHandHost* GetHandHost();

// For a structure card, a castle's picture part stands for the castle square itself.
CSquare* StructureTargetSquare(CSquare* square, int targetKind);

// ---- The spell button ----
class CSpellButton : public CDIBButton {
public:
    static constexpr int kControlId = 2001;
    // Where the art goes inside the button.
    static constexpr int kArtX = 12;
    static constexpr int kArtY = 23;
    // The size of the blank card, for a card whose face did not load.
    static constexpr int kCardWidth = 110;
    static constexpr int kCardHeight = 150;

    // A child of parent at (x, y), the face's size; the pictures stay the small card's.
    // A face that did not load still leaves a card to press.
    CSpellButton(plat::Window& parent, CSmallCard& card, CSpell& spell, int x, int y, unsigned style,
                 const CDIB& art, const CDIB& face, const CDIB& highlighted);
    ~CSpellButton() override;

    // Kept only while the turn is open; no repaint.
    void SetHighlight(int flag);
    int GetHighlight() const { return m_highlight; }
    CSpell& GetSpell() const { return m_spell; }
    // The window this button sits in, or null (logged).
    CSpellDropPanel* GetPanel();
    // The drop at a screen point: 1 handled (cast, marked, or handed to the box), 0 not.
    int HitTestDrop(plat::Point screen);
    // The cursor for a drag at a screen point, or 0 to leave it.
    int DragCursorAt(plat::Point screen);
    // A card is being dragged (no casting from elsewhere meanwhile).
    bool IsDragging() const { return m_dragging; }
    static bool IsAnyCardDragged() { return s_dragging > 0; }

protected:
    void drawItem(plat::DrawItem& item) override;
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onMouseMove(plat::Point p, unsigned keys) override;
    void onLButtonUp(plat::Point p, unsigned keys) override;
    void onLButtonDblClk(plat::Point p, unsigned keys) override;
    void onCaptureLost() override;

private:
    int DropOnSquare(CHandHost& host, CSquare* square);
    int DropOnBar(CHandHost& host, CSpellDropPanel& panel, plat::Point screen);
    // The bar member whose creature button holds the screen point.
    static CCreature* MemberAt(CCardBar* bar, plat::Point screen, bool* anyButton);
    void ShowCursor(int id);
    void SetDragging(bool on);

    CSmallCard& m_card;
    CSpell& m_spell;
    const CDIB& m_art;
    const CDIB& m_highlighted;
    int m_highlight = 0;
    bool m_dragging = false;
    static inline int s_dragging = 0;
};
