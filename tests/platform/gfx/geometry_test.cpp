#include "platform/gfx/geometry.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

// A failed comparison shows the values as they are written in code.
TEST(Geometry, PrintsAsWrittenInCode) {
    EXPECT_EQ(::testing::PrintToString(Point{-3, 4}), "Point{-3, 4}");
    EXPECT_EQ(::testing::PrintToString(Size{800, 600}), "Size{800, 600}");
    EXPECT_EQ(::testing::PrintToString(Rect::fromXywh(10, 20, 30, 40)), "Rect{10, 20, 40, 60}");
}

}  // namespace
}  // namespace plat
