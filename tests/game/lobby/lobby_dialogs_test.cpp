// The lobby's challenge button, connection picture and challenge dialog: captions,
// endpoint pictures, the dialog's hot rectangles and answers, and snapshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/resources.h"
#include "common/dib.h"
#include "game/lobby/challenge_button.h"
#include "game/lobby/challenge_dlg.h"
#include "common/connections_dlg.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/gfx/png.h"
#include "platform/ui/responder.h"

namespace {

// Read during static initialisation, before any test runs, so the pictures land in the folder the
// program was started from even if the working directory changes later.
const std::filesystem::path kStartDir = std::filesystem::current_path();

// A failed write is reported with the error text but does not stop the test, since EXPECT_TRUE
// lets the checks after it run.
void SavePng(const plat::Surface& shot, const char* name) {
    std::string error;
    EXPECT_TRUE(plat::savePng(shot, (kStartDir / name).string(), &error)) << error;
}

// Gives a test a headless screen, a virtual clock, a freshly reset dialog responder and a visible
// owner window for the buttons and dialogs it opens.
class LobbyDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::install({1024, 768});
        // Saved before the switch, because the clock mode outlives the test and TearDown has to
        // put it back.
        oldMode_ = plat::clockMode();
        plat::setClockMode(plat::ClockMode::Virtual);
        plat::responder::install();
        plat::responder::reset();
        plat::CreateParams p;
        p.kind = plat::WindowKind::Frame;
        p.rect = plat::Rect::fromXywh(0, 0, 800, 600);
        p.visible = true;
        // A fatal failure here makes the framework skip the test body, while TearDown still runs.
        ASSERT_TRUE(owner_.create(p));
    }
    void TearDown() override {
        owner_.destroy();
        // Handles what is still queued after the window is destroyed, before the responder is
        // reset and the clock mode goes back.
        plat::pumpPending();
        plat::responder::reset();
        plat::setClockMode(oldMode_);
    }
    plat::Window owner_;
    plat::ClockMode oldMode_ = plat::ClockMode::Real;
};

// Needs no fixture: the button is never created as a window, and its caption follows from the name
// alone. Clearing the name brings the general caption back.
TEST(ChallengeButton, CaptionNamesTheSelectedPlayerOrAnOpponent) {
    EXPECT_EQ(CChallengeButton::CaptionFor("bob"), "Challenge bob");
    EXPECT_EQ(CChallengeButton::CaptionFor(""), "Challenge Opponent");
    CChallengeButton button;
    EXPECT_EQ(button.GetCaption(), "Challenge Opponent");
    button.SetName("Carol_9");
    EXPECT_EQ(button.GetCaption(), "Challenge Carol_9");
    button.SetName({});
    EXPECT_EQ(button.GetCaption(), "Challenge Opponent");
}

TEST_F(LobbyDialogs, ChallengeButtonDrawsItsCaptionOnlyWhileEnabled) {
    CChallengeButton button;
    ASSERT_TRUE(button.create(owner_, 121, plat::Rect::fromXywh(7, 501, 288, 28), plat::Button::OwnerDraw));
    const plat::Surface up = LoadInstalledPicture(ResourceBitmapPath("CHALLENGEU"));
    const plat::Surface disabled = LoadInstalledPicture(ResourceBitmapPath("CHALLENGEX"));
    // An empty picture would leave the pixel comparison below without a reference.
    ASSERT_FALSE(up.empty());
    ASSERT_FALSE(disabled.empty());
    button.SetFaces(up, LoadInstalledPicture(ResourceBitmapPath("CHALLENGED")), disabled);
    button.SetName("bob");

    // Counts the pixels inside the caption rectangle where the snapshot differs from the bare
    // face. One pair of coordinates indexes both pictures, so the face has to be drawn unscaled
    // from the button's top left corner.
    auto captionPixels = [&](const plat::Surface& shot, const plat::Surface& face) {
        int differing = 0;
        const plat::Rect r = CChallengeButton::kCaptionRect;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) differing += shot.at(x, y) != face.at(x, y);
        return differing;
    };
    const plat::Surface enabledShot = plat::headless::snapshot(button);
    SavePng(enabledShot, "challenge_button.png");
    // A lower bound rather than an exact count, so the check does not depend on how the font draws
    // its letters.
    EXPECT_GT(captionPixels(enabledShot, up), 40);
    // The name is still bob, so a caption drawn in this state would show up as differing pixels.
    button.enable(false);
    const plat::Surface disabledShot = plat::headless::snapshot(button);
    EXPECT_EQ(captionPixels(disabledShot, disabled), 0);
    button.destroy();
}

TEST_F(LobbyDialogs, ConnectionPictureShowsTheEndpointOverTheCommonPicture) {
    // The position in the array is the endpoint number, so 0 gives 2Browser and 4 gives 2Server;
    // the numbers just outside, -1 and 5, must give an empty path.
    const char* names[] = {"2Browser", "2Cardwright", "2Velmora", "2Player", "2Server"};
    for (int endpoint = 0; endpoint < 5; ++endpoint)
        EXPECT_EQ(CConnectionsDlg::EndpointPicture(endpoint),
                  std::string("bin\\bitmaps\\intrface\\connections\\") + names[endpoint] + ".bmp");
    for (int endpoint : {-1, 5, 7}) EXPECT_EQ(CConnectionsDlg::EndpointPicture(endpoint), "") << endpoint;

    {
        // This object lives on the stack, so it is made with false and destroyed by hand; the
        // popup further down passes true and owns itself.
        CConnectionsDlg lobby(CConnectionsDlg::kLobby, false);
        ASSERT_TRUE(lobby.Show(0, false, &owner_));
        EXPECT_TRUE(lobby.IsOverlayLoaded());
        SavePng(plat::headless::snapshot(lobby), "connections_lobby.png");
        lobby.destroy();
    }
    {
        // Endpoint 7 has no picture of its own: the window must still open, just without an
        // overlay.
        CConnectionsDlg none(7, false);
        ASSERT_TRUE(none.Show(0, false, &owner_));
        EXPECT_FALSE(none.IsOverlayLoaded());
        none.destroy();
    }
    // A self-deleting picture closes itself on a click and takes its object along.
    auto* popup = new CConnectionsDlg(CConnectionsDlg::kBrowser, true);
    ASSERT_TRUE(popup->Show(3, true, &owner_));
    // Read before the click, because the popup pointer dangles once the object has deleted itself;
    // the last check looks the window up by handle instead.
    const plat::WindowHandle handle = popup->handle();
    plat::headless::click(*popup, {20, 20});
    plat::pumpPending();
    EXPECT_EQ(plat::Window::fromHandle(handle), nullptr);
}

TEST(ChallengeDialog, HotRectanglesAndTheGapBetweenThem) {
    struct Case {
        plat::Point p;
        int index;
    };
    // Accept takes in both 12,279 and 233,308, while 234,290 already lies in the gap. Decline
    // begins one row lower, so 244,279 misses although y 279 still hits accept.
    const Case cases[] = {
        {{12, 279}, 0}, {{233, 308}, 0}, {{120, 295}, 0},  // accept, corners included
        {{244, 280}, 1}, {{466, 306}, 1},                  // decline
        {{234, 290}, CChallengeDlg::kNone}, {{240, 290}, CChallengeDlg::kNone},  // the gap
        {{244, 279}, CChallengeDlg::kNone}, {{11, 290}, CChallengeDlg::kNone},   // just outside
        {{100, 100}, CChallengeDlg::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(CChallengeDlg::HotIndexAt(c.p), c.index) << c.p.x << "," << c.p.y;
}

TEST_F(LobbyDialogs, ChallengeDialogHoverAndAnswers) {
    using D = CChallengeDlg;
    // One row a step: where the mouse goes, whether it clicks, the hover after it, and
    // whether the dialog is still open.
    struct Step {
        plat::Point p;
        bool click;
        int hover;
        bool open;
    };
    // The steps are played in order on one dialog, and result is what doModal must return
    // afterwards.
    struct Script {
        const char* name;
        std::vector<Step> steps;
        int result;
    };
    // In the accept script a click in the gap at 239,290 clears the hover and leaves the dialog
    // open, and the click at 100,290 then ends it. The hover in a closing row is not compared, as
    // the loop leaves first.
    const Script scripts[] = {
        {"accept",
         {{{50, 50}, false, D::kNone, true}, {{100, 290}, false, 0, true}, {{239, 290}, true, D::kNone, true},
          {{100, 290}, true, 0, false}},
         D::kAccept},
        {"decline",
         {{{300, 290}, false, 1, true}, {{300, 100}, true, D::kNone, true}, {{300, 290}, true, 1, false}},
         D::kDecline},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        D dlg("bob");
        bool first = true;
        // Registered before doModal, which does not return until the dialog ends, so the steps
        // have to run from inside it. The lambda holds references to locals of this loop pass,
        // which outlive the call.
        plat::responder::act(
            D::kTemplateId,
            [&](plat::Dialog& d) {
                auto& self = dynamic_cast<D&>(d);
                // Taken before the first mouse move, so the picture shows the dialog before these
                // steps have touched it.
                if (first && script.result == D::kAccept) SavePng(plat::headless::snapshot(self), "challenge_dialog.png");
                first = false;
                for (const Step& s : script.steps) {
                    // The move comes before the click so that the hover is already up to date when
                    // the button goes down.
                    plat::headless::mouseMove(self, s.p);
                    if (s.click) plat::headless::click(self, s.p);
                    EXPECT_EQ(self.ended(), !s.open) << s.p.x << "," << s.p.y;
                    if (self.ended()) break;
                    EXPECT_EQ(self.GetHover(), s.hover) << s.p.x << "," << s.p.y;
                }
            });
        EXPECT_EQ(dlg.doModal(&owner_), script.result);
        EXPECT_EQ(dlg.responderText(), "Do you accept a challenge from bob?");
    }
}

}  // namespace
