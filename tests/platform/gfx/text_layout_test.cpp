/*
 * Pins how layoutText breaks text into lines, places them in a rectangle and reports the height
 * used, for different combinations of the DT_ flags. Expected line texts, tops and results are
 * written out as numbers, while widths and x positions are computed from the same font the layout
 * used. Later tests cover cutting words that are too wide, the bounds reported for DT_CALCRECT,
 * and the rule that laying text out again in its measured bounds gives the same lines.
 */
#include "platform/gfx/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

// Used on the test side only, to turn the DT_ flags of a case into the x position expected for
// each line.
enum class Align { Left, Center, Right };

struct ExpectedLine {
    const char* text;
    // Indexes into the displayed text, after the ampersands are taken out: "E&xit" shows "Exit"
    // with index 1 underlined. The default lets cases without a mnemonic leave it out.
    std::vector<std::size_t> underlined = {};
};

struct LayoutCase {
    const char* name;
    const char* text;
    Rect rect;
    unsigned flags;
    std::vector<ExpectedLine> lines;
    int top;     // y of the first line's cell
    // Counted from the top of the rectangle, not from y 0: three lines in a rectangle that starts
    // at y 20 give 48. Any gap above the text is included.
    int result;  // drawText's return value
};

// Arial at 16 pixels: line height 16. Widths are measured with the font, so
// the table pins where lines break and how they are placed.
TEST(TextLayout, LinesBreaksAndPlacement) {
    const Font font("Arial", 16);
    // Vertical placement, worked through: one 16 pixel line in a 40 pixel rectangle is centred at
    // (40 - 16) / 2 = 12 and ends at 28, the result; at the bottom it starts at 24 and ends at 40.
    // Without DT_SINGLELINE the vertical flag has no effect, so the line starts at 0.
    const LayoutCase cases[] = {
        {"wraps between words", "The quick brown fox jumps", {10, 20, 90, 200}, DT_WORDBREAK,
         {{"The quick"}, {"brown fox"}, {"jumps"}}, 20, 48},
        {"centred wrap", "The quick brown fox jumps", {10, 20, 90, 200}, DT_WORDBREAK | DT_CENTER,
         {{"The quick"}, {"brown fox"}, {"jumps"}}, 20, 48},
        {"blanks at a break are dropped", "The quick     brown", {0, 0, 70, 100}, DT_WORDBREAK,
         {{"The quick"}, {"brown"}}, 0, 32},
        {"a word wider than the line stands alone", "a supercalifragilistic b", {0, 0, 40, 100}, DT_WORDBREAK,
         {{"a"}, {"supercalifragilistic"}, {"b"}}, 0, 48},
        {"without wordbreak a long line stays", "The quick brown fox jumps", {0, 0, 40, 100}, DT_RIGHT,
         {{"The quick brown fox jumps"}}, 0, 16},
        {"line breaks of every kind", "one\r\ntwo\nthree\rfour", {0, 0, 100, 100}, 0,
         {{"one"}, {"two"}, {"three"}, {"four"}}, 0, 64},
        {"empty lines count", "one\n\nthree", {0, 0, 100, 100}, 0, {{"one"}, {""}, {"three"}}, 0, 48},
        {"a final break adds no line", "abc\r\n", {0, 0, 100, 100}, 0, {{"abc"}}, 0, 16},
        {"single line ignores breaks", "one\r\ntwo", {0, 0, 100, 100}, DT_SINGLELINE | DT_WORDBREAK,
         {{"onetwo"}}, 0, 16},
        {"wrap inside paragraphs", "The quick brown\nfox", {0, 0, 70, 100}, DT_WORDBREAK,
         {{"The quick"}, {"brown"}, {"fox"}}, 0, 48},
        {"vertical centre", "Ready", {0, 0, 60, 40}, DT_SINGLELINE | DT_VCENTER | DT_CENTER, {{"Ready"}}, 12, 28},
        {"bottom", "Ready", {0, 0, 60, 40}, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, {{"Ready"}}, 24, 40},
        {"vertical centre needs a single line", "Ready", {0, 0, 60, 40}, DT_VCENTER, {{"Ready"}}, 0, 16},
        {"mnemonic", "&File", {0, 0, 100, 20}, DT_SINGLELINE, {{"File", {0}}}, 0, 16},
        {"mnemonic inside", "E&xit", {0, 0, 100, 20}, DT_SINGLELINE, {{"Exit", {1}}}, 0, 16},
        {"doubled ampersand", "Save && Exit", {0, 0, 100, 20}, DT_SINGLELINE, {{"Save & Exit"}}, 0, 16},
        {"lone final ampersand", "Rock&", {0, 0, 100, 20}, DT_SINGLELINE, {{"Rock"}}, 0, 16},
        {"no prefix", "&File && Co", {0, 0, 100, 20}, DT_SINGLELINE | DT_NOPREFIX, {{"&File && Co"}}, 0, 16},
        {"ellipsis cuts a long line", "A very long deck name", {0, 0, 60, 20}, DT_SINGLELINE | DT_END_ELLIPSIS,
         {{"A very l..."}}, 0, 16},
        {"ellipsis leaves a fitting line", "Ready", {0, 0, 60, 20}, DT_SINGLELINE | DT_END_ELLIPSIS,
         {{"Ready"}}, 0, 16},
        {"ellipsis drops a cut mnemonic", "Long name &z", {0, 0, 50, 20}, DT_SINGLELINE | DT_END_ELLIPSIS,
         {{"Long ..."}}, 0, 16},
        {"ellipsis keeps a mnemonic before the cut", "&Long name here", {0, 0, 50, 20},
         DT_SINGLELINE | DT_END_ELLIPSIS, {{"Long ...", {0}}}, 0, 16},
        {"ellipsis on a long word of a wrapped text", "a supercalifragilistic b", {0, 0, 40, 100},
         DT_WORDBREAK | DT_END_ELLIPSIS, {{"a"}, {"sup..."}, {"b"}}, 0, 48},
        {"empty text is one empty line", "", {0, 0, 60, 40}, 0, {{""}}, 0, 16},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout lay = layoutText(font, c.text, c.rect, c.flags);
        EXPECT_EQ(lay.lineHeight, 16);
        EXPECT_EQ(lay.result, c.result);
        // Must be fatal, because the loop below indexes lay.lines with the count of the expected
        // lines.
        ASSERT_EQ(lay.lines.size(), c.lines.size());
        // DT_CENTER is tested first, and neither flag means left.
        const Align align = (c.flags & DT_CENTER) ? Align::Center : (c.flags & DT_RIGHT) ? Align::Right : Align::Left;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const TextLine& line = lay.lines[i];
            EXPECT_EQ(encodeText(line.text), c.lines[i].text) << "line " << i;
            EXPECT_EQ(line.underlined, c.lines[i].underlined) << "line " << i;
            // The stored width has to match the final text, after ampersands are removed and an
            // ellipsis is added, since the x position is derived from it.
            EXPECT_EQ(line.width, font.width(line.text)) << "line " << i;
            // Only the ellipsis promises that a line fits; without it a long word or an unbroken
            // line may be wider than the rectangle.
            if (c.flags & DT_END_ELLIPSIS) {
                EXPECT_LE(line.width, c.rect.width()) << "line " << i;
            }
            // A line wider than the rectangle is not clamped: right aligned in a rectangle from 0
            // to 40, it starts at a negative x.
            const int x = align == Align::Left     ? c.rect.left
                          : align == Align::Center ? c.rect.left + (c.rect.width() - line.width) / 2
                                                   : c.rect.right - line.width;
            EXPECT_EQ(line.pos, (Point{x, c.top + 16 * static_cast<int>(i)})) << "line " << i;
        }
    }
}

// With DT_EDITCONTROL a word wider than the line (an address) is cut after its last
// character that fits, so every line fits and nothing is lost; a line narrower than one
// character still takes one.
TEST(TextLayout, EditControlBreaksAWordWiderThanTheLine) {
    const Font font("Arial", 16);
    const std::string address = "http://127.0.0.1:8060/config/Orvalis/urls?TopTen&login=dora";
    const std::string text = "Open " + address + " now";
    const Rect rect{0, 0, 120, 400};
    // DT_NOPREFIX keeps the "&" of the address as text; otherwise it would be taken out as a
    // mnemonic mark and the final comparison would fail.
    const TextLayout lay = layoutText(font, text, rect, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    // At least "Open", two or more pieces of the address, and the end of the text.
    ASSERT_GE(lay.lines.size(), 4u);
    EXPECT_EQ(encodeText(lay.lines.front().text), "Open");
    std::string joined;
    for (std::size_t i = 0; i < lay.lines.size(); ++i) {
        const std::string line = encodeText(lay.lines[i].text);
        EXPECT_LE(lay.lines[i].width, rect.width()) << line;
        // The first line ends at a blank and the last one has no successor, so neither shows where
        // a word was cut.
        if (i > 0 && i + 1 < lay.lines.size()) {
            // Cut inside the address: one more character would not have fitted.
            const std::string next = encodeText(lay.lines[i + 1].text);
            // The line before "now" ended because the address did, not because it was full.
            if (next != "now") {
                EXPECT_GT(font.width(decodeText(line + next.substr(0, 1))), rect.width()) << line;
            }
        }
        joined += (i ? " " : "") + line;
    }
    EXPECT_NE(joined.find("http://127.0.0.1"), std::string::npos) << joined;
    std::string compact = joined;
    // The joining blanks also fall inside the address, at each cut. Neither the address nor the
    // words contain blanks of their own, so removing all of them leaves just the characters that
    // must have survived.
    std::erase(compact, ' ');
    EXPECT_EQ(compact, "Open" + address + "now");

    // No character fits in one pixel, so taking at least one per line is what lets the layout move
    // forward and finish.
    const TextLayout narrow = layoutText(font, "abc", Rect{0, 0, 1, 100}, DT_WORDBREAK | DT_EDITCONTROL);
    ASSERT_EQ(narrow.lines.size(), 3u);
    EXPECT_EQ(encodeText(narrow.lines[2].text), "c");
    // Without the flag the word keeps its line, as before.
    EXPECT_EQ(layoutText(font, text, rect, DT_WORDBREAK | DT_NOPREFIX).lines.size(), 3u);
}

TEST(TextLayout, CalcRectBoundsTheText) {
    const Font font("Arial", 16);
    struct Case {
        const char* name;
        const char* text;
        Rect rect;
        unsigned flags;
        const char* widest;  // the line whose width sets the right edge
        int lines;
    };
    // The rectangle gives the wrapping width and the top left corner; the height of the text does
    // not depend on it. The second case is 1 pixel high and still yields 48, and the empty text
    // yields a width of 0 and a height of 16.
    const Case cases[] = {
        {"wrapped text narrows to its widest line", "The quick brown fox jumps", {10, 20, 90, 200}, DT_WORDBREAK,
         "The quick", 3},
        {"a long word widens the rectangle", "a supercalifragilistic b", {5, 5, 40, 6}, DT_WORDBREAK,
         "supercalifragilistic", 3},
        {"single line, centred, keeps its left edge", "Ready", {0, 0, 200, 50},
         DT_SINGLELINE | DT_CENTER | DT_VCENTER, "Ready", 1},
        {"empty text keeps one line", "", {3, 4, 60, 40}, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout lay = layoutText(font, c.text, c.rect, c.flags | DT_CALCRECT);
        const int w = textExtent(font, c.widest).cx;
        // Left and top stay where they were even with DT_CENTER and DT_VCENTER, while right and
        // bottom are computed from the text.
        EXPECT_EQ(lay.bounds, (Rect{c.rect.left, c.rect.top, c.rect.left + w, c.rect.top + 16 * c.lines}));
        EXPECT_EQ(lay.result, 16 * c.lines);
    }
}

// The card help and message box pattern: measure with word breaks, then draw
// vertically centred; measuring and drawing must break the same lines.
TEST(TextLayout, MeasuredRectangleHoldsTheSameLines) {
    const Font font("Arial", 18);
    const char* text = "Your opponent has left the game. You win this duel and keep your cards.";
    const Rect box{40, 100, 260, 300};
    const TextLayout measured = layoutText(font, text, box, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    // The measured rectangle is exactly as wide as the widest line, so a line whose width equals
    // the available width must count as fitting. A strict comparison would break that line once
    // more here.
    const TextLayout inBounds = layoutText(font, text, measured.bounds, DT_WORDBREAK | DT_CENTER);
    const TextLayout inBox = layoutText(font, text, box, DT_WORDBREAK | DT_CENTER);
    // With a single line the comparison below would say nothing about where lines break.
    ASSERT_GT(inBox.lines.size(), 1u);
    ASSERT_EQ(inBounds.lines.size(), inBox.lines.size());
    for (std::size_t i = 0; i < inBox.lines.size(); ++i) EXPECT_EQ(inBounds.lines[i].text, inBox.lines[i].text);
    EXPECT_LE(measured.bounds.width(), box.width());
}

}  // namespace
}  // namespace plat
