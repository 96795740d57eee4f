#pragma once
// A device context: draws into a Surface through an origin and a clip.
//
// Logical (0, 0) lands at origin() in the target; every operation is clipped
// to clip() (target coordinates) and, for blits, to the source's bounds.
// Colours are ColorRef values; they are stored as 5-5-5 pixels, and every
// raster operation works on the 15 colour bits only (bit 15 stays clear).
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

namespace plat {

class Font;

// How a blit combines source (S), destination (D) and brush (P).
enum class Rop : std::uint8_t {
    SrcCopy,      // S
    SrcPaint,     // S | D
    SrcAnd,       // S & D
    SrcInvert,    // S ^ D
    SrcErase,     // S & ~D
    NotSrcCopy,   // ~S
    NotSrcErase,  // ~(S | D)
    MergeCopy,    // P & S
    MergePaint,   // ~S | D
    PatCopy,      // P
    PatPaint,     // P | ~S | D
    PatInvert,    // P ^ D
    DstInvert,    // ~D
    Blackness,    // 0
    Whiteness,    // all colour bits set
};

// True when the operation reads the source; the others only need a destination.
constexpr bool ropUsesSource(Rop r) {
    switch (r) {
        case Rop::PatCopy:
        case Rop::PatInvert:
        case Rop::DstInvert:
        case Rop::Blackness:
        case Rop::Whiteness: return false;
        default: return true;
    }
}
constexpr bool ropUsesBrush(Rop r) {
    return r == Rop::MergeCopy || r == Rop::PatCopy || r == Rop::PatPaint || r == Rop::PatInvert;
}

enum class BkMode : std::uint8_t { Transparent, Opaque };

// Returned by Dc::pixel for a point outside the clip.
constexpr ColorRef kInvalidColor = 0xFFFFFFFFu;

class Dc {
public:
    explicit Dc(Surface& target);
    // clip is in target coordinates and is cut to the target's bounds.
    Dc(Surface& target, Point origin, Rect clip);

    Surface& target() const { return *target_; }
    Point origin() const { return origin_; }
    // The effective clip in target coordinates (base clip and any narrowing).
    Rect clip() const { return state_.clip; }
    // The effective clip in logical coordinates.
    Rect clipBox() const { return state_.clip.offset(-origin_.x, -origin_.y); }
    // Target rectangle of a logical one.
    Rect toTarget(const Rect& logical) const { return logical.offset(origin_.x, origin_.y); }

    // Narrows the clip to a logical rectangle; undone by restore().
    void intersectClip(const Rect& logical);
    // Saves and restores the clip, colours, modes, font, pen, brush and the
    // current position. restore() without a matching save() does nothing.
    void save();
    void restore();

    // Text state.
    ColorRef textColor() const { return state_.textColor; }
    ColorRef setTextColor(ColorRef c) { return exchange(state_.textColor, c); }
    ColorRef bkColor() const { return state_.bkColor; }
    ColorRef setBkColor(ColorRef c) { return exchange(state_.bkColor, c); }
    BkMode bkMode() const { return state_.bkMode; }
    BkMode setBkMode(BkMode m) { return exchange(state_.bkMode, m); }
    const Font* font() const { return state_.font; }
    const Font* setFont(const Font* f) { return exchange(state_.font, f); }

    // Pen (one pixel wide) for lines and rectangle outlines; no value = no pen.
    std::optional<ColorRef> pen() const { return state_.pen; }
    std::optional<ColorRef> setPen(std::optional<ColorRef> c) { return exchange(state_.pen, c); }
    // Solid brush for PatCopy and friends and for rectangle insides; no value = hollow.
    std::optional<ColorRef> brush() const { return state_.brush; }
    std::optional<ColorRef> setBrush(std::optional<ColorRef> c) { return exchange(state_.brush, c); }

    // Blits w x h from a source at (sx, sy) to (x, y). A source Dc is read
    // through its origin (its clip does not limit reading); a Surface directly.
    // Negative sizes draw nothing.
    void blit(int x, int y, int w, int h, const Dc& src, int sx, int sy, Rop rop = Rop::SrcCopy);
    void blit(int x, int y, int w, int h, const Surface& src, int sx, int sy, Rop rop = Rop::SrcCopy);
    // Whole source at (x, y).
    void blit(int x, int y, const Surface& src, Rop rop = Rop::SrcCopy) {
        blit(x, y, src.width(), src.height(), src, 0, 0, rop);
    }
    // Scales the source rectangle onto the destination rectangle, nearest pixel.
    void stretchBlit(const Rect& dst, const Dc& src, const Rect& srcRect, Rop rop = Rop::SrcCopy);
    void stretchBlit(const Rect& dst, const Surface& src, const Rect& srcRect, Rop rop = Rop::SrcCopy);
    // Copies source pixels whose colour differs from key; stretches like stretchBlit.
    void transparentBlit(const Rect& dst, const Dc& src, const Rect& srcRect, ColorRef key);
    void transparentBlit(const Rect& dst, const Surface& src, const Rect& srcRect, ColorRef key);
    void transparentBlit(int x, int y, const Surface& src, ColorRef key) {
        transparentBlit(Rect::fromXywh(x, y, src.width(), src.height()), src, src.bounds(), key);
    }
    // Applies an operation that needs no source (PatCopy with the brush,
    // DstInvert, Blackness, ...); operations that need a source do nothing.
    void patBlt(const Rect& r, Rop rop);

    void fillRect(const Rect& r, ColorRef c);
    // One-pixel border just inside r.
    void frameRect(const Rect& r, ColorRef c);
    // Outline with the pen and inside with the brush.
    void rectangle(const Rect& r);

    // Lines with a one-pixel pen; like the platform's, the end point is not drawn.
    void moveTo(Point p) { state_.pos = p; }
    Point currentPosition() const { return state_.pos; }
    void lineTo(Point p);  // with the pen; the position moves to p either way
    void line(Point from, Point to, ColorRef c);

    ColorRef pixel(int x, int y) const;
    void setPixel(int x, int y, ColorRef c);

private:
    struct State {
        Rect clip;
        ColorRef textColor = rgb(0, 0, 0);
        ColorRef bkColor = rgb(255, 255, 255);
        BkMode bkMode = BkMode::Opaque;
        const Font* font = nullptr;
        std::optional<ColorRef> pen = rgb(0, 0, 0);
        std::optional<ColorRef> brush = rgb(255, 255, 255);
        Point pos;
    };
    template <class T>
    static T exchange(T& slot, T v) {
        T old = slot;
        slot = v;
        return old;
    }
    // at.left/at.top is the logical destination corner; w x h from (sx, sy) + srcOrigin.
    // With a key the copy skips key pixels and rop is not used.
    void blitFrom(const Rect& at, const Surface& src, Point srcOrigin, int sx, int sy, Rop rop, int w, int h,
                  const Pixel555* key);
    // srcRect is read at srcOrigin + srcRect in src; key, when given, makes it a colour-keyed copy.
    void stretchFrom(const Rect& dst, const Surface& src, Point srcOrigin, const Rect& srcRect, Rop rop,
                     const Pixel555* key);
    // r in target coordinates, already clipped.
    void patRows(const Rect& r, Rop rop);

    Surface* target_;
    Point origin_;
    State state_;
    std::vector<State> saved_;
};

}  // namespace plat
