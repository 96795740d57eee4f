// The deck editor's sound device holder: the device it opens for its window, the silent
// voice that keeps the mixer running, and a clean failure without a sound card.
#include "deckeditor/sound_system.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/backend/headless/headless.h"
#include "platform/core/window.h"
#include "platform/sys/sound.h"
#include "tests/support/test_util.h"

namespace {

using orv::test::ScopedEnv;

class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::closeAudio();
        plat::headless::install({640, 480});
        plat::CreateParams cp;
        cp.kind = plat::WindowKind::Frame;
        cp.rect = plat::Rect::fromXywh(0, 0, 100, 100);
        ASSERT_TRUE(window.create(cp));
    }
    void TearDown() override { plat::closeAudio(); }

    plat::Window window;
};

TEST_F(SoundSystemTest, OpensTheDeviceForItsWindowOrFailsCleanly) {
    struct Case {
        const char* sound;
        const char* driver;
        bool opens;
        bool silent;  // the recording device of headless runs
    };
    const Case cases[] = {
        {nullptr, "dummy", true, true},
        {"sdl", "dummy", true, false},
        {"sdl", "no-such-driver", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sound ? c.sound : "default") + " " + c.driver);
        ScopedEnv sound("ORVALIS_SOUND", c.sound);
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        CSoundSystem system;
        EXPECT_FALSE(system.Init(nullptr));
        ASSERT_EQ(system.Init(&window), c.opens);
        EXPECT_EQ(system.HasDevice(), c.opens);
        if (!c.opens) {
            EXPECT_EQ(system.GetWindow(), nullptr);
            EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
            continue;
        }
        EXPECT_EQ(system.GetWindow(), &window);
        EXPECT_EQ(system.GetDevice()->isNull(), c.silent);
        ASSERT_NE(system.GetPrimary(), nullptr);
        EXPECT_TRUE(system.GetPrimary()->isPlaying(0));
        if (c.silent) {
            EXPECT_EQ(plat::nullAudio()->events(),
                      (std::vector<plat::SoundEvent>{{plat::SoundEvent::Kind::Play, "primary", 0, 0, true}}));
        }
        // A second Init keeps what is open.
        plat::AudioDevice* device = system.GetDevice();
        EXPECT_TRUE(system.Init(&window));
        EXPECT_EQ(system.GetDevice(), device);
        system.Release();
        EXPECT_FALSE(system.HasDevice());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
}

// A failed start leaves nothing behind, so the next Init tries the sound card again.
TEST_F(SoundSystemTest, AFailedStartCanBeRetried) {
    ScopedEnv sound("ORVALIS_SOUND", "sdl");
    CSoundSystem system;
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        ASSERT_FALSE(system.Init(&window));
    }
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(system.Init(&window));
    EXPECT_FALSE(system.GetDevice()->isNull());
}

}  // namespace
