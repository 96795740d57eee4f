/*
 * Turns presses, drags, keys, wheel turns and timer ticks into scroll codes with a position, and
 * sends them to an owner window through report(). ScrollBarPart holds the geometry and tracking of
 * a bar inside a host window: mouseDown() takes the capture, mouseMove() and the timer-driven
 * repeat() feed the callback, and mouseUp() or cancel() ends the tracking. Painting and hit
 * testing share trackLength() and thumbRect(), so the picture and the clickable zones agree.
 * ScrollBar wraps one such part, while Slider and Spin keep a position of their own and change it
 * before they report it.
 */
#include "platform/ui/scroll.h"

#include <algorithm>
#include <string>

#include "platform/core/event_loop.h"
#include "platform/core/keys.h"
#include "platform/ui/edit.h"
#include "platform/ui/style.h"

namespace plat {

namespace {

constexpr unsigned kRepeatFirstMs = 400;
constexpr unsigned kRepeatMs = 50;

// The code takes the low 16 bits and the position the next 16 as a signed value, so a receiver has
// to sign-extend it: -1 travels as 0xFFFF. Positions outside 16 bits are pinned rather than
// wrapped, so 40000 arrives as 32767.
WParam scrollParam(int code, int pos) {
    return static_cast<WParam>(static_cast<std::uint16_t>(code)) |
           (static_cast<WParam>(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(pos, -32768, 32767))))
            << 16);
}

void report(Window& from, WindowHandle target, bool vertical, int code, int pos) {
    // A target of 0 means the parent. A handle that no longer resolves to a window drops the
    // report.
    Window* t = target ? Window::fromHandle(target) : from.parent();
    if (!t) return;
    sendMessage(t, vertical ? msg::VScroll : msg::HScroll, scrollParam(code, pos), static_cast<LParam>(from.handle()));
}

}  // namespace

int ScrollRange::maxPos() const {
    // With max 99 and page 10 the last position is 90, which shows 90 to 99. A page larger than
    // the range would give a value below min, so the result is held at min.
    const int top = page > 0 ? max - page + 1 : max;
    return std::max(min, top);
}

ScrollBarPart::ScrollBarPart(Window& host, bool vertical, std::uintptr_t timerId)
    : host_(host), vertical_(vertical), timerId_(timerId) {}

// std::clamp needs its lower bound not to exceed the upper one; maxPos() guarantees that by not
// going below min.
void ScrollBarPart::setPos(int pos) { range_.pos = std::clamp(pos, range_.min, range_.maxPos()); }

int ScrollBarPart::trackLength() const {
    const int len = vertical_ ? area_.height() : area_.width();
    const int thick = vertical_ ? area_.width() : area_.height();
    // The arrow buttons are square until the bar is too short for two of them, then they share its
    // length. A bar 16 by 200 leaves a track of 168; one 16 by 20 has two 10-pixel arrows and no
    // track.
    return std::max(0, len - 2 * std::min(thick, len / 2));
}

int ScrollBarPart::thumbLength() const {
    const int track = trackLength();
    const int thick = vertical_ ? area_.width() : area_.height();
    // Zero means there is no thumb: nothing to scroll, or a track shorter than the 8-pixel
    // minimum. This test also keeps the bounds of the clamp below in order.
    if (range_.max <= range_.min || track < 8) return 0;
    if (range_.page <= 0) return std::min(thick, track);
    const long long span = static_cast<long long>(range_.max) - range_.min + 1;
    // The thumb takes the page's share of the track: 168 pixels, page 10 and range 0 to 99 give
    // 168 * 10 / 100 = 16. The product is 64-bit because large ranges would overflow an int.
    const int len = static_cast<int>(static_cast<long long>(track) * range_.page / span);
    return std::clamp(len, 8, track);
}

Rect ScrollBarPart::thumbRect() const {
    const int thumb = thumbLength();
    if (thumb <= 0) return {};
    const int len = vertical_ ? area_.height() : area_.width();
    const int arrow = (len - trackLength()) / 2;
    const int travel = trackLength() - thumb;
    const int span = range_.maxPos() - range_.min;
    // Maps the position onto the free travel. With track 168, thumb 16 and positions 0 to 90,
    // position 45 lies 152 * 45 / 90 = 76 pixels past the first arrow. When the page covers the
    // whole range the span is 0 and the thumb stays at the start.
    const int off = span > 0 ? static_cast<int>(static_cast<long long>(travel) * (range_.pos - range_.min) / span) : 0;
    if (vertical_) return {area_.left, area_.top + arrow + off, area_.right, area_.top + arrow + off + thumb};
    return {area_.left + arrow + off, area_.top, area_.left + arrow + off + thumb, area_.bottom};
}

ScrollBarPart::Hit ScrollBarPart::hit(Point p) const {
    if (!area_.contains(p)) return Hit::None;
    const int len = vertical_ ? area_.height() : area_.width();
    const int arrow = (len - trackLength()) / 2;
    const int at = vertical_ ? p.y - area_.top : p.x - area_.left;
    // The arrows are tested before the thumb, so they still take presses when there is no thumb.
    // The bare track then counts as no hit.
    if (at < arrow) return Hit::LineUp;
    if (at >= len - arrow) return Hit::LineDown;
    const Rect t = thumbRect();
    if (t.empty()) return Hit::None;
    if (t.contains(p)) return Hit::Thumb;
    const int thumbStart = vertical_ ? t.top : t.left;
    return (vertical_ ? p.y : p.x) < thumbStart ? Hit::PageUp : Hit::PageDown;
}

void ScrollBarPart::paint(Dc& dc) const {
    if (area_.empty()) return;
    dc.fillRect(area_, sys::ScrollTrack);
    const int len = vertical_ ? area_.height() : area_.width();
    const int arrow = (len - trackLength()) / 2;
    const bool active = range_.max > range_.min;
    const Rect first = vertical_ ? Rect{area_.left, area_.top, area_.right, area_.top + arrow}
                                 : Rect{area_.left, area_.top, area_.left + arrow, area_.bottom};
    const Rect second = vertical_ ? Rect{area_.left, area_.bottom - arrow, area_.right, area_.bottom}
                                  : Rect{area_.right - arrow, area_.top, area_.right, area_.bottom};
    const Rect buttons[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const Rect& b = buttons[i];
        dc.fillRect(b, sys::Face);
        // An arrow looks pressed only while it is the tracked part and the pointer is over it, so
        // sliding off releases the look without ending the tracking.
        const bool down = pressedInside_ && ((i == 0 && tracking_ == Hit::LineUp) || (i == 1 && tracking_ == Hit::LineDown));
        if (down) {
            dc.frameRect(b, sys::Shadow);
        } else {
            sys::raisedEdge(dc, b);
        }
        const int dir = vertical_ ? (i == 0 ? 0 : 1) : (i == 0 ? 2 : 3);
        sys::arrow(dc, down ? b.offset(1, 1) : b, dir, active ? sys::WindowText : sys::Shadow);
    }
    const Rect t = thumbRect();
    if (!t.empty()) {
        dc.fillRect(t, sys::Face);
        sys::raisedEdge(dc, t);
    }
}

bool ScrollBarPart::mouseDown(Point p, const Callback& callback) {
    const Hit h = hit(p);
    if (h == Hit::None) return false;
    // The tracking state is stored before the callback first runs, so a handler that asks
    // tracking() already gets true.
    callback_ = callback;
    tracking_ = h;
    pressedInside_ = true;
    last_ = p;
    host_.setCapture();
    if (h == Hit::Thumb) {
        const Rect t = thumbRect();
        // Remembers where in the thumb the press landed, so that the thumb keeps that spot under
        // the pointer instead of jumping. A thumb press sends no code and starts no timer; the
        // moves do the reporting.
        grabOffset_ = vertical_ ? p.y - t.top : p.x - t.left;
        return true;
    }
    const int code = h == Hit::LineUp ? sb::LineUp : h == Hit::LineDown ? sb::LineDown : h == Hit::PageUp ? sb::PageUp : sb::PageDown;
    // Line and page codes carry the current position, not the next one; the owner works out the
    // step and calls setPos().
    if (callback_) callback_(code, range_.pos);
    // The first step has already happened, so this longer delay separates a click from a hold.
    // After it, repeat() sets the same timer id to the shorter interval.
    host_.setTimer(timerId_, kRepeatFirstMs, [this](std::uintptr_t) { repeat(); });
    host_.invalidate(area_, false);
    return true;
}

void ScrollBarPart::repeat() {
    host_.setTimer(timerId_, kRepeatMs, [this](std::uintptr_t) { repeat(); });
    if (tracking_ == Hit::None || tracking_ == Hit::Thumb) return;
    // Tests the last known pointer position again at each tick, because the owner may have moved
    // the thumb since. Holding an arrow with the pointer outside it pauses the scrolling, and
    // coming back resumes it.
    const Hit now = hit(last_);
    if (now != tracking_) return;  // a page scroll stops when the thumb reaches the mouse
    const int code = now == Hit::LineUp ? sb::LineUp : now == Hit::LineDown ? sb::LineDown : now == Hit::PageUp ? sb::PageUp : sb::PageDown;
    if (callback_) callback_(code, range_.pos);
}

void ScrollBarPart::mouseMove(Point p) {
    if (tracking_ == Hit::None) return;
    last_ = p;
    // For arrows and pages a move only updates the pointer position and the pressed look; the
    // timer sends the codes.
    if (tracking_ != Hit::Thumb) {
        const bool inside = hit(p) == tracking_;
        if (inside != pressedInside_) {
            pressedInside_ = inside;
            host_.invalidate(area_, false);
        }
        return;
    }
    if (callback_) callback_(sb::ThumbTrack, thumbPosAt(p));
}

int ScrollBarPart::thumbPosAt(Point p) const {
    const int thumb = thumbLength();
    const int len = vertical_ ? area_.height() : area_.width();
    const int arrow = (len - trackLength()) / 2;
    const int travel = trackLength() - thumb;
    const int at = (vertical_ ? p.y - area_.top : p.x - area_.left) - arrow - grabOffset_;
    const int span = range_.maxPos() - range_.min;
    int pos = range_.min;
    // The inverse of thumbRect(), rounded to the nearest position by adding half the travel. With
    // travel 152 and span 90, pixel 77 gives (77 * 90 + 76) / 152 = 46, where plain division would
    // give 45. Dragging past an end holds at that end.
    if (travel > 0) pos = range_.min + static_cast<int>((static_cast<long long>(std::clamp(at, 0, travel)) * span + travel / 2) / travel);
    return pos;
}

void ScrollBarPart::mouseUp(Point p) {
    if (tracking_ == Hit::None) return;
    // Handles the release point as a last move, so a thumb drag sends a final ThumbTrack before
    // its ThumbPosition.
    mouseMove(p);
    const Hit was = tracking_;
    tracking_ = Hit::None;
    pressedInside_ = false;
    host_.killTimer(timerId_);
    host_.releaseCapture();
    host_.invalidate(area_, false);
    // Calls a copy, so a handler that starts new tracking and replaces callback_ does not destroy
    // the function while it runs.
    const Callback cb = callback_;
    if (!cb) return;
    if (was == Hit::Thumb) {
        // The last tracked position is the one the thumb ends at.
        cb(sb::ThumbPosition, thumbPosAt(p));
    }
    // Reads the position after the ThumbPosition call, so EndScroll carries whatever the owner has
    // set in answer.
    cb(sb::EndScroll, range_.pos);
}

// Ends tracking without sending EndScroll and without releasing the capture. ScrollBar uses it
// when the capture has already been lost.
void ScrollBarPart::cancel() {
    tracking_ = Hit::None;
    pressedInside_ = false;
    host_.killTimer(timerId_);
}

// ---- ScrollBar

void ScrollBar::onCreateControl() {
    // The constructor makes the part horizontal; the real direction is taken from the style here.
    part_.setVertical((style() & Vertical) != 0);
    part_.setArea(clientRect());
}

void ScrollBar::onSize(Size) { part_.setArea(clientRect()); }

void ScrollBar::setRange(int min, int max) {
    part_.range().min = min;
    part_.range().max = std::max(min, max);
    // Storing the old position again clamps it to the new limits: with page 10, position 80
    // becomes 41 when the range shrinks to 0 to 50.
    part_.setPos(part_.range().pos);
    invalidate(false);
}

void ScrollBar::setPage(int page) {
    part_.range().page = std::max(0, page);
    // A larger page lowers the highest position, so position 95 of 0 to 99 falls back to 90 when
    // the page goes from 0 to 10.
    part_.setPos(part_.range().pos);
    invalidate(false);
}

void ScrollBar::setPos(int pos) {
    part_.setPos(pos);
    invalidate(false);
}

void ScrollBar::onPaint(Dc& dc) { part_.paint(dc); }

void ScrollBar::onLButtonDown(Point p, unsigned) {
    if (!acceptsInput()) return;
    const bool vertical = part_.vertical();
    part_.mouseDown(p, [this, vertical](int code, int pos) { report(*this, 0, vertical, code, pos); });
}

void ScrollBar::onMouseMove(Point p, unsigned) { part_.mouseMove(p); }
void ScrollBar::onLButtonUp(Point p, unsigned) { part_.mouseUp(p); }

// ---- Slider

namespace {
// Pixels across and along the channel. Both are odd, so the thumb has a middle pixel to centre on
// the position.
constexpr int kThumbLong = 21;
constexpr int kThumbShort = 11;
}  // namespace

void Slider::defaultColors(ControlColors& c) const {
    c.text = sys::WindowText;
    c.bkColor = sys::Face;
    c.brush = sys::Face;
}

void Slider::setRange(int min, int max) {
    min_ = min;
    max_ = std::max(min, max);
    pos_ = std::clamp(pos_, min_, max_);
    refresh();
}

void Slider::setPos(int pos) {
    pos_ = std::clamp(pos, min_, max_);
    refresh();
}

Rect Slider::channel() const {
    const Rect r = clientRect();
    if (vertical()) {
        const int cx = r.width() / 2;
        return {cx - 2, kThumbShort / 2 + 2, cx + 2, r.bottom - kThumbShort / 2 - 2};
    }
    const int cy = r.height() / 2;
    // The ends are inset by 7 pixels, so a thumb centred on either end reaches 5 pixels beyond the
    // channel and stays 2 inside the window. A 200-pixel slider has its channel from 7 to 193.
    return {kThumbShort / 2 + 2, cy - 2, r.right - kThumbShort / 2 - 2, cy + 2};
}

Rect Slider::thumb() const {
    const Rect ch = channel();
    const int span = max_ - min_;
    if (vertical()) {
        const int travel = ch.height();
        const int y = ch.top + (span > 0 ? static_cast<int>(static_cast<long long>(travel) * (pos_ - min_) / span) : 0);
        const int cx = clientRect().width() / 2;
        return {cx - kThumbLong / 2, y - kThumbShort / 2, cx - kThumbLong / 2 + kThumbLong, y - kThumbShort / 2 + kThumbShort};
    }
    const int travel = ch.width();
    const int x = ch.left + (span > 0 ? static_cast<int>(static_cast<long long>(travel) * (pos_ - min_) / span) : 0);
    const int cy = clientRect().height() / 2;
    return {x - kThumbShort / 2, cy - kThumbLong / 2, x - kThumbShort / 2 + kThumbShort, cy - kThumbLong / 2 + kThumbLong};
}

int Slider::posFromPixel(int pixel) const {
    const Rect ch = channel();
    const int start = vertical() ? ch.top : ch.left;
    const int travel = vertical() ? ch.height() : ch.width();
    if (travel <= 0) return min_;
    const long long span = static_cast<long long>(max_) - min_;
    const long long at = std::clamp(pixel - start, 0, travel);
    // Rounds to the nearest position, undoing the mapping in thumb(): with a channel from 7 to 193
    // and range 0 to 100, pixel 100 gives (93 * 100 + 93) / 186 = 50.
    return min_ + static_cast<int>((at * span + travel / 2) / travel);
}

// The path for user input; setPos() changes the position silently. Callers may pass a value beyond
// the range, as it is clamped here. The report goes out even when the position stays the same, so
// a key pressed at the end of the range still notifies the parent.
void Slider::moveTo(int pos, int code) {
    pos = std::clamp(pos, min_, max_);
    if (pos != pos_) {
        pos_ = pos;
        refresh();
    }
    report(*this, 0, vertical(), code, pos_);
}

void Slider::onPaint(Dc& dc) {
    const ControlColors c = colors();
    paintBackground(dc, c, clientRect());
    const Rect ch = channel();
    sys::edge3d(dc, ch, sys::Shadow, sys::Highlight);
    const Rect t = thumb();
    dc.fillRect(t, sys::Face);
    sys::raisedEdge(dc, t);
    if (hasFocus()) sys::focusRect(dc, clientRect());
}

void Slider::onLButtonDown(Point p, unsigned) {
    if (!acceptsInput()) return;
    setFocus();
    if (thumb().contains(p)) {
        dragging_ = true;
        setCapture();
        return;
    }
    // Without a page size a click moves a fifth of the range, 20 for 0 to 100. The minimum of 1
    // keeps ranges shorter than 5 from not moving at all.
    const int page = page_ > 0 ? page_ : std::max(1, (max_ - min_) / 5);
    const Rect t = thumb();
    const bool before = vertical() ? p.y < t.top : p.x < t.left;
    moveTo(pos_ + (before ? -page : page), before ? sb::PageUp : sb::PageDown);
    report(*this, 0, vertical(), sb::EndScroll, pos_);
}

void Slider::onMouseMove(Point p, unsigned) {
    if (dragging_) moveTo(posFromPixel(vertical() ? p.y : p.x), sb::ThumbTrack);
}

void Slider::onLButtonUp(Point p, unsigned) {
    if (!dragging_) return;
    dragging_ = false;
    releaseCapture();
    moveTo(posFromPixel(vertical() ? p.y : p.x), sb::ThumbPosition);
    report(*this, 0, vertical(), sb::EndScroll, pos_);
}

bool Slider::onKeyDown(int key, bool) {
    const int page = page_ > 0 ? page_ : std::max(1, (max_ - min_) / 5);
    switch (key) {
        case key::Left:
        case key::Up: moveTo(pos_ - 1, sb::LineUp); break;
        case key::Right:
        case key::Down: moveTo(pos_ + 1, sb::LineDown); break;
        case key::PageUp: moveTo(pos_ - page, sb::PageUp); break;
        case key::PageDown: moveTo(pos_ + page, sb::PageDown); break;
        case key::Home: moveTo(min_, sb::Top); break;
        case key::End: moveTo(max_, sb::Bottom); break;
        default: return false;
    }
    report(*this, 0, vertical(), sb::EndScroll, pos_);
    return true;
}

bool Slider::onMouseWheel(int delta, Point, unsigned) {
    // One wheel notch is 120. Smaller turns divide to 0 and are consumed without being added up. A
    // positive delta lowers the position: 240 moves it down by 2.
    const int steps = delta / 120;
    if (steps == 0) return true;
    moveTo(pos_ - steps, steps > 0 ? sb::LineUp : sb::LineDown);
    report(*this, 0, vertical(), sb::EndScroll, pos_);
    return true;
}

// ---- Spin

void Spin::setRange(int min, int max) {
    // Reversed ends are swapped here, whereas the scroll bar and the slider raise max to min.
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    pos_ = std::clamp(pos_, min_, max_);
}

void Spin::setPos(int pos) {
    pos_ = std::clamp(pos, min_, max_);
    // The buddy is kept as a handle and looked up at each use, so one that no longer resolves is
    // skipped.
    if (Window* b = Window::fromHandle(buddy_)) {
        if (auto* e = dynamic_cast<Edit*>(b)) e->setText(std::to_string(pos_));
        else b->setText(std::to_string(pos_));
    }
}

Rect Spin::half(int which) const {
    const Rect r = clientRect();
    if (style() & Horizontal) {
        const int mid = r.width() / 2;
        // Half 0 is the one that counts up, which is the right side when horizontal but the top
        // when vertical.
        return which == 0 ? Rect{mid, 0, r.right, r.bottom} : Rect{0, 0, mid, r.bottom};
    }
    const int mid = r.height() / 2;
    return which == 0 ? Rect{0, 0, r.right, mid} : Rect{0, mid, r.right, r.bottom};
}

void Spin::onPaint(Dc& dc) {
    for (int i = 0; i < 2; ++i) {
        const Rect b = half(i);
        dc.fillRect(b, sys::Face);
        if (pressed_ == i) dc.frameRect(b, sys::Shadow);
        else sys::raisedEdge(dc, b);
        const int dir = (style() & Horizontal) ? (i == 0 ? 3 : 2) : (i == 0 ? 0 : 1);
        sys::arrow(dc, pressed_ == i ? b.offset(1, 1) : b, dir, isEnabled() ? sys::WindowText : sys::Shadow);
    }
}

void Spin::step(int dir) {
    const bool vertical = !(style() & Horizontal);
    // In this mode the spin keeps its own position unchanged and leaves the stepping to the
    // receiver.
    if (lineCodes_) {
        report(*this, target_, vertical, dir > 0 ? sb::LineUp : sb::LineDown, pos_);
        return;
    }
    int next = pos_ + dir;
    // At 100 in a range of 0 to 100, a step up gives 0 with Wrap. Without it the value stays at
    // 100, and the equality test below then suppresses the report.
    if (next > max_) next = (style() & Wrap) ? min_ : max_;
    if (next < min_) next = (style() & Wrap) ? max_ : min_;
    if (next == pos_) return;
    // Writing the buddy's text can run other code that destroys this spin. The handle is saved on
    // the stack and checked before members are touched again.
    const WindowHandle self = handle();
    setPos(next);
    if (!Window::fromHandle(self)) return;
    report(*this, target_, vertical, sb::ThumbPosition, pos_);
}

void Spin::onLButtonDown(Point p, unsigned) {
    if (!acceptsInput()) return;
    pressed_ = half(0).contains(p) ? 0 : 1;
    setCapture();
    refresh();
    step(pressed_ == 0 ? 1 : -1);
    // The first tick replaces itself with the faster timer under the same id. Both ticks test
    // pressed_, since the idle value -1 would otherwise count as the down half.
    setTimer(1, kRepeatFirstMs, [this](std::uintptr_t) {
        setTimer(1, kRepeatMs, [this](std::uintptr_t) {
            if (pressed_ >= 0) step(pressed_ == 0 ? 1 : -1);
        });
        if (pressed_ >= 0) step(pressed_ == 0 ? 1 : -1);
    });
}

void Spin::onLButtonUp(Point, unsigned) {
    // A release after the capture was lost finds -1 here, so no EndScroll follows.
    if (pressed_ < 0) return;
    pressed_ = -1;
    killTimer(1);
    releaseCapture();
    refresh();
    report(*this, target_, !(style() & Horizontal), sb::EndScroll, pos_);
}

void Spin::onCaptureLost() {
    pressed_ = -1;
    killTimer(1);
    refresh();
}

}  // namespace plat
