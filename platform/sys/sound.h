#pragma once
// Sound effects: WAVE sounds with several voices each, played with a left/right pan and
// optionally looping.
//
// The process has one audio device, chosen on first use: the mixer on the real sound card,
// or a silent null device that records what was played (for tests). The null device is
// used when ORVALIS_SOUND=null, when ORVALIS_VIDEO=headless (unless ORVALIS_SOUND=sdl), and
// when no sound card opens (logged once; the program stays silent).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;  // 0 when the format chunk is too short to hold it
};

struct WaveData {
    WaveFormat format;
    std::span<const std::uint8_t> samples;  // points into the parsed bytes
};

// Reads a RIFF WAVE image: "RIFF", length, "WAVE", then chunks (id, size, data padded to
// an even size). The first "fmt " chunk (at least 14 bytes) and the first "data" chunk are
// taken. Every chunk must lie inside both the RIFF length and the bytes given.
std::optional<WaveData> parseWave(std::span<const std::uint8_t> bytes);

// Pan in hundredths of a decibel of attenuation, -10000 (left only) .. 10000 (right only):
// a positive pan lowers the left side by pan/100 dB, a negative one the right side.
// Values outside the range are clamped. Gains are on the mixer's 0..255 scale.
struct PanGains {
    std::uint8_t left = 255;
    std::uint8_t right = 255;
};
PanGains panToGains(int pan);

// One loaded sound and its voices (0 .. voiceCount()-1), each of which plays independently.
// Destroying it stops its voices and frees the sound.
class Sound {
public:
    virtual ~Sound() = default;
    const std::string& name() const { return name_; }
    int voiceCount() const { return voices_; }
    virtual bool isPlaying(int voice) const = 0;
    // Plays the voice from the start (restarting it when it plays); false when it cannot.
    virtual bool play(int voice, int pan, bool loop) = 0;
    // Stops the voice; its next play starts from the beginning.
    virtual void stop(int voice) = 0;

protected:
    Sound(std::string name, int voices) : name_(std::move(name)), voices_(voices) {}

private:
    std::string name_;
    int voices_;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool isNull() const = 0;
    // Loads a WAVE image with `voices` voices (at least 1). Null when it cannot (logged).
    virtual std::unique_ptr<Sound> load(std::string name, std::span<const std::uint8_t> wave,
                                        int voices) = 0;
    // The same from a file; the sound is named after the file.
    std::unique_ptr<Sound> loadFile(const std::filesystem::path& file, int voices);
};

// What the null device was asked to do.
struct SoundEvent {
    enum class Kind { Play, Stop };
    Kind kind = Kind::Play;
    std::string name;
    int voice = 0;
    int pan = 0;
    bool loop = false;
    bool operator==(const SoundEvent&) const = default;
};

class NullAudioDevice : public AudioDevice {
public:
    NullAudioDevice();
    ~NullAudioDevice() override;
    bool isNull() const override { return true; }
    std::unique_ptr<Sound> load(std::string name, std::span<const std::uint8_t> wave,
                                int voices) override;

    std::vector<SoundEvent> events() const;
    void clearEvents();
    // By default a one-shot play is over at once and only looping voices stay busy. Holding
    // keeps every played voice busy until it is stopped or finishAll() is called, so tests
    // can exercise code that chooses among busy voices.
    void setHoldVoices(bool hold);
    void finishAll();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The process-wide device (opened on first use).
AudioDevice& audio();
// The process-wide device when it is the null one, else null.
NullAudioDevice* nullAudio();
// Why the sound card did not open when audio() fell back to the null device; empty when
// the card opened, when the null device was asked for, or before the first audio().
std::string audioFailure();
// Releases the process-wide device; sounds still alive keep the mixer open until freed.
void closeAudio();

// Opens the mixer on the sound card; null (with the reason in `error`) when none opens.
std::unique_ptr<AudioDevice> openMixerAudio(std::string* error);

}  // namespace plat
