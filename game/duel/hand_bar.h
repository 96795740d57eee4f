#pragma once
// The duel's creature bar as the hand of cards sees it: the group it shows and the creature
// buttons of the members' minion pictures.
#include <memory>

#include "game/duel/spell_button.h"

class CCreatureBar;
namespace plat {
class ListBox;
}

class CCreatureBarCards : public CCardBar {
public:
    // Over a bar that stays the caller's.
    explicit CCreatureBarCards(CCreatureBar& bar) : m_bar(&bar) {}
    // Over a bar of its own.
    explicit CCreatureBarCards(std::unique_ptr<CCreatureBar> bar);
    ~CCreatureBarCards() override;

    CGroup* GetShownGroup() override;
    plat::Window* GetCreatureButton(CCreature* member) override;
    int GetView() override;
    void ShowVortexOrWorld(int view) override;
    void ShowGroup(CSquare* square, bool refresh) override;
    void HideGroup() override;
    plat::Rect GetRect() override;
    CCreatureBar& GetBar() const { return *m_bar; }

private:
    std::unique_ptr<CCreatureBar> m_own;
    CCreatureBar* m_bar;
};

// The recruit targeting box's bar: a creature bar in the box over rect, listing into the
// box's spell list, showing the square's group.
std::unique_ptr<CCardBar> MakeTargetingBoxBar(plat::Window& box, plat::Rect rect, plat::ListBox& spellList,
                                              CSquare& square);
