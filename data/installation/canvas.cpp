/*
 * Draws shapes, surface copies and text into surfaces of 15-bit colour pixels, with five bits per
 * channel. Colour mixing sits underneath: shading, gradients and noise all come down to one
 * weighted blend of two pixels. Solid shapes are mostly cut into horizontal spans or thin
 * rectangles and handed to one clipped fill, while other drawing tests each pixel against the
 * surface edge. The colour kKey marks pixels that keyed copies and the noise pass leave alone.
 * Nothing is kept between calls, so the result depends on the arguments, the surface's pixels and,
 * for text, the platform's fonts.
 */
#include "data/installation/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/gfx/text.h"

namespace orv::data {
namespace {

Rect clipTo(const Surface& s, Rect r) { return r.intersect(s.bounds()); }

// Drops pixels off the surface, so callers can loop over unclipped coordinates.
void put(Surface& s, int x, int y, Pixel555 c) {
    if (x >= 0 && y >= 0 && x < s.width() && y < s.height()) s.set(x, y, c);
}

int channel(Pixel555 p, int shift) { return (p >> shift) & 31; }
// The channels are not masked, so each must already be 0 to 31; a larger value would spill into
// its neighbour's bits.
Pixel555 make(int r, int g, int b) { return static_cast<Pixel555>((r << 10) | (g << 5) | b); }

}  // namespace

// Unsigned arithmetic wraps, so the same pair gives the same value on every run, which keeps
// seeded noise repeatable.
std::uint32_t hash32(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// The weight t runs from 0 (all a) to 256 (all b) and is clamped to that range. Adding 128 before
// the shift rounds to nearest: mixing channel values 10 and 20 at t = 64 gives (1920 + 1280 + 128)
// >> 8 = 13.
Pixel555 blend(Pixel555 a, Pixel555 b, int t) {
    t = std::clamp(t, 0, 256);
    auto mixc = [&](int shift) { return (channel(a, shift) * (256 - t) + channel(b, shift) * t + 128) >> 8; };
    return make(mixc(10), mixc(5), mixc(0));
}

Pixel555 lighter(Pixel555 c, int t) { return blend(c, make(31, 31, 31), t); }

Pixel555 darker(Pixel555 c, int t) {
    Pixel555 p = blend(c, 0, t);
    // Black is replaced by 1, the faintest blue, so a darkened colour is never 0, even when c was
    // 0 already.
    return p == 0 ? Pixel555{1} : p;
}

void fillRect(Surface& s, Rect r, Pixel555 c) {
    r = clipTo(s, r);
    for (int y = r.top; y < r.bottom; ++y) std::fill(s.row(y) + r.left, s.row(y) + r.right, c);
}

void frameRect(Surface& s, Rect r, Pixel555 c, int thickness) {
    for (int i = 0; i < thickness; ++i) {
        // Rings grow inward from the unclipped rectangle, so a frame partly off the surface shows
        // no false edge at the border.
        Rect q = r.inflate(-i, -i);
        if (q.empty()) return;
        fillRect(s, {q.left, q.top, q.right, q.top + 1}, c);
        fillRect(s, {q.left, q.bottom - 1, q.right, q.bottom}, c);
        fillRect(s, {q.left, q.top, q.left + 1, q.bottom}, c);
        fillRect(s, {q.right - 1, q.top, q.right, q.bottom}, c);
    }
}

void bevel(Surface& s, Rect r, Pixel555 face, int depth, bool sunken) {
    fillRect(s, r, face);
    const Pixel555 light = lighter(face, 110);
    const Pixel555 dark = darker(face, 120);
    for (int i = 0; i < depth; ++i) {
        Rect q = r.inflate(-i, -i);
        if (q.empty()) return;
        const Pixel555 tl = sunken ? dark : light;
        const Pixel555 br = sunken ? light : dark;
        fillRect(s, {q.left, q.top, q.right, q.top + 1}, tl);
        fillRect(s, {q.left, q.top, q.left + 1, q.bottom}, tl);
        // Painted after the left edge, so the bottom-left corner takes this colour; the right edge
        // starts one row down, leaving the top-right corner to the top edge.
        fillRect(s, {q.left, q.bottom - 1, q.right, q.bottom}, br);
        fillRect(s, {q.right - 1, q.top + 1, q.right, q.bottom}, br);
    }
}

void fillGradient(Surface& s, Rect r, Pixel555 top, Pixel555 bottom) {
    // Dividing by height minus one makes the last row reach the full bottom colour: five rows get
    // weights 0, 64, 128, 192 and 256. The minimum of 1 avoids dividing by zero for a single row,
    // which gets the top colour.
    const int h = std::max(1, r.height() - 1);
    for (int y = r.top; y < r.bottom; ++y) {
        Pixel555 c = blend(top, bottom, (y - r.top) * 256 / h);
        fillRect(s, {r.left, y, r.right, y + 1}, c == 0 ? Pixel555{1} : c);
    }
}

void roughen(Surface& s, Rect r, int amount, std::uint32_t seed) {
    r = clipTo(s, r);
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            Pixel555 p = s.at(x, y);
            if (p == kKey) continue;
            // Gives a shift from -amount to +amount; with amount 10 the remainder is 0 to 20, less
            // 10. Surface coordinates feed the hash, so a pixel's shift doesn't depend on where r
            // starts. amount must not be negative.
            const int v = static_cast<int>(hash32(seed, static_cast<std::uint32_t>(y * 4099 + x)) % (2 * amount + 1)) -
                          amount;
            p = v >= 0 ? lighter(p, v) : darker(p, -v);
            s.set(x, y, p);
        }
    }
}

void line(Surface& s, Point a, Point b, Pixel555 c, int thickness) {
    const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    // The square stamp is centred for odd thickness and reaches one pixel further right and down
    // for even: 3 gives -1 to 1, 4 gives -1 to 2.
    const int lo = -(thickness - 1) / 2, hi = thickness / 2;
    for (;;) {
        for (int oy = lo; oy <= hi; ++oy)
            for (int ox = lo; ox <= hi; ++ox) put(s, a.x + ox, a.y + oy, c);
        if (a.x == b.x && a.y == b.y) break;
        // Both tests below use this one value, taken before err changes, so a single pass can step
        // in x and y together for a diagonal move.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            a.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            a.y += sy;
        }
    }
}

void fillEllipse(Surface& s, Rect box, Pixel555 c) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = box.width() / 2.0, ry = box.height() / 2.0;
    if (rx <= 0 || ry <= 0) return;
    Rect r = clipTo(s, box);
    for (int y = r.top; y < r.bottom; ++y) {
        const double ny = (y + 0.5 - cy) / ry;
        if (ny * ny > 1) continue;
        // Half the width of the ellipse at this row's centre. In a 10 by 10 box at the origin, row
        // 0 has ny = -0.9 and half about 2.18, so pixels 3 to 6 are filled.
        const double half = rx * std::sqrt(1 - ny * ny);
        const int x0 = static_cast<int>(std::lround(cx - half)), x1 = static_cast<int>(std::lround(cx + half));
        fillRect(s, {x0, y, x1, y + 1}, c);
    }
}

void ellipseOutline(Surface& s, Rect box, Pixel555 c, int thickness) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = box.width() / 2.0, ry = box.height() / 2.0;
    if (rx <= 0 || ry <= 0) return;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
            const double d = std::sqrt(nx * nx + ny * ny);
            // Thickness is scaled by the shorter radius, so the ring is wider along the longer
            // axis: radii 20 and 10 with thickness 2 give inner 0.8, a band 2 pixels deep
            // vertically but 4 horizontally.
            const double inner = 1 - thickness / std::min(rx, ry);
            if (d <= 1 && d >= inner) put(s, x, y, c);
        }
    }
}

// Fills by the even-odd rule: crossings on each row are sorted and paired, so areas enclosed twice
// stay empty. The last point joins back to the first, and fewer than three points draw nothing.
void fillPolygon(Surface& s, std::span<const Point> pts, Pixel555 c) {
    if (pts.size() < 3) return;
    int top = pts[0].y, bottom = pts[0].y;
    for (Point p : pts) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, s.height());
    std::vector<double> xs;
    for (int y = top; y < bottom; ++y) {
        const double sy = y + 0.5;
        xs.clear();
        for (std::size_t i = 0; i < pts.size(); ++i) {
            Point a = pts[i], b = pts[(i + 1) % pts.size()];
            // Each edge owns one end only, so a shared vertex isn't counted twice. Horizontal
            // edges match neither case, which also keeps the division below from being by zero.
            if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
                xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Keeps pixels whose centres lie between the crossings: 2.3 to 5.6 gives x0 = 2 and x1
            // = 6, so pixels 2 to 5.
            const int x0 = static_cast<int>(std::ceil(xs[i] - 0.5));
            const int x1 = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
            fillRect(s, {x0, y, x1, y + 1}, c);
        }
    }
}

bool insideDiamond(Rect box, int x, int y) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double hx = box.width() / 2.0, hy = box.height() / 2.0;
    // Distances from the centre, as fractions of the half sizes, must add up to at most 1. In a 10
    // by 10 box at the origin, pixel (2, 3) gives 0.5 + 0.3 and is inside; (2, 1) gives 0.5 + 0.7
    // and is not.
    return std::abs(x + 0.5 - cx) / hx + std::abs(y + 0.5 - cy) / hy <= 1.0;
}

void fillDiamond(Surface& s, Rect box, Pixel555 c) {
    Rect r = clipTo(s, box);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (insideDiamond(box, x, y)) s.set(x, y, c);
}

void blitKeyed(Surface& dst, const Surface& src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy)
        for (int sx = 0; sx < src.width(); ++sx)
            if (src.at(sx, sy) != kKey) put(dst, x + sx, y + sy, src.at(sx, sy));
}

// Unlike the keyed copy, this also writes kKey pixels, so they replace what was in dst.
void blit(Surface& dst, const Surface& src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy)
        for (int sx = 0; sx < src.width(); ++sx) put(dst, x + sx, y + sy, src.at(sx, sy));
}

Surface crop(const Surface& src, Rect r) {
    // Starts filled with kKey, so parts of r beyond the source stay keyed and the result keeps r's
    // full size.
    Surface out(r.width(), r.height(), kKey);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const int sx = r.left + x, sy = r.top + y;
            if (sx >= 0 && sy >= 0 && sx < src.width() && sy < src.height()) out.set(x, y, src.at(sx, sy));
        }
    return out;
}

Surface mirrored(const Surface& src) {
    Surface out(src.width(), src.height(), kKey);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) out.set(src.width() - 1 - x, y, src.at(x, y));
    return out;
}

void recolour(Surface& s, Pixel555 from, Pixel555 to) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.at(x, y) == from) s.set(x, y, to);
}

void drawText(Surface& s, Rect r, std::string_view text, const TextStyle& style) {
    int height = style.height;
    plat::Font font(plat::Font::kDefaultFace, height, style.weight);
    if (style.shrinkToFit) {
        // Measures the whole text and rebuilds the font one unit smaller until it fits. It stops
        // at height 7 even if the text is still too wide, so layout must wait for the final font.
        while (height > 7 && plat::textExtent(font, text).cx > r.width()) {
            --height;
            font = plat::Font(plat::Font::kDefaultFace, height, style.weight);
        }
    }
    const plat::TextLayout layout = plat::layoutText(font, text, r, style.flags | plat::DT_NOPREFIX);
    // A shadow colour of kKey means no shadow. It is painted first, one pixel right and down, so
    // the text lands on top.
    if (style.shadow != kKey) {
        plat::TextPaint shadow;
        shadow.color = plat::toColorRef(style.shadow);
        plat::paintText(s, font, layout, {1, 1}, s.bounds(), shadow);
    }
    plat::TextPaint paint;
    paint.color = plat::toColorRef(style.colour);
    plat::paintText(s, font, layout, {0, 0}, s.bounds(), paint);
}

int textWidth(std::string_view text, int height, int weight) {
    return plat::textExtent(plat::Font(plat::Font::kDefaultFace, height, weight), text).cx;
}

void drawParagraph(Surface& s, Rect r, std::string_view text, int height, Pixel555 colour, bool centred) {
    plat::Font font(plat::Font::kDefaultFace, height, plat::Font::kNormal);
    const unsigned flags = plat::DT_WORDBREAK | plat::DT_NOPREFIX | (centred ? plat::DT_CENTER : plat::DT_LEFT);
    const plat::TextLayout layout = plat::layoutText(font, text, r, flags);
    plat::TextPaint paint;
    paint.color = plat::toColorRef(colour);
    // Clipped to r as well as the surface, so wrapped lines that run past the bottom are cut off,
    // whereas drawText clips to the surface alone.
    plat::paintText(s, font, layout, {0, 0}, r.intersect(s.bounds()), paint);
}

}  // namespace orv::data
