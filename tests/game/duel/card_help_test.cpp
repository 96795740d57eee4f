// The small card of the hand and the duel's card help window: the small look zooms out, rests and goes by itself; the big
// look of the information panel shows at once and is closed by its owner after a click.
#include "game/duel/card_help_dlg.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/card_names.h"
#include "common/dib.h"
#include "game/duel/card_face.h"
#include "game/duel/small_card.h"
#include "game/cards/card_factory.h"
#include "game/rules/spell.h"
#include "platform/gfx/png.h"
#include "tests/platform/ui/ui_test_util.h"

namespace {

namespace headless = plat::headless;
namespace responder = plat::responder;

// Gives each test an 800 by 600 host window and one card made from the first entry of the card
// list, with no player behind it. The card is discarded in TearDown, after the locals of a test
// body are gone, so no dialog or small card built on it outlives it.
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
    // Pending painting is carried out before the snapshot, so the picture shows the window's
    // current state.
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
    // DoModal does not return until the dialog ends, so the whole run is driven from this handler,
    // registered beforehand. It leaves its findings in the three flags; if it never ran they would
    // stay false and fail the checks below.
    responder::act(CDuelCardHelp::kTemplateId, [&](plat::Dialog& d) {
        // The 2000 only bounds the wait. The condition is read again afterwards, so a zoom that
        // never reaches full size is reported as a failure and does not hang the test.
        headless::runVirtual([&] { return help.GetZoom().Current() == help.GetFullSize(); }, 2000);
        grown = help.GetZoom().Current() == help.GetFullSize();
        EXPECT_EQ(d.rect().size(), help.GetFullSize());
        EXPECT_TRUE(d.hasTimer(CDuelCardHelp::kRestTimer));
        Save(d, "duel_card_help_small.png");
        // The rest timer runs while the card is at full size and must be gone once shrinking has
        // begun, otherwise it would fire again during the shrink.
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
    // Held by pointer because the close callback destroys the dialog through reset; after the
    // click the test may look only at closes and at the pointer itself.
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

TEST_F(DuelCardHelpTest, TheSmallCardKeepsItsButtonWhereItWasFirstDrawn) {
    BuildCardNameRows();
    int made = 0;
    // The maker is static and captures a local counter by reference, so it is set back to empty
    // both before the skip and at the end of the test.
    CSmallCard::SetButtonMaker([&](plat::Window& parent, int x, int y, const CDIB&, const CDIB& face, const CDIB&) {
        ++made;
        auto button = std::make_unique<plat::Window>();
        plat::CreateParams p;
        p.parent = &parent;
        p.rect = plat::Rect::fromXywh(x, y, face.GetWidth(), face.GetHeight());
        p.visible = true;
        EXPECT_TRUE(button->create(p));
        return button;
    });
    CSmallCard card(*m_card);
    CDIB names;
    if (!names.Load("bin\\bitmaps\\cards\\CardNames.bmp")) {
        CSmallCard::SetButtonMaker({});
        GTEST_SKIP() << "no generated installation tree";
    }
    ASSERT_TRUE(card.GetFace().IsValid());
    ASSERT_TRUE(card.GetArt().IsValid());
    ASSERT_TRUE(card.GetHighlightedArt().IsValid());
    // The names bitmap is a column of equally high rows. Row index times row height gives the top
    // of this card's row, so pixel (40, 10) of the face must match (40, row + 10) there.
    const int row = GetCardNameRow(m_card->GetId()) * kCardNameRowHeight;
    EXPECT_EQ(card.GetFace().GetPixels()->at(40, 10), names.GetPixels()->at(40, row + 10));

    card.Draw(&host, 10, 20, 1, 0);
    ASSERT_NE(card.GetButton(), nullptr);
    // A second Draw elsewhere moves the card's position to (200, 300) but neither makes another
    // button nor moves the first one from (10, 20).
    card.Draw(&host, 200, 300, 1, 0);
    card.Redraw(&host, 1, 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(card.GetButton()->rect().topLeft(), (plat::Point{10, 20}));
    EXPECT_EQ(card.GetPosition(), (plat::Point{200, 300}));
    CSmallCard::SetButtonMaker({});
}

}  // namespace
