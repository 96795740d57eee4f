// The creature part on the duel window's board: a fight opens the combat panel as the board's
// side panel, and the board's closing of it lets the panel go.
#include "game/duel/creature_window_part.h"

#include <gtest/gtest.h>

#include "creature_fixture.h"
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

}  // namespace
