/*
 * Checks the two ways a Surface leaves and enters memory: raw rows of 3 or 4 bytes per pixel
 * described by an RgbLayout, and PNG data in memory or in files. The tests convert a surface out
 * and back and compare the pixels, which works without loss because 5-bit levels survive widening
 * to 8 bits. Failure is tested as closely as success: a refused call returns false and leaves the
 * caller's surface, or the file saved earlier, as it was. The file tests work in a temporary
 * folder held by their fixture.
 */
#include "platform/gfx/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/gfx/rgb_buffer.h"
#include "tests/support/test_util.h"

namespace plat {
namespace {

// Every red, green and blue level of 5 bits appears, in odd combinations.
Surface allLevels() {
    // Blue steps by 7 from row to row. As 7 and 32 share no factor, any 32 rows in sequence pass
    // through each blue level once, while x does the same for red.
    Surface s(32, 33);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            s.set(x, y, static_cast<Pixel555>(((x & 31) << 10) | (((x + y) & 31) << 5) | ((y * 7) & 31)));
    return s;
}

bool samePixels(const Surface& a, const Surface& b) {
    // The sizes must be compared first, since the loop uses the bounds of a to read b.
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

TEST(RgbBuffer, LayoutsRoundTripAndPlacePixels) {
    const Surface s = allLevels();
    struct Case {
        int bpp;
        ChannelOrder order;
        std::ptrdiff_t stride;
        bool bottomUp;
    };
    // A stride of 0 means rows packed without gaps. The other strides leave unused bytes after
    // each row, such as 200 for a row of 32 * 4 = 128 bytes, so code that takes the row's width
    // for the distance between rows fails here.
    const Case cases[] = {
        {3, ChannelOrder::Rgb, 0, false},
        {3, ChannelOrder::Bgr, alignedStride(32, 3) + 4, true},
        {4, ChannelOrder::Bgr, 0, false},
        {4, ChannelOrder::Rgb, 200, true},
    };
    for (const Case& c : cases) {
        const RgbLayout l{s.width(), s.height(), c.bpp, c.order, c.stride, c.bottomUp};
        // Pixel (0, 0) is black and its bytes must become 0, so the filler 0xAB shows if they were
        // never written.
        std::vector<std::uint8_t> buf(l.requiredBytes(), 0xAB);
        ASSERT_TRUE(surfaceToRgb(s, buf.data(), buf.size(), l));
        // The top-left pixel lands where the layout says, in its channel order.
        const std::size_t first = c.bottomUp ? static_cast<std::size_t>(l.rowBytes()) * (s.height() - 1) : 0;
        const Pixel555 p = s.at(0, 0);
        EXPECT_EQ(buf[first + (c.order == ChannelOrder::Rgb ? 0 : 2)], red555(p));
        EXPECT_EQ(buf[first + 1], green555(p));
        EXPECT_EQ(buf[first + (c.order == ChannelOrder::Rgb ? 2 : 0)], blue555(p));
        Surface back;
        ASSERT_TRUE(surfaceFromRgb(buf.data(), buf.size(), l, back));
        EXPECT_TRUE(samePixels(s, back)) << c.bpp << " " << c.stride << " " << c.bottomUp;
    }
}

TEST(RgbBuffer, BitmapRowsOfWidthSixAreTwentyBytes) {
    // 24-bit rows are padded to 4 bytes: 6 pixels take 18 bytes and 2 of padding.
    EXPECT_EQ(alignedStride(6, 3), 20);
    std::vector<std::uint8_t> file(20 * 2, 0);
    // Pixel 5 starts at byte 5 * 3 = 15 of its row, and blue comes first. The second stored row
    // starts at 20 rather than 18, so missing the padding would shift it.
    file[20 + 15] = 255;  // stored row 1 (the top one, bottom-up), pixel 5, blue-green-red: blue
    file[0 + 2] = 255;    // stored row 0 (the bottom one), pixel 0: red
    Surface s;
    ASSERT_TRUE(surfaceFromRgb(file.data(), file.size(), {6, 2, 3, ChannelOrder::Bgr, 20, true}, s));
    EXPECT_EQ(s.at(5, 0), toPixel555(rgb(0, 0, 255)));
    EXPECT_EQ(s.at(0, 1), toPixel555(rgb(255, 0, 0)));
}

TEST(RgbBuffer, UnusableLayoutsAndShortBuffersAreRefused) {
    std::vector<std::uint8_t> buf(64, 0);
    Surface untouched(1, 1, 42);
    struct Case {
        RgbLayout layout;
        std::size_t size;
    };
    // A 4 x 4 picture at 3 bytes per pixel needs 48 bytes and at least 12 per row, which makes 47
    // and 11 the nearest values that must fail.
    const Case cases[] = {
        {{4, 4, 3, ChannelOrder::Rgb, 0, false}, 47},  // one byte short
        {{4, 4, 2, ChannelOrder::Rgb, 0, false}, 64},  // no such depth
        {{4, 4, 3, ChannelOrder::Rgb, 11, false}, 64},  // stride shorter than a row
        {{-4, 4, 3, ChannelOrder::Rgb, 0, false}, 64},
        {{0, 4, 3, ChannelOrder::Rgb, 0, false}, 64},
        {{1 << 30, 1 << 30, 4, ChannelOrder::Rgb, 0, false}, 64},  // size overflows
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(surfaceFromRgb(buf.data(), c.size, c.layout, untouched));
        EXPECT_EQ(untouched.width(), 1);
        // In the first three cases the surface matches the layout's 4 x 4, so the refusal comes
        // from the buffer, depth or stride and not from a difference in size.
        Surface s(c.layout.width > 0 ? 4 : 1, 4);
        EXPECT_FALSE(surfaceToRgb(s, buf.data(), c.size, c.layout));
    }
    // A layout of another size than the surface.
    Surface s(3, 4);
    // The 64 bytes are enough for this layout, which leaves the width, 3 against 4, as the reason
    // to refuse.
    EXPECT_FALSE(surfaceToRgb(s, buf.data(), buf.size(), {4, 4, 3, ChannelOrder::Rgb, 0, false}));
}

class PngFiles : public ::testing::Test {
protected:
    std::string path(const char* name) const { return (dir_.path() / name).string(); }
    // GoogleTest builds a new fixture object for each test, so each has its own TempDir and files
    // of the same name do not meet.
    orv::test::TempDir dir_{"png"};
};

TEST_F(PngFiles, SaveThenLoadGivesTheSamePixels) {
    const Surface s = allLevels();
    std::string error;
    ASSERT_TRUE(savePng(s, path("frame.png"), &error)) << error;
    Surface back;
    ASSERT_TRUE(loadPng(path("frame.png"), back, &error)) << error;
    EXPECT_TRUE(samePixels(s, back));
    EXPECT_FALSE(std::filesystem::exists(path("frame.png.tmp")));

    // Saving again over the file replaces it.
    const Surface other(2, 3, 0x1F);
    ASSERT_TRUE(savePng(other, path("frame.png"), &error)) << error;
    ASSERT_TRUE(loadPng(path("frame.png"), back, &error)) << error;
    EXPECT_TRUE(samePixels(other, back));
}

TEST_F(PngFiles, BadInputFailsWithAReasonAndChangesNothing) {
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(encodePng(allLevels(), good));
    const Surface before(3, 3, 77);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> flipped = good;
    // XOR with 0xFF changes the byte whatever its value was, and the middle of the file lies past
    // the signature.
    flipped[good.size() / 2] ^= 0xFF;
    std::vector<std::uint8_t> huge;
    // Encoding has to succeed at one pixel over the limit, because the limit is checked on
    // decoding and the test needs real data to decode.
    ASSERT_TRUE(encodePng(Surface(kMaxPngSide + 1, 1), huge));
    const Case cases[] = {
        {"empty", {}},
        {"not a PNG", {'B', 'M', 1, 2, 3}},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"damaged data", flipped},
        {"too large", huge},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's damage from being blamed on the next.
        Surface out = before;
        std::string error;
        EXPECT_FALSE(decodePng(c.bytes, out, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(samePixels(out, before)) << c.name;
    }
    Surface out = before;
    std::string error;
    EXPECT_FALSE(loadPng(path("missing.png"), out, &error));
    // The message must name the file, as the caller may show nothing else.
    EXPECT_NE(error.find("missing.png"), std::string::npos);
    EXPECT_FALSE(savePng(Surface(), path("empty.png"), &error));
    EXPECT_FALSE(std::filesystem::exists(path("empty.png")));
    EXPECT_FALSE(savePng(before, path("no/such/folder/x.png"), &error));
}

TEST_F(PngFiles, FailedSaveKeepsTheEarlierFile) {
    const Surface s(4, 4, 0x3E0);
    // The save must build the new file under the temporary name, which includes the process id,
    // and only then replace the old one. Writing straight to keep.png would get past the folder
    // created below and lose the green picture.
    ASSERT_TRUE(savePng(s, path("keep.png")));
    // The temporary name is taken by a folder, so the new file cannot be written.
    std::filesystem::create_directory(path(("keep.png." + std::to_string(::getpid()) + ".tmp").c_str()));
    EXPECT_FALSE(savePng(Surface(2, 2, 0x1F), path("keep.png")));
    Surface back;
    ASSERT_TRUE(loadPng(path("keep.png"), back));
    EXPECT_TRUE(samePixels(s, back));
}

}  // namespace
}  // namespace plat
