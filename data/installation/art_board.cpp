// The duel screen: the board picture, the squares and what stands on them,
// the side bars and the small pictures of the mana display and the creature
// cells.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/installation/art.h"

namespace orv::data {
namespace {

// paintMainBoard and paintBoardEdge both draw the frame with this colour and kFrameLight, so an
// edge picture laid over the board matches the band already there. Change the colours here, not in
// one painter.
constexpr Pixel555 kFrameBand = ink(120, 92, 48);
constexpr Pixel555 kFrameLight = ink(214, 180, 96);
constexpr Pixel555 kBoardBack = ink(26, 34, 30);

// A pixel belongs to the edge when it is inside the box's diamond but outside a copy shrunk twice
// as much across as down. That 2:1 ratio is the one of an 80 x 40 square, so the line keeps an
// even look along the slopes. The range test lets a box hang over the surface without writing
// outside it.
void diamondEdge(Surface& s, Rect box, Pixel555 c, int thickness) {
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (insideDiamond(box, x, y) && !insideDiamond(box.inflate(-2 * thickness, -thickness), x, y) &&
                x >= 0 && y >= 0 && x < s.width() && y < s.height())
                s.set(x, y, c);
}

// Draws three spiral arms of 59 short segments. The radius grows evenly from the centre to 59/60
// of r while the angle advances 0.2 per step, 11.8 radians in total or just under two turns. The
// 2.09 sets the arms a third of a turn apart, and the factor 0.6 flattens the figure, so it needs
// only 0.6 * r above and below c.
void vortex(Surface& s, Point c, int r) {
    for (int k = 0; k < 3; ++k) {
        Point prev = c;
        for (int i = 1; i < 60; ++i) {
            const double a = i * 0.2 + k * 2.09;
            const double rr = r * i / 60.0;
            const Point p{c.x + static_cast<int>(rr * std::cos(a)), c.y + static_cast<int>(rr * std::sin(a) * 0.6)};
            line(s, prev, p, k == 0 ? ink(170, 120, 230) : (k == 1 ? ink(120, 80, 200) : ink(220, 190, 255)), 2);
            prev = p;
        }
    }
}

// Pictures drawn at a square's base are at most 80 x 40; this is their box.
const Rect kBase{0, 0, 80, 40};

}  // namespace

// Paints from the back to the front on one opaque surface: the wood first, then the panels, then
// what lies on them. A fill moved further down would wipe out what is drawn before it.
void paintMainBoard(Surface& s) {
    wood(s, s.bounds(), 3);
    // Mana display at the top left: one row per mana, bar from x 41 and count at x 203.
    stone(s, {0, 0, 232, 162}, ink(92, 86, 80), 4);
    goldFrame(s, {0, 0, 232, 162});
    // rows and bits are read with the same index, so they must stay in step. The order is that of
    // the display and not of the bit values: bit 2 comes before bit 1. The step between rows is
    // 26, except 27 from 89 to 116.
    const int rows[] = {11, 37, 63, 89, 116, 142};
    const int bits[] = {2, 1, 4, 8, 16, 32};
    for (int i = 0; i < 6; ++i) {
        // The parts of a row hang on its rows value. For the first, 11, the symbol takes y 6 to
        // 26, the bar's well 10 to 23 and the count's well 5 to 26, bottom edges excluded.
        manaSymbol(s, {14, rows[i] - 5, 34, rows[i] + 15}, bits[i]);
        well(s, {40, rows[i] - 1, 192, rows[i] + 12});
        well(s, {202, rows[i] - 6, 230, rows[i] + 15});
    }
    // The hand: five card places from x 233, 114 apart.
    fillRect(s, {232, 0, 800, 162}, ink(40, 28, 36));
    roughen(s, {232, 0, 800, 162}, 8, 5);
    // The frames stand one pixel outside the places. The first runs from x 232 to 344 and the
    // fifth from 688 to 800, which uses up the width of the hand area exactly.
    for (int k = 0; k < 5; ++k) frameRect(s, {233 + 114 * k - 1, 5, 233 + 114 * k + 111, 157}, ink(90, 70, 60), 1);
    // The left bar's place.
    fillRect(s, {0, 162, 241, 600}, ink(34, 30, 26));
    // The board area with its frame bands (repainted by the edge pictures).
    fillRect(s, {232, 162, 792, 601}, kBoardBack);
    // The grain goes on before the bands are filled, so the bands stay flat like those of
    // paintBoardEdge.
    roughen(s, {232, 162, 792, 601}, 8, 6);
    fillRect(s, {232, 162, 792, 172}, kFrameBand);
    fillRect(s, {232, 171, 792, 172}, kFrameLight);
    fillRect(s, {232, 162, 240, 601}, kFrameBand);
    fillRect(s, {784, 162, 792, 601}, kFrameBand);
    fillRect(s, {792, 162, 800, 600}, ink(34, 30, 26));
    // The world corner (upper right) and the vortex corner (lower right).
    globe(s, {720, 176, 780, 236}, ink(80, 170, 80));
    // The dark triangle is the ground for the vortex and has to be filled first. With radius 19
    // the spiral stays within about 11 rows of y 502.
    std::vector<Point> tri = {{690, 523}, {795, 523}, {795, 470}};
    fillPolygon(s, tri, ink(48, 30, 70));
    vortex(s, {772, 502}, 19);
    // Chat output and input, the END TURN and MENU places.
    well(s, {233, 530, 673, 571});
    well(s, {233, 579, 673, 595});
    bevel(s, {680, 524, 800, 600}, ink(92, 70, 44), 2, true);
    TextStyle t;
    t.height = 11;
    t.colour = ink(200, 190, 170);
    drawText(s, {696, 256, 792, 270}, "World", t);
    // Beside the vortex: END TURN covers everything below y 526.
    drawText(s, {712, 510, 752, 522}, "Discard", t);
}

// Relies on the surface arriving filled with the key: only the band is painted, and what is not
// touched stays transparent.
void paintBoardEdge(Surface& s, int which) {
    // Everything but the frame band is the key, so the squares show through.
    if (which == 0) {  // top: its column 0 lies at window x 224, its row 0 at y 162
        // Starting at column 8 puts the band at window x 232, where the board area of
        // paintMainBoard begins. The height of 10 with the light line in its last row is the same
        // as there.
        fillRect(s, {8, 0, s.width(), 10}, kFrameBand);
        fillRect(s, {8, 9, s.width(), 10}, kFrameLight);
    } else if (which == 1) {  // left: window x 232.., row 0 at y 197
        fillRect(s, s.bounds(), kFrameBand);
        // The light line is on the side that faces the squares: the last column here, the first
        // column of the band in the right picture.
        fillRect(s, {s.width() - 1, 0, s.width(), s.height()}, kFrameLight);
        // Only this fill covers the corner pixel, so only this branch has to put the key back.
        s.set(0, 0, kKey);
    } else {  // right: window x 752.., row 0 at y 209
        fillRect(s, {s.width() - 8, 0, s.width(), s.height()}, kFrameBand);
        fillRect(s, {s.width() - 8, 0, s.width() - 7, s.height()}, kFrameLight);
    }
}

// The two flags are independent: red picks the colour of the pennant, own picks the word below it,
// so four pictures are possible.
void paintAdvantage(Surface& s, bool own, bool red) {
    const Pixel555 seat = red ? kSeatRed : kSeatBlue;
    const int w = s.width(), h = s.height();
    fillRect(s, {w / 2 - 2, 2, w / 2 + 1, h - 2}, ink(120, 90, 50));                    // pole
    std::vector<Point> flag = {{w / 2 + 1, 4}, {w - 3, 12}, {w / 2 + 1, 24}};
    fillPolygon(s, flag, seat);
    fillEllipse(s, {w / 2 - 4, 0, w / 2 + 3, 6}, ink(230, 200, 90));
    TextStyle t;
    t.height = 12;
    t.weight = 700;
    t.colour = ink(255, 250, 230);
    t.shadow = ink(10, 10, 10);
    // The two lines of text share the bottom 30 rows, 14 for each, and are drawn last because the
    // pole runs down behind them.
    drawText(s, {0, h - 30, w, h - 16}, "EDGE", t);
    drawText(s, {0, h - 16, w, h - 2}, own ? "You" : "Foe", t);
}

void paintTargetingBox(Surface& s) {
    stone(s, s.bounds(), ink(84, 80, 92), 9);
    goldFrame(s, s.bounds());
    // Right and bottom edges are exclusive, so the sums read as origin, size and one pixel of
    // border: a content area of 234 x 439 at (18, 19) gets the well 17..253 by 18..459. The next
    // well does the same for 110 x 150 at (253, 22), and the two overlap in column 252.
    well(s, {17, 18, 18 + 234 + 1, 19 + 439 + 1});
    well(s, {252, 21, 253 + 110 + 1, 22 + 150 + 1});
    heading(s, {252, 180, s.width() - 8, 210}, "Choose", 18, ink(250, 236, 180));
    heading(s, {252, 206, s.width() - 8, 236}, "a target", 18, ink(250, 236, 180));
}

// 0 plain, 1 highlight, 2 highlight of a raised square, 3 move target,
// 4 spell mark, 5 spell mark on raised terrain, 6 void
void paintSquare(Surface& s, int which) {
    // Cases 0 and 6 cover the whole diamond. The others draw only their mark and leave the rest as
    // the key, so they can lie over a square that is already painted.
    switch (which) {
        case 0:
            fillDiamond(s, kBase, terrain(0).ground);
            roughen(s, kBase, 16, 40);
            diamondEdge(s, kBase, darker(terrain(0).ground, 60), 1);
            break;
        case 1: diamondEdge(s, kBase, ink(255, 236, 90), 2); break;
        case 2:
            diamondEdge(s, kBase, ink(255, 236, 90), 2);
            // The second, smaller ring is what tells this highlight from that of case 1.
            diamondEdge(s, kBase.inflate(-8, -4), ink(255, 250, 190), 1);
            break;
        case 3: fillDiamond(s, kBase.inflate(-26, -13), ink(120, 230, 120)); diamondEdge(s, kBase.inflate(-2, -1), ink(120, 230, 120), 1); break;
        case 4: starShape(s, {40, 20}, 9, 4, 5, ink(250, 210, 60)); break;
        // The star sits up and to the right of where case 4 has it, and the ring around it is 25
        // pixels wide and high.
        case 5: starShape(s, {60, 12}, 9, 4, 5, ink(250, 210, 60)); ellipseOutline(s, {48, 0, 73, 25}, ink(250, 210, 60), 1); break;
        default:
            fillDiamond(s, kBase, terrain(6).ground);
            roughen(s, kBase, 12, 41);
            for (int k = 0; k < 14; ++k) {
                // The dots come from a hash with a fixed seed, so the picture is the same on each
                // run. x falls in 10..69 and y in 6..33. That range is a rectangle, so dots that
                // miss the diamond are dropped and fewer than 14 may show.
                const std::uint32_t h = hash32(42, static_cast<std::uint32_t>(k));
                const int x = 10 + static_cast<int>(h % 60), y = 6 + static_cast<int>((h >> 8) % 28);
                if (insideDiamond(kBase, x, y)) s.set(x, y, ink(240, 220, 255));
            }
            diamondEdge(s, kBase, terrain(6).feature, 1);
            break;
    }
    s.set(0, 0, kKey);
}

// Directions 0 and 1 differ from 2 and 3 in which end is the centre, so a path can be put together
// from one outgoing and one incoming picture per square. A value outside 0..2 is drawn as 3.
void paintArrow(Surface& s, int dir, bool allowed) {
    // ne and nw start at the centre and leave through the upper edges; se and
    // sw come in through the upper edges and end at the centre.
    const Pixel555 c = allowed ? ink(90, 230, 90) : ink(230, 50, 40);
    const Point centre{40, 22};
    Point from, to;
    switch (dir) {
        case 0: from = centre, to = {66, 8}; break;
        case 1: from = centre, to = {14, 8}; break;
        case 2: from = {14, 8}, to = centre; break;
        default: from = {66, 8}, to = centre; break;
    }
    // The wider dark line goes under the coloured one and leaves a rim of one pixel on both sides.
    line(s, from, to, darker(c, 120), 5);
    line(s, from, to, c, 3);
    const double a = std::atan2(to.y - from.y, to.x - from.x);
    // The tip lies 6 pixels past the end of the line and the two back corners 7 pixels from that
    // end, 2.3 radians to either side of the direction. For direction 0 the line goes from (40,
    // 22) to (66, 8), the angle is about -0.49, and the tip lands on (71, 6) because the casts cut
    // off towards zero.
    std::vector<Point> head = {{to.x + static_cast<int>(6 * std::cos(a)), to.y + static_cast<int>(6 * std::sin(a))},
                               {to.x + static_cast<int>(7 * std::cos(a + 2.3)), to.y + static_cast<int>(7 * std::sin(a + 2.3))},
                               {to.x + static_cast<int>(7 * std::cos(a - 2.3)), to.y + static_cast<int>(7 * std::sin(a - 2.3))}};
    fillPolygon(s, head, c);
    // The white cross sits on the centre of the square, so for directions 2 and 3 it lies over the
    // arrowhead and must be drawn after it.
    if (!allowed) {
        line(s, {centre.x - 6, centre.y - 6}, {centre.x + 6, centre.y + 6}, ink(250, 250, 250), 2);
        line(s, {centre.x - 6, centre.y + 6}, {centre.x + 6, centre.y - 6}, ink(250, 250, 250), 2);
    }
    s.set(0, 0, kKey);
}

// The four edges use only the points (1, 20), (40, 1), (79, 20) and (40, 39), so neighbouring
// edges of one square meet at a shared corner. The points lie one pixel inside the 80 x 40 box.
void paintOutlineEdge(Surface& s, int edge, bool firstSeat) {
    const Pixel555 c = firstSeat ? kSeatRed : kSeatBlue;
    Point a, b;
    switch (edge) {
        case 0: a = {1, 20}, b = {40, 1}; break;    // upper left
        case 1: a = {1, 20}, b = {40, 39}; break;   // lower left
        case 2: a = {40, 1}, b = {79, 20}; break;   // upper right
        default: a = {40, 39}, b = {79, 20}; break; // lower right
    }
    line(s, a, b, c, 3);
    s.set(0, 0, kKey);
}

void paintSpellMarker(Surface& s, int count, bool onCreature) {
    const int w = s.width(), h = s.height();
    // The darker ellipse under a smaller one gives the marker its rim of one pixel.
    fillEllipse(s, {0, 0, w, h}, ink(60, 20, 90));
    fillEllipse(s, {1, 1, w - 1, h - 1}, onCreature ? ink(150, 70, 210) : ink(120, 60, 190));
    TextStyle t;
    t.height = onCreature ? 12 : 14;
    t.weight = 700;
    t.colour = ink(255, 250, 220);
    drawText(s, {0, 0, w, h}, std::to_string(count), t);
    s.set(0, 0, kKey);
}

// Terrain strips: every frame is a whole look of the terrain (a square that
// never ran its cast animation shows frame 0), and the frames move a little.
void paintTerrainStrip(Surface& s, int type) {
    const TerrainInfo& t = terrain(type);
    // The number of frames follows from the width of the surface: 400 pixels give 5. A width below
    // 80 gives none, and nothing but the corner pixel is written.
    const int frames = s.width() / 80;
    const int H = s.height();
    for (int f = 0; f < frames; ++f) {
        // Frames lie side by side, so x positions in the loop start from x0. The tall shapes below
        // keep between x0 + 6 and x0 + 74; one that went past its 80 columns would show up in the
        // neighbouring frame.
        const int x0 = f * 80;
        const Rect base{x0, H - 40, x0 + 80, H};
        // terrainGround fills a rectangle, so it paints on a tile of its own and only the pixels
        // inside the diamond are copied. The corners around the base stay transparent that way.
        Surface tile(80, 40, kKey);
        // Only type 2 adds the frame number to the seed, so its ground changes from frame to
        // frame: frame 3 uses seed 23. The other types repeat one ground, and only what stands on
        // it moves.
        terrainGround(tile, {0, 0, 80, 40}, type, static_cast<std::uint32_t>(type * 10 + (type == 2 ? f : 0)));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                if (insideDiamond({0, 0, 80, 40}, x, y)) s.set(x0 + x, H - 40 + y, tile.at(x, y));
        diamondEdge(s, base, darker(t.ground, 60), 1);
        // Runs from 0.75 in the first frame to 1.0 in the last. With 5 frames, frame 2 has 0.875,
        // and scaled(46) gives 40. A strip of one frame gets full size, which also avoids a
        // division by zero.
        const double grow = frames > 1 ? 0.75 + 0.25 * f / (frames - 1) : 1.0;
        auto scaled = [&](int v) { return static_cast<int>(v * grow); };
        switch (type) {
            case 1:  // forest: firs that grow and sway
                for (int k = 0; k < 5; ++k) {
                    const int px = x0 + 16 + k * 12, foot = H - 12 - (k % 2) * 12;
                    // Gives -1, 0 or 1, shifted by one per tree, so neighbours lean differently.
                    // Only the tip of the crown uses it; the foot and the trunk stand still.
                    const int sway = (f + k) % 3 - 1;
                    const int th = scaled(34 + (k % 3) * 8);
                    fillRect(s, {px - 1, foot - 6, px + 2, foot}, ink(90, 60, 30));
                    std::vector<Point> crown = {{px + sway, foot - th}, {px + 9, foot - 5}, {px - 9, foot - 5}};
                    fillPolygon(s, crown, k % 2 ? t.feature : lighter(t.feature, 30));
                }
                break;
            case 3: {  // mountain: a peak with snow
                // The summit rises with the frames while the foot stays on the base. At full size
                // it is 46 rows above the base, so the strip needs a height of at least 86 to hold
                // it.
                const int top = H - 40 - scaled(46);
                std::vector<Point> peak = {{x0 + 40, top}, {x0 + 74, H - 20}, {x0 + 40, H - 4}, {x0 + 6, H - 20}};
                fillPolygon(s, peak, darker(t.ground, 10));
                // The right half of the peak is painted over in a darker tone, then the snow over
                // both. The snow cap keeps its size of 14 rows and only moves up with the summit.
                std::vector<Point> shade = {{x0 + 40, top}, {x0 + 74, H - 20}, {x0 + 40, H - 4}};
                fillPolygon(s, shade, darker(t.ground, 60));
                std::vector<Point> snow = {{x0 + 40, top}, {x0 + 48, top + 14}, {x0 + 32, top + 14}};
                fillPolygon(s, snow, t.feature);
                break;
            }
            case 5: {  // volcano: a cone with glowing lava
                const int top = H - 40 - scaled(36);
                std::vector<Point> cone = {{x0 + 32, top}, {x0 + 48, top}, {x0 + 72, H - 20}, {x0 + 40, H - 4}, {x0 + 8, H - 20}};
                fillPolygon(s, cone, t.ground);
                fillEllipse(s, {x0 + 31, top - 3, x0 + 49, top + 5}, t.feature);
                // Only odd frames have the blob above the crater, so it flickers as the frames
                // run.
                if (f % 2) fillEllipse(s, {x0 + 36, top - 10, x0 + 44, top - 2}, ink(250, 200, 60));
                line(s, {x0 + 40, top + 4}, {x0 + 34, H - 14}, t.feature, 2);
                break;
            }
            case 7:  // swamp: reeds
                for (int k = 0; k < 6; ++k) {
                    const int px = x0 + 18 + k * 9, foot = H - 10 - (k % 3) * 6;
                    // The top of the stalk moves by one pixel between frames. The head drawn next
                    // does not move, but it is 3 pixels wide and covers the tip in both positions.
                    line(s, {px, foot}, {px + ((f + k) % 2), foot - scaled(16)}, ink(70, 100, 40), 1);
                    fillRect(s, {px - 1, foot - scaled(16), px + 2, foot - scaled(16) + 4}, ink(110, 80, 40));
                }
                break;
            case 4:  // desert: a dune and a small cactus
                // The dune is the same in each frame; only the cactus grows, from 6 to 8 rows
                // above its fixed part.
                fillEllipse(s, {x0 + 18, H - 30, x0 + 60, H - 14}, lighter(t.ground, 30));
                fillRect(s, {x0 + 54, H - 28 - scaled(8), x0 + 57, H - 16}, ink(60, 130, 60));
                break;
            default: break;  // water: the ripples of the ground differ per frame
        }
    }
    s.set(0, 0, kKey);
}

// An owner other than 1 or 2 gets the neutral grey roofs. The surroundings stay as the key, so the
// town lies over the terrain of its square.
void paintTown(Surface& s, int owner, bool recruiting) {
    const Pixel555 roof = owner == 1 ? kSeatRed : (owner == 2 ? kSeatBlue : ink(160, 150, 140));
    const Pixel555 wall = ink(220, 204, 170);
    const int houses[][2] = {{22, 24}, {40, 16}, {54, 26}};
    for (auto [hx, hy] : houses) {
        fillRect(s, {hx - 7, hy - 6, hx + 7, hy + 6}, wall);
        frameRect(s, {hx - 7, hy - 6, hx + 7, hy + 6}, darker(wall, 90), 1);
        std::vector<Point> r = {{hx, hy - 14}, {hx + 9, hy - 5}, {hx - 9, hy - 5}};
        fillPolygon(s, r, roof);
        fillRect(s, {hx - 1, hy, hx + 2, hy + 6}, ink(80, 50, 30));
    }
    // The recruiting flag stands at x 66 to 78, to the right of the last roof, which ends at 63.
    // Its yellow does not depend on the owner.
    if (recruiting) {
        fillRect(s, {66, 2, 68, 22}, ink(110, 80, 40));
        std::vector<Point> flag = {{68, 2}, {78, 6}, {68, 11}};
        fillPolygon(s, flag, ink(250, 220, 60));
    }
    s.set(0, 0, kKey);
}

// The castle: five bases (parts 2 and 4 behind, 1 in the middle, 3 and 5 in
// front) and a keep standing on the middle square, 160 x 130.
namespace {
// Tells which of the five squares a castle pixel belongs to, 0 for none. The keep is tested first
// because it rises over the back bases. With H 130, (60, 50) is in the left half of the keep and
// gives 2, while (80, 90) lies below it, in the middle diamond, and gives 1.
int castlePartAt(int x, int y, int H) {
    // The position in this list plus one is the part number, so the order is fixed. castleShape
    // lists the same bases in another order, from back to front, because there it decides what
    // covers what.
    const Rect parts[] = {{40, H - 60, 120, H - 20}, {0, H - 80, 80, H - 40}, {0, H - 40, 80, H},
                          {80, H - 80, 160, H - 40}, {80, H - 40, 160, H}};
    // Keep pixels above the bases belong to the squares behind.
    const Rect keep{40, 0, 120, H - 46};
    if (keep.contains({x, y})) return x < 80 ? 2 : 4;
    for (int p = 0; p < 5; ++p)
        if (insideDiamond(parts[p], x, y)) return p + 1;
    return 0;
}

// paintCastle and paintCastleMask both draw through here, so the masks follow the outline of the
// castle. A shape that moves out of its place here must be moved in castlePartAt too. The x
// positions are fixed for a width of 160; the bases and the foot of the keep are counted from the
// bottom.
void castleShape(Surface& s, Pixel555 wall, Pixel555 banner, bool highlighted) {
    const int H = s.height();
    const Rect bases[] = {{0, H - 80, 80, H - 40}, {80, H - 80, 160, H - 40}, {40, H - 60, 120, H - 20},
                          {0, H - 40, 80, H}, {80, H - 40, 160, H}};
    for (const Rect& b : bases) fillDiamond(s, b, ink(150, 140, 120));
    roughen(s, {0, H - 80, 160, H}, 14, 50);
    for (const Rect& b : bases) diamondEdge(s, b, ink(110, 100, 86), 1);
    // The keep with two towers and the house banner.
    const Rect keep{48, 30, 112, H - 46};
    fillRect(s, keep, wall);
    roughen(s, keep, 14, 51);
    frameRect(s, keep, darker(wall, 100), 1);
    for (int x = keep.left; x < keep.right; x += 8) fillRect(s, {x, keep.top - 5, x + 4, keep.top}, wall);
    for (int side : {0, 1}) {
        // The towers go over both ends of the keep. With their roofs they span x 42 to 118, inside
        // the 40 to 120 that castlePartAt counts as keep.
        const Rect towerBox{side ? 98 : 44, 12, side ? 116 : 62, H - 46};
        fillRect(s, towerBox, darker(wall, 20));
        std::vector<Point> cone = {{towerBox.left + 9, 8}, {towerBox.right + 2, towerBox.top + 8}, {towerBox.left - 2, towerBox.top + 8}};
        fillPolygon(s, cone, banner);
    }
    fillRect(s, {74, 44, 86, 64}, banner);
    fillRect(s, {72, H - 62, 88, H - 46}, ink(60, 40, 24));  // gate
    if (highlighted) {
        frameRect(s, keep.inflate(2, 2), ink(255, 240, 120), 2);
        starShape(s, {80, 22}, 8, 3, 5, ink(255, 240, 120));
    }
}
}  // namespace

// house is used as an index into houses() without a check here, so the caller must pass a valid
// one.
void paintCastle(Surface& s, int house, bool highlighted) {
    const HouseInfo& h = houses()[static_cast<std::size_t>(house)];
    if (!highlighted) {
        castleShape(s, ink(200, 190, 170), h.colour, false);
    } else {
        // Only the glow, in flat colours, over the keep: stored run-length encoded.
        const Rect keep{48, 30, 112, s.height() - 46};
        // The rectangle, the star and the banner repeat positions from castleShape. They have to
        // change together, or the glow no longer fits the castle under it.
        frameRect(s, keep.inflate(2, 2), ink(255, 240, 120), 2);
        starShape(s, {80, 22}, 8, 3, 5, ink(255, 240, 120));
        fillRect(s, {74, 44, 86, 64}, lighter(h.colour, 100));
    }
    s.set(0, 0, kKey);
}

// A mask keeps the castle's pixels of one part (the key, so the castle shows)
// and blanks the others with the castle's own transparent colour.
void paintCastleMask(Surface& s, int part) {
    const int H = s.height();
    // The castle is drawn on a surface of its own, because the loop reads it while it writes the
    // mask to s. Its colours do not reach the result: only the difference between kKey and another
    // colour counts.
    Surface shape(s.width(), H, kKey);
    castleShape(shape, ink(200, 190, 170), ink(200, 40, 40), false);
    const Pixel555 keep = ink(255, 0, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < s.width(); ++x) {
            const bool opaque = shape.at(x, y) != kKey;
            // A castle pixel of another part becomes kKey; the pixels of this part and those
            // outside the castle become `keep`. With H 130, (60, 50) belongs to part 2, so it is
            // `keep` in the mask of part 2 and kKey in the other four.
            s.set(x, y, opaque && castlePartAt(x, y, H) != part ? kKey : keep);
        }
    // Here the corner gets `keep` and not kKey as in the other board pictures, since `keep` is the
    // transparent colour of a mask.
    s.set(0, 0, keep);
}

void paintGroupMark(Surface& s, int which) {
    const int w = s.width(), h = s.height();
    const Rect ring{w / 2 - 24, h / 2 - 24, w / 2 + 24, h / 2 + 24};
    if (which == 0) {
        prohibition(s, ring);
    } else {
        fillEllipse(s, ring, ink(250, 220, 60));
        ellipseOutline(s, ring, ink(120, 90, 20), 2);
        TextStyle t;
        t.height = 40;
        t.weight = 700;
        t.colour = ink(60, 40, 10);
        drawText(s, ring, "?", t);
    }
    s.set(0, 0, kKey);
}

void paintColourBlock(Surface& s, int seat) {
    const Pixel555 c = seat == 1 ? kSeatRed : (seat == 2 ? kSeatBlue : kSeatWhite);
    fillRect(s, s.bounds(), c);
    frameRect(s, s.bounds(), darker(c, 130), 1);
}

// Darkens by painting every second pixel in a checker pattern and leaving the others as the key,
// so half of what lies below shows through. The corner has an even sum and is painted as well, so
// the key is put back afterwards.
void paintShade(Surface& s) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if ((x + y) % 2 == 0) s.set(x, y, ink(16, 16, 24));
    s.set(0, 0, kKey);
}

void paintSidebarTerrain(Surface& s, int view) {
    const int W = s.width(), H = s.height();
    if (view == 8) {
        fillGradient(s, s.bounds(), ink(40, 24, 64), ink(16, 8, 30));
        vortex(s, {W / 2, 190}, 90);
    } else if (view == 9) {
        fillGradient(s, s.bounds(), ink(20, 30, 70), ink(8, 12, 34));
        for (int k = 0; k < 80; ++k) {
            // Low bits of the hash give the column and higher bits the row, so the stars do not
            // line up. The fixed seed keeps them in place from run to run, and the row can reach
            // 359 whatever the height of the picture.
            const std::uint32_t h = hash32(99, static_cast<std::uint32_t>(k));
            s.set(static_cast<int>(h % static_cast<std::uint32_t>(W)), static_cast<int>((h >> 10) % 360), ink(240, 240, 250));
        }
        globe(s, {W / 2 - 80, 110, W / 2 + 80, 270}, ink(80, 170, 80));
    } else {
        const TerrainInfo& t = terrain(view);
        fillGradient(s, {0, 0, W, 120}, view == 6 ? ink(20, 10, 40) : ink(150, 190, 230), view == 6 ? ink(50, 20, 80) : ink(220, 230, 240));
        terrainGround(s, {0, 120, W, H}, view, static_cast<std::uint32_t>(view) + 200);
        if (view == 3 || view == 5) {
            // The mountain's foot is at y 140, below the horizon at 120, so it has to come after
            // the ground. The volcano keeps the plain ground colour and the mountain is 30 darker.
            std::vector<Point> peak = {{W / 2, 30}, {W, 140}, {0, 140}};
            fillPolygon(s, peak, darker(t.ground, view == 5 ? 0 : 30));
            if (view == 5) fillEllipse(s, {W / 2 - 20, 20, W / 2 + 20, 44}, t.feature);
            else {
                std::vector<Point> snow = {{W / 2, 30}, {W / 2 + 24, 60}, {W / 2 - 24, 60}};
                fillPolygon(s, snow, t.feature);
            }
        } else if (view == 1) {
            for (int k = 0; k < 7; ++k) {
                // Seven firs from x 16 to 214, with tips at y 40 and 56 in turn.
                const int px = 16 + k * 33;
                std::vector<Point> crown = {{px, 40 + (k % 2) * 16}, {px + 20, 134}, {px - 20, 134}};
                fillPolygon(s, crown, t.feature);
            }
        }
    }
    // The cells stand on a darker band so their tiles read; the list at the bottom.
    fillRect(s, {0, H - 62, W, H}, ink(20, 18, 16));
    frameRect(s, s.bounds(), ink(90, 70, 40), 2);
    // The name on a strip above the first row of cells (y 14 in a plain bar, 11 of the
    // picture in a combat panel), where no creature covers it.
    const char* name = view == 8 ? "Vortex" : view == 9 ? "World" : terrain(view).name;
    // Drawn after the frame on purpose of order: it covers the frame's two top rows but leaves its
    // sides, as it starts at x 2 and ends at W - 2.
    fillRect(s, {2, 0, W - 2, 11}, ink(40, 30, 20));
    heading(s, {2, 0, W - 2, 11}, name, 11, ink(255, 250, 230));
}

void paintTownBar(Surface& s) {
    const int W = s.width(), H = s.height();
    stone(s, s.bounds(), ink(120, 110, 96), 60);
    goldFrame(s, s.bounds());
    well(s, {5, 1, W - 5, 228});
    // Training slots 42 lower than on the castle bar: warrior and archer.
    bevel(s, {4, H - 25, 116, H}, ink(140, 60, 50), 2, true);
    bevel(s, {119, H - 25, 231, H}, ink(60, 110, 60), 2, true);
    TextStyle t;
    t.height = 13;
    t.weight = 700;
    t.colour = ink(255, 244, 220);
    drawText(s, {4, H - 25, 116, H}, "Warrior", t);
    drawText(s, {119, H - 25, 231, H}, "Archer", t);
    heading(s, {0, 232, W, 256}, "Recruits", 16, ink(250, 236, 180));
}

void paintTownPicture(Surface& s, int variant) {
    const int W = s.width(), H = s.height();
    // The seed depends on the variant alone, so a variant looks the same each time it is made. The
    // variant also sets the number of houses, 3 to 5, the roof colour and whether there is a
    // tower.
    const std::uint32_t seed = static_cast<std::uint32_t>(variant) * 131u;
    fillGradient(s, {0, 0, W, H * 55 / 100}, ink(130, 170, 220), ink(210, 224, 236));
    terrainGround(s, {0, H * 55 / 100, W, H}, variant == 4 ? 4 : (variant == 6 ? 10 : 0), seed);
    const int count = 3 + variant % 3;
    for (int k = 0; k < count; ++k) {
        // The houses are spread evenly and then pushed right by 0 to 15 pixels. For W 240 and 3
        // houses the starts before the push are 20, 86 and 153. The k + 9 and k + 3 below give the
        // same house other hash inputs, so its height and width (26 to 39) vary independently of
        // its place.
        const int hx = 20 + k * (W - 40) / count + static_cast<int>(hash32(seed, static_cast<std::uint32_t>(k)) % 16);
        const int hy = H * 60 / 100 + static_cast<int>(hash32(seed, static_cast<std::uint32_t>(k + 9)) % 40);
        const int hw = 26 + static_cast<int>(hash32(seed, static_cast<std::uint32_t>(k + 3)) % 14);
        const Pixel555 roof = variant % 2 ? ink(150, 60, 40) : ink(110, 80, 60);
        fillRect(s, {hx, hy - hw / 2, hx + hw, hy + hw / 3}, ink(224, 208, 176));
        frameRect(s, {hx, hy - hw / 2, hx + hw, hy + hw / 3}, ink(120, 100, 80), 1);
        std::vector<Point> r = {{hx + hw / 2, hy - hw}, {hx + hw + 4, hy - hw / 2}, {hx - 4, hy - hw / 2}};
        fillPolygon(s, r, roof);
        fillRect(s, {hx + hw / 2 - 3, hy, hx + hw / 2 + 3, hy + hw / 3}, ink(80, 50, 30));
    }
    if (variant == 2 || variant == 5) tower(s, {W - 60, 20, W - 20, H * 70 / 100}, ink(200, 190, 170), ink(120, 60, 40));
    TextStyle t;
    t.height = 16;
    t.weight = 700;
    t.colour = ink(255, 250, 230);
    t.shadow = ink(20, 20, 20);
    drawText(s, {0, 4, W, 24}, "Town", t);
    frameRect(s, s.bounds(), ink(80, 64, 40), 1);
}

void paintFortressBar(Surface& s) {
    const int W = s.width();
    stone(s, s.bounds(), ink(110, 104, 116), 61);
    goldFrame(s, s.bounds());
    well(s, {7, 1, W - 7, 228});
    // Recruit rows at 233 and 297, training slots at 372, mana boxes at 408.
    bevel(s, {4, 372, 116, 397}, ink(140, 60, 50), 2, true);
    bevel(s, {119, 372, 231, 397}, ink(60, 110, 60), 2, true);
    TextStyle t;
    t.height = 13;
    t.weight = 700;
    t.colour = ink(255, 244, 220);
    drawText(s, {4, 372, 116, 397}, "Warrior", t);
    drawText(s, {119, 372, 231, 397}, "Archer", t);
    const int boxes[] = {5, 44, 83, 122, 161, 200};
    // The same order as the rows of paintMainBoard, paired with boxes by index. The symbol is 16 x
    // 16 and sits 7 pixels in from the sides of a box 30 wide.
    const int bits[] = {2, 1, 4, 8, 16, 32};
    for (int k = 0; k < 6; ++k) {
        well(s, {boxes[k], 408, boxes[k] + 30, 437});
        manaSymbol(s, {boxes[k] + 7, 414, boxes[k] + 23, 430}, bits[k]);
    }
}

void paintCastleArt(Surface& s, int house) {
    const HouseInfo& h = houses()[static_cast<std::size_t>(house)];
    const int W = s.width(), H = s.height();
    fillGradient(s, {0, 0, W, H * 60 / 100}, lighter(h.colour, 120), lighter(h.colour, 60));
    terrainGround(s, {0, H * 60 / 100, W, H}, 0, static_cast<std::uint32_t>(house) + 300);
    // Positions are fractions of the picture's size, so the castle scales with it. The products
    // come before the division because these are whole numbers: 80 / 100 alone would be 0.
    const Rect keep{W / 4, H / 4, W * 3 / 4, H * 80 / 100};
    stone(s, keep, ink(196, 186, 168), static_cast<std::uint32_t>(house));
    frameRect(s, keep, ink(90, 84, 74), 1);
    for (int x = keep.left; x < keep.right; x += 12) fillRect(s, {x, keep.top - 8, x + 7, keep.top}, ink(196, 186, 168));
    // Both towers reach 8 pixels into the keep and are drawn after it, which hides its side edges.
    tower(s, {keep.left - 26, H / 8, keep.left + 8, H * 80 / 100}, ink(190, 180, 160), h.colour);
    tower(s, {keep.right - 8, H / 8, keep.right + 26, H * 80 / 100}, ink(190, 180, 160), h.colour);
    fillRect(s, {W / 2 - 16, H / 3, W / 2 + 16, H / 3 + 40}, h.colour);
    manaSymbol(s, {W / 2 - 12, H / 3 + 4, W / 2 + 12, H / 3 + 28}, h.manaA);
    fillRect(s, {W / 2 - 12, keep.bottom - 30, W / 2 + 12, keep.bottom}, ink(60, 40, 24));
    TextStyle t;
    t.height = 18;
    t.weight = 700;
    t.colour = ink(255, 252, 236);
    t.shadow = ink(20, 16, 10);
    drawText(s, {0, 4, W, 26}, std::string("Castle of ") + h.name, t);
    frameRect(s, s.bounds(), darker(h.colour, 140), 1);
}

void paintManaStrip(Surface& s, int bit, bool taken) {
    const Pixel555 c = mana(bit).colour;
    // A strip that is taken is filled with the dark tone of its mana and gets a brighter, thicker
    // frame; otherwise the mana colour shows only in the thin frame and the symbol.
    fillRect(s, s.bounds(), taken ? darker(c, 100) : ink(40, 36, 44));
    frameRect(s, s.bounds(), taken ? lighter(c, 80) : c, taken ? 2 : 1);
    manaSymbol(s, {s.width() / 2 - 10, s.height() / 2 - 10, s.width() / 2 + 10, s.height() / 2 + 10}, bit);
}

void paintManaDigit(Surface& s, int digit) {
    fillRect(s, s.bounds(), ink(16, 16, 24));
    // The box is filled before this return, so a blank digit still wipes out what stood in its
    // place when it is drawn there.
    if (digit < 0) return;
    TextStyle t;
    t.height = 19;
    t.weight = 700;
    t.colour = ink(250, 236, 160);
    drawText(s, s.bounds(), std::to_string(digit), t);
}

void paintManaIcon(Surface& s, int bit) { manaSymbol(s, s.bounds(), bit); s.set(0, 0, kKey); }

void paintManaBar(Surface& s, int bit) {
    // 0 is not a mana bit, so it is handled before mana() is asked for a colour.
    if (bit == 0) {
        fillRect(s, s.bounds(), ink(16, 16, 24));
        return;
    }
    const Pixel555 c = mana(bit).colour;
    fillGradient(s, s.bounds(), lighter(c, 90), darker(c, 40));
    // Puts a dark column at x 14, 29, 44 and so on, which divides the bar into units of 15 pixels:
    // 14 of colour and one of divider.
    for (int x = 14; x < s.width(); x += 15) fillRect(s, {x, 0, x + 1, s.height()}, darker(c, 120));
}

void paintHealthBar(Surface& s, int which) {
    switch (which) {
        case 0:
            fillRect(s, s.bounds(), ink(20, 20, 20));
            frameRect(s, s.bounds(), ink(200, 190, 160), 1);
            break;
        case 1: fillGradient(s, s.bounds(), ink(120, 240, 100), ink(40, 150, 40)); break;
        case 2: fillGradient(s, s.bounds(), ink(250, 240, 100), ink(200, 170, 30)); break;
        default: fillGradient(s, s.bounds(), ink(250, 110, 90), ink(170, 30, 20)); break;
    }
}

void paintStar(Surface& s, bool selected) {
    // The whole surface is filled and no corner is reset to the key, so the star brings its own
    // background and the choice shows in both the ground and the star.
    fillRect(s, s.bounds(), selected ? ink(70, 64, 40) : ink(42, 50, 60));
    starShape(s, {s.width() / 2, s.height() / 2}, s.width() / 2, s.width() / 5, 5,
              selected ? ink(255, 250, 170) : ink(240, 200, 60));
}

}  // namespace orv::data
