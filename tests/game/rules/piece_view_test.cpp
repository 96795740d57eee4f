#include <gtest/gtest.h>

#include <functional>

#include "tests/game/rules/pieces_fixture.h"

namespace pieces_test {
namespace {

class AnimationWaitTest : public PiecesTest {};

// The wait for board animations ends when the count falls. Frames that take long to draw (a
// busy machine: each tick moves the clock five seconds) are waited for however long they
// take; a count that no timer will ever lower is given up after half a minute of waiting.
TEST_F(AnimationWaitTest, SlowFramesAreWaitedForAndAStuckCountIsGivenUp) {
    constexpr std::uintptr_t kTimer = 77;
    struct Case {
        const char* what;
        bool ticking;
        bool endedByItsFrames;
    };
    for (const Case& k : {Case{"slow frames", true, true}, Case{"no frame timer", false, false}}) {
        SCOPED_TRACE(k.what);
        int ticks = 0;
        view.BeginAnimation();
        std::function<void()> tick = [&] {
            plat::advanceVirtualTime(5000);
            if (++ticks == 12) {
                view.KillGameTimer(kTimer);
                view.EndAnimation();
            } else {
                view.SetGameTimer(kTimer, 100, tick);  // the next frame, counted from now
            }
        };
        if (k.ticking) {
            ASSERT_TRUE(view.SetGameTimer(kTimer, 100, tick));
        }
        const std::int64_t start = plat::nowMs();
        view.WaitForAnimations();
        EXPECT_EQ(view.RunningAnimations(), 0);
        EXPECT_EQ(ticks == 12, k.endedByItsFrames) << ticks;
        if (!k.ticking) {
            EXPECT_GE(plat::nowMs() - start, 30000);
            EXPECT_LE(plat::nowMs() - start, 33000);
        }
        view.KillGameTimer(kTimer);
    }
}

}  // namespace
}  // namespace pieces_test
