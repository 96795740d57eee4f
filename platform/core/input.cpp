#include "platform/core/input.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/core_state.h"
#include "platform/core/event_loop.h"
#include "platform/core/keys.h"

namespace plat {

namespace {

constexpr std::int64_t kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;

struct InputState {
    Point cursor;
    std::array<bool, 256> keys{};
    bool buttons[3] = {false, false, false};
    // The last press that may start a double click.
    MouseButton lastButton = MouseButton::Left;
    WindowHandle lastWindow = 0;
    std::int64_t lastTime = -1;
    Point lastPoint;
    // The window each button's press went to: its release goes nowhere else.
    std::array<WindowHandle, 3> pressedIn{};
    // The key held whose press the text typed now comes with (0: none): its Char names it.
    int textKey = 0;
};

InputState& state() {
    static InputState s;
    return s;
}

unsigned mouseKeyBits() {
    const InputState& s = state();
    unsigned k = 0;
    if (s.buttons[0]) k |= mousekeys::Left;
    if (s.buttons[1]) k |= mousekeys::Right;
    if (s.buttons[2]) k |= mousekeys::Middle;
    if (s.keys[key::Shift]) k |= mousekeys::Shift;
    if (s.keys[key::Control]) k |= mousekeys::Control;
    return k;
}

// While a modal loop runs, only the windows that belong to its window take input (those it
// owns, and those its own windows showed meanwhile, see Window::belongsTo): the loop holds
// the program until that window is answered, wherever else the user clicks or types.
bool heldByModal(const Window& w) {
    const Window* modal = currentModalWindow();
    return modal && !w.belongsTo(*modal);
}

// Where a mouse message at a screen point goes, or null to drop it.
Window* mouseTarget(Point screen) {
    if (Window* cap = captureWindow(); cap && !heldByModal(*cap)) return cap;
    Window* w = windowFromPoint(screen);
    if (w && heldByModal(*w)) return nullptr;
    // A disabled child passes the mouse to its parent; a disabled top-level drops it.
    while (w && !w->acceptsInput()) {
        if (w->isTopLevel()) return nullptr;
        w = w->parent();
    }
    return w;
}

Window* keyTarget() {
    if (Window* f = focusWindow(); f && f->acceptsInput() && !heldByModal(*f)) return f;
    if (Window* modal = currentModalWindow()) {
        // The keyboard was given elsewhere meanwhile: it comes back to the modal window.
        if (!modal->isVisible() || !modal->acceptsInput()) return nullptr;
        WindowAccess::activate(*modal);
        Window* f = focusWindow();
        return f && f->acceptsInput() && !heldByModal(*f) ? f : modal;
    }
    auto tops = topLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if ((*it)->isVisible() && (*it)->acceptsInput()) return *it;
    }
    return nullptr;
}

void applyCursorSlot(Window* w) {
    for (; w; w = w->isTopLevel() ? nullptr : w->parent()) {
        if (w->cursor()) {
            setCursor(w->cursor());
            return;
        }
    }
}

int buttonIndex(MouseButton b) {
    switch (b) {
        case MouseButton::Left: return 0;
        case MouseButton::Right: return 1;
        case MouseButton::Middle: return 2;
    }
    return 0;
}

}  // namespace

namespace input {

void mouseMove(Point screen) {
    state().cursor = screen;
    Window* target = mouseTarget(screen);
    if (!target) return;
    if (!captureWindow()) applyCursorSlot(target);
    postMessage(target, msg::MouseMove, mouseKeyBits(), packPoint(target->screenToClient(screen)));
}

void mouseButton(MouseButton button, bool down, Point screen) {
    InputState& s = state();
    s.cursor = screen;
    s.buttons[buttonIndex(button)] = down;
    WindowHandle& pressedIn = s.pressedIn[static_cast<std::size_t>(buttonIndex(button))];
    const WindowHandle pressTarget = std::exchange(pressedIn, 0);
    Window* target = mouseTarget(screen);
    if (!target) {
        // A press beside the modal window brings it to the front, as it should already be.
        if (Window* modal = currentModalWindow(); down && modal && modal->isVisible() && modal->acceptsInput())
            WindowAccess::activate(*modal);
        return;
    }
    // A release acts only on the window its press landed on (or the capture window): the
    // window under it now may have come up since, when the one pressed closed or moved.
    if (!down && !captureWindow() && target->handle() != pressTarget) return;
    if (down && !captureWindow()) {
        Window* top = target->topLevel();
        if (top && !WindowAccess::noActivate(*top)) WindowAccess::activate(*top);
        if (!target->exists()) return;
    }
    if (down) pressedIn = target->handle();
    if (button == MouseButton::Middle) return;  // no messages of its own here
    const bool left = button == MouseButton::Left;
    MsgId id = down ? (left ? msg::LButtonDown : msg::RButtonDown) : (left ? msg::LButtonUp : msg::RButtonUp);
    if (down) {
        const std::int64_t now = nowMs();
        const bool again = s.lastTime >= 0 && s.lastButton == button && s.lastWindow == target->handle() &&
                           now - s.lastTime <= kDoubleClickMs &&
                           std::abs(screen.x - s.lastPoint.x) <= kDoubleClickSlop &&
                           std::abs(screen.y - s.lastPoint.y) <= kDoubleClickSlop;
        if (again && WindowAccess::doubleClicks(*target)) {
            id = left ? msg::LButtonDblClk : msg::RButtonDblClk;
            s.lastTime = -1;  // a third press starts afresh
        } else {
            s.lastButton = button;
            s.lastWindow = target->handle();
            s.lastTime = now;
            s.lastPoint = screen;
        }
    }
    postMessage(target, id, mouseKeyBits(), packPoint(target->screenToClient(screen)));
}

void mouseWheel(int delta, Point screen) {
    state().cursor = screen;
    Window* target = focusWindow();
    if (!target || heldByModal(*target)) target = mouseTarget(screen);
    if (!target || !target->acceptsInput()) return;
    if (delta > 32767) delta = 32767;
    if (delta < -32768) delta = -32768;
    const WParam w = static_cast<WParam>(mouseKeyBits()) |
                     (static_cast<WParam>(static_cast<std::uint16_t>(static_cast<std::int16_t>(delta))) << 16);
    postMessage(target, msg::MouseWheel, w, packPoint(screen));
}

void key(int k, bool down, bool repeat) {
    InputState& s = state();
    if (k > 0 && k < 256) s.keys[static_cast<std::size_t>(k)] = down;
    Window* target = keyTarget();
    if (down) s.textKey = target && k > 0 && k < 256 ? k : 0;
    else if (k == s.textKey) s.textKey = 0;
    if (!target) return;
    postMessage(target, down ? msg::KeyDown : msg::KeyUp, static_cast<WParam>(k), repeat ? 1 : 0);
}

void text(std::string_view utf8) {
    Window* target = keyTarget();
    if (!target) return;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        int len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            ++i;  // a stray continuation byte: skipped
            continue;
        }
        if (i + static_cast<std::size_t>(len) > utf8.size()) break;
        bool ok = true;
        for (int j = 1; j < len; ++j) {
            const auto cb = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(j)]);
            if ((cb & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cb & 0x3F);
        }
        i += ok ? static_cast<std::size_t>(len) : 1;
        if (ok) postMessage(target, msg::Char, static_cast<WParam>(cp), state().textKey);
    }
}

void closeRequest() {
    App* app = App::instance();
    Window* main = app ? app->mainWindow() : nullptr;
    if (!main) {
        postQuitMessage(0);
        return;
    }
    // Asked again while the last request waits or is being answered (its question is up),
    // it is the same request: the program asks once, however often the desktop asked.
    CoreState& c = core();
    const WindowHandle h = main->handle();
    const auto isClose = [h](const Message& m) { return m.window == h && m.id == msg::Close; };
    if (std::find(c.closing.begin(), c.closing.end(), h) != c.closing.end() ||
        std::any_of(c.outerQueue.begin(), c.outerQueue.end(), isClose) ||
        std::any_of(c.queue.begin(), c.queue.end(), isClose))
        return;
    // The program closes from its main loop: a close asked for while a box is answered or a
    // connection is waited for comes once that is over, so no code on the stack loses the
    // windows it holds.
    postOuterMessage(main, msg::Close);
}

}  // namespace input

bool isKeyDown(int k) {
    // 1, 2 and 4 are the mouse buttons in the classic numbering.
    switch (k) {
        case 1: return state().buttons[0];
        case 2: return state().buttons[1];
        case 4: return state().buttons[2];
        default: break;
    }
    return k > 0 && k < 256 && state().keys[static_cast<std::size_t>(k)];
}

Point cursorPos() { return state().cursor; }

}  // namespace plat
