/*
 * Checks the pixels that drawing through a Dc leaves on a small Surface: raster operations,
 * clipping, scaling, keyed copies, lines and frames. A Dc holds no pixels of its own, so a test
 * draws through it and then reads the Surface it was built on. Larger cases work out the wanted
 * picture with a slow loop, one target pixel at a time, and compare it with the result.
 * Coordinates given to a Dc are logical: its origin is added to reach target pixels, while the
 * clip passed to its constructor is already in target coordinates. Rectangles are left, top,
 * right, bottom, with right and bottom left out.
 */
#include "platform/gfx/dc.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace plat {
namespace {

// Surface filled with distinct values so that a wrong source offset shows.
Surface numbered(int w, int h, int base = 0) {
    // The value encodes its position: with base 1000, pixel (2, 3) holds 1000 + 300 + 2 + 1 =
    // 1303. The + 1 keeps pixel (0, 0) from being 0, the value of a cleared surface.
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.set(x, y, static_cast<Pixel555>(base + y * 100 + x + 1));
    return s;
}

// Every pixel of a surface as text, for readable failure output.
std::string dump(const Surface& s) {
    std::string out;
    for (int y = 0; y < s.height(); ++y) {
        // The space goes between pixels and not after the last one, so expected strings such as "1
        // 1 2 2\n" must have no trailing blank.
        for (int x = 0; x < s.width(); ++x) out += std::to_string(s.at(x, y)) + (x + 1 < s.width() ? " " : "");
        out += "\n";
    }
    return out;
}

TEST(DcRasterOps, CombineOnColourBitsOnly) {
    constexpr unsigned P = toPixel555(rgb(0xF8, 0x00, 0xF8));  // brush 0x7C1F
    // Being constexpr, M can be read in the lambdas below without a capture. They must stay free
    // of captures, since only such lambdas convert to the plain function pointer F.
    constexpr unsigned M = 0x7FFFu;
    using F = unsigned (*)(unsigned s, unsigned d, unsigned p);
    struct Case {
        Rop rop;
        F expected;
    };
    const Case cases[] = {
        {Rop::SrcCopy, [](unsigned s, unsigned, unsigned) { return s & M; }},
        {Rop::SrcPaint, [](unsigned s, unsigned d, unsigned) { return (s | d) & M; }},
        {Rop::SrcAnd, [](unsigned s, unsigned d, unsigned) { return s & d & M; }},
        {Rop::SrcInvert, [](unsigned s, unsigned d, unsigned) { return (s ^ d) & M; }},
        {Rop::SrcErase, [](unsigned s, unsigned d, unsigned) { return s & ~d & M; }},
        {Rop::NotSrcCopy, [](unsigned s, unsigned, unsigned) { return ~s & M; }},
        {Rop::NotSrcErase, [](unsigned s, unsigned d, unsigned) { return ~(s | d) & M; }},
        {Rop::MergeCopy, [](unsigned s, unsigned, unsigned p) { return p & s & M; }},
        {Rop::MergePaint, [](unsigned s, unsigned d, unsigned) { return (~s | d) & M; }},
        {Rop::PatCopy, [](unsigned, unsigned, unsigned p) { return p; }},
        {Rop::PatPaint, [](unsigned s, unsigned d, unsigned p) { return (p | ~s | d) & M; }},
        {Rop::PatInvert, [](unsigned, unsigned d, unsigned p) { return (p ^ d) & M; }},
        {Rop::DstInvert, [](unsigned, unsigned d, unsigned) { return ~d & M; }},
        {Rop::Blackness, [](unsigned, unsigned, unsigned) { return 0u; }},
        {Rop::Whiteness, [](unsigned, unsigned, unsigned) { return M; }},
    };
    // Rows long enough for the wide loop and a remainder; sources carry bit 15,
    // as pictures from files may, and it must never reach the destination.
    constexpr int W = 21;
    // Bit 15 is set after the mask, so it is present in each source pixel: srcAt(0) is 0xDA3C and
    // srcAt(1) is 0xCB2D. The destination pattern keeps bit 15 clear, so that bit in a result can
    // only have come from the source or from an inversion.
    auto srcAt = [](int i) { return static_cast<Pixel555>(0x8000u | ((0x5A3Cu ^ (i * 0x1111u)) & M)); };
    auto dstAt = [](int i) { return static_cast<Pixel555>((0x33C6u + i * 0x0F1Fu) & M); };
    for (const Case& c : cases) {
        // Both surfaces are rebuilt for each operation, because the blit overwrites the
        // destination that the next case would start from.
        Surface src(W, 1);
        Surface dst(W, 1);
        for (int i = 0; i < W; ++i) {
            src.set(i, 0, srcAt(i));
            dst.set(i, 0, dstAt(i));
        }
        Dc dc(dst);
        dc.setBrush(rgb(0xF8, 0x00, 0xF8));
        // The copy starts at target column 1 but at source column 0, so target pixel i combines
        // with source pixel i - 1. The shift also gives source and destination different alignment
        // within their rows.
        dc.blit(1, 0, W - 2, 1, src, 0, 0, c.rop);  // the first and last pixels stay
        for (int i = 0; i < W; ++i) {
            // For SrcCopy at i = 1 the source is 0xDA3C and the wanted pixel 0x5A3C, the same
            // colour without bit 15.
            const unsigned want = (i == 0 || i == W - 1) ? dstAt(i) : c.expected(srcAt(i - 1), dstAt(i), P);
            EXPECT_EQ(dst.at(i, 0), want) << "rop " << static_cast<int>(c.rop) << " at " << i;
        }

        // The same through patBlt for the operations that need no source; the others leave it alone.
        Surface dst2(W, 2, 0x33C6);
        Dc dc2(dst2);
        dc2.setBrush(rgb(0xF8, 0x00, 0xF8));
        // The rectangle covers row 1 only, so row 0 shows whether the fill strays upwards.
        dc2.patBlt({0, 1, W, 2}, c.rop);
        EXPECT_EQ(dst2.at(3, 0), 0x33C6);
        // The 0 passed as source has no effect, since this branch is taken only for operations
        // that ignore it. PatInvert, for example, gives 0x7C1F ^ 0x33C6 = 0x4FD9.
        EXPECT_EQ(dst2.at(W - 1, 1), ropUsesSource(c.rop) ? 0x33C6 : c.expected(0, 0x33C6, P))
            << "patBlt rop " << static_cast<int>(c.rop);
    }
}

TEST(DcRasterOps, HollowBrushPaintsNothing) {
    Surface dst(2, 2, 0x1111);
    Surface src(2, 2, 0x2222);
    Dc dc(dst);
    dc.setBrush(std::nullopt);
    // PatCopy and PatInvert need no source, while MergeCopy and PatPaint do. As patBlt already
    // leaves the latter two alone, it is the blit call that tests the hollow brush for them.
    for (Rop r : {Rop::PatCopy, Rop::PatInvert, Rop::MergeCopy, Rop::PatPaint}) {
        dc.patBlt({0, 0, 2, 2}, r);
        dc.blit(0, 0, 2, 2, src, 0, 0, r);
    }
    EXPECT_EQ(dst.at(0, 0), 0x1111);
    EXPECT_EQ(dst.at(1, 1), 0x1111);
}

TEST(DcRasterOps, MaskThenImageComposesSprite) {
    // The masked drawing sequence: AND with a mask (white outside the figure,
    // black inside), then OR the image (black outside the figure).
    const Pixel555 bg = toPixel555(rgb(0, 128, 255));
    const Pixel555 fig = toPixel555(rgb(255, 0, 0));
    Surface dst(2, 1, bg);
    Surface mask(2, 1);
    mask.set(0, 0, 0x7FFF);
    mask.set(1, 0, 0);
    Surface image(2, 1);
    image.set(0, 0, 0);
    image.set(1, 0, fig);
    Dc dc(dst);
    // The AND must come first. It keeps the background at x = 0 (bg & 0x7FFF) and clears x = 1 to
    // 0, so the OR that follows can put the figure there unmixed. With the steps swapped, the mask
    // would wipe out the figure just drawn.
    dc.blit(0, 0, mask, Rop::SrcAnd);
    dc.blit(0, 0, image, Rop::SrcPaint);
    EXPECT_EQ(dst.at(0, 0), bg);
    EXPECT_EQ(dst.at(1, 0), fig);
}

TEST(DcClipping, BlitIsCutByClipOriginAndSourceBounds) {
    const Surface src = numbered(4, 4, 1000);
    struct Case {
        const char* name;
        Point origin;
        Rect clip;  // target coordinates
        int x, y, w, h, sx, sy;
    };
    // In the second case, target pixel (0, 0) lies 2 right and 3 below the blit's corner, so it
    // shows source pixel (2, 3), value 1303, and only columns 0 and 1 of row 0 are drawn. A
    // negative source corner moves the first drawn pixel instead: with the corner at (-2, -1) and
    // the blit at (1, 1), source pixel (0, 0) lands on target (3, 2).
    const Case cases[] = {
        {"inside", {0, 0}, {0, 0, 8, 8}, 2, 2, 4, 4, 0, 0},
        {"left and top off the target", {0, 0}, {0, 0, 8, 8}, -2, -3, 4, 4, 0, 0},
        {"right and bottom off the target", {0, 0}, {0, 0, 8, 8}, 6, 7, 4, 4, 0, 0},
        {"source corner negative", {0, 0}, {0, 0, 8, 8}, 1, 1, 4, 4, -2, -1},
        {"wider than the source", {0, 0}, {0, 0, 8, 8}, 0, 0, 100, 100, 1, 1},
        {"origin moves the drawing", {3, 2}, {0, 0, 8, 8}, 0, 0, 4, 4, 0, 0},
        {"clip narrower than the target", {1, 1}, {2, 3, 5, 6}, 0, 0, 4, 4, 0, 0},
        {"clip beyond the target", {0, 0}, {-5, -5, 50, 50}, 5, 5, 4, 4, 0, 0},
        {"source entirely outside", {0, 0}, {0, 0, 8, 8}, 0, 0, 4, 4, 4, 0},
        {"zero and negative sizes", {0, 0}, {0, 0, 8, 8}, 0, 0, -4, 4, 0, 0},
    };
    for (const Case& c : cases) {
        // The background 7 cannot be mistaken for a copied pixel, as the source values start at
        // 1001.
        Surface dst(8, 8, 7);
        Dc dc(dst, c.origin, c.clip);
        dc.blit(c.x, c.y, c.w, c.h, src, c.sx, c.sy);
        const Rect clip = c.clip.intersect(dst.bounds());
        // Reference: each target pixel computed on its own.
        Surface want(8, 8, 7);
        for (int ty = 0; ty < 8; ++ty)
            for (int tx = 0; tx < 8; ++tx) {
                // Taking away the origin and the blit's position gives the offset inside the
                // copied block. The same offset, added to the source corner, finds the source
                // pixel, so cutting the left or top edge must advance the source by the same
                // amount.
                const int lx = tx - c.origin.x - c.x;
                const int ly = ty - c.origin.y - c.y;
                const int sx = c.sx + lx;
                const int sy = c.sy + ly;
                // A negative width needs no case of its own: no lx can be at least 0 and also
                // below -4.
                if (clip.contains({tx, ty}) && lx >= 0 && lx < c.w && ly >= 0 && ly < c.h && sx >= 0 && sx < 4 &&
                    sy >= 0 && sy < 4)
                    want.set(tx, ty, src.at(sx, sy));
            }
        EXPECT_EQ(dump(dst), dump(want)) << c.name;
    }
}

TEST(DcClipping, HugeCoordinatesNeitherOverflowNorDraw) {
    Surface src(4, 4, 0x1234);
    Surface dst(8, 8, 7);
    Dc dc(dst, {3, 3}, dst.bounds());
    // With the origin at 3, adding it to INT_MAX - 1, or adding the width to x, goes past the
    // range of int. Signed overflow is undefined in C++, so such sums need a wider type or
    // clamping.
    dc.blit(INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX, src, 0, 0);
    dc.blit(INT_MIN, INT_MIN, INT_MAX, INT_MAX, src, INT_MAX, INT_MAX);
    dc.fillRect({INT_MAX - 2, INT_MIN, INT_MAX, INT_MAX}, rgb(255, 255, 255));
    // Both rectangles are the same and contain the surface, so source pixels may land on it. That
    // is why the check below accepts 0x1234 as well as the background 7. The width of this
    // rectangle, 2^32 - 1, does not fit in an int either.
    dc.stretchBlit({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, src, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    dc.transparentBlit({INT_MAX - 1, 0, INT_MAX, 4}, src, src.bounds(), 0);
    dc.setPixel(INT_MAX, INT_MAX, 0);
    EXPECT_EQ(dc.pixel(INT_MAX, INT_MIN), kInvalidColor);
    // FAIL returns from the test at the first wrong pixel, so the whole-range fill below is then
    // not tried.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (dst.at(x, y) != 7 && dst.at(x, y) != 0x1234) FAIL() << x << "," << y << " = " << dst.at(x, y);
    // A fill over the whole int range covers exactly the clip.
    dc.fillRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, rgb(255, 255, 255));
    EXPECT_EQ(dst.at(0, 0), 0x7FFF);
    EXPECT_EQ(dst.at(7, 7), 0x7FFF);
}

TEST(DcClipping, OverlappingBlitWithinOneSurfaceReadsTheOldPixels) {
    // Scrolling a surface by one pixel in each direction.
    struct Case { int dx, dy; };
    // No single copying order suits all these shifts. Moving the row 1 2 3 4 5 right by one must
    // give 1 1 2 3 4, but a plain left-to-right loop would read pixels it has just written and
    // give 1 1 1 1 1. Moving left needs the opposite order, and vertical shifts raise the same
    // question for rows.
    for (Case c : {Case{1, 0}, Case{-1, 0}, Case{0, 1}, Case{0, -1}, Case{1, 1}}) {
        Surface s = numbered(5, 4);
        // The comparison needs an independent copy taken before the blit, because s is both source
        // and target.
        const Surface before = s;
        Dc dc(s);
        dc.blit(c.dx, c.dy, 5, 4, s, 0, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const int sx = x - c.dx;
                const int sy = y - c.dy;
                // Pixels uncovered by the shift have no source inside the surface and keep their
                // old value.
                const Pixel555 want = (sx >= 0 && sx < 5 && sy >= 0 && sy < 4) ? before.at(sx, sy) : before.at(x, y);
                EXPECT_EQ(s.at(x, y), want) << c.dx << "," << c.dy << " at " << x << "," << y;
            }
    }
}

TEST(DcClipping, SourceDcIsReadThroughItsOrigin) {
    Surface big = numbered(6, 6);
    // Logical (0, 0) of this Dc is pixel (2, 1) of the surface, value 103, and logical (1, 1) is
    // pixel (3, 2), value 204. Both lie outside the clip, so they could not be read if the clip
    // applied to sources.
    Dc from(big, {2, 1}, {0, 0, 1, 1});  // its clip does not limit reading
    Surface dst(2, 2);
    Dc to(dst);
    to.blit(0, 0, 2, 2, from, 0, 0);
    EXPECT_EQ(dst.at(0, 0), big.at(2, 1));
    EXPECT_EQ(dst.at(1, 1), big.at(3, 2));
}

TEST(DcState, SaveRestoreUndoesClipAndSlots) {
    Surface s(10, 10);
    Dc dc(s, {2, 2}, {0, 0, 10, 10});
    // clipBox gives the clip in logical coordinates, so the origin is taken away: 0 - 2 = -2 and
    // 10 - 2 = 8. clip gives it in target coordinates.
    EXPECT_EQ(dc.clipBox(), (Rect{-2, -2, 8, 8}));
    dc.save();
    // Logical {1, 1, 3, 3} becomes {3, 3, 5, 5} on the target, which lets the fill below reach
    // only pixels 3 and 4 in each direction.
    dc.intersectClip({1, 1, 3, 3});
    dc.setTextColor(rgb(1, 2, 3));
    dc.setBkMode(BkMode::Transparent);
    EXPECT_EQ(dc.clip(), (Rect{3, 3, 5, 5}));
    dc.fillRect({-100, -100, 100, 100}, rgb(255, 255, 255));
    dc.intersectClip({50, 50, 60, 60});
    EXPECT_TRUE(dc.clip().empty());
    // One restore undoes both intersections, the empty clip included, along with the text colour
    // and background mode. Pixels already drawn are not part of the saved state and stay.
    dc.restore();
    dc.restore();  // unmatched: no effect
    EXPECT_EQ(dc.clip(), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(dc.textColor(), rgb(0, 0, 0));
    EXPECT_EQ(dc.bkMode(), BkMode::Opaque);
    EXPECT_EQ(s.at(2, 2), 0);
    EXPECT_EQ(s.at(3, 3), 0x7FFF);
    EXPECT_EQ(s.at(4, 4), 0x7FFF);
    EXPECT_EQ(s.at(5, 5), 0);
}

TEST(DcStretch, NearestPixelMatchesUnclippedDrawing) {
    const Surface src = numbered(3, 2);
    struct Case {
        Rect dst;
        Rect srcRect;
    };
    const Case cases[] = {
        {{0, 0, 6, 4}, {0, 0, 3, 2}},     // doubled
        {{1, 1, 3, 2}, {0, 0, 3, 2}},     // shrunk
        {{0, 0, 7, 5}, {1, 0, 3, 2}},     // odd factor from a part
        {{-2, -1, 7, 5}, {0, 0, 3, 2}},   // partly off the target
        {{0, 0, 6, 4}, {-1, -1, 4, 3}},   // source rectangle beyond the source
    };
    for (const Case& c : cases) {
        // The unclipped reference, pixel by pixel from the centre of each destination pixel.
        Surface want(8, 6, 9);
        for (int y = c.dst.top; y < c.dst.bottom; ++y)
            for (int x = c.dst.left; x < c.dst.right; ++x) {
                // Doubling the centre offset keeps the sum in integers. When 3 pixels become 6, x
                // = 0 to 5 give 3/12, 9/12, 15/12, 21/12, 27/12 and 33/12, so columns 0 0 1 1 2 2.
                // When 3 become 2, the results 3/4 and 9/4 pick columns 0 and 2. The left edge is
                // added after the division, so truncation acts on positive numbers even if that
                // edge is negative.
                const int sx = c.srcRect.left + ((2 * (x - c.dst.left) + 1) * c.srcRect.width()) / (2 * c.dst.width());
                const int sy = c.srcRect.top + ((2 * (y - c.dst.top) + 1) * c.srcRect.height()) / (2 * c.dst.height());
                if (want.bounds().contains({x, y}) && src.bounds().contains({sx, sy})) want.set(x, y, src.at(sx, sy));
            }
        Surface got(8, 6, 9);
        Dc(got).stretchBlit(c.dst, src, c.srcRect);
        EXPECT_EQ(dump(got), dump(want)) << c.dst.left << "," << c.dst.top << "," << c.dst.right << "," << c.dst.bottom;

        // Through a narrow clip, exactly the clip's part of the reference appears.
        const Rect clip{2, 1, 5, 3};
        // Clipping must not change which source pixel is chosen. Scaling only the visible part
        // would restart the rounding at the clip's edge and shift the samples.
        Surface clipped(8, 6, 9);
        Dc(clipped, {0, 0}, clip).stretchBlit(c.dst, src, c.srcRect);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(clipped.at(x, y), clip.contains({x, y}) ? want.at(x, y) : 9) << x << "," << y;
    }
    // A doubled picture, spelled out.
    Surface two(2, 1);
    two.set(0, 0, 1);
    two.set(1, 0, 2);
    Surface four(4, 2);
    Dc(four).stretchBlit({0, 0, 4, 2}, two, two.bounds());
    EXPECT_EQ(dump(four), "1 1 2 2\n1 1 2 2\n");
    // An inverted rectangle draws nothing.
    Dc(four).stretchBlit({4, 0, 0, 2}, two, two.bounds());
    EXPECT_EQ(dump(four), "1 1 2 2\n1 1 2 2\n");
}

TEST(DcTransparent, KeyPixelsAreSkippedOnTheColourBits) {
    const Pixel555 key = toPixel555(rgb(255, 0, 255));
    const Pixel555 red = toPixel555(rgb(255, 0, 0));
    Surface src(4, 1);
    src.set(0, 0, key);
    src.set(1, 0, red);
    // Comparing all 16 bits would miss this pixel and draw it, so the key test has to ignore bit
    // 15.
    src.set(2, 0, static_cast<Pixel555>(key | 0x8000));  // the key with the unused bit set
    src.set(3, 0, static_cast<Pixel555>(key ^ 1));       // one step off the key: drawn
    Surface dst(4, 1, 5);
    // A key given in 8-bit colour that falls on the same 5-5-5 colour.
    Dc(dst).transparentBlit(0, 0, src, rgb(250, 3, 251));
    EXPECT_EQ(dump(dst), "5 " + std::to_string(red) + " 5 " + std::to_string(key ^ 1) + "\n");

    // A row long enough for the wide loop: the same pattern repeated, drawn one pixel in.
    Surface row(19, 1);
    // The red pixels get bit 15 here, 0xFC00 instead of 0x7C00, to show that a drawn pixel also
    // loses that bit on its way to the target.
    for (int i = 0; i < 19; ++i) row.set(i, 0, static_cast<Pixel555>(src.at(i % 4, 0) | (i % 4 == 1 ? 0x8000 : 0)));
    Surface wide(21, 1, 5);
    Dc(wide).transparentBlit(1, 0, row, rgb(255, 0, 255));
    for (int i = 0; i < 21; ++i) {
        // The 19 source pixels land on columns 1 to 19. In each group of four, the second (red)
        // and the fourth (key ^ 1) are drawn, so columns 2 and 4 are the first to change.
        const bool drawn = i >= 1 && i < 20 && ((i - 1) % 4 == 1 || (i - 1) % 4 == 3);
        EXPECT_EQ(wide.at(i, 0), drawn ? (src.at((i - 1) % 4, 0) & 0x7FFF) : 5) << i;
    }

    // Stretched and clipped: each source pixel becomes a 2 x 2 block; the clip cuts the first column.
    Surface big(8, 2, 5);
    Dc dc(big, {0, 0}, {1, 0, 8, 2});
    dc.transparentBlit({0, 0, 8, 2}, src, src.bounds(), rgb(255, 0, 255));
    EXPECT_EQ(big.at(0, 0), 5);
    EXPECT_EQ(big.at(1, 1), 5);
    EXPECT_EQ(big.at(2, 0), red);
    EXPECT_EQ(big.at(3, 1), red);
    EXPECT_EQ(big.at(4, 0), 5);
    EXPECT_EQ(big.at(7, 1), key ^ 1);
}

TEST(DcShapes, FillFrameAndPixels) {
    Surface s(6, 5);
    Dc dc(s, {1, 0}, s.bounds());
    // The logical rectangle starts at column 0, and the origin moves it to column 1. Blue at full
    // strength prints as 31 and red as 31744, which is 0x7C00.
    dc.frameRect({0, 0, 4, 4}, rgb(0, 0, 255));  // target columns 1..4, rows 0..3
    dc.fillRect({3, 3, 1, 1}, rgb(255, 255, 255));  // inverted: nothing
    dc.setPixel(1, 1, rgb(255, 0, 0));
    dc.setPixel(-1, 0, rgb(255, 0, 0));  // target column 0
    dc.setPixel(5, 0, rgb(255, 0, 0));   // off the target: ignored
    EXPECT_EQ(dump(s),
              "31744 31 31 31 31 0\n"
              "0 31 31744 0 31 0\n"
              "0 31 0 0 31 0\n"
              "0 31 31 31 31 0\n"
              "0 0 0 0 0 0\n");
    // Reading goes through the origin as drawing does, so this is target pixel (2, 1).
    EXPECT_EQ(dc.pixel(1, 1), rgb(255, 0, 0));
    EXPECT_EQ(dc.pixel(5, 0), kInvalidColor);
    // A one-pixel frame is one pixel.
    Surface one(3, 3);
    Dc(one).frameRect({1, 1, 2, 2}, rgb(255, 255, 255));
    EXPECT_EQ(dump(one), "0 0 0\n0 32767 0\n0 0 0\n");
}

TEST(DcShapes, LinesLeaveOutTheEndPoint) {
    struct Case {
        Point from, to;
        const char* picture;
    };
    // Leaving out the end point lets joined lines share a corner without drawing it twice, and
    // makes a line of no length draw nothing. For {0, 0} to {4, 2} the exact heights at x = 1 and
    // 3 are 0.5 and 1.5; both ties stay on the earlier row, giving rows 0 0 1 1.
    const Case cases[] = {
        {{0, 0}, {4, 0}, "1111.\n.....\n.....\n"},
        {{4, 2}, {0, 2}, ".....\n.....\n.1111\n"},
        {{0, 0}, {2, 2}, "1....\n.1...\n.....\n"},
        {{0, 0}, {4, 2}, "11...\n..11.\n.....\n"},
        {{2, 0}, {2, 3}, "..1..\n..1..\n..1..\n"},
        {{1, 1}, {1, 1}, ".....\n.....\n.....\n"},
        {{-100, 1}, {100, 1}, ".....\n11111\n.....\n"},
    };
    for (const Case& c : cases) {
        Surface s(5, 3);
        // Blue 8 is one step of a 5-bit channel, so the pixel becomes 1, which is enough for the
        // non-zero test below.
        Dc(s).line(c.from, c.to, rgb(0, 0, 8));
        std::string pic;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) pic += s.at(x, y) ? '1' : '.';
            pic += '\n';
        }
        EXPECT_EQ(pic, c.picture) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
    // A line across the whole int range finishes at once and crosses the surface.
    Surface s(5, 3);
    Dc dc(s);
    dc.moveTo({INT_MIN, 1});
    dc.lineTo({INT_MAX, 1});
    // The position moves to the requested end point, not to where the clipped line stopped.
    EXPECT_EQ(dc.currentPosition(), (Point{INT_MAX, 1}));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(s.at(x, 1), 0) << "default pen is black";
    dc.setPen(rgb(255, 255, 255));
    dc.moveTo({INT_MIN, INT_MIN});
    dc.lineTo({INT_MAX, INT_MAX});
    // The line runs along x = y, so it must still pass exactly through (1, 1) after both far ends
    // are cut off.
    EXPECT_EQ(s.at(1, 1), 0x7FFF);
}

}  // namespace
}  // namespace plat
