// The program's own run-length rows: runs that end early, pass a row's width or name an
// index beyond the palette are refused; decoding what is accepted stays inside the target.
// Input: width, height (one byte each), palette size (one byte), then the runs.
#include <cstdint>
#include <span>
#include <vector>

#include "common/rle_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int width = data[0] + 1;
    const int height = data[1] % 64 + 1;
    std::vector<plat::Pixel555> palette(static_cast<std::size_t>(data[2]) + 1);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<plat::Pixel555>(i * 97 & 0x7FFF);
    auto picture = CRunLengthPicture::Make(width, height, palette, std::span<const std::uint8_t>(data + 3, size - 3));
    if (!picture) return 0;
    plat::Surface target(50, 20, 0x7FFF);
    const int shift = static_cast<std::int8_t>(data[0]);
    picture->DecodeInto(target, shift, shift / 2, -width, height, shift / 3, 1, true);
    picture->DecodeInto(target, 0, 0, width, height, 0, 0, false);
    (void)picture->Decode();
    return 0;
}
