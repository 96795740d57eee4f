/*
 * Converts between 15-bit surfaces and buffers with 8 bits a channel, walking the surface rows
 * from the top and working out where the buffer stores each one. Both directions compare the
 * buffer's size with requiredBytes before touching a pixel, and the loops rely on that check. The
 * low three bits of a channel are lost on the way: 200 is stored as 25 and comes back as 206.
 */
#include "platform/gfx/rgb_buffer.h"

#include <limits>
#include <utility>

namespace plat {

std::size_t RgbLayout::requiredBytes() const {
    if (bytesPerPixel != 3 && bytesPerPixel != 4) return 0;
    if (width <= 0 || height <= 0) return 0;
    const std::ptrdiff_t row = std::ptrdiff_t{width} * bytesPerPixel;
    const std::ptrdiff_t step = rowBytes();
    // This also turns down a negative stride, and leaves step above zero for the division below.
    if (step < row) return 0;
    // (height - 1) whole strides plus one row, checked against overflow.
    const auto ustep = static_cast<std::size_t>(step);
    if (static_cast<std::size_t>(height - 1) > (std::numeric_limits<std::size_t>::max() - static_cast<std::size_t>(row)) / ustep)
        return 0;
    // The last row needs no padding: 5 x 2 pixels of 3 bytes with a stride of 16 need 16 + 15 = 31
    // bytes.
    return static_cast<std::size_t>(height - 1) * ustep + static_cast<std::size_t>(row);
}

namespace {

template <class Byte>
Byte* storedRow(Byte* data, const RgbLayout& l, int y) {
    // In a bottom-up buffer of height 3, surface row 0 is stored row 2.
    const int stored = l.bottomUp ? l.height - 1 - y : y;
    return data + static_cast<std::size_t>(stored) * static_cast<std::size_t>(l.rowBytes());
}

}  // namespace

bool surfaceFromRgb(const std::uint8_t* data, std::size_t size, const RgbLayout& l, Surface& out) {
    const std::size_t need = l.requiredBytes();
    if (need == 0 || data == nullptr || size < need) return false;
    Surface s(l.width, l.height);
    const int bpp = l.bytesPerPixel;
    // Red and blue trade places between bytes 0 and 2; green is byte 1 in both orders.
    const int ri = l.order == ChannelOrder::Rgb ? 0 : 2;
    const int bi = 2 - ri;
    for (int y = 0; y < l.height; ++y) {
        const std::uint8_t* src = storedRow(data, l, y);
        Pixel555* dst = s.row(y);
        for (int x = 0; x < l.width; ++x, src += bpp) dst[x] = toPixel555(src[ri], src[1], src[bi]);
    }
    out = std::move(s);
    return true;
}

bool surfaceToRgb(const Surface& s, std::uint8_t* data, std::size_t size, const RgbLayout& l) {
    const std::size_t need = l.requiredBytes();
    if (need == 0 || data == nullptr || size < need) return false;
    if (l.width != s.width() || l.height != s.height()) return false;
    const int bpp = l.bytesPerPixel;
    const int ri = l.order == ChannelOrder::Rgb ? 0 : 2;
    const int bi = 2 - ri;
    for (int y = 0; y < l.height; ++y) {
        std::uint8_t* dst = storedRow(data, l, y);
        const Pixel555* src = s.row(y);
        for (int x = 0; x < l.width; ++x, dst += bpp) {
            const Pixel555 p = src[x];
            dst[ri] = static_cast<std::uint8_t>(red555(p));
            dst[1] = static_cast<std::uint8_t>(green555(p));
            dst[bi] = static_cast<std::uint8_t>(blue555(p));
            if (bpp == 4) dst[3] = 255;
        }
    }
    return true;
}

}  // namespace plat
