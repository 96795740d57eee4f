/*
 * Turns mouse, focus and key events into one of four states, each with its own picture. SetState
 * repaints on a change, and an accepted press or Space release reaches the parent as a click
 * notification. A lit button holds the mouse capture, which is how it learns that the pointer has
 * left.
 */
#include "deckeditor/sprite_button.h"

#include "platform/core/keys.h"
#include "platform/ui/control.h"

CSpriteButton::CSpriteButton() = default;
CSpriteButton::~CSpriteButton() = default;

bool CSpriteButton::Create(plat::Window& parent, int id, const plat::Rect& rect, Sprites sprites,
                           const std::string& tip) {
    // Pictures and state are in place before the window exists, so a paint during creation finds
    // them.
    m_sprites = std::move(sprites);
    m_state = kNormal;
    plat::CreateParams cp;
    cp.kind = plat::WindowKind::Child;
    cp.parent = &parent;
    cp.rect = rect;
    cp.controlId = id;
    cp.visible = true;
    if (!create(cp)) return false;
    // A tip that cannot be created does not make the button fail.
    if (!tip.empty() && m_tip.create(*this)) {
        m_tip.addTool(*this, id, clientRect(), tip);
        m_tip.activate(true);
    }
    return true;
}

void CSpriteButton::SetState(int state) {
    if (state < kNormal || state > kDisabled || state == m_state) return;
    m_state = state;
    // The state is already kDisabled here, so onCaptureLost leaves it alone.
    if (state == kDisabled && hasCapture()) releaseCapture();
    invalidate(false);
}

const CSprite* CSpriteButton::SpriteFor(int state) const {
    const CSprite* s = m_sprites[static_cast<std::size_t>(state)].get();
    if (s && s->IsValid()) return s;
    s = m_sprites[kNormal].get();
    return s && s->IsValid() ? s : nullptr;
}

plat::LResult CSpriteButton::windowProc(const plat::Message& m) {
    // The tip sees every mouse message, whatever the state.
    if (m.id >= plat::msg::MouseMove && m.id <= plat::msg::RButtonDblClk && m_tip.exists())
        m_tip.relayEvent(*this, m.id, plat::unpackPoint(m.lParam));
    return plat::Window::windowProc(m);
}

void CSpriteButton::onPaint(plat::Dc& dc) {
    if (const CSprite* s = SpriteFor(m_state)) s->Draw(dc, 0, 0, plat::Rop::SrcCopy);
}

void CSpriteButton::onMouseMove(plat::Point p, unsigned) {
    if (m_state == kDisabled) return;
    if (!hasCapture()) {
        if (m_state == kNormal && clientRect().contains(p)) {
            SetState(kHot);
            setCapture();
        }
        return;
    }
    if (!clientRect().contains(p)) {
        // onCaptureLost resets only a lit button; the SetState after it also raises a pressed one.
        releaseCapture();
        SetState(kNormal);
    }
}

void CSpriteButton::onLButtonDown(plat::Point p, unsigned) {
    if (m_state == kDisabled) return;
    if (!clientRect().contains(p)) {
        // A press elsewhere while the button held the mouse: it lets go and stays quiet.
        releaseCapture();
        SetState(kNormal);
        return;
    }
    if (m_state == kHot) m_state = kNormal;
    setFocus();
    // A press takes 0 or 1 to 2, and 2 back to 0. The state changes before the notification, so a
    // parent calling GetState in response sees the new one.
    SetState(m_state == kPressed ? kNormal : kPressed);
    notifyParent(plat::bn::Clicked);
}

void CSpriteButton::onCaptureLost() {
    if (m_state == kHot) SetState(kNormal);
}

bool CSpriteButton::onKeyUp(int key) {
    if (key == plat::key::Space) {
        // Space notifies without toggling the state.
        if (m_state != kDisabled) notifyParent(plat::bn::Clicked);
        return true;
    }
    if (plat::Window* p = parent()) return p->send(plat::msg::KeyUp, static_cast<plat::WParam>(key), 0) != 0;
    return false;
}

void CSpriteButton::onKillFocus(plat::WindowHandle) {
    if (m_state == kHot || m_state == kPressed) SetState(kNormal);
}
