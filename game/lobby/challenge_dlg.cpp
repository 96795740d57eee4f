/*
 * Asks the player to accept or decline a challenge, using two picture areas instead of button
 * controls. DrawImage composes background, highlighted area and text in an off-screen surface, and
 * onPaint only copies it. Mouse movement recomposes the surface when the highlighted area changes,
 * and releasing the button over an area ends the dialog with its answer.
 */
#include "game/lobby/challenge_dlg.h"

#include <utility>

#include "common/dib.h"
#include "common/log.h"
#include "common/resources.h"
#include "common/text_utils.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/text.h"

namespace {

constexpr int kFontHeight = 18;

plat::Surface LoadPicture(int stringId) {
    const std::string path = LoadResourceString(stringId);
    CDIB dib;
    // A missing picture is logged and comes back as an empty surface; the drawing code skips empty
    // ones, so the dialog still works.
    if (path.empty() || !dib.Load(path)) {
        QM_Misc::Log("****GLITCH: challenge dialog picture missing: " + path, 2);
        return {};
    }
    return dib.ToSurface();
}

plat::DialogTemplate ChallengeTemplate() {
    plat::DialogTemplate t;
    t.id = CChallengeDlg::kTemplateId;
    t.size = {480, 320};  // the background's size once it is loaded
    return t;
}

}  // namespace

int CChallengeDlg::HotIndexAt(plat::Point p) {
    for (std::size_t i = 0; i < kHotRects.size(); ++i) {
        const plat::Rect& r = kHotRects[i];
        // Right and bottom edges are outside, so areas that merely touch never both claim a point.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int>(i);
    }
    return kNone;
}

CChallengeDlg::CChallengeDlg(std::string challenger)
    : plat::Dialog(ChallengeTemplate()),
      m_challenger(std::move(challenger)),
      m_font(QM_Misc::GetFontName(), kFontHeight, plat::Font::kBold) {}

CChallengeDlg::~CChallengeDlg() = default;

std::string CChallengeDlg::responderText() const {
    return "Do you accept a challenge from " + m_challenger + "?";
}

bool CChallengeDlg::onInitDialog() {
    m_background = LoadPicture(IDS_CHALLENGE_BACKGROUND);
    m_hot[0] = LoadPicture(IDS_CHALLENGE_ACCEPT_HOT);
    m_hot[1] = LoadPicture(IDS_CHALLENGE_DECLINE_HOT);
    plat::Size size = layout().size;
    // The dialog takes the background's size, or keeps the template's 480 by 320 without one. The
    // off-screen surface must match it before DrawImage runs.
    if (!m_background.empty()) size = {m_background.width(), m_background.height()};
    m_memory = plat::Surface(size.cx, size.cy);
    plat::Rect place = rect();
    place.right = place.left + size.cx;
    place.bottom = place.top + size.cy;
    move(place);
    DrawImage();
    return true;
}

void CChallengeDlg::DrawImage() {
    if (m_memory.empty()) return;
    plat::Dc dc(m_memory);
    dc.fillRect(m_memory.bounds(), plat::rgb(90, 80, 70));
    if (!m_background.empty()) dc.blit(0, 0, m_background);
    // m_hover serves as an index only after this test, since kNone is no valid entry.
    if (m_hover != kNone) {
        const plat::Surface& hot = m_hot[static_cast<std::size_t>(m_hover)];
        const plat::Rect& r = kHotRects[static_cast<std::size_t>(m_hover)];
        if (!hot.empty()) dc.blit(r.left, r.top, hot);
    }
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(kTextColour);
    dc.setFont(&m_font);
    const unsigned flags = plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX;
    plat::drawText(dc, "Do you accept a challenge ", kTextRects[0], flags);
    plat::drawText(dc, "from " + m_challenger + "?", kTextRects[1], flags);
}

void CChallengeDlg::onPaint(plat::Dc& dc) {
    if (m_memory.empty()) return;
    dc.blit(0, 0, m_memory);
}

void CChallengeDlg::onMouseMove(plat::Point p, unsigned keys) {
    plat::Dialog::onMouseMove(p, keys);
    const int hover = HotIndexAt(p);
    // Without this check each mouse movement would compose and repaint the whole picture.
    if (hover == m_hover) return;
    m_hover = hover;
    DrawImage();
    invalidate(false);
}

void CChallengeDlg::onLButtonUp(plat::Point p, unsigned keys) {
    plat::Dialog::onLButtonUp(p, keys);
    const int hit = HotIndexAt(p);
    // Only the point of release counts; a release outside both areas leaves the dialog open.
    if (hit == 0) endDialog(kAccept);
    else if (hit == 1) endDialog(kDecline);
}

void CChallengeDlg::onDestroy() {
    m_background = {};
    m_hot = {};
    m_memory = {};
    plat::Dialog::onDestroy();
}
