/*
 * Draws a sprite straight into the host's board picture, so every change has to follow one order:
 * Erase at the old place, change the position or picture, SaveBackground, then draw. m_x and m_y
 * hold board positions without the side panel's shift, which is taken off at each use, so the
 * panel's state is asked for anew each time. Without a host or a board picture, or while drawing
 * is suspended, nothing is drawn but the position still changes.
 */
#include "common/board_sprite.h"

CBoardSprite::CBoardSprite(CBoardSpriteHost* host, const CDIB& frame, int x, int y, bool centred) : m_host(host) {
    // The picture comes first because centring needs its size. The background is saved before the
    // draw, or it would contain the sprite itself.
    BuildPicture(frame);
    m_x = centred ? x - GetWidth() / 2 : x;
    m_y = centred ? y - GetHeight() / 2 : y;
    m_background.CreateImage(kSize, kSize);
    SaveBackground(m_x, m_y);
    DrawHere();
}

CBoardSprite::~CBoardSprite() {
    // Erase calls the host, so the host must outlive a visible sprite.
    if (m_visible) Erase();
}

void CBoardSprite::BuildPicture(const CDIB& frame) {
    CreateImage(kSize, kSize);
    const int fw = frame.GetWidth();
    const int fh = frame.GetHeight();
    // The frame keeps its transparent colour out, so the square stays 0 around it: the
    // sprite's own transparent colour.
    frame.DrawTransparent(*this, true, (kSize - fw) / 2, (kSize - fh) / 2, fw, fh, 0, 0, true);
}

int CBoardSprite::Shift() const { return m_host && m_host->IsBoardPushed() ? kBoardShift : 0; }

bool CBoardSprite::CanDraw() const {
    return m_host && m_host->GetBoardPicture() && !m_host->IsDrawingSuspended();
}

bool CBoardSprite::ClipToBoard(int& x, int& y, int& w, int& h, int& sx, int& sy) const {
    const bool pushed = Shift() != 0;
    // The shift comes off before the left edge is tested. With the board pushed, x 440 and w 90
    // become x 214; the cut of 18 then gives x 232, w 72 and sx 18.
    x -= Shift();
    if (x < kBoardLeft) {
        const int cut = kBoardLeft - x;
        w -= cut;
        sx += cut;
        x = kBoardLeft;
    }
    // The right edge is cut here only while the board is pushed; the bottom edge is not cut here
    // at all.
    if (pushed) {
        if (x > kPushedRight) return false;
        if (x + w > kPushedRight) w = kPushedRight - x;
    }
    if (y < kBoardTop) {
        const int cut = kBoardTop - y;
        h -= cut;
        sy += cut;
        y = kBoardTop;
    }
    // A draw wholly left of or above the area has a width or height of zero or less by now.
    return w >= 1 && h >= 1;
}

void CBoardSprite::DrawClipped(CDIB& target, bool transparent, int x, int y, int w, int h, int sx, int sy) {
    if (!CanDraw()) return;
    if (!ClipToBoard(x, y, w, h, sx, sy)) return;
    DrawTransparent(target, transparent, x, y, w, h, sx, sy, true);
    m_host->InvalidateBoard(plat::Rect::fromXywh(x, y, w, h));
}

void CBoardSprite::DrawHere() {
    if (!CanDraw()) return;
    DrawClipped(*m_host->GetBoardPicture(), true, m_x, m_y, GetWidth(), GetHeight(), 0, 0);
}

void CBoardSprite::SaveBackground(int x, int y) {
    if (!m_host) return;
    CDIB* board = m_host->GetBoardPicture();
    if (!board) return;
    // From where the sprite is drawn, so that Erase puts it back in the same place.
    board->CopyMarked(m_background, 0, 0, m_background.GetWidth(), m_background.GetHeight(), x - Shift(), y, -1);
}

void CBoardSprite::Erase() {
    if (!CanDraw()) return;
    CDIB* board = m_host->GetBoardPicture();
    // Works on a copy, so m_background stays as saved. DrawSquareUnder paints the square's present
    // look over it; where no square lies under the centre, the saved pixels are used.
    CDIB restored;
    if (!restored.CopyFrom(m_background)) return;
    const plat::Point origin{m_x - Shift(), m_y};
    const plat::Point centre{origin.x + restored.GetWidth() / 2, origin.y + restored.GetHeight() / 2};
    m_host->DrawSquareUnder(centre, restored, origin);
    // Starts from the unshifted position again, because ClipToBoard takes the shift off itself.
    int x = m_x, y = m_y, w = restored.GetWidth(), h = restored.GetHeight(), sx = 0, sy = 0;
    if (ClipToBoard(x, y, w, h, sx, sy)) {
        restored.Copy(*board, false, 0, x, y, w, h, sx, sy);
        m_host->InvalidateBoard(plat::Rect::fromXywh(x, y, w, h));
    }
    // The copy above may have covered other groups' sprites that overlap this one. The owner's are
    // left out.
    m_host->RedrawGroupSprites(m_owner);
}

void CBoardSprite::MoveTo(int x, int y, bool centred) {
    // A hidden sprite ignores the move and keeps its old position.
    if (!m_visible) return;
    Erase();
    m_x = centred ? x - GetWidth() / 2 : x;
    m_y = centred ? y - GetHeight() / 2 : y;
    SaveBackground(m_x, m_y);
    DrawHere();
}

void CBoardSprite::SetFrame(const CDIB& frame, bool recentre) {
    // Must come before BuildPicture, since Erase restores the old picture's area.
    if (m_visible) Erase();
    const int oldWidth = GetWidth();
    const int oldHeight = GetHeight();
    BuildPicture(frame);
    if (recentre) {
        m_x += (oldWidth - GetWidth()) / 2;
        m_y += (oldHeight - GetHeight()) / 2;
    }
    if (!m_visible) return;
    SaveBackground(m_x, m_y);
    DrawHere();
}

void CBoardSprite::Refresh() {
    // Does not save the background again: the board already shows the sprite, which would become
    // part of it.
    if (m_visible) DrawHere();
}

void CBoardSprite::Hide() {
    if (!m_visible) return;
    // Cleared before Erase, so that host code called from there already sees the sprite as hidden.
    m_visible = false;
    Erase();
}

void CBoardSprite::Show() {
    if (m_visible) return;
    // Must be set first, as MoveTo returns at once for a hidden sprite.
    m_visible = true;
    MoveTo(m_x, m_y, false);
}
