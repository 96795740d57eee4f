/*
 * Builds a window and its controls from a template, then runs it modally, modelessly or as a child
 * form. Creation goes through createWindow() and onCreate(), which fills items_ and calls the init
 * code while the dialog is still hidden; showing and first focus come afterwards. Keys reach
 * preTranslateMessage(), which turns them into focus moves, button clicks or onCommand() calls,
 * and those lead to endDialog(). The state shared between these steps is result_, ended_ and
 * modal_, so an end requested during creation is still noticed by doModal().
 */
#include "platform/ui/dialog.h"

#include <algorithm>

#include "platform/core/app.h"
#include "platform/core/event_loop.h"
#include "platform/core/input.h"
#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/button.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/scroll.h"
#include "platform/ui/edit.h"
#include "platform/ui/responder.h"
#include "platform/ui/static_control.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/style.h"

namespace plat {

namespace {

constexpr int kFrame = 2;
constexpr int kTitleHeight = 18;

// Kinds that onCreate() makes tab stops by default. Others, such as RichEdit, become stops only
// when the item's own style carries TabStop.
bool focusKind(ControlKind k) {
    switch (k) {
        case ControlKind::Button:
        case ControlKind::Edit:
        case ControlKind::ListBox:
        case ControlKind::DropDown:
        case ControlKind::ListView:
        case ControlKind::Slider: return true;
        default: return false;
    }
}

}  // namespace

// Shown as far as the dialog goes, whether or not the dialog itself is
// on screen yet.
bool Dialog::shownInside(const Window& w) const {
    for (const Window* p = &w; p && p != this; p = p->parent())
        if (!p->isShownFlag()) return false;
    return true;
}

Dialog::Dialog(DialogTemplate t) : template_(std::move(t)) {}

Dialog::~Dialog() {
    // The controls go before the window; destroy() would otherwise reach
    // objects already freed.
    destroy();
}

std::unique_ptr<Control> Dialog::makeControl(ControlKind kind) const {
    switch (kind) {
        case ControlKind::Button: return std::make_unique<Button>();
        case ControlKind::Static: return std::make_unique<Static>();
        case ControlKind::Edit: return std::make_unique<Edit>();
        case ControlKind::ListBox: return std::make_unique<ListBox>();
        case ControlKind::DropDown: return std::make_unique<DropDown>();
        case ControlKind::RichEdit: return std::make_unique<RichEdit>();
        case ControlKind::ListView: return std::make_unique<ListView>();
        case ControlKind::ScrollBar: return std::make_unique<ScrollBar>();
        case ControlKind::Slider: return std::make_unique<Slider>();
        case ControlKind::Spin: return std::make_unique<Spin>();
        case ControlKind::StatusBar: return std::make_unique<StatusBar>();
        default: break;
    }
    return nullptr;
}

Control* Dialog::item(int controlId) const {
    for (const auto& [id, c] : items_)
        if (id == controlId) return c;
    return nullptr;
}

void Dialog::bindItem(int controlId, Control& control) {
    // Replacing an existing entry keeps one binding per id, so the latest call decides which
    // object is used.
    for (auto& b : bound_) {
        if (b.first == controlId) {
            b.second = &control;
            return;
        }
    }
    bound_.emplace_back(controlId, &control);
}

Point Dialog::clientOffset() const {
    // A framed dialog with a caption starts its client area at (2, 20), one without a caption at
    // (2, 2), and an unframed one at (0, 0).
    if (!(template_.style & Framed)) return {0, 0};
    return {kFrame, kFrame + (template_.caption.empty() ? 0 : kTitleHeight)};
}

bool Dialog::createWindow(WindowKind kind, Window* parent, int controlId) {
    if (exists()) return false;
    // Reset before the window is made, because init code may call endDialog() during creation and
    // a later reset would lose that result.
    result_ = -1;
    ended_ = false;
    const Point off = clientOffset();
    const int extra = (template_.style & Framed) ? kFrame : 0;
    // The offset covers the left and top, extra the right and bottom. A framed, captioned 200 x
    // 100 template gives a window of 204 x 122.
    const Size size{template_.size.cx + off.x + extra, template_.size.cy + off.y + extra};
    CreateParams p;
    p.kind = kind;
    p.parent = parent;
    p.controlId = controlId;
    p.text = template_.caption;
    p.rect = Rect::fromXywh(template_.position ? template_.position->x : 0, template_.position ? template_.position->y : 0,
                            size.cx, size.cy);
    // Created hidden so that the controls and init code are finished before anything shows; the
    // callers decide when to show it.
    p.visible = false;
    p.noActivate = (template_.style & NoActivate) != 0;
    p.centred = !template_.position && kind != WindowKind::Child;
    // The second test catches init code that destroyed the window while it was being created.
    return Window::create(p) && exists();
}

bool Dialog::onCreate() {
    setBackgroundColor(sys::Face);
    // A dialog object can be created again after its window is gone, so the controls of the
    // previous run are dropped here. items_ goes first because it holds plain pointers into
    // owned_.
    items_.clear();
    owned_.clear();
    const Point off = clientOffset();
    for (const DialogItem& it : template_.items) {
        Control* c = nullptr;
        for (auto& b : bound_)
            if (b.first == it.id) c = b.second;
        if (!c) {
            auto made = makeControl(it.kind);
            if (!made) continue;
            c = made.get();
            owned_.push_back(std::move(made));
        }
        unsigned style = it.style;
        if (focusKind(it.kind) && !(style & Control::NoTabStop)) style |= Control::TabStop;
        // A control that could not be created is left out of items_, so item() returns null for
        // its id and callers must allow for that.
        if (!c->create(*this, it.id, it.rect.offset(off.x, off.y), style, it.text)) continue;
        items_.emplace_back(it.id, c);
    }
    // The default button's look.
    const int def = defaultButtonId();
    for (const auto& [id, c] : items_)
        if (id == def) c->setDefaultButton(true);
    // The handle is kept because init code may destroy the window; looking it up afterwards tells
    // whether it is still there. The init hook runs after onInitDialog(), so it can override what
    // that set.
    const WindowHandle self = handle();
    const bool focusFirst = onInitDialog();
    if (!Window::fromHandle(self)) return true;
    if (initHook_) initHook_(*this);
    if (!Window::fromHandle(self)) return true;
    if (focusFirst && !focusedChild()) {
        // Only remembered here, since the dialog is not on screen yet. applyPendingFocus() does
        // the focusing after show().
        auto stops = tabStops();
        if (!stops.empty()) pendingFocus_ = stops.front()->handle();
    }
    return true;
}

void Dialog::applyPendingFocus() {
    // Focus that init code or showing has already put inside the dialog wins. The handle is
    // cleared either way, so it is used at most once.
    if (Window* w = Window::fromHandle(pendingFocus_); w && w->isVisible() && !focusedChild()) focusItem(*w);
    pendingFocus_ = 0;
}

namespace {

// The window a modal dialog belongs to: the one asked for, or the main window. A dialog
// raised while another modal loop runs (from a connection or a timer) belongs to that loop's
// window when the one asked for is not of it, so it opens over what the user is answering;
// and never to a window that is hidden or still being made, where it could not be seen
// with its owner.
Window* modalOwner(Window* asked) {
    Window* own = asked ? asked->topLevel() : nullptr;
    if (!own && App::instance()) own = App::instance()->mainWindow();
    if (own && !own->exists()) own = nullptr;
    Window* modal = currentModalWindow();
    if (modal && !modal->isShownFlag()) modal = nullptr;
    // With dialog D open over main window M, a request without an owner starts with M; M does not
    // belong to D, so D becomes the owner. A request from a control inside D already resolves to D
    // and stays.
    if (modal && !(own && own->belongsTo(*modal))) own = modal;
    // A hidden owner is replaced by the visible modal window, then by a visible main window, and
    // otherwise by none.
    if (own && !own->isShownFlag()) {
        own = modal;
        Window* main = App::instance() ? App::instance()->mainWindow() : nullptr;
        if (!own && main && main->exists() && main->isShownFlag()) own = main;
    }
    return own;
}

}  // namespace

int Dialog::doModal(Window* owner) {
    if (exists()) return -1;
    Window* own = modalOwner(owner);
    // Handles are kept instead of pointers because the owner and the focused window may be
    // destroyed while the loop runs. They are looked up again before use.
    const WindowHandle ownHandle = own ? own->handle() : 0;
    const WindowHandle prevFocus = focusWindow() ? focusWindow()->handle() : 0;
    modal_ = true;
    if (!createWindow(WindowKind::Dialog, own, 0)) {
        modal_ = false;
        return -1;
    }
    // Only an owner that was enabled is enabled again afterwards. One that an outer dialog had
    // already disabled must stay disabled.
    const bool reenable = own && own->isEnabled();
    if (reenable) own->enable(false);
    int r = result_;
    // If init code already ended the dialog, it is not shown and no loop starts; r then holds the
    // result recorded by endDialog().
    if (!ended_ && exists()) {
        show(true);
        applyPendingFocus();
        responder::installIfHeadless();
        if (!ended_ && exists()) r = runModalLoop();
        // A result recorded by endDialog() takes precedence over the loop's return value.
        if (ended_) r = result_;
    }
    modal_ = false;
    Window* ownNow = Window::fromHandle(ownHandle);
    if (reenable && ownNow) ownNow->enable(true);
    destroy();
    if (ownNow && ownNow->isVisible()) ownNow->show(true);  // back to the front
    // The focus goes back where it was before the dialog opened.
    if (Window* f = Window::fromHandle(prevFocus); f && f->isVisible() && f->acceptsInput()) f->setFocus();
    return r;
}

bool Dialog::createModeless(Window* owner) {
    modal_ = false;
    // The owner is raised to its top-level window, so a control may be passed. Unlike doModal(),
    // this does not search for another owner when none is given.
    if (!createWindow(WindowKind::Dialog, owner ? owner->topLevel() : nullptr, 0)) return false;
    if (!(template_.style & Hidden)) {
        show(true);
        applyPendingFocus();
    }
    return true;
}

bool Dialog::createChild(Window& parent, int controlId) {
    modal_ = false;
    if (!createWindow(WindowKind::Child, &parent, controlId)) return false;
    // The pending focus is not applied, so this step does not pull the focus into the form.
    if (!(template_.style & Hidden)) show(true);
    return true;
}

void Dialog::endDialog(int result) {
    // Recorded before the modal test, so that with no loop running yet doModal() still finds the
    // result and skips the loop.
    result_ = result;
    ended_ = true;
    if (modal_) {
        if (inModalLoop()) endModalLoop(result);
    } else if (exists()) {
        // The window is hidden but still exists, so creating the dialog again fails until
        // destroy() has been called.
        hide();
    }
}

int Dialog::defaultButtonId() const {
    // An explicit id wins over the template's DefPush button. Zero means unset, so an item with id
    // 0 cannot be chosen this way.
    if (defaultId_) return defaultId_;
    for (const DialogItem& it : template_.items)
        if (it.kind == ControlKind::Button && (it.style & Button::DefPush)) return it.id;
    return id::Ok;
}

void Dialog::setDefaultButtonId(int controlId) {
    // Read before defaultId_ changes, as defaultButtonId() would otherwise return the new id.
    // Clearing the old look before setting the new one also works when both ids are the same.
    const int old = defaultButtonId();
    defaultId_ = controlId;
    if (Control* c = item(old)) c->setDefaultButton(false);
    if (Control* c = item(controlId)) c->setDefaultButton(true);
}

std::vector<Window*> Dialog::tabStops() const {
    std::vector<Window*> out;
    for (const auto& [id, c] : items_) {
        (void)id;
        // shownInside() ignores the dialog's own visibility, because onCreate() needs this list
        // while the dialog is still hidden.
        if (c->exists() && (c->style() & Control::TabStop) && shownInside(*c) && c->acceptsInput()) out.push_back(c);
    }
    return out;
}

Window* Dialog::focusedChild() const {
    Window* f = focusWindow();
    return f && f->isDescendantOf(this) ? f : nullptr;
}

void Dialog::focusItem(Window& control) {
    control.setFocus();
    // Selects the whole text of a single-line edit, so typing replaces it; a multi-line edit keeps
    // its selection.
    if (auto* e = dynamic_cast<Edit*>(&control); e && !(e->style() & Edit::Multiline)) e->setSel(0, -1);
}

void Dialog::nextTabItem(bool backward) {
    const auto stops = tabStops();
    if (stops.empty()) return;
    Window* f = focusedChild();
    // The stop holding the focus (the focus may sit in a stop's child).
    auto it = std::find_if(stops.begin(), stops.end(), [&](Window* w) { return f && (f == w || f->isDescendantOf(w)); });
    std::size_t i = 0;
    if (it == stops.end()) {
        // With no stop focused, going backward starts at the last stop and going forward at the
        // first.
        i = backward ? stops.size() - 1 : 0;
    } else {
        const auto at = static_cast<std::size_t>(it - stops.begin());
        // Adding the size before subtracting 1 avoids unsigned wraparound. With three stops,
        // backward from 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 3 % 3 = 0.
        i = backward ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    }
    focusItem(*stops[i]);
}

// Returns true when the key has been used up here, and false to leave it to normal handling. Key
// codes are checked before the focused control is asked through wantsKey().
bool Dialog::preTranslateMessage(Message& m) {
    if (m.id != msg::KeyDown) return false;
    const int k = static_cast<int>(m.wParam);
    if (key::isLetter(k)) {
        // A button's underlined letter clicks it: with Alt always, alone unless the focus
        // takes letters (an edit). Of two, the first in tab order.
        if (isKeyDown(key::Control)) return false;
        auto* focus = dynamic_cast<Control*>(focusedChild());
        if (!isKeyDown(key::Alt) && focus && focus->wantsKey(k)) return false;
        for (const auto& [id, c] : items_) {
            (void)id;
            auto* b = dynamic_cast<Button*>(c);
            if (!b || !shownInside(*b) || !b->acceptsInput()) continue;
            char32_t ch = mnemonicOf(b->text());
            // Letters are folded to upper case before being compared with the key code, so "&save"
            // and "&Save" both answer to S.
            if (ch >= U'a' && ch <= U'z') ch -= U'a' - U'A';
            if (ch == static_cast<char32_t>(k)) {
                b->click();
                return true;
            }
        }
        return false;
    }
    if (k != key::Tab && k != key::Return && k != key::Escape) return false;
    Window* f = focusedChild();
    if (auto* c = dynamic_cast<Control*>(f); c && c->wantsKey(k)) return false;
    const WindowHandle self = handle();
    if (k == key::Tab) {
        if (isKeyDown(key::Control) || isKeyDown(key::Alt)) return false;
        nextTabItem(isKeyDown(key::Shift));
        return true;
    }
    if (k == key::Escape) {
        Control* cancel = item(id::Cancel);
        // A disabled or otherwise unavailable Cancel item swallows Escape. With no Cancel item at
        // all the command is still sent, so such a dialog can be closed from the keyboard.
        if (cancel && !cancel->acceptsInput()) return true;
        onCommand(id::Cancel, bn::Clicked, cancel ? cancel->handle() : 0);
        return true;
    }
    // Enter: the focused push button, else the default button (also from a check box).
    if (auto* b = dynamic_cast<Button*>(f); b && b->isPushButton()) {
        b->click();
        return true;
    }
    const int def = defaultButtonId();
    // An item with the default id takes Enter even when it cannot act on it. A button is clicked;
    // another kind of control sends the command only if it accepts input.
    if (Control* c = item(def)) {
        if (auto* b = dynamic_cast<Button*>(c)) {
            b->click();
        } else if (c->acceptsInput()) {
            onCommand(def, bn::Clicked, c->handle());
        }
        return true;
    }
    // No control has the default id, but the command goes out anyway, so Enter reaches onOK() in a
    // dialog without an OK button.
    if (Window::fromHandle(self)) onCommand(def, bn::Clicked, 0);
    return true;
}

bool Dialog::onCommand(int controlId, int code, WindowHandle) {
    // The hook runs first, so returning true for id::Ok or id::Cancel keeps onOK() or onCancel()
    // from running, for instance to hold the dialog open.
    if (commandHook_ && commandHook_(*this, controlId, code)) return true;
    // Other codes must not close the dialog: an edit whose id equals id::Ok also sends en::Change.
    if (code != bn::Clicked) return false;
    if (controlId == id::Ok) {
        onOK();
        return true;
    }
    if (controlId == id::Cancel) {
        onCancel();
        return true;
    }
    return false;
}

void Dialog::ctlColor(Control& child, ControlColors& colors) {
    if (ctlColorHook_) ctlColorHook_(child, colors);
}

void Dialog::onPaint(Dc& dc) {
    if (!(template_.style & Framed)) return;
    const Rect r = clientRect();
    sys::raisedEdge(dc, r);
    // Whether there is a title bar depends on the template's caption, as in clientOffset(), while
    // the words drawn come from text(). Changing the window text alters the title but not the
    // layout.
    if (template_.caption.empty()) return;
    // One pixel is left inside the frame. For a client width of 204, the bar runs from (3, 3) to
    // (201, 19).
    const Rect bar{kFrame + 1, kFrame + 1, r.right - kFrame - 1, kFrame + kTitleHeight - 1};
    dc.fillRect(bar, sys::Selection);
    static const Font* titleFont = new Font(Font::kDefaultFace, 14, Font::kBold);
    dc.save();
    dc.setFont(titleFont);
    dc.setBkMode(BkMode::Transparent);
    dc.setTextColor(sys::SelectionText);
    // DT_NOPREFIX draws an "&" in the title as it stands, and a title too long for the bar ends in
    // an ellipsis.
    drawText(dc, text(), bar.inflate(-4, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.restore();
}

}  // namespace plat
