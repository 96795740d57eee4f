// The card help window's zoom: where it comes from, how it grows and shrinks, and how it
// is kept inside the duel window.
#include "game/duel/card_zoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using plat::Point;
using plat::Rect;
using plat::Size;

// A board point is shifted by the window's client corner and by a further 40 and 20: 10 + 100 + 40
// = 150 and 20 + 50 + 20 = 90. Without a board point the origin is (895, 270) for this client
// corner.
TEST(CardZoom, OriginAndPlacementInsideTheDuelWindow) {
    EXPECT_EQ(CCardZoom::Origin(std::nullopt, {100, 50}), (Point{895, 270}));
    EXPECT_EQ(CCardZoom::Origin(Point{10, 20}, {100, 50}), (Point{150, 90}));

    const struct {
        const char* what;
        Point origin;
        Size size;
        Point client;
        Rect placed;
    } cases[] = {
        {"centred", {400, 300}, {100, 100}, {0, 0}, Rect::fromXywh(350, 250, 100, 100)},
        {"left and top", {10, 10}, {100, 100}, {0, 0}, Rect::fromXywh(0, 0, 100, 100)},
        {"right and bottom", {790, 590}, {100, 100}, {0, 0}, Rect::fromXywh(700, 500, 100, 100)},
        {"larger than the window: right and bottom win", {400, 300}, {900, 700}, {0, 0},
         Rect::fromXywh(-100, -100, 900, 700)},
        {"game-wide card in a moved window", {895, 270}, {232, 440}, {100, 50}, Rect::fromXywh(668, 50, 232, 440)},
        {"odd sizes truncate", {101, 101}, {51, 51}, {0, 0}, Rect::fromXywh(76, 76, 51, 51)},
    };
    // Place centres the size on the origin, then keeps it inside 800 by 600 from the client
    // corner, with the right and bottom limits applied last. For 900 by 700 the centred corner
    // (-50, -50) ends at (-100, -100). In the moved window, 895 - 116 = 779 would pass the right
    // edge at 900, so left becomes 900 - 232 = 668.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CCardZoom::Place(c.origin, c.size, c.client), c.placed);
    }
    // Position and size are both scaled by the ratio of the last two arguments: 116 / 232 halves
    // everything, and equal values leave the rectangle as it was.
    EXPECT_EQ(CCardZoom::ScaleArt({22, 20}, {188, 250}, 116, 232), Rect::fromXywh(11, 10, 94, 125));
    EXPECT_EQ(CCardZoom::ScaleArt({32, 44}, {94, 125}, 150, 150), Rect::fromXywh(32, 44, 94, 125));
}

TEST(CardZoom, GrowsByDoublingAndShrinksByTenths) {
    CCardZoom zoom;
    zoom.Start({400, 300}, {188, 400});
    // A step is a tenth of the full size, truncated: 188 / 10 = 18 and 400 / 10 = 40. Growth
    // starts at one step and doubles; after 144 the next width, 288, would pass 188, so that tick
    // gives the full size and reports Grown.
    EXPECT_EQ(zoom.StepSize(), (Size{18, 40}));
    std::vector<int> widths;
    CCardZoom::Step step;
    while ((step = zoom.Tick()) == CCardZoom::Step::Grew) widths.push_back(zoom.Current().cx);
    EXPECT_EQ(widths, (std::vector<int>{18, 36, 72, 144}));
    EXPECT_EQ(step, CCardZoom::Step::Grown);
    EXPECT_EQ(zoom.Current(), (Size{188, 400}));
    // Resting: nothing changes until the rest timer or a click.
    EXPECT_EQ(zoom.Tick(), CCardZoom::Step::Grown);

    // The rest timer starts the shrink once; a second firing or a click changes nothing.
    EXPECT_TRUE(zoom.BeginShrink());
    EXPECT_FALSE(zoom.BeginShrink());
    widths.clear();
    while ((step = zoom.Tick()) == CCardZoom::Step::Shrank) {
        widths.push_back(zoom.Current().cx);
        // Asking again in the middle of the shrink is refused and must not restart it; the widths
        // checked below would show a jump back to 188.
        if (widths.size() == 3) {
            EXPECT_FALSE(zoom.BeginShrink());
        }
    }
    EXPECT_EQ(step, CCardZoom::Step::Done);
    // The height (400, 360, ... 40) runs out first.
    EXPECT_EQ(widths, (std::vector<int>{188, 170, 152, 134, 116, 98, 80, 62, 44, 26}));
    // The last step uncovers its size plus a step around the origin: (18 + 8 + 2) / 2, (40 + 0 + 2) / 2.
    EXPECT_EQ(zoom.ShrinkDamage({0, 0}), Rect::fromXywh(400 - 14, 300 - 21, 28, 42));
}

TEST(CardZoom, AClickWhileGrowingShrinksFromTheFullSizeAtMost) {
    CCardZoom zoom;
    zoom.Start({400, 300}, {150, 190});
    // The steps are 15 by 19, so four ticks show widths 15, 30, 60 and 120 and leave a doubled
    // size waiting that is already past the full one. The first shrink tick must cap it to 150 by
    // 190.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(zoom.Tick(), CCardZoom::Step::Grew);  // next size 240 x 304
    EXPECT_TRUE(zoom.BeginShrink());
    ASSERT_EQ(zoom.Tick(), CCardZoom::Step::Shrank);
    EXPECT_EQ(zoom.Current(), (Size{150, 190}));
}

TEST(CardZoom, AMissingFrameStillGivesAVisibleWindowThatEnds) {
    EXPECT_EQ(CCardZoom::FullSize({150, 190}, true), (Size{150, 190}));
    EXPECT_EQ(CCardZoom::FullSize({0, 0}, true), CCardZoom::kSmallLookSize);
    EXPECT_EQ(CCardZoom::FullSize({0, 0}, false), CCardZoom::kBigLookSize);
    // A tenth of 5 or 3 truncates to 0, and a zero step would neither double nor count down. The
    // tick limits turn such an endless zoom into a failure, and the size checks demand a visible
    // window even for a full size of 0 by 0.
    for (Size full : {CCardZoom::FullSize({0, 0}, false), Size{5, 3}, Size{0, 0}}) {
        CCardZoom zoom;
        zoom.Start({0, 0}, full);
        int ticks = 0;
        while (zoom.Tick() == CCardZoom::Step::Grew) ASSERT_LT(++ticks, 100);
        EXPECT_GT(zoom.Current().cx, 0);
        EXPECT_GT(zoom.Current().cy, 0);
        zoom.BeginShrink();
        while (zoom.Tick() == CCardZoom::Step::Shrank) ASSERT_LT(++ticks, 1000);
    }
}

}  // namespace
