#pragma once
// CSpriteSlider: the arithmetic of a horizontal slider drawn with a thumb picture. All
// positions are pixels of the parent window.
class CSpriteSlider {
public:
    CSpriteSlider() = default;
    CSpriteSlider(int left, int top, int right, int bottom, int maximum, int pageStep, int thumbWidth);

    void Step(int delta) { SetPosition(m_position + delta); }
    void SetPosition(int p);
    // Clamped to 0..(right - left); the position is clamped again.
    void SetMaximum(int m);
    int ThumbLeft() const;
    // Follows a dragged thumb whose middle is at x.
    void TrackTo(int x);
    // A click on the track pages towards it; on the thumb nothing changes.
    void PageTo(int x);
    bool IsOnThumb(int x) const;
    // Within the slider's band: a dragged thumb follows the mouse while it stays here.
    bool IsNear(int x, int y) const;

    int GetPosition() const { return m_position; }
    int GetMaximum() const { return m_maximum; }
    int Top() const { return m_top; }
    int PageStep() const { return m_pageStep; }

private:
    int m_position = 0;
    int m_maximum = 0;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    int m_pageStep = 1;
    int m_thumbWidth = 0;
};
