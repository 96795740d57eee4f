/*
 * Checks run-length pictures at three levels: single rows decoded from hand-written control bytes,
 * clipped drawing into a small target, and whole bitmap files read through CDIB. The first two
 * build a CRunLengthPicture directly with a palette whose colours equal their indexes, so decoded
 * results can be read as indexes. The file tests encode generated rows and compare each pixel
 * after loading, then go through an installation tree if the environment names one.
 */
#include "common/rle_bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/dib.h"
#include "tests/common/picture_files.h"

namespace {

using pictest::Bytes;
using plat::Pixel555;

// Entry i holds the value i, so a pixel drawn through this palette shows the index it came from.
// The count must cover the highest index in use: 8 entries serve indexes 0 to 7.
std::vector<Pixel555> Greys(int n) {
    std::vector<Pixel555> p;
    for (int i = 0; i < n; ++i) p.push_back(static_cast<Pixel555>(i));
    return p;
}

std::vector<int> Row(const CRunLengthPicture& p, int y) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(p.GetWidth()));
    p.DecodeRow(y, out.data());
    return {out.begin(), out.end()};
}

TEST(RunLengthTest, ControlBytesGiveLiteralsAndPairs) {
    struct Case {
        const char* name;
        int width;
        Bytes runs;
        std::vector<int> expected;
    };
    // A control byte up to 128 announces that many literal indexes; above 128 it announces that
    // number less 128 of pairs, each a value and then a count. So 130 7 3 9 2 means two pairs: 7
    // three times and 9 twice. In the mixed row, 0 adds nothing, 1 8 adds one 8, and of the two
    // pairs after 130 the first has count 0 and the second adds three 3s.
    const Case cases[] = {
        {"pairs: 130 {7, 3} {9, 2}", 5, {130, 7, 3, 9, 2}, {7, 7, 7, 9, 9}},
        {"literals", 3, {3, 4, 5, 6}, {4, 5, 6}},
        {"128 literals", 128, [] {
             Bytes b{128};
             for (int i = 0; i < 128; ++i) b.push_back(static_cast<std::uint8_t>(i));
             return b;
         }(),
         [] {
             std::vector<int> v;
             for (int i = 0; i < 128; ++i) v.push_back(i);
             return v;
         }()},
        {"mixed, with an empty literal and a zero count", 4, {0, 1, 8, 130, 2, 0, 3, 3}, {8, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto p = CRunLengthPicture::Make(c.width, 1, Greys(256), c.runs, &why);
        ASSERT_TRUE(p) << why;
        EXPECT_EQ(Row(*p, 0), c.expected);
    }
}

TEST(RunLengthTest, DecodingIsClippedMirroredAndKeyedByTheTopLeftIndex) {
    // 4 x 2: rows {1, 2, 3, 4} and {5, 6, 7, 1}; index 1 is the top-left one.
    auto p = CRunLengthPicture::Make(4, 2, Greys(8), Bytes{4, 1, 2, 3, 4, 4, 5, 6, 7, 1});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetTopLeftIndex(), 1);
    using Grid = std::vector<std::vector<int>>;
    auto grid = [](const plat::Surface& s) {
        Grid g;
        for (int y = 0; y < s.height(); ++y) g.emplace_back(s.row(y), s.row(y) + s.width());
        return g;
    };
    // No picture index is 99, so a 99 left in the grid marks a pixel that drawing did not touch.
    constexpr int o = 99;
    struct Case {
        const char* name;
        int x, y, w, h, sx, sy;
        bool transparent;
        Grid expected;
    };
    // The target is 3 x 2. Placed at (2, 1), only the picture's first pixel lands inside. A
    // negative width mirrors the region: -3 from column 1 takes 2, 3, 4 and writes 4, 3, 2. At
    // (-1, -1) the first row and column fall outside, so the second row starts with its 6. With
    // transparency, index 1 at the top left is skipped and the 99 stays.
    const Case cases[] = {
        {"whole, into a smaller target", 0, 0, 4, 2, 0, 0, false, {{1, 2, 3}, {5, 6, 7}}},
        {"placed and cut", 2, 1, 4, 2, 0, 0, false, {{o, o, o}, {o, o, 1}}},
        {"region", 0, 0, 2, 1, 1, 1, false, {{6, 7, o}, {o, o, o}}},
        {"mirrored", 0, 0, -3, 2, 1, 0, false, {{4, 3, 2}, {1, 7, 6}}},
        {"transparent", 0, 0, 4, 2, 0, 0, true, {{o, 2, 3}, {5, 6, 7}}},
        {"before the edges", -1, -1, 4, 2, 0, 0, false, {{6, 7, 1}, {o, o, o}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::Surface target(3, 2, o);
        p->DecodeInto(target, c.x, c.y, c.w, c.h, c.sx, c.sy, c.transparent);
        EXPECT_EQ(grid(target), c.expected);
    }
}

TEST(RunLengthTest, FilesRoundTripThroughThePictureLoader) {
    // The fixed seed gives the same pictures on each run with a given standard library, so a
    // failure can be repeated.
    std::mt19937 gen(7);
    struct Size {
        int width, height, colours;
    };
    // Long runs (past 255 and 128), single pixels, a one-colour picture.
    const Size sizes[] = {{1, 1, 1}, {300, 3, 2}, {7, 5, 40}, {160, 130, 200}, {90, 1, 256}};
    for (const Size& sz : sizes) {
        SCOPED_TRACE(std::to_string(sz.width) + " x " + std::to_string(sz.height));
        std::vector<pictest::Rgb> palette;
        for (int i = 0; i < sz.colours; ++i)
            palette.push_back({static_cast<std::uint8_t>(8 + (i * 8) % 248), static_cast<std::uint8_t>((i * 40) % 256),
                               static_cast<std::uint8_t>(255 - i)});
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(sz.height));
        std::uniform_int_distribution<int> colour(0, sz.colours - 1), runLength(1, 400);
        for (auto& row : rows) {
            while (static_cast<int>(row.size()) < sz.width) {
                const int c = colour(gen);
                // About one draw in seven starts a long run of up to 400 pixels; the others give
                // single pixels. The row width cuts a run short, so in the picture 300 wide a run
                // can still pass 255, which one count byte cannot hold.
                for (int n = runLength(gen) % 7 == 0 ? runLength(gen) : 1; n > 0 && static_cast<int>(row.size()) < sz.width; --n)
                    row.push_back(c);
            }
        }
        const Bytes file = pictest::RunLengthBitmap(palette, sz.width, sz.height, pictest::EncodeRuns(rows));
        CDIB dib;
        std::string why;
        ASSERT_TRUE(dib.LoadFromFile({file.data(), file.size()}, &why)) << why;
        ASSERT_TRUE(dib.IsRunLength());
        const plat::Surface s = dib.ToSurface();
        // The size is asserted before the loop, so the coordinates below stay inside the surface.
        ASSERT_EQ(s.size(), (plat::Size{sz.width, sz.height}));
        for (int y = 0; y < sz.height; ++y)
            for (int x = 0; x < sz.width; ++x)
                ASSERT_EQ(s.at(x, y), pictest::P(palette[static_cast<std::size_t>(rows[static_cast<std::size_t>(y)]
                                                                                    [static_cast<std::size_t>(x)])]))
                    << x << "," << y;
    }
}

TEST(RunLengthTest, PicturesOfTheInstallationTreeDecode) {
    const char* root = std::getenv("ORVALIS_DATA_ROOT");
    // Checking for the folder first also keeps the directory iterator below from throwing on a
    // missing path.
    if (!root || !std::filesystem::is_directory(std::filesystem::path(root) / "bin"))
        GTEST_SKIP() << "no generated installation tree";
    int found = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / "bin")) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        char head[34] = {};
        // A bitmap file header takes 14 bytes and the compression field starts 16 bytes into the
        // next header, so it sits at offset 30 and ends at 34. Shorter files fail the read and are
        // skipped. Only the field's lowest byte is compared.
        if (!in.read(head, sizeof head) || head[0] != 'B' || head[1] != 'M' || head[30] != kRunLengthCompression)
            continue;
        SCOPED_TRACE(e.path().string());
        ++found;
        CDIB dib;
        ASSERT_TRUE(dib.Load(e.path().string()));
        ASSERT_TRUE(dib.IsRunLength());
        // Drawn with transparency onto a marked picture: the top-left colour stays out,
        // and something of the figure comes through.
        CDIB target;
        ASSERT_TRUE(target.CreateImage(dib.GetWidth(), dib.GetHeight()));
        // 0x7FFF is white, with all fifteen colour bits set. A pixel that differs afterwards must
        // have been drawn.
        target.GetPixels()->fill(0x7FFF);
        dib.DrawTransparent(target, true, 0, 0, dib.GetWidth(), dib.GetHeight(), 0, 0, true);
        EXPECT_EQ(target.GetPixels()->at(0, 0), 0x7FFF);
        const plat::Surface& t = *target.GetPixels();
        EXPECT_TRUE(std::any_of(t.data(), t.data() + t.width() * t.height(), [](Pixel555 p) { return p != 0x7FFF; }));
    }
    // Without this, a tree that holds no run-length pictures would pass with nothing checked.
    EXPECT_GT(found, 0);
}

}  // namespace
