/*
 * Creates child-window controls and settles their colours before painting. The setters store a
 * value and call refresh(), which runs colors() to learn whether the background is hollow and the
 * parent must repaint too. colors() passes one struct along a chain in which a later step can
 * overwrite an earlier one.
 */
#include "platform/ui/control.h"

#include "platform/ui/style.h"

namespace plat {

const Font& controlFont() {
    // Allocated once and not freed, so the reference stays valid even while static objects are
    // being torn down.
    static const Font* f = new Font(Font::kDefaultFace, 14);
    return *f;
}

bool Control::create(Window& parent, int controlId, const Rect& rect, unsigned style, std::string_view text) {
    style_ = style;
    CreateParams p;
    p.kind = WindowKind::Child;
    p.parent = &parent;
    p.rect = rect;
    p.controlId = controlId;
    p.text = std::string(text);
    p.visible = (style & Hidden) == 0;
    p.disabled = (style & Disabled) != 0;
    p.doubleClicks = takesDoubleClicks();
    return Window::create(p);
}

bool Control::onCreate() {
    onCreateControl();
    return true;
}

void Control::setStyle(unsigned style) {
    style_ = style;
    refresh();
}

void Control::setText(std::string text) {
    Window::setText(std::move(text));
    refresh();
}

void Control::setFont(const Font* font) {
    font_ = font;
    refresh();
}

void Control::setColorHook(ColorHook hook) {
    hook_ = std::move(hook);
    refresh();
}

ControlColors Control::colors() {
    ControlColors c;
    defaultColors(c);
    if (auto* p = dynamic_cast<ControlColorParent*>(parent())) p->ctlColor(*this, c);
    onCtlColor(c);
    if (hook_) hook_(*this, c);
    return c;
}

bool Control::wantsKey(int) const { return false; }

void Control::refresh() {
    if (!exists()) return;
    Window* p = parent();
    // This runs the whole colour chain outside painting, so a colouring hook must not call
    // refresh() or a setter that does, or it would recurse.
    if (p && isShownFlag() && !colors().brush) {
        p->invalidate(rect(), true);  // also invalidates this control
        return;
    }
    invalidate(true);
}

void Control::paintBackground(Dc& dc, const ControlColors& c, const Rect& r) {
    if (c.brush) dc.fillRect(r, *c.brush);
}

Rect Control::paintBorder(Dc& dc) {
    if (style_ & Border) return sys::sunkenEdge(dc, clientRect());
    return clientRect();
}

}  // namespace plat
