#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/backend/sdl/x11_connection.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/core/keys.h"
#include "platform/core/window.h"
#include "platform/sys/syslog.h"
#include "platform/ui/clipboard.h"
#include "tests/support/test_util.h"
#include "x11_client.h"

namespace plat {
// Failure messages name a pump's result instead of dumping its bytes.
static void PrintTo(PumpResult r, std::ostream* os) {
    switch (r) {
        case PumpResult::Done: *os << "Done"; return;
        case PumpResult::Timeout: *os << "Timeout"; return;
        case PumpResult::Quit: *os << "Quit"; return;
    }
    *os << "PumpResult(" << static_cast<int>(r) << ")";
}
}  // namespace plat

namespace plat::test {
namespace {

constexpr ColorRef kBack = rgb(40, 80, 120);
constexpr ColorRef kMark = rgb(248, 0, 248);

class ClickBoard : public Window {
public:
    std::vector<std::string> events;
    Point mark{-50, -50};

protected:
    void onPaint(Dc& dc) override {
        dc.fillRect(clientRect(), kBack);
        dc.fillRect(Rect::fromXywh(mark.x - 3, mark.y - 3, 7, 7), kMark);
    }
    void onLButtonDown(Point p, unsigned) override {
        events.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y));
        mark = p;
        invalidate(false);
    }
    void onLButtonUp(Point, unsigned) override { events.push_back("up"); }
    void onLButtonDblClk(Point, unsigned) override { events.push_back("dbl"); }
    bool onKeyUp(int k) override {
        events.push_back("keyup " + std::to_string(k));
        return true;
    }
};

// A shown top-level window over the whole 800 x 600 screen.
CreateParams WholeScreen(WindowKind kind = WindowKind::Popup) {
    CreateParams p;
    p.kind = kind;
    p.rect = Rect::fromXywh(0, 0, 800, 600);
    p.visible = true;
    return p;
}

// Shows the board as a popup over the whole screen.
bool ShowBoard(ClickBoard& board, bool doubleClicks = false) {
    CreateParams p = WholeScreen();
    p.doubleClicks = doubleClicks;
    return board.create(p);
}

// The display of a real SDL window, at the default screen size, installed.
// With a screen a little larger than the desktop, the screen is the desktop's whole: the
// window opens with its corner off the desktop.
void InstallRealDisplay(bool screenLargerThanTheDesktop = false) {
    Size desktop;
    rootWindowSize(desktop.cx, desktop.cy);
    const std::string larger = std::to_string(desktop.cx + 76) + "x" + std::to_string(desktop.cy + 32);
    orv::test::ScopedEnv screen("ORVALIS_SCREEN", screenLargerThanTheDesktop ? larger.c_str() : nullptr);
    std::string error;
    auto display = sdl::createDisplay(error);
    ASSERT_TRUE(display) << error;
    installDisplay(std::move(display));
}

void pushButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(sdl::currentWindow());  // as SDL's own events are
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = 1;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushKey(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Opens a real SDL window (under Xvfb in the test script), draws into it,
// clicks it through SDL's event queue and reads the shown pixels back.
TEST(SdlDisplay, DrawsClicksAndReadsBackThroughARealWindow) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    ASSERT_NO_FATAL_FAILURE(InstallRealDisplay());
    ASSERT_EQ(screenSize(), (Size{800, 600}));
    // The screen is the program's window; the desktop it opens on is the X server's screen
    // (the test script's is larger than the window).
    Size desktop;
    rootWindowSize(desktop.cx, desktop.cy);
    EXPECT_EQ(desktopSize(), desktop);
    {
        ClickBoard board;
        ASSERT_TRUE(ShowBoard(board, true));
        pumpPending();

        Surface shown;
        ASSERT_TRUE(sdl::readBack(shown));
        ASSERT_EQ(shown.size(), (Size{800, 600}));
        EXPECT_EQ(shown.at(100, 120), toPixel555(kBack));

        pushButton(SDL_MOUSEBUTTONDOWN, 100, 120);
        pushButton(SDL_MOUSEBUTTONUP, 100, 120);
        pushButton(SDL_MOUSEBUTTONDOWN, 101, 120);
        pushButton(SDL_MOUSEBUTTONUP, 101, 120);
        pushKey(SDL_KEYDOWN, SDLK_F12);
        pushKey(SDL_KEYUP, SDLK_F12);
        EXPECT_EQ(pumpUntil([&] { return board.events.size() >= 5; }, 5000), PumpResult::Done);
        pumpPending();
        EXPECT_EQ(board.events, (std::vector<std::string>{"down 100,120", "up", "dbl", "up", "keyup 123"}));

        ASSERT_TRUE(sdl::readBack(shown));
        EXPECT_EQ(shown.at(100, 120), toPixel555(kMark));
        EXPECT_EQ(shown.at(97, 117), toPixel555(kMark));
        EXPECT_EQ(shown.at(96, 120), toPixel555(kBack));
        EXPECT_EQ(shown.at(700, 500), toPixel555(kBack));

        // The clipboard is the desktop's while the window is up.
        setClipboardText("copied \xc3\xa9");
        char* desktop = SDL_GetClipboardText();
        ASSERT_NE(desktop, nullptr);
        EXPECT_STREQ(desktop, "copied \xc3\xa9");
        SDL_free(desktop);
        SDL_SetClipboardText("from the desktop");
        EXPECT_EQ(clipboardText(), "from the desktop");

        // Closing the SDL window without an application quits.
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
        EXPECT_EQ(pumpUntil(nullptr, 5000), PumpResult::Quit);
        EXPECT_EQ(runMessageLoop(), 0);
    }
    installDisplay(nullptr);
}

// The real window goes to the taskbar once the last window the player works in is minimised,
// though a picture that takes no keyboard is still up: one whose owner stays, a main window
// hidden behind the duel (a Help's picture shown from the duel's deck chooser, before the duel
// window shows). Up alone, it would leave the player a window that the taskbar cannot restore.
TEST(SdlDisplay, APictureThatTakesNoKeyboardDoesNotKeepTheProgramOnScreen) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    ASSERT_NO_FATAL_FAILURE(InstallRealDisplay());
    {
        Window main, duel, picture;
        CreateParams p;
        p.kind = WindowKind::Frame;
        p.rect = Rect::fromXywh(0, 0, 800, 600);
        ASSERT_TRUE(main.create(p));
        p.kind = WindowKind::Dialog;
        p.visible = true;
        ASSERT_TRUE(duel.create(p));
        p.kind = WindowKind::Popup;
        p.parent = &main;
        p.rect = Rect::fromXywh(250, 200, 300, 200);
        p.noActivate = true;
        ASSERT_TRUE(picture.create(p));
        pumpPending();
        ASSERT_TRUE(picture.isVisible());
        RootRequests desktop;
        duel.minimize();
        pumpPending();
        EXPECT_TRUE(picture.isVisible());
        EXPECT_TRUE(desktop.iconifyAsked(x11WindowOf(sdl::currentWindow()), 2000))
            << "the real window stayed up with the picture alone";
    }
    installDisplay(nullptr);
}

Point windowPositionOf(SDL_Window* w) {
    Point p{-1, -1};
    if (w) SDL_GetWindowPosition(w, &p.x, &p.y);
    return p;
}

// A click on the window of a program that another program had the focus of counts, as the
// click that brings the window forward does on the desktop the programs were made for: the
// focus and the press arrive together.
TEST(SdlDisplay, TheClickThatActivatesTheWindowCounts) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    ASSERT_NO_FATAL_FAILURE(InstallRealDisplay());
    {
        ClickBoard board;
        ASSERT_TRUE(ShowBoard(board));
        pumpPending();
        SDL_Window* window = sdl::currentWindow();
        const unsigned long x11Window = x11WindowOf(window);
        ASSERT_NE(x11Window, 0u);
        const auto focused = [window] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0; };
        ASSERT_EQ(pumpUntil(focused, 3000), PumpResult::Done) << "the window never had the focus";
        OtherProgram other;
        ASSERT_TRUE(other.takeFocus(3000));
        ASSERT_EQ(pumpUntil([&] { return !focused(); }, 3000), PumpResult::Done) << "the focus did not leave";
        ASSERT_TRUE(focusAndClick(x11Window, 100, 120));
        EXPECT_EQ(pumpUntil([&] { return board.events.size() >= 2; }, 3000), PumpResult::Done);
        EXPECT_EQ(board.events, (std::vector<std::string>{"down 100,120", "up"}));
    }
    installDisplay(nullptr);
}

// Two programs on one desktop do not open one on top of the other: the first window is
// centred, the next takes the following place of a cascade, and a place is free again once
// its window is gone.
TEST(SdlDisplay, SecondWindowOnTheSameDesktopOpensBesideTheFirst) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    unsetenv("ORVALIS_SCREEN");
    std::string error;
    auto first = sdl::createDisplay(error);
    ASSERT_TRUE(first) << error;
    const Point a = windowPositionOf(sdl::currentWindow());
    SDL_Rect area{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &area), 0) << SDL_GetError();
    EXPECT_EQ(a, (Point{area.x + (area.w - 800) / 2, area.y + (area.h - 600) / 2}));

    auto second = sdl::createDisplay(error);
    ASSERT_TRUE(second) << error;
    const Point b = windowPositionOf(sdl::currentWindow());
    EXPECT_EQ(b, (Point{a.x + 40, a.y + 40}));

    second.reset();
    auto third = sdl::createDisplay(error);
    ASSERT_TRUE(third) << error;
    EXPECT_EQ(windowPositionOf(sdl::currentWindow()), b);
}

// A program that opens in the middle (the deck editor) takes no place of the cascade: it lies
// over the window of the program that started it, and leaves the next place to the next one.
TEST(SdlDisplay, AProgramThatOpensCentredTakesNoPlaceOfTheCascade) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    unsetenv("ORVALIS_SCREEN");
    std::string error;
    auto first = sdl::createDisplay(error);
    ASSERT_TRUE(first) << error;
    const Point a = windowPositionOf(sdl::currentWindow());
    setWindowPlacement(WindowPlacement::Centred);
    auto centred = sdl::createDisplay(error);
    setWindowPlacement(WindowPlacement::Cascade);
    ASSERT_TRUE(centred) << error;
    EXPECT_EQ(windowPositionOf(sdl::currentWindow()), a);
    auto next = sdl::createDisplay(error);
    ASSERT_TRUE(next) << error;
    EXPECT_EQ(windowPositionOf(sdl::currentWindow()), (Point{a.x + 40, a.y + 40}));
}

// Two players on one desktop, each with a per-user folder of their own (ORVALIS_HOME): the
// places are the desktop's, so the second window still opens beside the first.
TEST(SdlDisplay, WindowsOfTwoPerUserFoldersOpenBesideEachOther) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    unsetenv("ORVALIS_SCREEN");
    orv::test::TempDir firstHome("first_player"), secondHome("second_player");
    std::string error;
    std::unique_ptr<Display> first, second;
    {
        orv::test::ScopedEnv home("ORVALIS_HOME", firstHome.path().c_str());
        first = sdl::createDisplay(error);
    }
    ASSERT_TRUE(first) << error;
    const Point a = windowPositionOf(sdl::currentWindow());
    {
        orv::test::ScopedEnv home("ORVALIS_HOME", secondHome.path().c_str());
        second = sdl::createDisplay(error);
    }
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(windowPositionOf(sdl::currentWindow()), (Point{a.x + 40, a.y + 40}));
}

bool glDriverLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/libGL") != std::string::npos || line.find("_dri.so") != std::string::npos) return true;
    }
    return false;
}

long voluntarySwitches() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

// An idle window costs little: no GL driver to show a frame the CPU drew, and
// the loop sleeps on the X connection until the X server sends something (no
// wake-ups on a tick; a close from the window manager, arriving while it
// sleeps, is taken at once).
TEST(SdlDisplay, IdleWindowLoadsNoGlDriverAndSleepsUntilTheXServerSendsSomething) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    if (std::getenv("SDL_FRAMEBUFFER_ACCELERATION") || std::getenv("SDL_RENDER_DRIVER"))
        GTEST_SKIP() << "the environment chooses SDL's presentation";
    std::string error;
    auto display = sdl::createDisplay(error);
    ASSERT_TRUE(display) << error;
    EXPECT_FALSE(glDriverLoaded());
    installDisplay(std::move(display));
    {
        ClickBoard board;
        ASSERT_TRUE(ShowBoard(board));
        pumpPending();
        const unsigned long xWindow = x11WindowOf(sdl::currentWindow());
        ASSERT_NE(xWindow, 0u);

        const long before = voluntarySwitches();
        EXPECT_EQ(pumpUntil(nullptr, 400), PumpResult::Timeout);
        // A 10 ms tick would wake 40 times; the window's first events a few.
        EXPECT_LT(voluntarySwitches() - before, 10);

        const auto start = std::chrono::steady_clock::now();
        std::thread manager([xWindow] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            sendWindowManagerClose(xWindow);
        });
        const PumpResult r = pumpUntil(nullptr, 5000);
        manager.join();
        EXPECT_EQ(r, PumpResult::Quit);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_EQ(runMessageLoop(), 0);
    }
    installDisplay(nullptr);
}

// F12 minimises the main window: the real window goes to the taskbar and comes back as it
// was, with its frame. A frame changed on the way makes SDL wait for the window to map and
// give it the focus while the window manager holds it, a race some window managers lose.
TEST(SdlDisplay, MinimisingAndRestoringTheMainWindowKeepsItsFrame) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    ASSERT_NO_FATAL_FAILURE(InstallRealDisplay());
    {
        Window main;
        ASSERT_TRUE(main.create(WholeScreen(WindowKind::Frame)));
        pumpPending();
        SDL_Window* w = sdl::currentWindow();
        const auto framed = [w] { return (SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS) == 0; };
        ASSERT_TRUE(framed());
        main.minimize();
        pumpPending();
        EXPECT_TRUE(framed()) << "the frame went while the window went to the taskbar";
        main.restore();
        pumpPending();
        EXPECT_TRUE(framed());
        main.hide();
        pumpPending();
        EXPECT_FALSE(framed()) << "no frame window is up";
    }
    installDisplay(nullptr);
}

// A request the X server refuses (the focus given to a window that a window manager unmapped
// a moment before) is logged, and the program goes on with its window.
TEST(SdlDisplay, ARefusedRequestIsLoggedAndTheProgramGoesOn) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    ASSERT_NO_FATAL_FAILURE(InstallRealDisplay());
    {
        std::vector<std::string> lines;
        setSysLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
        const bool made = refusedRequestOn(sdl::currentWindow());
        setSysLogSink({});
        ASSERT_TRUE(made);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("BadMatch"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("X_SetInputFocus"), std::string::npos) << lines[0];

        ClickBoard board;
        ASSERT_TRUE(ShowBoard(board));
        pumpPending();
        Surface shown;
        ASSERT_TRUE(sdl::readBack(shown));
        EXPECT_EQ(shown.at(400, 300), toPixel555(kBack));
    }
    installDisplay(nullptr);
}

// Where the screen is the desktop's whole (the program's window on an 800 x 600 desktop), an
// unframed window and a maximised one go over the whole desktop, above its panels: the real
// window is mapped in the full-screen state, at the desktop's corner where no window manager
// runs. A frame window shown later takes it out of that state and back to where the window
// opened. On a larger desktop the screen is a window of its own, which stays as it is.
TEST(SdlDisplay, AnUnframedWindowCoversADesktopNoLargerThanTheScreen) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    const struct {
        const char* what;
        bool small;
        bool maximized;
    } rows[] = {
        {"a popup on a larger desktop", false, false},
        {"a maximised popup on a larger desktop", false, true},
        {"a popup on a smaller desktop", true, false},
        {"a maximised popup on a smaller desktop", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(InstallRealDisplay(row.small));
        {
            SDL_Window* w = sdl::currentWindow();
            const Point home = windowPositionOf(w);
            ClickBoard board;
            CreateParams p = WholeScreen();
            p.maximized = row.maximized;
            ASSERT_TRUE(board.create(p));
            pumpPending();
            EXPECT_EQ(sdl::x11IsFullScreen(w), row.small) << "the state the window was mapped in";
            const Point atCorner{0, 0};
            EXPECT_EQ(windowPositionOf(w), row.small ? atCorner : home);

            RootRequests windowManager;
            Window main;
            ASSERT_TRUE(main.create(WholeScreen(WindowKind::Frame)));
            board.hide();
            pumpPending();
            if (row.small) {
                EXPECT_TRUE(windowManager.fullScreenAsked(x11WindowOf(w), false, 2000)) << "still full screen";
                EXPECT_EQ(windowPositionOf(w), home) << "not back where it opened";
            }
        }
        installDisplay(nullptr);
    }
}

// A window manager that keeps refusing the full screen is asked a few times, not for ever: each
// refusal is a change of the window's state, and each change was asked again.
TEST(SdlDisplay, AWindowManagerThatRefusesTheFullScreenIsNotAskedForEver) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    if (windowManagerRuns()) GTEST_SKIP() << "a window manager of its own answers";
    ASSERT_NO_FATAL_FAILURE(InstallRealDisplay(true));
    {
        ClickBoard board;
        ASSERT_TRUE(ShowBoard(board));
        pumpPending();
        FullScreenRefuser windowManager(x11WindowOf(sdl::currentWindow()));
        pumpUntil([&] { return windowManager.answer() > 50; }, 1500);
        const int asked = windowManager.answer();
        EXPECT_GE(asked, 1) << "the full screen taken away was not asked again";
        EXPECT_LE(asked, 4) << "asked again and again";
    }
    installDisplay(nullptr);
}

// A window smaller than the screen shows the screen from its corner at its own size on a
// desktop smaller than the screen (its full screen), the right and bottom parts off the
// desktop as the screen's windows lie on it. On a larger desktop (a window manager's maximise
// that made it smaller) the screen is scaled to the window, and a click lands where it is drawn.
TEST(SdlDisplay, AWindowSmallerThanTheScreenShowsItsCornerOnlyOnASmallerDesktop) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on";
    Size desktop;
    rootWindowSize(desktop.cx, desktop.cy);
    ASSERT_GT(desktop.cx, 640);
    for (const bool small : {true, false}) {
        SCOPED_TRACE(small ? "desktop smaller than the screen" : "desktop larger than the screen");
        ASSERT_NO_FATAL_FAILURE(InstallRealDisplay(small));
        {
            ClickBoard board;
            board.mark = {640, 10};
            ASSERT_TRUE(ShowBoard(board));
            pumpPending();
            SDL_Window* w = sdl::currentWindow();
            // As a window manager does: the desktop's full screen, or a maximise.
            const Size maximised{640, 480};
            const Size to = small ? desktop : maximised;
            SDL_SetWindowSize(w, to.cx, to.cy);
            ASSERT_EQ(pumpUntil([w, to] {
                          int cx = 0, cy = 0;
                          SDL_GetWindowSize(w, &cx, &cy);
                          return cx == to.cx && cy == to.cy;
                      }, 3000),
                      PumpResult::Done)
                << "the window kept its size";
            board.invalidate(false);
            pumpPending();
            Surface shown;
            ASSERT_TRUE(sdl::readBack(shown));
            ASSERT_EQ(shown.size(), to);
            if (small) {
                EXPECT_EQ(shown.at(640, 10), toPixel555(kMark)) << "the screen was scaled to the window";
                EXPECT_EQ(shown.at(400, 300), toPixel555(kBack));
            } else {
                const Point at{640 * 640 / 800, 10 * 480 / 600};
                EXPECT_EQ(shown.at(at.x, at.y), toPixel555(kMark)) << "the screen was not scaled to the window";
                pushButton(SDL_MOUSEBUTTONDOWN, at.x, at.y);
                pushButton(SDL_MOUSEBUTTONUP, at.x, at.y);
                ASSERT_EQ(pumpUntil([&] { return board.events.size() >= 2; }, 3000), PumpResult::Done);
                EXPECT_EQ(board.events[0], "down 640,10");
            }
        }
        installDisplay(nullptr);
    }
}

// The tests below need a window manager on the display (the suite runs them again under
// one: tests/e2e/x11_under_window_manager.py); without one they are skipped.
#define SKIP_WITHOUT_WINDOW_MANAGER()                                                           \
    do {                                                                                        \
        const char* shown = std::getenv("DISPLAY");                                             \
        if (!shown || !*shown) GTEST_SKIP() << "DISPLAY is not set; no X server to open a window on"; \
        if (!windowManagerRuns()) GTEST_SKIP() << "no window manager runs on the display";      \
    } while (false)

bool minimised(SDL_Window* w) { return (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0; }

// Sends the main window to the taskbar and waits until the window manager holds it there.
void minimiseAndWait(Window& main) {
    SDL_Window* w = sdl::currentWindow();
    ASSERT_EQ(pumpUntil([w] { return (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0; }, 5000), PumpResult::Done)
        << "the window never came up";
    main.minimize();
    ASSERT_EQ(pumpUntil([w] { return minimised(w); }, 5000), PumpResult::Done) << "the window manager kept it up";
}

// A look changed while the window goes to the taskbar would make SDL wait until the window is
// back: SDL, not yet told that it went, waits for it to be viewable. The look waits instead, and
// the program goes on.
TEST(SdlUnderWindowManager, TheLookStaysAsItIsWhileTheWindowGoesToTheTaskbar) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    ASSERT_NO_FATAL_FAILURE(InstallRealDisplay());
    {
        Window main;
        ASSERT_TRUE(main.create(WholeScreen(WindowKind::Frame)));
        pumpPending();
        SDL_Window* w = sdl::currentWindow();
        ASSERT_EQ(pumpUntil([w] { return (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0; }, 5000), PumpResult::Done)
            << "the window never came up";
        const unsigned long x11Window = x11WindowOf(w);
        // The taskbar brings it back after a while, whatever happens: the test ends either way.
        std::thread taskbar([x11Window] {
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            askWindowManager(x11Window, "_NET_ACTIVE_WINDOW", 2);
        });
        const auto start = std::chrono::steady_clock::now();
        main.minimize();
        main.hide();
        display()->present();  // before SDL hears from the window manager
        const auto took = std::chrono::steady_clock::now() - start;
        taskbar.join();
        EXPECT_LT(took, std::chrono::milliseconds(1500)) << "the look changed on the way to the taskbar, and SDL waited";
        ASSERT_EQ(pumpUntil([w] { return !minimised(w); }, 5000), PumpResult::Done);
        EXPECT_EQ(pumpUntil([w] { return (SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS) != 0; }, 3000),
                  PumpResult::Done)
            << "the look did not catch up once the window was back";
    }
    installDisplay(nullptr);
}

// A question raised while the program is on the taskbar (the desktop asks it to end, with a
// deck not saved) brings the program back, on top, to show it: owned by the main window or not.
TEST(SdlUnderWindowManager, AQuestionRaisedOnTheTaskbarBringsTheProgramBack) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned by the main window" : "owned by none");
        ASSERT_NO_FATAL_FAILURE(InstallRealDisplay());
        {
            Window main, question;
            ASSERT_TRUE(main.create(WholeScreen(WindowKind::Frame)));
            pumpPending();
            ASSERT_NO_FATAL_FAILURE(minimiseAndWait(main));
            CreateParams p;
            p.kind = WindowKind::Dialog;
            p.parent = owned ? &main : nullptr;
            p.rect = Rect::fromXywh(250, 200, 300, 200);
            p.visible = true;
            ASSERT_TRUE(question.create(p));
            SDL_Window* w = sdl::currentWindow();
            EXPECT_EQ(pumpUntil([&] { return !minimised(w) && question.isVisible(); }, 5000), PumpResult::Done)
                << "the question stayed on the taskbar";
        }
        installDisplay(nullptr);
    }
}

// Where the screen is the desktop's whole, the full screen is what the window manager keeps:
// taken away (by the player, or on the window's way back from the taskbar), it is asked again,
// since the unframed screen must cover the desktop.
TEST(SdlUnderWindowManager, TheFullScreenTakenAwayIsAskedAgain) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    Size desktop;
    rootWindowSize(desktop.cx, desktop.cy);
    ASSERT_NO_FATAL_FAILURE(InstallRealDisplay(true));
    {
        ClickBoard board;
        ASSERT_TRUE(ShowBoard(board));
        pumpPending();
        SDL_Window* w = sdl::currentWindow();
        const auto coversTheDesktop = [w, desktop] {
            int x = -1, y = -1, cx = 0, cy = 0;
            SDL_GetWindowPosition(w, &x, &y);
            SDL_GetWindowSize(w, &cx, &cy);
            return sdl::x11IsFullScreen(w) && x == 0 && y == 0 && cx == desktop.cx && cy == desktop.cy;
        };
        ASSERT_EQ(pumpUntil(coversTheDesktop, 5000), PumpResult::Done) << "the window manager did not cover the desktop";
        RootRequests heard;
        const unsigned long x11Window = x11WindowOf(w);
        ASSERT_TRUE(askWindowManager(x11Window, "_NET_WM_STATE", 0, "_NET_WM_STATE_FULLSCREEN"));
        EXPECT_EQ(pumpUntil([&] { return heard.fullScreenAsked(x11Window, true, 0); }, 5000), PumpResult::Done)
            << "the full screen was not asked again";
        EXPECT_EQ(pumpUntil(coversTheDesktop, 5000), PumpResult::Done);
    }
    installDisplay(nullptr);
}

}  // namespace
}  // namespace plat::test
