#pragma once
// Fonts: a face chosen by name, pixel height, weight and slant, rendered
// anti-aliased with FreeType onto 5-5-5 surfaces. A Font is a cheap handle;
// every Font with the same resolved face and size shares one cached instance,
// so a face file is opened once however many windows ask for it.
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

namespace plat {

namespace detail {
class FontInstance;
}

// Line metrics in whole pixels. height = ascent + descent is the distance
// from one line of text to the next.
struct FontMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int avgCharWidth = 0;
    int maxCharWidth = 0;
    int underlineOffset = 0;     // below the baseline
    int underlineThickness = 1;
};

class Font {
public:
    static constexpr int kNormal = 400;
    static constexpr int kBold = 700;
    static constexpr const char* kDefaultFace = "Arial";

    // The default font: the default face, 16 pixels, normal weight.
    Font();
    // A positive height is the cell height (ascent + descent) in pixels; a
    // negative height is the em size. 0 picks the default height. Weights of
    // 600 and more are bold. "Arial" is served by Liberation Sans, which has
    // the same metrics; a face that is not installed falls back to it.
    Font(std::string_view face, int height, int weight = kNormal, bool italic = false);

    const std::string& face() const { return face_; }  // the face asked for
    int requestedHeight() const { return height_; }
    int weight() const { return weight_; }
    bool italic() const { return italic_; }
    const std::string& family() const;  // the installed family serving it
    const std::string& file() const;
    const FontMetrics& metrics() const;

    // Horizontal advance in pixels. Control characters have none, except tab,
    // which advances like a blank.
    int advance(char32_t c) const;
    int width(std::u32string_view text) const;

    // Draws one line of text with its cell's top-left corner at topLeft, in
    // colour, clipped to clip (surface coordinates). Returns the pen's x after
    // the last character.
    int draw(Surface& target, const Rect& clip, Point topLeft, std::u32string_view text, ColorRef color) const;

    // True when both handles use the same cached instance.
    bool sameInstance(const Font& o) const { return inst_ == o.inst_; }

private:
    std::shared_ptr<detail::FontInstance> inst_;
    std::string face_;
    int height_ = 0;
    int weight_ = kNormal;
    bool italic_ = false;
};

// The font of a device context that has none selected.
const Font& defaultFont();

}  // namespace plat
