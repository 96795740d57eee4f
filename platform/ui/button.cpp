/*
 * Turns mouse, keyboard and focus events into a pressed look and a bn::Clicked notice to the
 * parent, and paints the button. Handlers change the state flags, note the reason in
 * pendingAction_ and ask for a repaint, which onPaint() later carries out from those flags. Mouse
 * and Space presses are tracked separately, and both end in click(). The parent may destroy the
 * button during that notice, so the handlers touch no member after it.
 */
#include "platform/ui/button.h"

#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/style.h"

namespace plat {

// From here on defaultLook_ alone marks the default button; setDefaultButton() leaves the style
// bit as it was.
void Button::onCreateControl() { defaultLook_ = (style() & DefPush) != 0; }

void CheckBox::onCreateControl() {
    // What it is, not the layout it comes from, keeps Return from working it.
    setStyle(style() | Button::CheckBox);
    Button::onCreateControl();
}

void Button::defaultColors(ControlColors& c) const {
    c.text = sys::WindowText;
    c.bkMode = BkMode::Transparent;
    c.bkColor = sys::Face;
    c.brush = sys::Face;
}

void Button::setPictures(Surface up, Surface down, Surface disabled) {
    up_ = std::move(up);
    down_ = std::move(down);
    disabled_ = std::move(disabled);
    refresh();
}

void Button::sizeToPicture() {
    if (!up_.empty()) resize(up_.size());
}

void Button::click() {
    if (!exists() || !acceptsInput()) return;
    notifyParent(bn::Clicked);
}

// Sends no notice, so the parent can call it while handling bn::Clicked.
void Button::setChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    pendingAction_ |= DrawItem::Select;
    refresh();
}

void Button::setDefaultButton(bool on) {
    if (defaultLook_ == on) return;
    defaultLook_ = on;
    refresh();
}

bool Button::wantsKey(int) const { return false; }

void Button::setPressed(bool pressed) {
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    pendingAction_ |= DrawItem::Select;
    refresh();
}

void Button::onLButtonDown(Point, unsigned) {
    if (!acceptsInput()) return;
    setFocus();
    setCapture();
    tracking_ = true;
    setPressed(true);
}

// Dragging off only lifts the look; tracking goes on, so coming back before the release still
// clicks.
void Button::onMouseMove(Point p, unsigned) {
    if (tracking_) setPressed(clientRect().contains(p));
}

void Button::onLButtonUp(Point p, unsigned) {
    if (!tracking_) return;
    // Cleared before releaseCapture(), so an onCaptureLost() it brings about finds nothing left to
    // cancel.
    tracking_ = false;
    const bool inside = clientRect().contains(p);
    setPressed(false);
    releaseCapture();
    if (inside) click();  // may destroy the button
}

void Button::onCaptureLost() {
    tracking_ = false;
    setPressed(false);
}

bool Button::onKeyDown(int key, bool repeat) {
    if (key != key::Space) return false;
    if (!repeat) {
        spaceDown_ = true;
        setPressed(true);
    }
    return true;
}

// A release counts only after a press seen here and not cancelled by losing focus; however long
// Space is held, it gives one click.
bool Button::onKeyUp(int key) {
    if (key != key::Space || !spaceDown_) return false;
    spaceDown_ = false;
    setPressed(false);
    click();
    return true;
}

void Button::onSetFocus(WindowHandle) {
    pendingAction_ |= DrawItem::Focus;
    refresh();
}

void Button::onKillFocus(WindowHandle) {
    spaceDown_ = false;
    // A mouse press in progress keeps its look, as its release is still to come.
    if (!tracking_) setPressed(false);
    pendingAction_ |= DrawItem::Focus;
    refresh();
}

void Button::onEnable(bool) { refresh(); }

void Button::drawItem(DrawItem& item) {
    if (drawHook_) drawHook_(item);
}

void Button::onPaint(Dc& dc) {
    // Reasons add up, so Select and Focus together give 6; with none noted, as after onEnable(),
    // the whole item is drawn. Clearing them before drawing leaves changes made by drawItem() for
    // the next paint.
    const unsigned action = pendingAction_ ? pendingAction_ : DrawItem::DrawEntire;
    pendingAction_ = 0;
    if (style() & OwnerDraw) {
        DrawItem item;
        item.dc = &dc;
        item.rect = clientRect();
        item.action = action;
        item.controlId = controlId();
        if (pressed_) item.state |= DrawItem::Selected;
        if (!isEnabled()) item.state |= DrawItem::Disabled;
        if (checked_) item.state |= DrawItem::Checked;
        if (hasFocus()) item.state |= DrawItem::HasFocus;
        drawItem(item);
        return;
    }
    if (hasPictures()) {
        paintPicture(dc);
        return;
    }
    paintPlain(dc);
}

void Button::paintPicture(Dc& dc) {
    const Surface* pic = &up_;
    Point at{0, 0};
    if (!isEnabled() && !disabled_.empty()) {
        pic = &disabled_;
    } else if (pressed_ || checked_) {
        if (!down_.empty()) pic = &down_;
        else at = {1, 1};
    }
    const ControlColors c = colors();
    // The background is filled only where the picture leaves some of it bare: when it is smaller
    // than the button or shifted by the pressed offset.
    if (c.brush && (pic->width() < rect().width() || pic->height() < rect().height() || at.x))
        dc.fillRect(clientRect(), *c.brush);
    dc.blit(at.x, at.y, *pic);
}

void Button::paintPlain(Dc& dc) {
    const ControlColors c = colors();
    Rect r = clientRect();
    if (c.brush) dc.fillRect(r, *c.brush);
    if (defaultLook_) {
        dc.frameRect(r, sys::DarkShadow);
        r = r.inflate(-1, -1);
    }
    if (pressed_) {
        dc.frameRect(r, sys::DarkShadow);
        dc.frameRect(r.inflate(-1, -1), sys::Shadow);
        r = r.inflate(-2, -2);
    } else {
        r = sys::raisedEdge(dc, r);
    }
    Rect textRect = r;
    if (pressed_) textRect = textRect.offset(1, 1);
    dc.save();
    dc.setFont(&font());
    dc.setBkMode(BkMode::Transparent);
    const unsigned flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (isEnabled()) {
        dc.setTextColor(c.text);
        drawText(dc, text(), textRect, flags);
    } else {
        // The highlight copy goes first, one pixel down and right, so the shadow-coloured text
        // lies over it; swapped, it would cover the text.
        dc.setTextColor(sys::Highlight);
        drawText(dc, text(), textRect.offset(1, 1), flags);
        dc.setTextColor(sys::Shadow);
        drawText(dc, text(), textRect, flags);
    }
    dc.restore();
    if (hasFocus()) sys::focusRect(dc, r.inflate(-2, -2));
}

}  // namespace plat
