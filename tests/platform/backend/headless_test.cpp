/*
 * These tests drive windows on the in-memory headless display, scripting input and checking what
 * the windows receive and what ends up in the pixels. The fixture installs an 800 x 600 display
 * before each test and takes it away afterwards. Board turns each handled input into a line of
 * text, so a whole script can be compared as one ordered list, while its painting and Button's
 * give snapshots known colours. The remaining tests cover a modal loop answered from outside, the
 * reported screen size and timers run on virtual time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/display.h"
#include "platform/core/keys.h"
#include "platform/core/window.h"

namespace plat::test {
namespace {

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::install({800, 600});
        setClockMode(ClockMode::Virtual);
    }
    void TearDown() override {
        // The observer goes first: it may hold references to the test's locals, which no longer
        // exist here, and the pump that follows must not reach it.
        headless::setModalObserver({});
        pumpPending();
        setClockMode(ClockMode::Real);
        installDisplay(nullptr);
    }
};

constexpr ColorRef kBack = rgb(0, 128, 0);
constexpr ColorRef kBox = rgb(255, 255, 0);
constexpr ColorRef kChild = rgb(0, 0, 248);

// A board-like window: a background, a box where the last click landed,
// and a child button drawn in its own colour.
class Board : public Window {
public:
    // Far enough outside the client area that the 5 x 5 box stays invisible until a click moves
    // it.
    Point lastClick{-100, -100};
    std::vector<std::string> events;

protected:
    void onPaint(Dc& dc) override {
        dc.fillRect(clientRect(), kBack);
        // The click is the centre pixel: a click at 10,5 fills x 8 to 12 and y 3 to 7.
        dc.fillRect(Rect::fromXywh(lastClick.x - 2, lastClick.y - 2, 5, 5), kBox);
    }
    void onLButtonDown(Point p, unsigned) override {
        events.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y));
        lastClick = p;
        invalidate(false);
    }
    void onLButtonUp(Point p, unsigned) override { events.push_back("up " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void onLButtonDblClk(Point, unsigned) override { events.push_back("dbl"); }
    void onMouseMove(Point p, unsigned keys) override {
        // Moves without the left button are dropped, so the list holds only the steps of a drag.
        if (keys & mousekeys::Left) events.push_back("drag " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    bool onMouseWheel(int delta, Point, unsigned) override {
        events.push_back("wheel " + std::to_string(delta));
        return true;
    }
    bool onChar(char32_t c) override {
        events.push_back("char " + std::to_string(static_cast<unsigned>(c)));
        return true;
    }
    bool onKeyUp(int k) override {
        events.push_back("keyup " + std::to_string(k));
        return true;
    }
};

class Button : public Window {
protected:
    void onPaint(Dc& dc) override {
        dc.fillRect(clientRect(), kChild);
        // Drawn after the fill, which would otherwise cover the frame.
        dc.frameRect(clientRect(), rgb(255, 255, 255));
    }
};

TEST_F(HeadlessTest, SnapshotOfADrawnWindowWithChildMatchesPixelForPixel) {
    Board board;
    Button button;
    CreateParams p;
    p.kind = WindowKind::Popup;
    p.rect = Rect::fromXywh(0, 0, 40, 30);
    p.visible = true;
    ASSERT_TRUE(board.create(p));
    board.centerInWorkArea();
    // Centring a 40 x 30 window on 800 x 600 gives (800 - 40) / 2 = 380 and (600 - 30) / 2 = 285.
    EXPECT_EQ(board.rect().topLeft(), (Point{380, 285}));
    CreateParams c;
    c.parent = &board;
    c.rect = Rect::fromXywh(30, 20, 20, 20);  // partly outside the board
    c.controlId = 2001;
    c.visible = true;
    ASSERT_TRUE(button.create(c));
    headless::click(board, {10, 5});

    // The expected picture is built in the order of drawing: background, click box, then the 10 x
    // 10 corner of the child that lies inside the board.
    Surface expected(40, 30, toPixel555(kBack));
    for (int y = 3; y < 8; ++y)
        for (int x = 8; x < 13; ++x) expected.set(x, y, toPixel555(kBox));
    for (int y = 20; y < 30; ++y) {
        for (int x = 30; x < 40; ++x) {
            const bool edge = x == 30 || y == 20;  // the frame's right and bottom lie outside
            expected.set(x, y, toPixel555(edge ? rgb(255, 255, 255) : kChild));
        }
    }
    Surface shot = headless::snapshot(board);
    ASSERT_EQ(shot.size(), expected.size());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(shot.at(x, y), expected.at(x, y)) << x << "," << y;

    Surface childShot = headless::snapshot(button);
    ASSERT_EQ(childShot.size(), (Size{20, 20}));
    EXPECT_EQ(childShot.at(5, 5), toPixel555(kChild));
    EXPECT_EQ(childShot.at(15, 15), 0);  // outside the board: never drawn

    Surface screen = headless::screenshot();
    ASSERT_EQ(screen.size(), (Size{800, 600}));
    EXPECT_EQ(screen.at(380 + 10, 285 + 5), toPixel555(kBox));
    EXPECT_EQ(screen.at(379, 285), 0);
    // Board point 35,25 is the child's own point 5,5, past its frame.
    EXPECT_EQ(screen.at(380 + 35, 285 + 25), toPixel555(kChild));
}

TEST_F(HeadlessTest, ScriptedInputReachesTheWindowUnderThePoint) {
    Board board, cover;
    CreateParams p;
    p.kind = WindowKind::Frame;
    p.rect = Rect::fromXywh(0, 0, 200, 200);
    p.visible = true;
    p.doubleClicks = true;
    ASSERT_TRUE(board.create(p));
    // With doubleClicks set, the second press arrives as "dbl" in place of a second "down", while
    // both releases are still reported.
    headless::doubleClick(board, {50, 60});
    // Two steps put the moves at the midpoint 20,30 and at the end 30,50.
    headless::drag(board, {10, 10}, {30, 50}, 2);
    headless::wheel(board, {5, 5}, 120);
    // A letter's character and its key differ: "i" gives char 105 but keyup 73, the code of the
    // capital.
    headless::typeText("Hi");
    headless::pressKey(key::Return);
    EXPECT_EQ(board.events,
              (std::vector<std::string>{"down 50,60", "up 50,60", "dbl", "up 50,60", "down 10,10", "drag 20,30",
                                        "drag 30,50", "up 30,50", "wheel 120", "char 72", "keyup 72", "char 105",
                                        "keyup 73", "char 13", "keyup 13"}));
    // A window on top gets what is aimed at the one beneath, as on a screen.
    p.rect = Rect::fromXywh(0, 0, 100, 100);
    ASSERT_TRUE(cover.create(p));
    board.events.clear();
    headless::click(board, {20, 20});
    EXPECT_TRUE(board.events.empty());
    // One press and one release.
    EXPECT_EQ(cover.events.size(), 2u);
}

TEST_F(HeadlessTest, ModalObserverAnswersADialogOpenedFromAClick) {
    struct Opener : Window {
        Window dialog;
        int result = 0;
        void onLButtonUp(Point, unsigned) override {
            CreateParams d;
            d.kind = WindowKind::Dialog;
            d.parent = this;
            d.rect = Rect::fromXywh(0, 0, 100, 50);
            d.visible = true;
            dialog.create(d);
            dialog.centerOnParent();
            // Blocks inside the click handler until endModalLoop is called, and returns the value
            // given there.
            result = dialog.runModalLoop();
            dialog.destroy();
        }
    } opener;
    CreateParams p;
    p.kind = WindowKind::Frame;
    p.rect = Rect::fromXywh(0, 0, 800, 600);
    p.visible = true;
    ASSERT_TRUE(opener.create(p));
    int idles = 0;
    // Set before the click, because the click does not return while the dialog's loop runs. Only
    // idle events are counted, and the first one ends the loop with 6.
    headless::setModalObserver([&](Window& w, ModalEvent e) {
        if (e == ModalEvent::Idle && ++idles == 1) w.endModalLoop(6);
    });
    headless::click(opener, {400, 300});
    EXPECT_EQ(opener.result, 6);
    EXPECT_EQ(idles, 1);
}

TEST_F(HeadlessTest, ScreenSizeComesFromTheInstalledDisplay) {
    // Replaces the display from SetUp; the odd width tells the two apart.
    headless::install({799, 600});
    EXPECT_EQ(screenSize(), (Size{799, 600}));
    EXPECT_EQ(workArea(), (Rect{0, 0, 799, 600}));
    EXPECT_STREQ(display()->name(), "headless");
}

TEST_F(HeadlessTest, RunVirtualRunsTimersAtFullSpeedAndRestoresTheClock) {
    // The fixture starts in virtual mode, so real mode is chosen here to show that runVirtual puts
    // back the mode it found.
    setClockMode(ClockMode::Real);
    Window w;
    CreateParams p;
    p.kind = WindowKind::Popup;
    p.rect = Rect::fromXywh(0, 0, 10, 10);
    ASSERT_TRUE(w.create(p));
    int n = 0;
    // Read before the timer is set: its ticks count from then, and a millisecond may pass
    // between the two.
    const std::int64_t t0 = nowMs();
    w.setTimer(1, 1000, [&](std::uintptr_t) { ++n; });
    // Thirty ticks of 1000 ms need 30000 ms, well within the 60000 limit.
    EXPECT_EQ(headless::runVirtual([&] { return n == 30; }, 60000), PumpResult::Done);
    EXPECT_EQ(clockMode(), ClockMode::Real);
    // The virtual time that passed still counts after the return to real mode: the clock does not
    // jump back.
    EXPECT_GE(nowMs() - t0, 30000);
}

}  // namespace
}  // namespace plat::test
