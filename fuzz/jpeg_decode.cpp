// Pictures shown through the imaging kit (card pictures, the end-of-game pictures) are
// files a user can replace: the kit's reader takes JPEG and bitmap files by their first
// bytes and must refuse damaged ones without reading past them or asking for huge buffers.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "common/dib.h"
#include "common/imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto picture = DecodePictureFile(std::span<const std::uint8_t>(data, size));
    if (!picture) return 0;
    // JPEG files have the kit's own limit, bitmap files the picture reader's.
    const std::int64_t most = size > 0 && data[0] == 0xFF ? kMaxKitPicturePixels : kMaxPicturePixels;
    if (picture->width() <= 0 || picture->height() <= 0 ||
        static_cast<std::int64_t>(picture->width()) * picture->height() > most)
        std::abort();
    return 0;
}
