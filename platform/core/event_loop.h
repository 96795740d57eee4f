#pragma once
// The one event loop of the program (single thread).
//
// Work is taken in this order: posted and input messages (first in, first
// out); watched descriptors and display events; repaints of invalidated
// windows; one due timer; then idle processing (App::onIdle with a growing
// count until it says there is no more), and then the loop waits for the
// next descriptor event, display event or timer deadline together.
//
// Every message taken from the queue and every timer message passes
// App::preTranslateMessage before dispatch, also inside nested loops; a
// true result swallows it. sendMessage calls the window at once.
//
// Quit: postQuitMessage sets a pending quit that every loop sees once the
// queue holds no more posted messages. A nested loop that sees it ends and
// leaves it pending, so its outer loop sees it next; only runMessageLoop,
// the outermost loop, takes it.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/message.h"

namespace plat {

class Window;

// Queues a message; false when the window does not exist. Window 0 posts
// a message that only the pre-translate hook sees.
bool postMessage(WindowHandle window, MsgId id, WParam wParam = 0, LParam lParam = 0);
bool postMessage(const Window* window, MsgId id, WParam wParam = 0, LParam lParam = 0);
// Queues a message for the outermost loop only: a loop that runs inside a handler (a box,
// a wait for a connection, a picture's first second) leaves it queued until that handler has
// returned. For work that may destroy windows whose code is on the stack meanwhile (the
// program's end, a screen's switch). False when the window does not exist.
bool postOuterMessage(const Window* window, MsgId id, WParam wParam = 0, LParam lParam = 0);
// Calls the window's handler now and returns its result; 0 for a dead window.
LResult sendMessage(WindowHandle window, MsgId id, WParam wParam = 0, LParam lParam = 0);
LResult sendMessage(Window* window, MsgId id, WParam wParam = 0, LParam lParam = 0);

void postQuitMessage(int exitCode = 0);
bool quitPending();
int quitCode();

// Runs until a quit, takes it and returns its exit code.
int runMessageLoop();

// Handles what is pending (messages, descriptors, repaints, due timers) and
// runs idle processing until it reports nothing more, without waiting.
// False when a quit is pending (it stays pending). Called again and again
// with nothing to do (a busy wait for a timer), it lets time move: it waits
// up to 1 ms, and virtual time jumps to the next deadline.
bool pumpPending();

// Waits up to timeoutMs (-1: no limit) for work and handles at most one
// message or timer. False when a quit is pending.
bool pumpOnce(int timeoutMs = 0);

enum class PumpResult { Done, Timeout, Quit };
// Pumps, waiting between messages, until done() is true (checked before each
// wait), timeoutMs of the layer clock pass (-1: no limit) or a quit is pending.
// A null done pumps for the whole time-out.
PumpResult pumpUntil(const std::function<bool()>& done, int timeoutMs = -1);

// Watching file descriptors inside the loop. The callback gets the poll
// revents; it may unwatch any watch, its own included, and watch new ones.
// An invalid descriptor reported by poll (POLLNVAL) is unwatched after its
// callback.
using WatchId = std::uint64_t;
WatchId watchFd(int fd, short pollEvents, std::function<void(short revents)> callback);
// Changes the events of a watch (e.g. adds POLLOUT while data waits).
bool setWatchEvents(WatchId id, short pollEvents);
bool unwatchFd(WatchId id);

// Modal loops run by Window::runModalLoop report to one observer: once when
// the loop starts and each time it goes idle. Headless tests answer dialogs
// from here. An empty function removes the observer.
enum class ModalEvent { Started, Idle };
using ModalObserver = std::function<void(Window& modalWindow, ModalEvent event)>;
void setModalObserver(ModalObserver observer);
// Innermost running modal window, or null.
Window* currentModalWindow();
// The windows of the running modal loops, outermost first (null for one destroyed meanwhile):
// the loop that starts next has the index of their count now.
std::vector<Window*> modalWindows();

// Called each time the loop is about to wait with nothing that can wake it (no timer,
// watched descriptor or display event): a program that no input can ever reach may end
// itself. Without one, a warning is printed once and the loop looks again every 50 ms.
// An empty function removes it.
void setNothingToWaitForHandler(std::function<void()> handler);

// Depth of nested loops currently running (0 outside any loop).
int loopDepth();

}  // namespace plat
