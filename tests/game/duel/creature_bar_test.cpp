// The creature bar and the combat panel: the cells of a group, when the background is loaded
// again, the spell list (order, entries of spells that left play), a fight with both panels.
#include <gtest/gtest.h>

#include "creature_fixture.h"
#include "engine_cards.h"
#include "game/duel/creature_button.h"
#include "game/duel/minion_picture.h"
#include "game/rules/battle.h"
#include "platform/core/event_loop.h"

namespace {

using creature_test::CreatureUiTest;
namespace headless = plat::headless;

// Gives null both for a creature without a picture and for one whose picture is of another type,
// since dynamic_cast yields null in either case. Tests that expect a picture therefore check for
// null before they use it.
CMinionPicture* Picture(CCreature* c) { return dynamic_cast<CMinionPicture*>(c->GetPicture()); }

class CreatureBarTest : public CreatureUiTest {};

// Follows one group from being shown to being hidden. SetSquare gives each member a button inside
// the bar, a click on a button selects its cell, and HideGroup undoes both.
TEST_F(CreatureBarTest, AGroupOfFiveFillsTheRightColumnFirstAndSelectsByClick) {
    CGroup* group = Recruits(First(), 5, 5, "wwawa");
    CCreatureBar& bar = panels->GetBar();
    bar.SetSquare(At(5, 5), true);
    // Cells go down a column in steps of 88 (14, 102, 190, 278), four to a column. The fifth
    // member, index 4, therefore starts the other column at x 7, level with the first.
    const plat::Point expected[] = {{113, 14}, {113, 102}, {113, 190}, {113, 278}, {7, 14}};
    const auto members = group->GetMembers();
    // Has to stop the test on failure, because the member index is also used to read expected,
    // which has five entries.
    ASSERT_EQ(members.size(), 5u);
    for (std::size_t i = 0; i < members.size(); ++i) {
        CMinionPicture* picture = Picture(members[i]);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->GetButton(), nullptr);
        EXPECT_EQ(picture->GetButton()->parent(), &bar);
        EXPECT_EQ(picture->GetButton()->rect().topLeft(), expected[i]) << "member " << i;
        EXPECT_FALSE(picture->IsMirrored());
    }
    // The combat panel's columns are the other way round.
    EXPECT_EQ(CCreatureBar::CellPosition(0, true), (plat::Point{14, 14}));
    // Cell 7 is the last of the second column: index 7 - 4 = 3 gives the row, so y is 14 + 3 * 88
    // = 278, and x is that column's 120.
    EXPECT_EQ(CCreatureBar::CellPosition(7, true), (plat::Point{120, 278}));

    // The click goes to the button, not to the bar. The bar has to turn it into a cell number, and
    // cell numbers equal member indexes.
    headless::click(*Picture(members[2])->GetButton(), {40, 40});
    EXPECT_EQ(bar.GetSelectedCell(), 2);
    EXPECT_TRUE(Picture(members[2])->IsSelected());
    EXPECT_FALSE(bar.SelectCell(2)) << "selecting the selected cell again changes nothing";
    if (HaveArt()) {
        // The selected cell sits on the selected tile, the others on the plain one.
        const plat::Surface& selectedTile = *CBoardArt::Shared().Picture("nations\\SelectedTile.bmp").GetPixels();
        const plat::Surface& tile = *CBoardArt::Shared().Picture("nations\\tile.bmp").GetPixels();
        for (std::size_t i = 0; i < members.size(); ++i) {
            const plat::Surface& image = *Picture(members[i])->GetImage().GetPixels();
            // The pixel near the corner tells which tile was painted below the creature. Comparing
            // it with the same pixel of the tile picture needs no fixed colour here.
            EXPECT_EQ(image.at(1, 1), (i == 2 ? selectedTile : tile).at(1, 1)) << "member " << i;
        }
        Save(host, "creature_bar_five.png");
    }

    // Hiding resets the selection to -1 and takes the pictures off the creatures. The creatures
    // themselves live on and can still be asked for their picture, which is then null.
    bar.HideGroup();
    EXPECT_EQ(bar.GetSelectedCell(), -1);
    for (CCreature* m : members) EXPECT_EQ(m->GetPicture(), nullptr);
}

// The steps run in order on bars that keep their state, so what a row expects depends on the rows
// before it. Adding or moving a row can change the numbers of those that follow.
TEST_F(CreatureBarTest, TheBackgroundIsLoadedAgainOnlyWhenItMayHaveChanged) {
    Terrain(2, 2, kChanceForest);
    Terrain(2, 4, kChanceForest);
    Terrain(4, 2, kChanceIce);
    Terrain(4, 4, kChanceIce);
    Terrain(6, 6, kChanceWater);
    CCreatureBar& bar = panels->GetBar();
    // A bar of its own beside the one in panels, so its load count and its view do not mix with
    // the other's.
    CCreatureBar combat(host, 566, 160, CCreatureBar::kWidth, CCreatureBar::kHeight, true, nullptr);
    struct Step {
        const char* what;
        CCreatureBar* bar;
        int x, y;  // -1: the vortex view
        // How many loads this step adds, not the running total.
        int loads;
        int view;
    };
    // The ordinary bar skips the load from forest to forest, but loads for every step onto ice,
    // even from ice to ice, while its view stays at 1. The vortex replaces the background, so the
    // next forest is loaded again. The combat bar is stricter: going from (2, 2) to (2, 4), both
    // forest, still costs one load.
    const Step steps[] = {
        {"forest", &bar, 2, 2, 1, 1},
        {"another forest", &bar, 2, 4, 0, 1},
        {"the same square", &bar, 2, 4, 0, 1},
        {"ice shows the plains and keeps the view", &bar, 4, 2, 1, 1},
        {"ice again", &bar, 4, 4, 1, 1},
        {"vortex", &bar, -1, -1, 1, CCreatureBar::kViewVortex},
        {"a forest after the vortex", &bar, 2, 2, 1, 1},
        {"combat: water", &combat, 6, 6, 1, 2},
        {"combat: another square", &combat, 2, 2, 1, 1},
        {"combat: a forest again", &combat, 2, 4, 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = s.bar->GetLoadCount();
        if (s.x < 0) {
            s.bar->ShowVortexOrWorld(CCreatureBar::kViewVortex);
        } else {
            s.bar->SetSquare(At(s.x, s.y), true);
        }
        EXPECT_EQ(s.bar->GetLoadCount() - before, s.loads);
        EXPECT_EQ(s.bar->GetView(), s.view);
    }
    // The last rows touch the combat bar alone, so this bar still has the forest from the step
    // after the vortex.
    EXPECT_EQ(bar.GetPictureName(), "sidebars\\terrain\\forest.bmp");
    EXPECT_EQ(CCreatureBar::TerrainPicture(kTerrainIce), "sidebars\\terrain\\plains.BMP");
}

// Walks the list through selection, a spell leaving play, a spell taken off its holder, and the
// vortex and world views. The steps build on each other, as each starts from the list the one
// before left.
TEST_F(CreatureBarTest, TheSpellListFollowsTheHoldersAndDropsSpellsThatLeftPlay) {
    CGroup* group = Recruits(First(), 5, 5, "ww");
    CCreature* warrior = group->GetFirstMember();
    auto mark = [&](const char* name, bool visible) {
        auto* spell = new card_harness::CTestMark(First());
        spell->SetName(name);
        spell->SetVisible(visible);
        return spell;
    };
    CSpell* shown = mark("Shown", true);
    CSpell* hidden = mark("Hidden", false);
    CSpell* leaving = mark("Leaving", true);
    CSpell* pending = mark("Pending", false);
    // The order of attaching is the order of the entries. The hidden spell takes no row, so the
    // third spell attached ends up at list index 1.
    ASSERT_TRUE(warrior->AttachSpell(shown));
    ASSERT_TRUE(warrior->AttachSpell(hidden));
    ASSERT_TRUE(warrior->AttachSpell(leaving));
    // A pending spell is listed although it is not visible. It comes after the attached ones, with
    // its name in parentheses.
    warrior->AddPendingSpell(pending);

    CCreatureBar& bar = panels->GetBar();
    bar.SetSquare(At(5, 5), true);
    EXPECT_EQ(list.count(), 0) << "the square itself holds nothing";
    ASSERT_TRUE(bar.SelectCell(0));
    // Reads the rows afresh at each call, so the same check works before and after the list
    // changes.
    auto entries = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < list.count(); ++i) texts.push_back(list.text(i));
        return texts;
    };
    EXPECT_EQ(entries(), (std::vector<std::string>{"Shown", "Leaving", "(Pending)"}));
    EXPECT_EQ(bar.GetListedSpell(1), leaving);

    // Leaving play refills the list at once.
    leaving->RemoveFromPlay();
    EXPECT_EQ(entries(), (std::vector<std::string>{"Shown", "(Pending)"}));
    First()->RemoveMarkedSpells();

    // A spell taken off without leaving play: its entry no longer gives it out (nothing
    // reads the freed spell; the sanitizer build checks that).
    ASSERT_EQ(bar.GetListedSpell(0), shown);
    // This removal leaves the rows where they are: row 0 stays but gives null, and the pending
    // spell keeps index 1. Shifting the rows would make the index point at the wrong spell.
    warrior->RemoveSpell(shown);
    EXPECT_EQ(bar.GetListedSpell(0), nullptr);
    EXPECT_EQ(bar.GetListedSpell(1), pending);

    // The vortex view lists the card waiting to be discarded, alone.
    CCreatureBar::SetPendingDiscardSource([&] { return pending; });
    bar.ShowVortexOrWorld(CCreatureBar::kViewVortex);
    // The source is shared by the whole class and its lambda refers to a local of this test, so it
    // is cleared before the test can end. The entry checked next is still there because the list
    // was filled when the view was shown.
    CCreatureBar::SetPendingDiscardSource({});
    EXPECT_EQ(entries(), (std::vector<std::string>{"(Pending)"}));

    // The world view lists the game-wide spells; no square lists nothing.
    bar.ShowVortexOrWorld(CCreatureBar::kViewWorld);
    EXPECT_EQ(list.count(), 0);
    // A null square is valid input and empties the list.
    bar.SetSquare(nullptr, false);
    EXPECT_EQ(list.count(), 0);
}

// Fight returns when the battle is over, so the panel has to be looked at from inside. A timer on
// the host fires while the fight runs and makes the checks in its callback.
TEST_F(CreatureBarTest, AFightShowsTheOtherSideMirroredAndIgnoresClicks) {
    Recruits(First(), 5, 5, "wwa");
    CGroup* enemy = Recruits(Second(), 5, 6, "wawa", 8);
    CCreatureBar& bar = panels->GetBar();
    bool seen = false;
    int framesSeen = 0;
    host.setTimer(77, 20, [&](std::uintptr_t) {
        CCreatureBar* combat = panels->GetCombatPanel();
        // Ticks before the panel is open or without a running battle have nothing to check.
        if (!combat || !CBattle::GetCurrent()) return;
        for (CCreature* m : enemy->GetMembers()) {
            // Flags other than plain mean the picture was last drawn as part of a strike, which
            // shows that the fight reached the panel.
            if (CMinionPicture* p = Picture(m); p && p->GetLastFlags() != kMinionPlain) ++framesSeen;
        }
        if (seen || framesSeen == 0) return;
        // Set before the checks, so they run on one tick even if an ASSERT leaves the callback
        // early.
        seen = true;
        EXPECT_TRUE(combat->isVisible());
        EXPECT_EQ(combat->rect().topLeft(), (plat::Point{566, 160}));
        EXPECT_EQ(combat->GetShownSquare(), At(5, 6));
        EXPECT_EQ(combat->GetSecondSquare(), At(5, 5));
        EXPECT_EQ(bar.GetShownSquare(), At(5, 5));
        EXPECT_EQ(view->BarShowing(enemy), 1);
        CMinionPicture* first = Picture(enemy->GetFirstMember());
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->IsMirrored());
        EXPECT_EQ(first->GetButton()->parent(), combat);
        // Clicks do nothing while the battle runs.
        headless::click(*first->GetButton(), {40, 40});
        EXPECT_EQ(combat->GetSelectedCell(), -1);
        if (HaveArt()) Save(host, "combat_panel_mid_fight.png");
    });
    CBattle::Fight(At(5, 5)->GetGroup(), enemy);
    // The callback refers to locals of this test, so the timer must be gone before they are.
    host.killTimer(77);
    EXPECT_TRUE(seen) << "the fight showed strike frames in the combat panel";
    EXPECT_EQ(panels->GetCombatPanel(), nullptr) << "without a board side panel it closes with the fight";
}

}  // namespace
