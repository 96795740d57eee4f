// The sprite button: its states under the mouse and the keyboard, what its parent hears,
// and the picture it draws for each state.
#include "deckeditor/sprite_button.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/backend/headless/headless.h"
#include "platform/core/keys.h"
#include "platform/gfx/surface.h"

namespace {

// Drives a sprite button through simulated mouse, keyboard and focus events and checks its state,
// its mouse capture, the commands its parent receives and the pixel it draws. The fixture opens a
// parent window, and each test first calls Make to create the button with one solid-coloured
// picture per chosen state. Since the state number picks both the picture and its colour, a single
// pixel shows which picture is drawn. The parent records what reaches it, so its lists grow over a
// whole test.
constexpr int kId = 77;

class Parent : public plat::Window {
public:
    std::vector<int> commands;
    std::vector<int> keyUps;

protected:
    bool onCommand(int id, int, plat::WindowHandle) override {
        commands.push_back(id);
        return true;
    }
    bool onKeyUp(int key) override {
        keyUps.push_back(key);
        return true;
    }
};

// The state indexes the table directly, so it must be 0 to 3. Fill and comparison both use this
// converted value, so they match exactly.
plat::Pixel555 Colour(int state) {
    constexpr plat::ColorRef kColours[] = {plat::rgb(200, 0, 0), plat::rgb(0, 200, 0), plat::rgb(0, 0, 200),
                                           plat::rgb(200, 200, 0)};
    return plat::toPixel555(kColours[state]);
}

class SpriteButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::install({640, 480});
        plat::CreateParams cp;
        cp.kind = plat::WindowKind::Frame;
        cp.rect = plat::Rect::fromXywh(0, 0, 200, 100);
        cp.visible = true;
        ASSERT_TRUE(parent.create(cp));
    }
    // Pictures for the states listed; the others are left out.
    void Make(std::vector<int> states) {
        CSpriteButton::Sprites sprites;
        for (int s : states) {
            auto sprite = std::make_unique<CSprite>();
            ASSERT_TRUE(sprite->CreateImage(40, 20));
            sprite->GetPixels()->fill(Colour(s));
            sprites[static_cast<std::size_t>(s)] = std::move(sprite);
        }
        ASSERT_TRUE(button.Create(parent, kId, plat::Rect::fromXywh(10, 10, 40, 20), std::move(sprites), "Push me"));
    }
    plat::Pixel555 Shown() { return plat::headless::snapshot(button).at(5, 5); }

    // Declared before the button so that it is destroyed after it.
    Parent parent;
    CSpriteButton button;
    // The button covers 10 to 50 across and 10 to 30 down in its parent, so this is (30, 15) there
    // and the point below lies well clear.
    const plat::Point inside{20, 5};   // button coordinates
    const plat::Point outside{150, 80};  // parent coordinates
};

TEST_F(SpriteButtonTest, HoverPressAndLeaveTellTheParentOncePerPress) {
    Make({0, 1, 2, 3});
    EXPECT_EQ(button.GetState(), CSpriteButton::kNormal);
    EXPECT_EQ(Shown(), Colour(0));

    struct Step {
        const char* what;
        std::function<void()> act;
        int state;
        bool capture;
        std::size_t commands;
    };
    // Each step starts from the state the previous one left, and the last column is a running
    // total. A press toggles: the second returns to state 0 with the mouse still over the button
    // and captured, yet counts as a command. Leaving while down resets the state and adds none, so
    // the total stays 3.
    const Step steps[] = {
        {"hover", [&] { plat::headless::mouseMove(button, inside); }, 1, true, 0},
        {"leave", [&] { plat::headless::mouseMove(parent, outside); }, 0, false, 0},
        {"hover again", [&] { plat::headless::mouseMove(button, inside); }, 1, true, 0},
        {"press", [&] { plat::headless::click(button, inside); }, 2, true, 1},
        {"press again", [&] { plat::headless::click(button, inside); }, 0, true, 2},
        {"press once more", [&] { plat::headless::click(button, inside); }, 2, true, 3},
        {"leave while down", [&] { plat::headless::mouseMove(parent, outside); }, 0, false, 3},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(button.GetState(), s.state) << s.what;
        EXPECT_EQ(button.hasCapture(), s.capture) << s.what;
        EXPECT_EQ(parent.commands.size(), s.commands) << s.what;
        EXPECT_EQ(Shown(), Colour(s.state)) << s.what;
    }
    EXPECT_EQ(parent.commands, (std::vector<int>{kId, kId, kId}));
    EXPECT_TRUE(button.hasFocus());
}

TEST_F(SpriteButtonTest, SpaceCommandsOtherKeysGoUpAndFocusLossLetsGo) {
    Make({0, 2});
    plat::headless::mouseMove(button, inside);
    // No picture of its own under the mouse: the normal one stands in.
    EXPECT_EQ(button.GetState(), CSpriteButton::kHot);
    EXPECT_EQ(Shown(), Colour(0));
    plat::headless::click(button, inside);
    ASSERT_EQ(button.GetState(), CSpriteButton::kPressed);
    ASSERT_EQ(parent.commands.size(), 1u);

    plat::headless::keyUp(plat::key::Space);
    EXPECT_EQ(parent.commands, (std::vector<int>{kId, kId}));
    plat::headless::keyUp('A');
    // The list holds only this key, which also proves that the Space before it was not passed up.
    EXPECT_EQ(parent.keyUps, std::vector<int>{'A'});
    EXPECT_EQ(parent.commands.size(), 2u);

    parent.setFocus();
    EXPECT_EQ(button.GetState(), CSpriteButton::kNormal);
    EXPECT_EQ(Shown(), Colour(0));
}

TEST_F(SpriteButtonTest, DisabledIgnoresMouseAndSpace) {
    Make({0, 1, 2, 3});
    // Hovering first gives the button the capture, so the check below shows that disabling
    // releases it.
    plat::headless::mouseMove(button, inside);
    button.SetState(CSpriteButton::kDisabled);
    EXPECT_FALSE(button.hasCapture());
    EXPECT_EQ(Shown(), Colour(3));
    plat::headless::mouseMove(button, {25, 6});
    plat::headless::click(button, inside);
    // Focus is given explicitly so that the Space is aimed at the button and is ignored because of
    // its state.
    button.setFocus();
    plat::headless::keyUp(plat::key::Space);
    EXPECT_EQ(button.GetState(), CSpriteButton::kDisabled);
    EXPECT_FALSE(button.hasCapture());
    EXPECT_TRUE(parent.commands.empty());

    // Disabling leaves nothing behind: after this the next mouse move makes the button hot again.
    button.SetState(CSpriteButton::kNormal);
    plat::headless::mouseMove(button, inside);
    EXPECT_EQ(button.GetState(), CSpriteButton::kHot);
}

}  // namespace
