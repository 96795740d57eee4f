#pragma once
// Internal to plat_core: the state the loop, the windows and the input
// routing share. Not for use outside platform/core.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/display.h"
#include "platform/core/event_loop.h"
#include "platform/core/message.h"
#include "platform/core/window.h"

namespace plat {

struct TimerEntry {
    WindowHandle window = 0;
    std::uintptr_t id = 0;
    unsigned period = 1;
    std::int64_t due = 0;
    std::uint64_t seq = 0;  // ties between equal deadlines go by setting order
    std::shared_ptr<std::function<void(std::uintptr_t)>> callback;
};

struct FdWatch {
    WatchId id = 0;
    int fd = -1;
    short events = 0;
    std::shared_ptr<std::function<void(short)>> callback;
};

struct ModalFrame {
    WindowHandle window = 0;
    std::uint64_t serial = 0;
    bool ended = false;
    int result = -1;
};

struct CoreState {
    std::deque<Message> queue;
    std::deque<Message> outerQueue;  // handled only by the outermost loop
    bool quit = false;
    int quitCode = 0;

    std::vector<TimerEntry> timers;
    std::uint64_t timerSeq = 0;

    std::vector<FdWatch> watches;
    WatchId nextWatch = 1;

    WindowHandle nextHandle = 0x10000;  // far from small control ids
    std::uint64_t nextSerial = 1;
    std::unordered_map<WindowHandle, Window*> windows;
    std::unordered_map<std::uint64_t, Window*> objects;
    std::vector<WindowHandle> topLevels;  // bottom to top
    WindowHandle focus = 0;
    WindowHandle capture = 0;

    // Per key code: whether the pre-translate hooks took its last KeyDown.
    std::array<bool, 256> keyTaken{};

    std::unique_ptr<Display> display;
    bool needsPresent = false;
    CursorPtr cursor;

    std::vector<WindowHandle> closing;  // windows inside their Close handler, innermost last
    // The window whose message or timer the loop handles now; 0 while it handles what comes
    // from outside the windows (a descriptor, the display, idle work).
    WindowHandle workOf = 0;

    int loopDepth = 0;
    std::vector<ModalFrame> modalStack;
    ModalObserver modalObserver;
    std::function<void()> nothingToWaitFor;
    std::vector<std::int64_t> pumpDeadlines;
    // pumpPending calls in a row that found nothing to do (a busy wait);
    // posting, setting a timer and making windows start the count again.
    int emptyPumps = 0;
};

CoreState& core();

// Names the window whose work the loop does for as long as it lives (0: none), then gives the
// name back: work nests when a handler runs a loop of its own.
struct WorkScope {
    explicit WorkScope(WindowHandle window);
    ~WorkScope();
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;
    WindowHandle saved;
};

// Calls into a window's handlers go through here: they count as "inside a
// handler" for deferred destruction, and the object is not touched after
// the call when the call deleted it.
struct WindowAccess {
    template <class F>
    static void call(Window& w, F&& f) {
        const std::uint64_t serial = w.serial_;
        ++w.dispatchDepth_;
        f();
        leave(serial);
    }
    static void leave(std::uint64_t serial);
    static LResult dispatch(WindowHandle h, const Message& m);
    static void paintAll();
    static void paintTree(Window& w, Point origin, Rect clip, Surface& frame);
    static Rect frameArea(const Window& w, Point* origin);
    static Surface& frameOf(Window& top) { return top.frame_; }
    static bool doubleClicks(const Window& w) { return w.doubleClicks_; }
    static bool noActivate(const Window& w) { return w.noActivate_; }
    static bool mouseTransparent(const Window& w) { return w.isMouseTransparent(); }
    static std::vector<WindowHandle> childHandles(const Window& w) { return w.children_; }
    static void activate(Window& top);
    static void restack();
    static void focusFallback();
    static int& modalDepth(Window& w) { return w.modalDepth_; }
    static std::uint64_t serial(const Window& w) { return w.serial_; }
};

Window* lookupWindow(WindowHandle h);
bool preTranslate(Message& m);
// Present frames if anything changed since the last present.
void presentIfNeeded();
void coreWarn(const char* text);

}  // namespace plat
