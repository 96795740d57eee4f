#pragma once
// Acts on the test's SDL window as another X client would (a window manager),
// so that the event arrives over the X connection and nowhere else.
struct SDL_Window;

namespace plat::test {

// The size of the X server's screen (its root window), as another client sees it; 0 x 0
// without a server.
void rootWindowSize(int& width, int& height);
// The X window behind an SDL window, or 0.
unsigned long x11WindowOf(SDL_Window* window);
// Asks the X window to close (WM_DELETE_WINDOW) over a connection of its
// own; callable from any thread.
bool sendWindowManagerClose(unsigned long x11Window);

// Another program on the desktop: a small window of a connection of its own, which takes the
// keyboard focus as a program the player turns to does. The window goes with the object.
class OtherProgram {
public:
    OtherProgram();
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    // Shows the window and gives it the focus once it is viewable; false when that did not
    // happen within timeoutMs.
    bool takeFocus(int timeoutMs);

private:
    void* display_;
    unsigned long window_ = 0;
};

// Gives the keyboard focus to the X window and clicks its point at once, as a click that
// activates a window on a desktop does (the window learns both at the same time). Over a
// connection of its own.
bool focusAndClick(unsigned long x11Window, int x, int y);

// Hears, as a window manager would, what windows ask of the root window: made before the
// program acts, over a connection of its own (no window manager need run).
class RootRequests {
public:
    RootRequests();
    ~RootRequests();
    RootRequests(const RootRequests&) = delete;
    RootRequests& operator=(const RootRequests&) = delete;
    // Whether x11Window asked to go to the taskbar (WM_CHANGE_STATE, iconic) within timeoutMs.
    bool iconifyAsked(unsigned long x11Window, int timeoutMs);
    // Whether x11Window asked to go over the whole desktop (on) or to stop, within timeoutMs.
    bool fullScreenAsked(unsigned long x11Window, bool on, int timeoutMs);

private:
    bool asked(unsigned long x11Window, const char* kind, long first, long second, int timeoutMs);
    void* display_;
};

// Whether a window manager runs on the X server (it names itself on the root window).
bool windowManagerRuns();
// Asks the window manager about a window as a taskbar or the player's key does: a client
// message to the root window (kind, its first number, then the atom of `name` or none), over a
// connection of its own; callable from any thread.
bool askWindowManager(unsigned long x11Window, const char* kind, long first, const char* name = nullptr);

// A window manager that refuses the full screen: it takes the state away from a window at
// once, and answers each request for it by writing the window's state anew without it (as a
// window manager that keeps its own state does). Over a connection of its own.
class FullScreenRefuser {
public:
    explicit FullScreenRefuser(unsigned long x11Window);
    ~FullScreenRefuser();
    FullScreenRefuser(const FullScreenRefuser&) = delete;
    FullScreenRefuser& operator=(const FullScreenRefuser&) = delete;
    // Answers the requests that came; how many it answered so far.
    int answer();

private:
    void refuse();
    void* display_;
    unsigned long window_;
    int answered_ = 0;
};

// Makes a request on the SDL window's own X connection that the server refuses (a focus
// on a window that is not viewable), as a window manager's timing can make the program do.
bool refusedRequestOn(SDL_Window* window);

}  // namespace plat::test
