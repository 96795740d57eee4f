#pragma once
// A drop-down list: a field showing the selected line and a button that
// opens the list below it (above when there is no room). Choosing a line
// with the mouse or the keys sends cbn::SelChange; selecting in code sends
// nothing. Lines carry item data and may be kept sorted (Sort).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/control.h"
#include "platform/ui/list_box.h"

namespace plat {

class DropDown : public Control {
public:
    const char* className() const override { return "ComboBox"; }
    static constexpr unsigned Sort = 1u << 0;

    DropDown();
    ~DropDown() override;

    int addString(std::string_view text);
    int insertString(int index, std::string_view text);
    int deleteString(int index);
    void resetContent();
    int count() const { return items_.size(); }
    std::string text(int index) const;
    using Control::text;
    bool setItemData(int index, std::uintptr_t data);
    std::uintptr_t itemData(int index) const;
    int curSel() const { return sel_; }
    bool setCurSel(int index);
    int findStringExact(int start, std::string_view text) const { return items_.find(start, text, true); }
    int findString(int start, std::string_view prefix) const { return items_.find(start, prefix, false); }

    void showDropDown(bool show);
    bool isDroppedDown() const;
    // Lines the open list shows before it scrolls.
    void setVisibleLines(int lines) { visibleLines_ = std::max(1, lines); }

    bool wantsKey(int key) const override;

protected:
    void defaultColors(ControlColors& c) const override;
    void onPaint(Dc& dc) override;
    void onLButtonDown(Point p, unsigned keys) override;
    bool onKeyDown(int key, bool repeat) override;
    bool onChar(char32_t ch) override;
    void onKillFocus(WindowHandle next) override;
    void onDestroy() override;
    void onShow(bool shown) override;
    void onSetFocus(WindowHandle) override { refresh(); }

private:
    friend class DropList;
    void choose(int index);  // by the user: notifies when it changed

    ItemList items_;
    int sel_ = -1;
    int visibleLines_ = 8;
    std::unique_ptr<class DropList> list_;
};

}  // namespace plat
