#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/core/app.h"
#include "platform/core/input.h"
#include "tests/platform/core/core_fixture.h"

namespace plat::test {
namespace {

using Log = std::vector<std::string>;

class LoopTest : public CoreTest {};

TEST_F(LoopTest, PostedMessagesArriveInOrderAndSentOnesAtOnce) {
    Log log;
    LogWindow a, b;
    a.log = b.log = &log;
    a.name = "a";
    b.name = "b";
    ASSERT_TRUE(a.create(topParams({0, 0, 10, 10}, false)));
    ASSERT_TRUE(b.create(topParams({0, 0, 10, 10}, false)));
    // A handler that sends on receipt: the sent message is handled inside it,
    // before anything still queued.
    a.appHook = [&](MsgId id, WParam, LParam) -> LResult {
        if (id == 8024) return b.send(0x5FA, 7) + 1;
        return 0;
    };
    postMessage(&a, 8024, 1);
    postMessage(&b, 0x400, 2);
    postMessage(&a, 0x401, 3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a.send(0x402, 4), 0);
    pumpPending();
    EXPECT_EQ(log, (Log{"a:msg 1026 4", "a:msg 8024 1", "b:msg 1530 7", "b:msg 1024 2", "a:msg 1025 3"}));
    EXPECT_EQ(a.send(8024, 0), 1);
}

TEST_F(LoopTest, MessagesForADestroyedWindowAreDropped) {
    Log log;
    LogWindow w;
    w.log = &log;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    const WindowHandle h = w.handle();
    EXPECT_TRUE(postMessage(h, 0x500, 1));
    w.destroy();
    EXPECT_FALSE(postMessage(h, 0x500, 2));
    EXPECT_EQ(sendMessage(h, 0x500, 3), 0);
    pumpPending();
    EXPECT_TRUE(log.empty());
    // Created again, it is a new window: the old handle stays dead.
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    EXPECT_NE(w.handle(), h);
    EXPECT_EQ(Window::fromHandle(h), nullptr);
}

class HookApp : public App {
public:
    Log* log = nullptr;
    MsgId swallow = 0;
    long idleCalls = 0;
    bool preTranslateMessage(Message& m) override {
        if (m.id >= kFirstAppMessage) log->push_back("hook " + std::to_string(m.id));
        if (m.id == swallow) return true;
        return App::preTranslateMessage(m);
    }
    bool onIdle(long count) override {
        ++idleCalls;
        return count < 2;
    }
};

TEST_F(LoopTest, PreTranslateHookSeesQueuedMessagesAlsoInsideModalLoops) {
    Log log;
    HookApp app;
    app.log = &log;
    app.swallow = 0x777;
    LogWindow main, dialog;
    main.log = dialog.log = &log;
    main.name = "main";
    dialog.name = "dlg";
    ASSERT_TRUE(main.create(topParams({0, 0, 100, 100})));
    ASSERT_TRUE(dialog.create(topParams({10, 10, 50, 50})));
    main.appHook = [&](MsgId id, WParam, LParam) -> LResult {
        if (id == 0x600) {
            postMessage(&dialog, 0x601);
            postMessage(&dialog, 0x777);  // swallowed by the hook
            postMessage(&dialog, 0x602);
            log.push_back("modal " + std::to_string(dialog.runModalLoop()));
        }
        return 0;
    };
    dialog.appHook = [&](MsgId id, WParam, LParam) -> LResult {
        if (id == 0x602) dialog.endModalLoop(5);
        return 0;
    };
    main.send(0x600);  // sent: the hook does not see it
    EXPECT_EQ(log, (Log{"main:msg 1536 0", "hook 1537", "dlg:msg 1537 0", "hook 1911", "hook 1538", "dlg:msg 1538 0", "modal 5"}));
    // Idle work ran with a growing count until it said no more.
    app.idleCalls = 0;
    pumpPending();
    EXPECT_EQ(app.idleCalls, 3);
}

TEST_F(LoopTest, QuitInsideModalLoopEndsItAndReachesTheOuterLoop) {
    Log log;
    LogWindow w, dialog;
    w.log = &log;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10})));
    ASSERT_TRUE(dialog.create(topParams({0, 0, 10, 10})));
    int modalResult = 99;
    PumpResult inner = PumpResult::Done;
    w.appHook = [&](MsgId id, WParam, LParam) -> LResult {
        if (id == 0x500) {
            postMessage(&dialog, 0x501);
            dialog.appHook = [&](MsgId, WParam, LParam) -> LResult {
                // A loop nested in the modal loop sees the quit first.
                postQuitMessage(3);
                inner = pumpUntil([] { return false; }, 1000);
                return 0;
            };
            modalResult = dialog.runModalLoop();
            log.push_back("after modal");
        }
        return 0;
    };
    postMessage(&w, 0x500);
    postMessage(&w, 0x502);  // queued before the quit: handled before the quit is seen
    EXPECT_EQ(runMessageLoop(), 3);
    EXPECT_EQ(inner, PumpResult::Quit);
    EXPECT_EQ(modalResult, -1);
    EXPECT_FALSE(quitPending());
    EXPECT_EQ(log, (Log{"w:msg 1280 0", "w:msg 1282 0", "after modal"}));
}

// Work for the outermost loop (the program's end asked for by the desktop, a screen's switch)
// waits while a handler runs a loop of its own: a box, a wait for a connection.
TEST_F(LoopTest, OuterMessagesWaitUntilTheHandlerOfANestedLoopHasReturned) {
    App app;
    Log log;
    LogWindow main, w, box;
    logInto(w, log, "w");
    ASSERT_TRUE(main.create(topParams({0, 0, 100, 100})));
    app.setMainWindow(&main);
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10})));
    ASSERT_TRUE(box.create(topParams({0, 0, 10, 10})));
    bool mainDuringBox = false;
    w.appHook = [&](MsgId id, WParam, LParam) -> LResult {
        if (id != 0x500) return 0;
        box.setTimer(1, 100, [&](std::uintptr_t) {
            box.killTimer(1);
            input::closeRequest();  // the user closes the program's window
            postOuterMessage(&w, 0x510);
            postMessage(&w, 0x511);
            pumpUntil(nullptr, 100);  // a wait inside the box
            mainDuringBox = main.exists();
            box.endModalLoop(1);
        });
        EXPECT_EQ(box.runModalLoop(), 1);
        log.push_back("after the box");
        return 0;
    };
    postMessage(&w, 0x500);
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_TRUE(mainDuringBox);
    EXPECT_FALSE(main.exists());
    EXPECT_EQ(log, (Log{"w:msg 1280 0", "w:msg 1297 0", "after the box", "w:msg 1296 0"}));
}

// The desktop may ask again and again while the program asks whether to close: one question,
// and after a Cancel nothing more until the desktop asks anew.
TEST_F(LoopTest, CloseRequestsWhileOneWaitsOrIsAnsweredAreOne) {
    class Asking : public Window {
    public:
        Window* question = nullptr;
        int asked = 0;

    protected:
        void onClose() override {
            ++asked;
            if (question->runModalLoop() == 1) destroy();
        }
    };
    App app;
    Asking main;
    Window question;
    ASSERT_TRUE(main.create(topParams({0, 0, 100, 100})));
    ASSERT_TRUE(question.create(topParams({0, 0, 10, 10})));
    main.question = &question;
    app.setMainWindow(&main);
    int answer = 0;  // 1 closes
    question.setTimer(1, 100, [&](std::uintptr_t) {
        if (!question.inModalLoop()) return;
        input::closeRequest();
        input::closeRequest();
        // Questions that came back again and again end in a close, so that the test ends.
        question.endModalLoop(main.asked > 3 ? 1 : answer);
    });
    // Asked three times before the program could look, and twice more while it asks.
    input::closeRequest();
    input::closeRequest();
    input::closeRequest();
    pumpUntil(nullptr, 1000);
    EXPECT_EQ(main.asked, 1);
    EXPECT_TRUE(main.exists());
    answer = 1;
    input::closeRequest();
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_EQ(main.asked, 2);
    EXPECT_FALSE(main.exists());
}

TEST_F(LoopTest, ModalLoopEndsWhenItsWindowIsDestroyed) {
    LogWindow w;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10})));
    w.setTimer(1, 100, [&](std::uintptr_t) { w.destroy(); });
    EXPECT_EQ(w.runModalLoop(), -1);
    EXPECT_FALSE(w.exists());
    // endModalLoop before destruction keeps its result.
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10})));
    w.setTimer(1, 100, [&](std::uintptr_t) {
        w.endModalLoop(2);
        w.destroy();
    });
    EXPECT_EQ(w.runModalLoop(), 2);
}

TEST_F(LoopTest, ModalObserverSeesStartAndIdleAndCanEndTheLoop) {
    LogWindow dialog;
    ASSERT_TRUE(dialog.create(topParams({0, 0, 10, 10})));
    std::vector<ModalEvent> events;
    setModalObserver([&](Window& w, ModalEvent e) {
        EXPECT_EQ(&w, &dialog);
        EXPECT_EQ(currentModalWindow(), &dialog);
        events.push_back(e);
        if (events.size() == 3) w.endModalLoop(1);
        else if (e == ModalEvent::Idle) postMessage(&w, 0x500);  // wakes it again
    });
    EXPECT_EQ(dialog.runModalLoop(), 1);
    EXPECT_EQ(events, (std::vector<ModalEvent>{ModalEvent::Started, ModalEvent::Idle, ModalEvent::Idle}));
    EXPECT_EQ(currentModalWindow(), nullptr);
}

TEST_F(LoopTest, PumpUntilReportsDoneOrTimeOutOnTheLayerClock) {
    LogWindow w;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    int ticks = 0;
    w.setTimer(9, 250, [&](std::uintptr_t) { ++ticks; });
    const std::int64_t t0 = nowMs();
    EXPECT_EQ(pumpUntil([&] { return ticks == 3; }, 10000), PumpResult::Done);
    EXPECT_EQ(nowMs() - t0, 750);
    EXPECT_EQ(pumpUntil(nullptr, 1000), PumpResult::Timeout);
    EXPECT_EQ(nowMs() - t0, 1750);
    EXPECT_EQ(ticks, 7);
}

// A pump nested in a timer callback outlives the outer pump's deadline: it still waits out
// its own time (virtual time moves on) and the outer one returns after it.
TEST_F(LoopTest, ANestedPumpOutlivesTheOuterDeadline) {
    LogWindow w;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    PumpResult inner = PumpResult::Done;
    std::int64_t innerEnd = -1;
    w.setTimer(4, 100, [&](std::uintptr_t) {
        w.killTimer(4);
        inner = pumpUntil(nullptr, 5000);
        innerEnd = nowMs();
    });
    const std::int64_t t0 = nowMs();
    EXPECT_EQ(pumpUntil([&] { return innerEnd >= 0; }, 1000), PumpResult::Done);
    EXPECT_EQ(inner, PumpResult::Timeout);
    EXPECT_EQ(innerEnd - t0, 5100);
}

// Code that waits for an animation by pumping again and again must see its
// timers fire, in virtual time too; a single pump leaves the clock alone.
TEST_F(LoopTest, BusyPumpingLetsTimeMoveToTheNextTimer) {
    LogWindow w;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10}, false)));
    int ticks = 0;
    w.setTimer(1, 50, [&](std::uintptr_t) { ++ticks; });
    const std::int64_t t0 = nowMs();
    pumpPending();
    EXPECT_EQ(nowMs(), t0);
    for (int guard = 0; ticks < 3 && guard < 1000; ++guard) pumpPending();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(nowMs() - t0, 150);
    setClockMode(ClockMode::Real);
    for (int guard = 0; ticks < 5 && guard < 100000; ++guard) pumpPending();
    EXPECT_EQ(ticks, 5);
}

TEST_F(LoopTest, WatchedPipeIsReadInsideTheLoopAndMayBeUnwatchedFromItsCallback) {
    setClockMode(ClockMode::Real);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    WatchId id = 0;
    id = watchFd(fds[0], POLLIN, [&](short revents) {
        ASSERT_TRUE(revents & POLLIN);
        char buf[16];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        if (got.size() >= 6) {
            EXPECT_TRUE(unwatchFd(id));
        }
    });
    ASSERT_NE(id, 0u);
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    EXPECT_EQ(pumpUntil([&] { return got == "abc"; }, 2000), PumpResult::Done);
    ASSERT_EQ(write(fds[1], "def", 3), 3);
    EXPECT_EQ(pumpUntil([&] { return got.size() == 6; }, 2000), PumpResult::Done);
    EXPECT_FALSE(unwatchFd(id));
    // Unwatched: later data stays in the pipe.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    pumpUntil(nullptr, 50);
    EXPECT_EQ(got, "abcdef");
    close(fds[0]);
    close(fds[1]);
}

TEST_F(LoopTest, WatchOfAClosedDescriptorIsDroppedAfterItsCallback) {
    setClockMode(ClockMode::Real);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    short seen = 0;
    WatchId id = watchFd(fds[0], POLLIN, [&](short revents) { seen = revents; });
    EXPECT_EQ(pumpUntil([&] { return seen != 0; }, 1000), PumpResult::Done);
    EXPECT_TRUE(seen & POLLNVAL);
    EXPECT_FALSE(unwatchFd(id));
}

TEST_F(LoopTest, WatchWakesABlockedWaitWithoutTimers) {
    setClockMode(ClockMode::Real);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    bool woke = false;
    WatchId id = watchFd(fds[0], POLLIN, [&](short) {
        char c;
        EXPECT_EQ(read(fds[0], &c, 1), 1);
        woke = true;
    });
    // The write end becomes readable-side data only once the loop waits;
    // a second watch on the write end does the writing from inside the loop.
    WatchId writer = 0;
    writer = watchFd(fds[1], POLLOUT, [&](short) {
        EXPECT_EQ(write(fds[1], "z", 1), 1);
        unwatchFd(writer);
    });
    EXPECT_EQ(pumpUntil([&] { return woke; }, 2000), PumpResult::Done);
    unwatchFd(id);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace plat::test
