// The encoders against the byte layouts the programs' loaders read.
#include <gtest/gtest.h>

#include "data/installation/canvas.h"
#include "data/installation/file_formats.h"

using namespace orv::data;

namespace {

std::uint32_t u32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(Bmp16, HeadersAndBottomUpPaddedRows) {
    plat::Surface s(3, 2);
    s.set(0, 0, 0x7C00);  // top row: red, green, blue
    s.set(1, 0, 0x03E0);
    s.set(2, 0, 0x001F);
    s.set(0, 1, 0x1234);  // bottom row
    const Bytes b = encodeBmp16(s);
    ASSERT_EQ(b.size(), 54u + 2 * 8);  // rows of 3 pixels padded to 8 bytes
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), b.size());
    EXPECT_EQ(u32(b, 10), 54u);  // bits directly behind the header: no palette
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), 3u);
    EXPECT_EQ(u32(b, 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), 16);
    EXPECT_EQ(u32(b, 30), 0u);  // no compression, no bit fields
    EXPECT_EQ(u32(b, 46), 0u);
    EXPECT_EQ(u16(b, 54), 0x1234);  // the first stored row is the bottom one
    EXPECT_EQ(u16(b, 62), 0x7C00);
    EXPECT_EQ(u16(b, 64), 0x03E0);
    EXPECT_EQ(u16(b, 66), 0x001F);
    EXPECT_EQ(inspectBitmap(b).error, "");
}

// Rows of the run-length form: a control byte above 128 is followed by that
// many minus 128 {index, count} pairs, one of 128 or less by literal indexes.
TEST(Rle6, RowsEncodeAsPairsAndLiterals) {
    const plat::Pixel555 a = ink(200, 0, 0), c = ink(0, 200, 0), d = ink(0, 0, 200);
    plat::Surface s(5, 2);
    for (int x = 0; x < 3; ++x) s.set(x, 0, a);
    s.set(3, 0, c);
    s.set(4, 0, c);
    s.set(0, 1, d);
    s.set(1, 1, a);
    s.set(2, 1, d);
    s.set(3, 1, a);
    s.set(4, 1, a);
    const auto rle = encodeRle6(s);
    ASSERT_TRUE(rle);
    const Bytes& b = *rle;
    EXPECT_EQ(u16(b, 28), 8);
    EXPECT_EQ(u32(b, 30), 6u);
    const std::uint32_t colours = u32(b, 46);
    ASSERT_GE(colours, 3u);
    EXPECT_EQ(u32(b, 10), 54u + colours * 4);  // runs right behind the palette
    // Index 0 is the top-left colour (the transparent one), as blue, green, red quads.
    EXPECT_EQ(b[54 + 2], plat::red555(a));
    const std::size_t runs = u32(b, 10);
    const Bytes expected = {
        129, 0, 3, 2, 1, 1,        // row 0 from the top: {0 x 3}, then two literals of index 1
        5, 2, 0, 2, 0, 0,          // row 1: five literals
    };
    ASSERT_EQ(b.size(), runs + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b.begin() + static_cast<std::ptrdiff_t>(runs)));
    EXPECT_EQ(u32(b, 34), expected.size());
    const plat::Surface back = decodeBitmap(b);
    ASSERT_EQ(back.size(), s.size());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back.at(x, y), s.at(x, y)) << x << "," << y;
}

TEST(Rle6, LongRunsSplitAtTheCountLimitAndWideRowsAtTheLiteralLimit) {
    plat::Surface s(600, 2);
    for (int x = 0; x < 600; ++x) s.set(x, 0, ink(100, 100, 100));  // one colour: counts of at most 255
    for (int x = 0; x < 600; ++x) s.set(x, 1, x % 2 ? ink(10, 200, 10) : ink(200, 10, 10));  // no runs
    const auto rle = encodeRle6(s);
    ASSERT_TRUE(rle);
    EXPECT_EQ(inspectBitmap(*rle).error, "");
    const plat::Surface back = decodeBitmap(*rle);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 600; ++x) ASSERT_EQ(back.at(x, y), s.at(x, y)) << x << "," << y;
}

TEST(Rle6, RefusesMoreThan256Colours) {
    plat::Surface s(300, 1);
    for (int x = 0; x < 300; ++x) s.set(x, 0, static_cast<plat::Pixel555>(x + 1));
    EXPECT_FALSE(encodeRle6(s));
}

TEST(InspectBitmap, RejectsDamagedFiles) {
    plat::Surface s(4, 4, ink(1, 2, 3));
    const Bytes good = *encodeRle6(s);
    ASSERT_GT(good.size(), 60u);
    const std::size_t last = good.size() - 1;
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(last));
    set32(truncated, 2, static_cast<std::uint32_t>(truncated.size()));  // sizes agree, runs end early
    set32(truncated, 34, u32(good, 34) - 1);
    Bytes overrun = good;
    overrun[last] = 9;  // the last pair now produces more than the row's width
    Bytes signature = good;
    signature[0] = 'X';
    const Case cases[] = {{"truncated", truncated}, {"overrun", overrun}, {"signature", signature}};
    for (const Case& c : cases) EXPECT_NE(inspectBitmap(c.file).error, "") << c.what;
    EXPECT_EQ(inspectBitmap(good).error, "");
}

TEST(Wave, PcmHeaderAndLength) {
    const Bytes w = encodeWave({0, 1000, -1000});
    ASSERT_EQ(w.size(), 44u + 6);
    EXPECT_EQ(u16(w, 20), 1);  // PCM
    EXPECT_EQ(u16(w, 22), 1);
    EXPECT_EQ(u32(w, 24), static_cast<std::uint32_t>(kWaveRate));
    EXPECT_EQ(u16(w, 34), 16);
    const WaveInfo info = inspectWave(w);
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.samples, 3u);
}

TEST(Jpeg, EncodesTheSizeItIsGiven) {
    plat::Surface s(37, 21, ink(120, 80, 40));
    const JpegInfo info = inspectJpeg(encodeJpeg(s, 90));
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.width, 37);
    EXPECT_EQ(info.height, 21);
}

}  // namespace
