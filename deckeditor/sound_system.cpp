#include "deckeditor/sound_system.h"

#include <cstdint>
#include <vector>

#include "platform/core/window.h"
#include "platform/sys/sound.h"

namespace {

// A short stretch of silence: PCM, mono, 16 bits, 22050 samples per second.
std::vector<std::uint8_t> SilentWave() {
    constexpr std::uint32_t kRate = 22050;
    constexpr std::uint32_t kDataBytes = 2 * 1024;
    std::vector<std::uint8_t> b;
    auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    auto u32 = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&b](std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    tag("RIFF");
    u32(36 + kDataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(kDataBytes);
    b.resize(b.size() + kDataBytes, 0);
    return b;
}

}  // namespace

CSoundSystem::CSoundSystem() = default;

CSoundSystem::~CSoundSystem() { Release(); }

plat::Window* CSoundSystem::GetWindow() const { return m_window ? plat::Window::fromHandle(m_window) : nullptr; }

bool CSoundSystem::Init(plat::Window* window) {
    if (m_device) return true;
    // The device works for a window; without one there is nothing to hold it for.
    if (!window || !window->exists()) return false;
    m_window = window->handle();
    plat::AudioDevice& device = plat::audio();
    if (!plat::audioFailure().empty()) {
        // The process fell back to the silent device (the layer logged why); let it go, so
        // that a later Init tries the sound card again.
        plat::closeAudio();
        m_window = 0;
        return false;
    }
    m_device = &device;
    const std::vector<std::uint8_t> silence = SilentWave();
    m_primary = device.load("primary", silence, 1);
    if (!m_primary || !m_primary->play(0, 0, true)) {
        Release();
        return false;
    }
    return true;
}

void CSoundSystem::Release() {
    m_primary.reset();
    if (m_device) plat::closeAudio();
    m_device = nullptr;
    m_window = 0;
}
