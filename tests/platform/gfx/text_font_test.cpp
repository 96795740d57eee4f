/*
 * Checks how a requested face, height, weight and slant resolve to a font file, how text is
 * measured with the result, and how bytes become code points and back. Local tables drive the
 * larger tests, and each case streams its input or name into the failure message. The expected
 * file names and pixel widths hold only where the Liberation Sans files are installed, since the
 * other requested names resolve to them too.
 */
#include "platform/gfx/font.h"
#include "platform/gfx/text.h"

#include <gtest/gtest.h>

#include <string>

namespace plat {
namespace {

// The size test has to come first: for an s shorter than tail the unsigned subtraction would wrap,
// and compare throws when its start lies past the end.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FontResolution, FacesResolveToInstalledFiles) {
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* file;  // file name the face must come from
    };
    const Case cases[] = {
        {"Arial", 400, false, "LiberationSans-Regular.ttf"},
        {"ARIAL", 400, false, "LiberationSans-Regular.ttf"},
        {"Liberation Sans", 400, false, "LiberationSans-Regular.ttf"},
        {"Arial", 600, false, "LiberationSans-Bold.ttf"},  // semibold is drawn bold
        {"Arial", 700, false, "LiberationSans-Bold.ttf"},
        {"Arial", 400, true, "LiberationSans-Italic.ttf"},
        {"Arial", 700, true, "LiberationSans-BoldItalic.ttf"},
        {"No Such Face At All", 400, false, "LiberationSans-Regular.ttf"},
        {"", 400, false, "LiberationSans-Regular.ttf"},
    };
    for (const Case& c : cases) {
        Font f(c.face, 16, c.weight, c.italic);
        EXPECT_TRUE(endsWith(f.file(), c.file)) << c.face << " " << c.weight << " -> " << f.file();
        EXPECT_EQ(f.family(), "Liberation Sans") << c.face;
        // The font remembers the name as it was asked for, even "ARIAL" or an empty string, while
        // family() names what was found.
        EXPECT_EQ(f.face(), c.face);
    }
}

TEST(FontResolution, SameRequestSharesOneInstance) {
    Font a("Arial", 24);
    EXPECT_TRUE(a.sameInstance(Font("arial", 24)));
    EXPECT_TRUE(a.sameInstance(Font("Liberation Sans", 24)));  // one face file, one size
    EXPECT_FALSE(a.sameInstance(Font("Arial", 25)));
    // Bold comes from a file of its own, so the same height still needs a second instance.
    EXPECT_FALSE(a.sameInstance(Font("Arial", 24, Font::kBold)));
    EXPECT_TRUE(Font().sameInstance(defaultFont()));
}

// Liberation Sans has the widths of its Windows counterpart, in units of
// 1/2048 em: H 1479, e 1139, l 455, o 1139. A cell height of 24 pixels gives
// an em of 24 * 2048 / (1854 + 434) = 21.48, used as 21 pixels; an em of 20
// is asked for with -20. Each advance is rounded to whole pixels.
TEST(FontMetrics, HelloInLiberationSans) {
    struct Case {
        int height;
        int width;  // of "Hello"
        int lineHeight;
        int ascent;
    };
    // At height 16 the em is 16 * 2048 / 2288 = 14.3, used as 14: H comes to 10.1, e and o to 7.8
    // and l to 3.1, hence 10 + 8 + 3 + 3 + 8 = 32.
    const Case cases[] = {
        {24, 15 + 12 + 5 + 5 + 12, 24, 19},
        {-20, 14 + 11 + 4 + 4 + 11, 22, 18},  // 1854 and 434 units at 20 pixels: 18.1 and 4.2
        {16, 10 + 8 + 3 + 3 + 8, 16, 13},
    };
    for (const Case& c : cases) {
        Font f("Arial", c.height);
        EXPECT_EQ(textExtent(f, "Hello"), (Size{c.width, c.lineHeight})) << c.height;
        EXPECT_EQ(f.metrics().ascent, c.ascent) << c.height;
        EXPECT_EQ(f.metrics().ascent + f.metrics().descent, f.metrics().height) << c.height;
    }
}

TEST(FontMetrics, WidthsFollowWeightAndIgnoreControls) {
    Font normal("Arial", 24);
    Font bold("Arial", 24, Font::kBold);
    EXPECT_GT(textExtent(bold, "Hello world").cx, textExtent(normal, "Hello world").cx);
    EXPECT_EQ(textExtent(normal, "").cx, 0);
    // Line breaks measure nothing; a tab measures as a blank.
    EXPECT_EQ(textExtent(normal, "ab\r\ncd").cx, textExtent(normal, "abcd").cx);
    EXPECT_EQ(textExtent(normal, "a\tb").cx, textExtent(normal, "a b").cx);
}

TEST(TextDecoding, InvalidUtf8BytesReadAsWindowsLatin1) {
    struct Case {
        const char* name;
        std::string in;
        std::u32string out;
    };
    // Bytes that form no valid UTF-8 sequence are read one at a time: F4 90 80 80 would be
    // 0x110000, so it gives four characters instead of one. The explicit lengths keep a string
    // with an embedded NUL from ending there.
    const Case cases[] = {
        {"ascii", "Deck 1", U"Deck 1"},
        {"utf8 two bytes", "Caf\xC3\xA9", U"Caf\u00E9"},
        {"utf8 three bytes", "\xE2\x80\xA6", U"\u2026"},
        {"utf8 four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"lone latin1 byte", "Caf\xE9", U"Caf\u00E9"},
        {"ellipsis byte", "Name\x85", U"Name\u2026"},
        {"euro byte", "\x80", U"\u20AC"},
        {"unassigned byte stays a control", "\x81", U"\u0081"},
        {"truncated sequence at end", "ab\xC3", U"ab\u00C3"},
        {"overlong nul", std::string("\xC0\x80", 2), U"\u00C0\u20AC"},
        {"surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u20AC"},
        {"past the last code point", "\xF4\x90\x80\x80", U"\u00F4\u0090\u20AC\u20AC"},
        {"embedded nul", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeText(c.in), c.out) << c.name;
}

TEST(TextDecoding, EncodeRoundTripsAndReplacesInvalidCodePoints) {
    const std::string text = "Caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80";
    EXPECT_EQ(encodeText(decodeText(text)), text);
    // The round trip does not restore a stray Windows byte: E9 is decoded to U+00E9 and written
    // back as two UTF-8 bytes.
    EXPECT_EQ(encodeText(decodeText("Caf\xE9")), "Caf\xC3\xA9");
    // A surrogate and a value past 0x10FFFF have no UTF-8 form, so each one is written as U+FFFD,
    // the bytes EF BF BD.
    EXPECT_EQ(encodeText(std::u32string{char32_t(0xD800), char32_t(0x110000)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace plat
