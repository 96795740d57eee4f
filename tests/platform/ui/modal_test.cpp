// What a modal dialog's loop lets the user reach: the dialog, the windows it owns and what
// its own controls open meanwhile take the input and stay on top; every other window waits
// under it, whoever shows it and whether or not the dialog disabled it.
#include <unistd.h>

#include <poll.h>

#include <string>
#include <vector>

#include "platform/core/event_loop.h"
#include "platform/core/keys.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/message_box.h"
#include "tests/platform/ui/ui_test_util.h"

namespace plat {
namespace {

using uitest::UiTest;

constexpr int kBoxId = 610;
constexpr int kBoxEdit = 1000;
constexpr int kOpen = 1001;

DialogTemplate boxLayout() {
    DialogTemplate t;
    t.id = kBoxId;
    t.size = {200, 120};
    t.caption = "Box";
    t.items = {
        {kBoxEdit, ControlKind::Edit, {10, 10, 190, 30}, Control::Border, ""},
        {kOpen, ControlKind::Button, {10, 40, 90, 63}, 0, "Open"},
        {id::Ok, ControlKind::Button, {10, 80, 90, 103}, Button::DefPush, "OK"},
        {id::Cancel, ControlKind::Button, {100, 80, 190, 103}, 0, "Cancel"},
    };
    return t;
}

// A top-level window that records the input and the focus and capture changes it gets.
class Probe : public Window {
public:
    std::vector<std::string> got;
    bool closeOnClick = false;

    bool open(Window* owner, Rect r, bool visible = true, bool noActivate = false) {
        CreateParams p;
        p.kind = WindowKind::Popup;
        p.parent = owner;
        p.rect = r;
        p.visible = visible;
        p.doubleClicks = true;
        p.noActivate = noActivate;
        return create(p);
    }
    bool heard() const { return !got.empty(); }

protected:
    void onLButtonDown(Point, unsigned) override { got.push_back("press"); }
    void onLButtonUp(Point, unsigned) override {
        got.push_back("release");
        if (closeOnClick) destroy();
    }
    void onLButtonDblClk(Point, unsigned) override { got.push_back("double"); }
    void onMouseMove(Point, unsigned) override { got.push_back("move"); }
    bool onMouseWheel(int, Point, unsigned) override {
        got.push_back("wheel");
        return true;
    }
    bool onKeyDown(int, bool) override {
        got.push_back("key");
        return true;
    }
    bool onChar(char32_t) override {
        got.push_back("char");
        return true;
    }
    void onSetFocus(WindowHandle) override { got.push_back("focus"); }
    void onCaptureLost() override { got.push_back("capture lost"); }
};

Window* topWindowAt(Window& w, Point local) { return windowFromPoint(w.clientToScreen(local))->topLevel(); }

// Neither disabled by the box: a window of no owner and one owned by a window of its own. A
// press on either brings the box to the front; keys given to either reach the box.
TEST_F(UiTest, WhileABoxIsUpNoWindowBesideItTakesInput) {
    Probe loose, ownerOfOther, owned;
    ASSERT_TRUE(loose.open(nullptr, Rect::fromXywh(600, 20, 100, 100)));
    ASSERT_TRUE(ownerOfOther.open(nullptr, Rect::fromXywh(600, 300, 100, 100)));
    ASSERT_TRUE(owned.open(&ownerOfOther, Rect::fromXywh(620, 320, 60, 60)));
    loose.got.clear();
    owned.got.clear();
    Dialog box(boxLayout());
    bool boxBack = true;
    std::string typed;
    std::vector<std::string> looseGot, ownedGot;
    responder::act(kBoxId, [&](Dialog& d) {
        for (Probe* p : {&loose, &owned}) {
            headless::click(*p, {5, 5});
            boxBack = boxBack && topLevelWindows().back() == &d;
            headless::doubleClick(*p, {5, 5});
            headless::mouseMove(*p, {9, 9});
            headless::wheel(*p, {5, 5}, 120);
            headless::typeText("x");
        }
        typed = d.item<Edit>(kBoxEdit)->text();
        // The keyboard given to a window beside the box by the program itself.
        loose.setFocus();
        headless::typeText("y");
        looseGot = loose.got;
        ownedGot = owned.got;
        headless::pressKey(key::Return);  // the box's default button: OK
    });
    EXPECT_EQ(box.doModal(&host), id::Ok);
    EXPECT_TRUE(boxBack);
    EXPECT_EQ(typed, "xx");
    EXPECT_EQ(looseGot, std::vector<std::string>{"focus"});
    EXPECT_EQ(ownedGot, std::vector<std::string>{});
}

// A drag under way when a box opens (a late failing opener) is told it lost the mouse, and
// after the box the mouse no longer follows it.
TEST_F(UiTest, ABoxTakesTheMouseFromAWindowThatHeldIt) {
    Probe dragged;
    ASSERT_TRUE(dragged.open(&host, Rect::fromXywh(20, 20, 100, 100)));
    headless::mouseDown(dragged, {5, 5});
    dragged.setCapture();
    dragged.got.clear();
    std::vector<std::string> inBox;
    bool answered = false;
    host.setTimer(7, 10, [&](std::uintptr_t) {
        host.killTimer(7);
        responder::actText("The browser failed", [&](Dialog& d) {
            headless::mouseMove(d, {1, 1});
            inBox = dragged.got;
            headless::pressKey(key::Return);
        });
        messageBox(&host, "The browser failed", "", mb::Ok);
        answered = true;
    });
    ASSERT_EQ(headless::runVirtual([&] { return answered; }, 1000), PumpResult::Done);
    dragged.got.clear();
    headless::mouseMove(host, {390, 290});
    headless::mouseUp(host, {390, 290});
    EXPECT_EQ(inBox, std::vector<std::string>{"capture lost"});
    EXPECT_FALSE(dragged.hasCapture());
    EXPECT_EQ(dragged.got, std::vector<std::string>{});
}

// Typing in the box goes on when a window is shown from elsewhere meanwhile (a connection's
// news): the box's edit keeps the keyboard and the other window never gets it.
TEST_F(UiTest, TypingInABoxGoesOnWhenAWindowIsShownFromElsewhere) {
    Probe news;
    Dialog box(boxLayout());
    std::string typed;
    responder::act(kBoxId, [&](Dialog& d) {
        headless::typeText("ab");
        host.setTimer(7, 10, [&](std::uintptr_t) {
            host.killTimer(7);
            news.open(nullptr, Rect::fromXywh(600, 20, 100, 100));
        });
        headless::runVirtual([&] { return news.exists(); }, 1000);
        headless::typeText("c");
        typed = d.item<Edit>(kBoxEdit)->text();
    });
    box.doModal(&host);
    EXPECT_EQ(typed, "abc");
    EXPECT_EQ(news.got, std::vector<std::string>{});
}

// A box opens on top also where a window of no owner (a picture) lay over its owner.
TEST_F(UiTest, ABoxOpensAboveAWindowOfNoOwner) {
    Probe picture;
    ASSERT_TRUE(picture.open(nullptr, Rect::fromXywh(0, 0, 800, 600)));
    Window* top = nullptr;
    responder::act(kBoxId, [&](Dialog& d) { top = topWindowAt(d, {5, 5}); });
    Dialog box(boxLayout());
    box.doModal(&host);
    EXPECT_EQ(top, &box);
}

// What the box's own controls open meanwhile (a view of what was double-clicked) shows over
// it at once and takes the mouse and the keys; a click closes it and the box is there again.
// A window that another window's timer shows meanwhile waits under the box.
TEST_F(UiTest, AWindowTheBoxOpensShowsOverItAndTakesInput) {
    Probe view, elsewhere;
    view.closeOnClick = true;
    Dialog box(boxLayout());
    // The view belongs to the box's owner, as the duel's views belong to the duel window.
    box.setCommandHook([&](Dialog& d, int controlId, int code) {
        if (controlId != kOpen || code != bn::Clicked) return false;
        view.open(&host, d.rect());
        return true;
    });
    bool viewOnTop = false, boxAgain = false, elsewhereUnder = false;
    std::vector<std::string> viewGot;
    responder::act(kBoxId, [&](Dialog& d) {
        headless::click(*d.item(kOpen), {5, 5});
        viewOnTop = view.isVisible() && topWindowAt(d, {5, 5}) == &view;
        headless::typeText("v");
        headless::click(view, {5, 5});
        viewGot = view.got;
        boxAgain = !view.exists() && topWindowAt(d, {5, 5}) == &d;
        host.setTimer(7, 10, [&](std::uintptr_t) {
            host.killTimer(7);
            elsewhere.open(&host, Rect::fromXywh(0, 0, 800, 600));
        });
        headless::runVirtual([&] { return elsewhere.exists(); }, 1000);
        elsewhereUnder = topWindowAt(d, {5, 5}) == &d;
        headless::click(elsewhere, {700, 500});
    });
    box.doModal(&host);
    EXPECT_TRUE(viewOnTop);
    EXPECT_EQ(viewGot, (std::vector<std::string>{"focus", "key", "char", "move", "press", "release"}));
    EXPECT_TRUE(boxAgain);
    EXPECT_TRUE(elsewhereUnder);
    EXPECT_EQ(elsewhere.got, std::vector<std::string>{});
}

// What the box's own work shows meanwhile is over it at once: a picture that takes no
// keyboard (shown by its button while a connection is made) and a view that its own timer
// opens (a click that waits to see whether a second one follows). The picture leaves the keys
// with the box.
TEST_F(UiTest, WhatTheBoxsButtonOrTimerShowsIsOverIt) {
    Probe picture, view;
    Dialog box(boxLayout());
    box.setCommandHook([&](Dialog& d, int controlId, int code) {
        if (controlId != kOpen || code != bn::Clicked) return false;
        picture.open(&host, d.rect(), false, true);
        picture.bringToTop();
        picture.show();
        return true;
    });
    bool pictureOnTop = false, viewOnTop = false;
    std::string typed;
    responder::act(kBoxId, [&](Dialog& d) {
        headless::click(*d.item(kOpen), {5, 5});
        pictureOnTop = topWindowAt(d, {5, 5}) == &picture;
        d.item(kBoxEdit)->setFocus();
        headless::typeText("k");
        typed = d.item<Edit>(kBoxEdit)->text();
        picture.destroy();
        d.setTimer(9, 10, [&](std::uintptr_t) {
            d.killTimer(9);
            view.open(&host, d.rect());
        });
        headless::runVirtual([&] { return view.exists(); }, 1000);
        viewOnTop = topWindowAt(d, {5, 5}) == &view;
        view.destroy();
    });
    box.doModal(&host);
    EXPECT_TRUE(pictureOnTop);
    EXPECT_EQ(typed, "k");
    EXPECT_EQ(picture.got, std::vector<std::string>{});
    EXPECT_TRUE(viewOnTop);
}

// A connection's news that comes while the box's own button waits on something (a pump in
// its handler) is no work of the box's: its window waits under the box.
TEST_F(UiTest, AWindowAConnectionShowsWhileTheBoxsButtonWaitsStaysUnderIt) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Probe news;
    const WatchId watch = watchFd(fds[0], POLLIN, [&](short) {
        char c = 0;
        if (::read(fds[0], &c, 1) == 1) news.open(&host, Rect::fromXywh(0, 0, 800, 600));
    });
    Dialog box(boxLayout());
    box.setCommandHook([&](Dialog&, int controlId, int code) {
        if (controlId != kOpen || code != bn::Clicked) return false;
        EXPECT_EQ(::write(fds[1], "n", 1), 1);
        pumpUntil([&] { return news.exists(); }, 1000);
        return true;
    });
    bool newsUnder = false;
    responder::act(kBoxId, [&](Dialog& d) {
        headless::click(*d.item(kOpen), {5, 5});
        newsUnder = news.exists() && topWindowAt(d, {5, 5}) == &d;
        headless::click(news, {700, 500});
    });
    box.doModal(&host);
    unwatchFd(watch);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_TRUE(newsUnder);
    EXPECT_EQ(news.got, std::vector<std::string>{});
}

// A box asked for by a view the box opened belongs to that view: it opens over the view, and
// once answered the view is on top again, not the box under it.
TEST_F(UiTest, ABoxAskedForByAViewOfTheBoxBelongsToTheView) {
    Probe view;
    Dialog box(boxLayout());
    box.setCommandHook([&](Dialog& d, int controlId, int code) {
        if (controlId != kOpen || code != bn::Clicked) return false;
        view.open(&host, d.rect());
        return true;
    });
    Window* questionOwner = nullptr;
    bool viewOnTop = false;
    responder::act(kBoxId, [&](Dialog& d) {
        headless::click(*d.item(kOpen), {5, 5});
        responder::actText("About the view", [&](Dialog& q) {
            questionOwner = q.parent();
            headless::pressKey(key::Return);
        });
        messageBox(&view, "About the view", "", mb::Ok);
        viewOnTop = topWindowAt(d, {5, 5}) == &view;
        view.destroy();
    });
    box.doModal(&host);
    EXPECT_EQ(questionOwner, &view);
    EXPECT_TRUE(viewOnTop);
}

}  // namespace
}  // namespace plat
