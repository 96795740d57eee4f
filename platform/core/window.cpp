/*
 * Keeps windows as objects registered in one shared core state, which also holds the bottom-to-top
 * list of top-level windows, the focus, the capture and the timers. Show, move, enable and focus
 * changes are stored first and then reported by messages, which windowProc() turns into handler
 * calls. A handler may destroy the window or delete the object, so handles and serials serve to
 * find out what survived a send. Invalid areas collect in each window and are painted, parents
 * before children, into the frame surface of the top-level window.
 */
#include "platform/core/window.h"

#include <algorithm>
#include <functional>

#include "platform/core/app.h"
#include "platform/core/core_state.h"
#include "platform/core/event_loop.h"

namespace plat {

namespace {


void restackTopLevels() { WindowAccess::restack(); }

}  // namespace

// Ends one handler call. The object is found by serial because its handle is already 0 after
// destroy(). With two calls nested, the inner leave() takes dispatchDepth_ from 2 to 1 and stops
// there; the outer one reaches 0 and runs the onFinalDestroy() that destroy() put off.
void WindowAccess::leave(std::uint64_t serial) {
    CoreState& c = core();
    auto it = c.objects.find(serial);
    if (it == c.objects.end()) return;  // deleted inside the handler
    Window& w = *it->second;
    if (--w.dispatchDepth_ == 0 && w.finalPending_ && !w.creating_) {
        w.finalPending_ = false;
        w.onFinalDestroy();  // may delete the object: nothing after this
    }
}

LResult WindowAccess::dispatch(WindowHandle h, const Message& m) {
    Window* w = lookupWindow(h);
    if (!w) return 0;
    // The result is kept in this function and not in the window, so it can still be returned when
    // the handler has deleted the object.
    LResult r = 0;
    call(*w, [&] { r = w->windowProc(m); });
    return r;
}

Window::Window() {
    CoreState& c = core();
    // The serial names the object from construction to destruction, while a handle lasts only from
    // create() to destroy(). An object that is created again gets a new handle but keeps its
    // serial.
    serial_ = c.nextSerial++;
    c.objects[serial_] = this;
}

Window::~Window() {
    // A derived class's part is already gone here, so virtual calls made during this destroy() run
    // this class's versions. The serial is erased afterwards, which tells a leave() still to come
    // that there is no object left.
    destroy();
    core().objects.erase(serial_);
}

Window* Window::fromHandle(WindowHandle handle) { return lookupWindow(handle); }

const char* Window::className() const {
    switch (kind_) {
        case WindowKind::Frame: return "Frame";
        case WindowKind::Popup: return "Popup";
        case WindowKind::Dialog: return "Dialog";
        case WindowKind::Child: break;
    }
    return "Child";
}

namespace {
// An area 800 wide starting at 0 puts a window 300 wide at x = 250. In an area only 200 wide the
// sum would give -50, so the window starts at the area's left edge instead and its top-left corner
// stays inside.
Point centreIn(const Rect& area, Size s) {
    Point p{area.left + (area.width() - s.cx) / 2, area.top + (area.height() - s.cy) / 2};
    if (area.width() < s.cx) p.x = area.left;
    if (area.height() < s.cy) p.y = area.top;
    return p;
}
}  // namespace

// Fails for a window that already exists and for a child without a living parent. The fields are
// all set afresh, because the same object may have been created and destroyed before.
bool Window::create(const CreateParams& p) {
    if (handle_ != 0) return false;
    if (p.kind == WindowKind::Child && (!p.parent || !p.parent->exists())) return false;
    CoreState& c = core();
    kind_ = p.kind;
    controlId_ = p.controlId;
    text_ = p.text;
    rect_ = p.rect;
    // A reversed rectangle becomes an empty one at its left or top edge: left 50, right 20 turns
    // into right 50, so no negative size reaches the frame surface.
    if (rect_.right < rect_.left) rect_.right = rect_.left;
    if (rect_.bottom < rect_.top) rect_.bottom = rect_.top;
    if (p.centred && p.kind != WindowKind::Child) {
        const Window* owner = p.parent && p.parent->exists() ? p.parent : nullptr;
        const Point at = centreIn(owner ? owner->screenRect() : workArea(), rect_.size());
        rect_ = Rect::fromXywh(at.x, at.y, rect_.width(), rect_.height());
    }
    // The window starts hidden even when p.visible is set; show(true) at the end does the showing,
    // after the Create handler has had its chance to build the contents or refuse.
    visible_ = false;
    enabled_ = !p.disabled;
    minimized_ = false;
    doubleClicks_ = p.doubleClicks;
    topmost_ = p.topmost;
    noActivate_ = p.noActivate;
    maximized_ = p.maximized && p.kind != WindowKind::Child;
    invalid_ = {};
    eraseRequested_ = false;
    // For a child this is the parent, for a top-level window its owner. An owner that no longer
    // exists is stored as 0, the same as none.
    parent_ = p.parent && p.parent->exists() ? p.parent->handle() : 0;
    children_.clear();
    handle_ = c.nextHandle++;
    c.windows[handle_] = this;
    c.emptyPumps = 0;
    icon_ = {};
    shownByModal_ = 0;
    if (isTopLevel()) {
        icon_ = p.icon;
        // Only top-level windows have a surface of their own; children draw into the one of their
        // top-level window.
        frame_ = Surface(rect_.width(), rect_.height());
        c.topLevels.push_back(handle_);
        restackTopLevels();
    } else {
        lookupWindow(parent_)->children_.push_back(handle_);
    }
    // Both are copied because the Create handler may delete the object, after which no member can
    // be read. The serial is checked first, and only then is it possible to touch creating_ again.
    const WindowHandle h = handle_;
    const std::uint64_t serial = serial_;
    // Until create() has returned true the object is its creator's: a window destroyed while
    // it is being made (a handler that pumped messages and saw a click close it, or one that
    // refused) is not final-destroyed, so a self-deleting window is freed once, by whoever
    // made it, when it is told false.
    creating_ = true;
    const LResult r = sendMessage(h, msg::Create);
    if (!c.objects.count(serial)) return false;  // deleted outright while being made
    // onCreate() returning false arrives here as -1. As creating_ is still true, destroy() only
    // sets finalPending_, and the code below drops that flag instead of running onFinalDestroy().
    if (r == -1 && lookupWindow(h)) destroy();
    creating_ = false;
    if (!lookupWindow(h)) {
        finalPending_ = false;
        return false;
    }
    if (p.visible) show(true);
    return true;
}

// Takes the window apart while its handle still works, so handlers can look it up until the tables
// are cleared near the end. A second call from one of those handlers finds destroying_ set and
// returns.
void Window::destroy() {
    if (handle_ == 0 || destroying_) return;
    CoreState& c = core();
    destroying_ = true;
    const WindowHandle h = handle_;
    // The focus leaves first, so the window still hears it go.
    if (Window* f = focusWindow(); f && (f == this || f->isDescendantOf(this))) {
        // A child hands the focus to its top-level window, a top-level window to its owner. If
        // that one is hidden or being destroyed too, the focus is cleared, and focusFallback()
        // looks for another window once this one has left the tables.
        Window* next = isTopLevel() ? parent() : topLevel();
        if (next && next->isVisible() && !next->destroying_) {
            next->topLevel()->setFocus();
        } else {
            c.focus = 0;
            sendMessage(f->handle(), msg::KillFocus, 0);
        }
    }
    // Asked before anything is removed, since isVisible() needs the handle and the chain of
    // parents.
    if (visible_ && isVisible()) {
        if (isTopLevel()) c.needsPresent = true;
        else if (Window* p = parent()) p->invalidate(rect_, true);
    }
    // Children, owned windows and timers are still registered during this message, so the handler
    // can reach them.
    sendMessage(h, msg::Destroy);
    // The program ends with its main window.
    if (App* app = App::instance(); app && app->mainWindow() == this) postQuitMessage(0);
    // Children, then the top-level windows this one owns.
    for (WindowHandle ch : std::vector<WindowHandle>(children_)) {
        // The loop runs over a copy because each child removes itself from children_ while it is
        // destroyed. A child that an earlier handler has already destroyed is no longer found and
        // is passed over.
        if (Window* w = lookupWindow(ch)) w->destroy();
    }
    if (isTopLevel()) {
        for (WindowHandle th : std::vector<WindowHandle>(c.topLevels)) {
            Window* w = lookupWindow(th);
            if (w && w != this && w->parent_ == h) w->destroy();
        }
    }
    auto& timers = c.timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const TimerEntry& t) { return t.window == h; }),
                 timers.end());
    if (c.capture == h) c.capture = 0;
    const bool hadFocus = c.focus == h;  // took it back from a handler
    if (hadFocus) c.focus = 0;
    if (Window* p = lookupWindow(parent_); p && !isTopLevel()) {
        auto& v = p->children_;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
    }
    c.topLevels.erase(std::remove(c.topLevels.begin(), c.topLevels.end(), h), c.topLevels.end());
    c.windows.erase(h);
    handle_ = 0;
    frame_ = Surface();
    children_.clear();
    visible_ = false;
    destroying_ = false;
    // Comes after the handle has left topLevels, so the fallback cannot pick the window that is
    // going away.
    if (hadFocus || core().focus == 0) WindowAccess::focusFallback();
    parent_ = 0;
    // Code further up the stack may still be using the object: a handler of this window, or
    // create(). In the first case leave() runs the final step later, in the second create()
    // decides.
    if (dispatchDepth_ > 0 || creating_) {
        finalPending_ = true;
    } else {
        onFinalDestroy();  // may delete the object: nothing after this
    }
}

void Window::setText(std::string text) {
    text_ = std::move(text);
    invalidate(true);
}

// For a top-level window this returns the owner, so a walk that must stay inside one frame has to
// stop at isTopLevel().
Window* Window::parent() const { return lookupWindow(parent_); }

Window* Window::topLevel() {
    Window* w = this;
    while (w && !w->isTopLevel()) w = w->parent();
    return w;
}

std::vector<Window*> Window::children() const {
    std::vector<Window*> out;
    for (WindowHandle h : children_) {
        if (Window* w = lookupWindow(h)) out.push_back(w);
    }
    return out;
}

// Direct children are searched before deeper ones, so with a repeated id the nearer window wins.
// Within one level the first in stacking order is returned, the lowest one.
Window* Window::child(int controlId) const {
    for (WindowHandle h : children_) {
        Window* w = lookupWindow(h);
        if (!w) continue;
        if (w->controlId_ == controlId) return w;
    }
    for (WindowHandle h : children_) {
        Window* w = lookupWindow(h);
        if (!w) continue;
        if (Window* d = w->child(controlId)) return d;
    }
    return nullptr;
}

// The walk ends at the top-level window, so an owned dialog is no descendant of its owner, and a
// window is not its own descendant.
bool Window::isDescendantOf(const Window* ancestor) const {
    if (!ancestor || !exists()) return false;
    for (const Window* w = this; w && !w->isTopLevel();) {
        w = w->parent();
        if (w == ancestor) return true;
    }
    return false;
}

// Unlike isDescendantOf(), this goes on through owners and counts the window itself. A button in a
// popup owned by a dialog belongs to the dialog: button, popup, dialog. A top-level window on the
// way that was shown by that dialog's modal loop counts as well.
bool Window::belongsTo(const Window& top) const {
    if (!exists() || !top.exists()) return false;
    for (const Window* w = this; w; w = w->parent())
        if (w == &top || (w->isTopLevel() && w->shownByModal_ == top.handle_)) return true;
    return false;
}

void Window::show(bool visible) {
    if (!exists()) return;
    CoreState& c = core();
    // Showing a window that is already shown sends no message and repaints nothing, but still
    // brings it forward and gives it the focus.
    if (visible == visible_) {
        if (visible && isTopLevel() && !noActivate_ && enabled_) WindowAccess::activate(*this);
        return;
    }
    visible_ = visible;
    // Shown while a modal loop runs, by that loop's own windows (a click there, their timer),
    // it is theirs to show over the modal window and takes input with it; shown by anything
    // else (a connection, another window's timer), it waits under the modal window.
    if (isTopLevel() && visible) {
        const Window* modal = currentModalWindow();
        const Window* origin = lookupWindow(c.workOf);
        // Must be set before bringToTop(), because restack() reads it through belongsTo() when it
        // decides which windows go above the rest.
        shownByModal_ = modal && origin && origin->belongsTo(*modal) ? modal->handle_ : 0;
        // Over the modal window at once, also when it takes no keyboard and so is never
        // activated (a picture that waits on a connection).
        if (shownByModal_) bringToTop();
    }
    sendMessage(handle_, msg::Show, visible ? 1 : 0);
    if (!exists()) return;
    if (isTopLevel()) {
        c.needsPresent = true;
        if (visible) {
            invalidate(true);
            if (!noActivate_) {
                // Owned by a minimised window, it would show only with its owner: a question
                // raised while the program is on the taskbar brings it back, to be answered.
                for (Window* owner = parent(); owner; owner = owner->parent())
                    if (owner->minimized_) owner->restore();
                if (!exists()) return;
                if (Display* d = display()) d->windowShown(*this);
                if (enabled_) WindowAccess::activate(*this);
            }
        }
    } else if (Window* p = parent()) {
        // A window that appears paints itself; one that disappears leaves its area to the parent,
        // which repaints it along with the siblings there.
        if (visible) invalidate(true);
        else p->invalidate(rect_, true);
    }
    if (!visible) {
        // A hidden window keeps neither keyboard nor mouse. A child passes the focus to its
        // visible top-level window; a hidden top-level window clears it first, as focusFallback()
        // does nothing while a focus is set.
        Window* f = lookupWindow(c.focus);
        if (f && (f == this || f->isDescendantOf(this))) {
            if (!isTopLevel()) {
                if (Window* t = topLevel(); t && t->isVisible()) t->setFocus();
                else WindowAccess::focusFallback();
            } else {
                c.focus = 0;
                f->send(msg::KillFocus, 0);
                WindowAccess::focusFallback();
            }
        }
        if (Window* cap = lookupWindow(c.capture); cap && (cap == this || cap->isDescendantOf(this))) {
            cap->releaseCapture();
        }
    }
}

// The window and its parents up to the top-level window must all be shown. Of the owners only the
// minimised state counts: a hidden owner does not hide the windows it owns.
bool Window::isVisible() const {
    if (!exists()) return false;
    const Window* w = this;
    for (; !w->isTopLevel(); w = w->parent()) {
        if (!w->visible_) return false;
    }
    if (!w->visible_ || w->minimized_) return false;
    // The windows a window owns go to the taskbar with it and come back with it.
    for (const Window* owner = w->parent(); owner; owner = owner->parent()) {
        if (owner->minimized_) return false;
    }
    return true;
}

void Window::minimize() {
    if (!exists() || !isTopLevel() || minimized_) return;
    // Set before the focus is moved, since focusFallback() skips windows that are not visible,
    // which now includes this one and those it owns. visible_ stays as it was for restore().
    minimized_ = true;
    core().needsPresent = true;
    Window* f = focusWindow();
    if (f && (f == this || f->isDescendantOf(this))) {
        core().focus = 0;
        f->send(msg::KillFocus, 0);
        WindowAccess::focusFallback();
    }
    if (Display* d = display()) d->minimizedChanged(*this);
}

void Window::restore() {
    if (!exists() || !isTopLevel() || !minimized_) return;
    minimized_ = false;
    invalidate(true);
    core().needsPresent = true;
    if (visible_ && !noActivate_) WindowAccess::activate(*this);
    if (Display* d = display()) d->minimizedChanged(*this);
}

// Changes only this window's own flag. Its children keep theirs and are blocked through
// acceptsInput(), so enabling the window again brings back each child's earlier state.
void Window::enable(bool enabled) {
    if (!exists() || enabled == enabled_) return;
    enabled_ = enabled;
    sendMessage(handle_, msg::Enable, enabled ? 1 : 0);
    if (!exists()) return;
    if (!enabled) {
        if (Window* cap = captureWindow(); cap && (cap == this || cap->isDescendantOf(this))) cap->releaseCapture();
        // A disabled window cannot keep the focus.
        if (Window* f = focusWindow(); f && (f == this || f->isDescendantOf(this))) {
            core().focus = 0;
            sendMessage(f->handle(), msg::KillFocus, 0);
        }
    }
    invalidate(true);
}

// Asks the window and its parents but stops at the top-level window. A dialog therefore takes
// input while its owner is disabled.
bool Window::acceptsInput() const {
    if (!exists()) return false;
    for (const Window* w = this; w; w = w->isTopLevel() ? nullptr : w->parent()) {
        if (!w->enabled_) return false;
    }
    return true;
}

Window* Window::setFocus() {
    CoreState& c = core();
    Window* old = lookupWindow(c.focus);
    if (!exists() || old == this) return old;
    const WindowHandle h = handle_;
    const WindowHandle oldH = old ? old->handle() : 0;
    // The new focus is stored before the old window hears of it, so its handler can move the focus
    // on. If window 5 loses the focus to 7 and its handler gives it to 9, c.focus is 9 and window
    // 7 gets no SetFocus.
    c.focus = h;
    if (old) sendMessage(oldH, msg::KillFocus, static_cast<WParam>(h));
    if (c.focus == h) sendMessage(h, msg::SetFocus, static_cast<WParam>(oldH));
    // Looked up again by handle, because the previous window may have been destroyed by one of the
    // two messages; the caller then gets null.
    return lookupWindow(oldH);
}

bool Window::hasFocus() const { return exists() && core().focus == handle_; }

void Window::setCapture() {
    CoreState& c = core();
    if (!exists() || c.capture == handle_) return;
    const WindowHandle old = c.capture;
    // Stored before the message, so the old holder already sees hasCapture() as false. The message
    // carries the new holder's handle, or 0 when the capture was simply released.
    c.capture = handle_;
    if (old) sendMessage(old, msg::CaptureChanged, 0, static_cast<LParam>(handle_));
}

void Window::releaseCapture() {
    CoreState& c = core();
    if (!exists() || c.capture != handle_) return;
    c.capture = 0;
    sendMessage(handle_, msg::CaptureChanged, 0, 0);
}

bool Window::hasCapture() const { return exists() && core().capture == handle_; }

// The last entry of a list is the topmost, for top-level windows and children alike.
// restackTopLevels() may still put another window above this one, such as a topmost window or one
// it owns. The focus is not touched; activate() does that.
void Window::bringToTop() {
    if (!exists()) return;
    CoreState& c = core();
    if (isTopLevel()) {
        auto& v = c.topLevels;
        v.erase(std::remove(v.begin(), v.end(), handle_), v.end());
        v.push_back(handle_);
        restackTopLevels();
        c.needsPresent = true;  // the frame is intact: only the composition changes
    } else if (Window* p = parent()) {
        auto& v = p->children_;
        v.erase(std::remove(v.begin(), v.end(), handle_), v.end());
        v.push_back(handle_);
        invalidate(true);
    }
}

void Window::sendToBottom() {
    if (!exists()) return;
    CoreState& c = core();
    if (isTopLevel()) {
        auto& v = c.topLevels;
        v.erase(std::remove(v.begin(), v.end(), handle_), v.end());
        v.insert(v.begin(), handle_);
        restackTopLevels();
        c.needsPresent = true;
    } else if (Window* p = parent()) {
        auto& v = p->children_;
        v.erase(std::remove(v.begin(), v.end(), handle_), v.end());
        v.insert(v.begin(), handle_);
        // The parent repaints the area, and its invalidate() passes the damage to the siblings
        // there, which now lie over this window.
        p->invalidate(rect_, true);
    }
}

Rect Window::screenRect() const {
    Point o = clientToScreen({0, 0});
    return Rect::fromXywh(o.x, o.y, rect_.width(), rect_.height());
}

Point Window::clientToScreen(Point p) const {
    // Each rectangle is relative to the parent's client area, and that of a top-level window is
    // already on the screen, so owners add nothing. A child at (10, 20) in a frame at (100, 50)
    // has its origin at (110, 70).
    for (const Window* w = this; w; w = w->isTopLevel() ? nullptr : w->parent()) p = p + w->rect_.topLeft();
    return p;
}

Point Window::screenToClient(Point p) const {
    Point o = clientToScreen({0, 0});
    return p - o;
}

// A rectangle equal to the present one sends no messages and repaints nothing.
void Window::move(const Rect& r0) {
    if (!exists()) return;
    Rect r = r0;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    if (r == rect_) return;
    const Rect old = rect_;
    const bool resized = old.size() != r.size();
    const bool moved = old.topLeft() != r.topLeft();
    if (!isTopLevel() && visible_) {
        if (Window* p = parent()) p->invalidate(old, true);
    }
    rect_ = r;
    if (isTopLevel()) {
        // A new size means a new surface without the old picture, so everything is repainted
        // below. A top-level window that only moves keeps its frame and just needs presenting
        // again.
        if (resized) frame_ = Surface(r.width(), r.height());
        core().needsPresent = true;
    }
    if (resized || !isTopLevel()) invalidate(true);
    // The Move handler may destroy the window, so the handle is copied and Size is sent only if it
    // still names a window.
    const WindowHandle h = handle_;
    if (moved) sendMessage(h, msg::Move, 0, packPoint(r.topLeft()));
    if (resized && lookupWindow(h)) sendMessage(h, msg::Size, 0, packPoint({r.width(), r.height()}));
}

void Window::centerOnParent() {
    if (!exists()) return;
    Window* p = parent();
    if (!p) {
        centerInWorkArea();
        return;
    }
    if (isTopLevel()) {
        moveTo(centreIn(p->screenRect(), rect_.size()));
    } else {
        moveTo(centreIn(p->clientRect(), rect_.size()));
    }
}

void Window::centerInWorkArea() {
    if (!exists()) return;
    Point p = centreIn(workArea(), rect_.size());
    if (!isTopLevel()) {
        // The work area is in screen coordinates, while a child's position counts from its
        // parent's client area.
        if (Window* par = parent()) p = par->screenToClient(p);
    }
    moveTo(p);
}

void Window::invalidate(bool erase) { invalidate(clientRect(), erase); }

void Window::invalidate(const Rect& area, bool erase) {
    if (!exists()) return;
    // The area is in client coordinates and is cut to the window; what lies outside is dropped.
    // invalid_ is a single rectangle, so two small areas in opposite corners mark everything
    // between them as well.
    Rect a = area.intersect(clientRect());
    if (a.empty()) return;
    invalid_ = invalid_.unite(a);
    eraseRequested_ = eraseRequested_ || erase;
    // Children under the area are painted over by this window: they repaint too.
    for (WindowHandle h : children_) {
        Window* ch = lookupWindow(h);
        if (!ch || !ch->visible_) continue;
        Rect sub = a.intersect(ch->rect_);
        // The area is shifted into the child's own coordinates: with 0 to 50 invalid and a child
        // starting at 30, the shared part 30 to 50 becomes 0 to 20 in the child.
        if (!sub.empty()) ch->invalidate(sub.offset(-ch->rect_.left, -ch->rect_.top), erase);
    }
}

// Clears this window's own mark only; its children stay invalid and will still be painted.
void Window::validate() {
    invalid_ = {};
    eraseRequested_ = false;
}

Rect WindowAccess::frameArea(const Window& w, Point* origin) {
    // The window's rectangle in its top-level frame, cut to its ancestors.
    if (w.isTopLevel()) {
        *origin = {0, 0};
        return w.clientRect();
    }
    const Window* p = w.parent();
    if (!p) {
        *origin = {0, 0};
        return {};
    }
    Point po;
    Rect pvis = frameArea(*p, &po);
    *origin = po + w.rect_.topLeft();
    // The origin may lie outside the visible part, so it is returned separately. A child 50 wide
    // at x = 80 in a frame 100 wide has origin 80 and a visible area from 80 to 100.
    return pvis.intersect(Rect::fromXywh(origin->x, origin->y, w.rect_.width(), w.rect_.height()));
}

// Rebuilds the list so that owned windows lie directly above their owner. With D owned by A and
// the list D, B, A after A was brought up, the windows without an owner are B and A, and the
// result is B, A, D.
void WindowAccess::restack() {
    CoreState& c = core();
    const std::vector<WindowHandle> old = c.topLevels;
    std::vector<WindowHandle> out;
    // An owner that is not in the list counts as none; otherwise the windows it owned would never
    // be emitted and would drop out of the list.
    auto ownerOf = [&](WindowHandle h) -> WindowHandle {
        Window* w = lookupWindow(h);
        if (!w) return 0;
        WindowHandle o = w->parent_;
        return std::find(old.begin(), old.end(), o) != old.end() ? o : 0;
    };
    // Each window followed by the windows it owns, in their present order.
    std::function<void(WindowHandle)> emit = [&](WindowHandle h) {
        out.push_back(h);
        for (WindowHandle o : old) {
            if (o != h && ownerOf(o) == h) emit(o);
        }
    };
    // The first pass emits the ordinary windows, the second the topmost ones, which end up above
    // them. Owned windows go with their owner whatever their own topmost_ says.
    for (int pass = 0; pass < 2; ++pass) {
        for (WindowHandle h : old) {
            Window* w = lookupWindow(h);
            if (!w || ownerOf(h) != 0) continue;
            if (w->topmost_ == (pass == 1)) emit(h);
        }
    }
    // The window whose modal loop runs stays above every other window of the program, with
    // the windows it owns: a window shown or clicked meanwhile never hides what the loop
    // waits for.
    if (const Window* modal = currentModalWindow()) {
        // The windows outside the modal group move to the front of the list, that is, to the
        // bottom, and both groups keep their order: M, X, D with D owned by the modal M becomes X,
        // M, D.
        std::stable_partition(out.begin(), out.end(), [&](WindowHandle h) {
            const Window* w = lookupWindow(h);
            return !(w && w->belongsTo(*modal));
        });
    }
    c.topLevels = out;
}

// origin is the window's corner in the frame and clip the part its ancestors leave visible. A
// window with nothing invalid is not painted itself, but its children are still visited.
void WindowAccess::paintTree(Window& w, Point origin, Rect clip, Surface& frame) {
    if (!w.visible_) return;
    const WindowHandle h = w.handle_;
    const Rect wr = Rect::fromXywh(origin.x, origin.y, w.rect_.width(), w.rect_.height());
    const Rect vis = clip.intersect(wr);
    if (!w.invalid_.empty()) {
        const Rect inv = w.invalid_.offset(wr.left, wr.top).intersect(vis);
        const bool erase = w.eraseRequested_;
        // Cleared before the handlers run, so that an invalidate() made while painting is kept for
        // the next round and not wiped out afterwards.
        w.invalid_ = {};
        w.eraseRequested_ = false;
        if (!inv.empty()) {
            core().needsPresent = true;
            if (erase) {
                Dc dc(frame, wr.topLeft(), inv);
                call(w, [&] { w.onEraseBackground(dc); });
                // The handler may have destroyed the window, so the handle is checked before w is
                // read again.
                if (!lookupWindow(h)) return;
            }
            Dc dc(frame, wr.topLeft(), inv);
            call(w, [&] { w.onPaint(dc); });
            if (!lookupWindow(h)) return;
            // The children under what was painted now are covered, whatever painted them
            // before: one that was drawn on its own since it was invalidated repaints too.
            for (WindowHandle ch : w.children_) {
                Window* c = lookupWindow(ch);
                if (!c || !c->visible_) continue;
                const Rect cr = c->rect_.offset(wr.left, wr.top);
                const Rect sub = inv.intersect(cr);
                if (!sub.empty()) c->invalidate(sub.offset(-cr.left, -cr.top), erase);
            }
        }
    }
    // Later children are painted over earlier ones. The list is copied because paint handlers can
    // change it, and once the window itself is gone the remaining children are passed over without
    // reading w.
    for (WindowHandle ch : std::vector<WindowHandle>(w.children_)) {
        Window* c = lookupWindow(ch);
        if (!c || !lookupWindow(h)) continue;
        paintTree(*c, wr.topLeft() + c->rect_.topLeft(), vis, frame);
    }
}

namespace {
// A hidden window is skipped with everything inside it, just as paintTree() does; a mark left
// there waits until the window is shown.
bool anyInvalid(const Window& w) {
    if (!w.isShownFlag()) return false;
    if (!w.invalidRect().empty()) return true;
    for (Window* c : w.children()) {
        if (anyInvalid(*c)) return true;
    }
    return false;
}
}  // namespace

void WindowAccess::paintAll() {
    // A copy again, since a paint handler may create, destroy or restack top-level windows.
    for (WindowHandle h : std::vector<WindowHandle>(core().topLevels)) {
        Window* w = lookupWindow(h);
        if (!w || !w->isVisible() || !anyInvalid(*w)) continue;
        paintTree(*w, {0, 0}, w->frame_.bounds(), w->frame_);
    }
}

// Paints this window and its children at once and presents the result, leaving invalid parts of
// the parent for later. No member is read after paintTree(), as a handler may have destroyed the
// window.
void Window::updateNow() {
    if (!exists() || !isVisible()) return;
    Window* top = topLevel();
    if (!top) return;
    Point origin;
    const Rect vis = WindowAccess::frameArea(*this, &origin);
    WindowAccess::paintTree(*this, origin, vis, WindowAccess::frameOf(*top));
    presentIfNeeded();
}

void Window::setBackgroundColor(std::optional<ColorRef> color) {
    background_ = color;
    invalidate(true);
}

const Surface* Window::frame() const { return exists() && isTopLevel() ? &frame_ : nullptr; }

// For drawing outside a paint handler, cut to what the ancestors leave visible. Nothing is marked
// invalid, so the next paint of the area draws over it. Without a window the result is a context
// with an empty area.
Dc Window::clientDc() {
    static Surface empty;
    Window* top = exists() ? topLevel() : nullptr;
    if (!top) return Dc(empty, {0, 0}, Rect{});
    Point origin;
    Rect vis = WindowAccess::frameArea(*this, &origin);
    // Set before the caller has drawn anything, because the drawing itself happens later through
    // the returned context.
    core().needsPresent = true;
    return Dc(WindowAccess::frameOf(*top), origin, vis);
}

bool Window::onEraseBackground(Dc& dc) {
    if (!background_) return false;
    dc.fillRect(clientRect(), *background_);
    return true;
}

LResult Window::notifyParent(int notifyCode) {
    Window* p = parent();
    // The parent of a top-level window is its owner, which is not notified. For a child with id
    // 12, code 3 is sent as wParam 0x3000C.
    if (!p || isTopLevel()) return 0;
    return sendMessage(p, msg::Command, packCommand(controlId_, notifyCode), static_cast<LParam>(handle_));
}

bool Window::post(MsgId id, WParam w, LParam l) const { return postMessage(this, id, w, l); }
LResult Window::send(MsgId id, WParam w, LParam l) { return sendMessage(this, id, w, l); }

bool Window::preTranslateMessage(Message&) { return false; }

// Key, character, wheel and command handlers answer 1 for handled and 0 for not; Create answers 0
// or -1, and -1 makes create() fail.
LResult Window::windowProc(const Message& m) {
    const unsigned keys = static_cast<unsigned>(m.wParam & 0xFFFF);
    switch (m.id) {
        case msg::Create: return onCreate() ? 0 : -1;
        case msg::Destroy: onDestroy(); return 0;
        case msg::Close: {
            // Known while it is handled: a close asked for again meanwhile is the same one.
            CoreState& c = core();
            // Taken before onClose(), which may delete the object; afterwards only the handle and
            // the core state are used to remove the entry.
            const WindowHandle h = handle_;
            c.closing.push_back(h);
            onClose();  // may delete the object
            if (auto it = std::find(c.closing.begin(), c.closing.end(), h); it != c.closing.end()) c.closing.erase(it);
            return 0;
        }
        case msg::Move: onMove(unpackPoint(m.lParam)); return 0;
        case msg::Size: {
            const Point s = unpackPoint(m.lParam);
            onSize({s.x, s.y});
            return 0;
        }
        case msg::Show: onShow(m.wParam != 0); return 0;
        case msg::Enable: onEnable(m.wParam != 0); return 0;
        case msg::SetFocus: onSetFocus(static_cast<WindowHandle>(m.wParam)); return 0;
        case msg::KillFocus: onKillFocus(static_cast<WindowHandle>(m.wParam)); return 0;
        case msg::CaptureChanged: onCaptureLost(); return 0;
        case msg::KeyDown: return onKeyDown(static_cast<int>(m.wParam), m.lParam != 0) ? 1 : 0;
        case msg::KeyUp: return onKeyUp(static_cast<int>(m.wParam)) ? 1 : 0;
        case msg::Char: return onChar(static_cast<char32_t>(m.wParam)) ? 1 : 0;
        case msg::Timer: onTimer(static_cast<std::uintptr_t>(m.wParam)); return 0;
        case msg::MouseMove: onMouseMove(unpackPoint(m.lParam), keys); return 0;
        case msg::LButtonDown: onLButtonDown(unpackPoint(m.lParam), keys); return 0;
        case msg::LButtonUp: onLButtonUp(unpackPoint(m.lParam), keys); return 0;
        case msg::LButtonDblClk: onLButtonDblClk(unpackPoint(m.lParam), keys); return 0;
        case msg::RButtonDown: onRButtonDown(unpackPoint(m.lParam), keys); return 0;
        case msg::RButtonUp: onRButtonUp(unpackPoint(m.lParam), keys); return 0;
        case msg::RButtonDblClk: onRButtonDblClk(unpackPoint(m.lParam), keys); return 0;
        case msg::MouseWheel: {
            // The upper half is read as signed: 0xFF88 becomes -120.
            const int delta = static_cast<std::int16_t>(static_cast<std::uint16_t>((m.wParam >> 16) & 0xFFFF));
            if (onMouseWheel(delta, unpackPoint(m.lParam), keys)) return 1;
            // An unhandled wheel message climbs from parent to parent up to the top-level window,
            // but not to its owner. The point is in screen coordinates, so it is passed on
            // unchanged.
            if (!isTopLevel()) {
                if (Window* p = parent()) return sendMessage(p->handle(), m.id, m.wParam, m.lParam);
            }
            return 0;
        }
        case msg::Command: {
            // Both halves are read as unsigned, so an id of -1 arrives here as 65535.
            const int id = static_cast<int>(m.wParam & 0xFFFF);
            const int code = static_cast<int>((m.wParam >> 16) & 0xFFFF);
            return onCommand(id, code, static_cast<WindowHandle>(m.lParam)) ? 1 : 0;
        }
        default: break;
    }
    // Ids without a case above end up here, including layer messages such as msg::SysCommand.
    return onAppMessage(m.id, m.wParam, m.lParam);
}

Window* focusWindow() { return lookupWindow(core().focus); }
Window* captureWindow() { return lookupWindow(core().capture); }

std::vector<Window*> topLevelWindows() {
    std::vector<Window*> out;
    for (WindowHandle h : core().topLevels) {
        if (Window* w = lookupWindow(h)) out.push_back(w);
    }
    return out;
}

namespace {
// Children are tried from the topmost down. Hidden and mouse-transparent ones are passed over, so
// the window beneath them is hit, while a disabled one is still returned. Point (120, 80) over a
// child at (100, 50) goes on as (20, 30).
Window* deepestAt(Window& w, Point local) {
    auto kids = w.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Window* c = *it;
        if (!c->isShownFlag() || !c->rect().contains(local)) continue;
        if (WindowAccess::mouseTransparent(*c)) continue;
        return deepestAt(*c, local - c->rect().topLeft());
    }
    return &w;
}
}  // namespace

Window* windowFromPoint(Point screen) {
    auto tops = topLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* t = *it;
        if (!t->isVisible() || !t->rect().contains(screen)) continue;
        return deepestAt(*t, screen - t->rect().topLeft());
    }
    return nullptr;
}

// Raises the window first, also when the focus then stays with the modal window. A focus that is
// already somewhere inside the window is left alone, so a click on the frame does not take it from
// a child.
void WindowAccess::activate(Window& top) {
    CoreState& c = core();
    auto& v = c.topLevels;
    if (v.empty() || v.back() != top.handle_) {
        v.erase(std::remove(v.begin(), v.end(), top.handle_), v.end());
        v.push_back(top.handle_);
        restackTopLevels();
        c.needsPresent = true;
    }
    // While a modal loop runs the keyboard stays with its window.
    if (const Window* modal = currentModalWindow(); modal && !top.belongsTo(*modal)) return;
    Window* f = focusWindow();
    if (!f || (f != &top && !f->isDescendantOf(&top))) top.setFocus();
}

// Does nothing while a window has the focus. Otherwise it goes from the topmost window down and
// takes the first that is visible, enabled and may be activated; if there is none, the focus stays
// 0.
void WindowAccess::focusFallback() {
    CoreState& c = core();
    if (c.focus) return;
    for (auto it = c.topLevels.rbegin(); it != c.topLevels.rend(); ++it) {
        Window* w = lookupWindow(*it);
        if (w && w->isVisible() && w->acceptsInput() && !w->noActivate_) {
            w->setFocus();
            return;
        }
    }
}

// Can be called repeatedly: an existing window is kept. Timers are tied to a window handle, so
// their user needs a window even with nothing to show. noActivate keeps focusFallback() from
// giving it the keyboard.
bool ensureHiddenTimerWindow(Window& window) {
    if (window.exists()) return true;
    CreateParams params;
    params.kind = WindowKind::Popup;
    params.rect = {0, 0, 1, 1};
    params.noActivate = true;
    return window.create(params);
}

}  // namespace plat
