// PNG decoding of untrusted bytes: must fail cleanly or give a surface within the size limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/gfx/png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::Surface out;
    if (plat::decodePng(std::span<const std::uint8_t>(data, size), out)) {
        if (out.empty() || out.width() > plat::kMaxPngSide || out.height() > plat::kMaxPngSide) std::abort();
    }
    return 0;
}
