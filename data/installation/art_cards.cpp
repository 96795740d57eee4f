// Card pictures: the art of every card with its name, the card faces and
// frames around it, and the strip of card names.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "data/installation/art.h"

namespace orv::data {
namespace {

// Background tint for a card's scene, which cardScene lightens at the top and darkens at the
// bottom. The default covers hero cards and also any kind outside 1 to 3, so an unknown kind still
// gets a colour.
Pixel555 kindColour(int kind) {
    switch (kind) {
        case 1: return ink(70, 110, 60);    // summoning
        case 2: return ink(50, 80, 150);    // manifestation
        case 3: return ink(150, 104, 50);   // alteration
        default: return ink(112, 60, 140);  // hero
    }
}

// Case-insensitive substring test: both strings are copied and lowered, so the caller's text is
// untouched. The match may fall inside a longer word, and an empty word matches every name.
bool has(std::string_view name, std::string_view word) {
    std::string a(name), b(word);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return std::tolower(c); });
    return a.find(b) != std::string::npos;
}

// Terrain shown by cards that make or change terrain, -1 for none.
int cardTerrain(int id) {
    switch (id) {
        case 84: return 7;
        case 85: case 90: case 356: return 3;
        // Type 0 is a real terrain, which is why "none" has to be -1 and callers test for >= 0
        // rather than for non-zero.
        case 86: return 0;
        case 87: case 77: case 189: case 210: return 2;
        case 89: case 207: case 208: return 1;
        case 91: return 6;
        case 92: return 5;
        case 197: case 198: return 10;
        case 346: case 26: return 4;
        default: return -1;
    }
}

// Finds the mana bit a card name mentions, or 0 for none. Kinds are tried in the order of
// manaKinds() and the first hit wins, so a name mentioning two kinds gets only the earlier one.
int nameMana(std::string_view name) {
    for (const ManaInfo& m : manaKinds())
        if (has(name, m.name)) return m.bit;
    // Checked only after the full names have failed, so the shortened stem catches other word
    // forms without overriding an exact kind.
    if (has(name, "myst")) return 8;
    return 0;
}

// Signs for cards whose name mentions no mana. None is not an empty picture: drawGlyph paints a
// star for it.
enum class Glyph { None, Sword, Arrow, Heart, Flame, Bolt, Shield, Skull, Eye, Wing, Fist, Chain, Moon };

// Picks a sign by scanning the key table from the top and stopping at the first word found in the
// name. Table order is therefore priority: "Death March" contains both "death" and "march" and
// becomes a Skull, because that key stands earlier.
Glyph glyphFor(std::string_view n) {
    struct Key {
        const char* word;
        Glyph glyph;
    };
    // Several keys are stems, such as "regenerat" or "flam", so that one entry covers several
    // endings. Short keys also hit inside longer words, so check a new key against all card names
    // and place it with the first-match rule in mind.
    static const Key keys[] = {
        {"sword", Glyph::Sword},     {"blade", Glyph::Sword},      {"warlord", Glyph::Sword},   {"berserk", Glyph::Sword},
        {"arrow", Glyph::Arrow},     {"bow", Glyph::Arrow},        {"aim", Glyph::Arrow},       {"archer", Glyph::Arrow},
        {"heal", Glyph::Heart},      {"regenerat", Glyph::Heart},  {"restor", Glyph::Heart},    {"youth", Glyph::Heart},
        {"fertil", Glyph::Heart},    {"second chance", Glyph::Heart}, {"fire", Glyph::Flame},   {"flam", Glyph::Flame},
        {"brimstone", Glyph::Flame}, {"lightning", Glyph::Bolt},   {"bolt", Glyph::Bolt},       {"burst", Glyph::Bolt},
        {"armor", Glyph::Shield},    {"shield", Glyph::Shield},    {"carapace", Glyph::Shield}, {"shell", Glyph::Shield},
        {"fortif", Glyph::Shield},   {"barkskin", Glyph::Shield},  {"dead", Glyph::Skull},      {"death", Glyph::Skull},
        {"skelet", Glyph::Skull},    {"plague", Glyph::Skull},     {"rot", Glyph::Skull},       {"pestilence", Glyph::Skull},
        {"necro", Glyph::Skull},     {"curse", Glyph::Skull},      {"famine", Glyph::Skull},    {"insight", Glyph::Eye},
        {"oculus", Glyph::Eye},      {"prophet", Glyph::Eye},      {"wisdom", Glyph::Eye},      {"blinding", Glyph::Eye},
        {"flight", Glyph::Wing},     {"fleet", Glyph::Wing},       {"march", Glyph::Wing},      {"walk", Glyph::Wing},
        {"steed", Glyph::Wing},      {"carpet", Glyph::Wing},      {"strength", Glyph::Fist},   {"power", Glyph::Fist},
        {"vicious", Glyph::Fist},    {"amok", Glyph::Fist},        {"binding", Glyph::Chain},   {"trap", Glyph::Chain},
        {"stupefy", Glyph::Moon},    {"trance", Glyph::Moon},      {"sleep", Glyph::Moon},      {"complacen", Glyph::Moon},
        {"pacifism", Glyph::Moon},   {"hypnot", Glyph::Moon},
    };
    for (const Key& k : keys)
        if (has(n, k.word)) return k.glyph;
    return Glyph::None;
}

// Draws a sign scaled to the box b. All offsets are integer fractions of its width and height, so
// small boxes round some details down to nothing. Only the shield, the iris of the eye and the
// fallback star use the accent; the other signs have fixed colours.
void drawGlyph(Surface& s, Rect b, Glyph g, Pixel555 accent) {
    const int w = b.width(), h = b.height();
    const Point c{b.left + w / 2, b.top + h / 2};
    // Stroke width is a tenth of the box but at least 2, so strokes stay visible in small boxes: a
    // width of 12 would otherwise give 1, while 40 gives 4.
    const int t = std::max(2, w / 10);
    switch (g) {
        case Glyph::Sword:
            line(s, {b.left + w / 5, b.bottom - h / 5}, {b.right - w / 6, b.top + h / 6}, ink(226, 230, 240), t);
            line(s, {b.left + w / 8, b.bottom - h / 2}, {b.left + w / 2, b.bottom - h / 8}, ink(180, 140, 50), t);
            break;
        case Glyph::Arrow: {
            line(s, {b.left + w / 6, b.bottom - h / 6}, {b.right - w / 5, b.top + h / 5}, ink(170, 120, 60), t);
            std::vector<Point> head = {{b.right - w / 10, b.top + h / 10}, {b.right - w / 3, b.top + h / 5}, {b.right - w / 5, b.top + h / 3}};
            fillPolygon(s, head, ink(226, 230, 240));
            break;
        }
        case Glyph::Heart: {
            // The two lobes overlap around the centre line, one ending at c.x + 1 and the other
            // starting at c.x - 1, so no gap shows between them. The triangle then starts slightly
            // above the centre to join the lobes to the point.
            fillEllipse(s, {b.left + w / 6, b.top + h / 5, c.x + 1, c.y + h / 8}, ink(220, 40, 60));
            fillEllipse(s, {c.x - 1, b.top + h / 5, b.right - w / 6, c.y + h / 8}, ink(220, 40, 60));
            std::vector<Point> tip = {{b.left + w / 6 + 1, c.y - h / 20}, {b.right - w / 6 - 1, c.y - h / 20}, {c.x, b.bottom - h / 6}};
            fillPolygon(s, tip, ink(220, 40, 60));
            break;
        }
        // Reuses the mana symbol for bit 2 as the flame; the negative inflate shrinks the box to
        // leave a margin.
        case Glyph::Flame: manaSymbol(s, b.inflate(-w / 8, -h / 10), 2); break;
        case Glyph::Bolt: {
            std::vector<Point> bolt = {{c.x + w / 8, b.top + h / 10}, {b.left + w / 4, c.y + h / 12}, {c.x, c.y + h / 12},
                                       {c.x - w / 8, b.bottom - h / 10}, {b.right - w / 4, c.y - h / 12}, {c.x, c.y - h / 12}};
            fillPolygon(s, bolt, ink(250, 236, 90));
            break;
        }
        case Glyph::Shield: {
            std::vector<Point> sh = {{b.left + w / 5, b.top + h / 6}, {b.right - w / 5, b.top + h / 6}, {b.right - w / 5, c.y},
                                     {c.x, b.bottom - h / 8}, {b.left + w / 5, c.y}};
            fillPolygon(s, sh, darker(accent, 40));
            fillRect(s, {c.x - t / 2, b.top + h / 6, c.x + t / 2 + 1, b.bottom - h / 6}, ink(230, 210, 120));
            break;
        }
        case Glyph::Skull:
            fillEllipse(s, {b.left + w / 4, b.top + h / 6, b.right - w / 4, c.y + h / 6}, ink(236, 232, 214));
            fillRect(s, {c.x - w / 6, c.y + h / 8, c.x + w / 6 + 1, b.bottom - h / 5}, ink(236, 232, 214));
            // The eye sockets must follow the head and jaw, since they are painted over them.
            fillEllipse(s, {c.x - w / 5, c.y - h / 10, c.x - w / 20, c.y + h / 20}, ink(30, 24, 24));
            fillEllipse(s, {c.x + w / 20, c.y - h / 10, c.x + w / 5, c.y + h / 20}, ink(30, 24, 24));
            break;
        case Glyph::Eye:
            fillEllipse(s, {b.left + w / 8, c.y - h / 6, b.right - w / 8, c.y + h / 6}, ink(240, 240, 230));
            fillEllipse(s, {c.x - w / 8, c.y - h / 8, c.x + w / 8 + 1, c.y + h / 8 + 1}, accent);
            fillEllipse(s, {c.x - w / 20, c.y - h / 20, c.x + w / 20 + 1, c.y + h / 20 + 1}, ink(20, 20, 20));
            break;
        case Glyph::Wing: {
            std::vector<Point> wing = {{b.left + w / 6, c.y + h / 6}, {b.right - w / 8, b.top + h / 6}, {c.x + w / 8, c.y + h / 8},
                                       {b.right - w / 6, c.y + h / 10}, {c.x, b.bottom - h / 5}};
            fillPolygon(s, wing, ink(240, 244, 250));
            break;
        }
        case Glyph::Fist:
            fillRect(s, {b.left + w / 4, b.top + h / 4, b.right - w / 4, b.bottom - h / 4}, ink(220, 170, 130));
            // Three dark lines split the upper half of the fist into four fingers. In a box 40
            // wide the fist spans 10 to 30 and the lines fall at 15, 20 and 25.
            for (int k = 1; k < 4; ++k)
                fillRect(s, {b.left + w / 4 + k * w / 8, b.top + h / 4, b.left + w / 4 + k * w / 8 + 1, c.y}, ink(140, 100, 70));
            break;
        case Glyph::Chain:
            // Links are w / 3 wide but only w / 4 apart, so neighbours interlock. With w = 48 they
            // span 6 to 22, 18 to 34 and 30 to 46.
            for (int k = 0; k < 3; ++k)
                ellipseOutline(s, {b.left + w / 8 + k * w / 4, c.y - h / 8, b.left + w / 8 + k * w / 4 + w / 3, c.y + h / 8},
                               ink(200, 200, 210), t);
            break;
        case Glyph::Moon: manaSymbol(s, b.inflate(-w / 8, -h / 8), 8); break;
        case Glyph::None: starShape(s, c, std::min(w, h) * 2 / 5, std::min(w, h) / 6, 6, accent); break;
    }
}

// The picture of one card: its theme in the upper part and its name below.
void cardScene(Surface& s, Rect art, const CardInfo& c) {
    // Everything random in the picture derives from the card id, so a card looks the same each
    // time it is painted. The multiplication is unsigned, so a large id wraps around without
    // undefined behaviour.
    const std::uint32_t seed = static_cast<std::uint32_t>(c.id) * 7919u;
    const Pixel555 base = kindColour(c.kind);
    // Each channel lands between 96 and 245, which keeps the accent from being too dark against
    // the scene.
    const Pixel555 accent = ink(96 + static_cast<int>(hash32(seed) % 150), 96 + static_cast<int>(hash32(seed, 1) % 150),
                                96 + static_cast<int>(hash32(seed, 2) % 150));
    const int w = art.width(), h = art.height();
    const int terrainType = cardTerrain(c.id);
    fillGradient(s, art, lighter(base, 70), darker(base, 70));
    roughen(s, art, 10, seed);
    // The bottom 30 percent of the picture, where figures and towers stand. Terrain cards use a
    // taller ground of their own, starting at 40 percent.
    const Rect ground{art.left, art.top + h * 70 / 100, art.right, art.bottom};
    // Picks a nation from the seed and a salt, so different salts can give different nations on
    // one card while repeated paints agree. The remainder needs nations() to be non-empty.
    auto figureNation = [&](int salt) -> const NationInfo& {
        return nations()[hash32(seed, static_cast<std::uint32_t>(salt)) % nations().size()];
    };
    // The order of this chain is the priority: a summoning card shows its monster whatever its
    // target, and a card listed in cardTerrain shows terrain even if its target would select
    // another scene.
    if (c.kind == 1) {  // a summoning card shows its monster
        terrainGround(s, ground, c.id == 80 ? 7 : (c.id == 69 ? 1 : 0), seed);
        FigurePose pose;
        drawMonsterFigure(s, {art.left + w / 12, art.top + h / 12, art.right - w / 12, art.bottom - h / 12}, c.id, pose);
    } else if (terrainType >= 0 || c.target == 32) {
        // A card that targets terrain but has no entry in cardTerrain falls back to type 0, which
        // ends in the final branch below with a pale disc in the sky.
        const int type = terrainType >= 0 ? terrainType : 0;
        terrainGround(s, {art.left, art.top + h * 40 / 100, art.right, art.bottom}, type, seed);
        const TerrainInfo& t = terrain(type);
        if (type == 3) {  // peaks
            // The middle peak starts h / 10 lower than its neighbours. Each is w / 2 wide at a
            // spacing of w / 3, so they overlap into a range and the outer two run off the sides.
            // Each snow cap is painted after its own peak.
            for (int k = 0; k < 3; ++k) {
                const int px = art.left + w / 6 + k * w / 3;
                std::vector<Point> peak = {{px, art.top + h / 6 + (k % 2) * h / 10}, {px + w / 4, art.top + h * 60 / 100}, {px - w / 4, art.top + h * 60 / 100}};
                fillPolygon(s, peak, t.ground);
                std::vector<Point> snow = {{px, art.top + h / 6 + (k % 2) * h / 10}, {px + w / 12, art.top + h * 30 / 100}, {px - w / 12, art.top + h * 30 / 100}};
                fillPolygon(s, snow, t.feature);
            }
        } else if (type == 1) {  // trees
            // The trunk is painted first so that the crown covers its upper end. Odd trees start h
            // / 12 lower, which varies the row.
            for (int k = 0; k < 4; ++k) {
                const int px = art.left + w / 8 + k * w / 4;
                fillRect(s, {px - 2, art.top + h / 2, px + 3, art.top + h * 68 / 100}, ink(100, 70, 40));
                std::vector<Point> crown = {{px, art.top + h / 6 + (k % 2) * h / 12}, {px + w / 9, art.top + h * 55 / 100}, {px - w / 9, art.top + h * 55 / 100}};
                fillPolygon(s, crown, t.feature);
            }
        } else if (type == 5) {  // the fire mountain
            std::vector<Point> cone = {{art.left + w * 40 / 100, art.top + h / 4}, {art.left + w * 60 / 100, art.top + h / 4},
                                       {art.right - w / 10, art.top + h * 65 / 100}, {art.left + w / 10, art.top + h * 65 / 100}};
            fillPolygon(s, cone, t.ground);
            // The glow is painted after the cone and overlaps its flat top, which lies at h / 4.
            fillEllipse(s, {art.left + w * 38 / 100, art.top + h / 10, art.left + w * 62 / 100, art.top + h * 30 / 100}, t.feature);
        } else if (type == 6) {
            fillEllipse(s, {art.left + w / 6, art.top + h / 6, art.right - w / 6, art.top + h * 70 / 100}, t.ground);
            ellipseOutline(s, {art.left + w / 6, art.top + h / 6, art.right - w / 6, art.top + h * 70 / 100}, t.feature, 2);
        } else {
            fillEllipse(s, {art.right - w / 3, art.top + h / 12, art.right - w / 12, art.top + h / 4}, ink(250, 236, 140));
        }
    } else if (c.target == 64) {  // structures: a tower
        terrainGround(s, ground, 0, seed);
        tower(s, {art.left + w / 4, art.top + h / 10, art.right - w / 4, art.top + h * 80 / 100}, lighter(accent, 40),
              darker(accent, 60));
    } else if (c.target == 128) {  // global: the world
        // The diameter comes from the smaller side, and both box sides are built from d, so the
        // globe stays round in a picture of any proportions.
        const int d = std::min(w, h) * 60 / 100;
        globe(s, {art.left + (w - d) / 2, art.top + h / 10, art.left + (w - d) / 2 + d, art.top + h / 10 + d}, ink(80, 170, 80));
    } else if (c.target == 4 || c.target == 8 || c.target == 12) {  // groups: three figures
        terrainGround(s, ground, 0, seed);
        FigurePose pose;
        // Boxes are wider than their spacing, so later figures partly cover earlier ones. For w =
        // 80 they span 5 to 35, 25 to 55 and 45 to 75, with the middle one raised by h / 16.
        for (int k = 0; k < 3; ++k) {
            const int fx = art.left + k * w / 4 + w / 16;
            const Rect box{fx, art.top + h / 4 + (k == 1 ? -h / 16 : 0), fx + w * 3 / 8, art.top + h * 78 / 100};
            // Only target 8 alone shows monsters; 4 and the combined 12 show nation figures. The
            // index runs from 0 to 27, so monsterPictures() must hold at least 28 entries.
            if (c.target == 8) drawMonsterFigure(s, box, monsterPictures()[hash32(seed, static_cast<std::uint32_t>(k)) % 28], pose);
            else drawNationFigure(s, box, figureNation(k), pose, 0);
        }
    } else if (c.target == 16) {  // a square of the board
        fillDiamond(s, {art.left + w / 10, art.top + h * 35 / 100, art.right - w / 10, art.top + h * 75 / 100}, ink(150, 180, 100));
        frameRect(s, {art.left + w / 10, art.top + h * 35 / 100, art.right - w / 10, art.top + h * 75 / 100}, kKey, 0);
    } else {  // minions: one figure
        terrainGround(s, ground, 0, seed);
        FigurePose pose;
        const Rect box{art.left + w / 6, art.top + h / 8, art.left + w * 3 / 4, art.top + h * 80 / 100};
        if (c.target == 2) drawMonsterFigure(s, box, monsterPictures()[hash32(seed) % 28], pose);
        else drawNationFigure(s, box, figureNation(0), pose, 0);
    }
    // The card's own sign: a glyph from its name, a mana symbol when it names one.
    const int g = std::max(12, std::min(w, h) * 32 / 100);
    const Rect gbox{art.right - g - w / 20, art.top + h / 20, art.right - w / 20, art.top + h / 20 + g};
    // Mana takes precedence over the word table: glyphFor is consulted only when the name mentions
    // no mana kind.
    const int m = nameMana(c.name);
    if (m != 0) manaSymbol(s, gbox, m);
    else drawGlyph(s, gbox, glyphFor(c.name), accent);
}

}  // namespace

// Paints a complete card picture, splitting the surface into a scene above and a name band below.
// The band has a fixed height while the scene takes the rest, so the surface must be taller than
// 46 pixels when big and 30 otherwise.
void paintCardArt(Surface& s, const CardInfo& c, bool big) {
    const int w = s.width(), h = s.height();
    const int band = big ? 46 : 30;
    cardScene(s, {0, 0, w, h - band}, c);
    fillGradient(s, {0, h - band, w, h}, ink(48, 36, 24), ink(24, 18, 12));
    fillRect(s, {0, h - band, w, h - band + 1}, ink(200, 170, 90));
    const plat::Rect textBox{3, h - band + 2, w - 3, h - 2};
    const Pixel555 colour = ink(252, 240, 200);
    const int lineHeight = big ? 20 : 13;
    // A name that fits at full size goes on one bold, shadowed line. Longer names are wrapped at a
    // smaller height.
    if (textWidth(c.name, lineHeight, 700) <= textBox.width()) {
        TextStyle one;
        one.height = lineHeight;
        one.weight = 700;
        one.colour = colour;
        one.shadow = ink(8, 8, 8);
        drawText(s, textBox, c.name, one);
    } else {
        const int wrapped = big ? 18 : 12;
        // Two lines are chosen only if the name is at least 10 pixels shorter than two full
        // widths, because a break between words leaves part of the first line empty. Otherwise
        // three lines are planned, in a font 2 pixels smaller.
        const int lines = textWidth(c.name, wrapped, 400) <= 2 * textBox.width() - 10 ? 2 : 3;
        // Centres the lines in the band, and max keeps a block taller than the box from being
        // pushed far above it. For a big card with two lines, the box is 42 high and the text 36,
        // giving an offset of 3 - 1 = 2.
        const int top = textBox.top + std::max(0, (textBox.height() - lines * wrapped) / 2) - 1;
        drawParagraph(s, {textBox.left, top, textBox.right, textBox.bottom}, c.name, lines == 2 ? wrapped : wrapped - 2,
                      colour, true);
    }
    // Drawn last so that neither the scene nor the name band covers the border.
    frameRect(s, s.bounds(), ink(20, 16, 10), 1);
}

// Paints the empty card face with fixed places for name, cost and art. The 23-pixel strip equals
// the row height in paintCardNames, and the 94 by 125 well equals the art area in paintCardHolder,
// so these sizes must change together.
void paintCardFace(Surface& s) {
    const int w = s.width(), h = s.height();
    fillGradient(s, s.bounds(), ink(196, 170, 116), ink(150, 120, 76));
    roughen(s, s.bounds(), 10, 5);
    frameRect(s, s.bounds(), ink(70, 50, 24), 2);
    fillRect(s, {0, 0, w, 23}, ink(60, 44, 28));                    // name strip
    fillRect(s, {0, 23, 12, h - 2}, ink(120, 92, 56));              // cost column
    well(s, {12, 23, 12 + 94, 23 + 125});                           // art
}

// Paints one 23-pixel row per card, in the order of cards(), so a card's row is its index in that
// list. The surface needs 23 times the number of cards in height to show them all.
void paintCardNames(Surface& s) {
    // One font for every name: the largest height at which the longest name fits the strip.
    const int room = s.width() - 6;
    // The height only ever goes down, so one pass over the cards suffices: names checked earlier
    // still fit after a later one lowers it. It stops at 8, even if a name is still too wide
    // there.
    int height = 14;
    for (const CardInfo& c : cards()) {
        while (height > 8 && textWidth(c.name, height, 700) > room) --height;
    }
    int row = 0;
    for (const CardInfo& c : cards()) {
        const Rect r{0, row * 23, s.width(), row * 23 + 23};
        fillGradient(s, r, ink(72, 54, 32), ink(44, 32, 20));
        fillRect(s, {r.left, r.bottom - 1, r.right, r.bottom}, ink(160, 130, 70));
        TextStyle t;
        t.height = height;
        t.weight = 700;
        t.colour = ink(250, 236, 190);
        t.shadow = ink(16, 12, 8);
        // Shrinking single names would undo the common height found above.
        t.shrinkToFit = false;
        // The 3-pixel inset on each side matches the 6 pixels taken off when room was computed.
        drawText(s, r.inflate(-3, 0), c.name, t);
        ++row;
    }
}

// Paints the holder around a card: look 1 is squandered, 2 is an effect, and any other value is
// the plain holder without a caption. The squandered look moves the name and art up, leaving more
// space below for its caption.
void paintCardHolder(Surface& s, int look) {
    const int w = s.width(), h = s.height();
    const bool squandered = look == 1;
    const Pixel555 top = look == 2 ? ink(90, 110, 200) : (squandered ? ink(150, 140, 130) : ink(200, 176, 120));
    const Pixel555 bottom = look == 2 ? ink(40, 50, 120) : (squandered ? ink(100, 90, 84) : ink(150, 120, 70));
    fillGradient(s, s.bounds(), top, bottom);
    roughen(s, s.bounds(), 10, 11 + static_cast<std::uint32_t>(look));
    goldFrame(s, s.bounds());
    const int nameY = squandered ? 9 : 20, artY = squandered ? 31 : 44;
    fillRect(s, {20, nameY, 130, nameY + 23}, ink(60, 44, 28));
    // One pixel larger than the 94 by 125 art on every side, so the rim of the well stays visible
    // once the art is placed at x = 32 and y = artY.
    well(s, {31, artY - 1, 32 + 94 + 1, artY + 125 + 1});
    TextStyle t;
    t.height = 15;
    t.weight = 700;
    t.colour = squandered ? ink(230, 40, 30) : (look == 2 ? ink(230, 236, 255) : ink(70, 50, 24));
    if (squandered) drawText(s, {4, artY + 128, w - 4, h - 4}, "SQUANDERED", t);
    else if (look == 2) drawText(s, {4, artY + 128, w - 4, h - 4}, "Effect", t);
}

// Frame for the enlarged card, with an art area of 188 by 250, exactly twice that of the small
// card. A squandered card shifts its art up by 11 and its text panel by 15, which frees the bottom
// for the caption.
void paintBigCardFrame(Surface& s, bool squandered) {
    const int w = s.width(), h = s.height();
    const int up = squandered ? 15 : 0;
    fillGradient(s, s.bounds(), squandered ? ink(160, 150, 140) : ink(206, 182, 128),
                 squandered ? ink(110, 100, 92) : ink(156, 124, 74));
    roughen(s, s.bounds(), 10, 21);
    goldFrame(s, s.bounds());
    const int artY = squandered ? 9 : 20;
    well(s, {21, artY - 1, 22 + 188 + 1, artY + 250 + 1});
    // The text panel behind the name, type and description (black text).
    fillRect(s, {20, 282 - up, w - 14, 428 - up}, ink(238, 226, 190));
    // The panel fill has covered the first texture, so it is roughened again, with a lower
    // strength than the frame to keep the text readable.
    roughen(s, {20, 282 - up, w - 14, 428 - up}, 6, 22);
    frameRect(s, {20, 282 - up, w - 14, 428 - up}, ink(150, 120, 70), 1);
    fillRect(s, {22, 284 - up, 37, 426 - up}, ink(214, 198, 156));  // cost column
    // The two rules lie 15 pixels apart and separate the name, the type and the description. They
    // start at 40, to the right of the cost column, and move with the panel through up.
    fillRect(s, {40, 299 - up, w - 18, 300 - up}, ink(150, 120, 70));
    fillRect(s, {40, 314 - up, w - 18, 315 - up}, ink(150, 120, 70));
    if (squandered) {
        TextStyle t;
        t.height = 16;
        t.weight = 700;
        t.colour = ink(210, 30, 24);
        drawText(s, {20, h - 28, w - 14, h - 8}, "SQUANDERED", t);
    }
}

// Paints only selected pixels and leaves the others as they were, so what the surface held before
// remains between them.
void paintCardHighlight(Surface& s) {
    // A golden rim and a sparse hatch: the art shows through.
    const int w = s.width(), h = s.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The rim is 4 pixels wide on each side, and half of its pixels are skipped in a
            // checkerboard.
            const bool rim = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            if (rim ? (x + y) % 2 == 0 : (x + y) % 6 == 0 && (x - y + 600) % 6 == 3) continue;
            // Inside the rim one pixel in seven is set, moving two to the left with each row: x =
            // 6, 13, 20 in row 4, then 4, 11, 18 in row 5. This gives the slanted hatch.
            if (rim || ((x + 2 * y) % 7 == 0)) s.set(x, y, rim ? ink(255, 224, 64) : ink(255, 240, 140));
        }
    // The corner belongs to the skipped half of the checkerboard, so the loop never writes it;
    // here it gets the key colour explicitly.
    s.set(0, 0, kKey);
}

// Paints the reverse of a card. The name band and mana column start at 1 so that the one-pixel
// frame stays visible around them.
void paintCardBack(Surface& s) {
    const int w = s.width(), h = s.height();
    fillGradient(s, s.bounds(), ink(110, 80, 48), ink(70, 50, 30));
    roughen(s, s.bounds(), 10, 33);
    frameRect(s, s.bounds(), ink(200, 170, 90), 1);
    fillRect(s, {1, 1, w - 1, 15}, ink(40, 28, 18));         // name band
    fillRect(s, {1, 15, 12 + 6, h - 1}, ink(90, 64, 38));    // mana column
    // The well starts at 17, 14 and so overlaps the column and the band by one pixel each. It has
    // to be drawn after them for its rim to close the gap cleanly.
    well(s, {17, 14, w - 4, h - 3});
}

}  // namespace orv::data
