/*
 * Paints the shared building blocks of the pictures (textured grounds, frames, sunken fields,
 * buttons, stars, mana symbols and small pieces of scenery) straight onto the Surface handed in.
 * Nothing is remembered between calls, and later strokes cover earlier ones. A picture is
 * therefore built from the ground up: first stone, wood or parchment, then frames and wells, then
 * faces and text. Rectangles are half open, so right and bottom lie just outside. The textures
 * take a seed, which varies the grain between pictures that share a material.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/installation/art.h"

namespace orv::data {

void parchment(Surface& s, Rect r, std::uint32_t seed) {
    fillGradient(s, r, ink(236, 220, 176), ink(216, 192, 140));
    roughen(s, r, 14, seed);
    // The rims come after roughen so that the noise does not break their lines. The outer is two
    // pixels wide and the inner starts three in, leaving one row of bare paper between them.
    frameRect(s, r, ink(150, 112, 60), 2);
    frameRect(s, r.inflate(-3, -3), ink(190, 156, 100), 1);
}

void stone(Surface& s, Rect r, Pixel555 tint, std::uint32_t seed) {
    fillRect(s, r, tint);
    roughen(s, r, 22, seed);
    // Courses of blocks: dark mortar lines.
    const Pixel555 mortar = darker(tint, 90);
    // Joints are drawn in the 17 rows above a mortar line, so a cut-off course at the bottom gets
    // none. With a height of 50 the lines fall at 18 and 36, and the last 13 rows stay plain.
    for (int y = r.top + 18; y < r.bottom; y += 18) {
        fillRect(s, {r.left, y, r.right, y + 1}, mortar);
        // Alternate courses start their joints 20 pixels in, half of the 40-pixel block length,
        // which gives the staggered bond.
        const int shift = ((y - r.top) / 18) % 2 ? 20 : 0;
        for (int x = r.left + shift; x < r.right; x += 40) fillRect(s, {x, y - 17, x + 1, y}, mortar);
    }
}

void wood(Surface& s, Rect r, std::uint32_t seed) {
    fillRect(s, r, ink(120, 78, 40));
    for (int y = r.top; y < r.bottom; ++y) {
        const int wave = static_cast<int>(8 * std::sin((y + static_cast<int>(seed % 97)) * 0.21));
        for (int x = r.left; x < r.right; ++x) {
            // A dark line appears where this sum is a multiple of 11. The wave bends the lines
            // from row to row, and the hash shifts groups of three columns by 0 to 4 so that the
            // spacing looks uneven.
            const int grain = (x + wave + static_cast<int>(hash32(seed, static_cast<std::uint32_t>(x / 3)) % 5)) % 11;
            if (grain == 0 && x >= 0 && y >= 0 && x < s.width() && y < s.height())
                s.set(x, y, ink(92, 58, 28));
        }
    }
    roughen(s, r, 10, seed + 1);
}

void goldFrame(Surface& s, Rect r) {
    // Widths 1, 2 and 1 at insets 0, 1 and 3 join into one band four pixels wide, so contents
    // should start at least four pixels in.
    frameRect(s, r, ink(96, 70, 20), 1);
    frameRect(s, r.inflate(-1, -1), ink(232, 196, 88), 2);
    frameRect(s, r.inflate(-3, -3), ink(140, 100, 30), 1);
}

void well(Surface& s, Rect r) {
    fillRect(s, r, ink(16, 16, 24));
    frameRect(s, r, ink(70, 60, 50), 1);
    // The near-black top and left lines must follow frameRect, because they replace its lighter
    // colour on those two sides. That shadow is what makes the field look sunken.
    fillRect(s, {r.left, r.top, r.right, r.top + 1}, ink(8, 8, 8));
    fillRect(s, {r.left, r.top, r.left + 1, r.bottom}, ink(8, 8, 8));
}

void buttonFace(Surface& s, Rect r, std::string_view caption, Pixel555 face, ButtonLook look) {
    const bool down = look == ButtonLook::Down;
    const Pixel555 base = look == ButtonLook::Disabled ? blend(face, ink(128, 128, 128), 170) : face;
    // The bevel is at most 3 pixels and shrinks with the face, but never below 1: a face 14 high
    // gets 14 / 6 = 2, one 5 high gets 1.
    const int depth = std::min({3, r.width() / 6, r.height() / 6}) > 0 ? std::min({3, r.width() / 6, r.height() / 6}) : 1;
    bevel(s, r, down ? darker(base, 30) : base, depth, down);
    if (r.height() > 18 && r.width() > 30) frameRect(s, r.inflate(-depth - 1, -depth - 1), darker(base, 40), 1);
    // An empty caption leaves a finished blank face, which paintButton uses when it draws a symbol
    // and name of its own.
    if (caption.empty()) return;
    TextStyle t;
    t.height = std::clamp(r.height() * 11 / 20, 9, 26);
    t.weight = 700;
    const int lum = plat::red555(base) * 3 + plat::green555(base) * 6 + plat::blue555(base);
    const bool lightFace = lum > 1400;
    t.colour = look == ButtonLook::Disabled ? ink(96, 96, 96) : (lightFace ? ink(24, 20, 8) : ink(252, 244, 208));
    t.shadow = look == ButtonLook::Disabled ? kKey : (lightFace ? lighter(base, 120) : darker(base, 160));
    Rect text = r.inflate(-depth - 2, -1);
    if (down) text = text.offset(1, 1);
    drawText(s, text, caption, t);
}

void starShape(Surface& s, Point c, int outer, int inner, int points, Pixel555 colour) {
    std::vector<Point> pts;
    for (int i = 0; i < points * 2; ++i) {
        // The angle starts straight up, since y grows downward, and outer and inner corners
        // alternate. With 5 points and radii 11 and 5 the first corner is (0, -11) from the centre
        // and the next, 36 degrees on, is (3, -4).
        const double a = -M_PI / 2 + i * M_PI / points;
        const int rr = i % 2 ? inner : outer;
        pts.push_back({c.x + static_cast<int>(std::lround(rr * std::cos(a))),
                       c.y + static_cast<int>(std::lround(rr * std::sin(a)))});
    }
    fillPolygon(s, pts, colour);
}

// The bit selects the shape, and a value without a case gets the leaf. The shapes are laid down in
// the dark edge colour first and again smaller in the mana's colour, so the rim is what stays
// uncovered. The box around a shape is not filled.
void manaSymbol(Surface& s, Rect b, int bit) {
    const Pixel555 col = mana(bit).colour;
    const Pixel555 edge = darker(col, 150);
    const int w = b.width(), h = b.height();
    const Point c{b.left + w / 2, b.top + h / 2};
    switch (bit) {
        case 1: {  // Order: a square set on its point, with a bright heart
            fillDiamond(s, b, edge);
            // The minimum of 1 keeps a rim on small symbols, where an eighth of the width would
            // round down to 0.
            fillDiamond(s, b.inflate(-std::max(1, w / 8), -std::max(1, h / 8)), col);
            fillDiamond(s, b.inflate(-w * 3 / 10, -h * 3 / 10), ink(255, 255, 240));
            break;
        }
        case 2: {  // Strife: a flame
            std::vector<Point> flame = {{c.x, b.top},
                                        {b.left + w * 7 / 8, b.top + h * 5 / 8},
                                        {c.x, b.bottom},
                                        {b.left + w / 8, b.top + h * 5 / 8}};
            fillPolygon(s, flame, edge);
            fillEllipse(s, {b.left + w / 8, b.top + h * 3 / 8, b.right - w / 8, b.bottom}, edge);
            fillEllipse(s, {b.left + w / 4, b.top + h * 7 / 16, b.right - w / 4, b.bottom - h / 12}, col);
            fillEllipse(s, {c.x - w / 8, c.y, c.x + w / 8 + 1, b.bottom - h / 8}, ink(252, 200, 64));
            break;
        }
        case 4: {  // Clarity: a bright drop
            fillEllipse(s, b, edge);
            fillEllipse(s, b.inflate(-std::max(1, w / 10), -std::max(1, h / 10)), col);
            fillEllipse(s, {b.left + w / 4, b.top + h / 5, b.left + w / 2, b.top + h / 2}, ink(230, 244, 255));
            break;
        }
        case 8: {  // Mystery: a crescent moon
            fillEllipse(s, b, edge);
            fillEllipse(s, b.inflate(-std::max(1, w / 10), -std::max(1, h / 10)), col);
            // A second disc, moved right and up, bites the crescent out of the moon. For a
            // 28-pixel box at the origin it covers x 12 to 36 and y -1 to 23, so it can leave both
            // the box and the surface.
            Rect cut = b.offset(w * 3 / 8, -h / 8).inflate(-std::max(1, w / 10), -std::max(1, h / 10));
            for (int y = cut.top; y < cut.bottom; ++y)
                for (int x = cut.left; x < cut.right; ++x) {
                    const double nx = (x + 0.5 - (cut.left + cut.right) / 2.0) / (cut.width() / 2.0);
                    const double ny = (y + 0.5 - (cut.top + cut.bottom) / 2.0) / (cut.height() / 2.0);
                    // The position tests stand before s.at so that no pixel off the surface is
                    // read. Pixels still holding kKey are skipped, which keeps the bite from
                    // colouring transparent ground beside the moon.
                    if (nx * nx + ny * ny <= 1 && b.contains({x, y}) && x < s.width() && y >= 0 && x >= 0 &&
                        y < s.height() && s.at(x, y) != kKey)
                        s.set(x, y, ink(36, 20, 60));
                }
            break;
        }
        case 16: {  // Will: a star
            starShape(s, c, std::min(w, h) / 2, std::max(1, std::min(w, h) / 5), 5, edge);
            starShape(s, c, std::min(w, h) / 2 - 1, std::max(1, std::min(w, h) / 5 - 1), 5, col);
            break;
        }
        default: {  // World: a leaf
            std::vector<Point> leaf = {{b.left, b.bottom - 1}, {b.left + w / 6, b.top + h / 4}, {b.right - 1, b.top},
                                       {b.right - w / 6, b.top + h * 3 / 4}};
            fillPolygon(s, leaf, edge);
            std::vector<Point> inner = {{b.left + w / 8, b.bottom - h / 6},
                                        {b.left + w / 4, b.top + h / 3},
                                        {b.right - w / 8, b.top + h / 8},
                                        {b.right - w / 4, b.top + h * 2 / 3}};
            fillPolygon(s, inner, col);
            line(s, {b.left + 1, b.bottom - 2}, {b.right - w / 4, b.top + h / 4}, edge);
            break;
        }
    }
}

void terrainGround(Surface& s, Rect r, int type, std::uint32_t seed) {
    const TerrainInfo& t = terrain(type);
    fillRect(s, r, t.ground);
    roughen(s, r, type == 2 ? 10 : 18, seed);
    // Marks extend past their starting point, by up to four pixels for sand, so each pixel is
    // checked against both the rectangle and the surface.
    auto dot = [&](int x, int y, Pixel555 c) {
        if (r.contains({x, y}) && x >= 0 && y >= 0 && x < s.width() && y < s.height()) s.set(x, y, c);
    };
    const int area = r.width() * r.height();
    // One mark per 60 pixels of area, so 100 by 100 gives 166. A single hash places a mark: the
    // whole value decides x, and the value shifted by 12 bits decides y.
    for (int i = 0; i < area / 60; ++i) {
        const std::uint32_t h = hash32(seed, static_cast<std::uint32_t>(i));
        const int x = r.left + static_cast<int>(h % static_cast<std::uint32_t>(std::max(1, r.width())));
        const int y = r.top + static_cast<int>((h >> 12) % static_cast<std::uint32_t>(std::max(1, r.height())));
        switch (type) {
            case 0:  // grass tufts
                dot(x, y, t.feature);
                dot(x + 1, y - 1, t.feature);
                break;
            case 2:  // wave crests
                for (int k = 0; k < 4; ++k) dot(x + k, y + (k == 1 || k == 2 ? -1 : 0), t.feature);
                break;
            case 4:  // ripples of sand
                for (int k = 0; k < 5; ++k) dot(x + k, y, t.feature);
                break;
            case 5:  // glowing cracks
                dot(x, y, t.feature);
                dot(x + 1, y + 1, t.feature);
                break;
            case 6:  // stars in the void
                if (h % 3 == 0) dot(x, y, ink(240, 220, 255));
                else dot(x, y, t.feature);
                break;
            case 7:  // reeds
                for (int k = 0; k < 4; ++k) dot(x, y - k, t.feature);
                break;
            case 10:  // cracks in the ice
                for (int k = 0; k < 4; ++k) dot(x + k, y + k / 2, t.feature);
                break;
            default:
                dot(x, y, t.feature);
                break;
        }
    }
}

void heading(Surface& s, Rect r, std::string_view text, int height, Pixel555 colour) {
    TextStyle t;
    t.height = height;
    t.weight = 700;
    t.colour = colour;
    t.shadow = ink(24, 16, 8);
    drawText(s, r, text, t);
}

void prohibition(Surface& s, Rect b) {
    const int th = std::max(2, b.width() / 8);
    ellipseOutline(s, b, ink(224, 24, 24), th);
    const int inset = th;
    // The bar ends where the ring crosses the diagonal. For the cursor's box from 4 to 28 the
    // thickness is 3, and the bar runs from (8, 8) to (23, 23).
    line(s, {b.left + inset + 1, b.top + inset + 1}, {b.right - inset - 2, b.bottom - inset - 2}, ink(224, 24, 24),
         th);
}

void globe(Surface& s, Rect b, Pixel555 land) {
    fillEllipse(s, b, ink(24, 48, 120));
    fillEllipse(s, b.inflate(-1, -1), ink(56, 104, 200));
    const int w = b.width(), h = b.height();
    fillEllipse(s, {b.left + w / 5, b.top + h / 5, b.left + w / 2, b.top + h / 2}, land);
    fillEllipse(s, {b.left + w / 2, b.top + h / 2, b.right - w / 6, b.bottom - h / 6}, land);
    ellipseOutline(s, {b.left + w / 3, b.top, b.right - w / 3, b.bottom}, ink(180, 210, 250), 1);
    fillRect(s, {b.left + 1, b.top + h / 2, b.right - 1, b.top + h / 2 + 1}, ink(180, 210, 250));
}

void tower(Surface& s, Rect b, Pixel555 wall, Pixel555 roof) {
    const int w = b.width(), h = b.height();
    Rect body{b.left + w / 5, b.top + h * 2 / 5, b.right - w / 5, b.bottom};
    fillRect(s, body, wall);
    roughen(s, body, 16, static_cast<std::uint32_t>(w * 31 + h));
    frameRect(s, body, darker(wall, 120), 1);
    // The roof's base spans the middle three quarters of the box while the wall spans about three
    // fifths, so the eaves overhang on both sides.
    std::vector<Point> cone = {{b.left + w / 2, b.top}, {b.right - w / 8, body.top}, {b.left + w / 8, body.top}};
    fillPolygon(s, cone, roof);
    fillRect(s, {b.left + w / 2 - w / 12, body.top + h / 8, b.left + w / 2 + w / 12 + 1, body.top + h / 4},
             ink(40, 32, 24));
    fillRect(s, {b.left + w / 2 - w / 10, b.bottom - h / 5, b.left + w / 2 + w / 10 + 1, b.bottom},
             ink(60, 40, 24));
}

}  // namespace orv::data
