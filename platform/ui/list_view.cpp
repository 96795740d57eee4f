/*
 * Shows items either as a grid of pictures with labels or as rows with columns, and draws the
 * pictures from image lists it borrows. Layout is not stored: itemRect, contentHeight and
 * contentArea derive it on demand from the view, the font, the image sizes and the pixel offset
 * scroll_, and both painting and hit testing use those results. Setters therefore change state and
 * ask for a repaint, and syncBar brings the scroll bar up to date when painting or before a press
 * is tested against it. User input goes through selectByUser, which scrolls, selects and notifies,
 * whereas setSelectedItem just stores the index.
 */
#include "platform/ui/list_view.h"

#include <algorithm>

#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/style.h"

namespace plat {

namespace {
constexpr std::uintptr_t kBarTimer = 1;
constexpr int kMinCellWidth = 75;
}  // namespace

// ---- ImageList

int ImageList::add(Surface picture) {
    images_.push_back(std::move(picture));
    return count() - 1;
}

bool ImageList::replace(int index, Surface picture) {
    if (index < 0 || index >= count()) return false;
    images_[static_cast<std::size_t>(index)] = std::move(picture);
    return true;
}

// An index outside the list, such as the -1 of an item without a picture, gives null, which draw()
// takes as nothing to draw. The pointer refers into the vector, so adding or clearing pictures can
// invalidate it.
const Surface* ImageList::at(int index) const {
    return index >= 0 && index < count() ? &images_[static_cast<std::size_t>(index)] : nullptr;
}

void ImageList::draw(Dc& dc, int index, Point at) const {
    const Surface* s = this->at(index);
    if (!s) return;
    // The copied part is the smaller of picture and list size, taken from the top left without
    // scaling. A 64 by 64 picture in a 32 by 32 list shows its top left quarter, and a 16 by 16
    // one is drawn at its own size.
    const int w = std::min(s->width(), size_.cx), h = std::min(s->height(), size_.cy);
    const Rect dst = Rect::fromXywh(at.x, at.y, w, h);
    if (key_) dc.transparentBlit(dst, *s, Rect{0, 0, w, h}, *key_);
    else dc.blit(at.x, at.y, w, h, *s, 0, 0);
}

// ---- ListView

ListView::ListView() : bar_(*this, true, kBarTimer) {}

void ListView::defaultColors(ControlColors& c) const {
    c.text = text_.value_or(sys::WindowText);
    const ColorRef bg = bk_.value_or(sys::WindowBg);
    c.bkColor = bg;
    c.brush = bg;
}

void ListView::onCreateControl() {
    // The style is consulted at creation and can only switch the report view on. Without it, a
    // view chosen earlier through setView stays.
    if (style() & Report) view_ = View::Report;
}

void ListView::setBkColor(ColorRef c) {
    bk_ = c;
    refresh();
}

void ListView::setTextColor(ColorRef c) {
    text_ = c;
    refresh();
}

void ListView::setView(View v) {
    view_ = v;
    // The two views have different content heights, so a pixel offset from one has no meaning in
    // the other.
    scroll_ = 0;
    refresh();
}

// The lists are kept as plain pointers and are read during layout as well as painting, so they
// must outlive their use here. Their sizes decide the cell and row sizes.
void ListView::setImageList(const ImageList* normal, const ImageList* small) {
    normal_ = normal;
    small_ = small;
    refresh();
}

int ListView::insertColumn(int index, std::string title, int width) {
    if (index < 0 || index > columnCount()) index = columnCount();
    // Negative widths become 0. Item texts are matched to columns by position and are not moved
    // when a column is inserted.
    columns_.insert(columns_.begin() + index, Column{std::move(title), std::max(0, width)});
    refresh();
    return index;
}

int ListView::insertItem(int index, std::string_view text, int image, std::uintptr_t data) {
    if (index < 0 || index > itemCount()) index = itemCount();
    // The texts start with the label as their first entry, which painting the icon view relies on
    // when it takes the front of the vector.
    items_.insert(items_.begin() + index, Item{{std::string(text)}, image, data});
    if (sel_ >= index) ++sel_;
    refresh();
    return index;
}

bool ListView::deleteItem(int index) {
    if (index < 0 || index >= itemCount()) return false;
    items_.erase(items_.begin() + index);
    if (sel_ == index) sel_ = -1;
    else if (sel_ > index) --sel_;
    // Setting the same offset again clamps it to the shorter content, so the view does not stay
    // scrolled past the end.
    setScroll(scroll_);
    refresh();
    return true;
}

void ListView::deleteAllItems() {
    items_.clear();
    sel_ = -1;
    lastClick_ = -1;
    scroll_ = 0;
    refresh();
}

std::string ListView::itemText(int index, int column) const {
    if (index < 0 || index >= itemCount() || column < 0) return {};
    const auto& t = items_[static_cast<std::size_t>(index)].texts;
    // Items hold just the texts that were set, so a column without one reads as empty.
    return static_cast<std::size_t>(column) < t.size() ? t[static_cast<std::size_t>(column)] : std::string();
}

bool ListView::setItemText(int index, int column, std::string_view text) {
    if (index < 0 || index >= itemCount() || column < 0 || column > 255) return false;
    auto& t = items_[static_cast<std::size_t>(index)].texts;
    // The vector grows up to the requested column and the gap is filled with empty texts. The
    // column need not exist in the header yet; the limit of 255 bounds how far one call can grow
    // an item.
    if (t.size() <= static_cast<std::size_t>(column)) t.resize(static_cast<std::size_t>(column) + 1);
    t[static_cast<std::size_t>(column)] = std::string(text);
    refresh();
    return true;
}

int ListView::itemImage(int index) const {
    return index >= 0 && index < itemCount() ? items_[static_cast<std::size_t>(index)].image : -1;
}

bool ListView::setItemImage(int index, int image) {
    if (index < 0 || index >= itemCount()) return false;
    items_[static_cast<std::size_t>(index)].image = image;
    refresh();
    return true;
}

std::uintptr_t ListView::itemData(int index) const {
    return index >= 0 && index < itemCount() ? items_[static_cast<std::size_t>(index)].data : 0;
}

bool ListView::setItemData(int index, std::uintptr_t data) {
    if (index < 0 || index >= itemCount()) return false;
    items_[static_cast<std::size_t>(index)].data = data;
    return true;
}

int ListView::findItemData(std::uintptr_t data) const {
    for (int i = 0; i < itemCount(); ++i)
        if (items_[static_cast<std::size_t>(i)].data == data) return i;
    return -1;
}

// Accepts -1 to clear the selection. It does not scroll, so a caller who wants the item in view
// calls ensureVisible as well.
bool ListView::setSelectedItem(int index) {
    if (index < -1 || index >= itemCount()) return false;
    sel_ = index;
    refresh();
    return true;
}

Rect ListView::inner() const {
    Rect r = clientRect();
    if (style() & Border) r = r.inflate(-2, -2);
    return r;
}

int ListView::headerHeight() const {
    if (view_ != View::Report || (style() & NoColumnHeader)) return 0;
    return font().metrics().height + 6;
}

// Rows fit the taller of the text and the small pictures, so neither is cut off.
int ListView::rowHeight() const {
    const int text = font().metrics().height + 2;
    return std::max(text, small_ ? small_->size().cy : 0);
}

// A cell holds the picture, two lines of label and some spacing. With 32 by 32 pictures and a font
// height of 13 it is 75 wide, as 32 + 16 is below the minimum, and 32 + 6 + 26 + 4 = 68 high.
// Without an image list a 32 by 32 picture space is assumed.
Size ListView::cellSize() const {
    const Size icon = normal_ ? normal_->size() : Size{32, 32};
    return {std::max(kMinCellWidth, icon.cx + 16), icon.cy + 6 + 2 * font().metrics().height + 4};
}

int ListView::columns() const {
    Rect r = inner();
    r.right -= ScrollBarPart::kThickness;  // room for the bar, so the layout does not depend on it
    return std::max(1, r.width() / cellSize().cx);
}

int ListView::contentHeight() const {
    if (view_ == View::Report) return itemCount() * rowHeight();
    // Rounds up so that a part-filled last row counts: 10 items in 4 columns give 13 / 4 = 3 rows,
    // or 204 pixels with cells 68 high.
    const int rows = (itemCount() + columns() - 1) / columns();
    return rows * cellSize().cy;
}

// Compares with inner() and the header, not with contentArea(), because contentArea() calls this
// method and the two would recurse without end.
bool ListView::needsBar() const { return contentHeight() > inner().height() - headerHeight(); }

Rect ListView::contentArea() const {
    Rect r = inner();
    r.top += headerHeight();
    if (needsBar()) r.right -= ScrollBarPart::kThickness;
    return r;
}

void ListView::setScroll(int offset) {
    // The largest offset puts the end of the content at the bottom of the area: content of 204 in
    // an area of 100 allows 0 to 104. Content that fits gives 0.
    const int maxScroll = std::max(0, contentHeight() - contentArea().height());
    const int s = std::clamp(offset, 0, maxScroll);
    if (s == scroll_) return;
    scroll_ = s;
    refresh();
}

Rect ListView::itemRect(int index) const {
    const Rect a = contentArea();
    if (view_ == View::Report) return Rect::fromXywh(a.left, a.top + index * rowHeight() - scroll_, a.width(), rowHeight());
    const Size cell = cellSize();
    // The grid fills row by row. With 4 columns and cells of 75 by 68, item 6 is in column 2 of
    // row 1, so it starts 150 to the right and 68 down, less the scroll offset.
    const int cols = columns();
    return Rect::fromXywh(a.left + (index % cols) * cell.cx, a.top + (index / cols) * cell.cy - scroll_, cell.cx, cell.cy);
}

int ListView::hitTest(Point p) const {
    // Points on the header, border or bar are rejected first, since a scrolled item's rectangle
    // can extend under them.
    if (!contentArea().contains(p)) return -1;
    for (int i = 0; i < itemCount(); ++i) {
        const Rect r = itemRect(i);
        if (!r.contains(p)) continue;
        if (view_ == View::Report) return i;
        // In the icon view only the picture and the label count.
        const Size icon = normal_ ? normal_->size() : Size{32, 32};
        const Rect pic = Rect::fromXywh(r.left + (r.width() - icon.cx) / 2, r.top + 2, icon.cx, icon.cy);
        const Rect label{r.left + 2, pic.bottom + 2, r.right - 2, r.bottom};
        // Item rectangles do not overlap, so the cell holding the point settles the result and a
        // miss within it ends the search. In the report view the full row width counts, beyond the
        // highlighted text.
        return pic.contains(p) || label.contains(p) ? i : -1;
    }
    return -1;
}

void ListView::ensureVisible(int index) {
    if (index < 0 || index >= itemCount()) return;
    const Rect a = contentArea();
    const Rect r = itemRect(index);
    // Moves just far enough. An item whose bottom is at 130 in an area ending at 100 scrolls 30
    // further; one above the top scrolls back by the hidden part. The top is tested first, so it
    // wins for an item cut off at both ends.
    if (r.top < a.top) setScroll(scroll_ - (a.top - r.top));
    else if (r.bottom > a.bottom) setScroll(scroll_ + (r.bottom - a.bottom));
}

void ListView::onPaint(Dc& dc) {
    const ControlColors c = colors();
    const Rect in = paintBorder(dc);
    paintBackground(dc, c, in);
    const Rect area = contentArea();
    const Font& f = font();
    const bool focused = hasFocus();
    dc.save();
    dc.setFont(&f);
    dc.setBkMode(BkMode::Transparent);
    if (headerHeight() > 0) {
        // The header is drawn before the clip is set, because the content area starts below it.
        // Its position ignores scroll_, so it stays in place while the rows move.
        int x = in.left;
        for (std::size_t col = 0; col < columns_.size(); ++col) {
            const Rect h = Rect::fromXywh(x, in.top, columns_[col].width, headerHeight());
            dc.fillRect(h, sys::Face);
            sys::raisedEdge(dc, h);
            dc.setTextColor(sys::WindowText);
            drawText(dc, columns_[col].title, h.inflate(-4, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            x += columns_[col].width;
        }
    }
    dc.intersectClip(area);
    for (int i = 0; i < itemCount(); ++i) {
        const Rect r = itemRect(i);
        if (r.bottom <= area.top) continue;
        // Tops do not decrease with the index in either view, so the first item below the area
        // ends the loop.
        if (r.top >= area.bottom) break;
        const Item& it = items_[static_cast<std::size_t>(i)];
        const bool selected = i == sel_;
        if (view_ == View::Report) {
            int x = r.left;
            // A report view without columns still gets one pass, with the label across the full
            // row.
            for (std::size_t col = 0; col < std::max<std::size_t>(1, columns_.size()); ++col) {
                const int w = columns_.empty() ? r.width() : columns_[col].width;
                Rect cellRect = Rect::fromXywh(x, r.top, w, r.height());
                if (col == 0 && small_) {
                    small_->draw(dc, it.image, {x + 2, r.top + (r.height() - small_->size().cy) / 2});
                    // The text is indented whether or not the item has a picture, which keeps the
                    // labels aligned.
                    cellRect.left += small_->size().cx + 4;
                }
                const std::string text = col < it.texts.size() ? it.texts[col] : std::string();
                if (col == 0 && selected) {
                    // The highlight covers the label's text plus 4 pixels, capped at the cell,
                    // rather than the whole row.
                    const int tw = std::min(textExtent(f, text).cx + 4, cellRect.width());
                    dc.fillRect(Rect::fromXywh(cellRect.left, r.top, tw, r.height()), sys::Selection);
                }
                dc.setTextColor(col == 0 && selected ? sys::SelectionText : c.text);
                drawText(dc, text, cellRect.inflate(-2, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
                x += w;
            }
            continue;
        }
        const Size icon = normal_ ? normal_->size() : Size{32, 32};
        if (normal_) normal_->draw(dc, it.image, {r.left + (r.width() - icon.cx) / 2, r.top + 2});
        const Rect label{r.left + 2, r.top + 2 + icon.cy + 2, r.right - 2, r.bottom - 2};
        const std::string& text = it.texts.front();
        Rect measured = label;
        // This pass only measures the wrapped label, so the highlight can hug the centred text. In
        // a label 71 wide, text 40 wide gives a highlight starting (71 - 40) / 2 - 1 = 14 from the
        // left and 42 wide. Both sizes are capped at the label's.
        const TextLayout lay = layoutText(f, text, label, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        const int textW = std::min(lay.bounds.width(), label.width());
        const int textH = std::min(lay.result, label.height());
        measured = Rect::fromXywh(label.left + (label.width() - textW) / 2 - 1, label.top, textW + 2, textH);
        if (selected) dc.fillRect(measured, sys::Selection);
        dc.setTextColor(selected ? sys::SelectionText : c.text);
        drawText(dc, text, label, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (selected && focused) sys::focusRect(dc, measured, sys::Highlight);
    }
    dc.restore();
    // The item, view and font state may have changed since the last paint, so the bar is updated
    // here. It is painted after the restore because the content clip leaves out its strip.
    syncBar();
    if (needsBar()) bar_.paint(dc);
}

void ListView::syncBar() {
    if (!needsBar()) {
        bar_.setArea({});
        return;
    }
    Rect b = inner();
    b.top += headerHeight();
    b.left = b.right - ScrollBarPart::kThickness;
    bar_.setArea(b);
    // The range is in pixels, so thumb positions go directly to setScroll. Content of 204 in an
    // area of 100 gives 0 to 203 with a page of 100, and 203 - 100 + 1 = 104 matches setScroll's
    // limit. The page is at least 1 even when the header leaves no room.
    bar_.range() = {0, std::max(0, contentHeight() - 1), std::max(1, contentArea().height()), scroll_};
}

void ListView::selectByUser(int index) {
    if (index < 0 || index >= itemCount()) return;
    ensureVisible(index);
    if (index == sel_) return;
    sel_ = index;
    refresh();
    notifyParent(lvn::ItemChanged);
}

void ListView::onLButtonDown(Point p, unsigned) {
    if (!acceptsInput()) return;
    setFocus();
    const WindowHandle self = handle();
    const int line = view_ == View::Report ? rowHeight() : cellSize().cy;
    // Items may have been added or removed since the last paint, so the bar must be placed anew
    // before the press is tested against it.
    syncBar();
    if (bar_.mouseDown(p, [this, line](int code, int pos) {
            // A page keeps one row in sight: an area of 100 with rows of 16 moves by 84. The lower
            // limit of one row keeps paging moving in a very small window.
            const int page = std::max(line, contentArea().height() - line);
            switch (code) {
                case sb::LineUp: setScroll(scroll_ - line); break;
                case sb::LineDown: setScroll(scroll_ + line); break;
                case sb::PageUp: setScroll(scroll_ - page); break;
                case sb::PageDown: setScroll(scroll_ + page); break;
                case sb::ThumbTrack:
                case sb::ThumbPosition: setScroll(pos); break;
                default: break;
            }
        }))
        return;
    if (!Window::fromHandle(self)) return;
    // The hit is stored before any notification so that the parent's handler can read it through
    // lastClickItem(). A click on empty space stores -1, keeps the selection and still sends
    // Click. The handle is checked again because the ItemChanged handler may have destroyed the
    // window.
    lastClick_ = hitTest(p);
    if (lastClick_ >= 0) selectByUser(lastClick_);
    if (Window::fromHandle(self)) notifyParent(lvn::Click);
}

void ListView::onLButtonDblClk(Point p, unsigned keys) {
    if (bar_.area().contains(p)) {
        onLButtonDown(p, keys);
        return;
    }
    if (!acceptsInput()) return;
    const WindowHandle self = handle();
    lastClick_ = hitTest(p);
    if (lastClick_ >= 0) selectByUser(lastClick_);
    if (Window::fromHandle(self)) notifyParent(lvn::DblClk);
}

// Movement matters just to the bar here; dragging over items does not change the selection.
void ListView::onMouseMove(Point p, unsigned) { bar_.mouseMove(p); }
void ListView::onLButtonUp(Point p, unsigned) { bar_.mouseUp(p); }

bool ListView::onKeyDown(int key, bool) {
    if (itemCount() == 0) return false;
    // In the icon view Up and Down move by a whole grid row, while Left and Right move by one
    // item. In the report view Left and Right keep the current item and merely bring it back into
    // view.
    const int step = view_ == View::Report ? 1 : columns();
    const int cur = sel_;
    int next = cur;
    switch (key) {
        case key::Up: next = cur < 0 ? 0 : cur - step; break;
        case key::Down: next = cur < 0 ? 0 : cur + step; break;
        case key::Left: next = cur < 0 ? 0 : (view_ == View::Icon ? cur - 1 : cur); break;
        case key::Right: next = cur < 0 ? 0 : (view_ == View::Icon ? cur + 1 : cur); break;
        case key::Home: next = 0; break;
        case key::End: next = itemCount() - 1; break;
        default: return false;
    }
    // A target outside the list is dropped, not clamped: from item 1 with 4 columns, Up gives -3
    // and the selection stays. The key still counts as handled.
    if (next >= 0 && next < itemCount()) selectByUser(next);
    return true;
}

bool ListView::onMouseWheel(int delta, Point, unsigned) {
    const int line = view_ == View::Report ? rowHeight() : cellSize().cy;
    // A delta of 120 scrolls one row or one grid row. Multiplying before dividing lets smaller
    // deltas count: 30 with rows of 16 moves 4 pixels.
    setScroll(scroll_ - delta * line / 120);
    return true;
}

}  // namespace plat
