/*
 * Exercises loading, copying and drawing of CDIB pictures, with bitmap files built in memory by
 * the pictest helpers. Loading tests turn file bytes into 5-5-5 pixels and compare them row by row
 * from the top, and damaged copies of two good files check the refusals. Copy tests give each
 * source pixel a value that encodes its position, so the grid read back from the target shows what
 * was taken from where. Run-length pictures stay encoded after loading, so the tests read them
 * through ToSurface, a copy or a drawing, while GridOf reads the stored pixels of plain pictures
 * directly. The black fix for palettes is a static setting shared by all pictures, so its test
 * sets it before loading and puts it back to true.
 */
#include "common/dib.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/common/picture_files.h"

namespace {

using pictest::Bytes;
using pictest::P;
using pictest::Rgb;
using plat::Pixel555;

// Only a view: the Bytes must outlive the span, so the tests keep each file in a variable while it
// is loaded.
std::span<const std::uint8_t> Span(const Bytes& b) { return {b.data(), b.size()}; }

// Goes through ToSurface, the route that also decodes run-length pictures, and copies the rows out
// so that two pictures compare as plain vectors.
std::vector<std::vector<Pixel555>> PixelsOf(const CDIB& dib) {
    const plat::Surface s = dib.ToSurface();
    std::vector<std::vector<Pixel555>> rows;
    for (int y = 0; y < s.height(); ++y) rows.emplace_back(s.row(y), s.row(y) + s.width());
    return rows;
}

// A 16-bit picture whose pixel at (x, y) is 1 + x + 10 * y, so every pixel tells where it came from.
void Numbered(CDIB& dib, int width, int height) {
    // A failed ASSERT returns from this helper only, not from the test that called it, and it
    // needs a function returning void. Values stay unique up to a width of 10: in a 4 x 3 picture
    // the last pixel is 1 + 3 + 20 = 24.
    ASSERT_TRUE(dib.CreateImage(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) dib.GetPixels()->set(x, y, static_cast<Pixel555>(1 + x + 10 * y));
}

// Also serves to reset a target between two copies: CreateImage replaces whatever picture the
// object held.
void Filled(CDIB& dib, int width, int height, Pixel555 value) {
    ASSERT_TRUE(dib.CreateImage(width, height));
    dib.GetPixels()->fill(value);
}

// The channels are multiples of 8, so five bits hold them without loss: 248 is 31 * 8 and 128 is
// 16 * 8. A difference in a test is therefore never a matter of rounding.
const Rgb kRed{248, 0, 0}, kGreen{0, 248, 0}, kBlue{0, 0, 248}, kWhite{248, 248, 248}, kGrey{128, 128, 128};

TEST(DibTest, LoadsEveryDepthTo555FromTheTopLeft) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::vector<Pixel555>> expected;
    };
    const std::vector<Rgb> palette = {kWhite, kRed, kGreen, kBlue};
    Bytes fourBit = pictest::PaletteBitmap(4, palette, {{1, 2, 3}, {3, 2, 1}});
    // Odd width: the low half of each row's last byte is not a pixel; garbage there must not show.
    const std::size_t bitsAt = 14 + 40 + 4 * 4;
    // Each row of three 4-bit pixels takes two bytes and is padded to four. The third pixel is the
    // high half of the second byte; the low half set here would be index 15, far beyond the
    // palette of four colours.
    fourBit[bitsAt + 1] |= 0x0F;
    fourBit[bitsAt + 4 + 1] |= 0x0F;
    // 24 bits at width 6: rows of 18 bytes padded to 20; a wrong stride shifts the second row.
    const pictest::Rows wide = {{kRed, kGreen, kBlue, kWhite, kGrey, kRed}, {kBlue, kBlue, kGreen, kGreen, kRed, kWhite}};
    // The expected rows are listed from the top. Bitmap files normally store the bottom row first,
    // so the loader has to turn them over, except for the top-down case, where the same turn would
    // be wrong.
    const Case cases[] = {
        {"4 bits, odd width", fourBit, {{P(kRed), P(kGreen), P(kBlue)}, {P(kBlue), P(kGreen), P(kRed)}}},
        {"8 bits", pictest::PaletteBitmap(8, palette, {{0, 1}, {2, 3}, {3, 0}}),
         {{P(kWhite), P(kRed)}, {P(kGreen), P(kBlue)}, {P(kBlue), P(kWhite)}}},
        {"16 bits, odd width", pictest::RgbBitmap(16, {{kRed, kGreen, kBlue}, {kWhite, kGrey, kRed}}),
         {{P(kRed), P(kGreen), P(kBlue)}, {P(kWhite), P(kGrey), P(kRed)}}},
        {"16 bits, stored top-down", pictest::RgbBitmap(16, {{kRed, kGreen}, {kBlue, kWhite}}, true),
         {{P(kRed), P(kGreen)}, {P(kBlue), P(kWhite)}}},
        {"24 bits, width 6", pictest::RgbBitmap(24, wide),
         {{P(kRed), P(kGreen), P(kBlue), P(kWhite), P(kGrey), P(kRed)},
          {P(kBlue), P(kBlue), P(kGreen), P(kGreen), P(kRed), P(kWhite)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIB dib;
        std::string why;
        // The reason for a refusal is written to why and shown if the load fails.
        ASSERT_TRUE(dib.LoadFromFile(Span(c.file), &why)) << why;
        EXPECT_FALSE(dib.IsRunLength());
        EXPECT_EQ(dib.GetWidth(), static_cast<int>(c.expected[0].size()));
        EXPECT_EQ(dib.GetHeight(), static_cast<int>(c.expected.size()));
        EXPECT_EQ(PixelsOf(dib), c.expected);
    }
}

TEST(DibTest, NearBlackPaletteEntriesFollowTheProgramsRule) {
    // (5, 3, 7) would become 5-5-5 black, the usual transparent colour: the game program
    // makes it (0, 0, 9), the deck editor keeps it. Only 8-bit palettes are touched.
    const Rgb nearBlack{5, 3, 7};
    // Black itself is changed in the same way: its expected value with the fix on is 0x0001,
    // because a blue of 9 keeps one step in five bits (9 / 8 = 1).
    const Rgb black{0, 0, 0};
    struct Case {
        const char* name;
        Bytes file;
        bool fix;
        Pixel555 expected;
    };
    const Case cases[] = {
        {"8 bits, game program", pictest::PaletteBitmap(8, {nearBlack, kRed}, {{0, 1}}), true, 0x0001},
        {"8 bits, deck editor", pictest::PaletteBitmap(8, {nearBlack, kRed}, {{0, 1}}), false, 0x0000},
        {"8 bits black, game program", pictest::PaletteBitmap(8, {black, kRed}, {{0, 1}}), true, 0x0001},
        {"run-length, game program",
         pictest::RunLengthBitmap({nearBlack, kRed}, 2, 1, pictest::EncodeRuns({{0, 1}})), true, 0x0001},
        {"run-length, deck editor",
         pictest::RunLengthBitmap({nearBlack, kRed}, 2, 1, pictest::EncodeRuns({{0, 1}})), false, 0x0000},
        {"4 bits are left alone", pictest::PaletteBitmap(4, {nearBlack, kRed}, {{0, 1}}), true, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the load, since the file's palette is converted under whichever rule holds
        // then.
        CDIB::SetPaletteBlackFix(c.fix);
        CDIB dib;
        ASSERT_TRUE(dib.LoadFromFile(Span(c.file)));
        EXPECT_EQ(dib.ToSurface().at(0, 0), c.expected);
        // The second entry is red in each case and shows that the rule touches only the near-black
        // colour.
        EXPECT_EQ(dib.ToSurface().at(1, 0), P(kRed));
    }
    // The setting is static and outlives this test, so tests that run later in the same process
    // would see the last case's value.
    CDIB::SetPaletteBlackFix(true);
}

TEST(DibTest, DamagedOrForeignFilesAreRefusedWithoutReadingPastThem) {
    // The plain file is 3 x 2 at 8 bits: 14 + 40 bytes of headers, 8 of palette, then two rows
    // padded to 4 bytes. The damages below are measured against this layout.
    const Bytes good = pictest::PaletteBitmap(8, {kWhite, kRed}, {{0, 1, 1}, {1, 0, 0}});
    const Bytes goodRle = pictest::RunLengthBitmap({kWhite, kRed}, 3, 2, pictest::EncodeRuns({{0, 1, 1}, {1, 1, 1}}));
    using Damage = std::function<void(Bytes&)>;
    // Each case names one of the two good files and the single change that spoils it, so the
    // refusal can be traced to that change.
    struct Case {
        const char* name;
        const Bytes* base;
        Damage damage;
    };
    // Sizes are chosen to cross one limit. A width of 9 needs rows of 12 bytes where 4 are stored,
    // and a height of 50 needs 200 bytes of pixels. The height 0x80000000 has no positive
    // counterpart in 32 bits, so it cannot simply be negated, and 0xFFFFFFFE is -2, the sign that
    // marks a picture stored top-down. In the run-length file the last two bytes are an index and
    // a count, and the run data begins after the headers and two palette entries.
    const Case cases[] = {
        {"no signature", &good, [](Bytes& b) { b[0] = 'P'; }},
        {"cut inside the headers", &good, [](Bytes& b) { b.resize(30); }},
        {"cut inside the pixels", &good, [](Bytes& b) { b.resize(b.size() - 3); }},
        {"cut inside the palette", &good, [](Bytes& b) { b.resize(14 + 40 + 5); }},
        {"information header of 12 bytes", &good, [](Bytes& b) { pictest::Set32(b, pictest::kInfoSizeAt, 12); }},
        {"information header past the end", &good, [](Bytes& b) { pictest::Set32(b, pictest::kInfoSizeAt, 120); }},
        {"width 0", &good, [](Bytes& b) { pictest::Set32(b, pictest::kWidthAt, 0); }},
        {"height 0", &good, [](Bytes& b) { pictest::Set32(b, pictest::kHeightAt, 0); }},
        {"height beyond the pixels", &good, [](Bytes& b) { pictest::Set32(b, pictest::kHeightAt, 50); }},
        {"width beyond the pixels", &good, [](Bytes& b) { pictest::Set32(b, pictest::kWidthAt, 9); }},
        {"huge size", &good,
         [](Bytes& b) {
             // 100000 * 100000 is 10,000,000,000, which does not fit in 32 bits, so a size
             // computed there would wrap to a smaller number and could pass the comparison with
             // the file's length.
             pictest::Set32(b, pictest::kWidthAt, 100000);
             pictest::Set32(b, pictest::kHeightAt, 100000);
         }},
        {"most negative height", &good, [](Bytes& b) { pictest::Set32(b, pictest::kHeightAt, 0x80000000u); }},
        {"32 bits", &good, [](Bytes& b) { pictest::Set16(b, pictest::kBitCountAt, 32); }},
        {"1 bit", &good, [](Bytes& b) { pictest::Set16(b, pictest::kBitCountAt, 1); }},
        {"8-bit run-length compression", &good, [](Bytes& b) { pictest::Set32(b, pictest::kCompressionAt, 1); }},
        {"4-bit run-length compression", &good, [](Bytes& b) { pictest::Set32(b, pictest::kCompressionAt, 2); }},
        {"bit fields", &good, [](Bytes& b) { pictest::Set32(b, pictest::kCompressionAt, 3); }},
        {"embedded JPEG", &good, [](Bytes& b) { pictest::Set32(b, pictest::kCompressionAt, 4); }},
        {"palette of 300 colours", &good, [](Bytes& b) { pictest::Set32(b, pictest::kColoursAt, 300); }},
        {"run-length of 4 bits", &goodRle, [](Bytes& b) { pictest::Set16(b, pictest::kBitCountAt, 4); }},
        {"run-length stored top-down", &goodRle, [](Bytes& b) { pictest::Set32(b, pictest::kHeightAt, 0xFFFFFFFEu); }},
        {"run-length palette of 257 colours", &goodRle, [](Bytes& b) { pictest::Set32(b, pictest::kColoursAt, 257); }},
        {"run-length runs cut short", &goodRle, [](Bytes& b) { b.resize(b.size() - 2); }},
        {"run-length rows beyond the runs", &goodRle, [](Bytes& b) { pictest::Set32(b, pictest::kHeightAt, 3); }},
        {"run-length row past its width", &goodRle, [](Bytes& b) { b.back() = 9; }},  // {1, 3} -> {1, 9}
        {"run-length index beyond the palette", &goodRle, [](Bytes& b) { b[b.size() - 2] = 7; }},
        {"run-length literals past the end", &goodRle, [](Bytes& b) { b[14 + 40 + 8] = 100; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because the good files are shared by many cases and are loaded
        // undamaged at the end.
        Bytes file = *c.base;
        c.damage(file);
        CDIB dib;
        // The object already holds a picture, so the checks below show that a refused load leaves
        // it empty and does not keep the old picture.
        ASSERT_TRUE(dib.CreateImage(4, 4));
        std::string why;
        EXPECT_FALSE(dib.LoadFromFile(Span(file), &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(dib.IsValid());
        EXPECT_EQ(dib.GetRect(), (plat::Rect{0, 0, 0, 0}));
    }
    // The undamaged files load.
    CDIB dib;
    EXPECT_TRUE(dib.LoadFromFile(Span(good)));
    EXPECT_TRUE(dib.LoadFromFile(Span(goodRle)));
    // The same object held the plain picture a moment ago; the run-length state follows the latest
    // load.
    EXPECT_TRUE(dib.IsRunLength());
}

TEST(DibTest, LoadReportsMissingAndRefusedFilesInTheLog) {
    pictest::TempDir dir;
    // Declared after the folder whose path it is given, so it is destroyed before the folder is.
    pictest::LogCapture log(dir.path());
    Bytes bad = pictest::RgbBitmap(16, {{kRed}});
    pictest::Set32(bad, pictest::kCompressionAt, 3);
    const std::string badPath = dir.Write("bad.bmp", bad);
    const std::string goodPath = dir.Write("good.bmp", pictest::RgbBitmap(24, {{kRed, kBlue}}));
    const std::string missing = (dir.path() / "missing.bmp").string();

    CDIB dib;
    // A missing file and a refused one both return false but are logged differently: the refused
    // one names its path and the reason found while reading the header.
    EXPECT_FALSE(dib.Load(missing));
    EXPECT_FALSE(dib.Load(badPath));
    EXPECT_FALSE(dib.IsValid());
    // The object stays usable after two failed loads.
    ASSERT_TRUE(dib.Load(goodPath));
    EXPECT_EQ(dib.GetWidth(), 2);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Can't open file to load CDIB: path " + missing), std::string::npos) << text;
    EXPECT_NE(text.find("Couldn't create CDIB from CFile (CreateImage failed in Load)"), std::string::npos) << text;
    EXPECT_NE(text.find("****GLITCH: picture " + badPath + " refused: compression 3 is not read"), std::string::npos)
        << text;
}

// Target rows as they are after a copy of the numbered 4 x 3 source onto a 5 x 4 target
// of 0x7000.
using Grid = std::vector<std::vector<int>>;
// The fill of an untouched target. It lies far above the values 1 to 24 of the numbered 4 x 3
// source, so a pixel that was not written cannot be mistaken for a copied one.
constexpr int o = 0x7000;

// Reads the stored pixels directly, so it needs a picture that holds plain pixels, not runs. The
// values are widened to int to compare with the literal grids.
Grid GridOf(const CDIB& dib) {
    Grid g;
    const plat::Surface& s = *dib.GetPixels();
    for (int y = 0; y < s.height(); ++y) {
        g.emplace_back();
        for (int x = 0; x < s.width(); ++x) g.back().push_back(s.at(x, y));
    }
    return g;
}

TEST(DibTest, CopyClipsToBothPicturesWithoutLosingTheLastColumn) {
    struct Case {
        const char* name;
        // In the order Copy takes them: place on the target, size, then place on the source. A
        // negative width asks for a mirrored copy.
        int x, y, w, h, sx, sy;
        Grid expected;
    };
    // When the target's left edge cuts a copy, the source start moves along: at (-2, -1) the first
    // pixel seen is source (2, 1), which is 1 + 2 + 10 = 13. A mirrored copy is cut to the source
    // before it is turned: with width -3 from source column 2, only columns 2 and 3 exist, so they
    // land as 4, 3 at target columns 1 and 2 and column 3 stays untouched. The extreme values
    // would overflow 32-bit sums such as x + w, and INT32_MIN cannot be negated; nothing may be
    // drawn.
    const Case cases[] = {
        {"inside", 1, 1, 2, 2, 1, 0, {{o, o, o, o, o}, {o, 2, 3, o, o}, {o, 12, 13, o, o}, {o, o, o, o, o}}},
        {"past the target's right and bottom edges", 3, 2, 4, 3, 0, 0,
         {{o, o, o, o, o}, {o, o, o, o, o}, {o, o, o, 1, 2}, {o, o, o, 11, 12}}},
        {"past the source's right edge", 0, 0, 4, 1, 2, 1, {{13, 14, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}}},
        {"before the target's left and top edges", -2, -1, 4, 3, 0, 0,
         {{13, 14, o, o, o}, {23, 24, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}}},
        {"before the source's left edge", 0, 0, 3, 1, -1, 0, {{o, 1, 2, o, o}, {o, o, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}}},
        {"mirrored", 0, 0, -4, 2, 0, 1, {{14, 13, 12, 11, o}, {24, 23, 22, 21, o}, {o, o, o, o, o}, {o, o, o, o, o}}},
        {"mirrored past the source's right edge", 1, 0, -3, 1, 2, 0,
         {{o, 4, 3, o, o}, {o, o, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}}},
        {"mirrored before the target's left edge", -1, 0, -4, 1, 0, 0,
         {{3, 2, 1, o, o}, {o, o, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}}},
        {"far outside", 9000, 0, 4, 3, 0, 0, {{o, o, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}}},
        {"extreme values", INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN,
         {{o, o, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}, {o, o, o, o, o}}},
    };
    CDIB source;
    Numbered(source, 4, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target for each case, so that pixels of an earlier copy cannot hide a missing
        // one.
        CDIB target;
        Filled(target, 5, 4, o);
        source.Copy(target, false, 0, c.x, c.y, c.w, c.h, c.sx, c.sy);
        EXPECT_EQ(GridOf(target), c.expected);
    }
}

TEST(DibTest, TransparentCopiesSkipTheKeyColour) {
    // Copy skips the colour it is given; DrawTransparent takes the source's top-left pixel.
    CDIB source;
    Numbered(source, 3, 2);
    source.GetPixels()->set(2, 1, 1);  // the top-left colour again
    CDIB target;
    Filled(target, 3, 2, o);
    // The key is 12, so only the pixel at (1, 1) is skipped; the two pixels of value 1 are copied
    // like others.
    source.Copy(target, true, 12, 0, 0, 3, 2, 0, 0);
    EXPECT_EQ(GridOf(target), (Grid{{1, 2, 3}, {11, o, 1}}));

    Filled(target, 3, 2, o);
    // The key is now 1, read from the top-left pixel, so both pixels of that value are skipped,
    // the corner itself and the one at (2, 1).
    source.DrawTransparent(target, true, 0, 0, 3, 2, 0, 0, false);
    EXPECT_EQ(GridOf(target), (Grid{{o, 2, 3}, {11, 12, o}}));

    Filled(target, 3, 2, o);
    source.DrawTransparent(target, false, 0, 0, 3, 2, 0, 0, false);  // transparency off
    EXPECT_EQ(GridOf(target), (Grid{{1, 2, 3}, {11, 12, 1}}));

    // A picture copied onto itself reads what it held before the copy.
    Numbered(source, 3, 2);
    // Shifts two columns one place to the right within the same picture. The row 1 2 3 must become
    // 1 1 2; copying from left to right in place would read the value just written and give 1 1 1.
    source.Copy(source, false, 0, 1, 0, 2, 2, 0, 0);
    EXPECT_EQ(GridOf(source), (Grid{{1, 1, 2}, {11, 11, 12}}));
}

TEST(DibTest, CopyTransparentColorMarksOrCopies) {
    CDIB source;
    Numbered(source, 3, 2);
    source.GetPixels()->set(1, 1, 1);  // transparent, like the top-left pixel
    CDIB target;
    Filled(target, 3, 2, o);
    // With true, the call does not copy colours: it writes the mark where the source has its
    // transparent colour and leaves the other target pixels as they are.
    source.CopyTransparentColor(target, true, 0, 0, 3, 2, 0, 0);
    constexpr int m = CDIB::kTransparentMark;
    EXPECT_EQ(GridOf(target), (Grid{{m, o, o}, {o, m, o}}));

    Filled(target, 3, 2, o);
    // With false it is a plain copy, and the transparent pixels are carried over as well.
    source.CopyTransparentColor(target, false, 0, 0, 3, 2, 0, 0);
    EXPECT_EQ(GridOf(target), (Grid{{1, 2, 3}, {11, 1, 13}}));

    // A run-length source is logged and left alone.
    pictest::TempDir dir;
    pictest::LogCapture log(dir.path());
    CDIB rle;
    const Bytes file = pictest::RunLengthBitmap({kWhite, kRed}, 3, 2, pictest::EncodeRuns({{0, 1, 1}, {1, 1, 1}}));
    ASSERT_TRUE(rle.LoadFromFile(Span(file)));
    Filled(target, 3, 2, o);
    rle.CopyTransparentColor(target, true, 0, 0, 3, 2, 0, 0);
    EXPECT_EQ(GridOf(target), (Grid{{o, o, o}, {o, o, o}}));
    // A negative width is logged too, but unlike the run-length case the copy is still done,
    // mirrored.
    source.CopyTransparentColor(target, false, 0, 0, -3, 2, 0, 0);
    EXPECT_EQ(GridOf(target), (Grid{{3, 2, 1}, {13, 1, 11}}));
    const std::string text = log.Text();
    EXPECT_NE(text.find("doesn't like compressed dibs right now"), std::string::npos);
    EXPECT_NE(text.find("doesn't like reversing right now"), std::string::npos);
}

TEST(DibTest, CopyMarkedTagsTheTarget) {
    CDIB source, target;
    Numbered(source, 2, 2);
    Filled(target, 2, 2, o);
    // The values of a picture that has not been the target of a marked copy.
    EXPECT_EQ(target.GetCopyMark(), 0);
    EXPECT_EQ(target.GetCopyTag(), -1);
    // Copies the pixels as usual and also sets the mark to 1 and the tag to the last argument on
    // the target.
    source.CopyMarked(target, 0, 0, 2, 2, 0, 0, 42);
    EXPECT_EQ(target.GetCopyMark(), 1);
    EXPECT_EQ(target.GetCopyTag(), 42);
    EXPECT_EQ(GridOf(target), (Grid{{1, 2}, {11, 12}}));
}

TEST(DibTest, MinionLooksUseTheTopLeftPixelAsBackground) {
    constexpr int K = 5;   // background (top-left)
    constexpr int A = 77;  // figure
    constexpr int E = CDIB::kEdgeMark;
    // Builds a picture from literal rows. The rows must be of equal length and there must be at
    // least one, since the first row gives the width.
    auto picture = [](const Grid& g, CDIB& dib) {
        ASSERT_TRUE(dib.CreateImage(static_cast<int>(g[0].size()), static_cast<int>(g.size())));
        for (std::size_t y = 0; y < g.size(); ++y)
            for (std::size_t x = 0; x < g[y].size(); ++x)
                dib.GetPixels()->set(static_cast<int>(x), static_cast<int>(y), static_cast<Pixel555>(g[y][x]));
    };
    {
        SCOPED_TRACE("edge pixels: 1 to 3 pixels after a figure pixel, counted on the picture as it was");
        CDIB dib;
        picture({{K, K, A, K, K, K, K, K}, {A, A, K, K, K, K, A, K}}, dib);
        // In the first row the figure pixel in column 2 marks columns 3 to 5. Marks just written
        // must not count as figure pixels, or the marking would run on to the end of the row. In
        // the second row column 5 is four places after the figure and stays background.
        dib.MarkEdgePixels();
        EXPECT_EQ(GridOf(dib), (Grid{{K, K, A, E, E, E, K, K}, {A, A, E, E, E, K, A, E}}));
    }
    {
        SCOPED_TRACE("opaque pixels: the scan of a row stops 15 pixels after the last replaced one");
        // The limit counts from the last replaced pixel, not from the start of the row: 1 to 16 is
        // a distance of 15 and goes on, 16 to 32 is 16 and ends the scan. Before the first figure
        // pixel there is no limit, which the second row shows with column 25.
        std::vector<int> row1(40, K), row2(40, K);
        row1[1] = A;
        row1[16] = A;  // 15 after the last: still replaced
        row1[32] = A;  // 16 after: beyond the scan
        row2[25] = A;  // the first figure pixel far into the row is still found
        CDIB dib, source;
        picture({row1, row2}, dib);
        Filled(source, 40, 2, 9);
        // Only figure pixels take the source's value; background pixels such as (0, 0) keep
        // theirs.
        dib.CopyOpaquePixelsFrom(source);
        const Grid g = GridOf(dib);
        EXPECT_EQ(g[0][1], 9);
        EXPECT_EQ(g[0][16], 9);
        EXPECT_EQ(g[0][32], A);
        EXPECT_EQ(g[0][0], K);
        EXPECT_EQ(g[1][25], 9);
    }
}

TEST(DibTest, EmptyAndCreatedPictures) {
    CDIB dib;
    EXPECT_FALSE(dib.IsValid());
    EXPECT_EQ(dib.GetRect(), (plat::Rect{0, 0, 0, 0}));
    // A side of 0 and a side above kMaxPictureSide are refused, and the object can still be
    // created properly afterwards.
    EXPECT_FALSE(dib.CreateImage(0, 5));
    EXPECT_FALSE(dib.CreateImage(kMaxPictureSide + 1, 1));
    ASSERT_TRUE(dib.CreateImage(7, 3));
    EXPECT_EQ(dib.GetRect(), (plat::Rect{0, 0, 7, 3}));
    // New pixels start as 0, checked in the corner farthest from the start.
    EXPECT_EQ(dib.GetPixels()->at(6, 2), 0);
    CDIB copy;
    // Copying from an empty picture fails instead of producing another empty one with success.
    EXPECT_FALSE(copy.CopyFrom(CDIB()));
    const Bytes file = pictest::RunLengthBitmap({kWhite, kRed}, 3, 1, pictest::EncodeRuns({{1, 0, 1}}));
    CDIB rle;
    ASSERT_TRUE(rle.LoadFromFile(Span(file)));
    // The copy is decoded on the way: the result is a plain picture, although the source stays in
    // runs.
    ASSERT_TRUE(copy.CopyFrom(rle));
    EXPECT_FALSE(copy.IsRunLength());
    EXPECT_EQ(PixelsOf(copy), (std::vector<std::vector<Pixel555>>{{P(kRed), P(kWhite), P(kRed)}}));
}

TEST(DibTest, DrawingOnADeviceContext) {
    const Pixel555 bg = plat::toPixel555(0, 0, 128);
    auto at = [](const plat::Surface& s, int x, int y) { return s.at(x, y); };
    {
        SCOPED_TRACE("a run-length picture is ORed onto the destination whatever the operation");
        const Bytes file = pictest::RunLengthBitmap({Rgb{128, 0, 0}, kGreen}, 2, 1, pictest::EncodeRuns({{0, 1}}));
        CDIB rle;
        ASSERT_TRUE(rle.LoadFromFile(Span(file)));
        plat::Surface screen(4, 4, bg);
        plat::Dc dc(screen);
        // SrcCopy is passed, yet the background's blue must survive together with the picture's
        // colour.
        rle.Draw(dc, 1, 1, plat::Rop::SrcCopy);
        EXPECT_EQ(at(screen, 1, 1), static_cast<Pixel555>(plat::toPixel555(128, 0, 0) | bg));
        EXPECT_EQ(at(screen, 2, 1), static_cast<Pixel555>(P(kGreen) | bg));
        EXPECT_EQ(at(screen, 0, 0), bg);
        // Region and stretched drawing decode it too.
        plat::Surface other(4, 4, bg);
        plat::Dc dc2(other);
        // Takes one pixel from source column 1. The result is pure green without the background's
        // blue, so here the operation passed in is obeyed, unlike in Draw above.
        rle.DrawRegion(dc2, 0, 0, 1, 1, 1, 0, plat::Rop::SrcCopy);
        EXPECT_EQ(at(other, 0, 0), P(kGreen));
        // The 2 x 1 picture becomes 4 x 2, so each source pixel covers a block of 2 x 2: columns 0
        // and 1 red, 2 and 3 green.
        rle.StretchDraw(dc2, 0, 2, 4, 2, plat::Rop::SrcCopy);
        EXPECT_EQ(at(other, 1, 3), plat::toPixel555(128, 0, 0));
        EXPECT_EQ(at(other, 2, 3), P(kGreen));
    }
    {
        SCOPED_TRACE("a region is at most the picture; DrawOpaque copies whatever the operation");
        CDIB dib;
        Numbered(dib, 2, 2);
        plat::Surface screen(4, 4, bg);
        plat::Dc dc(screen);
        // Neither -9 nor 9 fits the picture, and both end as its full 2 x 2 size: (1, 1) is drawn
        // and (2, 2) keeps the background.
        dib.DrawRegion(dc, 0, 0, -9, 9, 0, 0, plat::Rop::SrcCopy);
        EXPECT_EQ(at(screen, 1, 1), 12);
        EXPECT_EQ(at(screen, 2, 2), bg);
        // The background is 16, a blue of 128 / 8. Had the pixel been ORed as SrcPaint asks, 12
        // would have become 12 | 16 = 28.
        dib.DrawOpaque(dc, 2, 2, 2, 2, plat::Rop::SrcPaint);
        EXPECT_EQ(at(screen, 3, 3), 12);
    }
    {
        SCOPED_TRACE("masked drawing: the mask ANDed, then the image ORed");
        CDIB dib;
        Filled(dib, 2, 1, 0);
        // 0x7FFF has all 15 colour bits set, so ANDing it keeps the destination; the image's 0
        // then adds nothing when ORed. The pixel at 0 works the other way round: cleared by the
        // mask, then filled with red.
        plat::Surface mask(2, 1, 0x7FFF);
        mask.set(0, 0, 0);  // the figure's pixel clears the destination
        plat::Surface image(2, 1, 0);
        image.set(0, 0, P(kRed));
        dib.SetMaskBitmaps(mask, image);
        EXPECT_TRUE(dib.IsMasked());
        plat::Surface screen(2, 1, bg);
        plat::Dc dc(screen);
        // The picture's own pixels are all 0, so red on the screen can only come from the mask
        // pair, which takes over from the plain copy.
        dib.DrawSized(dc, 0, 0, 2, 1, plat::Rop::SrcCopy);
        EXPECT_EQ(at(screen, 0, 0), P(kRed));
        EXPECT_EQ(at(screen, 1, 0), bg);
    }
}

}  // namespace
