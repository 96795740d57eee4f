/*
 * Plays WAVE sounds through SDL_mixer or, without a sound card, records the requests in memory.
 * audio() creates the process-wide device under a mutex on first use, and its load() checks the
 * bytes with parseWave() before returning a Sound that owns its voices. Sounds share ownership of
 * what they work on, either the event log and busy flags or the open mixer and its channel table,
 * so a device and its sounds may be destroyed in either order.
 */
#include "platform/sys/sound.h"

#include "platform/sys/files.h"
#include "platform/sys/syslog.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace plat {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

bool validVoice(const Sound& s, int voice) { return voice >= 0 && voice < s.voiceCount(); }

// ---- null device ----------------------------------------------------------------------

}  // namespace

// Shared by the device and its sounds; m guards all the other members. Ids are not reused, so a
// freed sound's busy entry cannot be taken for a new one's.
struct NullAudioDevice::State {
    std::mutex m;
    std::vector<SoundEvent> events;
    bool hold = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::vector<bool>> busy;  // live sounds' voices
};

namespace {

// Voice flags live in the shared map under id_ rather than here, which lets finishAll() reach the
// voices of every live sound.
class NullSound final : public Sound {
public:
    NullSound(std::shared_ptr<NullAudioDevice::State> state, std::string name, int voices)
        : Sound(std::move(name), voices), state_(std::move(state)) {
        std::lock_guard<std::mutex> lock(state_->m);
        id_ = state_->nextId++;
        state_->busy[id_].assign(static_cast<size_t>(voices), false);
    }
    ~NullSound() override {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->busy.erase(id_);
    }
    bool isPlaying(int voice) const override {
        if (!validVoice(*this, voice)) return false;
        std::lock_guard<std::mutex> lock(state_->m);
        return state_->busy[id_][static_cast<size_t>(voice)];
    }
    bool play(int voice, int pan, bool loop) override {
        if (!validVoice(*this, voice)) return false;
        std::lock_guard<std::mutex> lock(state_->m);
        state_->events.push_back({SoundEvent::Kind::Play, name(), voice, std::clamp(pan, -10000, 10000), loop});
        // Decided once, at play time: a one-shot played over a looping voice makes it idle again
        // unless voices are held.
        state_->busy[id_][static_cast<size_t>(voice)] = loop || state_->hold;
        return true;
    }
    void stop(int voice) override {
        if (!validVoice(*this, voice)) return;
        std::lock_guard<std::mutex> lock(state_->m);
        state_->events.push_back({SoundEvent::Kind::Stop, name(), voice, 0, false});
        state_->busy[id_][static_cast<size_t>(voice)] = false;
    }

private:
    std::shared_ptr<NullAudioDevice::State> state_;
    std::uint64_t id_ = 0;
};

// ---- mixer device ---------------------------------------------------------------------

// The opened mixer and its channels; each voice of a loaded sound owns one channel. Shared
// by the device and its sounds so the mixer closes only after the last of them.
class MixerCore {
public:
    // A core is created only after SDL audio and the mixer have both opened, so this undoes
    // exactly those two steps in reverse order.
    ~MixerCore() {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Reuses the lowest free channels first, then extends the table. With channels 0 and 2 of
    // three in use, a request for two gets 1 and 3.
    std::vector<int> takeChannels(int count) {
        std::lock_guard<std::mutex> lock(m_);
        std::vector<int> out;
        for (size_t i = 0; i < used_.size() && static_cast<int>(out.size()) < count; ++i) {
            if (!used_[i]) out.push_back(static_cast<int>(i));
        }
        while (static_cast<int>(out.size()) < count) {
            out.push_back(static_cast<int>(used_.size()));
            used_.push_back(false);
        }
        for (int ch : out) used_[static_cast<size_t>(ch)] = true;
        // Passing -1 only asks for the current count. The mixer is grown but not shrunk, since
        // shrinking would stop the channels cut off.
        if (Mix_AllocateChannels(-1) < static_cast<int>(used_.size())) {
            Mix_AllocateChannels(static_cast<int>(used_.size()));
        }
        return out;
    }
    void giveBack(const std::vector<int>& channels) {
        std::lock_guard<std::mutex> lock(m_);
        for (int ch : channels) used_[static_cast<size_t>(ch)] = false;
    }

private:
    std::mutex m_;
    std::vector<bool> used_;
};

class MixerSound final : public Sound {
public:
    MixerSound(std::shared_ptr<MixerCore> core, std::string name, Mix_Chunk* chunk, int voices)
        : Sound(std::move(name), voices), core_(std::move(core)), chunk_(chunk),
          channels_(core_->takeChannels(voices)) {}
    ~MixerSound() override {
        // Channels are halted before the chunk they read is freed, and given back last, so no
        // other sound can take one that this destructor has yet to halt.
        for (int ch : channels_) Mix_HaltChannel(ch);
        Mix_FreeChunk(chunk_);
        core_->giveBack(channels_);
    }
    bool isPlaying(int voice) const override {
        return validVoice(*this, voice) && Mix_Playing(channel(voice)) != 0;
    }
    bool play(int voice, int pan, bool loop) override {
        if (!validVoice(*this, voice)) return false;
        int ch = channel(voice);
        // SDL_mixer drops a channel's panning when its playback ends, so the halt comes before the
        // new pan is set, and the pan is set again for each play.
        Mix_HaltChannel(ch);
        PanGains g = panToGains(pan);
        Mix_SetPanning(ch, g.left, g.right);
        return Mix_PlayChannel(ch, chunk_, loop ? -1 : 0) == ch;
    }
    void stop(int voice) override {
        if (validVoice(*this, voice)) Mix_HaltChannel(channel(voice));
    }

private:
    int channel(int voice) const { return channels_[static_cast<size_t>(voice)]; }
    // Must stay declared before channels_, whose initializer calls core_->takeChannels(): members
    // are initialized in declaration order.
    std::shared_ptr<MixerCore> core_;
    Mix_Chunk* chunk_;
    std::vector<int> channels_;
};

class MixerAudioDevice final : public AudioDevice {
public:
    explicit MixerAudioDevice(std::shared_ptr<MixerCore> core) : core_(std::move(core)) {}
    bool isNull() const override { return false; }
    std::unique_ptr<Sound> load(std::string name, std::span<const std::uint8_t> wave, int voices) override {
        if (!parseWave(wave)) {
            sysLog("Sound " + name + " is not a usable WAVE file");
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(wave.data(), static_cast<int>(wave.size()));
        // The 1 hands rw over to SDL_mixer, which closes it on failure too. The chunk holds its
        // own samples, so the caller's bytes need not outlive this call.
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) {
            sysLog("Sound " + name + " cannot be loaded: " + Mix_GetError());
            return nullptr;
        }
        return std::make_unique<MixerSound>(core_, std::move(name), chunk, std::max(voices, 1));
    }

private:
    std::shared_ptr<MixerCore> core_;
};

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Read and written only with audioMutex() held; chooseDevice() relies on audio() having taken it.
std::string& failureSlot() {
    static std::string failure;
    return failure;
}

std::unique_ptr<AudioDevice> chooseDevice() {
    failureSlot().clear();
    std::string sound = envValue("ORVALIS_SOUND");
    bool wantNull = sound == "null" || (sound != "sdl" && envValue("ORVALIS_VIDEO") == "headless");
    if (wantNull) return std::make_unique<NullAudioDevice>();
    std::string error;
    if (auto mixer = openMixerAudio(&error)) return mixer;
    sysLog("No sound device (" + error + "); sound is off");
    // Not left empty here, because an empty text from audioFailure() means that no opening failed.
    failureSlot() = error.empty() ? "no sound device" : error;
    return std::make_unique<NullAudioDevice>();
}

std::mutex& audioMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<AudioDevice>& audioSlot() {
    static std::unique_ptr<AudioDevice> device;
    return device;
}

}  // namespace

// Walks the chunks from offset 12, skipping unknown ones, and accepts format and data in either
// order. It returns as soon as it has both, so later chunks are not looked at; running out of
// chunks first gives nullopt.
std::optional<WaveData> parseWave(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    // The RIFF length counts from after the first eight bytes: a length of 36 ends at 44. Sums are
    // 64-bit, so a huge length or chunk size cannot wrap round and pass the bounds checks.
    const std::uint64_t end = std::min<std::uint64_t>(8ull + le32(bytes.data() + 4), bytes.size());
    WaveData out;
    bool haveFormat = false, haveData = false;
    std::uint64_t pos = 12;
    while (pos + 8 <= end) {
        const std::uint8_t* head = bytes.data() + pos;
        const std::uint64_t size = le32(head + 4);
        const std::uint64_t body = pos + 8;
        if (body + size > end) return std::nullopt;
        const std::uint8_t* p = bytes.data() + body;
        if (!haveFormat && std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 14) return std::nullopt;
            out.format.formatTag = le16(p);
            out.format.channels = le16(p + 2);
            out.format.samplesPerSec = le32(p + 4);
            out.format.avgBytesPerSec = le32(p + 8);
            out.format.blockAlign = le16(p + 12);
            out.format.bitsPerSample = size >= 16 ? le16(p + 14) : 0;
            haveFormat = true;
        } else if (!haveData && std::memcmp(head, "data", 4) == 0) {
            out.samples = bytes.subspan(static_cast<size_t>(body), static_cast<size_t>(size));
            haveData = true;
        }
        if (haveFormat && haveData) return out;
        // An odd-sized chunk is followed by one pad byte: a body at 20 with size 5 puts the next
        // header at 26.
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}

// The factor is 10^(-attenuation/2000), as 2000 hundredths of a decibel are a tenfold drop in
// amplitude. A pan of 600 gives left 255 * 0.501, rounded to 128, and leaves right at 255; a pan
// of 10000 rounds left to 0.
PanGains panToGains(int pan) {
    pan = std::clamp(pan, -10000, 10000);
    auto gain = [](int attenuation) {
        return static_cast<std::uint8_t>(std::lround(255.0 * std::pow(10.0, -attenuation / 2000.0)));
    };
    PanGains g;
    if (pan > 0) g.left = gain(pan);
    if (pan < 0) g.right = gain(-pan);
    return g;
}

std::unique_ptr<Sound> AudioDevice::loadFile(const std::filesystem::path& file, int voices) {
    auto bytes = readFile(file, 64u << 20);
    if (!bytes) {
        sysLog("Sound file " + file.string() + " cannot be read");
        return nullptr;
    }
    // The span points into the local buffer, which is gone on return, so a load() override must
    // copy whatever it wants to keep.
    return load(file.filename().string(),
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()),
                voices);
}

NullAudioDevice::NullAudioDevice() : state_(std::make_shared<State>()) {}
NullAudioDevice::~NullAudioDevice() = default;

std::unique_ptr<Sound> NullAudioDevice::load(std::string name, std::span<const std::uint8_t> wave, int voices) {
    if (!parseWave(wave)) {
        sysLog("Sound " + name + " is not a usable WAVE file");
        return nullptr;
    }
    return std::make_unique<NullSound>(state_, std::move(name), std::max(voices, 1));
}

std::vector<SoundEvent> NullAudioDevice::events() const {
    std::lock_guard<std::mutex> lock(state_->m);
    return state_->events;
}

void NullAudioDevice::clearEvents() {
    std::lock_guard<std::mutex> lock(state_->m);
    state_->events.clear();
}

void NullAudioDevice::setHoldVoices(bool hold) {
    std::lock_guard<std::mutex> lock(state_->m);
    state_->hold = hold;
}

// Ends looping voices too, and adds no Stop events to the log.
void NullAudioDevice::finishAll() {
    std::lock_guard<std::mutex> lock(state_->m);
    for (auto& [_, voices] : state_->busy) std::fill(voices.begin(), voices.end(), false);
}

namespace {

// ALSA's library prints every step of a failed device search to standard error (a dozen
// lines on a machine without a sound card); the failure itself reaches our log, so its
// own report is silenced. The library is the one SDL loads itself, found at run time, so
// nothing links against it.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    static const bool done = [] {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return true;
        auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
        if (setHandler) setHandler(&quietAlsaError);
        return true;  // the library stays loaded: the handler must outlive every ALSA call
    }();
    (void)done;
}

}  // namespace

std::unique_ptr<AudioDevice> openMixerAudio(std::string* error) {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        if (error) *error = Mix_GetError();
        // No MixerCore exists yet whose destructor would balance the SDL_InitSubSystem above.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<MixerAudioDevice>(std::make_shared<MixerCore>());
}

// The reference stays valid until closeAudio(). The lock covers the choice of device, not its
// later use.
AudioDevice& audio() {
    std::lock_guard<std::mutex> lock(audioMutex());
    auto& slot = audioSlot();
    if (!slot) slot = chooseDevice();
    return *slot;
}

// Opens the device when none is open yet, as audio() does.
NullAudioDevice* nullAudio() { return dynamic_cast<NullAudioDevice*>(&audio()); }

std::string audioFailure() {
    std::lock_guard<std::mutex> lock(audioMutex());
    return audioSlot() ? failureSlot() : std::string();
}

// The next audio() call chooses again and re-reads the environment.
void closeAudio() {
    std::lock_guard<std::mutex> lock(audioMutex());
    audioSlot().reset();
    failureSlot().clear();
}

}  // namespace plat
