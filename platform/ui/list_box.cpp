/*
 * Stores lines of text and shows them in a scrolling control with one selected line. ItemList
 * keeps the lines and does sorting and searching; ListBox adds the selection sel_ and the first
 * shown line top_, both indices into that list, which insertions and deletions must keep in step.
 * Mouse and key input ends in selectByUser, which scrolls, stores the selection and then notifies
 * the parent, while setCurSel skips the notification. Scrolling goes through setTopIndex, and
 * layoutBar copies the resulting state into bar_, so it has to run after a change to the count,
 * the row height or top_.
 */
#include "platform/ui/list_box.h"

#include <algorithm>

#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/style.h"

namespace plat {

namespace {

// Upper-case letters in both ranges lie 32 below their lower-case forms. 0xD7 is the
// multiplication sign, which sits among the Latin-1 capitals but has no case; without the
// exception it would fold to the division sign at 0xF7.
char32_t fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

constexpr std::uintptr_t kBarTimer = 1;

}  // namespace

int compareNoCase(std::string_view a, std::string_view b) {
    const std::u32string x = decodeText(a), y = decodeText(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t p = fold(x[i]), q = fold(y[i]);
        if (p != q) return p < q ? -1 : 1;
    }
    // With equal folded prefixes the shorter text comes first. Texts that differ in case alone
    // fall through to the raw code points, so "A" (65) sorts before "a" (97) and 0 means truly
    // identical text. This gives sorted lists a fixed order for such pairs.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x == y ? 0 : (x < y ? -1 : 1);
}

int ItemList::add(std::string_view text, bool sorted) {
    if (!sorted) return insert(-1, text);
    // The binary search relies on the lines already being in compareNoCase order. It finds the
    // first line that sorts after text, so a duplicate lands behind its equals.
    auto it = std::upper_bound(items_.begin(), items_.end(), text,
                               [](std::string_view t, const Item& i) { return compareNoCase(t, i.text) < 0; });
    it = items_.insert(it, Item{std::string(text), 0});
    return static_cast<int>(it - items_.begin());
}

int ItemList::insert(int index, std::string_view text) {
    if (index < 0 || index > size()) index = size();
    items_.insert(items_.begin() + index, Item{std::string(text), 0});
    return index;
}

bool ItemList::erase(int index) {
    if (!valid(index)) return false;
    items_.erase(items_.begin() + index);
    return true;
}

int ItemList::find(int start, std::string_view text, bool exact) const {
    const int n = size();
    if (n == 0) return -1;
    const std::u32string want = decodeText(text);
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        const std::u32string have = decodeText(items_[static_cast<std::size_t>(i)].text);
        // An exact match needs equal lengths and a prefix match needs at least the wanted length.
        // This also keeps have[j] in range below. Lengths are counted in decoded characters, not
        // bytes.
        if (exact ? have.size() != want.size() : have.size() < want.size()) continue;
        bool same = true;
        for (std::size_t j = 0; j < want.size() && same; ++j) same = fold(have[j]) == fold(want[j]);
        if (same) return i;
    }
    return -1;
}

// ---- ListBox

ListBox::ListBox() : bar_(*this, true, kBarTimer) {}

void ListBox::defaultColors(ControlColors& c) const {
    c.text = sys::WindowText;
    c.bkColor = sys::WindowBg;
    c.brush = sys::WindowBg;
}

int ListBox::addString(std::string_view t) {
    const int i = items_.add(t, (style() & Sort) != 0);
    if (sel_ >= i) ++sel_;
    layoutBar();
    refresh();
    return i;
}

int ListBox::insertString(int index, std::string_view t) {
    const int i = items_.insert(index, t);
    if (sel_ >= i) ++sel_;
    layoutBar();
    refresh();
    return i;
}

int ListBox::deleteString(int index) {
    if (!items_.erase(index)) return -1;
    if (sel_ == index) sel_ = -1;
    else if (sel_ > index) --sel_;
    // The list may now be too short for the old top line. With 10 lines, 4 visible and top_ 6,
    // deleting one lowers the limit to 9 - 4 = 5 and top_ moves to 5.
    top_ = std::clamp(top_, 0, std::max(0, count() - visibleCount()));
    layoutBar();
    refresh();
    return count();
}

void ListBox::resetContent() {
    items_.clear();
    sel_ = -1;
    top_ = 0;
    layoutBar();
    refresh();
}

std::string ListBox::text(int index) const { return items_.text(index); }

bool ListBox::setItemData(int index, std::uintptr_t data) { return items_.setData(index, data); }

std::uintptr_t ListBox::itemData(int index) const { return items_.data(index); }

bool ListBox::setCurSel(int index) {
    if (index != -1 && !items_.valid(index)) return false;
    sel_ = index;
    if (index >= 0) ensureVisible(index);
    refresh();
    return true;
}

int ListBox::itemHeight() const { return itemHeight_ > 0 ? itemHeight_ : std::max(1, font().metrics().height); }

void ListBox::setItemHeight(int height) {
    // Zero or a negative height returns to the font's line height, which itemHeight() then
    // supplies.
    itemHeight_ = std::max(0, height);
    layoutBar();
    refresh();
}

// Counts whole rows, with a minimum of 1 so that paging and scrolling still work in a tiny window.
// A bordered client height of 104 leaves 100, which holds 6 rows of 16. It works from the client
// area rather than listArea(), because listArea() calls it to decide whether the bar is needed.
int ListBox::visibleCount() const {
    Rect r = clientRect();
    if (style() & Border) r = r.inflate(-2, -2);
    return std::max(1, r.height() / itemHeight());
}

Rect ListBox::listArea() const {
    Rect r = clientRect();
    if (style() & Border) r = r.inflate(-2, -2);
    if ((style() & VScroll) && count() > visibleCount()) r.right -= ScrollBarPart::kThickness;
    return r;
}

void ListBox::layoutBar() {
    if (!exists()) return;
    Rect inner = clientRect();
    if (style() & Border) inner = inner.inflate(-2, -2);
    const Rect list = listArea();
    // The bar gets the strip that listArea() gave up at the right, or an empty area when nothing
    // was given up. The range is in lines, so a thumb position can go straight to setTopIndex. For
    // 10 lines with 4 visible it is 0 to 9 with a page of 4, and 9 - 4 + 1 = 6 equals the largest
    // top line.
    bar_.setArea(list.right < inner.right ? Rect{list.right, inner.top, inner.right, inner.bottom} : Rect{});
    bar_.range() = {0, std::max(0, count() - 1), visibleCount(), top_};
}

void ListBox::setTopIndex(int index) {
    const int t = std::clamp(index, 0, std::max(0, count() - visibleCount()));
    if (t == top_) return;
    top_ = t;
    layoutBar();
    refresh();
}

void ListBox::ensureVisible(int index) {
    if (index < top_) setTopIndex(index);
    else if (index >= top_ + visibleCount()) setTopIndex(index - visibleCount() + 1);
}

Rect ListBox::itemRect(int index) const {
    const Rect a = listArea();
    const int h = itemHeight();
    return {a.left, a.top + (index - top_) * h, a.right, a.top + (index - top_ + 1) * h};
}

// The inverse of itemRect. A partly visible last row still counts as a hit, while the blank space
// below the final line gives an index past the end and so -1.
int ListBox::itemFromPoint(Point p) const {
    const Rect a = listArea();
    if (!a.contains(p)) return -1;
    const int i = top_ + (p.y - a.top) / itemHeight();
    return items_.valid(i) ? i : -1;
}

void ListBox::drawItem(DrawItem& item) {
    if (drawHook_) drawHook_(item);
}

void ListBox::onPaint(Dc& dc) {
    layoutBar();
    const ControlColors c = colors();
    const Rect inner = paintBorder(dc);
    paintBackground(dc, c, inner);
    const Rect area = listArea();
    dc.save();
    dc.intersectClip(area);
    dc.setFont(&font());
    const bool focused = hasFocus();
    for (int i = top_; i < count(); ++i) {
        const Rect r = itemRect(i);
        // The loop ends at the first row that starts below the area, so a row cut off at the
        // bottom is still drawn and the clip trims it.
        if (r.top >= area.bottom) break;
        if (style() & OwnerDrawFixed) {
            DrawItem d;
            d.dc = &dc;
            d.rect = r;
            d.controlId = controlId();
            d.index = i;
            d.data = items_.at(i).data;
            if (i == sel_) d.state |= DrawItem::Selected;
            if (focused && i == sel_) d.state |= DrawItem::HasFocus;
            if (!isEnabled()) d.state |= DrawItem::Disabled;
            // The save and restore around the hook keep its changes to the drawing state from
            // reaching the next line.
            dc.save();
            drawItem(d);
            dc.restore();
            continue;
        }
        const bool selected = i == sel_;
        if (selected) dc.fillRect(r, sys::Selection);
        dc.setBkMode(BkMode::Transparent);
        dc.setTextColor(selected ? sys::SelectionText : (isEnabled() ? c.text : sys::GrayText));
        drawText(dc, items_.at(i).text, r.inflate(-2, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (selected && focused) sys::focusRect(dc, r, sys::Highlight);
    }
    // The clip excludes the bar's strip, so it must be lifted before the bar is painted.
    dc.restore();
    bar_.paint(dc);
}

// The scroll comes before the comparison, so choosing the selected line again brings it back into
// view without another notification. The notification is last because the parent's handler may
// read the new selection or destroy this window; callers that go on afterwards look the handle up
// again.
void ListBox::selectByUser(int index) {
    if (!items_.valid(index)) return;
    ensureVisible(index);
    if (index == sel_) return;
    sel_ = index;
    refresh();
    notifyParent(lbn::SelChange);
}

void ListBox::onLButtonDown(Point p, unsigned) {
    if (!acceptsInput()) return;
    setFocus();
    const WindowHandle self = handle();
    if (bar_.mouseDown(p, [this](int code, int pos) {
            // A page is one line less than what fits, so one line stays visible as context: 6
            // visible rows scroll by 5.
            const int page = std::max(1, visibleCount() - 1);
            switch (code) {
                case sb::LineUp: setTopIndex(top_ - 1); break;
                case sb::LineDown: setTopIndex(top_ + 1); break;
                case sb::PageUp: setTopIndex(top_ - page); break;
                case sb::PageDown: setTopIndex(top_ + page); break;
                case sb::ThumbTrack:
                case sb::ThumbPosition: setTopIndex(pos); break;
                default: break;
            }
        }))
        return;
    if (!Window::fromHandle(self)) return;
    const int i = itemFromPoint(p);
    if (i < 0) return;
    // Dragging and capture are set up before the selection, since its notification may end the
    // window and nothing here may touch the object after that.
    dragging_ = true;
    setCapture();
    selectByUser(i);
}

void ListBox::onLButtonDblClk(Point p, unsigned keys) {
    // The second press of a quick pair on the bar arrives as a double click. Treating it as a
    // plain press keeps fast clicking on the bar scrolling.
    if (bar_.area().contains(p)) {
        onLButtonDown(p, keys);
        return;
    }
    const int i = itemFromPoint(p);
    if (i < 0 || !acceptsInput()) return;
    const WindowHandle self = handle();
    selectByUser(i);
    if (Window::fromHandle(self)) notifyParent(lbn::DblClk);
}

void ListBox::onMouseMove(Point p, unsigned) {
    if (bar_.tracking()) {
        bar_.mouseMove(p);
        return;
    }
    if (!dragging_) return;
    const Rect a = listArea();
    int i = itemFromPoint({a.left, std::clamp(p.y, a.top, a.bottom - 1)});
    if (p.y < a.top) i = top_ - 1;
    if (p.y >= a.bottom) i = top_ + visibleCount();
    selectByUser(std::clamp(i, 0, count() - 1));
}

void ListBox::onLButtonUp(Point p, unsigned) {
    if (bar_.tracking()) {
        bar_.mouseUp(p);
        return;
    }
    if (!dragging_) return;
    dragging_ = false;
    releaseCapture();
}

void ListBox::onCaptureLost() {
    dragging_ = false;
    bar_.cancel();
}

bool ListBox::onKeyDown(int key, bool) {
    if (count() == 0) return false;
    const int page = std::max(1, visibleCount() - 1);
    const int cur = sel_ < 0 ? 0 : sel_;
    switch (key) {
        case key::Up: selectByUser(std::max(0, sel_ < 0 ? 0 : cur - 1)); return true;
        case key::Down: selectByUser(std::min(count() - 1, sel_ < 0 ? 0 : cur + 1)); return true;
        case key::PageUp: selectByUser(std::max(0, cur - page)); return true;
        case key::PageDown: selectByUser(std::min(count() - 1, cur + page)); return true;
        case key::Home: selectByUser(0); return true;
        case key::End: selectByUser(count() - 1); return true;
        default: return false;
    }
}

// Letters choose a line by its first letter.
bool ListBox::wantsKey(int key) const { return key::isLetter(key); }

bool ListBox::onChar(char32_t ch) {
    if (ch < 0x20 || ch == 0x7F) return false;
    // Searching from the selected line means that typing the same letter again steps through the
    // lines that begin with it and wraps at the end. Control characters and DEL are refused above.
    const int i = items_.find(sel_, encodeText(std::u32string(1, ch)), false);
    if (i >= 0) selectByUser(i);
    return true;
}

bool ListBox::onMouseWheel(int delta, Point, unsigned) {
    setTopIndex(top_ - 3 * delta / 120);
    return true;
}

}  // namespace plat
