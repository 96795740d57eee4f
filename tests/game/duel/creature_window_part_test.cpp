// The creature part on the duel window's board: a fight opens the combat panel as the board's
// side panel, and the board's closing of it lets the panel go.
#include "game/duel/creature_window_part.h"

#include <gtest/gtest.h>

#include "creature_fixture.h"
#include "game/duel/creature_card_bar.h"
#include "game/duel/game_board.h"
#include "game/rules/battle.h"

namespace {

using creature_test::CreatureUiTest;

// The board's host as the duel window's board part passes it on.
class CPartHost : public CGameBoardHost {
public:
    CCreatureWindowPart* part = nullptr;
    void ShowSquareOnBar(CSquare* square, bool force) override { part->ShowSquareOnBar(square, force); }
    void ShowVortexOrWorld(int view) override { part->ShowVortexOrWorld(view); }
    void SidePanelClosed(CSidebar* panel) override { part->SidePanelClosed(panel); }
};

class CreatureWindowPartTest : public CreatureUiTest {};

TEST_F(CreatureWindowPartTest, AFightOpensTheCombatPanelAsTheBoardsSidePanel) {
    // The board and its piece view replace the fixture's wiring.
    dlg->SetCreaturePanels(nullptr);
    CGameBoard gameBoard(CBoardArt::Shared());
    gameBoard.SetGrid(dlg->GetGrid());
    SetPieceView(&gameBoard.View());
    CPartHost boardHost;
    auto part = std::make_unique<CCreatureWindowPart>(host, *dlg, &list, &gameBoard);
    boardHost.part = part.get();
    gameBoard.SetHost(&boardHost);

    Recruits(First(), 5, 5, "ww");
    CGroup* enemy = Recruits(Second(), 5, 6, "wa", 8);
    gameBoard.SelectSquare(At(5, 5), false, false);
    EXPECT_EQ(part->Bar().GetShownSquare(), At(5, 5));

    bool seen = false;
    host.setTimer(78, 20, [&](std::uintptr_t) {
        CSidebar* side = gameBoard.GetSidePanel();
        if (seen || !side || !CBattle::GetCurrent()) return;
        seen = true;
        EXPECT_TRUE(side->IsCombatPanel());
        ASSERT_NE(part->Panels().GetCombatPanel(), nullptr);
        EXPECT_TRUE(part->Panels().GetCombatPanel()->isVisible());
        EXPECT_EQ(part->Panels().GetCombatPanel()->GetShownSquare(), At(5, 6));
        EXPECT_EQ(gameBoard.View().BarShowing(enemy), 1);
    });
    CBattle::Fight(At(5, 5)->GetGroup(), enemy);
    host.killTimer(78);
    EXPECT_TRUE(seen);
    EXPECT_EQ(gameBoard.GetSidePanel(), nullptr);
    EXPECT_EQ(part->Panels().GetCombatPanel(), nullptr) << "the board's closing let the panel go";

    part->TearDown();
    EXPECT_EQ(part->Bar().GetShownSquare(), nullptr);
    gameBoard.SetHost(nullptr);
    gameBoard.SetGrid(nullptr);
    part.reset();
    SetPieceView(view.get());
}

TEST_F(CreatureWindowPartTest, TheTargetingBoxBarBorrowsTheGroupsButtonsAndGivesThemBack) {
    CGroup* group = Recruits(First(), 5, 5, "waw");
    CCreatureCardBar windowBar(panels->GetBar());
    windowBar.ShowGroup(At(5, 5), true);
    EXPECT_EQ(windowBar.GetShownGroup(), group);
    CCreature* member = group->GetMemberAt(1);
    ASSERT_NE(windowBar.GetCreatureButton(member), nullptr);

    // The box's bar shows the same creatures: their buttons move into it.
    CTransparentListBox boxList;
    boxList.create(host, 1, plat::Rect::fromXywh(560, 20, 200, 100));
    auto boxBar = CCreatureCardBar::MakeTargetingBoxBar(host, plat::Rect::fromXywh(300, 150, 234, 439), boxList,
                                                        *At(5, 5));
    plat::Window* inBox = boxBar->GetCreatureButton(member);
    ASSERT_NE(inBox, nullptr);
    EXPECT_EQ(inBox->rect().topLeft(), CCreatureBar::CellPosition(1, false));
    EXPECT_EQ(windowBar.GetCreatureButton(member), nullptr);

    // The box goes: its bar takes the pictures off, the window's bar shows the group again.
    boxBar->HideGroup();
    boxBar.reset();
    windowBar.ShowGroup(At(5, 5), true);
    EXPECT_NE(windowBar.GetCreatureButton(member), nullptr);
}

}  // namespace
