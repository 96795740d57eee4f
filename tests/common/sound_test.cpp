/*
 * Tests how CSound loads a named wave file and shares out its voices, using a null audio device
 * that records events instead of making sound. The fixture builds a small installation folder,
 * points the data root at it and supplies the device through a provider callback. Tests then load
 * and play a sound and compare the recorded starts and stops, or check that failures return false
 * and record nothing. Both the data root and the provider outlive a test, so TearDown has to undo
 * them.
 */
#include "common/sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sys/sound.h"
#include "tests/common/picture_files.h"

namespace {

using pictest::Bytes;
using Ev = plat::SoundEvent;

// Builds a small wave file in memory whose format chunk declares the given size, so a test can ask
// for one that CSound accepts or refuses.
Bytes Wave(std::uint32_t formatSize) {
    Bytes b{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    pictest::Put32(b, formatSize);
    pictest::Put16(b, 1);      // PCM
    pictest::Put16(b, 1);      // mono
    pictest::Put32(b, 22050);
    // Bytes per second: 22050 samples of 2 bytes on one channel.
    pictest::Put32(b, 44100);
    pictest::Put16(b, 2);
    if (formatSize >= 16) pictest::Put16(b, 16);
    for (std::uint32_t i = 16; i < formatSize; ++i) b.push_back(0);
    for (char c : {'d', 'a', 't', 'a'}) b.push_back(static_cast<std::uint8_t>(c));
    pictest::Put32(b, 8);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(i * 20));
    // The size field counts what follows the first 8 bytes, so it can be filled in only once the
    // rest is written. For a format chunk of 16 the file has 52 bytes and the field holds 44.
    pictest::Set32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
    return b;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is copied because the setenv below may invalidate the pointer from getenv.
        // An empty copy later means that the variable is to be removed.
        if (const char* old = std::getenv("ORVALIS_DATA_ROOT")) oldRoot_ = old;
        // An installation of two sounds: a good one and one whose format chunk is 12 bytes.
        const auto sounds = dir_.path() / "bin" / "res" / "sounds";
        std::filesystem::create_directories(sounds);
        pictest::TempDir::WriteAt(sounds / "WAV_BELL.wav", Wave(16));
        pictest::TempDir::WriteAt(sounds / "WAV_TAB.wav", Wave(12));
        ::setenv("ORVALIS_DATA_ROOT", dir_.path().c_str(), 1);
        // Held voices stay busy until finishAll is called, so the tests decide when a voice
        // becomes free.
        device_.setHoldVoices(true);
        CSound::SetDeviceProvider([this] { return &device_; });
    }
    void TearDown() override {
        // The provider captured this fixture; left in place it would point to a destroyed object
        // once the test ends.
        CSound::SetDeviceProvider({});
        if (oldRoot_.empty()) ::unsetenv("ORVALIS_DATA_ROOT");
        else ::setenv("ORVALIS_DATA_ROOT", oldRoot_.c_str(), 1);
    }
    static Ev Play(int voice, int pan = 0, bool loop = false) { return {Ev::Kind::Play, "WAV_BELL", voice, pan, loop}; }
    static Ev Stop(int voice) { return {Ev::Kind::Stop, "WAV_BELL", voice, 0, false}; }

    pictest::TempDir dir_;
    std::string oldRoot_;
    plat::NullAudioDevice device_;
};

TEST_F(SoundTest, PlaysOnceWithItsPan) {
    CSound sound;
    ASSERT_TRUE(sound.Load("WAV_BELL", 1));
    EXPECT_TRUE(sound.Play(-2500, 0));
    EXPECT_EQ(device_.events(), (std::vector<Ev>{Play(0, -2500)}));
}

TEST_F(SoundTest, BusyVoicesAreSkippedOrRestarted) {
    CSound sound;
    ASSERT_TRUE(sound.Load("WAV_BELL", 3));
    EXPECT_EQ(sound.GetBufferCount(), 3);
    // The plays use voices 0, 1 and 2 with pans 0, 100 and 200. The fourth finds the next one,
    // voice 0, busy, so it is stopped and restarted with pan 300.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(sound.Play(100 * i, 0));
    // Three voices busy: the fourth play stops the next voice in turn and starts it again.
    EXPECT_EQ(device_.events(), (std::vector<Ev>{Play(0, 0), Play(1, 100), Play(2, 200), Stop(0), Play(0, 300)}));
    // A voice that is free again is used without moving on.
    device_.finishAll();
    device_.clearEvents();
    // The last play used voice 0. It is free now, so this play takes it again; the next finds it
    // busy and moves to voice 1.
    EXPECT_TRUE(sound.Play(0, 0));
    EXPECT_TRUE(sound.Play(0, 0));
    EXPECT_EQ(device_.events(), (std::vector<Ev>{Play(0), Play(1)}));
}

TEST_F(SoundTest, VoiceCountsAndLooping) {
    struct Case {
        const char* name;
        int count;
        unsigned flags;
        std::vector<bool> results;  // of consecutive plays
    };
    // With a single voice, a play while it is busy returns false and does not restart it, unlike
    // with several voices. Looping on two voices is refused from the first play.
    const Case cases[] = {
        {"a count of 0 gives one voice; it plays once while busy", 0, 0, {true, false}},
        {"looping needs exactly one voice", 2, CSound::kPlayLooping, {false}},
        {"one voice may loop", 1, CSound::kPlayLooping, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is shared by the cases, so voices still held from the previous one are
        // released first.
        device_.finishAll();
        CSound sound;
        ASSERT_TRUE(sound.Load("WAV_BELL", c.count));
        EXPECT_EQ(sound.GetBufferCount(), std::max(c.count, 1));
        for (bool expected : c.results) EXPECT_EQ(sound.Play(0, c.flags), expected);
    }
}

TEST_F(SoundTest, FailuresAreSilent) {
    CSound sound;
    EXPECT_FALSE(sound.Play(0, 0));  // nothing loaded
    EXPECT_FALSE(sound.Load("WAV_NOSUCH", 1));
    EXPECT_FALSE(sound.Load("WAV_TAB", 1));  // format chunk of 12 bytes
    EXPECT_FALSE(sound.IsLoaded());
    // Loading needs a device, so even the good file fails when the provider returns null, and
    // playing afterwards is still refused.
    CSound::SetDeviceProvider([] { return nullptr; });  // before the duel window made the device
    EXPECT_FALSE(sound.Load("WAV_BELL", 1));
    EXPECT_FALSE(sound.Play(0, 0));
    EXPECT_TRUE(device_.events().empty());
}

}  // namespace
