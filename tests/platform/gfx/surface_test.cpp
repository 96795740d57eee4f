/*
 * Checks that converting 8-bit colours to 5-5-5 pixels and back keeps black, white and the
 * primaries, and that a negative size yields an empty surface.
 */
#include "platform/gfx/surface.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(Pixel555, RoundTripKeepsPrimaryAndExtremeColours) {
    struct Case { ColorRef in; ColorRef out; };
    const Case cases[] = {
        {rgb(0, 0, 0), rgb(0, 0, 0)},
        {rgb(255, 255, 255), rgb(255, 255, 255)},
        {rgb(255, 0, 0), rgb(255, 0, 0)},
        {rgb(0, 255, 0), rgb(0, 255, 0)},
        {rgb(0, 0, 255), rgb(0, 0, 255)},
        {rgb(7, 7, 7), rgb(0, 0, 0)},  // below one step of 5 bits
    };
    // Full channels return as 255, not 248, so widening must fill the low bits too.
    for (const Case& c : cases) EXPECT_EQ(toColorRef(toPixel555(c.in)), c.out) << std::hex << c.in;
    EXPECT_EQ(toPixel555(rgb(255, 0, 0)), 0x7C00);
    EXPECT_EQ(toPixel555(rgb(0, 0, 255)), 0x001F);
}

TEST(Surface, NegativeSizeGivesEmptySurface) {
    Surface s(-3, 4);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.width(), 0);
}

}  // namespace
}  // namespace plat
