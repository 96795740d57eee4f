#include "platform/gfx/dc.h"
#include "platform/gfx/text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace plat {
namespace {

constexpr Pixel555 kBlack = toPixel555(rgb(0, 0, 0));
constexpr Pixel555 kWhite = toPixel555(rgb(255, 255, 255));

// A black surface and a device context drawing white Arial 24 without background.
class TextDraw : public ::testing::Test {
protected:
    Surface surface{80, 40, kBlack};
    Dc dc{surface};
    Font font{"Arial", 24};

    void SetUp() override {
        dc.setFont(&font);
        dc.setTextColor(rgb(255, 255, 255));
        dc.setBkMode(BkMode::Transparent);
    }
    // The bounding box of every pixel that is no longer black.
    Rect inked() const {
        Rect r;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (surface.at(x, y) != kBlack) r = r.unite(Rect::fromXywh(x, y, 1, 1));
        return r;
    }
};

// The "H" of Arial at 24 pixels: stems one pixel wide at x = 2 and 12, bar
// at row 11, cap height from row 5 down to the baseline at row 19.
TEST_F(TextDraw, GlyphPixelsLandOnTheBaselineAntiAliased) {
    drawText(dc, "H", Rect{0, 0, 80, 40}, DT_SINGLELINE);
    EXPECT_EQ(surface.at(2, 5), kWhite);    // top of the left stem
    EXPECT_EQ(surface.at(2, 18), kWhite);   // bottom of the left stem
    EXPECT_EQ(surface.at(12, 8), kWhite);   // right stem
    EXPECT_EQ(surface.at(7, 11), kWhite);   // bar
    EXPECT_EQ(surface.at(7, 8), kBlack);    // inside, above the bar
    EXPECT_EQ(surface.at(2, 19), kBlack);   // baseline row stays clear
    EXPECT_EQ(surface.at(2, 4), kBlack);    // above the cap height
    const Pixel555 edge = surface.at(1, 10);  // beside the stem: partly covered
    EXPECT_GT(red555(edge), 0);
    EXPECT_LT(red555(edge), 255);
    EXPECT_EQ(inked(), (Rect{1, 5, 14, 19}));
}

TEST_F(TextDraw, PartialCoverageBlendsWithTheTarget) {
    surface.fill(toPixel555(rgb(0, 0, 255)));
    dc.setTextColor(rgb(255, 0, 0));
    drawText(dc, "H", Rect{0, 0, 80, 40}, DT_SINGLELINE);
    EXPECT_EQ(surface.at(2, 10), toPixel555(rgb(255, 0, 0)));
    const Pixel555 edge = surface.at(1, 10);
    EXPECT_GT(red555(edge), 0);
    EXPECT_GT(blue555(edge), 0);
    EXPECT_EQ(green555(edge), 0);
    EXPECT_EQ(surface.at(40, 10), toPixel555(rgb(0, 0, 255)));
}

TEST_F(TextDraw, ClippedToTheRectangleUnlessNoClip) {
    drawText(dc, "Hello world", Rect{0, 0, 20, 40}, DT_SINGLELINE);
    EXPECT_EQ(inked().right, 20);
    surface.fill(kBlack);
    drawText(dc, "Hello world", Rect{0, 0, 20, 40}, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(inked().right, 60);
}

TEST_F(TextDraw, FollowsTheOriginAndKeepsToTheClip) {
    Dc shifted(surface, Point{30, 10}, Rect{0, 0, 38, 40});
    shifted.setFont(&font);
    shifted.setTextColor(rgb(255, 255, 255));
    shifted.setBkMode(BkMode::Transparent);
    drawText(shifted, "HH", Rect{0, 0, 40, 30}, DT_SINGLELINE);
    // The first H's left stem moves by the origin; the second H is cut at x = 38.
    EXPECT_EQ(surface.at(32, 15), kWhite);
    EXPECT_EQ(surface.at(2, 5), kBlack);
    EXPECT_EQ(inked(), (Rect{31, 15, 38, 29}));
}

TEST_F(TextDraw, OpaqueModeFillsEachLineCellOnly) {
    dc.setBkMode(BkMode::Opaque);
    dc.setBkColor(rgb(0, 0, 255));
    const Pixel555 blue = toPixel555(rgb(0, 0, 255));
    drawText(dc, "Hi\nHi", Rect{0, 0, 80, 40}, DT_NOPREFIX);
    const int w = textExtent(font, "Hi").cx;
    EXPECT_EQ(surface.at(0, 0), blue);           // cell corner, no ink
    EXPECT_EQ(surface.at(w - 1, 23), blue);      // end of the first cell
    EXPECT_EQ(surface.at(w, 10), kBlack);        // past the line's width
    EXPECT_EQ(surface.at(0, 24), blue);          // second line's cell, cut by the rectangle at 40
    EXPECT_EQ(surface.at(2, 10), kWhite);        // glyphs drawn over the fill
    EXPECT_EQ(inked(), (Rect{0, 0, w, 40}));
}

TEST_F(TextDraw, MnemonicIsUnderlinedInTheTextColour) {
    // Baseline at row 19; the underline lies one row below it, 2 rows thick,
    // under the character after "&" only.
    const int hWidth = font.advance(U'H');
    const int iWidth = font.advance(U'i');
    struct Case {
        const char* text;
        unsigned flags;
        bool underlined;
    };
    const Case cases[] = {
        {"H&i", DT_SINGLELINE, true},
        {"H&&i", DT_SINGLELINE, false},
        {"H&i", DT_SINGLELINE | DT_NOPREFIX, false},
    };
    for (const Case& c : cases) {
        surface.fill(kBlack);
        drawText(dc, c.text, Rect{0, 0, 80, 40}, c.flags);
        for (int row : {20, 21}) {
            EXPECT_EQ(surface.at(hWidth, row) == kWhite, c.underlined) << c.text << " row " << row;
            EXPECT_EQ(surface.at(hWidth + iWidth - 1, row) == kWhite, c.underlined) << c.text;
        }
        EXPECT_EQ(surface.at(hWidth - 1, 20), kBlack) << c.text;  // not under the H
        EXPECT_EQ(surface.at(hWidth, 22), kBlack) << c.text;
    }
}

TEST_F(TextDraw, CalcRectMeasuresWithoutDrawing) {
    Rect r{5, 6, 50, 7};
    const int h = drawText(dc, "Hello world again", r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(inked(), Rect{});
    const int widest = std::max({textExtent(font, "Hello").cx, textExtent(font, "world").cx, textExtent(font, "again").cx});
    EXPECT_EQ(h, 3 * 24);
    EXPECT_EQ(r, (Rect{5, 6, 5 + widest, 6 + 3 * 24}));
}

TEST_F(TextDraw, TextOutPutsTheCellCornerAtThePoint) {
    textOut(dc, 10, 3, "H&i");
    // Cap top at 3 + 5, left stem at 10 + 2; "&" is drawn, not a prefix.
    EXPECT_EQ(surface.at(12, 8), kWhite);
    EXPECT_EQ(surface.at(12, 7), kBlack);
    EXPECT_GT(inked().right, 10 + font.advance(U'H') + font.advance(U'i'));
}

TEST(TextDrawDefaults, DeviceContextWithoutFontUsesTheDefaultFont) {
    Surface surface(100, 30, kBlack);
    Dc dc(surface);
    dc.setTextColor(rgb(255, 255, 255));
    EXPECT_EQ(textExtent(dc, "Hello"), textExtent(defaultFont(), "Hello"));
    // The default background mode is opaque, white.
    drawText(dc, "Hi", Rect{0, 0, 100, 30}, DT_SINGLELINE);
    EXPECT_EQ(surface.at(0, 0), kWhite);
    EXPECT_EQ(surface.at(99, 0), kBlack);
}

}  // namespace
}  // namespace plat
