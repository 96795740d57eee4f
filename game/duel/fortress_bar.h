#pragma once
// A castle and its side bar: the fortress bar picture with the castle's art, its recruit
// buttons and the strip of its two mana kinds. Each turn the owner may take one mana of
// either kind by dropping a recruit button on that kind's box; giving it back (pressing the
// button again) returns it, and when it was spent already the most recent card of this
// turn that needed that kind is taken back.
//
// The mana taken goes to the local player's pool on this computer only: it is never sent,
// so the other computer's copy of that pool lacks it. Pools are each computer's own (the
// state dump leaves them out, and nothing both computers compute reads a pool), so the
// difference never reaches the dump or the checksum. The castle's count of mana taken is
// its own record, apart from its production, so taking mana never adds to later income.
#include <memory>
#include <string>

#include "common/dib.h"
#include "common/spell_cost.h"
#include "game/rules/structure.h"

class CGameSound;
namespace plat {
class Window;
}

class CFortressBar : public CStructure {
public:
    static constexpr const char* kPanelPicture = "sidebars\\castles\\FortressBar.bmp";
    // Where the castle's art goes on the bar picture, and the strip's top.
    static constexpr plat::Point kArtAt{8, 2};
    static constexpr int kStripTop = 410;

    // house: the house whose two kinds the castle gives.
    CFortressBar(CSquare* square, const plat::Rect& panel, std::string art, int house);
    ~CFortressBar() override;

    // The two kinds of the house; the choice opens.
    void SetManaKinds(int house);
    int GetFirstKind() const { return m_firstKind; }
    int GetSecondKind() const { return m_secondKind; }
    bool IsChoiceOpen() const { return m_choiceOpen != 0; }
    const CSpellCost& GetManaTaken() const { return m_manaTaken; }

    // Takes one mana of a castle kind for the local player: false when the bit is no kind of
    // the castle or a mana was taken this turn.
    bool ChooseMana(int bit);
    // Gives it back (see above).
    void UnchooseMana(int bit);
    // Adds to the castle's count of mana taken; bits of no kind do nothing.
    void AddMana(int bit, int amount);

    // ---- The bar on screen ----
    // Where the window draws the bar: its client coordinates of the bar's top-left. The
    // strip's changes are invalidated there.
    void SetPlacement(plat::Window* window, plat::Point drawAt);
    // Composes the bar picture: the panel, the castle's art, the strip. With a target (the
    // side panel's picture, the panel already loaded into it) the bar draws there from then
    // on; without one into a picture of its own.
    void Open(CDIB* target = nullptr);
    // The panel went: the bar draws into its own picture again and invalidates nothing.
    void Close();
    const CDIB& GetBarPicture() const { return *m_bar; }
    // The strip in the open or the taken look, into the bar picture.
    void DrawManaChoice();
    // The strip's x of a kind on the bar picture; -1 for no kind.
    static int StripX(int bit);

    // ---- Structure ----
    void UpdateRecruits() override;
    // A castle's kinds are its house's: it never asks for one.
    void SetOwner(CPlayer* newOwner, bool askHouse) override;
    void AddRecruits(int count, bool redraw, int nation) override;

private:
    void InvalidateBar(const plat::Rect& area, bool now);

    std::string m_art;
    int m_firstKind = 0;
    int m_secondKind = 0;
    std::int32_t m_firstTaken = 0;
    std::int32_t m_secondTaken = 0;
    std::int32_t m_choiceOpen = 0;
    CSpellCost m_manaTaken;
    std::unique_ptr<CGameSound> m_boink;
    CDIB m_ownBar;
    CDIB* m_bar = &m_ownBar;
    plat::Window* m_window = nullptr;
    plat::Point m_drawAt{kStructurePanelRect.left, kStructurePanelRect.top};
};
