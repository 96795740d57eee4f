#pragma once
// Windows: top-level frames, borderless popups and dialogs, and child
// windows (controls) with control ids.
//
// Lifetime. A Window object is owned by whoever made it. create() makes the
// window itself (a handle, a place in the tree, on screen when visible);
// destroy() takes it down: children first, onDestroy, timers killed, focus
// and capture released, handle gone, so messages still queued for it are
// dropped. The object stays usable as an object and may be created again.
// After destruction onFinalDestroy runs - at once, or, when the window is
// inside one of its own handlers, after the outermost such handler returns -
// so a window may destroy (and in onFinalDestroy delete) itself from its own
// handler. A window destroyed before its create() has returned true never
// gets onFinalDestroy: create() returns false and the object stays its
// creator's. Deleting a Window object destroys the window first.
//
// Coordinates. rect() is in the parent's client coordinates (for top-level
// windows: screen coordinates). Windows have no borders here: the client
// area is the whole window, clientRect() = {0, 0, width, height}.
//
// Painting. Each top-level window owns a frame Surface of its size; painting
// draws the window and its visible children into that frame through a Dc
// whose origin is the window's top-left in the frame and whose clip is the
// invalid part of the window cut to its ancestors. Invalidating a window
// also invalidates its children under the area; repaints run when the
// event loop has no queued messages, or at once through updateNow().
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/cursor.h"
#include "platform/core/message.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

namespace plat {

class Window;

enum class WindowKind {
    Frame,   // top-level main window
    Popup,   // top-level borderless popup
    Dialog,  // top-level dialog
    Child,   // child window of a parent, with a control id
};

struct CreateParams {
    WindowKind kind = WindowKind::Child;
    // Child: the parent (required). Top-level: the owner, which it stays
    // above and which destroys it when destroyed (may be null).
    Window* parent = nullptr;
    Rect rect;                 // parent client or screen coordinates
    int controlId = 0;
    std::string text;
    bool visible = false;
    bool disabled = false;
    bool doubleClicks = false;  // deliver double clicks instead of a second down
    bool topmost = false;       // top-level: above windows that are not topmost
    bool noActivate = false;    // top-level: never takes focus when shown or clicked
    // Top-level: shown maximised, over the whole desktop and above its panels, where the
    // screen is the desktop's whole (a display whose screen is a window on a larger desktop
    // keeps that window as it is).
    bool maximized = false;
    Surface icon;               // top-level: the picture the desktop shows for it; empty: none
    // Top-level: placed in the middle of its owner (or of the work area) before onCreate
    // runs, so that a place the window chooses for itself while it is made holds.
    bool centred = false;
};

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Makes the window; runs onCreate, which may refuse (false). A shown
    // window is invalidated with erasing. False on failure, when it already
    // exists, or when it was destroyed while being made (see Lifetime).
    bool create(const CreateParams& params);
    void destroy();
    bool exists() const { return handle_ != 0; }
    WindowHandle handle() const { return handle_; }
    static Window* fromHandle(WindowHandle handle);

    WindowKind kind() const { return kind_; }
    bool isTopLevel() const { return kind_ != WindowKind::Child; }
    // The class name the program asks about (e.g. "Edit"); controls override.
    virtual const char* className() const;
    int controlId() const { return controlId_; }
    const std::string& text() const { return text_; }
    // The icon it was created with (top-level windows); empty when none.
    const Surface& icon() const { return icon_; }
    void setText(std::string text);  // invalidates

    // Tree. parent() is the parent of a child and the owner of a top-level.
    Window* parent() const;
    Window* topLevel();
    // Children bottom to top in z-order.
    std::vector<Window*> children() const;
    // The child (direct or deeper) with this control id, or null.
    Window* child(int controlId) const;
    bool isDescendantOf(const Window* ancestor) const;
    // Whether this window lies in the top-level window `top`, in a top-level window that `top`
    // owns (directly or through others), or in one that `top`'s own windows showed while its
    // modal loop ran (a view or a picture it opened), or one such a window owns. The windows
    // a modal loop lets the user reach.
    bool belongsTo(const Window& top) const;

    // Showing.
    void show(bool visible = true);
    void hide() { show(false); }
    bool isShownFlag() const { return visible_; }
    // Shown, not minimised, every ancestor shown too, and no owner minimised.
    bool isVisible() const;
    void minimize();
    void restore();
    bool isMinimized() const { return minimized_; }
    // Top-level: never takes the keyboard (CreateParams::noActivate).
    bool isNoActivate() const { return noActivate_; }
    // Top-level: made maximised (CreateParams::maximized).
    bool isMaximized() const { return maximized_; }

    void enable(bool enabled = true);
    bool isEnabled() const { return enabled_; }
    // Enabled and every ancestor enabled.
    bool acceptsInput() const;

    // Focus (keys go to the focus window). Returns the previous focus.
    Window* setFocus();
    bool hasFocus() const;
    // Mouse capture: mouse messages go to this window wherever the mouse is.
    void setCapture();
    void releaseCapture();
    bool hasCapture() const;

    // Z-order among siblings (top-level windows: on the screen).
    void bringToTop();
    void sendToBottom();

    // Geometry.
    Rect rect() const { return rect_; }
    Rect clientRect() const { return {0, 0, rect_.width(), rect_.height()}; }
    Rect screenRect() const;
    Point clientToScreen(Point p) const;
    Point screenToClient(Point p) const;
    void move(const Rect& r);  // in parent (top-level: screen) coordinates
    void moveTo(Point topLeft) { move(Rect::fromXywh(topLeft.x, topLeft.y, rect_.width(), rect_.height())); }
    void resize(Size s) { move(Rect::fromXywh(rect_.left, rect_.top, s.cx, s.cy)); }
    // Centres on the parent (top-level: the owner, else the work area).
    void centerOnParent();
    // Centres in the work area; a work area smaller than the window puts
    // that side at the work area's start.
    void centerInWorkArea();

    // Painting.
    void invalidate(bool erase = true);
    void invalidate(const Rect& clientArea, bool erase = true);
    void validate();
    // Repaints what is invalid in this window and its children now.
    void updateNow();
    Rect invalidRect() const { return invalid_; }
    // Background colour that the default onEraseBackground fills; none by default.
    void setBackgroundColor(std::optional<ColorRef> color);
    // Top-level windows: the frame painting draws into. Null for children.
    const Surface* frame() const;
    // A Dc onto this window's visible client area in the frame, for drawing
    // outside a paint; what it draws is shown at the next present.
    Dc clientDc();

    // Cursor slot; null = none (the arrow, or the parent's slot).
    void setCursor(CursorPtr cursor) { cursor_ = std::move(cursor); }
    const CursorPtr& cursor() const { return cursor_; }

    // Timers: per window and id. Setting an existing id restarts it with the
    // new period. With a callback the callback runs instead of onTimer.
    // Periods below 1 ms count as 1 ms. False when the window does not exist.
    bool setTimer(std::uintptr_t id, unsigned periodMs, std::function<void(std::uintptr_t id)> callback = {});
    // True when the timer existed.
    bool killTimer(std::uintptr_t id);
    bool hasTimer(std::uintptr_t id) const;

    // A nested loop that runs until endModalLoop, the window's destruction
    // (result -1 unless a code was set) or a quit (-1; the quit stays pending).
    int runModalLoop();
    void endModalLoop(int result);
    bool inModalLoop() const { return modalDepth_ > 0; }

    bool post(MsgId id, WParam w = 0, LParam l = 0) const;
    LResult send(MsgId id, WParam w = 0, LParam l = 0);

    // Dispatches a message to the handlers below. Controls override it to
    // see every message and call Window::windowProc for the rest.
    virtual LResult windowProc(const Message& m);
    // First look at a queued message for this window or its descendants,
    // from the target up to its top-level, after the application's hook.
    virtual bool preTranslateMessage(Message& m);

protected:
    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}
    virtual void onFinalDestroy() {}
    virtual void onClose() { destroy(); }
    virtual void onSize(Size) {}
    virtual void onMove(Point) {}
    virtual void onShow(bool) {}
    virtual void onEnable(bool) {}
    // Default: fills with the background colour when one is set; true = erased.
    virtual bool onEraseBackground(Dc& dc);
    virtual void onPaint(Dc&) {}
    virtual void onMouseMove(Point, unsigned /*mouseKeys*/) {}
    virtual void onLButtonDown(Point, unsigned) {}
    virtual void onLButtonUp(Point, unsigned) {}
    virtual void onLButtonDblClk(Point p, unsigned keys) { onLButtonDown(p, keys); }
    virtual void onRButtonDown(Point, unsigned) {}
    virtual void onRButtonUp(Point, unsigned) {}
    virtual void onRButtonDblClk(Point p, unsigned keys) { onRButtonDown(p, keys); }
    // delta in the classic unit: 120 per notch, positive away from the user.
    // Unhandled (false) wheel messages go to the parent.
    virtual bool onMouseWheel(int /*delta*/, Point /*screenPt*/, unsigned /*keys*/) { return false; }
    virtual void onCaptureLost() {}
    // Key handlers return true when they used the key.
    virtual bool onKeyDown(int /*key*/, bool /*repeat*/) { return false; }
    virtual bool onKeyUp(int /*key*/) { return false; }
    virtual bool onChar(char32_t /*ch*/) { return false; }
    virtual void onTimer(std::uintptr_t /*id*/) {}
    virtual void onSetFocus(WindowHandle /*previous*/) {}
    virtual void onKillFocus(WindowHandle /*next*/) {}
    // A child control's notification; true = handled. Unhandled ones go on
    // to nobody (the parent decides what to do with its children's news).
    virtual bool onCommand(int /*controlId*/, int /*notifyCode*/, WindowHandle /*sender*/) { return false; }
    // Messages with ids from kFirstAppMessage up, and any other id the
    // layer does not know.
    virtual LResult onAppMessage(MsgId, WParam, LParam) { return 0; }
    // True when mouse messages over this window go to what lies beneath it
    // (e.g. static labels).
    virtual bool isMouseTransparent() const { return false; }

    // Sends a Command notification to the parent (packCommand(controlId, code)).
    LResult notifyParent(int notifyCode);

private:
    friend struct WindowAccess;

    WindowHandle handle_ = 0;
    std::uint64_t serial_ = 0;  // live-object id, never reused
    WindowKind kind_ = WindowKind::Child;
    WindowHandle parent_ = 0;
    std::vector<WindowHandle> children_;  // bottom to top
    int controlId_ = 0;
    std::string text_;
    Rect rect_;
    bool visible_ = false;
    bool enabled_ = true;
    bool minimized_ = false;
    bool doubleClicks_ = false;
    bool topmost_ = false;
    bool noActivate_ = false;
    bool maximized_ = false;
    bool destroying_ = false;
    bool creating_ = false;  // inside create(): the object is still its creator's
    Rect invalid_;
    bool eraseRequested_ = false;
    std::optional<ColorRef> background_;
    CursorPtr cursor_;
    Surface frame_;  // top-level only
    Surface icon_;   // top-level only
    int dispatchDepth_ = 0;
    bool finalPending_ = false;
    int modalDepth_ = 0;
    // Top-level: the modal window whose loop showed this one from that window's own handlers.
    WindowHandle shownByModal_ = 0;
};

// Window queries.
Window* focusWindow();
Window* captureWindow();
// Top-level windows bottom to top.
std::vector<Window*> topLevelWindows();
// The deepest visible window at a screen point that takes mouse input there
// (ignoring mouse-transparent windows), or null.
Window* windowFromPoint(Point screen);

// Makes `window` a hidden 1 x 1 popup that never takes focus, for timers that belong to no
// window the player sees; true when it exists afterwards (made now or before).
bool ensureHiddenTimerWindow(Window& window);

// Screen metrics of the installed display: the screen the top-level windows are laid out
// on, and the desktop it shows on (what asks whether the desktop is large enough, or large
// enough for a main window with a title bar).
Size screenSize();
Rect workArea();
Size desktopSize();

}  // namespace plat
