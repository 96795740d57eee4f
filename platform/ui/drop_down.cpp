/*
 * Shows the chosen line of an item list in a field and lets the user change it through a popup or
 * straight from the keyboard. The field owns the items, the selection and the popup object; the
 * popup reads them through a reference and keeps just its highlight and scroll position. Focus
 * stays with the field, so its key handlers drive the popup, while the mouse goes to the popup
 * through capture. Opening and closing go through showDropDown, and a user's choice goes through
 * choose, which notifies the parent. A choice made in the popup closes it first, so the parent
 * gets CloseUp before SelChange.
 */
#include "platform/ui/drop_down.h"

#include <algorithm>

#include "platform/core/input.h"
#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/style.h"

namespace plat {

// The open list: a borderless popup that holds the mouse while it is open,
// so a click anywhere else closes it.
class DropList : public Window {
public:
    explicit DropList(DropDown& owner) : owner_(owner) {}

    bool open() {
        const int n = owner_.count();
        const int lh = owner_.font().metrics().height;
        // At least one row is shown, so an empty list still opens as a blank box.
        const int lines = std::clamp(n, 1, owner_.visibleLines_);
        const Rect field = owner_.screenRect();
        // The extra 2 pixels are the one-pixel frame above and below the rows: 8 rows of 16 give
        // 130.
        const int h = lines * lh + 2;
        Rect r{field.left, field.bottom, field.right, field.bottom + h};
        const Rect screen = workArea();
        // Flips the list above the field if it would run off the bottom and fits above. With a
        // field from 500 to 520 and a height of 130, the list moves from 520..650 to 370..500, so
        // it ends at the field's top.
        if (r.bottom > screen.bottom && field.top - h >= screen.top) r = r.offset(0, -(field.height() + h));
        CreateParams p;
        p.kind = WindowKind::Popup;
        p.parent = owner_.topLevel();
        p.rect = r;
        p.topmost = true;
        // The popup must not take the focus, because the field closes the list in onKillFocus.
        p.noActivate = true;
        p.visible = true;
        hot_ = owner_.sel_;
        // Scrolls just far enough to put the selection on the last row: selection 10 with 8 rows
        // and 20 items starts at item 3. No selection (-1) starts at 0.
        top_ = std::clamp(owner_.sel_ - lines + 1, 0, std::max(0, n - lines));
        lines_ = lines;
        if (!create(p)) return false;
        setCapture();
        return true;
    }

    int hot() const { return hot_; }
    // Clamps the index, so callers can pass hot() - 1 or + 1 unchecked; from -1 either step lands
    // on item 0. The view then scrolls by the least amount that shows the highlight.
    void setHot(int i) {
        if (owner_.count() == 0) return;
        hot_ = std::clamp(i, 0, owner_.count() - 1);
        if (hot_ < top_) top_ = hot_;
        if (hot_ >= top_ + lines_) top_ = hot_ - lines_ + 1;
        invalidate(false);
    }

protected:
    void onPaint(Dc& dc) override {
        const Rect r = clientRect();
        dc.fillRect(r, sys::WindowBg);
        dc.frameRect(r, sys::DarkShadow);
        const int lh = owner_.font().metrics().height;
        dc.save();
        dc.intersectClip(r.inflate(-1, -1));
        dc.setFont(&owner_.font());
        dc.setBkMode(BkMode::Transparent);
        for (int i = top_; i < owner_.count() && i < top_ + lines_; ++i) {
            const Rect line{1, 1 + (i - top_) * lh, r.right - 1, 1 + (i - top_ + 1) * lh};
            if (i == hot_) dc.fillRect(line, sys::Selection);
            dc.setTextColor(i == hot_ ? sys::SelectionText : sys::WindowText);
            drawText(dc, owner_.items_.at(i).text, line.inflate(-2, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        dc.restore();
    }
    void onMouseMove(Point p, unsigned) override {
        const int i = lineAt(p);
        if (i >= 0 && i != hot_) setHot(i);
    }
    void onLButtonDown(Point p, unsigned) override {
        if (!clientRect().contains(p)) {
            // A press on the field itself closes the list too, without reopening it.
            owner_.showDropDown(false);
            return;
        }
        // Marks that the press began inside the list. The release of the click that opened the
        // list also arrives here through capture, and it must not choose a line.
        pressed_ = true;
    }
    void onLButtonUp(Point p, unsigned) override {
        if (!pressed_) return;
        pressed_ = false;
        const int i = lineAt(p);
        if (i < 0) return;
        // The reference is copied out because a CloseUp handler that opens the list again replaces
        // this object, after which its members can't be read.
        DropDown& owner = owner_;
        owner.showDropDown(false);  // destroys this window
        owner.choose(i);
    }
    bool onMouseWheel(int delta, Point, unsigned) override {
        // A wheel notch of 120 moves the view by 3 rows. The highlight keeps its item and may
        // scroll out of sight.
        top_ = std::clamp(top_ - delta / 40, 0, std::max(0, owner_.count() - lines_));
        invalidate(false);
        return true;
    }
    void onCaptureLost() override {
        // Capture can also be lost once the window is gone, when there is nothing left to close.
        if (exists()) owner_.showDropDown(false);
    }

private:
    // Maps a client point to an item index, or -1 on the frame, outside the list or below the last
    // item. With rows of 16 and top_ 3, y = 40 gives 3 + 39 / 16 = 5.
    int lineAt(Point p) const {
        if (!clientRect().inflate(-1, -1).contains(p)) return -1;
        const int i = top_ + (p.y - 1) / std::max(1, owner_.font().metrics().height);
        return i < owner_.count() ? i : -1;
    }

    DropDown& owner_;
    // Highlighted item, -1 until there is one; it becomes the selection when chosen.
    int hot_ = -1;
    int top_ = 0;
    // Row count fixed in open(); scrolling relies on it matching the window's height.
    int lines_ = 1;
    bool pressed_ = false;
};

// Constructor and destructor are defined here because unique_ptr needs the complete DropList type
// to delete it.
DropDown::DropDown() = default;
DropDown::~DropDown() {
    // The open list refers to this object.
    list_.reset();
}

void DropDown::defaultColors(ControlColors& c) const {
    c.text = sys::WindowText;
    c.bkColor = sys::WindowBg;
    c.brush = sys::WindowBg;
}

int DropDown::addString(std::string_view t) {
    const int i = items_.add(t, (style() & Sort) != 0);
    // Keeps the selection on the same item: with item 2 selected, a new item at 1 or 2 pushes it
    // to 3.
    if (sel_ >= i) ++sel_;
    refresh();
    return i;
}

int DropDown::insertString(int index, std::string_view t) {
    const int i = items_.insert(index, t);
    if (sel_ >= i) ++sel_;
    refresh();
    return i;
}

int DropDown::deleteString(int index) {
    if (!items_.erase(index)) return -1;
    if (sel_ == index) sel_ = -1;
    else if (sel_ > index) --sel_;
    refresh();
    return count();
}

void DropDown::resetContent() {
    // The open list paints from items_, so it is closed before they go.
    showDropDown(false);
    items_.clear();
    sel_ = -1;
    refresh();
}

std::string DropDown::text(int index) const { return items_.text(index); }

bool DropDown::setItemData(int index, std::uintptr_t data) { return items_.setData(index, data); }

std::uintptr_t DropDown::itemData(int index) const { return items_.data(index); }

// Selects without notifying; -1 clears the selection, and another invalid index changes nothing.
// The window text follows the selected item.
bool DropDown::setCurSel(int index) {
    if (index != -1 && !items_.valid(index)) return false;
    sel_ = index;
    Window::setText(index >= 0 ? items_.at(index).text : std::string());
    refresh();
    return true;
}

void DropDown::choose(int index) {
    // Choosing the current item again sends no SelChange. This also stops Return in an empty list,
    // where both indices are -1.
    if (!items_.valid(index) || index == sel_) return;
    setCurSel(index);
    notifyParent(cbn::SelChange);
}

bool DropDown::isDroppedDown() const { return list_ && list_->exists(); }

void DropDown::showDropDown(bool show) {
    // Besides skipping needless work, this guarantees that list_ is set in the closing branch.
    if (show == isDroppedDown()) return;
    if (show) {
        if (!exists() || !isVisible()) return;
        list_ = std::make_unique<DropList>(*this);
        if (!list_->open()) {
            list_.reset();
            return;
        }
        notifyParent(cbn::DropDown);
    } else {
        // Destroys the window but keeps the DropList object until the next opening or the
        // destructor, since the call may come from one of its own methods.
        list_->destroy();
        refresh();
        notifyParent(cbn::CloseUp);
    }
}

bool DropDown::wantsKey(int key) const {
    // Letters choose an item by its first letter.
    return (isDroppedDown() && (key == key::Return || key == key::Escape)) || key::isLetter(key);
}

void DropDown::onPaint(Dc& dc) {
    const ControlColors c = colors();
    const Rect inner = paintBorder(dc);
    const int bw = std::min(ScrollBarPart::kThickness, inner.width());
    const Rect button{inner.right - bw, inner.top, inner.right, inner.bottom};
    const Rect field{inner.left, inner.top, button.left, inner.bottom};
    paintBackground(dc, c, field);
    dc.fillRect(button, sys::Face);
    if (isDroppedDown()) dc.frameRect(button, sys::Shadow);
    else sys::raisedEdge(dc, button);
    sys::arrow(dc, button, 1, isEnabled() ? sys::WindowText : sys::Shadow);
    // While the list is open the highlight is shown there, not in the field.
    const bool focused = hasFocus() && !isDroppedDown();
    const Rect textRect = field.inflate(-1, -1);
    dc.save();
    dc.setFont(&font());
    dc.setBkMode(BkMode::Transparent);
    if (focused) dc.fillRect(textRect, sys::Selection);
    dc.setTextColor(focused ? sys::SelectionText : (isEnabled() ? c.text : sys::GrayText));
    if (sel_ >= 0) drawText(dc, items_.at(sel_).text, textRect.inflate(-2, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.restore();
    if (focused) sys::focusRect(dc, textRect, sys::Highlight);
}

void DropDown::onLButtonDown(Point, unsigned) {
    if (!acceptsInput()) return;
    setFocus();
    showDropDown(!isDroppedDown());
}

bool DropDown::onKeyDown(int key, bool) {
    const bool alt = isKeyDown(key::Alt);
    // Tested before the list's own keys, or Alt+Down would move the highlight instead of closing
    // the list.
    if (key == key::F4 || (alt && (key == key::Down || key == key::Up))) {
        showDropDown(!isDroppedDown());
        return true;
    }
    if (isDroppedDown()) {
        switch (key) {
            case key::Up: list_->setHot(list_->hot() - 1); return true;
            case key::Down: list_->setHot(list_->hot() + 1); return true;
            case key::Home: list_->setHot(0); return true;
            case key::End: list_->setHot(count() - 1); return true;
            case key::Return: {
                // Arrow keys moved just the highlight, so the choice is made here; the index is
                // read before the list closes.
                const int i = list_->hot();
                showDropDown(false);
                choose(i);
                return true;
            }
            case key::Escape: showDropDown(false); return true;
            default: return false;
        }
    }
    // From here on the list is closed and a key changes the selection at once, with a
    // notification. With no selection, Up and Down both pick item 0.
    if (count() == 0) return false;
    switch (key) {
        case key::Up: choose(std::max(0, sel_ - 1)); return true;
        case key::Down: choose(std::min(count() - 1, sel_ + 1)); return true;
        case key::Home: choose(0); return true;
        case key::End: choose(count() - 1); return true;
        default: return false;
    }
}

bool DropDown::onChar(char32_t ch) {
    if (ch < 0x20 || ch == 0x7F) return false;
    const int i = items_.find(isDroppedDown() ? list_->hot() : sel_, encodeText(std::u32string(1, ch)), false);
    // A letter without a match is still consumed.
    if (i < 0) return true;
    if (isDroppedDown()) list_->setHot(i);
    else choose(i);
    return true;
}

void DropDown::onKillFocus(WindowHandle) {
    if (isDroppedDown()) showDropDown(false);
    refresh();
}

void DropDown::onShow(bool shown) {
    if (!shown && isDroppedDown()) showDropDown(false);
}

void DropDown::onDestroy() {
    // Destroys the popup directly; showDropDown(false) would also repaint and notify for a field
    // that is going away.
    if (list_ && list_->exists()) list_->destroy();
}

}  // namespace plat
