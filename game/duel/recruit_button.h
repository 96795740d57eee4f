#pragma once
// Recruit buttons: the offers of a town or castle the local player owns, shown on the
// structure's side bar as the nation's "potential" picture. A button dragged onto the
// warrior or archer slot orders a recruit of its nation for this turn; on a castle it may
// instead be dropped on a mana box to take the castle's mana of that kind. Pressing a used
// button takes back what it did this turn. Recruits are orders: both computers make them
// when the turn's orders are applied, so taking one back only cancels the order and nothing
// is left in play on either computer.
#include <string>

#include "common/bitmap_button.h"
#include "common/dib.h"
#include "game/rules/structure.h"

class CRecruitOffer;

// ---- Potential pictures ----

// The twelve nations' potentials, the six mana and two profession overlays and the pressed
// look; loaded once for the process (later calls do nothing).
void LoadPotentialPictures();
// Copies the nation's potential into `picture`; false (and the picture untouched) for a
// value that is not one of the twelve nation bits.
bool GetPotentialPicture(int nation, CDIB& picture);
// The overlay drawn after training (profession 1 sword, 2 arrow) or after taking a mana
// (a mana bit); null for anything else.
const CDIB* GetRecruitOverlay(int profession, int manaBit);

// ---- Drop rectangles (duel-window client coordinates; right and bottom edges excluded) ----

struct RecruitDrop {
    enum Kind { kNone, kTrain, kMana };
    Kind kind = kNone;
    int profession = 0;  // kTrain: 1 warrior, 2 archer
    int manaBit = 0;     // kMana: the box's kind
};
// Where a drop at (x, y) lands on a town's or a castle's bar. A town's slots lie 42 pixels
// lower and it has no mana boxes.
RecruitDrop HitTestRecruitDrop(plat::Point p, bool town, bool castle);
constexpr plat::Rect kArcherSlot{685, 534, 797, 559};
constexpr plat::Rect kWarriorSlot{570, 534, 682, 559};
constexpr int kTownSlotDrop = 42;
// Mana boxes in the order they are tested: strife, order, mystery, clarity, will, world.
struct ManaBox {
    int bit;
    plat::Rect rect;
};
constexpr ManaBox kManaBoxes[] = {
    {2, {571, 570, 601, 599}},  {1, {610, 570, 640, 599}},   {8, {688, 570, 718, 599}},
    {4, {649, 570, 679, 599}},  {16, {727, 570, 757, 599}},  {32, {766, 570, 796, 599}},
};

// ---- The button ----

// What a recruit button asks of the duel window.
class CRecruitHost {
public:
    virtual ~CRecruitHost() = default;
    // Orders may still be given this turn (END TURN not pressed, nothing resolving).
    virtual bool IsTurnOpen() = 0;
    // The recruit detail view of a nation, without a creature.
    virtual void OpenRecruitDetail(int /*nation*/) {}
};

class CRecruitButton : public CDIBButton, public CRecruitView {
public:
    static constexpr int kControlId = 1001;
    // The 50 x 60 top-left area that overlays cover.
    static constexpr int kOverlayWidth = 50;
    static constexpr int kOverlayHeight = 60;
    static constexpr int kTurnOverCursor = 147;
    static constexpr int kRecruitCursor = 279;

    enum class State { kFree, kRecruit, kMana };

    // A hidden button for the structure's offer of the nation, sized to the potential; null
    // (logged) for a value that is not a nation bit. The host outlives the button.
    static std::unique_ptr<CRecruitButton> Make(plat::Window& parent, CStructure* structure,
                                                int nation, CRecruitHost& host);
    ~CRecruitButton() override;

    int GetNation() const { return m_nation; }
    State GetState() const;
    // The profession ordered through the button this turn (0 none), the mana taken (-1 none).
    int GetOrderedProfession() const { return m_profession; }
    int GetChosenMana() const { return m_chosenMana; }
    const CDIB& GetPicture() const { return m_picture; }
    // The offer the button stands for; found by its button when not given.
    void SetOffer(CRecruitOffer* offer) { m_offer = offer; }
    CRecruitOffer* FindOffer() const;

    // A release at (x, y) of the duel window: an order, a mana, or nothing.
    void HitTestDrop(plat::Point p);
    // Takes back the order given through the button this turn.
    void UndoRecruit();

    // CRecruitView: placed by the structure's layout.
    void Show(int x, int y) override;
    void Hide() override;

protected:
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onLButtonUp(plat::Point p, unsigned keys) override;
    void onLButtonDblClk(plat::Point p, unsigned keys) override;

private:
    CRecruitButton(CStructure* structure, int nation, CRecruitHost& host);
    void RestorePicture();
    // Invalidates and paints the button at once.
    void RepaintNow();
    void DrawOverlay(const CDIB* overlay);
    void MarkUsed(bool used);
    // With no recruit on offer any more the square (and a castle's neighbours) show it.
    void RedrawStructureSquares();

    int m_nation;
    CDIB m_picture;
    CStructure* m_structure;
    CRecruitHost& m_host;
    CRecruitOffer* m_offer = nullptr;
    int m_profession = 0;
    int m_chosenMana = -1;
};

// A numbered cursor of the installation (e.g. 147, 279); null when it cannot be loaded.
plat::CursorPtr LoadGameCursor(int id);
