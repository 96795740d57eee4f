#pragma once
// The creature bar as the hand's cards see it (CCardBar): the duel window's bar, or the bar
// of the recruit targeting box, which the box owns through this object.
#include <memory>

#include "common/transparent_controls.h"
#include "game/duel/creature_bar.h"
#include "game/duel/spell_button.h"

class CCreatureCardBar : public CCardBar {
public:
    // A bar that lives elsewhere (the duel window's).
    explicit CCreatureCardBar(CCreatureBar& bar) : m_bar(&bar) {}
    // A bar of its own (the targeting box's).
    explicit CCreatureCardBar(std::unique_ptr<CCreatureBar> bar);
    ~CCreatureCardBar() override;

    CCreatureBar& Bar() { return *m_bar; }

    CGroup* GetShownGroup() override { return m_bar->GetGroup(); }
    // The member's button when it sits in this bar.
    plat::Window* GetCreatureButton(CCreature* member) override;
    int GetView() override { return m_bar->GetView(); }
    void ShowVortexOrWorld(int view) override { m_bar->ShowVortexOrWorld(view); }
    void ShowGroup(CSquare* square, bool refresh) override { m_bar->ShowGroup(square, refresh); }
    void HideGroup() override { m_bar->HideGroup(); }
    plat::Rect GetRect() override { return m_bar->GetRect(); }
    // The bar is a window and paints itself.
    void DrawPanel(plat::Dc& /*dc*/) override {}

    // The targeting box's bar: a creature bar of the box over its rectangle, listing into its
    // spell list and showing the square's group. Installed by the duel window's creature part.
    static std::unique_ptr<CCardBar> MakeTargetingBoxBar(plat::Window& box, plat::Rect rect,
                                                         CTransparentListBox& spellList, CSquare& square);

private:
    std::unique_ptr<CCreatureBar> m_owned;
    CCreatureBar* m_bar;
};
