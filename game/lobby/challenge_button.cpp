/*
 * Draws a picture button with a caption that follows a player's name. SetName and SetFaces store
 * what drawItem later uses, and ask for a repaint only if the window exists, so both can be called
 * before it is created.
 */
#include "game/lobby/challenge_button.h"

#include <utility>

#include "common/text_utils.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/text.h"

std::string CChallengeButton::CaptionFor(std::string_view name) {
    return "Challenge " + (name.empty() ? std::string("Opponent") : std::string(name));
}

CChallengeButton::CChallengeButton()
    : m_caption(CaptionFor({})), m_font(QM_Misc::GetFontName(), kFontHeight, plat::Font::kBold) {}

void CChallengeButton::SetName(std::string_view name) {
    std::string caption = CaptionFor(name);
    // An unchanged caption causes no repaint, so repeated calls don't flicker.
    if (caption == m_caption) return;
    m_caption = std::move(caption);
    if (exists()) invalidate(false);
}

void CChallengeButton::SetFaces(plat::Surface up, plat::Surface down, plat::Surface disabled) {
    m_up = std::move(up);
    m_down = std::move(down);
    m_disabled = std::move(disabled);
    if (exists()) invalidate(false);
}

void CChallengeButton::drawItem(plat::DrawItem& item) {
    plat::Dc& dc = *item.dc;
    const bool disabled = (item.state & plat::DrawItem::Disabled) != 0;
    const bool down = (item.state & plat::DrawItem::Selected) != 0;
    const plat::Surface* face = &m_up;
    // Disabled wins over pressed. A missing picture falls back to the up picture, and if that is
    // missing too a plain fill replaces it.
    if (disabled && !m_disabled.empty()) face = &m_disabled;
    else if (down && !m_down.empty()) face = &m_down;
    if (face->empty())
        dc.fillRect(item.rect, plat::rgb(200, 184, 100));
    else
        dc.blit(item.rect.left, item.rect.top, *face);
    if (disabled) return;
    dc.save();
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(kCaptionColour);
    dc.setFont(&m_font);
    plat::drawText(dc, m_caption, kCaptionRect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    dc.restore();
}
