// The screens' bitmap files as read from disk: any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/shell/screen_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto picture = DecodeBitmapFile(std::span(data, size));
    if (picture) {
        // Both sides must lie from 1 to kMaxScreenPictureSide, and this is settled before the walk
        // that uses them as loop bounds.
        if (picture->width() <= 0 || picture->height() <= 0 || picture->width() > kMaxScreenPictureSide ||
            picture->height() > kMaxScreenPictureSide)
            __builtin_trap();
        // Bit 15 has no place in a 5-5-5 pixel, so it must be clear everywhere.
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x)
                if (picture->at(x, y) & 0x8000) __builtin_trap();
    }
    return 0;
}
