// The duel's card help window: the small look zooms out, rests and goes by itself; the big
// look of the information panel shows at once and is closed by its owner after a click.
#include "game/duel/card_help_dlg.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/card_names.h"
#include "game/cards/card_factory.h"
#include "game/rules/spell.h"
#include "platform/gfx/png.h"
#include "tests/platform/ui/ui_test_util.h"

namespace {

namespace headless = plat::headless;
namespace responder = plat::responder;

class DuelCardHelpTest : public plat::uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        host.move(plat::Rect::fromXywh(0, 0, 800, 600));
        m_card = CreateSpell(GetCardList().front().id, nullptr);
        ASSERT_NE(m_card, nullptr);
    }
    void TearDown() override {
        DiscardSpell(m_card);
        UiTest::TearDown();
    }
    static void Save(plat::Window& w, const std::string& name) {
        w.updateNow();
        std::string error;
        EXPECT_TRUE(plat::savePng(headless::snapshot(w), name, &error)) << error;
    }
    CSpell* m_card = nullptr;
};

TEST_F(DuelCardHelpTest, TheSmallLookZoomsRestsOnceAndEnds) {
    CDuelCardHelp::Options options;
    options.boardPoint = plat::Point{100, 100};
    CDuelCardHelp help(*m_card, &host, options);
    bool grown = false;
    bool restTimerGone = false;
    bool ended = false;
    responder::act(CDuelCardHelp::kTemplateId, [&](plat::Dialog& d) {
        headless::runVirtual([&] { return help.GetZoom().Current() == help.GetFullSize(); }, 2000);
        grown = help.GetZoom().Current() == help.GetFullSize();
        EXPECT_EQ(d.rect().size(), help.GetFullSize());
        EXPECT_TRUE(d.hasTimer(CDuelCardHelp::kRestTimer));
        Save(d, "duel_card_help_small.png");
        headless::runVirtual([&] { return help.GetZoom().Shrinking(); }, 3000);
        restTimerGone = !d.hasTimer(CDuelCardHelp::kRestTimer);
        headless::runVirtual([&] { return d.ended(); }, 3000);
        ended = d.ended();
    });
    EXPECT_EQ(help.DoModal(), plat::id::Ok);
    EXPECT_TRUE(grown);
    EXPECT_TRUE(restTimerGone);
    EXPECT_TRUE(ended);
}

TEST_F(DuelCardHelpTest, TheInformationPanelIsClosedByItsOwnerAfterTheClick) {
    CDuelCardHelp::Options options;
    options.small = false;
    options.helpText = "Help text of the card.";
    auto help = std::make_unique<CDuelCardHelp>(*m_card, &host, options);
    int closes = 0;
    ASSERT_TRUE(help->CreateModeless([&] {
        ++closes;
        help.reset();
    }));
    EXPECT_EQ(help->rect().size(), help->GetFullSize());
    EXPECT_GT(help->GetFullSize().cx, 0);
    Save(*help, "duel_card_help_big.png");
    // The owner deletes the dialog after the click's handling (the sanitizer build sees
    // any use of the dialog after that).
    headless::click(*help, {50, 50});
    headless::runVirtual([&] { return closes > 0; }, 500);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(help, nullptr);
}

}  // namespace
