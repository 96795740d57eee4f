#pragma once
// Push buttons: plain, default (a dark frame; Enter in a dialog presses
// it), owner-drawn (drawItem or the draw hook paints each state) and
// picture buttons (up, down and disabled pictures); and owner-drawn check
// boxes. A click - press and release inside, Space, or click() - sends
// bn::Clicked to the parent.
#include <functional>

#include "platform/gfx/surface.h"
#include "platform/ui/control.h"

namespace plat {

// What an owner-drawn control is asked to draw.
struct DrawItem {
    // Actions: why the item is drawn.
    static constexpr unsigned DrawEntire = 1;
    static constexpr unsigned Select = 2;  // the selected state changed
    static constexpr unsigned Focus = 4;   // the focus changed
    // State bits.
    static constexpr unsigned Selected = 1;
    static constexpr unsigned Disabled = 4;
    static constexpr unsigned Checked = 8;
    static constexpr unsigned HasFocus = 16;

    Dc* dc = nullptr;
    Rect rect;             // the item's rectangle in the control
    unsigned action = DrawEntire;
    unsigned state = 0;
    int controlId = 0;
    int index = -1;        // list items: the item's index
    std::uintptr_t data = 0;  // list items: the item's data
};

class Button : public Control {
public:
    const char* className() const override { return "Button"; }
    static constexpr unsigned DefPush = 1u << 0;
    static constexpr unsigned OwnerDraw = 1u << 1;
    // A check box or radio button: Space works it, while Return in a dialog still goes to
    // the default button. A CheckBox carries it whatever style it is made with.
    static constexpr unsigned CheckBox = 1u << 2;

    // Pictures make a picture button. Down and disabled may be empty: the
    // up picture serves, pressed drawn one pixel down and right.
    void setPictures(Surface up, Surface down = {}, Surface disabled = {});
    bool hasPictures() const { return !up_.empty(); }
    // Resizes the button to its up picture.
    void sizeToPicture();

    using DrawHook = std::function<void(DrawItem&)>;
    void setDrawHook(DrawHook hook) { drawHook_ = std::move(hook); }

    // Presses the button in code: sends bn::Clicked.
    void click();
    bool isPressed() const { return pressed_; }
    bool checked() const { return checked_; }
    void setChecked(bool checked);

    bool isPushButton() const { return (style() & CheckBox) == 0; }
    bool isDefaultButton() const override { return defaultLook_; }
    void setDefaultButton(bool on) override;
    bool wantsKey(int key) const override;

protected:
    // Owner-drawn buttons: the base calls the draw hook.
    virtual void drawItem(DrawItem& item);

    void defaultColors(ControlColors& c) const override;
    void onCreateControl() override;
    bool takesDoubleClicks() const override { return true; }
    void onPaint(Dc& dc) override;
    void onLButtonDown(Point p, unsigned keys) override;
    void onLButtonUp(Point p, unsigned keys) override;
    void onMouseMove(Point p, unsigned keys) override;
    void onCaptureLost() override;
    bool onKeyDown(int key, bool repeat) override;
    bool onKeyUp(int key) override;
    void onSetFocus(WindowHandle previous) override;
    void onKillFocus(WindowHandle next) override;
    void onEnable(bool enabled) override;

private:
    void setPressed(bool pressed);
    void paintPlain(Dc& dc);
    void paintPicture(Dc& dc);

    Surface up_, down_, disabled_;
    DrawHook drawHook_;
    bool pressed_ = false;     // drawn down
    bool tracking_ = false;    // mouse held after a press on the button
    bool spaceDown_ = false;
    bool checked_ = false;
    bool defaultLook_ = false;
    unsigned pendingAction_ = 0;
};

// A check box: its parent ticks it (setChecked) when it is clicked.
class CheckBox : public Button {
protected:
    void onCreateControl() override;
};

}  // namespace plat
