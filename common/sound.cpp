/*
 * Loads a named sound into a device sound with several voices and rotates through them when it is
 * played again. Load asks the process-wide provider for the device each time, so the provider has
 * to be set before it. The voice set is stored only after every step of Load has succeeded, and
 * playing relies on that alone.
 */
#include "common/sound.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "common/resources.h"
#include "platform/sys/dirs.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/sound.h"

namespace {

// A sound file of the installation is a few seconds of PCM at most.
constexpr std::uint64_t kMaxSoundFileBytes = 16u << 20;

CSound::DeviceProvider& Provider() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static CSound::DeviceProvider* provider = new CSound::DeviceProvider;
    return *provider;
}

// The bytes of the named WAVE resource, or nothing when there is none.
std::optional<std::string> FindWaveResource(const std::string& name) {
    const std::string rel = ResourceSoundPath(name);
    if (rel.empty()) return std::nullopt;
    const std::filesystem::path path = plat::resolvePath(plat::dataRoot(), rel);
    if (path.empty()) return std::nullopt;
    return plat::readFile(path, kMaxSoundFileBytes);
}

}  // namespace

struct CSound::SoundSet {
    std::unique_ptr<plat::Sound> sound;
    int count = 1;
    int current = 0;
};

void CSound::SetDeviceProvider(DeviceProvider provider) { Provider() = std::move(provider); }

CSound::CSound() = default;

// Defined here because unique_ptr needs the complete SoundSet to delete it.
CSound::~CSound() { Free(); }

bool CSound::Load(const std::string& name, int count, const void*) {
    Free();
    m_device = Provider() ? Provider()() : nullptr;
    if (!m_device) return false;
    const std::optional<std::string> bytes = FindWaveResource(name);
    if (!bytes) return false;
    const std::span<const std::uint8_t> wave(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    // Only a check of the format; the device gets the unparsed bytes.
    if (!plat::parseWave(wave)) return false;
    auto set = std::make_unique<SoundSet>();
    set->count = std::max(count, 1);
    set->sound = m_device->load(name, wave, set->count);
    if (!set->sound) return false;
    m_set = std::move(set);
    return true;
}

void CSound::Free() {
    m_set.reset();
    m_device = nullptr;
}

int CSound::GetBufferCount() const { return m_set ? m_set->count : 0; }

bool CSound::Play(int pan, unsigned flags) {
    if (!m_set) return false;
    const bool loop = (flags & kPlayLooping) != 0;
    if (loop && m_set->count != 1) return false;
    plat::Sound& sound = *m_set->sound;
    int voice = m_set->current;
    if (sound.isPlaying(voice)) {
        if (m_set->count == 1) return false;
        // With three voices and voice 2 busy this gives (2 + 1) % 3 = 0. Only this one further
        // voice is considered, even if another is free.
        voice = (voice + 1) % m_set->count;
        m_set->current = voice;
        if (sound.isPlaying(voice)) sound.stop(voice);  // back to its start
    }
    return sound.play(voice, pan, loop);
}
