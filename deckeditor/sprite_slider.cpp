/*
 * Converts between a position from 0 to the maximum and the thumb's left pixel. Position changes
 * end in SetPosition, whose clamp keeps steps and drags in range. The thumb's travel is the
 * slider's width less the thumb's.
 */
#include "deckeditor/sprite_slider.h"

#include <algorithm>
#include <cstdint>

CSpriteSlider::CSpriteSlider(int left, int top, int right, int bottom, int maximum, int pageStep, int thumbWidth)
    : m_left(left), m_top(top), m_right(right), m_bottom(bottom), m_pageStep(pageStep), m_thumbWidth(thumbWidth) {
    SetMaximum(maximum);
}

void CSpriteSlider::SetPosition(int p) { m_position = std::clamp(p, 0, m_maximum); }

void CSpriteSlider::SetMaximum(int m) {
    m_maximum = std::clamp(m, 0, std::max(0, m_right - m_left));
    SetPosition(m_position);
}

int CSpriteSlider::ThumbLeft() const {
    if (m_maximum == 0) return m_left;
    const std::int64_t track = m_right - m_thumbWidth - m_left;
    // With left 10, right 110, thumb width 20 and maximum 40, position 10 gives 10 + 80 * 10 / 40
    // = 30.
    return m_left + static_cast<int>(track * m_position / m_maximum);
}

void CSpriteSlider::TrackTo(int x) {
    const std::int64_t track = m_right - m_thumbWidth - m_left;
    // A thumb as wide as the slider leaves no travel to divide by.
    if (track <= 0) {
        SetPosition(0);
        return;
    }
    const std::int64_t p = std::int64_t{m_maximum} * (x - m_thumbWidth / 2 - m_left) / track;
    SetPosition(static_cast<int>(std::clamp<std::int64_t>(p, 0, m_maximum)));
}

void CSpriteSlider::PageTo(int x) {
    const int thumb = ThumbLeft();
    if (x < thumb)
        Step(-m_pageStep);
    else if (x > thumb + m_thumbWidth)
        Step(m_pageStep);
}

bool CSpriteSlider::IsOnThumb(int x) const {
    const int thumb = ThumbLeft();
    return x > thumb && x < thumb + m_thumbWidth;
}

bool CSpriteSlider::IsNear(int x, int y) const {
    return x >= m_left && x <= m_right && y >= m_top - 10 && y <= m_bottom + 10;
}
