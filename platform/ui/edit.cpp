/*
 * Edits text held as code points in buf_, while the Window base holds the same text encoded.
 * synced_ remembers the encoded text last seen, so sync() can tell when the base text was changed
 * elsewhere and reload the buffer. An edit changes buf_ and the caret and then calls commit(),
 * which writes the text back, drops the cached line layout, scrolls to the caret, repaints and
 * notifies the parent. Painting, caret placement and mouse hits all work from lines(), which lays
 * the text out again when the text or the width has changed. The caret and the selection anchor
 * are indices into buf_.
 */
#include "platform/ui/edit.h"

#include <algorithm>

#include "platform/core/input.h"
#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/style.h"

namespace plat {

namespace {

constexpr int kMargin = 2;

bool isBreak(char32_t c) { return c == U'\r' || c == U'\n'; }
// Punctuation counts as part of a word, so "end." wraps and is double-clicked as a unit.
bool isWordChar(char32_t c) { return !(c == U' ' || c == U'\t' || isBreak(c)); }

// Line ends become "\r\n" in a multi-line edit; a single-line edit keeps
// the text up to its first line end.
std::u32string normalise(std::u32string_view in, bool multiline) {
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (!isBreak(in[i])) {
            out.push_back(in[i]);
            continue;
        }
        if (!multiline) break;
        out += U"\r\n";
        // Takes "\r\n" as one line end, while a lone '\r' or '\n' counts as one too: "a\nb\r\nc"
        // becomes "a\r\nb\r\nc".
        if (in[i] == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n') ++i;
    }
    return out;
}

}  // namespace

void Edit::onCreateControl() {
    sync();
    caret_ = anchor_ = 0;
}

void Edit::defaultColors(ControlColors& c) const {
    c.text = sys::WindowText;
    const ColorRef bg = (isReadOnly() || !isEnabled()) ? sys::Face : sys::WindowBg;
    c.bkMode = BkMode::Opaque;
    c.bkColor = bg;
    c.brush = bg;
}

// Reloads the buffer if the base text differs from synced_. synced_ keeps the base text as it was
// before normalising, otherwise a text with bare '\n' would look changed on each call. The caret
// and anchor are cut to the new length: a caret at 10 moves to 4 when the text shrinks to 4
// characters. It is const, with mutable fields, so that getters can call it.
void Edit::sync() const {
    if (Window::text() == synced_) return;
    synced_ = Window::text();
    buf_ = normalise(decodeText(synced_), (style() & Multiline) != 0);
    caret_ = std::min(caret_, buf_.size());
    anchor_ = std::min(anchor_, buf_.size());
    linesValid_ = false;
}

std::u32string Edit::text32() const {
    sync();
    return buf_;
}

// Finishes an edit made in buf_. synced_ and the base text are set together so that the next
// sync() doesn't reload, and the layout is dropped before ensureCaretVisible() measures lines. The
// notification comes last because its handler may change or destroy this control.
void Edit::commit(bool notify) {
    synced_ = encodeText(buf_);
    Window::setText(synced_);
    linesValid_ = false;
    ensureCaretVisible();
    refresh();
    if (notify) notifyParent(en::Change);
}

void Edit::setText(std::string text) {
    // Text set in code is kept whole, even beyond the limit, as the classic control does.
    buf_ = normalise(decodeText(text), multiline());
    caret_ = anchor_ = 0;
    scrollX_ = 0;
    firstLine_ = 0;
    commit(true);
}

void Edit::setLimitText(int maxChars) { limit_ = maxChars > 0 ? maxChars : kDefaultLimit; }

void Edit::setPasswordChar(char32_t c) {
    passwordChar_ = c ? c : U'*';
    refresh();
}

void Edit::setReadOnly(bool readOnly) { setStyle(readOnly ? (style() | ReadOnly) : (style() & ~ReadOnly)); }

// A start beyond end is allowed: setSel(5, 2) puts the anchor at 5 and the caret at 2, and sel()
// reports 2 to 5.
void Edit::setSel(int start, int end) {
    sync();
    const auto n = static_cast<int>(buf_.size());
    if (end < 0 || end > n) end = n;
    start = std::clamp(start, 0, n);
    anchor_ = static_cast<std::size_t>(start);
    caret_ = static_cast<std::size_t>(end);
    ensureCaretVisible();
    refresh();
}

// Sorted, because the anchor lies after the caret when the selection was extended leftwards. Equal
// values mean that nothing is selected.
std::pair<int, int> Edit::sel() const {
    return {static_cast<int>(std::min(anchor_, caret_)), static_cast<int>(std::max(anchor_, caret_))};
}

std::string Edit::selectedText() const {
    sync();
    const auto [a, b] = sel();
    return encodeText(std::u32string_view(buf_).substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
}

// Changes just the buffer, caret and anchor, so the caller must follow with commit(). Until then
// sync() leaves the edit alone, since the base text still equals synced_.
void Edit::eraseRange(std::size_t begin, std::size_t end) {
    buf_.erase(begin, end - begin);
    caret_ = anchor_ = begin;
}

void Edit::insertText(std::u32string_view text) {
    sync();
    const auto [a, b] = sel();
    std::u32string add = normalise(text, multiline());
    // The selection is about to go, so its length counts as free. With a limit of 10, 9 characters
    // and 3 of them selected, 6 are kept and 4 fit. Text already over the limit leaves no room.
    const std::size_t kept = buf_.size() - static_cast<std::size_t>(b - a);
    const auto lim = static_cast<std::size_t>(limit_);
    const std::size_t room = kept >= lim ? 0 : lim - kept;
    bool full = false;
    if (add.size() > room) {
        add.resize(room);
        // Never split a line end.
        if (!add.empty() && add.back() == U'\r') add.pop_back();
        full = true;
    }
    // Nothing would change, so no Change is sent. With a selection the code goes on and removes
    // it, even when no new character fits.
    if (add.empty() && a == b) {
        if (full) notifyParent(en::MaxText);
        return;
    }
    buf_.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), add);
    caret_ = anchor_ = static_cast<std::size_t>(a) + add.size();
    // The Change handler may destroy this control, so the handle is kept and looked up again
    // before another member is used.
    const WindowHandle self = handle();
    commit(true);
    if (full && Window::fromHandle(self)) notifyParent(en::MaxText);
}

void Edit::replaceSel(std::string_view text) { insertText(decodeText(text)); }

void Edit::copy() {
    // A password's characters never reach the clipboard from here.
    if (style() & Password) return;
    const auto [a, b] = sel();
    if (a == b) return;
    setClipboardText(selectedText());
}

void Edit::cut() {
    // Password is tested here too: copy() would do nothing, and clearSel() would then delete text
    // that was not saved.
    if ((style() & Password) || isReadOnly()) return;
    copy();
    clearSel();
}

void Edit::paste() {
    if (isReadOnly()) return;
    const std::string clip = clipboardText();
    // Inserting an empty string would delete the selection, so an empty clipboard stops here.
    if (clip.empty()) return;
    insertText(decodeText(clip));
}

void Edit::clearSel() {
    sync();
    const auto [a, b] = sel();
    if (a == b || isReadOnly()) return;
    eraseRange(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
    commit(true);
}

// A password shows one mask character for each buffer position, so indices into buf_ and into this
// string stay interchangeable. Line ends are masked too, which is why the layout looks for them in
// buf_.
std::u32string Edit::display() const {
    sync();
    if (!(style() & Password)) return buf_;
    return std::u32string(buf_.size(), passwordChar_);
}

// The area for text inside the border and margins. A bordered client of 100 by 20 leaves 92 by 16
// for a single line and 92 by 14 for multi-line text.
Rect Edit::textArea() const {
    Rect r = clientRect();
    if (style() & Border) r = r.inflate(-2, -2);
    return r.inflate(-kMargin, multiline() ? -1 : 0);
}

// Returns the cached layout, rebuilt when it was dropped or the width changed. There is at least
// one line, even for empty text, and callers index the result relying on that. A rebuild
// overwrites the vector, so references into it don't outlive the next change.
const std::vector<Edit::Line>& Edit::lines() {
    sync();
    const int width = textArea().width();
    if (linesValid_ && linesWidth_ == width) return lines_;
    lines_.clear();
    linesValid_ = true;
    linesWidth_ = width;
    if (!multiline()) {
        lines_.push_back({0, buf_.size()});
        return lines_;
    }
    const std::u32string shown = display();
    const Font& f = font();
    const bool wrap = !(style() & AutoHScroll);
    std::size_t start = 0;
    while (true) {
        std::size_t end = start;
        while (end < buf_.size() && !isBreak(buf_[end])) ++end;
        // One paragraph [start, end): break between words at the width.
        std::size_t pos = start;
        // Runs at least once, so an empty paragraph still gets its line.
        do {
            std::size_t lineEnd = end;
            if (wrap) {
                int w = 0;
                std::size_t lastBreak = std::string::npos;
                for (std::size_t i = pos; i < end; ++i) {
                    w += f.advance(shown[i]);
                    if (!isWordChar(buf_[i])) lastBreak = i + 1;
                    // Breaks after the last space that was passed, or inside the word if there was
                    // none. At 10 pixels a character and a width of 50, "hello world" overflows at
                    // the space, which stays on the first line, giving 0..6 and 6..11;
                    // "helloworld" splits at 5. The test i > pos puts at least one character on a
                    // line, without which a very narrow control would loop forever.
                    if (w > width && i > pos) {
                        lineEnd = (lastBreak != std::string::npos && lastBreak > pos) ? lastBreak : i;
                        break;
                    }
                }
            }
            lines_.push_back({pos, lineEnd});
            pos = lineEnd;
        } while (pos < end);
        if (end >= buf_.size()) break;
        start = end + ((buf_[end] == U'\r' && end + 1 < buf_.size() && buf_[end + 1] == U'\n') ? 2 : 1);
        if (start >= buf_.size()) {
            lines_.push_back({start, start});  // the caret can stand after a final line end
            break;
        }
    }
    return lines_;
}

int Edit::lineCount() { return static_cast<int>(lines().size()); }

// At least 1, so paging moves and scrolling works even in a control lower than one line.
int Edit::visibleLines() const { return std::max(1, textArea().height() / std::max(1, font().metrics().height)); }

void Edit::lineScroll(int delta) {
    if (!multiline()) return;
    // Stops when the last line reaches the bottom. The caret stays where it is and may leave the
    // view.
    const int maxFirst = std::max(0, lineCount() - visibleLines());
    const int f = std::clamp(firstLine_ + delta, 0, maxFirst);
    if (f == firstLine_) return;
    firstLine_ = f;
    refresh();
}

int Edit::lineOf(std::size_t index) {
    // The last line starting at or before the index: a position where a
    // wrapped line ends belongs to the next line.
    const auto& ls = lines();
    int li = 0;
    for (std::size_t i = 1; i < ls.size() && ls[i].begin <= index; ++i) li = static_cast<int>(i);
    return li;
}

// Client position of the caret's top left corner for an index. It can lie outside the text area
// when that line is scrolled away; onKeyDown and onPaint cope with that.
Point Edit::caretPoint(std::size_t index) {
    const Rect area = textArea();
    const std::u32string shown = display();
    const int li = lineOf(index);
    const Line& l = lines()[static_cast<std::size_t>(li)];
    // An index inside a line end is drawn at the end of its line.
    const std::size_t upTo = std::min(index, l.end);
    const int x = font().width(std::u32string_view(shown).substr(l.begin, upTo - l.begin));
    if (!multiline()) {
        const int y = area.top + (area.height() - font().metrics().height) / 2;
        return {area.left + x - scrollX_, y};
    }
    return {area.left + x - scrollX_, area.top + (li - firstLine_) * font().metrics().height};
}

std::size_t Edit::hitTest(Point p) {
    const Rect area = textArea();
    const auto& ls = lines();
    int li = 0;
    if (multiline()) {
        const int lh = std::max(1, font().metrics().height);
        const int rel = p.y - area.top;
        li = firstLine_ + (rel >= 0 ? rel / lh : -1 - (-rel - 1) / lh);
        li = std::clamp(li, 0, static_cast<int>(ls.size()) - 1);
    }
    const Line l = ls[static_cast<std::size_t>(li)];
    const std::u32string shown = display();
    int x = area.left - scrollX_;
    for (std::size_t i = l.begin; i < l.end; ++i) {
        const int a = font().advance(shown[i]);
        // Picks the nearer side of a character: with one 10 wide at x = 0, a click at 4 lands
        // before it and one at 5 after it.
        if (p.x < x + a / 2) return i;
        x += a;
    }
    return l.end;
}

// Steps back over "\r\n" as a unit, so the caret can't stop inside it and Backspace removes both
// characters. In "a\r\nb" position 3 goes to 1.
std::size_t Edit::prevPos(std::size_t i) const {
    if (i == 0) return 0;
    if (i >= 2 && buf_[i - 1] == U'\n' && buf_[i - 2] == U'\r') return i - 2;
    return i - 1;
}

// The counterpart of prevPos for Right and Delete: in "a\r\nb" position 1 goes to 3.
std::size_t Edit::nextPos(std::size_t i) const {
    if (i >= buf_.size()) return buf_.size();
    if (buf_[i] == U'\r' && i + 1 < buf_.size() && buf_[i + 1] == U'\n') return i + 2;
    return i + 1;
}

// Extending leaves the anchor in place, so the selection runs from there to the new caret.
void Edit::moveCaret(std::size_t index, bool extend) {
    caret_ = std::min(index, buf_.size());
    if (!extend) anchor_ = caret_;
    ensureCaretVisible();
    refresh();
}

void Edit::ensureCaretVisible() {
    if (!exists()) return;
    const Rect area = textArea();
    if (multiline()) {
        const int li = lineOf(caret_);
        const int vis = visibleLines();
        if (li < firstLine_) firstLine_ = li;
        else if (li >= firstLine_ + vis) firstLine_ = li - vis + 1;
        // Text that became shorter may leave firstLine_ beyond the last line.
        firstLine_ = std::clamp(firstLine_, 0, std::max(0, lineCount() - 1));
        // Wrapped lines fit the width, so they are not scrolled sideways.
        if (!(style() & AutoHScroll)) {
            scrollX_ = 0;
            return;
        }
    }
    const std::u32string shown = display();
    const int li = multiline() ? lineOf(caret_) : 0;
    const Line& l = lines()[static_cast<std::size_t>(li)];
    const int x = font().width(std::u32string_view(shown).substr(l.begin, std::min(caret_, l.end) - l.begin));
    // Leaves one pixel for the caret at the right edge.
    const int w = std::max(1, area.width() - 1);
    // Jumps a quarter of the width further than needed, so that typing doesn't scroll at each
    // character. With w = 100 and the caret at 130, scrollX_ becomes 55 and the caret shows at 75.
    if (x - scrollX_ > w) scrollX_ = x - w + w / 4;
    if (x < scrollX_) scrollX_ = std::max(0, x - w / 4);
    const int total = font().width(std::u32string_view(shown).substr(l.begin, l.end - l.begin));
    // Takes back scrolling that would show empty space after the line. If that line is 130 wide in
    // all, 55 is cut to 31.
    scrollX_ = std::clamp(scrollX_, 0, std::max(0, total - w + 1));
    if (x < scrollX_) scrollX_ = x;
}

// Letters are typed, not taken as a dialog button's letter.
bool Edit::wantsKey(int key) const { return (multiline() && key == key::Return) || key::isLetter(key); }

bool Edit::onChar(char32_t ch) {
    sync();
    if (ch == 8) {  // backspace
        // In a read-only edit the key is consumed without effect.
        if (isReadOnly()) return true;
        const auto [a, b] = sel();
        if (a != b) {
            clearSel();
        } else if (caret_ > 0) {
            eraseRange(prevPos(caret_), caret_);
            commit(true);
        }
        return true;
    }
    if (ch == U'\r') {
        // Return is reported as unhandled where it can't insert a line.
        if (!multiline() || isReadOnly()) return false;
        insertText(U"\r\n");
        return true;
    }
    if (ch < 0x20 || ch == 0x7F) return false;
    if (isReadOnly()) return true;
    // Rejected characters count as handled. The digit test and the filter sit here and not in
    // insertText(), which pasted text also uses.
    if ((style() & Number) && (ch < U'0' || ch > U'9')) return true;
    if (filter_ && !filter_(ch)) return true;
    const char32_t one[1] = {ch};
    insertText(std::u32string_view(one, 1));
    return true;
}

bool Edit::onKeyDown(int key, bool) {
    sync();
    const bool shift = isKeyDown(key::Shift);
    const bool ctrl = isKeyDown(key::Control);
    // Unlisted keys fall through to the second switch, where Ctrl makes Home and End go to the
    // ends of the whole text.
    if (ctrl) {
        switch (key) {
            case 'C':
            case key::Insert: copy(); return true;
            case 'X': cut(); return true;
            case 'V': paste(); return true;
            case 'A': setSel(0, -1); return true;
            default: break;
        }
    }
    switch (key) {
        case key::Left:
            // With a selection and no Shift, the arrow drops the selection and puts the caret at
            // its near edge instead of moving by a character.
            if (!shift && anchor_ != caret_) moveCaret(static_cast<std::size_t>(sel().first), false);
            else moveCaret(prevPos(caret_), shift);
            return true;
        case key::Right:
            if (!shift && anchor_ != caret_) moveCaret(static_cast<std::size_t>(sel().second), false);
            else moveCaret(nextPos(caret_), shift);
            return true;
        case key::Home: {
            const Line& l = lines()[static_cast<std::size_t>(multiline() && !ctrl ? lineOf(caret_) : 0)];
            moveCaret(l.begin, shift);
            return true;
        }
        case key::End: {
            const auto& ls = lines();
            const Line& l = multiline() && !ctrl ? ls[static_cast<std::size_t>(lineOf(caret_))] : ls.back();
            moveCaret(l.end, shift);
            return true;
        }
        case key::Up:
        case key::Down:
        case key::PageUp:
        case key::PageDown: {
            if (!multiline()) return false;
            const int step = (key == key::Up || key == key::Down) ? 1 : visibleLines();
            const int dir = (key == key::Up || key == key::PageUp) ? -1 : 1;
            const int li = lineOf(caret_);
            // Stops at the first and last line, so a page step near an end goes as far as it can.
            const int target = std::clamp(li + dir * step, 0, lineCount() - 1);
            const Point at = caretPoint(caret_);
            const int lh = font().metrics().height;
            // Aims at the middle of the target line at the caret's present x. The line may be out
            // of view: from the first visible line, Up with a line height of 16 gives a point 8
            // pixels above the area, which hitTest() maps one line up. moveCaret() then scrolls to
            // it.
            moveCaret(hitTest({at.x, textArea().top + (target - firstLine_) * lh + lh / 2}), shift);
            return true;
        }
        case key::Delete:
            if (shift) {
                cut();
            } else if (!isReadOnly()) {
                const auto [a, b] = sel();
                if (a != b) {
                    clearSel();
                } else if (caret_ < buf_.size()) {
                    eraseRange(caret_, nextPos(caret_));
                    commit(true);
                }
            }
            return true;
        case key::Insert:
            if (shift) paste();
            return true;
        default: break;
    }
    return false;
}

void Edit::onLButtonDown(Point p, unsigned) {
    if (!acceptsInput()) return;
    if (!hasFocus()) setFocus();
    moveCaret(hitTest(p), isKeyDown(key::Shift));
    dragging_ = true;
    // With capture, the drag goes on selecting when the mouse leaves the control, and the release
    // still arrives here.
    setCapture();
}

void Edit::onLButtonDblClk(Point p, unsigned) {
    if (!acceptsInput()) return;
    sync();
    std::size_t a = hitTest(p);
    // Grows both ways from the hit position. In "ab cd" a hit at 2, just after "ab", selects 0..2,
    // because the space stops the right end.
    std::size_t b = a;
    while (a > 0 && isWordChar(buf_[a - 1])) --a;
    while (b < buf_.size() && isWordChar(buf_[b])) ++b;
    anchor_ = a;
    caret_ = b;
    ensureCaretVisible();
    refresh();
}

void Edit::onMouseMove(Point p, unsigned) {
    if (dragging_) moveCaret(hitTest(p), true);
}

void Edit::onLButtonUp(Point, unsigned) {
    if (!dragging_) return;
    // Cleared before the capture is given up, so the drag is already over when onCaptureLost()
    // runs.
    dragging_ = false;
    releaseCapture();
}

bool Edit::onMouseWheel(int delta, Point, unsigned) {
    if (!multiline()) return false;
    // Wheel up has a positive delta and must lower the first line, hence the sign.
    lineScroll(-delta / 40);  // three lines a notch
    return true;
}

void Edit::onSetFocus(WindowHandle) {
    refresh();
    notifyParent(en::SetFocus);
}

void Edit::onKillFocus(WindowHandle) {
    dragging_ = false;
    refresh();
    notifyParent(en::KillFocus);
}

void Edit::onSize(Size) {
    // A new width changes where lines wrap, which can move the caret to another line and out of
    // view.
    linesValid_ = false;
    ensureCaretVisible();
}

void Edit::onPaint(Dc& dc) {
    const ControlColors c = colors();
    const Rect client = paintBorder(dc);
    paintBackground(dc, c, client);
    const Rect area = textArea();
    const std::u32string shown = display();
    const Font& f = font();
    const int lh = f.metrics().height;
    const bool focused = hasFocus();
    const auto [selA, selB] = sel();
    const bool showSel = selA != selB && (focused || (style() & NoHideSel));
    dc.save();
    // Text scrolled sideways starts left of the area and must not paint over the border.
    dc.intersectClip(client);
    dc.setFont(&f);
    dc.setBkMode(BkMode::Transparent);
    const auto& ls = lines();
    const int first = multiline() ? firstLine_ : 0;
    for (int li = first; li < static_cast<int>(ls.size()); ++li) {
        const Line& l = ls[static_cast<std::size_t>(li)];
        const int y = multiline() ? area.top + (li - first) * lh : area.top + (area.height() - lh) / 2;
        if (y >= area.bottom) break;
        int x = area.left - scrollX_;
        // Runs of unselected and selected characters.
        std::size_t i = l.begin;
        // Splits the line where the selection starts and ends: 2..4 selected in 0..6 gives the
        // runs 0..2, 2..4 and 4..6. Each run starts where the measured width of the last one
        // ended.
        while (i < l.end) {
            const bool inSel = showSel && static_cast<int>(i) >= selA && static_cast<int>(i) < selB;
            std::size_t j = i;
            while (j < l.end && (showSel && static_cast<int>(j) >= selA && static_cast<int>(j) < selB) == inSel) ++j;
            const std::u32string_view run = std::u32string_view(shown).substr(i, j - i);
            const int w = f.width(run);
            if (inSel) dc.fillRect(Rect::fromXywh(x, y, w, lh), sys::Selection);
            dc.setTextColor(inSel ? sys::SelectionText : (isEnabled() ? c.text : sys::GrayText));
            textOut(dc, x, y, encodeText(run));
            x += w;
            i = j;
        }
        // A selected line end shows as a small block.
        if (showSel && multiline() && static_cast<int>(l.end) >= selA && static_cast<int>(l.end) < selB &&
            l.end < buf_.size())
            dc.fillRect(Rect::fromXywh(x, y, f.advance(U' '), lh), sys::Selection);
    }
    // The caret is a one-pixel bar painted with the text, so moving it needs the repaint that
    // moveCaret() and commit() ask for.
    if (focused && !isReadOnly()) {
        const Point cp = caretPoint(caret_);
        dc.fillRect(Rect::fromXywh(cp.x, cp.y, 1, lh), c.text);
    }
    dc.restore();
}

}  // namespace plat
