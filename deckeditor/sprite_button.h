#pragma once
// CSpriteButton: a child window drawn with one picture per state, with a tool tip. It
// lights up while the mouse is over it (holding the capture until the mouse leaves), a
// left press toggles it between up and down and tells the parent, and releasing Space
// tells the parent too. Other released keys go on to the parent.
#include <array>
#include <memory>
#include <string>

#include "common/sprite.h"
#include "platform/core/window.h"
#include "platform/ui/tooltip.h"

class CSpriteButton : public plat::Window {
public:
    enum State { kNormal = 0, kHot = 1, kPressed = 2, kDisabled = 3 };
    static constexpr int kStates = 4;
    using Sprites = std::array<std::unique_ptr<CSprite>, kStates>;

    CSpriteButton();
    ~CSpriteButton() override;

    // A visible child of `parent` on `rect` (parent client coordinates) with control id
    // `id`, which its command messages carry. A missing picture (null or not loaded) is
    // drawn with the normal one. No tool tip when `tip` is empty.
    bool Create(plat::Window& parent, int id, const plat::Rect& rect, Sprites sprites, const std::string& tip);

    int GetState() const { return m_state; }
    // kDisabled makes the button ignore the mouse and Space; kNormal gives them back.
    void SetState(int state);

    plat::LResult windowProc(const plat::Message& m) override;

protected:
    void onPaint(plat::Dc& dc) override;
    // The picture covers the button; nothing is erased under it.
    bool onEraseBackground(plat::Dc&) override { return true; }
    void onMouseMove(plat::Point p, unsigned keys) override;
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onCaptureLost() override;
    bool onKeyUp(int key) override;
    void onKillFocus(plat::WindowHandle next) override;

private:
    const CSprite* SpriteFor(int state) const;

    Sprites m_sprites;
    plat::ToolTip m_tip;
    int m_state = kNormal;
};
