#include <algorithm>

#include "platform/core/app.h"
#include "platform/core/input.h"
#include "platform/core/keys.h"
#include "tests/platform/core/core_fixture.h"

namespace plat::test {
namespace {

using Log = std::vector<std::string>;

class WindowTest : public CoreTest {};

// A self-deleting window that destroys itself from its own handler, the
// way a popup closes on a click.
class SelfClosing : public LogWindow {
public:
    Log* events = nullptr;
    bool* deleted = nullptr;
    ~SelfClosing() override {
        if (deleted) *deleted = true;
    }

protected:
    void onLButtonUp(Point, unsigned) override {
        destroy();
        // Still inside the handler: the object must be intact.
        events->push_back(exists() ? "exists" : "gone");
        events->push_back(*deleted ? "deleted" : "alive");
        post(0x500);  // to a dead window: dropped
    }
    void onDestroy() override { events->push_back("onDestroy"); }
    void onFinalDestroy() override {
        events->push_back("final");
        delete this;
    }
};

TEST_F(WindowTest, WindowDestroyedInItsOwnHandlerIsFreedAfterTheHandler) {
    Log events;
    bool deleted = false;
    auto* w = new SelfClosing;
    w->events = &events;
    w->deleted = &deleted;
    ASSERT_TRUE(w->create(topParams({0, 0, 20, 20})));
    const WindowHandle h = w->handle();
    postMessage(h, msg::LButtonUp);
    postMessage(h, msg::LButtonUp);  // queued for the dead window: dropped safely
    postMessage(h, 0x501);
    pumpPending();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(events, (Log{"onDestroy", "gone", "alive", "final"}));
    EXPECT_EQ(Window::fromHandle(h), nullptr);
}

// A self-deleting popup whose creation pumps messages (a picture that shows itself for a
// moment), or refuses: while create() runs, the object is its creator's. Closed before
// create() returns, it is freed once, by the creator that is told false; closed later, by
// itself.
TEST_F(WindowTest, AWindowClosedWhileBeingMadeStaysItsCreatorsToFree) {
    struct Pumping : SelfClosing {
        std::function<void(Pumping&)> whileMade;
        bool refuse = false;
        bool onCreate() override {
            if (whileMade) whileMade(*this);
            pumpUntil(nullptr, 1000);
            return !refuse;
        }
    };
    Window owner;
    struct Case {
        const char* what;
        std::function<void(Pumping&)> whileMade;
        bool refuse;
        bool made;
    };
    const Case cases[] = {
        {"left open", {}, false, true},
        {"a click during its creation", [](Pumping& w) { postMessage(w.handle(), msg::LButtonUp); }, false, false},
        {"its owner destroyed during its creation", [&](Pumping&) { postMessage(owner.handle(), msg::Close); },
         false, false},
        {"refused", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(owner.create(topParams({0, 0, 100, 100})));
        Log events;
        bool deleted = false;
        auto* w = new Pumping;
        w->events = &events;
        w->deleted = &deleted;
        w->whileMade = c.whileMade;
        w->refuse = c.refuse;
        CreateParams p = topParams({10, 10, 20, 20});
        p.parent = &owner;
        EXPECT_EQ(w->create(p), c.made);
        EXPECT_FALSE(deleted);
        EXPECT_EQ(w->exists(), c.made);
        if (c.made) {
            postMessage(w->handle(), msg::LButtonUp);  // its own click closes and frees it
            pumpPending();
            EXPECT_TRUE(deleted);
        } else {
            EXPECT_EQ(std::count(events.begin(), events.end(), "final"), 0);
            delete w;
            EXPECT_TRUE(deleted);
        }
        owner.destroy();
        settle();
    }
}

TEST_F(WindowTest, DestroyingAParentDestroysChildrenAndOwnedWindowsFirst) {
    Log log;
    struct Noting : Window {
        Log* log;
        std::string name;
        void onDestroy() override { log->push_back(name + (exists() ? " destroy" : " destroy?")); }
    };
    Noting frame, child, grandchild, owned;
    frame.log = child.log = grandchild.log = owned.log = &log;
    frame.name = "frame";
    child.name = "child";
    grandchild.name = "grandchild";
    owned.name = "owned";
    ASSERT_TRUE(frame.create(topParams({0, 0, 100, 100})));
    ASSERT_TRUE(child.create(childParams(frame, {10, 10, 50, 50}, 1001)));
    ASSERT_TRUE(grandchild.create(childParams(child, {1, 1, 5, 5}, 2001)));
    CreateParams op = topParams({20, 20, 40, 40});
    op.parent = &frame;
    ASSERT_TRUE(owned.create(op));
    EXPECT_EQ(frame.child(2001), &grandchild);
    EXPECT_EQ(frame.child(1001), &child);
    EXPECT_EQ(frame.child(7), nullptr);
    child.setTimer(1, 10);
    frame.destroy();
    EXPECT_EQ(log, (Log{"frame destroy", "child destroy", "grandchild destroy", "owned destroy"}));
    EXPECT_FALSE(child.exists());
    EXPECT_FALSE(grandchild.exists());
    EXPECT_FALSE(owned.exists());
    EXPECT_FALSE(child.killTimer(1));
}

TEST_F(WindowTest, MouseGoesToTheDeepestEnabledWindowInClientCoordinates) {
    Log log;
    LogWindow top, panel, button, label;
    top.log = panel.log = button.log = label.log = &log;
    top.name = "top";
    panel.name = "panel";
    button.name = "button";
    label.name = "label";
    struct Transparent : LogWindow {
        bool isMouseTransparent() const override { return true; }
    } glass;
    glass.log = &log;
    ASSERT_TRUE(top.create(topParams({100, 100, 300, 300})));
    ASSERT_TRUE(panel.create(childParams(top, {10, 10, 110, 110})));
    ASSERT_TRUE(button.create(childParams(panel, {20, 20, 40, 30}, 5)));
    ASSERT_TRUE(label.create(childParams(panel, {50, 50, 70, 60})));
    ASSERT_TRUE(glass.create(childParams(top, {150, 150, 190, 190})));
    label.enable(false);
    struct Case {
        Point screen;
        std::string expect;
    };
    const Case cases[] = {
        {{135, 135}, "button:ldown 5,5"},   // 100+10+20 = 130
        {{125, 125}, "panel:ldown 15,15"},  // inside panel, beside the button
        {{165, 165}, "panel:ldown 55,55"},  // disabled label passes to its parent
        {{260, 260}, "top:ldown 160,160"},  // mouse-transparent child: the window beneath
        {{105, 105}, "top:ldown 5,5"},
    };
    for (const auto& c : cases) {
        log.clear();
        input::mouseButton(MouseButton::Left, true, c.screen);
        input::mouseButton(MouseButton::Left, false, c.screen);
        pumpPending();
        ASSERT_EQ(log.size(), 2u) << c.expect;
        EXPECT_EQ(log[0], c.expect);
    }
    // Outside every window: nothing. A disabled top-level: nothing.
    log.clear();
    input::mouseButton(MouseButton::Left, true, {5, 5});
    top.enable(false);
    input::mouseButton(MouseButton::Left, true, {135, 135});
    pumpPending();
    EXPECT_TRUE(log.empty());
    input::mouseButton(MouseButton::Left, false, {135, 135});
}

TEST_F(WindowTest, CaptureReceivesTheMouseEverywhere) {
    Log log;
    LogWindow a, b;
    a.log = b.log = &log;
    a.name = "a";
    b.name = "b";
    ASSERT_TRUE(a.create(topParams({0, 0, 50, 50})));
    ASSERT_TRUE(b.create(topParams({100, 0, 150, 50})));
    a.setCapture();
    EXPECT_EQ(captureWindow(), &a);
    input::mouseMove({120, 10});
    input::mouseButton(MouseButton::Left, false, {120, 10});
    pumpPending();
    EXPECT_EQ(log, (Log{"a:move 120,10", "a:lup 120,10"}));
    a.releaseCapture();
    log.clear();
    input::mouseMove({120, 10});
    pumpPending();
    EXPECT_EQ(log, (Log{"b:move 20,10"}));
    // Hiding the capture window releases the capture.
    a.setCapture();
    a.hide();
    EXPECT_EQ(captureWindow(), nullptr);
}

// One press and release act on one window: a release reaches only the window that got its
// press, not one that is under the point because the pressed window closed, hid or was
// covered in between, nor any window when the press was outside them all.
TEST_F(WindowTest, AReleaseGoesOnlyToTheWindowOfItsPress) {
    struct Case {
        const char* what;
        bool upperAtPress;
        Point press;
        std::function<void(Window& upper)> between;
        Log expect;
    };
    const Case cases[] = {
        {"the same window", true, {10, 10}, [](Window&) {}, {"upper:ldown 10,10", "upper:lup 10,10"}},
        {"the pressed window closes", true, {10, 10}, [](Window& w) { w.destroy(); }, {"upper:ldown 10,10"}},
        {"the pressed window hides", true, {10, 10}, [](Window& w) { w.hide(); }, {"upper:ldown 10,10"}},
        {"a window comes up over the pressed one", false, {10, 10}, [](Window& w) { w.show(); },
         {"lower:ldown 10,10"}},
        {"the press outside every window", true, {500, 500}, [](Window&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        LogWindow lower, upper;
        logInto(lower, log, "lower");
        logInto(upper, log, "upper");
        ASSERT_TRUE(lower.create(topParams({0, 0, 100, 100})));
        ASSERT_TRUE(upper.create(topParams({0, 0, 100, 100}, c.upperAtPress)));
        input::mouseButton(MouseButton::Left, true, c.press);
        pumpPending();
        c.between(upper);
        input::mouseButton(MouseButton::Left, false, {10, 10});
        pumpPending();
        EXPECT_EQ(log, c.expect);
    }
}

TEST_F(WindowTest, DoubleClicksOnlyForWindowsThatAskAndOnlyCloseInTimeAndPlace) {
    struct Case {
        bool wants;
        std::int64_t gapMs;
        int dx;
        const char* second;
        const char* third;  // right after the second, at the second's place
    };
    const Case cases[] = {
        {true, 100, 0, "ldbl", "ldown"},  {true, 100, 4, "ldbl", "ldown"}, {true, 600, 0, "ldown", "ldbl"},
        {true, 100, 5, "ldown", "ldbl"},  {false, 100, 0, "ldown", "ldown"},
    };
    for (const auto& c : cases) {
        Log log;
        LogWindow w;
        w.log = &log;
        CreateParams p = topParams({0, 0, 100, 100});
        p.doubleClicks = c.wants;
        ASSERT_TRUE(w.create(p));
        input::mouseButton(MouseButton::Left, true, {10, 10});
        input::mouseButton(MouseButton::Left, false, {10, 10});
        advanceVirtualTime(c.gapMs);
        input::mouseButton(MouseButton::Left, true, {10 + c.dx, 10});
        input::mouseButton(MouseButton::Left, false, {10 + c.dx, 10});
        // After a double click a third press starts afresh; otherwise it pairs with the second.
        input::mouseButton(MouseButton::Left, true, {10 + c.dx, 10});
        input::mouseButton(MouseButton::Left, false, {10 + c.dx, 10});
        pumpPending();
        ASSERT_EQ(log.size(), 6u);
        EXPECT_EQ(log[2].substr(2, log[2].find(' ') - 2), c.second) << c.wants << " " << c.gapMs << " " << c.dx;
        EXPECT_EQ(log[4].substr(2, log[4].find(' ') - 2), c.third);
        advanceVirtualTime(1000);
    }
}

class KeyApp : public App {
public:
    bool preTranslateMessage(Message& m) override {
        // The screens take Escape; everything else goes on.
        if (m.id == msg::KeyDown && m.wParam == static_cast<WParam>(key::Escape)) return true;
        return App::preTranslateMessage(m);
    }
};

TEST_F(WindowTest, KeysGoToTheFocusWindowAndSomeKeysAddACharacter) {
    KeyApp app;
    Log log;
    LogWindow top, edit;
    top.log = edit.log = &log;
    top.name = "top";
    edit.name = "edit";
    ASSERT_TRUE(top.create(topParams({0, 0, 100, 100})));
    ASSERT_TRUE(edit.create(childParams(top, {10, 10, 60, 30}, 1168)));
    EXPECT_EQ(focusWindow(), &top);  // shown top-level takes the focus
    edit.setFocus();
    input::key(key::Return, true);
    input::key(key::Escape, true);  // swallowed: no character either
    input::key('A', true);
    input::text("a\xC3\xA9");
    pumpPending();
    EXPECT_EQ(log, (Log{"edit:keydown 13", "edit:char 13", "edit:keydown 65", "edit:char 97", "edit:char 233"}));
    EXPECT_TRUE(isKeyDown('A'));
    input::key('A', false);
    EXPECT_FALSE(isKeyDown('A'));
    // Hiding the focused child moves the focus to its top-level.
    edit.hide();
    EXPECT_EQ(focusWindow(), &top);
    log.clear();
    input::key(key::F12, true);
    pumpPending();
    EXPECT_EQ(log, (Log{"top:keydown 123"}));
}

TEST_F(WindowTest, ClosingTheMainWindowEndsTheProgram) {
    App app;
    Window main;
    ASSERT_TRUE(main.create(topParams({0, 0, 100, 100})));
    app.setMainWindow(&main);
    EXPECT_EQ(app.mainWindow(), &main);
    input::closeRequest();  // the user closes the program's window
    EXPECT_TRUE(main.exists());
    EXPECT_FALSE(pumpPending());
    EXPECT_FALSE(main.exists());
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_EQ(runMessageLoop(), 0);
    // Without a main window a close request quits at once.
    input::closeRequest();
    EXPECT_TRUE(quitPending());
}

// A modal dialog disables its owner: the owner loses the focus and its
// keys and clicks, and they come back when it is enabled again.
TEST_F(WindowTest, DisabledWindowLosesFocusAndInput) {
    Log log;
    LogWindow owner, dialog;
    owner.log = dialog.log = &log;
    owner.name = "owner";
    dialog.name = "dialog";
    ASSERT_TRUE(owner.create(topParams({0, 0, 100, 100})));
    EXPECT_TRUE(owner.hasFocus());
    CreateParams dp = topParams({200, 0, 300, 100}, false);
    dp.parent = &owner;
    ASSERT_TRUE(dialog.create(dp));
    owner.enable(false);
    EXPECT_EQ(focusWindow(), nullptr);
    input::key(key::F5, true);  // no focus and no enabled window shown: dropped
    dialog.show();
    EXPECT_TRUE(dialog.hasFocus());
    input::key(key::F6, true);
    input::mouseButton(MouseButton::Left, true, {10, 10});
    input::mouseButton(MouseButton::Left, false, {10, 10});
    pumpPending();
    EXPECT_EQ(log, (Log{"dialog:keydown 117"}));
    owner.enable(true);
    dialog.destroy();
    EXPECT_TRUE(owner.hasFocus());
}

TEST_F(WindowTest, FocusChangesNotifyBothWindows) {
    struct Focus : Window {
        Log* log;
        std::string name;
        void onSetFocus(WindowHandle) override { log->push_back(name + " set"); }
        void onKillFocus(WindowHandle) override { log->push_back(name + " kill"); }
    };
    Log log;
    Focus top, a, b;
    top.log = a.log = b.log = &log;
    top.name = "top";
    a.name = "a";
    b.name = "b";
    ASSERT_TRUE(top.create(topParams({0, 0, 100, 100})));
    ASSERT_TRUE(a.create(childParams(top, {0, 0, 10, 10})));
    ASSERT_TRUE(b.create(childParams(top, {20, 0, 30, 10})));
    log.clear();
    a.setFocus();
    b.setFocus();
    EXPECT_EQ(b.setFocus(), &b);
    b.destroy();
    EXPECT_EQ(log, (Log{"top kill", "a set", "a kill", "b set", "b kill", "top set"}));
    EXPECT_TRUE(top.hasFocus());
}

TEST_F(WindowTest, CommandNotificationsReachTheParent) {
    Log log;
    LogWindow dlg;
    dlg.log = &log;
    ASSERT_TRUE(dlg.create(topParams({0, 0, 100, 100})));
    struct Button : LogWindow {
        void onLButtonUp(Point, unsigned) override { notifyParent(0x8000); }
    } b;
    ASSERT_TRUE(b.create(childParams(dlg, {0, 0, 10, 10}, 7171)));
    input::mouseButton(MouseButton::Left, true, {5, 5});
    input::mouseButton(MouseButton::Left, false, {5, 5});
    pumpPending();
    EXPECT_EQ(log, (Log{"w:command 7171 32768"}));
}

TEST_F(WindowTest, WheelGoesToTheFocusWindowAndUnhandledWheelToTheParent) {
    Log log;
    LogWindow top;
    top.log = &log;
    ASSERT_TRUE(top.create(topParams({0, 0, 100, 100})));
    Window child;
    ASSERT_TRUE(child.create(childParams(top, {0, 0, 10, 10})));
    child.setFocus();
    input::mouseWheel(-240, {5, 5});
    pumpPending();
    EXPECT_EQ(log, (Log{"w:wheel -240"}));
}

TEST_F(WindowTest, CentringInTheWorkAreaAndOnTheParent) {
    const Rect area = workArea();
    struct Case {
        Size size;
        Point expect;
    };
    const Case cases[] = {
        {{800, 600}, {area.left + (area.width() - 800) / 2, area.top + (area.height() - 600) / 2}},
        {{area.width() + 10, 100}, {area.left, area.top + (area.height() - 100) / 2}},
        {{100, area.height() + 1}, {area.left + (area.width() - 100) / 2, area.top}},
    };
    for (const auto& c : cases) {
        Window w;
        ASSERT_TRUE(w.create(topParams(Rect::fromXywh(0, 0, c.size.cx, c.size.cy))));
        w.centerInWorkArea();
        EXPECT_EQ(w.rect().topLeft(), c.expect);
        EXPECT_EQ(w.rect().size(), c.size);
    }
    Window parent, dialog, child;
    ASSERT_TRUE(parent.create(topParams({100, 50, 900, 650})));
    CreateParams dp = topParams({0, 0, 200, 100});
    dp.parent = &parent;
    ASSERT_TRUE(dialog.create(dp));
    dialog.centerOnParent();
    EXPECT_EQ(dialog.rect().topLeft(), (Point{400, 300}));
    ASSERT_TRUE(child.create(childParams(parent, {0, 0, 200, 100})));
    child.centerOnParent();
    EXPECT_EQ(child.rect().topLeft(), (Point{300, 250}));
    EXPECT_EQ(child.screenRect().topLeft(), (Point{400, 300}));
    EXPECT_EQ(child.screenToClient({400, 300}), (Point{0, 0}));
}

TEST_F(WindowTest, OwnedWindowsStayAboveTheirOwnerAndTopmostAboveAll) {
    Window owner, owned, other, topmost;
    ASSERT_TRUE(owner.create(topParams({0, 0, 10, 10})));
    CreateParams op = topParams({0, 0, 10, 10});
    op.parent = &owner;
    ASSERT_TRUE(owned.create(op));
    CreateParams tp = topParams({0, 0, 10, 10});
    tp.topmost = true;
    ASSERT_TRUE(topmost.create(tp));
    ASSERT_TRUE(other.create(topParams({0, 0, 10, 10})));
    EXPECT_EQ(topLevelWindows(), (std::vector<Window*>{&owner, &owned, &other, &topmost}));
    owner.bringToTop();
    EXPECT_EQ(topLevelWindows(), (std::vector<Window*>{&other, &owner, &owned, &topmost}));
    EXPECT_EQ(windowFromPoint({5, 5}), &topmost);
    topmost.hide();
    EXPECT_EQ(windowFromPoint({5, 5}), &owned);
}

// The windows a window owns (its box, a picture over it) go to the taskbar with it and come
// back with it; the others stay.
TEST_F(WindowTest, OwnedWindowsAreHiddenWhileTheirOwnerIsMinimised) {
    Window owner, owned, ownedByOwned, other;
    ASSERT_TRUE(owner.create(topParams({0, 0, 100, 100})));
    CreateParams op = topParams({10, 10, 50, 50});
    op.parent = &owner;
    ASSERT_TRUE(owned.create(op));
    op.parent = &owned;
    ASSERT_TRUE(ownedByOwned.create(op));
    ASSERT_TRUE(other.create(topParams({200, 0, 300, 100})));
    owner.minimize();
    EXPECT_FALSE(owned.isVisible());
    EXPECT_FALSE(ownedByOwned.isVisible());
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(windowFromPoint({20, 20}), nullptr);
    owner.restore();
    EXPECT_TRUE(ownedByOwned.isVisible());
    EXPECT_EQ(windowFromPoint({20, 20}), &ownedByOwned);
}

// A window opened over a minimised owner (a question while the program is on the taskbar)
// brings its owners back to be answered; a picture that takes no keyboard waits with them.
TEST_F(WindowTest, AWindowOpenedOverAMinimisedOwnerBringsItBack) {
    for (const bool takesKeyboard : {true, false}) {
        SCOPED_TRACE(takesKeyboard ? "a question" : "a picture that takes no keyboard");
        Window owner, owned, opened;
        ASSERT_TRUE(owner.create(topParams({0, 0, 100, 100})));
        CreateParams op = topParams({10, 10, 50, 50});
        op.parent = &owner;
        ASSERT_TRUE(owned.create(op));
        owner.minimize();
        op.parent = &owned;
        op.visible = false;
        op.noActivate = !takesKeyboard;
        ASSERT_TRUE(opened.create(op));
        opened.show();
        EXPECT_EQ(owner.isMinimized(), !takesKeyboard);
        EXPECT_EQ(opened.isVisible(), takesKeyboard);
        EXPECT_EQ(owned.isVisible(), takesKeyboard);
    }
}

// Painting: a child invalidated with its parent is painted over the
// parent's drawing, clipped to the parent; erasing fills the background.
TEST_F(WindowTest, PaintingDrawsParentThenChildrenIntoTheFrame) {
    struct Filler : Window {
        ColorRef color;
        int paints = 0;
        void onPaint(Dc& dc) override {
            ++paints;
            dc.fillRect({2, 2, 6, 6}, color);
        }
    };
    Filler top, child;
    top.color = rgb(255, 0, 0);
    child.color = rgb(0, 0, 255);
    ASSERT_TRUE(top.create(topParams({50, 50, 70, 70})));
    top.setBackgroundColor(rgb(0, 255, 0));
    ASSERT_TRUE(child.create(childParams(top, {4, 4, 24, 24})));  // sticks out of its parent
    pumpPending();
    const Surface& f = *top.frame();
    const Pixel555 red = toPixel555(rgb(255, 0, 0)), green = toPixel555(rgb(0, 255, 0)),
                   blue = toPixel555(rgb(0, 0, 255)), black = 0;
    EXPECT_EQ(f.at(0, 0), green);
    EXPECT_EQ(f.at(2, 2), red);
    EXPECT_EQ(f.at(5, 5), red);    // child's own area before its drawing: not erased (no colour)
    EXPECT_EQ(f.at(6, 6), blue);   // child draws at its (2, 2)
    EXPECT_EQ(f.at(9, 9), blue);
    EXPECT_EQ(f.at(10, 10), green);  // under the child's unpainted part: the parent's background
    EXPECT_NE(f.at(10, 10), black);
    EXPECT_EQ(child.paints, 1);
    // A child's own invalidation repaints the child only.
    child.invalidate(false);
    pumpPending();
    EXPECT_EQ(top.paints, 1);
    EXPECT_EQ(child.paints, 2);
    // The parent's invalidation repaints the child under it too.
    top.invalidate(Rect{0, 0, 5, 5}, false);
    pumpPending();
    EXPECT_EQ(top.paints, 2);
    EXPECT_EQ(child.paints, 3);
    // Hiding the child uncovers the parent, which repaints there with erasing.
    child.hide();
    pumpPending();
    EXPECT_EQ(f.at(9, 9), green);
    EXPECT_EQ(f.at(5, 5), red);
}

TEST_F(WindowTest, UpdateNowPaintsAtOnceAndCreateMayRefuse) {
    struct Counter : Window {
        int paints = 0;
        bool refuse = false;
        bool onCreate() override { return !refuse; }
        void onPaint(Dc&) override { ++paints; }
    };
    Counter w;
    w.refuse = true;
    EXPECT_FALSE(w.create(topParams({0, 0, 10, 10})));
    EXPECT_FALSE(w.exists());
    w.refuse = false;
    ASSERT_TRUE(w.create(topParams({0, 0, 10, 10})));
    w.updateNow();
    EXPECT_EQ(w.paints, 1);
    w.updateNow();  // nothing invalid
    EXPECT_EQ(w.paints, 1);
    w.invalidate(Rect{1, 1, 2, 2}, false);
    EXPECT_EQ(w.invalidRect(), (Rect{1, 1, 2, 2}));
    w.validate();
    pumpPending();
    EXPECT_EQ(w.paints, 1);
}

}  // namespace
}  // namespace plat::test
