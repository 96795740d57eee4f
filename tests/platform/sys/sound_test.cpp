/*
 * Builds small WAVE files in memory and uses them to test the wave parser, the recording device
 * that makes no sound, and the real mixer. The helpers build from the inside out: put16 and put32
 * write numbers, chunk wraps a body, riff wraps the chunks, and tone joins them into a playable
 * file. The recording device is checked through its list of events, the mixer through the state of
 * its voices on SDL's silent driver. Environment variables choose the device, so they are set
 * before one is opened.
 */
#include "platform/sys/files.h"
#include "platform/sys/sound.h"
#include "platform/sys/syslog.h"
#include "tests/support/test_util.h"

#include <cstring>
#include <gtest/gtest.h>

using plat::SoundEvent;
using orv::test::ScopedEnv;
using orv::test::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

// RIFF numbers have the lowest byte first: 22050 is 0x5622 and is written as 22 56 00 00.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The id must have at least four characters, which is why the format chunk is named "fmt " with a
// blank.
void chunk(Bytes& b, const char* id, const Bytes& body) {
    b.insert(b.end(), id, id + 4);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // Chunks start at even offsets, so an odd body gets a padding byte that its size does not
    // count. A body of 5 bytes states 5 but takes 8 + 6 = 14 bytes with its header.
    if (body.size() & 1) b.push_back(0);
}
// The rate of 44100 bytes per second is 22050 samples of 2 bytes. A smaller size cuts fields off
// the end: 14 bytes lose the bits per sample, 12 bytes also the size of a sample frame.
Bytes fmtBody(std::size_t size = 16) {
    Bytes f;
    put16(f, 1);       // PCM
    put16(f, 1);       // mono
    put32(f, 22050);
    put32(f, 44100);
    put16(f, 2);
    put16(f, 16);
    f.resize(size, 0);
    return f;
}
// The length counts the four letters WAVE and the chunks, but not the 8 bytes before them.
// lengthAdjust makes it lie while the bytes stay as they are.
Bytes riff(const Bytes& chunks, std::int64_t lengthAdjust = 0) {
    Bytes b = {'R', 'I', 'F', 'F'};
    put32(b, static_cast<std::uint32_t>(4 + static_cast<std::int64_t>(chunks.size()) + lengthAdjust));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}
// A short, quiet tone of `samples` 16-bit mono samples.
Bytes tone(std::size_t samples = 2205) {
    Bytes data;
    // A square wave that repeats after 50 samples, so 441 times a second at 22050 Hz. The cast
    // stores -800 in two's complement as 64736, which is the form a signed 16-bit sample has in
    // the file.
    for (std::size_t i = 0; i < samples; ++i) put16(data, static_cast<std::uint16_t>((i % 50 < 25) ? 800 : -800));
    Bytes c;
    chunk(c, "fmt ", fmtBody());
    chunk(c, "data", data);
    return riff(c);
}

// Collects log lines so that a test can count them; the sink is removed before lines is destroyed.
class QuietLog {
public:
    QuietLog() { plat::setSysLogSink([this](std::string_view l) { lines.emplace_back(l); }); }
    ~QuietLog() { plat::setSysLogSink({}); }
    std::vector<std::string> lines;
};

TEST(ParseWave, WalksChunksWithinBounds) {
    const Bytes data3 = {1, 2, 3};
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        std::size_t dataSize;
    };
    // Each of these is a list of chunks without the RIFF header, which the table of cases adds.
    Bytes oddFirst, dataFirst, shortFmt, fmt14, noData, pastRiff, pastBuffer, twoData;
    chunk(oddFirst, "LIST", Bytes(5, 'x'));  // odd size, padded
    chunk(oddFirst, "fmt ", fmtBody());
    chunk(oddFirst, "data", data3);
    chunk(dataFirst, "data", data3);
    chunk(dataFirst, "fmt ", fmtBody());
    chunk(shortFmt, "fmt ", fmtBody(12));
    chunk(shortFmt, "data", data3);
    chunk(fmt14, "fmt ", fmtBody(14));
    chunk(fmt14, "data", data3);
    chunk(noData, "fmt ", fmtBody());
    chunk(noData, "LIST", Bytes(4, 'x'));
    chunk(pastRiff, "fmt ", fmtBody());
    chunk(pastRiff, "data", Bytes(8, 0));
    chunk(twoData, "fmt ", fmtBody());
    chunk(twoData, "data", data3);
    chunk(twoData, "data", Bytes(9, 0));
    Bytes huge;
    chunk(huge, "fmt ", fmtBody());
    // The size field is written by hand, because chunk would state the true size. Adding this
    // number to an offset must not lead the parser past the buffer.
    huge.insert(huge.end(), {'d', 'a', 't', 'a', 0xff, 0xff, 0xff, 0x7f});  // claims 2 GB
    Bytes truncated = riff(oddFirst);
    // Takes away the padding byte and the last data byte while the RIFF length still promises
    // them.
    truncated.resize(truncated.size() - 2);

    // The case with -4 keeps all 8 data bytes in the buffer but ends the RIFF length after the
    // fourth, so the stated length binds as well as the real one. A format chunk needs 14 bytes,
    // and its order relative to the data does not matter.
    const Case cases[] = {
        {"padded odd chunk before the format", riff(oddFirst), true, 3},
        {"data before format", riff(dataFirst), true, 3},
        {"format chunk of 12 bytes", riff(shortFmt), false, 0},
        {"format chunk of 14 bytes", riff(fmt14), true, 3},
        {"no data chunk", riff(noData), false, 0},
        {"data runs past the RIFF length", riff(pastRiff, -4), false, 0},
        {"RIFF length past the bytes given", truncated, false, 0},
        {"chunk size past everything", riff(huge, 0), false, 0},
        {"first data chunk taken", riff(twoData), true, 3},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0},
        {"too short", Bytes{'R', 'I', 'F', 'F'}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = plat::parseWave(c.bytes);
        ASSERT_EQ(w.has_value(), c.ok);
        // A refused file has no value to look into, so the checks below must be skipped.
        if (!c.ok) continue;
        EXPECT_EQ(w->samples.size(), c.dataSize);
        EXPECT_EQ(w->format.formatTag, 1);
        EXPECT_EQ(w->format.samplesPerSec, 22050u);
        if (c.dataSize == 3) {
            EXPECT_EQ(std::memcmp(w->samples.data(), data3.data(), 3), 0);
        }
    }
}

TEST(PanToGains, FollowsTheDecibelScale) {
    struct Case {
        int pan;
        int left, right;
    };
    // The pan is in hundredths of a decibel and lowers the side it moves away from: 255 *
    // 10^(-|pan| / 2000). For 2000 that is 25.5, rounded to 26, and for -600 it is 127.8, rounded
    // to 128. Values beyond 10000 act like 10000.
    const Case cases[] = {
        {0, 255, 255},     {-10000, 255, 0}, {10000, 0, 255},  {2000, 26, 255},
        {-600, 255, 128},  {-4000, 255, 3},  {25000, 0, 255},  {-25000, 255, 0},
    };
    for (const Case& c : cases) {
        plat::PanGains g = plat::panToGains(c.pan);
        EXPECT_EQ(g.left, c.left) << c.pan;
        EXPECT_EQ(g.right, c.right) << c.pan;
    }
}

TEST(NullAudio, RecordsPlaysWithPanAndLoop) {
    plat::NullAudioDevice dev;
    Bytes wave = tone();
    auto click = dev.load("WAV_TAB", wave, 0);
    // Three loads are not needed here: zero voices are raised to one, while two voices give the
    // valid numbers 0 and 1.
    auto rumble = dev.load("WAV_RUMBLE", wave, 2);
    ASSERT_TRUE(click && rumble);
    EXPECT_EQ(click->voiceCount(), 1);  // at least one voice

    EXPECT_TRUE(click->play(0, -2500, false));
    EXPECT_FALSE(click->isPlaying(0));  // a one-shot is over at once
    // The pan is beyond the range and is recorded as 10000, as the expected list shows. Looping
    // keeps the voice busy until it is stopped.
    EXPECT_TRUE(rumble->play(1, 12000, true));
    EXPECT_TRUE(rumble->isPlaying(1));
    EXPECT_FALSE(rumble->isPlaying(0));
    EXPECT_FALSE(rumble->play(2, 0, false));  // no such voice
    rumble->stop(1);
    EXPECT_FALSE(rumble->isPlaying(1));

    // The play on voice 2 was refused and therefore leaves no event. A stop is recorded with pan 0
    // and no loop.
    const std::vector<SoundEvent> expected = {
        {SoundEvent::Kind::Play, "WAV_TAB", 0, -2500, false},
        {SoundEvent::Kind::Play, "WAV_RUMBLE", 1, 10000, true},
        {SoundEvent::Kind::Stop, "WAV_RUMBLE", 1, 0, false},
    };
    EXPECT_EQ(dev.events(), expected);
    dev.clearEvents();
    EXPECT_TRUE(dev.events().empty());
}

TEST(NullAudio, HeldVoicesStayBusyUntilStoppedOrFinished) {
    plat::NullAudioDevice dev;
    // Makes one-shots stay busy instead of ending at once, so that code which looks for a free
    // voice can be tested without real time passing.
    dev.setHoldVoices(true);
    Bytes wave = tone();
    auto s = dev.load("WAV_HIT", wave, 3);
    ASSERT_TRUE(s);
    for (int v = 0; v < 3; ++v) s->play(v, 0, false);
    EXPECT_TRUE(s->isPlaying(0) && s->isPlaying(1) && s->isPlaying(2));
    s->stop(1);
    EXPECT_FALSE(s->isPlaying(1));
    // Ends the voices that are still held, as if their sounds had played out.
    dev.finishAll();
    EXPECT_FALSE(s->isPlaying(0) || s->isPlaying(2));
}

TEST(NullAudio, RefusesWhatIsNotAWaveFile) {
    QuietLog log;
    plat::NullAudioDevice dev;
    // Twelve bytes are as long as the RIFF header, so it is the content that gets refused and not
    // the length.
    const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', '!', '!'};
    EXPECT_EQ(dev.load("junk", junk, 1), nullptr);
    TempDir t;
    EXPECT_EQ(dev.loadFile(t.path() / "missing.wav", 1), nullptr);
    // One line for the junk and one for the missing file: a failed load is reported once, not by
    // several layers.
    ASSERT_EQ(log.lines.size(), 2u);
}

TEST(NullAudio, LoadsFromAFileNamedAfterIt) {
    TempDir t;
    Bytes wave = tone();
    ASSERT_TRUE(plat::writeFileAtomic(t.path() / "Bell.wav", std::span<const std::uint8_t>(wave)));
    plat::NullAudioDevice dev;
    auto s = dev.loadFile(t.path() / "Bell.wav", 1);
    ASSERT_TRUE(s);
    // The name is the file name with its ending, without the folder.
    EXPECT_EQ(s->name(), "Bell.wav");
}

TEST(AudioDevice, HeadlessOrNullSettingChoosesTheRecorder) {
    struct Case {
        const char* video;
        const char* sound;
    };
    const Case cases[] = {{"headless", nullptr}, {"sdl", "null"}, {"headless", "null"}};
    for (const Case& c : cases) {
        ScopedEnv v("ORVALIS_VIDEO", c.video);
        ScopedEnv s("ORVALIS_SOUND", c.sound);
        // The device is chosen when audio is first asked for and then kept, so it must be closed
        // for the new environment to count.
        plat::closeAudio();
        EXPECT_TRUE(plat::audio().isNull());
        ASSERT_NE(plat::nullAudio(), nullptr);
        Bytes wave = tone();
        auto snd = plat::audio().load("WAV_BELL", wave, 1);
        ASSERT_TRUE(snd);
        snd->play(0, 300, false);
        // The event shows up in nullAudio, so both functions refer to the same device.
        EXPECT_EQ(plat::nullAudio()->events().back(), (SoundEvent{SoundEvent::Kind::Play, "WAV_BELL", 0, 300, false}));
    }
    // Leaves no device behind that was chosen under the settings of this test.
    plat::closeAudio();
}

// Opening ALSA where it finds no sound card makes its library print a dozen lines to
// standard error; the program reports the missing device once in its own log instead.
TEST(MixerAudio, AlsaWithoutACardPrintsNothing) {
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    ScopedEnv card("ALSA_CARD", "orvalis-no-such-card");
    // The ALSA library writes to standard error itself and not through the program's log, so the
    // stream has to be captured.
    testing::internal::CaptureStderr();
    std::string error;
    auto dev = plat::openMixerAudio(&error);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    // Whether a device opens is left open here; if none does, the reason must be given.
    if (!dev) {
        EXPECT_FALSE(error.empty());
    }
}

// The real mixer on SDL's silent "dummy" driver: voices of several sounds play at once on
// channels of their own, loop until stopped, and freeing a playing sound is safe.
TEST(MixerAudio, PlaysVoicesOnTheDummyDriver) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::string error;
    auto dev = plat::openMixerAudio(&error);
    ASSERT_TRUE(dev) << error;
    EXPECT_FALSE(dev->isNull());
    // 44100 samples at 22050 Hz last two seconds, long enough for the one-shots to be still
    // playing when they are checked.
    Bytes wave = tone(44100);  // two seconds
    auto a = dev->load("a", wave, 3);
    auto b = dev->load("b", wave, 2);
    ASSERT_TRUE(a && b);
    // Pans the three voices to -5000, 0 and 5000, so they differ while they play at the same time.
    for (int v = 0; v < 3; ++v) EXPECT_TRUE(a->play(v, v * 5000 - 5000, false));
    EXPECT_TRUE(b->play(0, 0, true));
    EXPECT_TRUE(b->play(1, -10000, false));
    for (int v = 0; v < 3; ++v) EXPECT_TRUE(a->isPlaying(v)) << v;
    EXPECT_TRUE(b->isPlaying(0) && b->isPlaying(1));
    a->stop(1);
    EXPECT_FALSE(a->isPlaying(1));
    EXPECT_TRUE(a->isPlaying(0));
    EXPECT_TRUE(a->play(1, 0, false));  // a stopped voice plays again
    EXPECT_TRUE(a->isPlaying(1));
    // Voice numbers start at 0, so 3 is one past the last of three.
    EXPECT_FALSE(a->play(3, 0, false));

    // A sound freed while playing gives its channels to the next one.
    a.reset();
    auto c = dev->load("c", wave, 4);
    ASSERT_TRUE(c);
    // Channels that played the freed sound a moment ago must not make the new sound's voices look
    // busy.
    for (int v = 0; v < 4; ++v) EXPECT_FALSE(c->isPlaying(v));
    EXPECT_TRUE(b->isPlaying(0));

    QuietLog log;
    // Forty bytes are enough for a header, so the refusal is due to the missing RIFF mark.
    const Bytes junk(40, 'x');
    EXPECT_EQ(dev->load("junk", junk, 1), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
    c.reset();
    dev.reset();  // the mixer stays open for b until it is freed
    // Voice 0 of b loops, so it cannot have run out by itself; if it were silent here, freeing the
    // device would have stopped it.
    EXPECT_TRUE(b->isPlaying(0));
    b.reset();
}

}  // namespace
