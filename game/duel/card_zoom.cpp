/*
 * Works out the sizes and places of the zoom without touching a window. After Start, each Tick
 * reports the step taken and prepares the size for the next one, so m_size runs ahead of m_placed.
 * BeginShrink changes the direction once, and Tick then counts down to Done.
 */
#include "game/duel/card_zoom.h"

#include <algorithm>

plat::Point CCardZoom::Origin(std::optional<plat::Point> boardPoint, plat::Point clientOrigin) {
    const plat::Point p = boardPoint.value_or(kGameWidePoint);
    return {p.x + clientOrigin.x + kOriginOffset.x, p.y + clientOrigin.y + kOriginOffset.y};
}

plat::Size CCardZoom::FullSize(plat::Size frame, bool smallLook) {
    if (frame.cx > 0 && frame.cy > 0) return frame;
    return smallLook ? kSmallLookSize : kBigLookSize;
}

// A 200 x 100 window centred on (790, 10), with the client area at (0, 0), would start at (690,
// -40); it is moved to (600, 0).
plat::Rect CCardZoom::Place(plat::Point origin, plat::Size size, plat::Point clientOrigin) {
    int left = std::max(origin.x - size.cx / 2, clientOrigin.x);
    int top = std::max(origin.y - size.cy / 2, clientOrigin.y);
    if (top + size.cy > clientOrigin.y + kClientSize.cy) top = clientOrigin.y + kClientSize.cy - size.cy;
    if (left + size.cx > clientOrigin.x + kClientSize.cx) left = clientOrigin.x + kClientSize.cx - size.cx;
    return plat::Rect::fromXywh(left, top, size.cx, size.cy);
}

plat::Rect CCardZoom::ScaleArt(plat::Point artPos, plat::Size artSize, int width, int fullWidth) {
    if (fullWidth <= 0) return {};
    // One scale from the widths serves both directions, and fractions are cut off: at half width
    // an art height of 125 becomes 62.
    const double scale = static_cast<double>(width) / fullWidth;
    return plat::Rect::fromXywh(static_cast<int>(artPos.x * scale), static_cast<int>(artPos.y * scale),
                                static_cast<int>(artSize.cx * scale), static_cast<int>(artSize.cy * scale));
}

void CCardZoom::Start(plat::Point origin, plat::Size full) {
    m_origin = origin;
    m_full = {std::max(1, full.cx), std::max(1, full.cy)};
    // At least a pixel a step, or the window would never grow or shrink.
    m_step = {std::max(1, m_full.cx / 10), std::max(1, m_full.cy / 10)};
    m_size = m_step;
    m_placed = {};
    m_shrinking = false;
}

CCardZoom::Step CCardZoom::Tick() {
    if (!m_shrinking) {
        // Growth ends as soon as either side reaches full size. For 158 x 213 the widths are 15,
        // 30, 60 and 120, then full.
        if (m_size.cx < m_full.cx && m_size.cy < m_full.cy) {
            m_placed = m_size;
            m_size = {m_size.cx * 2, m_size.cy * 2};
            return Step::Grew;
        }
        m_size = m_placed = m_full;
        return Step::Grown;
    }
    // The first shrink step after a rest is still full size. For 158 x 213 the eleventh is 8 x 3,
    // and the next tick is Done.
    if (m_size.cx > 0 && m_size.cy > 0) {
        m_placed = m_size;
        m_size = {m_size.cx - m_step.cx, m_size.cy - m_step.cy};
        return Step::Shrank;
    }
    return Step::Done;
}

bool CCardZoom::BeginShrink() {
    if (m_shrinking) return false;
    m_shrinking = true;
    // Doubling may have prepared a size beyond the full one, such as 240 for a width of 158, so it
    // is cut back before shrinking starts.
    m_size = {std::min(m_size.cx, m_full.cx), std::min(m_size.cy, m_full.cy)};
    return true;
}

plat::Rect CCardZoom::ShrinkDamage(plat::Point clientOrigin) const {
    const int hx = (m_step.cx + m_size.cx + 2) / 2;
    const int hy = (m_step.cy + m_size.cy + 2) / 2;
    return Place(m_origin, {2 * hx, 2 * hy}, clientOrigin);
}
