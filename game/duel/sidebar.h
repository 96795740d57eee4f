#pragma once
// The base of every panel that slides in at the side of the duel window: the creature bar,
// the combat panel, the structure bars and the fortress bar. A panel has a background
// picture (named relative to the bitmaps folder), a place in the window and a life of four
// states; the window paints its picture at the draw x, so that a panel shown narrower than
// its width hangs from its right edge.
#include <memory>
#include <string>

#include "common/dib.h"
#include "platform/gfx/geometry.h"

class CSidebar {
public:
    enum State : int { kOpening = 0, kActive = 1, kDeactivated = 2, kClosed = 3 };

    // From the panel's rectangle in the window, or from its corner and size.
    explicit CSidebar(const plat::Rect& rect);
    CSidebar(plat::Point topLeft, plat::Size size);
    virtual ~CSidebar();
    CSidebar(const CSidebar&) = delete;
    CSidebar& operator=(const CSidebar&) = delete;

    // Opening: the picture is loaded.
    virtual void Open();
    virtual void Activate();
    virtual void Deactivate();
    // Closed: the picture is freed.
    virtual void Close();
    // Any old picture goes; the named one is loaded (an empty picture when it cannot be).
    virtual void LoadPicture();
    virtual bool IsActive() const { return m_state == kActive; }
    // The combat panel takes every board click while it is open.
    virtual bool IsCombatPanel() const { return false; }

    // The shown part hangs from the right edge: draw x = left + width - w.
    void SetShownWidth(int w);
    void SetPictureName(std::string name) { m_pictureName = std::move(name); }
    const std::string& GetPictureName() const { return m_pictureName; }

    int GetState() const { return m_state; }
    CDIB* GetPicture() const { return m_picture.get(); }
    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    plat::Rect GetRect() const { return plat::Rect::fromXywh(m_left, m_top, m_width, m_height); }
    int GetDrawX() const { return m_drawX; }
    int GetShownWidth() const { return m_shownWidth; }

protected:
    void SetState(State state) { m_state = state; }

private:
    std::unique_ptr<CDIB> m_picture;
    std::string m_pictureName;
    int m_state = kClosed;
    int m_left;
    int m_top;
    int m_width;
    int m_height;
    int m_drawX;
    int m_shownWidth;
};
