// Reading the bitmap files of the screens: the forms that load, and damaged files that
// are refused without reading past their end.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "game/shell/screen_picture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first, the byte order of bitmap files: 0x7FFF becomes FF 7F. The index isn't
// checked, so at + 1 must lie inside the vector.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bitmap file of w x h at `bits`, whose pixel (x, y) as seen on screen is made by
// `pixel`, written bottom-up unless topDown.
template <class Pixel>
Bytes MakeBitmap(int w, int h, int bits, bool topDown, Pixel pixel, int paletteEntries = 0) {
    // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits: (120 + 31)
    // / 32 is 4, so 16 bytes, of which 15 hold pixels.
    const std::size_t stride = ((static_cast<std::size_t>(w) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
    // The pixels follow the 14-byte file header, the 40-byte information header and a palette of
    // four bytes an entry.
    const std::size_t pixelsAt = 54 + static_cast<std::size_t>(paletteEntries) * 4;
    Bytes b(pixelsAt + stride * static_cast<std::size_t>(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, static_cast<std::uint32_t>(pixelsAt));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(w));
    // A negative height marks a file whose first row is the top one; the cast keeps its two's
    // complement bits.
    Put32(b, 22, static_cast<std::uint32_t>(topDown ? -h : h));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<std::uint16_t>(bits));
    Put32(b, 46, static_cast<std::uint32_t>(paletteEntries));
    for (int i = 0; i < paletteEntries; ++i) {
        const std::size_t at = 54 + static_cast<std::size_t>(i) * 4;
        b[at] = static_cast<std::uint8_t>(i * 8);        // blue
        b[at + 1] = static_cast<std::uint8_t>(255 - i);  // green
        b[at + 2] = static_cast<std::uint8_t>(i * 2);    // red
    }
    for (int y = 0; y < h; ++y) {
        // In a bottom-up file of three rows, screen row 0 lands in file row 2 and screen row 2 in
        // file row 0.
        const int fileRow = topDown ? y : h - 1 - y;
        // The callback gets the offset where the row starts and must add the bytes for x itself,
        // since that step depends on the pixel size.
        for (int x = 0; x < w; ++x) pixel(b, pixelsAt + stride * static_cast<std::size_t>(fileRow), x, y);
    }
    return b;
}

// For the 5 x 3 pictures the largest values are 160, 100 and 120, so each component fits in a byte
// and put24 loses nothing in its casts.
plat::Pixel555 Expected555(int x, int y) { return plat::toPixel555(x * 40, y * 50, (x + y) * 20); }

TEST(ScreenPicture, DecodesTheUncompressedForms) {
    struct Case {
        const char* name;
        Bytes file;
    };
    auto put16 = [](Bytes& b, std::size_t row, int x, int y) {
        Put16(b, row + static_cast<std::size_t>(x) * 2, Expected555(x, y));
    };
    // Writes the components of Expected555 in file order, blue, green, red, so one expected value
    // serves both depths.
    auto put24 = [](Bytes& b, std::size_t row, int x, int y) {
        const std::size_t at = row + static_cast<std::size_t>(x) * 3;
        b[at] = static_cast<std::uint8_t>((x + y) * 20);
        b[at + 1] = static_cast<std::uint8_t>(y * 50);
        b[at + 2] = static_cast<std::uint8_t>(x * 40);
    };
    // A width of 5 leaves padding at both depths: 10 of 12 bytes used at 16 bits, 15 of 16 at 24.
    // A reader that ignored it would go wrong from the second row on.
    const Case cases[] = {
        {"16 bits bottom-up", MakeBitmap(5, 3, 16, false, put16)},
        {"16 bits top-down", MakeBitmap(5, 3, 16, true, put16)},
        {"24 bits bottom-up, padded rows", MakeBitmap(5, 3, 24, false, put24)},
    };
    for (const Case& c : cases) {
        std::string error;
        auto s = DecodeBitmapFile(c.file, &error);
        ASSERT_TRUE(s) << c.name << ": " << error;
        ASSERT_EQ(s->size(), (plat::Size{5, 3})) << c.name;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(s->at(x, y), Expected555(x, y)) << c.name << " " << x << "," << y;
    }

    // The six pixels carry the indexes 0 to 5, so each of the six palette entries is used once.
    const Bytes indexed = MakeBitmap(
        3, 2, 8, false, [](Bytes& b, std::size_t row, int x, int y) { b[row + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x + 3 * y); },
        6);
    auto s = DecodeBitmapFile(indexed);
    ASSERT_TRUE(s);
    // Pixel (2, 1) holds 2 + 3 * 1 = 5, whose entry is red 5 * 2, green 255 - 5 and blue 5 * 8.
    EXPECT_EQ(s->at(2, 1), plat::toPixel555(10, 250, 40));  // palette entry 5
    // The top bit of a 16-bit pixel is not colour.
    Bytes high = MakeBitmap(1, 1, 16, false, [](Bytes& b, std::size_t row, int, int) { Put16(b, row, 0xFFFF); });
    EXPECT_EQ(DecodeBitmapFile(high)->at(0, 0), 0x7FFF);
}

TEST(ScreenPicture, RefusesDamagedAndUnsupportedFiles) {
    auto blank = [](Bytes&, std::size_t, int, int) {};
    const Bytes good = MakeBitmap(4, 4, 16, false, blank);
    // The undamaged file has to load first, or the refusals below could have some cause other than
    // the damage.
    ASSERT_TRUE(DecodeBitmapFile(good));
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // The good file is 86 bytes long: 54 of headers and four rows of 8. Losing one byte therefore
    // cuts the last row, and a height of 4000 would need 32000 bytes of pixels.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"headers cut", [](Bytes& b) { b.resize(40); }},
        {"pixels cut", [](Bytes& b) { b.pop_back(); }},
        {"no signature", [](Bytes& b) { b[0] = 'X'; }},
        {"small information header", [](Bytes& b) { Put32(b, 14, 12); }},
        {"huge information header", [](Bytes& b) { Put32(b, 14, 0xFFFFFFF0u); }},
        {"run-length", [](Bytes& b) { Put32(b, 30, 6); }},
        {"bit fields", [](Bytes& b) { Put32(b, 30, 3); }},
        {"1 bit", [](Bytes& b) { Put16(b, 28, 1); }},
        {"32 bits", [](Bytes& b) { Put16(b, 28, 32); }},
        {"zero width", [](Bytes& b) { Put32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { Put32(b, 18, static_cast<std::uint32_t>(-4)); }},
        {"huge width", [](Bytes& b) { Put32(b, 18, 100000); }},
        {"zero height", [](Bytes& b) { Put32(b, 22, 0); }},
        {"most negative height",
         [](Bytes& b) { Put32(b, 22, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::min())); }},
        {"taller than the file", [](Bytes& b) { Put32(b, 22, 4000); }},
        {"palette larger than 256", [](Bytes& b) {
             // The depth becomes 8 so that the file is an indexed one; 257 entries are one more
             // than an 8-bit index can reach.
             Put16(b, 28, 8);
             Put32(b, 46, 257);
         }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the damage doesn't add up from one case to the next.
        Bytes b = good;
        c.damage(b);
        std::string error;
        EXPECT_FALSE(DecodeBitmapFile(b, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(ScreenPicture, AFileThatCannotBeReadGivesNothing) {
    EXPECT_FALSE(LoadScreenPicture(""));
    EXPECT_FALSE(LoadScreenPicture("/nonexistent/orvalis/picture.bmp"));
}

}  // namespace
