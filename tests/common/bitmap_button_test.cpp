/*
 * Checks a picture button's size and its drawn pixels, using solid-colour pictures so that one
 * pixel tells which picture or frame edge was drawn there. The drawing tests build a button, take
 * a snapshot and compare chosen points with the expected colours.
 */
#include "common/bitmap_button.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_test_util.h"

namespace {

class PictureButtonTest : public plat::uitest::UiTest {};
namespace headless = plat::headless;

constexpr int kId = 77;

// A failed ASSERT leaves only this helper; the calling test goes on.
void Solid(CDIB& dib, int w, int h, plat::ColorRef c) {
    ASSERT_TRUE(dib.CreateImage(w, h));
    dib.GetPixels()->fill(plat::toPixel555(c));
}

plat::ColorRef At(const plat::Surface& s, int x, int y) { return plat::toColorRef(s.at(x, y)); }

const plat::ColorRef kUp = plat::rgb(255, 0, 0), kDown = plat::rgb(0, 0, 255);
// Grey 128 loses its low bits in a 555 pixel, so the expected shadow takes the same way there and
// back as the colours At returns.
const plat::ColorRef kWhite = plat::rgb(255, 255, 255), kShadow = plat::toColorRef(plat::toPixel555(plat::rgb(128, 128, 128)));
const plat::ColorRef kBlack = plat::rgb(0, 0, 0);

TEST_F(PictureButtonTest, PictureButtonSizesItselfToThePicture) {
    CDIB up;
    Solid(up, 40, 20, kUp);
    CDIBButton sized(host, kId, 10, 10, CDIBButton::kSizeToPicture, &up, 5, 5, nullptr);
    // The 40 x 20 picture gains 3 pixels on each side, giving 46 x 26; the 5 x 5 passed in is
    // ignored under this style.
    EXPECT_EQ(sized.rect(), plat::Rect::fromXywh(10, 10, 46, 26));
    CDIBButton given(host, kId + 1, 10, 50, 0, &up, 60, 30, nullptr);
    EXPECT_EQ(given.rect().size(), (plat::Size{60, 30}));
    // A width of -1 keeps the present 60, while the height changes to 40.
    given.MoveButton(100, 120, -1, 40);
    EXPECT_EQ(given.rect(), plat::Rect::fromXywh(100, 120, 60, 40));
}

TEST_F(PictureButtonTest, PictureButtonDrawsEachStateAndFrame) {
    CDIB up, down;
    Solid(up, 40, 20, kUp);
    Solid(down, 40, 20, kDown);
    struct Case {
        const char* name;
        unsigned style;
        bool held, checked, pressedPicture;
        plat::ColorRef picture;   // at the middle
        plat::ColorRef corner;    // pixel (1, 1): the 3-D frame's top-left edge
        plat::ColorRef far;       // pixel (44, 24): its bottom-right edge
    };
    const unsigned frames = CDIBButton::kSizeToPicture | CDIBButton::kFrame3D;
    // The frame's light and dark edges swap only when the button is held with kShowPressed. The
    // second picture needs that too, or the checked state, and the first one stands in when there
    // is none.
    const Case cases[] = {
        {"plain", frames, false, false, true, kUp, kWhite, kShadow},
        {"held, pressed look", frames | CDIBButton::kShowPressed, true, false, true, kDown, kShadow, kWhite},
        {"held without the pressed look", frames, true, false, true, kUp, kWhite, kShadow},
        {"held, pressed look, no pressed picture", frames | CDIBButton::kShowPressed, true, false, false, kUp, kShadow,
         kWhite},
        {"checked without the pressed look", frames, false, true, true, kDown, kWhite, kShadow},
        {"black frame inside the 3-D frame", frames | CDIBButton::kBlackFrame, false, false, true, kUp, kWhite, kShadow},
    };
    int id = kId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBButton b(host, ++id, 20, 20, c.style, &up, 0, 0, c.pressedPicture ? &down : nullptr);
        b.SetChecked(c.checked);
        if (c.held) headless::mouseDown(b, {23, 13});
        const plat::Surface shot = headless::snapshot(b);
        // Released only after the snapshot, which has to show the held state.
        if (c.held) headless::mouseUp(b, {23, 13});
        EXPECT_EQ(At(shot, 23, 13), c.picture);
        EXPECT_EQ(At(shot, 1, 1), c.corner);
        EXPECT_EQ(At(shot, 44, 24), c.far);
        // Inside the frames the 40 x 20 picture is centred at its own size.
        EXPECT_EQ(At(shot, 3, 10), c.picture);
        // The picture covers x 3..42 and y 3..22, so this is its last pixel and (3, 10) lies in
        // its first column.
        EXPECT_EQ(At(shot, 42, 22), c.picture);
        if (c.style & CDIBButton::kBlackFrame) {
            // The black frame lies directly outside the picture, in the column before x = 3.
            EXPECT_EQ(At(shot, 2, 10), kBlack);
        }
    }
}

TEST_F(PictureButtonTest, PictureButtonCentresASmallerPictureAtItsOwnSize) {
    CDIB up;
    Solid(up, 40, 20, kUp);
    up.GetPixels()->set(39, 19, plat::toPixel555(kDown));  // the picture's last pixel
    // A green background differs from both picture colours, so pixels beside the picture can be
    // told from it.
    host.setBackgroundColor(plat::rgb(0, 128, 0));
    CDIBButton b(host, kId, 20, 20, 0, &up, 50, 30, nullptr);
    const plat::Surface shot = headless::snapshot(b);
    // The margins are (50 - 40) / 2 = 5 and (30 - 20) / 2 = 5, which puts the marked pixel (39,
    // 19) at (44, 24).
    EXPECT_EQ(At(shot, 5, 5), kUp);
    EXPECT_EQ(At(shot, 44, 24), kDown);  // not stretched towards the right edge
    EXPECT_NE(At(shot, 45, 25), kUp);
    EXPECT_NE(At(shot, 4, 4), kUp);
}

}  // namespace
