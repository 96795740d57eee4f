#pragma once
// Text: decoding of the programs' strings, measurement, and DrawText-style
// layout with the flags below, drawn in a font onto a surface.
//
// Strings are UTF-8. A byte that does not start a valid UTF-8 sequence is read
// as a Windows Latin 1 character (0x85 is the ellipsis, 0xE9 an e with acute),
// so texts written by older files and game data always draw.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

namespace plat {

class Dc;

// DrawText flags; values as the game code writes them.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;       // single-line text only
constexpr unsigned DT_BOTTOM = 0x8;        // single-line text only
constexpr unsigned DT_WORDBREAK = 0x10;    // wrap between words at the right edge
constexpr unsigned DT_SINGLELINE = 0x20;   // line breaks do not break
constexpr unsigned DT_NOCLIP = 0x100;      // do not clip to the rectangle
constexpr unsigned DT_CALCRECT = 0x400;    // measure only: the rectangle becomes the text's
constexpr unsigned DT_NOPREFIX = 0x800;    // "&" is plain; otherwise "&x" underlines x and "&&" is "&"
constexpr unsigned DT_EDITCONTROL = 0x2000;  // with DT_WORDBREAK, a word wider than the line breaks between characters
constexpr unsigned DT_END_ELLIPSIS = 0x8000;  // a line too wide ends in "..."

std::u32string decodeText(std::string_view text);
std::string encodeText(std::u32string_view text);

// The character "&" marks in text (the first one drawn underlined without DT_NOPREFIX), or 0.
char32_t mnemonicOf(std::string_view text);

// Width of one line of text (line breaks have no width) and the font's line height.
Size textExtent(const Font& font, std::string_view text);

struct TextLine {
    std::u32string text;
    Point pos;    // top-left of the line's cell
    int width = 0;
    std::vector<std::size_t> underlined;  // indexes into text: mnemonic characters
};

struct TextLayout {
    std::vector<TextLine> lines;
    int lineHeight = 0;
    int ascent = 0;
    Rect bounds;     // what DT_CALCRECT makes of the rectangle
    int result = 0;  // DrawText's return value: the height of the text, or with
                     // DT_VCENTER or DT_BOTTOM the offset of its bottom from the top
};

// Lays the text out in rect as DrawText does with these flags. Without
// DT_SINGLELINE, "\r\n", "\n" and "\r" start new lines; with DT_WORDBREAK,
// lines also break at blanks before a word that would cross the right edge
// (a word wider than the rectangle keeps a line of its own, or with DT_EDITCONTROL
// breaks after the last character that fits). DT_CALCRECT
// keeps the left and top edges: the right edge moves to bound the widest
// line, the bottom to bound the last.
TextLayout layoutText(const Font& font, std::string_view text, const Rect& rect, unsigned flags);

struct TextPaint {
    ColorRef color = rgb(0, 0, 0);
    bool opaque = false;                      // fill each line's cell first
    ColorRef background = rgb(255, 255, 255);
};

// Draws a layout: offset moves layout coordinates to surface coordinates;
// clip is in surface coordinates.
void paintText(Surface& target, const Font& font, const TextLayout& layout, Point offset, const Rect& clip,
               const TextPaint& paint);

// DrawText on a device context: its font (defaultFont() when none is
// selected), text colour and background mode; rect is logical. With
// DT_CALCRECT nothing is drawn and rect becomes the text's rectangle.
// Returns the height of the text.
int drawText(Dc& dc, std::string_view text, Rect& rect, unsigned flags);
int drawText(Dc& dc, std::string_view text, const Rect& rect, unsigned flags);
// One line with its cell's top-left corner at (x, y); no prefix handling.
void textOut(Dc& dc, int x, int y, std::string_view text);
// textExtent in the device context's font.
Size textExtent(const Dc& dc, std::string_view text);

}  // namespace plat
