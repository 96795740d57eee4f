/*
 * Creates an owner-drawn button and paints it from one of two pictures. Only the pointers are kept
 * and they are read again at each draw, so the caller must keep both pictures alive until they are
 * replaced or the button is gone. drawItem works from the outside in: each frame takes its pixels
 * off the rectangle, and the picture gets what is left.
 */
#include "common/bitmap_button.h"

#include "platform/ui/style.h"

CDIBButton::CDIBButton(plat::Window& parent, int id, int x, int y, unsigned style, const CDIB* normal, int width,
                       int height, const CDIB* pressed) {
    Create(parent, id, x, y, style, normal, width, height, pressed);
}

bool CDIBButton::Create(plat::Window& parent, int id, int x, int y, unsigned style, const CDIB* normal, int width,
                        int height, const CDIB* pressed) {
    // Set before create, so that a draw during creation already finds the pictures and the style.
    m_normal = normal;
    m_pressed = pressed;
    m_style = style;
    // Six more pixels leave three on each side, just what the two frames use together: a 40 x 20
    // picture gives a 46 x 26 button and is drawn unscaled. Without a normal picture the given
    // size stands.
    if ((style & kSizeToPicture) && normal) {
        width = normal->GetWidth() + 6;
        height = normal->GetHeight() + 6;
    }
    return create(parent, id, plat::Rect::fromXywh(x, y, width, height), plat::Button::OwnerDraw);
}

void CDIBButton::MoveButton(int x, int y, int width, int height) {
    const plat::Rect r = rect();
    move(plat::Rect::fromXywh(x, y, width == -1 ? r.width() : width, height == -1 ? r.height() : height));
}

void CDIBButton::SetPictures(const CDIB* normal, const CDIB* pressed) {
    m_normal = normal;
    m_pressed = pressed;
    refresh();
}

void CDIBButton::drawItem(plat::DrawItem& item) {
    plat::Dc& dc = *item.dc;
    // Both the state and the action must say so: a draw whose action lacks Select gets the raised
    // look.
    const bool pressed = (m_style & kShowPressed) && (item.state & plat::DrawItem::Selected) &&
                         (item.action & plat::DrawItem::Select);
    plat::Rect r = item.rect;
    if (m_style & kFrame3D) {
        r = r.inflate(-1, -1);
        // Swapping the two colours makes the frame look sunken.
        plat::sys::edge3d(dc, r, pressed ? plat::sys::Shadow : plat::sys::Highlight,
                          pressed ? plat::sys::Highlight : plat::sys::Shadow);
        r = r.inflate(-1, -1);
    }
    if (m_style & kBlackFrame) {
        dc.frameRect(r, plat::rgb(0, 0, 0));
        r = r.inflate(-1, -1);
    }
    const bool checkedNow = (item.state & plat::DrawItem::Checked) != 0;
    // A checked button does not fall back to the normal picture: without a pressed one, only the
    // frames are drawn. A held button does fall back.
    const CDIB* picture = checkedNow ? m_pressed : (pressed && m_pressed ? m_pressed : m_normal);
    if (!picture || !picture->IsValid()) return;
    const int pw = picture->GetWidth();
    const int ph = picture->GetHeight();
    // Each axis is fitted by itself. In a 40 x 40 rectangle a 30 x 50 picture is drawn 30 x 40,
    // five pixels in from the left.
    const int offX = pw < r.width() ? (r.width() - pw) / 2 : 0;
    const int offY = ph < r.height() ? (r.height() - ph) / 2 : 0;
    // A smaller picture is centred at its own size; a larger one is shrunk to the rectangle.
    picture->StretchDraw(dc, r.left + offX, r.top + offY, pw < r.width() ? pw : r.width(),
                         ph < r.height() ? ph : r.height(), plat::Rop::SrcCopy);
}
