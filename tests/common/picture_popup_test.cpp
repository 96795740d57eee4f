/*
 * Drives CPictureDlg on the headless backend with a virtual clock, so display times of several
 * seconds can be measured exactly. The fixture writes a red picture and a small green overlay to a
 * temporary folder and opens an owner window. Each test then shows a popup, lets virtual time or a
 * click act on it, and checks whether it still exists, when it closed or which pixels it drew.
 * SetUp switches the clock before a window is created, and TearDown restores it last.
 */
#include "common/picture_popup.h"

#include <gtest/gtest.h>

#include "platform/backend/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/ui/responder.h"
#include "tests/common/picture_files.h"

namespace {

using plat::headless::runVirtual;

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::install({800, 600});
        oldMode_ = plat::clockMode();
        plat::setClockMode(plat::ClockMode::Virtual);
        // Nothing answers the modal popups: they must close themselves.
        plat::responder::reset();
        plat::responder::uninstall();
        plat::responder::setAutoInstall(false);
        picture_ = dir_.Write("victory.bm_", pictest::RgbBitmap(24, pictest::Rows(100, std::vector<pictest::Rgb>(200, kRed))));
        overlay_ = dir_.Write("label.bmp", pictest::RgbBitmap(24, pictest::Rows(10, std::vector<pictest::Rgb>(10, kGreen))));
        plat::CreateParams p;
        p.kind = plat::WindowKind::Frame;
        p.rect = plat::Rect::fromXywh(0, 0, 800, 600);
        p.visible = true;
        ASSERT_TRUE(owner_.create(p));
    }
    void TearDown() override {
        // The owner goes first, so messages left by its destruction are drained by pumpPending
        // while the clock is still virtual.
        owner_.destroy();
        plat::responder::setAutoInstall(true);
        plat::pumpPending();
        plat::setClockMode(oldMode_);
    }
    // 248 is 31 * 8, the top level of a five-bit channel. Read back from a surface it widens to
    // 255, which is why the tests compare with rgb(255, 0, 0) and not with 248.
    static constexpr pictest::Rgb kRed{248, 0, 0};
    static constexpr pictest::Rgb kGreen{0, 248, 0};

    pictest::TempDir dir_;
    std::string picture_, overlay_;
    plat::Window owner_;
    plat::ClockMode oldMode_ = plat::ClockMode::Real;
};

TEST_F(PopupTest, ModalPopupClosesItselfOnTimer400) {
    CPictureDlg dlg(picture_, 3, false, "", 0, 0, nullptr);
    const std::int64_t start = plat::nowMs();
    EXPECT_EQ(dlg.DoModal(), 2);
    const std::int64_t took = plat::nowMs() - start;
    // One second of pumping while it shows itself, then the 3 seconds of its timer.
    EXPECT_GE(took, 4000);
    EXPECT_LT(took, 4500);
    EXPECT_FALSE(dlg.exists());
}

TEST_F(PopupTest, ModelessPopupSizesItselfAndDrawsItsOverlay) {
    CPictureDlg dlg;
    ASSERT_TRUE(dlg.Create(picture_, 0, false, overlay_, 5, 6, &owner_));
    EXPECT_TRUE(dlg.IsOverlayLoaded());
    // The popup takes the size of the picture, 200 x 100, so its corner lies at (800 - 200) / 2 =
    // 300 and (600 - 100) / 2 = 250.
    EXPECT_EQ(dlg.rect(), plat::Rect::fromXywh(300, 250, 200, 100));  // centred in the work area
    const plat::Surface shot = plat::headless::snapshot(dlg);
    // The 10 x 10 overlay placed at (5, 6) covers x 5 to 14 and y 6 to 15. The four samples are
    // its two opposite corners and the picture pixels just outside them, so a shift by one pixel
    // fails.
    EXPECT_EQ(plat::toColorRef(shot.at(4, 6)), plat::rgb(255, 0, 0));
    EXPECT_EQ(plat::toColorRef(shot.at(5, 6)), plat::rgb(0, 255, 0));   // the overlay over the picture
    EXPECT_EQ(plat::toColorRef(shot.at(14, 15)), plat::rgb(0, 255, 0));
    EXPECT_EQ(plat::toColorRef(shot.at(15, 16)), plat::rgb(255, 0, 0));
    // 0 seconds and no closing on a click: it stays until its owner closes it.
    plat::headless::click(dlg, {50, 50});
    // The condition is never true, so the wait can end only by running out its 60 virtual seconds.
    EXPECT_EQ(runVirtual([] { return false; }, 60000), plat::PumpResult::Timeout);
    EXPECT_TRUE(dlg.exists());
    // TearDown destroys owner_ a second time after this, so destroy must accept a window that is
    // already gone.
    owner_.destroy();
    EXPECT_FALSE(dlg.exists());
}

TEST_F(PopupTest, ModelessPopupClosesOnItsTimerOrAClick) {
    {
        SCOPED_TRACE("timer");
        CPictureDlg dlg;
        ASSERT_TRUE(dlg.Create(picture_, 2, false, "", 0, 0, &owner_));
        const std::int64_t start = plat::nowMs();
        EXPECT_EQ(runVirtual([&] { return !dlg.exists(); }, 10000), plat::PumpResult::Done);
        EXPECT_GE(plat::nowMs() - start, 2000);
        EXPECT_LT(plat::nowMs() - start, 2500);
    }
    {
        SCOPED_TRACE("click");
        CPictureDlg dlg;
        // With a display time of 30 seconds, a popup that is gone right after the click cannot
        // have been closed by its timer.
        ASSERT_TRUE(dlg.Create(picture_, 30, true, "", 0, 0, &owner_));
        plat::headless::click(dlg, {50, 50});  // the view lets the click through to the popup
        EXPECT_FALSE(dlg.exists());
    }
}

TEST_F(PopupTest, OverlaysThatAreNotThereAreNotDrawn) {
    struct Case {
        const char* name;
        std::string overlay;
    };
    const Case cases[] = {{"no overlay path", ""}, {"an overlay that does not load", "missing.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPictureDlg dlg;
        ASSERT_TRUE(dlg.Create(picture_, 0, false, c.overlay.empty() ? "" : (dir_.path() / c.overlay).string(), 5, 6,
                               &owner_));
        EXPECT_FALSE(dlg.IsOverlayLoaded());
        // (6, 7) lies inside the area the overlay would cover, so red here means that nothing was
        // drawn over the picture.
        EXPECT_EQ(plat::toColorRef(plat::headless::snapshot(dlg).at(6, 7)), plat::rgb(255, 0, 0));
    }
}

TEST_F(PopupTest, APictureThatCannotBeShownClosesThePopup) {
    CPictureDlg modeless;
    // Create succeeds even though the picture is missing; the popup closes only once messages are
    // pumped. A display time of 0 sets no timer, so the closing comes from the failed picture.
    ASSERT_TRUE(modeless.Create((dir_.path() / "missing.bm_").string(), 0, false, "", 0, 0, &owner_));
    EXPECT_EQ(runVirtual([&] { return !modeless.exists(); }, 5000), plat::PumpResult::Done);
    CPictureDlg modal((dir_.path() / "missing.bm_").string(), 0, false, "", 0, 0, nullptr);
    EXPECT_EQ(modal.DoModal(), 2);
}

}  // namespace
