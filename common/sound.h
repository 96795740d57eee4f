#pragma once
// Sound effects: CSound loads one named WAVE sound of the installation with a small set of
// voices, so that the same effect can sound several times at once, and plays it on a
// voice that is not busy.
//
// Sounds play only once the program's sound device exists: the game program's duel window
// provides it (SetDeviceProvider); until then Load fails and the program stays silent.
// Every failure is silent: Load and Play give false and the program goes on.
#include <functional>
#include <memory>
#include <string>

namespace plat {
class AudioDevice;
class Sound;
}  // namespace plat

class CSound {
public:
    static constexpr unsigned kPlayLooping = 1;

    // Gives the process-wide sound device, making it (and whatever owns it) when needed;
    // null while there is none.
    using DeviceProvider = std::function<plat::AudioDevice*()>;
    static void SetDeviceProvider(DeviceProvider provider);

    CSound();
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Loads the sound resource of that name ("WAV_BELL") with max(count, 1) voices. The
    // module is the program itself (0). False without a device or when the sound cannot
    // be made.
    bool Load(const std::string& name, int count, const void* module = nullptr);
    void Free();
    // Plays on the current voice, or when it is busy on the next one (stopped and started
    // again from the beginning when it is busy too); a single busy voice plays nothing.
    // Looping play (kPlayLooping) needs a sound of exactly one voice. pan: hundredths of a
    // decibel, -10000 left only .. 10000 right only.
    bool Play(int pan, unsigned flags);

    bool IsLoaded() const { return m_set != nullptr; }
    int GetBufferCount() const;

private:
    struct SoundSet;

    plat::AudioDevice* m_device = nullptr;
    std::unique_ptr<SoundSet> m_set;
};
