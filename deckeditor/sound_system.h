#pragma once
// CSoundSystem: the deck editor's hold on the process's sound device, owned by the main
// window. The editor plays no sounds of its own; it opens the device for its window and
// keeps one silent voice looping on it, so the mixer keeps running for as long as the
// window lives. Destroying the holder (or Release) closes the device.
#include <cstdint>
#include <memory>

#include "platform/core/message.h"

namespace plat {
class AudioDevice;
class Sound;
class Window;
}  // namespace plat

class CSoundSystem {
public:
    CSoundSystem();
    ~CSoundSystem();
    CSoundSystem(const CSoundSystem&) = delete;
    CSoundSystem& operator=(const CSoundSystem&) = delete;

    // True at once when the device is already open. Otherwise opens the process's device
    // for `window` and starts the looping voice; false (everything let go again) when the
    // window does not exist, no sound device opens, or the voice cannot play.
    bool Init(plat::Window* window);
    void Release();

    bool HasDevice() const { return m_device != nullptr; }
    plat::AudioDevice* GetDevice() const { return m_device; }
    // The window the device was opened for, while it exists; else null.
    plat::Window* GetWindow() const;
    const plat::Sound* GetPrimary() const { return m_primary.get(); }

private:
    plat::AudioDevice* m_device = nullptr;
    plat::WindowHandle m_window = 0;
    std::unique_ptr<plat::Sound> m_primary;
};
