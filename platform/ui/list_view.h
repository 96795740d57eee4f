#pragma once
// List views: items with a picture from an image list, a label, item data
// and, in the report view, more columns. The icon view lays the items out
// in rows (pictures above their labels); the report view shows one item a
// line under column headers. One item at a time is selected. A click sends
// lvn::Click, a double click lvn::DblClk, a selection made with the mouse
// or the keys lvn::ItemChanged; lastClickItem() tells which item was hit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/surface.h"
#include "platform/ui/control.h"
#include "platform/ui/scroll.h"

namespace plat {

// Pictures of one size; pixels of the key colour are see-through.
class ImageList {
public:
    explicit ImageList(Size size = {32, 32}, std::optional<ColorRef> key = std::nullopt) : size_(size), key_(key) {}
    // Pictures of another size are drawn as they are, clipped to the size.
    int add(Surface picture);
    bool replace(int index, Surface picture);
    int count() const { return static_cast<int>(images_.size()); }
    Size size() const { return size_; }
    const Surface* at(int index) const;
    void clear() { images_.clear(); }
    void draw(Dc& dc, int index, Point at) const;

private:
    Size size_;
    std::optional<ColorRef> key_;
    std::vector<Surface> images_;
};

class ListView : public Control {
public:
    const char* className() const override { return "ListView"; }
    static constexpr unsigned Report = 1u << 0;        // start in the report view
    static constexpr unsigned NoColumnHeader = 1u << 1;

    enum class View { Icon, Report };

    ListView();

    void setView(View v);
    View view() const { return view_; }
    // Not owned: normal pictures for the icon view, small ones for the report view.
    void setImageList(const ImageList* normal, const ImageList* small = nullptr);

    int insertColumn(int index, std::string title, int width);
    int columnCount() const { return static_cast<int>(columns_.size()); }

    // index -1 or past the end appends; returns the index.
    int insertItem(int index, std::string_view text, int image = -1, std::uintptr_t data = 0);
    bool deleteItem(int index);
    void deleteAllItems();
    int itemCount() const { return static_cast<int>(items_.size()); }
    std::string itemText(int index, int column = 0) const;
    bool setItemText(int index, int column, std::string_view text);
    int itemImage(int index) const;
    bool setItemImage(int index, int image);
    std::uintptr_t itemData(int index) const;
    bool setItemData(int index, std::uintptr_t data);
    // The first item with this data, or -1.
    int findItemData(std::uintptr_t data) const;

    int selectedItem() const { return sel_; }
    bool setSelectedItem(int index);  // -1 clears; no notification
    int hitTest(Point client) const;
    int lastClickItem() const { return lastClick_; }
    Rect itemRect(int index) const;  // client coordinates, after scrolling
    void ensureVisible(int index);
    int scrollOffset() const { return scroll_; }

    void setBkColor(ColorRef c);
    void setTextColor(ColorRef c);

protected:
    void defaultColors(ControlColors& c) const override;
    void onCreateControl() override;
    bool takesDoubleClicks() const override { return true; }
    void onPaint(Dc& dc) override;
    void onLButtonDown(Point p, unsigned keys) override;
    void onLButtonDblClk(Point p, unsigned keys) override;
    void onMouseMove(Point p, unsigned keys) override;
    void onLButtonUp(Point p, unsigned keys) override;
    void onCaptureLost() override { bar_.cancel(); }
    bool onKeyDown(int key, bool repeat) override;
    bool onMouseWheel(int delta, Point screenPt, unsigned keys) override;
    void onSetFocus(WindowHandle) override { refresh(); }
    void onKillFocus(WindowHandle) override { refresh(); }

private:
    struct Item {
        std::vector<std::string> texts;  // one a column; at least the label
        int image = -1;
        std::uintptr_t data = 0;
    };
    struct Column {
        std::string title;
        int width;
    };
    Rect inner() const;
    Rect contentArea() const;  // inner less the bar and the header
    Size cellSize() const;
    int columns() const;
    int rowHeight() const;
    int headerHeight() const;
    int contentHeight() const;
    bool needsBar() const;
    void setScroll(int offset);
    void syncBar();
    void selectByUser(int index);

    View view_ = View::Icon;
    const ImageList* normal_ = nullptr;
    const ImageList* small_ = nullptr;
    std::vector<Column> columns_;
    std::vector<Item> items_;
    int sel_ = -1;
    int lastClick_ = -1;
    int scroll_ = 0;  // pixels scrolled down
    std::optional<ColorRef> bk_;
    std::optional<ColorRef> text_;
    ScrollBarPart bar_;
};

}  // namespace plat
