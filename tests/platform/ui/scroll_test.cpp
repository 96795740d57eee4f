/*
 * Drives a scroll bar, a slider and a spin control with simulated mouse, key and wheel input on a
 * headless display, then checks the scroll messages their parent receives. The fixture's host
 * window appends those messages to host.scrolls in arrival order, and the tests clear that list
 * where earlier input would blur a check. The controls differ in who owns the position: the scroll
 * bar only reports a request, while the slider and the spin normally move themselves and report
 * the new value.
 */
#include "platform/ui/scroll.h"

#include "platform/core/keys.h"
#include "platform/ui/edit.h"
#include "tests/platform/ui/ui_test_util.h"

namespace plat {
namespace {

using uitest::UiTest;
using Scroll = uitest::Host::Scroll;

// Drops the id and sender, keeping order and repeats, so one comparison covers a whole message
// sequence.
std::vector<std::pair<int, int>> codes(const std::vector<Scroll>& v) {
    std::vector<std::pair<int, int>> out;
    for (const Scroll& s : v) out.emplace_back(s.code, s.pos);
    return out;
}

TEST_F(UiTest, ScrollBarReportsAndLeavesMovingToItsOwner) {
    ScrollBar bar;
    ASSERT_TRUE(bar.create(host, 25000, {10, 10, 210, 26}));  // horizontal, 200 long
    bar.setRange(0, 99);
    bar.setPage(10);
    bar.setPos(40);
    headless::click(bar, {200 - 8, 8});  // right arrow
    headless::click(bar, {8, 8});        // left arrow
    EXPECT_EQ(codes(host.scrolls), (std::vector<std::pair<int, int>>{
                                       {sb::LineDown, 40}, {sb::EndScroll, 40}, {sb::LineUp, 40}, {sb::EndScroll, 40}}));
    EXPECT_EQ(host.scrolls[0].id, msg::HScroll);
    EXPECT_EQ(host.scrolls[0].from, bar.handle());
    EXPECT_EQ(bar.pos(), 40);  // not moved by itself
    // The last page must still fit: 99 - 10 + 1 = 90, where it covers 90 to 99.
    EXPECT_EQ(bar.range().maxPos(), 90);
    // Dragging the thumb to the far right reports the last position a page fits at.
    host.scrolls.clear();
    const Surface before = headless::snapshot(bar);
    int thumbX = -1;
    // Starting at 20 and stopping before 180 keeps the search off the arrow buttons at both ends.
    for (int x = 20; x < 180 && thumbX < 0; ++x)
        if (before.at(x, 1) == toPixel555(rgb(255, 255, 255))) thumbX = x;  // the thumb's light edge
    ASSERT_GE(thumbX, 0);
    headless::drag(bar, {thumbX + 4, 8}, {400, 8});
    // The checks below index back from the end, and size() - 3 would wrap around on a shorter
    // list.
    ASSERT_GE(host.scrolls.size(), 3u);
    EXPECT_EQ(host.scrolls[host.scrolls.size() - 3].code, sb::ThumbTrack);
    EXPECT_EQ(host.scrolls[host.scrolls.size() - 2].code, sb::ThumbPosition);
    EXPECT_EQ(host.scrolls[host.scrolls.size() - 2].pos, 90);
    EXPECT_EQ(host.scrolls.back().code, sb::EndScroll);
}

TEST_F(UiTest, SliderMovesAndReports) {
    Slider slider;
    ASSERT_TRUE(slider.create(host, 30, {10, 10, 210, 40}));
    slider.setRange(0, 20);
    slider.setPageSize(5);
    struct Case {
        const char* name;
        std::function<void()> act;
        int pos;
        int firstCode;
    };
    // The cases run in order, each starting where the last one stopped: 0, 5, 6, 20, 0, 1. The
    // drag grabs the thumb at x 191, which works only because End has just put it there.
    const Case cases[] = {
        {"click right of the thumb pages", [&] { headless::click(slider, {150, 15}); }, 5, sb::PageDown},
        {"right arrow key", [&] { headless::pressKey(key::Right); }, 6, sb::LineDown},
        {"end key", [&] { headless::pressKey(key::End); }, 20, sb::Bottom},
        {"drag the thumb to the start", [&] { headless::drag(slider, {200 - 9, 15}, {-50, 15}); }, 0, sb::ThumbTrack},
        {"wheel towards the user", [&] { headless::wheel(slider, {50, 15}, -120); }, 1, sb::LineDown},
    };
    for (const Case& c : cases) {
        host.scrolls.clear();
        c.act();
        EXPECT_EQ(slider.pos(), c.pos) << c.name;
        ASSERT_FALSE(host.scrolls.empty()) << c.name;
        // Only the first and last messages are pinned, since a drag may report several positions
        // in between.
        EXPECT_EQ(host.scrolls.front().code, c.firstCode) << c.name;
        EXPECT_EQ(host.scrolls.back().code, sb::EndScroll) << c.name;
        EXPECT_EQ(host.scrolls.back().pos, c.pos) << c.name;
    }
}

TEST_F(UiTest, SpinStepsItsBuddyWithinTheRange) {
    Edit buddy;
    Spin spin;
    ASSERT_TRUE(buddy.create(host, 40, {10, 10, 60, 30}, Control::Border));
    ASSERT_TRUE(spin.create(host, 41, {60, 10, 76, 30}));
    spin.setBuddy(&buddy);
    spin.setRange(0, 2);
    spin.setPos(1);
    EXPECT_EQ(buddy.text(), "1");
    headless::click(spin, {8, 3});
    headless::click(spin, {8, 3});  // at the top: stays
    EXPECT_EQ(spin.pos(), 2);
    EXPECT_EQ(buddy.text(), "2");
    headless::click(spin, {8, 17});
    EXPECT_EQ(spin.pos(), 1);
    // setPos reports nothing, and the second click at the top sends EndScroll alone because the
    // position did not change.
    EXPECT_EQ(codes(host.scrolls), (std::vector<std::pair<int, int>>{{sb::ThumbPosition, 2},
                                                                       {sb::EndScroll, 2},
                                                                       {sb::EndScroll, 2},
                                                                       {sb::ThumbPosition, 1},
                                                                       {sb::EndScroll, 1}}));
    // Line codes go to a chosen target without moving the position.
    uitest::Host other;
    ASSERT_TRUE(other.make({50, 50}));
    spin.setTarget(&other);
    spin.setLineCodes(true);
    headless::click(spin, {8, 17});
    ASSERT_FALSE(other.scrolls.empty());
    EXPECT_EQ(other.scrolls.front().code, sb::LineDown);
    EXPECT_EQ(other.scrolls.front().id, msg::VScroll);
    // The range would have allowed a step down to 0, so staying at 1 shows the mode at work.
    EXPECT_EQ(spin.pos(), 1);
    // Held down, it repeats.
    spin.setLineCodes(false);
    // The old maximum of 2 would stop the repeat long before 10.
    spin.setRange(0, 100);
    host.scrolls.clear();
    headless::mouseDown(spin, {8, 3});
    // Lets one second of virtual time pass with the button still down.
    headless::runVirtual(nullptr, 1000);
    headless::mouseUp(spin, {8, 3});
    EXPECT_GT(spin.pos(), 10);
}

}  // namespace
}  // namespace plat
