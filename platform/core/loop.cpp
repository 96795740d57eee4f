#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/core_state.h"
#include "platform/core/event_loop.h"
#include "platform/core/input.h"
#include "platform/core/keys.h"

namespace plat {

CoreState& core() {
    static CoreState s;
    return s;
}

WorkScope::WorkScope(WindowHandle window) : saved(core().workOf) { core().workOf = window; }
WorkScope::~WorkScope() { core().workOf = saved; }

void coreWarn(const char* text) { std::fprintf(stderr, "plat: %s\n", text); }

Window* lookupWindow(WindowHandle h) {
    if (h == 0) return nullptr;
    auto& w = core().windows;
    auto it = w.find(h);
    return it == w.end() ? nullptr : it->second;
}

namespace {

Message makeMessage(WindowHandle window, MsgId id, WParam wParam, LParam lParam) {
    Message m;
    m.window = window;
    m.id = id;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = nowMs();
    m.pt = cursorPos();
    return m;
}

// Keys whose KeyDown yields a character, as the classic translation step does.
bool keyMakesChar(WParam k) {
    return k == static_cast<WParam>(key::Back) || k == static_cast<WParam>(key::Tab) ||
           k == static_cast<WParam>(key::Return) || k == static_cast<WParam>(key::Escape);
}

// Whether a Char is text typed with a key whose KeyDown the pre-translate hooks took: no
// character comes of a key they took (Alt+Y that a dialog took as a button's letter types no
// "y"), whether its text was queued before the hooks saw the key or came after.
bool typedWithTakenKey(const Message& m) {
    const auto& taken = core().keyTaken;
    return m.id == msg::Char && m.lParam > 0 && static_cast<std::size_t>(m.lParam) < taken.size() &&
           taken[static_cast<std::size_t>(m.lParam)];
}

void processMessage(Message m) {
    WorkScope work(m.window);
    if (typedWithTakenKey(m)) return;
    CoreState& c = core();
    if (m.id == msg::KeyDown && m.wParam < c.keyTaken.size()) {
        // Taken while the hooks look at it: a box that a hook opens for the key runs the queue,
        // its text among it, before the hook returns.
        const std::size_t k = m.wParam;
        c.keyTaken[k] = true;
        c.keyTaken[k] = preTranslate(m);
        if (c.keyTaken[k]) return;
    } else if (preTranslate(m)) {
        return;
    }
    if (m.window == 0) return;
    if (m.id == msg::KeyDown && keyMakesChar(m.wParam) && lookupWindow(m.window)) {
        Message ch = m;
        ch.id = msg::Char;
        ch.lParam = 0;
        c.queue.push_front(ch);
    }
    WindowAccess::dispatch(m.window, m);
}

// The due timer with the earliest deadline (ties: set first), or null.
TimerEntry* dueTimer(std::int64_t now) {
    TimerEntry* best = nullptr;
    for (auto& t : core().timers) {
        if (t.due > now) continue;
        if (!best || t.due < best->due || (t.due == best->due && t.seq < best->seq)) best = &t;
    }
    return best;
}

bool fireOneTimer() {
    const std::int64_t now = nowMs();
    TimerEntry* t = dueTimer(now);
    if (!t) return false;
    // Next deadline counted from now: a late timer does not fire in a burst.
    t->due = now + t->period;
    const WindowHandle window = t->window;
    const std::uintptr_t id = t->id;
    auto callback = t->callback;  // kept alive even if the handler kills the timer
    Message m = makeMessage(window, msg::Timer, static_cast<WParam>(id), 0);
    WorkScope work(window);
    if (preTranslate(m)) return true;
    if (m.window != window || m.id != msg::Timer || !callback) {
        WindowAccess::dispatch(m.window, m);
        return true;
    }
    if (Window* w = lookupWindow(window)) WindowAccess::call(*w, [&] { (*callback)(id); });
    return true;
}

std::int64_t nextDeadline() {
    std::int64_t next = INT64_MAX;
    for (const auto& t : core().timers) next = std::min(next, t.due);
    // An outer pump whose time is up returns only after the inner one does: its passed
    // deadline must not keep the inner one from waiting (a busy spin, or virtual time stuck).
    const std::int64_t now = nowMs();
    for (auto d : core().pumpDeadlines) {
        if (d > now) next = std::min(next, d);
    }
    return next;
}

// Polls the watched descriptors and the display; runs the callbacks.
// timeoutMs is in real milliseconds (-1 = no limit). True when anything ran.
bool pollEvents(int timeoutMs) {
    CoreState& c = core();
    std::vector<pollfd> fds;
    std::vector<WatchId> ids;
    const int displayFd = c.display ? c.display->eventFd() : -1;
    if (displayFd >= 0) {
        fds.push_back({displayFd, POLLIN, 0});
        ids.push_back(0);
    }
    for (const auto& w : c.watches) {
        fds.push_back({w.fd, w.events, 0});
        ids.push_back(w.id);
    }
    bool ran = false;
    if (c.display && c.display->pumpEvents()) {
        ran = true;
        timeoutMs = 0;
    }
    if (fds.empty()) {
        if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return ran;
    }
    int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n < 0) {
        if (errno != EINTR) coreWarn("poll failed");
        return ran;
    }
    if (n == 0) return ran;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        if (ids[i] == 0) {
            if (c.display && c.display->pumpEvents()) ran = true;
            continue;
        }
        auto it = std::find_if(c.watches.begin(), c.watches.end(), [&](const FdWatch& w) { return w.id == ids[i]; });
        if (it == c.watches.end()) continue;  // unwatched by an earlier callback
        auto cb = it->callback;
        const short revents = fds[i].revents;
        (*cb)(revents);
        ran = true;
        if (revents & POLLNVAL) unwatchFd(ids[i]);
    }
    return ran;
}

enum class Step { Worked, Quit, Nothing };

// One piece of work in priority order.
Step step() {
    CoreState& c = core();
    if (!c.queue.empty()) {
        core().emptyPumps = 0;
        Message m = c.queue.front();
        c.queue.pop_front();
        processMessage(m);
        return Step::Worked;
    }
    if (!c.outerQueue.empty() && c.loopDepth <= 1) {
        core().emptyPumps = 0;
        Message m = c.outerQueue.front();
        c.outerQueue.pop_front();
        if (lookupWindow(m.window)) processMessage(m);
        return Step::Worked;
    }
    if (c.quit) return Step::Quit;
    if (pollEvents(0) || !c.queue.empty() || (WindowAccess::paintAll(), presentIfNeeded(), fireOneTimer())) {
        core().emptyPumps = 0;
        return Step::Worked;
    }
    return Step::Nothing;
}

// Waits for the next event or deadline (at most untilMs of layer time,
// -1 = none). In virtual time nothing waits: the clock jumps.
void waitForWork(std::int64_t until) {
    CoreState& c = core();
    std::int64_t deadline = nextDeadline();
    if (until >= 0) deadline = std::min(deadline, until);
    const std::int64_t now = nowMs();
    if (clockMode() == ClockMode::Virtual) {
        if (deadline != INT64_MAX) {
            if (deadline > now) advanceVirtualTime(deadline - now);
            return;
        }
    }
    long long timeout = -1;
    if (deadline != INT64_MAX) {
        double ms = static_cast<double>(std::max<std::int64_t>(deadline - now, 0));
        if (clockMode() == ClockMode::Scaled) ms /= clockScale();
        timeout = static_cast<long long>(std::ceil(ms));
    }
    const int displayMax = c.display ? c.display->maxWaitMs() : -1;
    if (displayMax >= 0 && (timeout < 0 || timeout > displayMax)) timeout = displayMax;
    if (timeout < 0 && c.watches.empty() && (!c.display || c.display->eventFd() < 0)) {
        // Nothing can wake the loop: no timer, descriptor or display event.
        static bool warned = false;
        if (c.nothingToWaitFor) {
            auto handler = c.nothingToWaitFor;
            handler();
        } else if (!warned) {
            warned = true;
            coreWarn("event loop waits with nothing that can wake it");
        }
        timeout = 50;
    }
    if (timeout > 1000000) timeout = 1000000;
    pollEvents(static_cast<int>(timeout));
}

struct LoopScope {
    LoopScope() { ++core().loopDepth; }
    ~LoopScope() { --core().loopDepth; }
    // What a loop does that no message or timer names (descriptors, the display, idle work,
    // the modal observer) comes from outside the windows.
    WorkScope work{0};
};

struct IdleState {
    bool idle = true;
    long count = 0;
    void reset() {
        idle = true;
        count = 0;
    }
    // True while idle work wants another turn.
    bool run(bool notifyModal) {
        if (!idle) return false;
        if (count == 0 && notifyModal) {
            CoreState& c = core();
            if (c.modalObserver && !c.modalStack.empty()) {
                if (Window* w = lookupWindow(c.modalStack.back().window)) {
                    auto observer = c.modalObserver;
                    observer(*w, ModalEvent::Idle);
                }
            }
        }
        App* app = App::instance();
        bool more = app ? app->onIdle(count) : false;
        ++count;
        if (!more) idle = false;
        return true;
    }
};

}  // namespace

void presentIfNeeded() {
    CoreState& c = core();
    if (!c.needsPresent) return;
    c.needsPresent = false;
    if (c.display) c.display->present();
}

bool preTranslate(Message& m) {
    if (App* app = App::instance()) return app->preTranslateMessage(m);
    // Without an application the window chain still sees the message.
    for (Window* w = lookupWindow(m.window); w;) {
        const WindowHandle h = w->handle();
        bool parentNext = !w->isTopLevel();
        if (w->preTranslateMessage(m)) return true;
        Window* again = lookupWindow(h);
        if (!again || !parentNext) break;
        w = again->parent();
    }
    return false;
}

bool postMessage(WindowHandle window, MsgId id, WParam wParam, LParam lParam) {
    if (window != 0 && !lookupWindow(window)) return false;
    core().queue.push_back(makeMessage(window, id, wParam, lParam));
    core().emptyPumps = 0;
    return true;
}

bool postMessage(const Window* window, MsgId id, WParam wParam, LParam lParam) {
    if (!window || !window->exists()) return false;
    return postMessage(window->handle(), id, wParam, lParam);
}

bool postOuterMessage(const Window* window, MsgId id, WParam wParam, LParam lParam) {
    if (!window || !window->exists()) return false;
    core().outerQueue.push_back(makeMessage(window->handle(), id, wParam, lParam));
    core().emptyPumps = 0;
    return true;
}

LResult sendMessage(WindowHandle window, MsgId id, WParam wParam, LParam lParam) {
    if (!lookupWindow(window)) return 0;
    return WindowAccess::dispatch(window, makeMessage(window, id, wParam, lParam));
}

LResult sendMessage(Window* window, MsgId id, WParam wParam, LParam lParam) {
    if (!window || !window->exists()) return 0;
    return sendMessage(window->handle(), id, wParam, lParam);
}

void postQuitMessage(int exitCode) {
    core().quit = true;
    core().quitCode = exitCode;
}

bool quitPending() { return core().quit; }
int quitCode() { return core().quitCode; }

int runMessageLoop() {
    LoopScope scope;
    IdleState idle;
    for (;;) {
        Step s = step();
        if (s == Step::Worked) {
            idle.reset();
            continue;
        }
        if (s == Step::Quit) break;
        if (idle.run(false)) continue;
        waitForWork(-1);
    }
    core().quit = false;
    return core().quitCode;
}

bool pumpPending() {
    LoopScope scope;
    IdleState idle;
    bool worked = false;
    for (;;) {
        Step s = step();
        if (s == Step::Worked) {
            worked = true;
            idle.reset();
            continue;
        }
        if (s == Step::Quit) return false;
        if (idle.run(false)) continue;
        if (!worked && ++core().emptyPumps >= 2) {
            // Called again and again with nothing to do: the caller waits for
            // a timer or an event, so let time move (at most 1 ms of real
            // time; virtual time jumps to the next deadline).
            const bool jump = clockMode() == ClockMode::Virtual && nextDeadline() != INT64_MAX;
            waitForWork(jump ? -1 : nowMs() + 1);
        }
        return true;
    }
}

bool pumpOnce(int timeoutMs) {
    LoopScope scope;
    Step s = step();
    if (s == Step::Quit) return false;
    if (s == Step::Worked) return true;
    if (timeoutMs != 0) {
        waitForWork(timeoutMs < 0 ? -1 : nowMs() + timeoutMs);
        s = step();
    }
    return s != Step::Quit;
}

PumpResult pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    CoreState& c = core();
    LoopScope scope;
    const std::int64_t deadline = timeoutMs >= 0 ? nowMs() + timeoutMs : -1;
    if (deadline >= 0) c.pumpDeadlines.push_back(deadline);
    struct Pop {
        std::int64_t d;
        ~Pop() {
            if (d < 0) return;
            auto& v = core().pumpDeadlines;
            auto it = std::find(v.begin(), v.end(), d);
            if (it != v.end()) v.erase(it);
        }
    } pop{deadline};
    IdleState idle;
    for (;;) {
        if (done && done()) return PumpResult::Done;
        Step s = step();
        if (s == Step::Worked) {
            idle.reset();
            continue;
        }
        if (s == Step::Quit) return PumpResult::Quit;
        if (deadline >= 0 && nowMs() >= deadline) return PumpResult::Timeout;
        if (idle.run(false)) continue;
        waitForWork(deadline);
    }
}

int Window::runModalLoop() {
    if (!exists()) return -1;
    CoreState& c = core();
    const std::uint64_t serial = WindowAccess::serial(*this);
    const WindowHandle h = handle();
    c.modalStack.push_back({h, serial, false, -1});
    const std::size_t index = c.modalStack.size() - 1;
    ++WindowAccess::modalDepth(*this);
    LoopScope scope;
    // From here on the window takes all input: a drag or an open list elsewhere lets the
    // mouse go, and the window comes above every other (showing it made it the active one).
    if (Window* cap = captureWindow(); cap && !cap->belongsTo(*this)) cap->releaseCapture();
    if (lookupWindow(h)) {
        WindowAccess::restack();
        c.needsPresent = true;
    }
    if (c.modalObserver) {
        auto observer = c.modalObserver;
        observer(*this, ModalEvent::Started);
    }
    IdleState idle;
    int result = -1;
    for (;;) {
        ModalFrame& f = c.modalStack[index];
        if (f.ended || !lookupWindow(h)) {
            result = f.result;
            break;
        }
        Step s = step();
        if (s == Step::Worked) {
            idle.reset();
            continue;
        }
        if (s == Step::Quit) {
            result = -1;
            break;
        }
        if (idle.run(true)) continue;
        waitForWork(-1);
    }
    c.modalStack.erase(c.modalStack.begin() + static_cast<std::ptrdiff_t>(index), c.modalStack.end());
    auto it = c.objects.find(serial);
    if (it != c.objects.end()) --WindowAccess::modalDepth(*it->second);
    return result;
}

void Window::endModalLoop(int result) {
    auto& stack = core().modalStack;
    const std::uint64_t serial = WindowAccess::serial(*this);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->serial == serial && !it->ended) {
            it->ended = true;
            it->result = result;
            return;
        }
    }
}

WatchId watchFd(int fd, short pollEvents, std::function<void(short revents)> callback) {
    if (fd < 0 || !callback) return 0;
    CoreState& c = core();
    FdWatch w;
    w.id = c.nextWatch++;
    w.fd = fd;
    w.events = pollEvents;
    w.callback = std::make_shared<std::function<void(short)>>(std::move(callback));
    c.watches.push_back(std::move(w));
    return c.watches.back().id;
}

bool setWatchEvents(WatchId id, short pollEvents) {
    for (auto& w : core().watches) {
        if (w.id == id) {
            w.events = pollEvents;
            return true;
        }
    }
    return false;
}

bool unwatchFd(WatchId id) {
    auto& v = core().watches;
    auto it = std::find_if(v.begin(), v.end(), [&](const FdWatch& w) { return w.id == id; });
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

void setModalObserver(ModalObserver observer) { core().modalObserver = std::move(observer); }

void setNothingToWaitForHandler(std::function<void()> handler) { core().nothingToWaitFor = std::move(handler); }

Window* currentModalWindow() {
    auto& stack = core().modalStack;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (Window* w = lookupWindow(it->window)) return w;
    }
    return nullptr;
}

std::vector<Window*> modalWindows() {
    std::vector<Window*> out;
    for (const ModalFrame& f : core().modalStack) out.push_back(lookupWindow(f.window));
    return out;
}

int loopDepth() { return core().loopDepth; }

bool Window::setTimer(std::uintptr_t id, unsigned periodMs, std::function<void(std::uintptr_t)> callback) {
    if (!exists()) return false;
    CoreState& c = core();
    c.emptyPumps = 0;
    if (periodMs < 1) periodMs = 1;
    auto cb = callback ? std::make_shared<std::function<void(std::uintptr_t)>>(std::move(callback)) : nullptr;
    for (auto& t : c.timers) {
        if (t.window == handle() && t.id == id) {
            t.period = periodMs;
            t.due = nowMs() + periodMs;
            t.seq = c.timerSeq++;
            t.callback = std::move(cb);
            return true;
        }
    }
    TimerEntry t;
    t.window = handle();
    t.id = id;
    t.period = periodMs;
    t.due = nowMs() + periodMs;
    t.seq = c.timerSeq++;
    t.callback = std::move(cb);
    c.timers.push_back(std::move(t));
    return true;
}

bool Window::killTimer(std::uintptr_t id) {
    auto& v = core().timers;
    auto it = std::find_if(v.begin(), v.end(), [&](const TimerEntry& t) { return t.window == handle() && t.id == id; });
    if (it == v.end() || handle() == 0) return false;
    v.erase(it);
    return true;
}

bool Window::hasTimer(std::uintptr_t id) const {
    if (handle() == 0) return false;
    const auto& v = core().timers;
    return std::any_of(v.begin(), v.end(), [&](const TimerEntry& t) { return t.window == handle() && t.id == id; });
}

}  // namespace plat
