#pragma once
// A picture in memory: 16-bit pixels, 5 bits each of red, green and blue
// (bit 15 unused), rows stored top-down. This is the format of every picture
// file the programs load and of every window's frame.
#include <cstdint>
#include <vector>

#include "platform/gfx/geometry.h"

namespace plat {

using Pixel555 = std::uint16_t;

constexpr Pixel555 toPixel555(int r, int g, int b) {
    return static_cast<Pixel555>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | ((b & 0xF8) >> 3));
}
constexpr Pixel555 toPixel555(ColorRef c) { return toPixel555(redOf(c), greenOf(c), blueOf(c)); }
// Expands 5 bits to 8 by repeating the high bits, so white stays 255.
constexpr int red555(Pixel555 p) { return (((p >> 10) & 31) << 3) | (((p >> 10) & 31) >> 2); }
constexpr int green555(Pixel555 p) { return (((p >> 5) & 31) << 3) | (((p >> 5) & 31) >> 2); }
constexpr int blue555(Pixel555 p) { return ((p & 31) << 3) | ((p & 31) >> 2); }
constexpr ColorRef toColorRef(Pixel555 p) { return rgb(red555(p), green555(p), blue555(p)); }

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, Pixel555 fill = 0)
        : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0),
          pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {width_, height_}; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    bool empty() const { return pixels_.empty(); }

    Pixel555* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    const Pixel555* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    Pixel555* data() { return pixels_.data(); }
    const Pixel555* data() const { return pixels_.data(); }

    // Unchecked access; callers clip first.
    Pixel555 at(int x, int y) const { return row(y)[x]; }
    void set(int x, int y, Pixel555 p) { row(y)[x] = p; }

    void fill(Pixel555 p) { pixels_.assign(pixels_.size(), p); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel555> pixels_;
};

}  // namespace plat
