/*
 * Runs the game's own message box without a user and checks when it replaces the standard box,
 * what it answers, which font height it picks and how it looks. Show decides from text and style
 * whether it can take the message; if not, it returns false and leaves the result alone. The tests
 * register an action or an answer with the responder before calling Show, and the action runs
 * inside the modal box, where Inside records the state that is gone once Show returns. The two
 * snapshot tests compare drawn pixels with the installed bitmaps and are skipped when these do not
 * exist.
 */
#include "common/game_message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/bitmap_button.h"
#include "common/modal_box.h"
#include "common/resources.h"
#include "platform/core/keys.h"
#include "platform/gfx/png.h"
#include "platform/sys/dirs.h"
#include "platform/sys/paths.h"
#include "platform/ui/button.h"
#include "platform/ui/message_box.h"
#include "tests/platform/ui/ui_test_util.h"

namespace {

// Supplies the headless user interface and the host window used below as parent.
class GameBoxTest : public plat::uitest::UiTest {};
namespace headless = plat::headless;
namespace responder = plat::responder;

// Looks for one known bitmap and takes it as the sign that the whole picture tree is there.
bool HaveInstallation() {
    return std::filesystem::exists(plat::resolvePath(plat::dataRoot(), "bin/bitmaps/intrface/SmBlankDlg.bmp"));
}

// What a run of the box saw from inside.
struct Seen {
    // Stays -1 if the box never appeared, which is what the refused cases expect.
    int size = -1;
    int fontHeight = 0;
    int modalCount = 0;
    plat::Size window;
    std::vector<int> shownButtons;
};

// Answers the next game message box with an action played inside it.
void Inside(std::function<void(CGameMessageBox&)> action, Seen* seen = nullptr) {
    // The box is matched by its template id. The action keeps the seen pointer, so the object has
    // to live until Show has returned.
    responder::act(CGameMessageBox::kTemplateId, [action, seen](plat::Dialog& d) {
        auto& box = dynamic_cast<CGameMessageBox&>(d);
        if (seen) {
            seen->size = box.GetBoxSize();
            seen->fontHeight = box.GetFontHeight();
            seen->modalCount = QM_Misc::GetModalBoxCount();
            seen->window = box.rect().size();
            // The buttons are recorded in this fixed order, so the expected lists have to follow
            // it. Hidden and absent buttons are treated alike.
            for (int id : {CGameMessageBox::kOkButton, CGameMessageBox::kYesButton, CGameMessageBox::kNoButton,
                           CGameMessageBox::kNextButton, CGameMessageBox::kBackButton, CGameMessageBox::kPlayButton,
                           CGameMessageBox::kExitButton})
                if (box.item(id) && box.item(id)->isVisible()) seen->shownButtons.push_back(id);
        }
        // Runs last, because an action may close the box and the state above must be read before
        // that.
        action(box);
    });
}

TEST_F(GameBoxTest, GameBoxTakesShortTextsWithOkOrYesNo) {
    struct Case {
        const char* name;
        std::size_t length;
        unsigned style;
        bool shown;
        int size;
        std::vector<int> buttons;
        std::size_t lineLength = 0;  // a line break after so many characters
    };
    // The size cases sit on both sides of their limits: 60 and 61 characters between small and
    // large, 260 and 261 between large and refused. Lines count as well: 40 characters would be
    // small, but breaks at 8, 16, 24 and 32 make 5 lines and a large box, while breaks at 10 to 90
    // make 10 lines, which are refused.
    const Case cases[] = {
        {"60 characters: small", 60, plat::mb::Ok, true, CGameMessageBox::kSizeSmall, {CGameMessageBox::kOkButton}},
        {"61 characters: large", 61, plat::mb::YesNo, true, CGameMessageBox::kSizeLarge,
         {CGameMessageBox::kYesButton, CGameMessageBox::kNoButton}},
        {"260 characters", 260, plat::mb::Ok, true, CGameMessageBox::kSizeLarge, {CGameMessageBox::kOkButton}},
        {"40 characters in 5 lines: large", 40, plat::mb::Ok, true, CGameMessageBox::kSizeLarge,
         {CGameMessageBox::kOkButton}, 8},
        {"100 characters in 10 lines: the standard box", 100, plat::mb::Ok, false, -1, {}, 10},
        {"261 characters: the standard box", 261, plat::mb::Ok, false, -1, {}},
        {"Yes/No/Cancel: the standard box", 10, plat::mb::YesNoCancel, false, -1, {}},
        {"OK with an icon: the standard box", 10, plat::mb::Ok | plat::mb::IconStop, false, -1, {}},
        {"a question: Yes/No with the question icon", 10, plat::mb::YesNo | plat::mb::IconQuestion, true,
         CGameMessageBox::kSizeSmall, {CGameMessageBox::kYesButton, CGameMessageBox::kNoButton}},
        {"Yes/No/Cancel with the question icon: the standard box", 10, plat::mb::YesNoCancel | plat::mb::IconQuestion,
         false, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused case never uses its action, so the responder is cleared before the next one.
        responder::reset();
        Seen seen;
        Inside([](CGameMessageBox&) {}, &seen);
        // A value that is no button answer, so that any write to result by a refused call shows
        // up.
        int result = -5;
        std::string text(c.length, 'x');
        // Characters are replaced, not inserted, so the length under test stays the same. The test
        // of lineLength also keeps the loop from stepping by 0 for ever.
        for (std::size_t at = c.lineLength; c.lineLength && at < text.size(); at += c.lineLength) text[at] = '\n';
        EXPECT_EQ(CGameMessageBox::Show(text, c.style, 0, result), c.shown);
        EXPECT_EQ(seen.size, c.size);
        EXPECT_EQ(seen.shownButtons, c.buttons);
        if (!c.shown) {
            EXPECT_EQ(result, -5);
            EXPECT_TRUE(responder::records().empty());
        } else {
            EXPECT_EQ(seen.modalCount, 1);  // raised while the box runs
        }
        EXPECT_EQ(QM_Misc::GetModalBoxCount(), 0);
    }
    // Characters, not bytes: 260 two-byte letters still fit.
    responder::reset();
    // 260 letters of two UTF-8 bytes are 520 bytes, twice the limit if bytes were counted.
    std::string accented;
    for (int i = 0; i < 260; ++i) accented += "\xC3\xA9";
    int result = 0;
    EXPECT_TRUE(CGameMessageBox::Show(accented, plat::mb::Ok, 0, result));
}

TEST_F(GameBoxTest, GameBoxAnswers) {
    auto clickButton = [](int id) {
        return [id](CGameMessageBox& box) { box.item<plat::Button>(id)->click(); };
    };
    // The key goes to the headless input, not to the box directly, so it takes the route of a real
    // key press and finds its target itself.
    auto press = [](int key) { return [key](CGameMessageBox&) { headless::pressKey(key); }; };
    struct Case {
        const char* name;
        unsigned style;
        std::function<void(CGameMessageBox&)> action;
        int result;
    };
    // With Yes/No, whatever is not a click on Yes ends as No, including Enter; with a single OK
    // button, both keys give OK.
    const Case cases[] = {
        {"Yes", plat::mb::YesNo, clickButton(CGameMessageBox::kYesButton), plat::id::Yes},
        {"No", plat::mb::YesNo, clickButton(CGameMessageBox::kNoButton), plat::id::No},
        {"OK", plat::mb::Ok, clickButton(CGameMessageBox::kOkButton), plat::id::Ok},
        {"Escape on Yes/No: No", plat::mb::YesNo, press(plat::key::Escape), plat::id::No},
        {"Enter on Yes/No: No", plat::mb::YesNo, press(plat::key::Return), plat::id::No},
        {"Escape on OK", plat::mb::Ok, press(plat::key::Escape), plat::id::Ok},
        {"Enter on OK", plat::mb::Ok, press(plat::key::Return), plat::id::Ok},
        {"closed", plat::mb::YesNo, [](CGameMessageBox& box) { box.send(plat::msg::Close); }, plat::id::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder::reset();
        Inside(c.action);
        int result = -1;
        ASSERT_TRUE(CGameMessageBox::Show("Do you want to play again?", c.style, 0, result));
        EXPECT_EQ(result, c.result);
    }
    // Scripts answer it as they answer the standard box.
    responder::reset();
    // Matches on a part of the message, here one word of the question.
    responder::answerText("again", plat::id::Yes);
    int result = -1;
    ASSERT_TRUE(CGameMessageBox::Show("Do you want to play again?", plat::mb::YesNo, 0, result));
    EXPECT_EQ(result, plat::id::Yes);
    // Unscripted, it gets what Escape gives.
    responder::reset();
    ASSERT_TRUE(CGameMessageBox::Show("Do you want to play again?", plat::mb::YesNo, 0, result));
    EXPECT_EQ(result, plat::id::No);
    // A box built without the default-No flag answers Yes when closed without an answer.
    responder::reset();
    // The last argument is the only thing that differs from the boxes above, where leaving without
    // a choice gives No.
    CGameMessageBox box("Keep it?", CGameMessageBox::kSizeSmall, plat::mb::YesNo, &host, false);
    EXPECT_EQ(box.DoModal(), plat::id::Yes);
}

TEST_F(GameBoxTest, GameBoxFontFollowsTheText) {
    struct Case {
        const char* name;
        std::string text;
        int height;
    };
    // The height drops from 24 to 18 above 150 characters, and a line feed has the same effect
    // whatever the length: "Two\nlines" has only 9 characters.
    const Case cases[] = {
        {"100 characters", std::string(100, 'a'), 24},
        {"150 characters", std::string(150, 'a'), 24},
        {"151 characters", std::string(151, 'a'), 18},
        {"200 characters", std::string(200, 'a'), 18},
        {"a line feed", "Two\nlines", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The height is settled by the constructor; the box is never run and needs no parent.
        CGameMessageBox box(c.text, CGameMessageBox::kSizeLarge, plat::mb::Ok, nullptr, true);
        EXPECT_EQ(box.GetFontHeight(), c.height);
    }
}

TEST_F(GameBoxTest, GameBoxSnapshotFromTheInstallation) {
    if (!HaveInstallation()) GTEST_SKIP() << "no generated installation tree";
    plat::Surface shot;
    Seen seen;
    // The picture has to be taken inside the action, while the box is still up.
    Inside([&](CGameMessageBox& box) { shot = headless::snapshot(box); }, &seen);
    int result = 0;
    // 80 characters, so more than 60 and therefore the large box.
    const std::string text = "Your opponent has left the game. The game is over; you will return to the lobby.";
    ASSERT_TRUE(CGameMessageBox::Show(text, plat::mb::YesNo, 0, result));
    std::string error;
    // The relative name puts the picture in the working directory, where it can be looked at; the
    // checks below use the surface in memory.
    ASSERT_TRUE(plat::savePng(shot, "game_message_box.png", &error)) << error;

    // The large parchment is the box's size; its pixels show where nothing is drawn.
    CDIB parchment;
    // Given with backslashes and without the data root, unlike the resolved path of the button
    // below, so Load has to find it by itself.
    ASSERT_TRUE(parchment.Load("bin\\bitmaps\\intrface\\BlankDlg.bmp"));
    EXPECT_EQ(seen.window, (plat::Size{parchment.GetWidth(), parchment.GetHeight()}));
    EXPECT_EQ(shot.size(), seen.window);
    EXPECT_EQ(shot.at(5, 230), parchment.GetPixels()->at(5, 230));
    // The Yes button's up picture at its place.
    CDIB yes;
    ASSERT_TRUE(yes.Load(plat::resolvePath(plat::dataRoot(), ResourceBitmapPath("JM_YESBTNU")).string()));
    // The button starts at (83, 203), and the same pixel, 10 across and 15 down, is compared in
    // the box and in the picture.
    EXPECT_EQ(shot.at(83 + 10, 203 + 15), yes.GetPixels()->at(10, 15));
    // Dark text inside the text rectangle, nothing dark above it.
    auto darkIn = [&](int top, int bottom) {
        // Counts pixels of exactly the text colour in columns 14 to 367, from row top up to but
        // not including row bottom.
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 14; x < 368; ++x) n += shot.at(x, y) == plat::toPixel555(CGameMessageBox::kTextColor) ? 1 : 0;
        return n;
    };
    EXPECT_GT(darkIn(14, 189), 50);
    EXPECT_EQ(darkIn(0, 14), 0);
}

TEST_F(GameBoxTest, PictureButtonSnapshotFromTheInstallation) {
    if (!HaveInstallation()) GTEST_SKIP() << "no generated installation tree";
    CDIB up, down;
    ASSERT_TRUE(up.Load(plat::resolvePath(plat::dataRoot(), ResourceBitmapPath("OKBTNU")).string()));
    ASSERT_TRUE(down.Load(plat::resolvePath(plat::dataRoot(), ResourceBitmapPath("OKBTND")).string()));
    // With kSizeToPicture the button takes its size from the up picture; the down picture is for
    // the pressed state.
    CDIBButton button(host, 9, 10, 10, CDIBButton::kSizeToPicture | CDIBButton::kFrame3D | CDIBButton::kBlackFrame |
                                           CDIBButton::kShowPressed,
                      &up, 0, 0, &down);
    const plat::Surface normal = headless::snapshot(button);
    // The second snapshot has to be taken between press and release, or it would show the up
    // picture again.
    headless::mouseDown(button, {20, 15});
    const plat::Surface held = headless::snapshot(button);
    headless::mouseUp(button, {20, 15});
    // Both states go into one picture, one above the other, with a gap of 4 rows in green between
    // them.
    plat::Surface both(normal.width(), normal.height() * 2 + 4, plat::toPixel555(plat::rgb(0, 128, 0)));
    plat::Dc dc(both);
    dc.blit(0, 0, normal);
    dc.blit(0, normal.height() + 4, held);
    std::string error;
    ASSERT_TRUE(plat::savePng(both, "picture_button.png", &error)) << error;
    // The frame takes 3 pixels on the left and top, so picture pixel (20, 10) is drawn at (23,
    // 13). The pressed picture is expected at the same offset and does not shift.
    EXPECT_EQ(normal.at(3 + 20, 3 + 10), up.GetPixels()->at(20, 10));
    EXPECT_EQ(held.at(3 + 20, 3 + 10), down.GetPixels()->at(20, 10));
}

}  // namespace
