// Sound files are read from the installation folder, which a user can change: the WAVE
// walk must stay inside the bytes whatever the chunk sizes say.
#include "platform/sys/sound.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    if (auto w = plat::parseWave(bytes)) {
        if (w->samples.data() < data || w->samples.data() + w->samples.size() > data + size) std::abort();
        volatile std::uint8_t sum = 0;
        for (std::uint8_t b : w->samples) sum = static_cast<std::uint8_t>(sum + b);
    }
    return 0;
}
