/*
 * Plays both the screen and the user for a program in the same process. The installed display only
 * answers questions about sizes; the pictures are read straight from the windows' frames. An
 * action turns its window point into a screen point, reports it to the input layer and then pumps
 * the loop, so the program has reacted when the call returns. Button and key state carries over
 * between calls: a mouseDown() or keyDown() needs its matching release.
 */
#include "platform/backend/headless/headless.h"

#include "platform/core/clock.h"
#include "platform/core/display.h"
#include "platform/core/event_loop.h"
#include "platform/core/input.h"
#include "platform/core/window.h"

namespace plat::headless {

namespace {

class HeadlessDisplay : public Display {
public:
    HeadlessDisplay(Size s, Size desktop) : size_(s), desktop_(desktop) {}
    const char* name() const override { return "headless"; }
    Size screenSize() const override { return size_; }
    Rect workArea() const override { return {0, 0, size_.cx, size_.cy}; }
    Size desktopSize() const override { return desktop_; }

private:
    Size size_;
    Size desktop_;
};

Point screenPoint(Window& w, Point p) { return w.clientToScreen(p); }

// Handlers run in here and may move or close windows, so the mouse calls work out their screen
// points before the first settle and leave the window alone afterwards.
void settle() { pumpPending(); }

}  // namespace

void install(Size screen, Size desktop) {
    // A size with either side at zero or below counts as not given: {0, 600} takes the
    // environment's size. The desktop is settled second because it may copy the screen.
    if (screen.cx <= 0 || screen.cy <= 0) screen = screenSizeFromEnvironment({1024, 768});
    if (desktop.cx <= 0 || desktop.cy <= 0) desktop = screen;
    installDisplay(std::make_unique<HeadlessDisplay>(screen, desktop));
}

void mouseMove(Window& w, Point p) {
    if (!w.exists()) return;
    input::mouseMove(screenPoint(w, p));
    settle();
}

void mouseDown(Window& w, Point p, MouseButton b) {
    if (!w.exists()) return;
    const Point s = screenPoint(w, p);
    // The pointer arrives before the button changes, as with a real mouse.
    input::mouseMove(s);
    input::mouseButton(b, true, s);
    settle();
}

void mouseUp(Window& w, Point p, MouseButton b) {
    if (!w.exists()) return;
    const Point s = screenPoint(w, p);
    input::mouseMove(s);
    input::mouseButton(b, false, s);
    settle();
}

void click(Window& w, Point p, MouseButton b) {
    if (!w.exists()) return;
    // The screen point is fixed before the press: a window that moves or
    // closes on the press does not move the release.
    const Point s = screenPoint(w, p);
    input::mouseMove(s);
    input::mouseButton(b, true, s);
    settle();
    input::mouseButton(b, false, s);
    settle();
}

void doubleClick(Window& w, Point p, MouseButton b) {
    if (!w.exists()) return;
    const Point s = screenPoint(w, p);
    input::mouseMove(s);
    // Both clicks go to the same screen point, even if the first one moved or closed the window.
    for (int i = 0; i < 2; ++i) {
        input::mouseButton(b, true, s);
        settle();
        input::mouseButton(b, false, s);
        settle();
    }
}

void drag(Window& w, Point from, Point to, int steps) {
    if (!w.exists()) return;
    // With no steps the loop below would not run, and the drag would be a press and a release
    // without a move.
    if (steps < 1) steps = 1;
    const Point a = screenPoint(w, from);
    // Fixed before the press as well: a window that follows the drag would otherwise carry its own
    // target along.
    const Point z = screenPoint(w, to);
    input::mouseMove(a);
    input::mouseButton(MouseButton::Left, true, a);
    settle();
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps short drags moving: x from 10 to 13 in 4 steps gives
        // 10, 11, 12, 13. The last step lands exactly on the end point, where the release follows.
        input::mouseMove({a.x + (z.x - a.x) * i / steps, a.y + (z.y - a.y) * i / steps});
        settle();
    }
    input::mouseButton(MouseButton::Left, false, z);
    settle();
}

void wheel(Window& w, Point p, int delta) {
    if (!w.exists()) return;
    const Point s = screenPoint(w, p);
    input::mouseMove(s);
    input::mouseWheel(delta, s);
    settle();
}

void keyDown(int k) {
    input::key(k, true);
    settle();
}

void keyUp(int k) {
    input::key(k, false);
    settle();
}

void pressKey(int k) {
    keyDown(k);
    keyUp(k);
}

void typeText(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t len = 1;
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length: 0xC3 starts two bytes, 0xE2 three. A stray continuation
        // byte counts as one, so the loop still advances.
        if (b >= 0xF0) len = 4;
        else if (b >= 0xE0) len = 3;
        else if (b >= 0xC0) len = 2;
        // A sequence cut off by the end of the text is passed on as short as it is.
        if (i + len > utf8.size()) len = utf8.size() - i;
        const std::string_view ch = utf8.substr(i, len);
        // Letters and digits also press their key, as a keyboard would.
        int k = 0;
        if (len == 1) {
            char c = ch[0];
            // Key codes are those of the capitals, so 'a' and 'A' press the same key and differ
            // only in the text sent. Punctuation has no key here and arrives as text alone.
            if (c >= 'a' && c <= 'z') k = c - 'a' + 'A';
            else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') k = c;
        }
        if (k) input::key(k, true);
        input::text(ch);
        if (k) input::key(k, false);
        settle();
        i += len;
    }
}

Surface snapshot(Window& w) {
    if (!w.exists()) return {};
    settle();
    // Looked up after the settle, since handlers may have changed the window or its frame.
    Window* top = w.topLevel();
    const Surface* frame = top ? top->frame() : nullptr;
    if (!frame) return {};
    const Point o = top->screenToClient(w.clientToScreen({0, 0}));
    // The result keeps the window's full size, but only the part inside the frame is copied: a
    // child 40 wide at x 780 of an 800 wide frame fills columns 0 to 19.
    Rect area = Rect::fromXywh(o.x, o.y, w.rect().width(), w.rect().height()).intersect(frame->bounds());
    Surface out(w.rect().width(), w.rect().height());
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) out.set(x - o.x, y - o.y, frame->at(x, y));
    }
    return out;
}

Surface screenshot() {
    settle();
    const Size s = screenSize();
    Surface out(s.cx, s.cy);
    // Later windows overwrite earlier ones, so the list has to run from the bottom of the z-order
    // to the top.
    for (Window* t : topLevelWindows()) {
        if (!t->isVisible()) continue;
        const Surface* frame = t->frame();
        if (!frame) continue;
        const Rect r = t->rect().intersect(out.bounds());
        for (int y = r.top; y < r.bottom; ++y) {
            // Screen points become frame points by taking off the window's corner: with its left
            // edge at -30, screen column 0 reads frame column 30.
            for (int x = r.left; x < r.right; ++x) out.set(x, y, frame->at(x - t->rect().left, y - t->rect().top));
        }
    }
    return out;
}

PumpResult runVirtual(const std::function<bool()>& done, int timeoutMs) {
    const ClockMode oldMode = clockMode();
    const double oldScale = clockScale();
    setClockMode(ClockMode::Virtual);
    PumpResult r = pumpUntil(done, timeoutMs);
    // Mode and scale go back together, whether done() was met or the time ran out.
    setClockMode(oldMode, oldScale);
    return r;
}

}  // namespace plat::headless
