/*
 * Checks how window timers fire, repeat, restart and stop, using logs and counters filled by their
 * handlers. The tests that fire timers set them on a created window and then call pumpUntil, which
 * runs handlers as the clock advances until its predicate holds or the time is up. A timer set
 * without a callback adds a line to the window's log and then runs timerHook; one set with a
 * callback runs that instead and logs nothing itself. Expected times are exact because the clock
 * is virtual until the last test switches modes.
 */
#include "tests/platform/core/core_fixture.h"

namespace plat::test {
namespace {

using Log = std::vector<std::string>;

class TimerTest : public CoreTest {};

// Pointer-sized ids: an object's address works as an id.
TEST_F(TimerTest, TimersFireByDeadlineWithPointerIdsAndTiesInSettingOrder) {
    Log log;
    LogWindow w;
    w.log = &log;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    int object = 0;
    const auto big = reinterpret_cast<std::uintptr_t>(&object);
    // Set first but due last: setting order decides only between equal deadlines, as for the two
    // 200 ms timers below.
    ASSERT_TRUE(w.setTimer(101, 405));
    ASSERT_TRUE(w.setTimer(big, 200));
    ASSERT_TRUE(w.setTimer(100, 200));
    // The end is inclusive: 101 fires at 405 and again at exactly 810, while the 200 ms pair fires
    // at 200, 400, 600 and 800, giving ten entries.
    pumpUntil(nullptr, 810);
    const std::string b = std::to_string(big);
    EXPECT_EQ(log, (Log{"w:timer " + b, "w:timer 100", "w:timer " + b, "w:timer 100", "w:timer 101", "w:timer " + b,
                        "w:timer 100", "w:timer " + b, "w:timer 100", "w:timer 101"}));
    // Firing does not use a timer up; it stays set until killed, replaced or its window is
    // destroyed.
    EXPECT_TRUE(w.hasTimer(big));
}

TEST_F(TimerTest, KillTimerTellsWhetherTheTimerExisted) {
    LogWindow w, other;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    ASSERT_TRUE(other.create(topParams({0, 0, 10, 10}, false)));
    ASSERT_TRUE(w.setTimer(5, 10));
    EXPECT_FALSE(other.killTimer(5));  // timers are per window
    EXPECT_TRUE(w.killTimer(5));
    EXPECT_FALSE(w.killTimer(5));
    EXPECT_FALSE(w.killTimer(6));
    w.destroy();
    EXPECT_FALSE(w.setTimer(5, 10));
    EXPECT_FALSE(w.killTimer(5));
}

TEST_F(TimerTest, HandlerMayKillOrRestartItsOwnTimer) {
    Log log;
    LogWindow w;
    w.log = &log;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    int fired1 = 0, fired2 = 0;
    // Timer 1 kills itself on its second firing (its callback object must survive that).
    w.setTimer(1, 100, [&](std::uintptr_t id) {
        ++fired1;
        if (fired1 == 2) {
            EXPECT_TRUE(w.killTimer(id));
        }
    });
    // Timer 2 restarts itself with a longer period each time.
    unsigned period = 100;
    w.setTimer(2, period, [&](std::uintptr_t id) {
        ++fired2;
        period *= 2;
        log.push_back(std::to_string(nowMs()));
        // Setting an id that is already in use replaces its period and callback, here while the
        // old callback is still running. The replacement does not restart itself, so the period
        // stays at 200 and the firings come at 100, 300, 500, 700 and 900.
        w.setTimer(id, period, [&](std::uintptr_t) {
            ++fired2;
            log.push_back(std::to_string(nowMs()));
        });
    });
    const std::int64_t t0 = nowMs();
    pumpUntil(nullptr, 1000);
    EXPECT_EQ(fired1, 2);
    EXPECT_FALSE(w.hasTimer(1));
    // Stops the test here on a wrong count, since log[4] is read below.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(std::stoll(log[0]) - t0, 100);
    EXPECT_EQ(std::stoll(log[1]) - t0, 300);  // the new period, counted from the restart
    EXPECT_EQ(std::stoll(log[4]) - t0, 900);
}

TEST_F(TimerTest, ModalLoopInsideATimerHandlerKeepsTimersRunning) {
    Log log;
    LogWindow board, dialog;
    board.log = dialog.log = &log;
    board.name = "board";
    dialog.name = "dlg";
    ASSERT_TRUE(board.create(topParams({0, 0, 100, 100})));
    ASSERT_TRUE(dialog.create(topParams({10, 10, 50, 50}, false)));
    int strikes = 0, frames = 0;
    // A battle timer whose handler waits in a nested modal loop, in which
    // the frame timer (killed from its own handler) and the dialog's
    // own timer fire; the battle timer itself fires again inside too.
    board.timerHook = [&](std::uintptr_t id) {
        if (id == 101) {
            ++strikes;
            if (strikes == 1) {
                // Set at 350, so frames come at 400, 450, 500 and 550, strike two at 700 and the
                // dialog's timer at 750.
                board.setTimer(50, 50);
                dialog.setTimer(7, 400);
                dialog.show();
                log.push_back("modal " + std::to_string(dialog.runModalLoop()));
                dialog.hide();
            } else {
                board.killTimer(101);
            }
        } else if (id == 50) {
            if (++frames == 4) {
                EXPECT_TRUE(board.killTimer(50));
            }
        }
    };
    dialog.timerHook = [&](std::uintptr_t) {
        dialog.killTimer(7);
        // The value passed here, 4 by now, is what runModalLoop returns to the first strike's
        // handler, so "modal 4" is logged last.
        dialog.endModalLoop(frames);
    };
    board.setTimer(101, 350);
    pumpUntil(nullptr, 2000);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(strikes, 2);
    EXPECT_EQ(log, (Log{"board:timer 101", "board:timer 50", "board:timer 50", "board:timer 50", "board:timer 50",
                        "board:timer 101", "dlg:timer 7", "modal 4"}));
}

TEST_F(TimerTest, TimersOfADestroyedWindowStop) {
    LogWindow w;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    int n = 0;
    w.setTimer(1, 10, [&](std::uintptr_t) {
        // Destroys the window at 20 ms; the remaining 180 ms of pumping must add no firings.
        if (++n == 2) w.destroy();
    });
    pumpUntil(nullptr, 200);
    EXPECT_EQ(n, 2);
}

// Virtual time runs a long animation at once and the same way twice.
TEST_F(TimerTest, VirtualTimeJumpsToDeadlinesAndRepeatsExactly) {
    auto run = [] {
        Log log;
        LogWindow w;
        w.log = &log;
        EXPECT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
        w.setTimer(1, 50);
        w.setTimer(2, 405);
        w.setTimer(3, 1000);
        const std::int64_t start = nowMs();
        // Appends to the line just logged for this firing, so it relies on the log entry being
        // written before the hook runs.
        w.timerHook = [&](std::uintptr_t) { log.back() += " @" + std::to_string(nowMs() - start); };
        pumpUntil(nullptr, 60000);
        return log;
    };
    const auto real0 = std::chrono::steady_clock::now();
    const std::int64_t t0 = nowMs();
    Log first = run();
    const std::int64_t t1 = nowMs();
    Log second = run();
    EXPECT_EQ(t1 - t0, 60000);
    // Whole periods in 60000 ms: 60000/50 = 1200, 60000/405 = 148 with a remainder, 60000/1000 =
    // 60.
    EXPECT_EQ(first.size(), 1200u + 148u + 60u);
    EXPECT_LT(std::chrono::steady_clock::now() - real0, std::chrono::seconds(20));
    // Same sequence of ids and offsets (the second run starts 60000 ms later).
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i], second[i]) << i;
        // One mismatch usually shifts all later entries, so only the first is reported.
        if (first[i] != second[i]) break;
    }
}

TEST_F(TimerTest, ScaledAndRealClocksKeepTimeMonotonic) {
    const std::int64_t a = nowMs();
    setClockMode(ClockMode::Scaled, 50.0);
    const std::int64_t b = nowMs();
    EXPECT_GE(b, a);
    LogWindow w;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    int n = 0;
    w.setTimer(1, 1000, [&](std::uintptr_t) { ++n; });
    const auto real0 = std::chrono::steady_clock::now();
    EXPECT_EQ(pumpUntil([&] { return n == 2; }, 10000), PumpResult::Done);
    EXPECT_GE(nowMs() - b, 2000);
    // At 50 times speed, two 1000 ms periods take about 40 ms of real time, which leaves a wide
    // margin for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - real0, std::chrono::seconds(2));
    setClockMode(ClockMode::Real);
    // Returning to the real rate must not drop the time gained while scaled.
    EXPECT_GE(nowMs(), b + 2000);
}

}  // namespace
}  // namespace plat::test
