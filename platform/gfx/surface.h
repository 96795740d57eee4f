#pragma once
// A picture in memory: 16-bit pixels, 5 bits each of red, green and blue
// (bit 15 unused), rows stored top-down. This is the format of every picture
// file the programs load and of every window's frame.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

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

// The pixels are cleared and copied with memset and memcpy rather than element by element:
// a picture is made or cleared many times a frame, and an element loop is slow wherever the
// compiler does not vectorise it (instrumented builds above all).
class Surface {
public:
    Surface() = default;
    Surface(int width, int height, Pixel555 fill = 0)
        : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0),
          pixels_(count() ? std::make_unique_for_overwrite<Pixel555[]>(count()) : nullptr) {
        this->fill(fill);
    }
    Surface(const Surface& other)
        : width_(other.width_), height_(other.height_),
          pixels_(count() ? std::make_unique_for_overwrite<Pixel555[]>(count()) : nullptr) {
        if (pixels_) std::memcpy(pixels_.get(), other.pixels_.get(), count() * sizeof(Pixel555));
    }
    Surface(Surface&& other) noexcept
        : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
          pixels_(std::move(other.pixels_)) {}
    Surface& operator=(const Surface& other) {
        if (this != &other) *this = Surface(other);
        return *this;
    }
    Surface& operator=(Surface&& other) noexcept {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        pixels_ = std::move(other.pixels_);
        return *this;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {width_, height_}; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    bool empty() const { return count() == 0; }

    Pixel555* row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    const Pixel555* row(int y) const { return pixels_.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    Pixel555* data() { return pixels_.get(); }
    const Pixel555* data() const { return pixels_.get(); }

    // Unchecked access; callers clip first.
    Pixel555 at(int x, int y) const { return row(y)[x]; }
    void set(int x, int y, Pixel555 p) { row(y)[x] = p; }

    void fill(Pixel555 p) {
        if (empty()) return;
        if ((p & 0xFF) == (p >> 8))
            std::memset(pixels_.get(), p & 0xFF, count() * sizeof(Pixel555));
        else
            std::fill_n(pixels_.get(), count(), p);
    }

private:
    std::size_t count() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<Pixel555[]> pixels_;
};

}  // namespace plat
