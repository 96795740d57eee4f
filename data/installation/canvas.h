#pragma once
// Drawing helpers for the generated pictures: flat shapes, bevels, textures
// and text on a 5-5-5 surface.
//
// Colour 0 is the transparent key of every picture the programs copy
// transparently (their top-left pixel), so opaque art never uses it: ink()
// turns black into the darkest non-zero colour.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

namespace orv::data {

using plat::Pixel555;
using plat::Point;
using plat::Rect;
using plat::Surface;

constexpr Pixel555 kKey = 0;

constexpr Pixel555 ink(int r, int g, int b) {
    Pixel555 p = plat::toPixel555(r, g, b);
    return p == 0 ? Pixel555{1} : p;
}

// t = 0 gives a, 256 gives b.
Pixel555 blend(Pixel555 a, Pixel555 b, int t);
Pixel555 lighter(Pixel555 c, int t);  // towards white
Pixel555 darker(Pixel555 c, int t);   // towards black, never the key

void fillRect(Surface& s, Rect r, Pixel555 c);
void frameRect(Surface& s, Rect r, Pixel555 c, int thickness = 1);
// A raised (or sunken) panel: face colour with light and dark edges.
void bevel(Surface& s, Rect r, Pixel555 face, int depth = 2, bool sunken = false);
void fillGradient(Surface& s, Rect r, Pixel555 top, Pixel555 bottom);
// Varies the non-key pixels of r by up to `amount` steps of 1/256, the same
// way for the same seed.
void roughen(Surface& s, Rect r, int amount, std::uint32_t seed);
void line(Surface& s, Point a, Point b, Pixel555 c, int thickness = 1);
void fillEllipse(Surface& s, Rect box, Pixel555 c);
void ellipseOutline(Surface& s, Rect box, Pixel555 c, int thickness = 1);
void fillPolygon(Surface& s, std::span<const Point> pts, Pixel555 c);
// The diamond inscribed in box (the board's square shape).
void fillDiamond(Surface& s, Rect box, Pixel555 c);
bool insideDiamond(Rect box, int x, int y);
// Copies the non-key pixels of src with its top-left corner at (x, y).
void blitKeyed(Surface& dst, const Surface& src, int x, int y);
void blit(Surface& dst, const Surface& src, int x, int y);
Surface crop(const Surface& src, Rect r);
Surface mirrored(const Surface& src);
// Replaces every pixel equal to `from`.
void recolour(Surface& s, Pixel555 from, Pixel555 to);

std::uint32_t hash32(std::uint32_t a, std::uint32_t b = 0);

struct TextStyle {
    int height = 14;  // cell height in pixels
    int weight = 400;
    Pixel555 colour = ink(0, 0, 0);
    unsigned flags = 0x1 | 0x4 | 0x20;  // centred on one line
    Pixel555 shadow = kKey;             // drawn one pixel down-right when not the key
    bool shrinkToFit = true;            // lower the height until one line fits
};
void drawText(Surface& s, Rect r, std::string_view text, const TextStyle& style);
int textWidth(std::string_view text, int height, int weight);
// Word-wrapped text from the top of r, centred or left-aligned.
void drawParagraph(Surface& s, Rect r, std::string_view text, int height, Pixel555 colour, bool centred);

}  // namespace orv::data
