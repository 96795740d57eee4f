/*
 * Draws fills, lines and raster-operation copies onto a 15-bit Surface through a movable origin
 * and a clip. Each drawing call adds the origin to its logical coordinates in 64 bits, cuts the
 * result to the clip in the saved and restored state, and only then touches pixel rows. Copies
 * funnel into blitFrom when sizes match and into stretchFrom when they differ; both end in
 * combine, or in keyedRows when a transparent colour is given. The constructors cut the clip to
 * the surface and intersectClip only shrinks it, which is what lets the row code index pixels
 * without bounds checks of its own.
 */
#include "platform/gfx/dc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/pixel_rows.h"

namespace plat {

namespace {

// The low 15 bits of a pixel. combineRows masks its results with this, so the complementing
// operations never leave the top bit set.
constexpr Pixel555 kColourBits = 0x7FFF;

// Rectangle arithmetic in 64 bits so that huge logical rectangles near the
// int limits clip instead of overflowing.
struct Span64 {
    std::int64_t left, top, right, bottom;
};

// Narrowing to int is sound because a non-empty result lies within clip, whose edges are ints.
// Anything empty or inverted comes back as the zero Rect, so callers need only test empty().
Rect clampToClip(const Span64& r, const Rect& clip) {
    const std::int64_t l = std::max<std::int64_t>(r.left, clip.left);
    const std::int64_t t = std::max<std::int64_t>(r.top, clip.top);
    const std::int64_t rr = std::min<std::int64_t>(r.right, clip.right);
    const std::int64_t b = std::min<std::int64_t>(r.bottom, clip.bottom);
    if (rr <= l || b <= t) return {};
    return {static_cast<int>(l), static_cast<int>(t), static_cast<int>(rr), static_cast<int>(b)};
}

// Moves a logical rectangle into surface coordinates. The sums are widened first: a right edge of
// 2147483647 with an origin of 10 would overflow an int.
Span64 offset64(const Rect& r, Point o) {
    return {std::int64_t{r.left} + o.x, std::int64_t{r.top} + o.y, std::int64_t{r.right} + o.x,
            std::int64_t{r.bottom} + o.y};
}

// Runs op(source, destination, brush) over h rows of w pixels, on vectors and
// then on the last few pixels of each row. The switch on the operation stays
// outside, so the loops hold no branch and no call.
template <class Op>
void combineRows(Pixel555* d, std::ptrdiff_t dStride, const Pixel555* s, std::ptrdiff_t sStride, int w, int h,
                 Pixel555 pat, Op op) {
    const PixelVec patVec = splatPixel(pat);
    for (int y = 0; y < h; ++y, d += dStride, s += sStride) {
        int i = 0;
        for (; i + kPixelLanes <= w; i += kPixelLanes)
            storePixels(d + i, op(loadPixels(s + i), loadPixels(d + i), patVec) & kColourBits);
        // Operands are widened to unsigned so the same generic op serves vectors and single
        // pixels. A complement then sets bits above the colour, which the mask removes before the
        // value is narrowed.
        for (; i < w; ++i) d[i] = static_cast<Pixel555>(op(unsigned{s[i]}, unsigned{d[i]}, unsigned{pat}) & kColourBits);
    }
}

void combine(Rop rop, Pixel555 pat, Pixel555* d, std::ptrdiff_t dStride, const Pixel555* s, std::ptrdiff_t sStride,
             int w, int h) {
    // Passing d as the source means the operation ignores s, so sStride may not describe that
    // pointer; the destination's stride is used instead to keep both in step.
    auto run = [&](const Pixel555* from, auto op) {
        combineRows(d, dStride, from, from == d ? dStride : sStride, w, h, pat, op);
    };
    switch (rop) {
        case Rop::SrcCopy: run(s, [](auto s, auto, auto) { return s; }); break;
        case Rop::SrcPaint: run(s, [](auto s, auto d, auto) { return s | d; }); break;
        case Rop::SrcAnd: run(s, [](auto s, auto d, auto) { return s & d; }); break;
        case Rop::SrcInvert: run(s, [](auto s, auto d, auto) { return s ^ d; }); break;
        case Rop::SrcErase: run(s, [](auto s, auto d, auto) { return s & ~d; }); break;
        case Rop::NotSrcCopy: run(s, [](auto s, auto, auto) { return ~s; }); break;
        case Rop::NotSrcErase: run(s, [](auto s, auto d, auto) { return ~(s | d); }); break;
        case Rop::MergeCopy: run(s, [](auto s, auto, auto p) { return p & s; }); break;
        // With s = 0x7C00 and d = 0x001F, ~s masked to the colour bits is 0x03FF, and or-ing in d
        // leaves 0x03FF.
        case Rop::MergePaint: run(s, [](auto s, auto d, auto) { return ~s | d; }); break;
        case Rop::PatPaint: run(s, [](auto s, auto d, auto p) { return p | ~s | d; }); break;
        // Operations without a source read the destination in its place (same stride).
        case Rop::PatCopy: run(d, [](auto, auto, auto p) { return p; }); break;
        case Rop::PatInvert: run(d, [](auto, auto d, auto p) { return p ^ d; }); break;
        case Rop::DstInvert: run(d, [](auto, auto d, auto) { return ~d; }); break;
        // Written as d & 0 rather than a plain 0 so that the result keeps the operand's type,
        // vector or scalar. Whiteness uses d for the same reason.
        case Rop::Blackness: run(d, [](auto, auto d, auto) { return d & 0; }); break;
        case Rop::Whiteness: run(d, [](auto, auto d, auto) { return d | kColourBits; }); break;
    }
}

// Copies source pixels unless they equal key (compared on the colour bits).
void keyedRows(Pixel555* d, std::ptrdiff_t dStride, const Pixel555* s, std::ptrdiff_t sStride, int w, int h,
               Pixel555 key) {
    for (int y = 0; y < h; ++y, d += dStride, s += sStride) keyedCopyRow(d, s, w, key, kColourBits);
}

// Compares object identity: two distinct Surface objects are taken to have separate pixels.
bool overlaps(const Surface& a, const Surface& b) { return &a == &b; }

}  // namespace

// Keeps a pointer to the target, so the surface must outlive the Dc.
Dc::Dc(Surface& target) : target_(&target) { state_.clip = target.bounds(); }

// Here clip is in surface coordinates and is not moved by origin, unlike the rectangle given to
// intersectClip.
Dc::Dc(Surface& target, Point origin, Rect clip) : target_(&target), origin_(origin) {
    state_.clip = clip.intersect(target.bounds());
}

// Can only narrow the clip. Once it is empty it stays empty until restore() brings back an earlier
// state.
void Dc::intersectClip(const Rect& logical) { state_.clip = clampToClip(offset64(logical, origin_), state_.clip); }

// Pushes the clip, pen, brush and current position together. The origin is held outside state_ and
// is not part of what is saved.
void Dc::save() { saved_.push_back(state_); }

// A restore without a matching save leaves the state as it is.
void Dc::restore() {
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

// Only the source Dc's surface and origin are used; its clip does not limit what is read. The Rect
// carries just the corner, with the size passed separately, so x + w is never computed in int.
void Dc::blit(int x, int y, int w, int h, const Dc& src, int sx, int sy, Rop rop) {
    blitFrom(Rect{x, y, 0, 0}, *src.target_, src.origin_, sx, sy, rop, w, h, nullptr);
}

void Dc::blit(int x, int y, int w, int h, const Surface& src, int sx, int sy, Rop rop) {
    blitFrom(Rect{x, y, 0, 0}, src, Point{}, sx, sy, rop, w, h, nullptr);
}

// Common path for unscaled copies. Destination pixels whose source would lie outside src are left
// untouched, and a zero or negative size draws nothing. A non-null key turns the operation into a
// plain copy that skips pixels of that colour.
void Dc::blitFrom(const Rect& at, const Surface& src, Point srcOrigin, int sx, int sy, Rop rop, int w, int h,
                  const Pixel555* key) {
    if (w <= 0 || h <= 0) return;
    if (key) rop = Rop::SrcCopy;
    const Span64 dst{std::int64_t{at.left} + origin_.x, std::int64_t{at.top} + origin_.y,
                     std::int64_t{at.left} + origin_.x + w, std::int64_t{at.top} + origin_.y + h};
    // Operations without a source fill the whole clipped destination, so this comes before the cut
    // to the source's bounds.
    if (!ropUsesSource(rop)) {
        const Rect r = clampToClip(dst, state_.clip);
        if (!r.empty()) patRows(r, rop);
        return;
    }
    // Source rectangle in source-surface coordinates, moved onto the destination.
    const std::int64_t srcLeft = std::int64_t{sx} + srcOrigin.x;
    const std::int64_t srcTop = std::int64_t{sy} + srcOrigin.y;
    // A source pixel at column p lands on column p + dx. Copying 8 columns from sx = -3 to x = 10,
    // with zero origins and a source 20 wide, gives dx = 13: the source covers 13 to 33, the
    // destination 10 to 18, and columns 13 to 17 are drawn from source column 0 on.
    const std::int64_t dx = dst.left - srcLeft;
    const std::int64_t dy = dst.top - srcTop;
    const Span64 srcOnDst{dx, dy, dx + src.width(), dy + src.height()};  // source bounds on the destination
    Span64 both{std::max(dst.left, srcOnDst.left), std::max(dst.top, srcOnDst.top),
                std::min(dst.right, srcOnDst.right), std::min(dst.bottom, srcOnDst.bottom)};
    const Rect r = clampToClip(both, state_.clip);
    if (r.empty()) return;
    // Maps the clipped corner back into the source. Since r was cut to the source's bounds, these
    // are valid indices and fit an int.
    const int s0x = static_cast<int>(r.left - dx);
    const int s0y = static_cast<int>(r.top - dy);

    const Pixel555 pat = toPixel555(state_.brush.value_or(0));
    if (ropUsesBrush(rop) && !state_.brush) return;  // hollow brush paints nothing
    Surface& t = *target_;
    if (overlaps(src, t)) {
        // Same surface: read from a copy so overlapping rows are not read after being written.
        Surface tmp(r.width(), r.height());
        // The copy holds just the clipped area, so its rows start at 0 and the source offsets are
        // no longer needed below.
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(tmp.row(y), src.row(s0y + y) + s0x, sizeof(Pixel555) * static_cast<std::size_t>(r.width()));
        if (key)
            keyedRows(t.row(r.top) + r.left, t.width(), tmp.data(), tmp.width(), r.width(), r.height(), *key);
        else
            combine(rop, pat, t.row(r.top) + r.left, t.width(), tmp.data(), tmp.width(), r.width(), r.height());
        return;
    }
    if (key)
        keyedRows(t.row(r.top) + r.left, t.width(), src.row(s0y) + s0x, src.width(), r.width(), r.height(), *key);
    else
        combine(rop, pat, t.row(r.top) + r.left, t.width(), src.row(s0y) + s0x, src.width(), r.width(), r.height());
}

// Expects a non-empty r in surface coordinates, already cut to the clip, and an operation without
// a source. The destination pointer is passed as the source too, which satisfies combine without a
// second surface.
void Dc::patRows(const Rect& r, Rop rop) {
    if (ropUsesBrush(rop) && !state_.brush) return;
    const Pixel555 pat = toPixel555(state_.brush.value_or(0));
    Surface& t = *target_;
    Pixel555* d = t.row(r.top) + r.left;
    combine(rop, pat, d, t.width(), d, t.width(), r.width(), r.height());
}

// An operation that needs a source is ignored, as there is none to read here.
void Dc::patBlt(const Rect& r, Rop rop) {
    if (ropUsesSource(rop)) return;
    const Rect c = clampToClip(offset64(r, origin_), state_.clip);
    if (!c.empty()) patRows(c, rop);
}

void Dc::stretchBlit(const Rect& dst, const Dc& src, const Rect& srcRect, Rop rop) {
    stretchFrom(dst, *src.target_, src.origin_, srcRect, rop, nullptr);
}

void Dc::stretchBlit(const Rect& dst, const Surface& src, const Rect& srcRect, Rop rop) {
    stretchFrom(dst, src, Point{}, srcRect, rop, nullptr);
}

// The key is converted to the surface's pixel format first, so colours that become the same 15-bit
// pixel count as the same key.
void Dc::transparentBlit(const Rect& dst, const Dc& src, const Rect& srcRect, ColorRef key) {
    const Pixel555 k = toPixel555(key);
    stretchFrom(dst, *src.target_, src.origin_, srcRect, Rop::SrcCopy, &k);
}

void Dc::transparentBlit(const Rect& dst, const Surface& src, const Rect& srcRect, ColorRef key) {
    const Pixel555 k = toPixel555(key);
    stretchFrom(dst, src, Point{}, srcRect, Rop::SrcCopy, &k);
}

// Scales by picking the nearest source pixel, without blending. An empty rectangle on either side
// draws nothing.
void Dc::stretchFrom(const Rect& dst, const Surface& src, Point srcOrigin, const Rect& srcRect, Rop rop,
                     const Pixel555* key) {
    if (dst.empty() || srcRect.empty()) return;
    if (!key && !ropUsesSource(rop)) {
        patBlt(dst, rop);
        return;
    }
    const std::int64_t dw = std::int64_t{dst.right} - dst.left;
    const std::int64_t dh = std::int64_t{dst.bottom} - dst.top;
    const std::int64_t sw = std::int64_t{srcRect.right} - srcRect.left;
    const std::int64_t sh = std::int64_t{srcRect.bottom} - srcRect.top;
    // Equal sizes need no mapping and take the faster row copy. The INT32_MAX tests matter because
    // blitFrom takes int sizes, while a rectangle across the whole int range is wider than that.
    if (dw == sw && dh == sh && dw <= INT32_MAX && dh <= INT32_MAX) {
        blitFrom(Rect{dst.left, dst.top, 0, 0}, src, srcOrigin, srcRect.left, srcRect.top, rop, dst.width(),
                 dst.height(), key);
        return;
    }
    const Span64 d64 = offset64(dst, origin_);
    const Rect c = clampToClip(d64, state_.clip);
    if (c.empty()) return;
    if (ropUsesBrush(rop) && !state_.brush) return;

    // Nearest source pixel of each destination column and row (pixel centres).
    auto srcCoord = [](std::int64_t i, std::int64_t dLen, std::int64_t sStart, std::int64_t sLen) {
        // 128 bits: both lengths may span the whole int range.
        return sStart + static_cast<std::int64_t>((2 * static_cast<__int128>(i) + 1) * sLen / (2 * dLen));
    };
    // Source column for each clipped destination column, worked out once and reused for every row.
    std::vector<int> xs;
    xs.reserve(static_cast<std::size_t>(c.width()));
    int firstCol = -1;
    int lastCol = -1;
    for (int tx = c.left; tx < c.right; ++tx) {
        // Counts from the unclipped left edge, so a partial repaint picks the same source pixels
        // as a full one. Stretching 2 columns to 4 gives source columns 0, 0, 1, 1; shrinking 4 to
        // 2 gives 1 and 3.
        const std::int64_t s = srcCoord(tx - d64.left, dw, std::int64_t{srcRect.left} + srcOrigin.x, sw);
        const bool inside = s >= 0 && s < src.width();
        if (inside) {
            if (firstCol < 0) firstCol = tx;
            lastCol = tx;
        }
        // The 0 for an outside column only keeps the index aligned with tx; such columns fall
        // outside firstCol to lastCol and are never looked up.
        xs.push_back(inside ? static_cast<int>(s) : 0);
    }
    if (firstCol < 0) return;  // the mapping is monotonic, so valid columns are one run
    const int off = firstCol - c.left;
    const int w = lastCol - firstCol + 1;

    // Reading and writing one surface: take the source from a copy.
    Surface copy;
    const Surface* from = &src;
    if (overlaps(src, *target_)) {
        // The whole surface is copied, since scaled rows may come from anywhere in it. This waits
        // until after the early returns, so a call that draws nothing does not pay for it.
        copy = src;
        from = &copy;
    }
    const Pixel555 pat = toPixel555(state_.brush.value_or(0));
    std::vector<Pixel555> line(static_cast<std::size_t>(w));
    Surface& t = *target_;
    for (int ty = c.top; ty < c.bottom; ++ty) {
        const std::int64_t sy = srcCoord(ty - d64.top, dh, std::int64_t{srcRect.top} + srcOrigin.y, sh);
        // Rows that map outside the source leave the destination as it was, just as outside
        // columns do.
        if (sy < 0 || sy >= from->height()) continue;
        const Pixel555* srow = from->row(static_cast<int>(sy));
        // Gathers the scattered source pixels into one contiguous row, which the row routines
        // need. With a height of 1 the strides are never used to reach another row, hence the
        // zeros below.
        for (int i = 0; i < w; ++i) line[static_cast<std::size_t>(i)] = srow[xs[static_cast<std::size_t>(off + i)]];
        Pixel555* d = t.row(ty) + firstCol;
        if (key)
            keyedRows(d, 0, line.data(), 0, w, 1, *key);
        else
            combine(rop, pat, d, 0, line.data(), 0, w, 1);
    }
}

void Dc::fillRect(const Rect& r, ColorRef c) {
    const Rect t = clampToClip(offset64(r, origin_), state_.clip);
    if (t.empty()) return;
    const Pixel555 p = toPixel555(c);
    for (int y = t.top; y < t.bottom; ++y) std::fill_n(target_->row(y) + t.left, t.width(), p);
}

// A one-pixel outline inside r. The sides skip the corner rows; for a rectangle one pixel high
// they turn inverted and fillRect drops them.
void Dc::frameRect(const Rect& r, ColorRef c) {
    if (r.empty()) return;
    fillRect({r.left, r.top, r.right, r.top + 1}, c);
    fillRect({r.left, r.bottom - 1, r.right, r.bottom}, c);
    fillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1}, c);
    fillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1}, c);
}

// The pen outlines and the brush fills what lies inside the outline; without a pen the brush
// covers all of r. With neither, nothing is drawn.
void Dc::rectangle(const Rect& r) {
    if (r.empty()) return;
    if (state_.pen) {
        frameRect(r, *state_.pen);
        if (state_.brush) fillRect(r.inflate(-1, -1), *state_.brush);
    } else if (state_.brush) {
        fillRect(r, *state_.brush);
    }
}

// Steps one pixel at a time along the longer axis and derives the other coordinate from the step
// number. The end point is not drawn, so a line from a point to itself draws nothing.
void Dc::line(Point from, Point to, ColorRef c) {
    const Pixel555 p = toPixel555(c);
    const std::int64_t x0 = std::int64_t{from.x} + origin_.x;
    const std::int64_t y0 = std::int64_t{from.y} + origin_.y;
    const std::int64_t ddx = std::int64_t{to.x} - from.x;
    const std::int64_t ddy = std::int64_t{to.y} - from.y;
    const bool xMajor = std::llabs(ddx) >= std::llabs(ddy);
    const std::int64_t n = xMajor ? std::llabs(ddx) : std::llabs(ddy);  // points drawn; the end is left out
    if (n == 0) return;
    const std::int64_t minor = xMajor ? ddy : ddx;
    const int majorStep = (xMajor ? ddx : ddy) < 0 ? -1 : 1;
    const std::int64_t majorStart = xMajor ? x0 : y0;
    const std::int64_t minorStart = xMajor ? y0 : x0;
    const Rect& clip = state_.clip;
    const std::int64_t lo = xMajor ? clip.left : clip.top;
    const std::int64_t hi = xMajor ? clip.right : clip.bottom;  // exclusive
    // Only the steps whose major coordinate lies inside the clip are walked,
    // so a line across the whole int range costs no more than a short one.
    std::int64_t first = 0;
    std::int64_t last = n - 1;
    // Going from x = -5 to 10 with a clip of 0 to 8, n is 15 and steps 5 to 12 remain, which are
    // columns 0 to 7. A line that misses the clip on this axis gets first > last and the loop does
    // not run.
    if (majorStep > 0) {
        first = std::max(first, lo - majorStart);
        last = std::min(last, hi - 1 - majorStart);
    } else {
        first = std::max(first, majorStart - (hi - 1));
        last = std::min(last, majorStart - lo);
    }
    // The sign is taken off and put back after rounding, so a line going up mirrors one going
    // down. The product with i can pass 64 bits when both spans are near the full int range.
    const __int128 absMinor = minor < 0 ? -static_cast<__int128>(minor) : static_cast<__int128>(minor);
    for (std::int64_t i = first; i <= last; ++i) {
        // Minor coordinate rounded to the nearest pixel, halves toward the start.
        const auto delta = static_cast<std::int64_t>((2 * static_cast<__int128>(i) * absMinor + n - 1) / (2 * n));
        // Computing delta from i instead of accumulating it lets the walk start at any step
        // without shifting pixels. For n = 4 and a minor span of 3, steps 0 to 3 give 0, 1, 1, 2,
        // the 1.5 at step 2 going down.
        const std::int64_t mj = majorStart + i * majorStep;
        const std::int64_t mn = minorStart + (minor < 0 ? -delta : delta);
        const std::int64_t tx = xMajor ? mj : mn;
        const std::int64_t ty = xMajor ? mn : mj;
        // The step range bounds only the major axis, so the minor coordinate still has to be
        // tested for each pixel.
        if (tx >= clip.left && tx < clip.right && ty >= clip.top && ty < clip.bottom)
            target_->set(static_cast<int>(tx), static_cast<int>(ty), p);
    }
}

// The position moves even without a pen. As line() leaves out its end, a joint between two calls
// is drawn by the segment that starts there, and the last point of a chain stays undrawn.
void Dc::lineTo(Point p) {
    if (state_.pen) line(state_.pos, p, *state_.pen);
    state_.pos = p;
}

// Outside the clip this gives kInvalidColor, even where the surface has a pixel. Inside, the
// colour comes from 15-bit storage, so it may differ slightly from the one passed to setPixel.
ColorRef Dc::pixel(int x, int y) const {
    const std::int64_t tx = std::int64_t{x} + origin_.x;
    const std::int64_t ty = std::int64_t{y} + origin_.y;
    const Rect& c = state_.clip;
    if (tx < c.left || tx >= c.right || ty < c.top || ty >= c.bottom) return kInvalidColor;
    return toColorRef(target_->at(static_cast<int>(tx), static_cast<int>(ty)));
}

// Tests the clip in 64 bits before narrowing, so coordinates near the int limits are dropped
// instead of wrapping onto a visible pixel.
void Dc::setPixel(int x, int y, ColorRef c) {
    const std::int64_t tx = std::int64_t{x} + origin_.x;
    const std::int64_t ty = std::int64_t{y} + origin_.y;
    const Rect& cl = state_.clip;
    if (tx < cl.left || tx >= cl.right || ty < cl.top || ty >= cl.bottom) return;
    target_->set(static_cast<int>(tx), static_cast<int>(ty), toPixel555(c));
}

}  // namespace plat
