/*
 * Paints either a picture or a run of text inside the control's border, turning the style bits
 * into drawing flags, and reports a click to the parent when Notify is set.
 */
#include "platform/ui/static_control.h"

#include "platform/gfx/text.h"
#include "platform/ui/style.h"

namespace plat {

void Static::defaultColors(ControlColors& c) const {
    c.text = sys::WindowText;
    c.bkMode = BkMode::Opaque;
    c.bkColor = sys::Face;
    c.brush = sys::Face;
}

void Static::setPicture(Surface picture, std::optional<ColorRef> key) {
    picture_ = std::move(picture);
    key_ = key;
    refresh();
}

void Static::onPaint(Dc& dc) {
    const ControlColors c = colors();
    const Rect area = paintBorder(dc);
    paintBackground(dc, c, area);
    // Setting an empty surface brings the text back.
    if (!picture_.empty()) {
        Point at = area.topLeft();
        // A 16-pixel picture in a 100-pixel area starts 42 pixels in. A picture larger than the
        // area gets a negative offset and overhangs both sides about equally.
        if (style() & CenterImage)
            at = {area.left + (area.width() - picture_.width()) / 2, area.top + (area.height() - picture_.height()) / 2};
        if (key_)
            dc.transparentBlit(at.x, at.y, picture_, *key_);
        else
            dc.blit(at.x, at.y, picture_);
        return;
    }
    unsigned flags = 0;
    // Center wins when Right is set too.
    if (style() & Center) flags |= DT_CENTER;
    else if (style() & Right) flags |= DT_RIGHT;
    // DT_VCENTER works only together with DT_SINGLELINE, so centring rules out word wrap.
    if (style() & CenterImage) flags |= DT_VCENTER | DT_SINGLELINE;
    else if (!(style() & NoWrap)) flags |= DT_WORDBREAK;
    if (style() & NoPrefix) flags |= DT_NOPREFIX;
    if (style() & EndEllipsis) flags |= DT_END_ELLIPSIS;
    dc.save();
    dc.setFont(&font());
    dc.setBkMode(c.bkMode);
    dc.setBkColor(c.bkColor);
    dc.setTextColor(isEnabled() ? c.text : sys::GrayText);
    drawText(dc, text(), area, flags);
    dc.restore();
}

void Static::onLButtonUp(Point p, unsigned) {
    // The release must land inside the control, so dragging off before letting go cancels the
    // click.
    if ((style() & Notify) && clientRect().contains(p)) notifyParent(bn::Clicked);
}

}  // namespace plat
