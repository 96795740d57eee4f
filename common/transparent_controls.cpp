/*
 * Colours the controls that lie on the screens' pictures and decides what the inputs do with typed
 * characters. The setters store colours or a mode and refresh; the onCtlColor overrides put the
 * stored or fixed values into the ControlColors they are handed. In the inputs, wantsKey claims
 * special keys, and onKeyDown and onChar either consume a key by returning true or pass it to the
 * base edit. Chat lines are built by one process-wide message maker, which has to be set before a
 * Return can send anything.
 */
#include "common/transparent_controls.h"

#include "common/log.h"
#include "common/msg.h"
#include "common/text_utils.h"
#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/message_box.h"

namespace {

// Created at the first call and never deleted, so it stays usable whatever the order of static
// construction and destruction.
CChatInputEdit::MessageMaker& Maker() {
    static CChatInputEdit::MessageMaker* maker = new CChatInputEdit::MessageMaker;
    return *maker;
}

}  // namespace

void CTransparentStatic::SetTransparent(bool transparent) {
    m_transparent = transparent;
    refresh();
}

void CTransparentStatic::SetTextColor(plat::ColorRef color) {
    m_textColor = color;
    refresh();
}

void CTransparentStatic::SetBackgroundColor(plat::ColorRef color) {
    m_backgroundColor = color;
    refresh();
}

void CTransparentStatic::onCtlColor(plat::ControlColors& c) {
    c.text = m_textColor;
    if (m_transparent) {
        c.bkMode = plat::BkMode::Transparent;
    } else {
        c.bkMode = plat::BkMode::Opaque;
        c.bkColor = m_backgroundColor;
    }
    c.brush = std::nullopt;
}

void CTransparentListBox::InvalidateParentArea(bool erase) {
    if (plat::Window* p = parent(); p && exists()) p->invalidate(rect(), erase);
}

void CTransparentListBox::onCtlColor(plat::ControlColors& c) {
    c.text = kTextColor;
    c.bkMode = plat::BkMode::Transparent;
    c.brush = std::nullopt;
}

void CChatRichEdit::SetDefaultFormat(int height, unsigned effects, plat::ColorRef background) {
    setBackgroundColor(background);
    plat::CharFormat f;
    f.color = kTextColor;
    f.bold = (effects & kEffectBold) != 0;
    f.italic = (effects & kEffectItalic) != 0;
    f.height = height;
    // The cut is made on code points, not on UTF-8 bytes, so a multi-byte character at the limit
    // is kept or dropped whole.
    std::u32string face = plat::decodeText(QM_Misc::GetFontName());
    if (face.size() > kMaxFaceLength) face.resize(kMaxFaceLength);
    f.face = plat::encodeText(face);
    setDefaultFormat(f);
}

void CTransparentEdit::onCtlColor(plat::ControlColors& c) {
    c.text = kTextColor;
    c.bkMode = plat::BkMode::Opaque;
    c.bkColor = kBackgroundColor;
    c.brush = std::nullopt;
}

void CChatInputEdit::SetMessageMaker(MessageMaker maker) { Maker() = std::move(maker); }

bool CChatInputEdit::wantsKey(int key) const { return key == plat::key::Return || CTransparentEdit::wantsKey(key); }

bool CChatInputEdit::onChar(char32_t ch) {
    if (ch != U'\r') return CTransparentEdit::onChar(ch);
    // Copied before setText empties the field. The clearing comes ahead of the send, so the field
    // ends up empty even when the send fails.
    const std::string text = this->text();
    setText({});
    std::unique_ptr<CMsg> msg = Maker() ? Maker()(m_nick, text) : nullptr;
    CDispatcher* dispatcher = GetDispatcher();
    if (!msg || !dispatcher) {
        QM_Misc::Log("****PECULIARITY: chat line not sent: no chat message or dispatcher", 3);
        return true;
    }
    try {
        dispatcher->Send(msg.get(), false);
    } catch (const DispatcherException&) {
        plat::messageBox(nullptr, "Can't send message to server", {}, plat::mb::Ok);
    }
    return true;
}

bool CFilterEdit::Create(unsigned style, const plat::Rect& rect, plat::Window& parent, int id, bool tabNotify,
                         bool second, bool newlineAllowed) {
    m_tabNotify = tabNotify;
    m_second = second;
    m_newlineAllowed = newlineAllowed;
    return create(parent, id, rect, style);
}

void CFilterEdit::SetColors(plat::ColorRef background, plat::ColorRef text) {
    m_background = background;
    m_text = text;
    refresh();
}

bool CFilterEdit::wantsKey(int key) const {
    if (key == plat::key::Tab && m_tabNotify) return true;
    return plat::Edit::wantsKey(key);
}

void CFilterEdit::onCtlColor(plat::ControlColors& c) {
    c.text = m_text;
    c.bkMode = plat::BkMode::Opaque;
    c.bkColor = m_background;
    // The brush is only ever black (background value 0) or white (any other value); a background
    // of (200, 0, 0) colours the text cells but still gives a white brush.
    c.brush = m_background != 0 ? plat::rgb(255, 255, 255) : plat::rgb(0, 0, 0);
}

bool CFilterEdit::onKeyDown(int key, bool repeat) {
    if (key == plat::key::Tab && m_tabNotify) {
        if (plat::Window* p = parent()) p->send(plat::msg::Command, kTabCommand, controlId());
        return true;
    }
    return plat::Edit::onKeyDown(key, repeat);
}

bool CFilterEdit::onChar(char32_t ch) {
    if ((ch == U'\r' || ch == U'\n') && !m_newlineAllowed) return true;
    if (ch == U'\t' && m_tabNotify) return true;  // the key went to the parent already
    // Control characters such as backspace (0x08) skip this test and reach the base edit whatever
    // the set holds. The set is decoded first, so a multi-byte character in it matches as one
    // character.
    if (ch >= 0x20 && plat::decodeText(m_forbidden).find(ch) != std::u32string::npos) return true;
    return plat::Edit::onChar(ch);
}
