#pragma once
// List boxes: lines of text with item data, kept sorted without regard to
// case when Sort is set, one selected line, a vertical scroll bar when the
// lines do not fit (VScroll), and owner-drawn lines of a fixed height. A
// selection made with the mouse or the keys sends lbn::SelChange; a double
// click sends lbn::DblClk. Selecting in code sends nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/scroll.h"

namespace plat {

// Compares two texts without regard to letter case (ASCII and Latin-1
// letters), then by code point.
int compareNoCase(std::string_view a, std::string_view b);

// The lines of a list box or drop-down list.
class ItemList {
public:
    struct Item {
        std::string text;
        std::uintptr_t data = 0;
    };
    // Sorted: after the last line that does not sort after it.
    int add(std::string_view text, bool sorted);
    // index -1 (or past the end) appends. Returns the index, or -1.
    int insert(int index, std::string_view text);
    bool erase(int index);
    void clear() { items_.clear(); }
    int size() const { return static_cast<int>(items_.size()); }
    bool valid(int index) const { return index >= 0 && index < size(); }
    const Item& at(int index) const { return items_[static_cast<std::size_t>(index)]; }
    Item& at(int index) { return items_[static_cast<std::size_t>(index)]; }
    // A line's text and item data; empty and 0 for a line that is not there.
    std::string text(int index) const { return valid(index) ? at(index).text : std::string(); }
    std::uintptr_t data(int index) const { return valid(index) ? at(index).data : 0; }
    bool setData(int index, std::uintptr_t data) {
        if (!valid(index)) return false;
        at(index).data = data;
        return true;
    }
    // The first line after start (-1: from the top, wrapping round) that
    // equals text, or begins with it, without regard to case; -1 if none.
    int find(int start, std::string_view text, bool exact) const;

private:
    std::vector<Item> items_;
};

class ListBox : public Control {
public:
    const char* className() const override { return "ListBox"; }
    static constexpr unsigned Sort = 1u << 0;
    static constexpr unsigned OwnerDrawFixed = 1u << 1;

    ListBox();

    int addString(std::string_view text);
    int insertString(int index, std::string_view text);
    int deleteString(int index);  // the count left, or -1
    void resetContent();
    int count() const { return items_.size(); }
    std::string text(int index) const;
    using Control::text;
    bool setItemData(int index, std::uintptr_t data);
    std::uintptr_t itemData(int index) const;
    int curSel() const { return sel_; }
    bool setCurSel(int index);  // -1 clears
    int findString(int start, std::string_view prefix) const { return items_.find(start, prefix, false); }
    int findStringExact(int start, std::string_view text) const { return items_.find(start, text, true); }

    int topIndex() const { return top_; }
    void setTopIndex(int index);
    int itemHeight() const;
    void setItemHeight(int height);
    int visibleCount() const;
    // The line under a client point, or -1.
    int itemFromPoint(Point p) const;
    Rect itemRect(int index) const;

    using DrawHook = std::function<void(DrawItem&)>;
    void setDrawHook(DrawHook hook) { drawHook_ = std::move(hook); }

    bool wantsKey(int key) const override;

protected:
    virtual void drawItem(DrawItem& item);

    void defaultColors(ControlColors& c) const override;
    bool takesDoubleClicks() const override { return true; }
    void onPaint(Dc& dc) override;
    void onLButtonDown(Point p, unsigned keys) override;
    void onLButtonDblClk(Point p, unsigned keys) override;
    void onMouseMove(Point p, unsigned keys) override;
    void onLButtonUp(Point p, unsigned keys) override;
    void onCaptureLost() override;
    bool onKeyDown(int key, bool repeat) override;
    bool onChar(char32_t ch) override;
    bool onMouseWheel(int delta, Point screenPt, unsigned keys) override;
    void onSetFocus(WindowHandle) override { refresh(); }
    void onKillFocus(WindowHandle) override { refresh(); }
    void onSize(Size) override { layoutBar(); }

private:
    Rect listArea() const;
    void layoutBar();
    void selectByUser(int index);
    void ensureVisible(int index);

    ItemList items_;
    int sel_ = -1;
    int top_ = 0;
    int itemHeight_ = 0;  // 0: the font's line height
    bool dragging_ = false;
    DrawHook drawHook_;
    ScrollBarPart bar_;
};

}  // namespace plat
