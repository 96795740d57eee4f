/*
 * Gives each core test a virtual clock and an emptied message queue, and puts the real clock back
 * afterwards. Tests create LogWindow objects from topParams or childParams, often pointing several
 * at one log so that the order of messages across windows can be compared as text. Hooks let a
 * test act from inside a handler.
 */
#pragma once
// Shared set-up of the core tests: virtual time, an empty queue, no
// observer, and helpers to build small windows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"

namespace plat::test {

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClockMode(ClockMode::Virtual);
        settle();
    }
    void TearDown() override {
        // Dropped before settling, since an observer may refer to locals of the test body that are
        // gone by now.
        setModalObserver({});
        settle();
        setClockMode(ClockMode::Real);
    }
    // Handles everything pending and forgets a pending quit.
    static void settle() {
        pumpPending();
        // Pumping leaves a quit pending; the loop takes it and returns. Without the check it would
        // wait for a quit that may not come.
        if (quitPending()) runMessageLoop();
    }
};

// A window that records what reaches it, one line per message.
class LogWindow : public Window {
public:
    // Not owned, so it must outlive the window's messages; null records nothing.
    std::vector<std::string>* log = nullptr;
    std::string name = "w";
    std::function<void(std::uintptr_t)> timerHook;
    std::function<LResult(MsgId, WParam, LParam)> appHook;

    void note(const std::string& s) {
        if (log) log->push_back(name + ":" + s);
    }

protected:
    void onTimer(std::uintptr_t id) override {
        note("timer " + std::to_string(id));
        // Noted before the hook runs, so whatever the hook causes is logged after its cause.
        if (timerHook) timerHook(id);
    }
    LResult onAppMessage(MsgId id, WParam w, LParam l) override {
        // Numbers are written in decimal: 0x500 with a first parameter of 0 gives "w:msg 1280 0".
        // The second parameter is not recorded.
        note("msg " + std::to_string(id) + " " + std::to_string(w));
        return appHook ? appHook(id, w, l) : 0;
    }
    void onLButtonDown(Point p, unsigned) override { note("ldown " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void onLButtonUp(Point p, unsigned) override { note("lup " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void onLButtonDblClk(Point p, unsigned) override { note("ldbl " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void onMouseMove(Point p, unsigned) override { note("move " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    bool onKeyDown(int k, bool) override {
        note("keydown " + std::to_string(k));
        return true;
    }
    bool onChar(char32_t c) override {
        note("char " + std::to_string(static_cast<unsigned>(c)));
        return true;
    }
    bool onMouseWheel(int delta, Point, unsigned) override {
        note("wheel " + std::to_string(delta));
        return true;
    }
    bool onCommand(int id, int code, WindowHandle) override {
        note("command " + std::to_string(id) + " " + std::to_string(code));
        return true;
    }
};

// Names a window and has it record into `log`.
inline void logInto(LogWindow& w, std::vector<std::string>& log, std::string name) {
    w.log = &log;
    w.name = std::move(name);
}

inline CreateParams topParams(Rect r, bool visible = true) {
    CreateParams p;
    p.kind = WindowKind::Popup;
    p.rect = r;
    p.visible = visible;
    return p;
}

// Always visible, unlike topParams, which lets the caller choose.
inline CreateParams childParams(Window& parent, Rect r, int id = 0) {
    CreateParams p;
    p.kind = WindowKind::Child;
    p.parent = &parent;
    p.rect = r;
    p.controlId = id;
    p.visible = true;
    return p;
}

}  // namespace plat::test
