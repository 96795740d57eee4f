/*
 * Sets up a complete small duel for every test and takes it down again. SetUp registers the
 * services, creates players and board, then links panels, window object and piece view to each
 * other through plain pointers. The helpers put groups and terrain on that board. TearDown cuts
 * the links before the objects behind them go, and then compares the numbers of live spells and
 * creatures with those from the start, so a test that leaks either one fails.
 */
#pragma once
// A duel on the headless display with the creature bar wired in: the duel window object with
// its board and players, the bar and combat panel in an 800 x 600 host, the board piece view
// forwarding the bar questions, a spell list, and helpers for groups and terrain.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/dib.h"
#include "common/random.h"
#include "common/transparent_controls.h"
#include "game/duel/board_piece_view.h"
#include "game/duel/creature_panels.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/square_painter.h"
#include "game/rules/board_pieces.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/terrain.h"
#include "platform/core/clock.h"
#include "platform/gfx/png.h"
#include "tests/platform/ui/ui_test_util.h"

namespace creature_test {

class CreatureUiTest : public plat::uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        plat::setClockMode(plat::ClockMode::Virtual);
        host.move(plat::Rect::fromXywh(0, 0, 800, 600));
        host.setBackgroundColor(plat::rgb(40, 60, 40));
        // Taken before the duel creates anything, so TearDown can tell what this test left behind.
        spells0 = CSpell::GetLiveCount();
        creatures0 = CCreature::GetLiveCount();
        SetPieceServices(&pieces);
        dlg = std::make_unique<CMageDlg>();
        // The services are registered before the players and the board are created.
        SetDuelServices(dlg.get());
        dlg->SetLocalIsFirstSeat(true);
        dlg->CreatePlayers();
        dlg->SetEdgePlayer(dlg->GetFirstSeat());
        dlg->CreateBoard();
        // A fixed seed gives every run the same random draws.
        Global::CreateGameRandom(99);

        list.create(host, 1147, plat::Rect::fromXywh(250, 20, 300, 120), plat::Control::Border);
        board.CreateImage(800, 600);
        board.GetPixels()->fill(plat::toPixel555(plat::rgb(90, 120, 70)));
        // The panels keep working with the list and the board picture, so both are created first.
        panels = std::make_unique<CCreaturePanels>(host, &list);
        panels->SetBoardPicture(&board);
        dlg->SetCreaturePanels(panels.get());
        view = std::make_unique<CBoardPieceView>(board, CBoardArt::Shared());
        view->SetCreaturePanels(panels.get());
        SetPieceView(view.get());
    }
    void TearDown() override {
        // The square animations hold squares: they stop before the board goes.
        view->Animator().StopAll();
        // The duel is destroyed while the panels and the view are still in place; they are
        // unhooked and released after that.
        dlg->DestroyDuel();
        dlg->SetCreaturePanels(nullptr);
        SetDuelServices(nullptr);
        panels.reset();
        SetPieceView(nullptr);
        view.reset();
        dlg.reset();
        SetPieceServices(nullptr);
        Global::DeleteGameRandom();
        list.destroy();
        plat::setClockMode(plat::ClockMode::Real);
        // Checked after the window object is gone, as the duel's own spells and creatures would
        // otherwise still count.
        EXPECT_EQ(CSpell::GetLiveCount(), spells0);
        EXPECT_EQ(CCreature::GetLiveCount(), creatures0);
        UiTest::TearDown();
    }

    // Tests ask this before they compare pixels or save pictures, so they also run where the art
    // files are absent.
    static bool HaveArt() { return CBoardArt::Shared().Picture("nations\\tile.bmp").IsValid(); }

    CSquare* At(int x, int y) { return dlg->GetGrid()->GetCanonicalSquare(x, y); }
    CPlayer* First() { return dlg->GetFirstSeat(); }
    CPlayer* Second() { return dlg->GetSecondSeat(); }

    // Recruits of the owner on the square: 'w' warrior, 'a' archer, in order.
    CGroup* Recruits(CPlayer* owner, int x, int y, const std::string& kinds, int nation = 32) {
        auto* group = new CGroup(owner, At(x, y), 0);
        At(x, y)->AddGroup(group);
        for (char k : kinds) {
            // Letters other than 'a' make a warrior. An archer gets hand 0, missile 2 and 7 hit
            // points, a warrior hand 2, missile 0 and 9.
            CCreature* c = k == 'a' ? static_cast<CCreature*>(new CArcherRecruit(owner, group, 0, 2, 7, 0, 1, 1, nation))
                                    : new CWarriorRecruit(owner, group, 2, 0, 9, 1, 1, 1, nation);
            group->AddMember(c, -1);
        }
        return group;
    }
    // Casts the terrain as a spell of the neutral player instead of setting it on the square. A
    // failed ASSERT leaves this helper, not the calling test.
    void Terrain(int x, int y, int chanceKind) {
        CSpell* terrain = MakeTerrain(chanceKind, dlg->GetNeutralPlayer(), false);
        terrain->SetTargetSquare(At(x, y));
        ASSERT_EQ(dlg->CastHelperSpell(nullptr, terrain, true, true, false, false), 1);
    }
    static void Save(plat::Window& w, const std::string& name) {
        // Paints what is still waiting, so the snapshot shows the current state.
        w.updateNow();
        std::string error;
        EXPECT_TRUE(plat::savePng(plat::headless::snapshot(w), name, &error)) << error;
    }

    CBoardPieces pieces;
    std::unique_ptr<CMageDlg> dlg;
    CTransparentListBox list;
    CDIB board;
    std::unique_ptr<CCreaturePanels> panels;
    std::unique_ptr<CBoardPieceView> view;
    int spells0 = 0, creatures0 = 0;
};

}  // namespace creature_test
