// The row-at-a-time paths of the picture copies and of run-length decoding against a
// pixel-by-pixel reading of what they must do: widths around the vector width, places
// before, inside and past both pictures, mirrored rows, and the key at the borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/dib.h"
#include "common/rle_bitmap.h"

namespace {

using plat::Pixel555;

constexpr Pixel555 kKey = 0x03E0;
constexpr Pixel555 kTarget = 0x0BAD;

struct Place {
    int x, y, w, h, sx, sy;
};

std::string Name(const Place& p) {
    return "x=" + std::to_string(p.x) + " y=" + std::to_string(p.y) + " w=" + std::to_string(p.w) +
           " h=" + std::to_string(p.h) + " sx=" + std::to_string(p.sx) + " sy=" + std::to_string(p.sy);
}

// The places of the table: every x, sx and w of the lists, a few rows.
std::vector<Place> Places() {
    std::vector<Place> places;
    for (int x : {-9, -1, 0, 1, 3, 10, 22}) {
        for (int sx : {-3, 0, 1, 5, 20}) {
            for (int w : {1, 2, 7, 8, 9, 15, 16, 17, 23, -1, -7, -8, -9, -17, -23}) {
                places.push_back({x, 1, w, 3, sx, 0});
            }
        }
    }
    places.push_back({0, -2, 23, 9, 0, 1});
    places.push_back({2, 3, 23, 9, 0, -1});
    return places;
}

// What a copy of |w| x h from (sx, sy) to (x, y) does pixel by pixel: the size is first cut
// to what both pictures hold from the corner, a negative w reads the cut region's rows
// right to left, and pixels outside either picture are left out.
template <class Apply>
void ReferenceCopy(int srcW, int srcH, int dstW, int dstH, const Place& p, Apply apply) {
    const bool mirrored = p.w < 0;
    const int cw = std::min({mirrored ? -p.w : p.w, srcW - p.sx, dstW - p.x});
    const int ch = std::min({p.h, srcH - p.sy, dstH - p.y});
    for (int j = 0; j < ch; ++j) {
        for (int i = 0; i < cw; ++i) {
            const int tx = p.x + i, ty = p.y + j;
            const int sc = mirrored ? p.sx + cw - 1 - i : p.sx + i;
            const int sr = p.sy + j;
            if (tx < 0 || ty < 0 || tx >= dstW || ty >= dstH || sc < 0 || sr < 0 || sc >= srcW || sr >= srcH) continue;
            apply(tx, ty, sc, sr);
        }
    }
}

// A 23 x 5 picture: the key in the first and last columns and here and there, the key and
// other pixels with bit 15 set, distinct values elsewhere.
void MakeSource(CDIB& dib) {
    ASSERT_TRUE(dib.CreateImage(23, 5));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 23; ++x) {
            Pixel555 v = static_cast<Pixel555>(1 + x + 32 * y);
            if (x == 0 || x == 22 || (x + y) % 4 == 0) v = kKey;
            if ((x * 7 + y) % 9 == 2) v = static_cast<Pixel555>(v | 0x8000);
            dib.GetPixels()->set(x, y, v);
        }
    }
}

TEST(PictureCopyPaths, CopiesMatchThePixelByPixelReading) {
    CDIB source;
    MakeSource(source);
    const plat::Surface& s = *source.GetPixels();
    enum class Mode { Plain, Keyed, TopLeftKeyed, Mark };
    for (Mode mode : {Mode::Plain, Mode::Keyed, Mode::TopLeftKeyed, Mode::Mark}) {
        for (const Place& p : Places()) {
            if (mode == Mode::Mark && p.w < 0) continue;  // marking reads left to right only
            SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + " " + Name(p));
            CDIB target;
            ASSERT_TRUE(target.CreateImage(21, 6));
            target.GetPixels()->fill(kTarget);
            plat::Surface expected = *target.GetPixels();
            ReferenceCopy(23, 5, 21, 6, p, [&](int tx, int ty, int sc, int sr) {
                const Pixel555 v = s.at(sc, sr);
                switch (mode) {
                    case Mode::Plain: expected.set(tx, ty, v); break;
                    case Mode::Keyed:
                    case Mode::TopLeftKeyed:
                        if (v != kKey) expected.set(tx, ty, v);
                        break;
                    case Mode::Mark:
                        if (v == kKey) expected.set(tx, ty, CDIB::kTransparentMark);
                        break;
                }
            });
            switch (mode) {
                case Mode::Plain: source.Copy(target, false, 0, p.x, p.y, p.w, p.h, p.sx, p.sy); break;
                case Mode::Keyed: source.Copy(target, true, kKey, p.x, p.y, p.w, p.h, p.sx, p.sy); break;
                case Mode::TopLeftKeyed:
                    source.DrawTransparent(target, true, p.x, p.y, p.w, p.h, p.sx, p.sy, true);
                    break;
                case Mode::Mark: source.CopyTransparentColor(target, true, p.x, p.y, p.w, p.h, p.sx, p.sy); break;
            }
            ASSERT_TRUE(std::equal(expected.data(), expected.data() + 21 * 6, target.GetPixels()->data()));
        }
    }
}

// Rows of a run-length picture, each a list of literal runs and runs of pairs.
struct Segment {
    bool pairs;
    std::vector<int> values;  // literals, or index, count, index, count, ...
};

std::vector<std::uint8_t> Encode(const std::vector<std::vector<Segment>>& rows) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        for (const Segment& s : row) {
            const std::size_t n = s.pairs ? s.values.size() / 2 : s.values.size();
            out.push_back(static_cast<std::uint8_t>(s.pairs ? 128 + n : n));
            for (int v : s.values) out.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return out;
}

TEST(PictureCopyPaths, RunLengthDecodingMatchesThePixelByPixelReading) {
    // 23 x 5, index 4 the top-left (transparent) one: long and short runs of it and of
    // other indexes, several pairs under one control byte, literals that hold it too, an
    // empty literal and a zero count.
    const std::vector<std::vector<Segment>> rows = {
        {{true, {4, 3, 9, 5}}, {false, {1, 2, 4, 3}}, {true, {4, 0, 7, 11}}},
        {{false, {5}}, {true, {4, 9, 6, 2, 4, 1}}, {false, {}}, {false, {8, 4, 8, 4, 8, 4, 8, 4, 8, 4}}},
        {{false, {4, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 4}}},
        {{true, {4, 23}}},
        {{true, {2, 8, 3, 8}}, {false, {4, 4, 4, 5, 6, 4, 7}}},
    };
    std::vector<Pixel555> palette;
    for (int i = 0; i < 32; ++i) palette.push_back(static_cast<Pixel555>(1000 + i));
    palette[5] = palette[4];  // another index of the transparent index's colour: drawn
    std::string why;
    const auto picture = CRunLengthPicture::Make(23, 5, palette, Encode(rows), &why);
    ASSERT_TRUE(picture) << why;
    ASSERT_EQ(picture->GetTopLeftIndex(), 4);
    std::vector<std::vector<std::uint8_t>> indexes(5, std::vector<std::uint8_t>(23));
    for (int y = 0; y < 5; ++y) picture->DecodeRow(y, indexes[static_cast<std::size_t>(y)].data());

    for (bool transparent : {false, true}) {
        for (const Place& p : Places()) {
            SCOPED_TRACE(std::string(transparent ? "transparent " : "opaque ") + Name(p));
            plat::Surface target(21, 6, kTarget);
            plat::Surface expected = target;
            ReferenceCopy(23, 5, 21, 6, p, [&](int tx, int ty, int sc, int sr) {
                const int index = indexes[static_cast<std::size_t>(sr)][static_cast<std::size_t>(sc)];
                if (!transparent || index != 4) expected.set(tx, ty, palette[static_cast<std::size_t>(index)]);
            });
            picture->DecodeInto(target, p.x, p.y, p.w, p.h, p.sx, p.sy, transparent);
            ASSERT_TRUE(std::equal(expected.data(), expected.data() + 21 * 6, target.data()));
        }
    }
}

}  // namespace
