// The castles' controls on the real duel window: a click on the own castle opens its bar with
// the recruit buttons; a button dragged onto the warrior slot recruits at END TURN, one
// dropped on a mana box gives the mana and shows the taken strip; the panel closes again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/deck.h"
#include "game/duel/fortress_bar.h"
#include "game/duel/mage_window.h"
#include "game/duel/recruit_button.h"
#include "game/duel/structure_bar.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_doc.h"
#include "own_castle.h"
#include "platform/gfx/png.h"
#include "tests/game/shell/shell_test_util.h"

namespace {

using namespace shelltest;

const std::string kDeck = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";
// The shell tests run in their home folder: pictures go where the test started.
const fs::path kStartDir = fs::current_path();

class TrainingSteps : public CDuelSetUp {
public:
    bool LoadTrainingCosts() override { return true; }
    bool TrainingDeck(CDeck& deck) override {
        try {
            deck.LoadFromFile(kDeck);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    int TrainingSeed() override { return 7; }
};

// The duel window with the castles' controls among its side panels.
class CCastleWindow : public CMageWindow {
public:
    using CMageWindow::CMageWindow;

protected:
    void CreateSidePanels() override { m_panels.push_back(std::make_unique<CCastleControls>(*this)); }
};

class CastleWindowTest : public ShellTest {
protected:
    std::unique_ptr<CVelmoraApp> app;

    plat::Size ScreenSize() const override { return {800, 600}; }
    void SetUp() override {
        ShellTest::SetUp();
        SetDuelSetUp(std::make_unique<TrainingSteps>());
        app = std::make_unique<CVelmoraApp>();
        CMageWindow::Install(*app);
        app->SetScreenFactory(kDuelScreen, [] {
            CVelmoraApp* a = CVelmoraApp::Get();
            return &(new CCastleWindow(a ? a->GetDocument() : nullptr))->GetSwitchableView();
        });
        ASSERT_TRUE(app->InitInstance());
        Settle();
    }
    void TearDown() override {
        if (app) app->ExitInstance();
        app.reset();
        SetMageDlgMaker({}, {});
        SetDuelSetUp(nullptr);
        SetGameOver(false);
        ShellTest::TearDown();
    }
    CMageWindow* StartTraining() {
        auto* splash = dynamic_cast<CSplashView*>(app->GetSlot(kSplashScreen)->GetWnd());
        splash->send(plat::msg::Command, plat::packCommand(CSplashView::IDC_TRAINER, plat::bn::Clicked), 0);
        CSwitchableView* slot = app->GetSlot(kDuelScreen);
        return slot ? dynamic_cast<CMageWindow*>(slot->GetWnd()) : nullptr;
    }
};

plat::Point SquareCentre(const CSquare* s) {
    return {(s->GetX() - s->GetY() + 6) * 40 + 272, (s->GetX() + s->GetY() - 4) * 20 + 222};
}

TEST_F(CastleWindowTest, RecruitsAreDraggedInAndTheCastleGivesMana) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    const OwnCastle own = FindOwnCastle(*window, 2);
    CSquare* square = own.square;
    CFortressBar* castle = own.bar;
    ASSERT_NE(castle, nullptr);
    ASSERT_EQ(own.buttons.size(), 2u);
    CRecruitButton* first = own.buttons[0];
    CRecruitButton* second = own.buttons[1];
    ASSERT_TRUE(first && second) << "the window makes the offers' buttons";
    EXPECT_FALSE(first->isShownFlag());

    // A click on the own castle opens its bar with the buttons.
    plat::headless::click(*window, SquareCentre(square));
    Settle();
    ASSERT_EQ(window->GetOpenStructurePanel(), castle);
    EXPECT_TRUE(first->isShownFlag());

    const int before = square->GetGroup()->CountMembers();
    const auto centre = [](CRecruitButton* b) {
        const plat::Rect r = b->rect();
        return plat::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    plat::headless::drag(*window, centre(first), {kWarriorSlot.left + 20, kWarriorSlot.top + 10});
    EXPECT_EQ(first->GetState(), CRecruitButton::State::kRecruit);
    CSpellCost& pool = window->GetLocalPlayer()->GetPool();
    const int kind = castle->GetFirstKind();
    const int mana = pool.GetPower(kind);
    for (const ManaBox& box : kManaBoxes) {
        if (box.bit == kind) plat::headless::drag(*window, centre(second), {box.rect.left + 5, box.rect.top + 5});
    }
    EXPECT_EQ(second->GetState(), CRecruitButton::State::kMana);
    EXPECT_EQ(pool.GetPower(kind), mana + 1);
    Settle();
    // Both used buttons show their overlays on the window.
    const plat::Surface shot = plat::headless::snapshot(*window);
    for (CRecruitButton* b : {first, second}) {
        const plat::Rect r = b->rect();
        EXPECT_EQ(shot.at(r.left + 25, r.top + 30), b->GetPicture().GetPixels()->at(25, 30));
    }
    std::string error;
    EXPECT_TRUE(plat::savePng(plat::headless::snapshot(*window), (kStartDir / "castle_window_bar.png").string(), &error)) << error;

    // END TURN closes the bar and the recruit joins the castle's group.
    window->GetEndTurnButton()->click();
    Settle();
    EXPECT_EQ(window->GetOpenStructurePanel(), nullptr);
    EXPECT_EQ(square->GetGroup()->CountMembers(), before + 1);
}

}  // namespace

