/*
 * Drives buttons and a static through the headless helpers and checks both what they report and
 * what they paint. Input goes to a control, its clicks arrive as commands recorded by the host
 * window, and its pixels are read from a snapshot. Mouse points and pixel positions count from the
 * control's own corner, while create takes left, top, right and bottom within the host.
 */
#include "platform/ui/button.h"

#include "platform/core/keys.h"
#include "platform/ui/static_control.h"
#include "tests/platform/ui/ui_test_util.h"

namespace plat {
namespace {

using uitest::UiTest;

constexpr int kId = 42;

TEST_F(UiTest, ButtonClicksOnlyWhenReleasedInside) {
    Button b;
    // 80 by 24 pixels, so a release at {200, 10} is outside and one at {10, 11} is inside.
    ASSERT_TRUE(b.create(host, kId, {20, 20, 100, 44}, 0, "Play"));
    struct Case {
        const char* name;
        std::function<void()> act;
        int clicks;
    };
    const Case cases[] = {
        {"click", [&] { headless::click(b, {10, 10}); }, 1},
        {"release outside", [&] { headless::drag(b, {10, 10}, {200, 10}); }, 0},
        {"leave and come back", [&] { headless::drag(b, {10, 10}, {10, 11}); }, 1},
        {"space", [&] {
             b.setFocus();
             headless::pressKey(key::Space);
         }, 1},
        {"in code", [&] { b.click(); }, 1},
        {"disabled", [&] {
             b.enable(false);
             headless::click(b, {10, 10});
             // Neither the mouse nor a call in code may click a disabled button, so both are tried
             // for a total of 0.
             b.click();
             b.enable(true);
         }, 0},
    };
    for (const Case& c : cases) {
        // The button and host are shared by the cases; without this, clicks of earlier cases would
        // be counted again.
        host.commands.clear();
        c.act();
        EXPECT_EQ(host.count(kId, bn::Clicked), c.clicks) << c.name;
        EXPECT_FALSE(b.isPressed()) << c.name;
    }
}

TEST_F(UiTest, OwnerDrawnButtonIsAskedToDrawEachState) {
    Button b;
    std::vector<DrawItem> calls;
    // Set before create so that the very first paint already reaches the hook.
    b.setDrawHook([&](DrawItem& d) {
        calls.push_back(d);
        d.dc->fillRect(d.rect, (d.state & DrawItem::Selected) ? rgb(255, 0, 0) : rgb(0, 0, 255));
    });
    ASSERT_TRUE(b.create(host, kId, {20, 20, 60, 40}, Button::OwnerDraw));
    pumpPending();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().action, DrawItem::DrawEntire);
    EXPECT_EQ(calls.back().controlId, kId);
    // The rectangle starts at the button's own corner: 60 - 20 = 40 wide and 40 - 20 = 20 high.
    EXPECT_EQ(calls.back().rect, (Rect{0, 0, 40, 20}));

    calls.clear();
    headless::mouseDown(b, {5, 5});
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.back().state & DrawItem::Selected);
    EXPECT_TRUE(calls.back().action & DrawItem::Select);
    EXPECT_EQ(headless::snapshot(b).at(5, 5), toPixel555(rgb(255, 0, 0)));
    headless::mouseUp(b, {5, 5});
    // The list is not cleared after the press, so if the release caused no redraw, the last entry
    // would still be the selected one and this would fail.
    EXPECT_FALSE(calls.back().state & DrawItem::Selected);
    EXPECT_EQ(headless::snapshot(b).at(5, 5), toPixel555(rgb(0, 0, 255)));
    EXPECT_EQ(host.count(kId, bn::Clicked), 1);

    b.enable(false);
    pumpPending();
    EXPECT_TRUE(calls.back().state & DrawItem::Disabled);
}

TEST_F(UiTest, PictureButtonShowsUpDownAndDisabledPictures) {
    const ColorRef up = rgb(0, 200, 0), down = rgb(200, 0, 0), off = rgb(96, 96, 96);
    Button b;
    ASSERT_TRUE(b.create(host, kId, {30, 30, 31, 31}));
    b.setPictures(Surface(40, 20, toPixel555(up)), Surface(40, 20, toPixel555(down)), Surface(40, 20, toPixel555(off)));
    b.sizeToPicture();
    // The button is made 1 by 1; sizing keeps the corner at 30, 30 and adds the 40 by 20 picture,
    // giving 70 and 50.
    EXPECT_EQ(b.rect(), (Rect{30, 30, 70, 50}));
    auto colourAt = [&] { return toColorRef(headless::snapshot(b).at(20, 10)); };
    // The expected colour takes the same trip through a 555 pixel as the painted one, because the
    // low bits of each channel are lost on the way.
    EXPECT_EQ(colourAt(), toColorRef(toPixel555(up)));
    headless::mouseDown(b, {20, 10});
    EXPECT_EQ(colourAt(), toColorRef(toPixel555(down)));
    headless::mouseMove(b, {60, 10});  // dragged off: up again
    EXPECT_EQ(colourAt(), toColorRef(toPixel555(up)));
    headless::mouseUp(b, {60, 10});
    b.enable(false);
    EXPECT_EQ(colourAt(), toColorRef(toPixel555(off)));
    EXPECT_EQ(host.count(kId, bn::Clicked), 0);
}

TEST_F(UiTest, DefaultButtonHasADarkFrame) {
    Button plain, def;
    ASSERT_TRUE(plain.create(host, 1, {10, 10, 85, 33}, 0, "OK"));
    ASSERT_TRUE(def.create(host, 2, {100, 10, 175, 33}, Button::DefPush, "OK"));
    const Surface a = headless::snapshot(plain), b = headless::snapshot(def);
    EXPECT_EQ(a.at(0, 0), toPixel555(rgb(255, 255, 255)));  // raised edge
    EXPECT_EQ(b.at(0, 0), toPixel555(rgb(0, 0, 0)));        // frame
    // The frame takes the outermost pixel, so the white raised edge that the plain button has at
    // 0, 0 moves in to 1, 1.
    EXPECT_EQ(b.at(1, 1), toPixel555(rgb(255, 255, 255)));
    EXPECT_EQ(a.at(37, 12), b.at(37, 12));  // same face and caption
}

TEST_F(UiTest, TransparentStaticRedrawsTheParentBeneath) {
    // The host paints a red band; the static is hollow, so its text sits on red.
    Static label;
    host.setBackgroundColor(rgb(255, 0, 0));
    label.setColorHook([](Control&, ControlColors& c) {
        c.text = rgb(255, 255, 255);
        c.bkMode = BkMode::Transparent;
        c.brush.reset();
    });
    ASSERT_TRUE(label.create(host, 5, {10, 10, 110, 30}, 0, "WWWW"));
    pumpPending();
    // The last pixel of the 100 by 20 label, away from the text, so the host's red must show
    // there.
    EXPECT_EQ(headless::snapshot(label).at(99, 19), toPixel555(rgb(255, 0, 0)));
    label.setText("i");  // the old text must not remain
    const Surface s = headless::snapshot(label);
    int white = 0;
    // The narrow "i" ends before x = 12 while "WWWW" ran past it, so white from there on could
    // only be left over from the old text. Each match adds 1.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 12; x < s.width(); ++x) white += s.at(x, y) == toPixel555(rgb(255, 255, 255));
    EXPECT_EQ(white, 0);
    // Clicks go through a static to its parent.
    EXPECT_EQ(windowFromPoint(label.clientToScreen({5, 5})), &host);
}

}  // namespace
}  // namespace plat
