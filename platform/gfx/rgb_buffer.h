#pragma once
// Conversion between surfaces and 24-bit or 32-bit RGB pixel buffers, as
// decoders hand them over and as snapshots and presenters want them.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/surface.h"

namespace plat {

enum class ChannelOrder : std::uint8_t {
    Rgb,  // red byte first
    Bgr,  // blue byte first, as in bitmap files
};

// Describes a buffer of width x height pixels somewhere in memory.
struct RgbLayout {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;      // 3, or 4 (the fourth byte is not read; written as 255)
    ChannelOrder order = ChannelOrder::Rgb;
    std::ptrdiff_t stride = 0;  // bytes from one stored row to the next; 0 = packed
    bool bottomUp = false;      // the first stored row is the bottom one

    std::ptrdiff_t rowBytes() const { return stride != 0 ? stride : std::ptrdiff_t{width} * bytesPerPixel; }
    // Bytes the buffer must hold, or 0 when the layout is unusable (bad
    // depth, negative size, stride shorter than a row, size overflow).
    std::size_t requiredBytes() const;
};

// Packed rows of whole pixels, with rows rounded up to 4 bytes, as bitmap files store them.
constexpr std::ptrdiff_t alignedStride(int width, int bytesPerPixel) {
    return ((std::ptrdiff_t{width} * bytesPerPixel + 3) / 4) * 4;
}

// Reads the buffer into a new surface of the layout's size. False (and out
// untouched) when the layout is unusable or size is too small for it.
bool surfaceFromRgb(const std::uint8_t* data, std::size_t size, const RgbLayout& layout, Surface& out);

// Writes the surface into the buffer; the layout's size must be the surface's.
// False (and nothing written) when it is not, or size is too small.
bool surfaceToRgb(const Surface& s, std::uint8_t* data, std::size_t size, const RgbLayout& layout);

}  // namespace plat
