#pragma once
// Scrolling controls: the scroll bar (also drawn inside list boxes, rich
// edits and list views), the slider and the spin (up-down) control. Each
// reports to its owner with msg::HScroll or msg::VScroll (wParam = code |
// position << 16, lParam = the sender's handle).
//
// As in the classic controls, a scroll bar does not move itself: its owner
// answers the message by setting the position. Sliders and spins move and
// then report.
#include <functional>

#include "platform/ui/control.h"

namespace plat {

struct ScrollRange {
    int min = 0;
    int max = 0;
    int page = 0;  // 0: no proportional thumb
    int pos = 0;
    // The highest position a page still fits at.
    int maxPos() const;
};

// The geometry, painting and mouse tracking of one scroll bar inside a
// window. The host forwards its mouse messages while the bar is tracked
// and gets the scroll codes through the callback.
class ScrollBarPart {
public:
    enum class Hit { None, LineUp, LineDown, PageUp, PageDown, Thumb };
    static constexpr int kThickness = 16;

    ScrollBarPart(Window& host, bool vertical, std::uintptr_t timerId);
    void setArea(const Rect& area) { area_ = area; }
    const Rect& area() const { return area_; }
    bool vertical() const { return vertical_; }
    void setVertical(bool vertical) { vertical_ = vertical; }
    ScrollRange& range() { return range_; }
    const ScrollRange& range() const { return range_; }
    // Clamps and stores the position.
    void setPos(int pos);

    void paint(Dc& dc) const;
    Hit hit(Point p) const;
    Rect thumbRect() const;

    // Mouse tracking: returns true when the bar took the press.
    using Callback = std::function<void(int code, int pos)>;
    bool mouseDown(Point p, const Callback& callback);
    void mouseMove(Point p);
    void mouseUp(Point p);
    bool tracking() const { return tracking_ != Hit::None; }
    void cancel();

private:
    int trackLength() const;
    int thumbLength() const;
    // The position the thumb stands for when dragged to `p`.
    int thumbPosAt(Point p) const;
    void repeat();

    Window& host_;
    bool vertical_;
    std::uintptr_t timerId_;
    Rect area_;
    ScrollRange range_;
    Hit tracking_ = Hit::None;
    bool pressedInside_ = false;
    Point last_;
    int grabOffset_ = 0;
    Callback callback_;
};

class ScrollBar : public Control {
public:
    const char* className() const override { return "ScrollBar"; }
    static constexpr unsigned Vertical = 1u << 0;

    void setRange(int min, int max);
    void setPage(int page);
    void setPos(int pos);
    const ScrollRange& range() const { return part_.range(); }
    int pos() const { return part_.range().pos; }

    ScrollBar() : part_(*this, false, 1) {}

protected:
    void onCreateControl() override;
    void onSize(Size) override;
    void onPaint(Dc& dc) override;
    void onLButtonDown(Point p, unsigned keys) override;
    void onMouseMove(Point p, unsigned keys) override;
    void onLButtonUp(Point p, unsigned keys) override;
    void onCaptureLost() override { part_.cancel(); }

private:
    ScrollBarPart part_;
};

// A trackbar: a channel and a thumb that the mouse and the arrow keys move.
class Slider : public Control {
public:
    const char* className() const override { return "Slider"; }
    static constexpr unsigned Vertical = 1u << 0;

    void setRange(int min, int max);
    void setPos(int pos);  // no notification
    int pos() const { return pos_; }
    int rangeMin() const { return min_; }
    int rangeMax() const { return max_; }
    void setPageSize(int page) { page_ = page; }
    bool wantsKey(int) const override { return false; }

protected:
    void defaultColors(ControlColors& c) const override;
    void onPaint(Dc& dc) override;
    void onLButtonDown(Point p, unsigned keys) override;
    void onMouseMove(Point p, unsigned keys) override;
    void onLButtonUp(Point p, unsigned keys) override;
    bool onKeyDown(int key, bool repeat) override;
    bool onMouseWheel(int delta, Point screenPt, unsigned keys) override;
    void onSetFocus(WindowHandle) override { refresh(); }
    void onKillFocus(WindowHandle) override { refresh(); }

private:
    bool vertical() const { return (style() & Vertical) != 0; }
    Rect channel() const;
    Rect thumb() const;
    int posFromPixel(int pixel) const;
    void moveTo(int pos, int code);

    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
    int page_ = 0;  // 0: a fifth of the range
    bool dragging_ = false;
};

// Two arrow buttons that step a position within a range (up adds one) and
// report it with sb::ThumbPosition, or with sb::LineUp and sb::LineDown
// when setLineCodes is on. A buddy edit shows the position.
class Spin : public Control {
public:
    const char* className() const override { return "Spin"; }
    static constexpr unsigned Horizontal = 1u << 0;
    static constexpr unsigned Wrap = 1u << 1;

    void setRange(int min, int max);
    void setPos(int pos);
    int pos() const { return pos_; }
    void setBuddy(Window* buddy) { buddy_ = buddy ? buddy->handle() : 0; }
    // Where the reports go; the parent by default.
    void setTarget(Window* target) { target_ = target ? target->handle() : 0; }
    void setLineCodes(bool on) { lineCodes_ = on; }

protected:
    void onPaint(Dc& dc) override;
    void onLButtonDown(Point p, unsigned keys) override;
    void onLButtonUp(Point p, unsigned keys) override;
    void onCaptureLost() override;
    bool takesDoubleClicks() const override { return true; }

private:
    void step(int dir);
    Rect half(int which) const;  // 0 up (or right), 1 down (or left)

    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
    WindowHandle buddy_ = 0;
    WindowHandle target_ = 0;
    bool lineCodes_ = false;
    int pressed_ = -1;
};

}  // namespace plat
