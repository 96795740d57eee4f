/*
 * Holds formatted text as runs, breaks it into lines on demand and paints them beside an optional
 * scroll bar. runs_ is the source: text changes go through trim and syncText, which sets dirty_,
 * and layout rebuilds chars_ and lines_ when they are next needed. Code that reads lines_ or
 * barShown_ has to call layout first. Runs are never left empty, and after layout there is at
 * least one line, so first_ has a valid line to point at.
 */
#include "platform/ui/rich_edit.h"

#include <algorithm>

#include "platform/gfx/text.h"
#include "platform/ui/style.h"

namespace plat {

namespace {
constexpr std::uintptr_t kBarTimer = 1;
constexpr int kMargin = 2;
bool isBreak(char32_t c) { return c == U'\r' || c == U'\n'; }
}  // namespace

RichEdit::RichEdit() : bar_(*this, true, kBarTimer) {
    default_.height = 14;
    default_.face = Font::kDefaultFace;
}

void RichEdit::defaultColors(ControlColors& c) const {
    c.text = default_.color;
    // Until a background is set, the system window colour is looked up at each call.
    const ColorRef bg = background_.value_or(sys::WindowBg);
    c.bkColor = bg;
    c.brush = bg;
}

// Text already present keeps its look, because its runs hold complete formats of their own. Layout
// is still redone, since an empty control takes its line height from the default.
void RichEdit::setDefaultFormat(const CharFormat& format) {
    default_ = format;
    if (default_.height <= 0) default_.height = 14;
    if (default_.face.empty()) default_.face = Font::kDefaultFace;
    dirty_ = true;
    refresh();
}

void RichEdit::setBackgroundColor(ColorRef color) {
    background_ = color;
    refresh();
}

// The limit counts decoded characters, line ends included. Zero or less brings back kDefaultLimit.
void RichEdit::setLimitText(int maxChars) {
    limit_ = maxChars > 0 ? maxChars : kDefaultLimit;
    trim();
    syncText();
}

CharFormat RichEdit::resolved(const CharFormat& f) const {
    CharFormat r = f;
    if (r.height <= 0) r.height = default_.height;
    if (r.face.empty()) r.face = default_.face;
    return r;
}

// Colour is not part of the key because it is set on the Dc. Map nodes do not move, so a returned
// reference survives later insertions.
const Font& RichEdit::fontFor(const CharFormat& f) {
    const auto key = std::make_tuple(f.face, f.height, f.bold, f.italic);
    auto it = fonts_.find(key);
    if (it == fonts_.end())
        it = fonts_.emplace(key, Font(f.face, f.height, f.bold ? Font::kBold : Font::kNormal, f.italic)).first;
    return it->second;
}

std::size_t RichEdit::totalChars() const {
    std::size_t n = 0;
    for (const Run& r : runs_) n += r.text.size();
    return n;
}

// The whole text is joined and encoded again at each change, so an append costs more as the text
// grows.
void RichEdit::syncText() {
    std::u32string all;
    all.reserve(totalChars());
    for (const Run& r : runs_) all += r.text;
    // The qualified call matters: a plain setText would reach RichEdit::setText, which calls
    // syncText again without end.
    Window::setText(encodeText(all));
    dirty_ = true;
    refresh();
}

void RichEdit::setText(std::string text) {
    runs_.clear();
    first_ = 0;
    std::u32string t = decodeText(text);
    if (!t.empty()) runs_.push_back({std::move(t), default_});
    trim();
    syncText();
}

void RichEdit::appendText(std::string_view text, const CharFormat& format) {
    std::u32string t = decodeText(text);
    if (t.empty()) return;
    // Gaps are filled in before storing, so a later change of the default format does not alter
    // this text.
    const CharFormat f = resolved(format);
    // Text in the same format joins the last run, which keeps the number of pieces to measure and
    // paint low.
    if (!runs_.empty() && runs_.back().format.color == f.color && runs_.back().format.bold == f.bold &&
        runs_.back().format.italic == f.italic && runs_.back().format.height == f.height &&
        runs_.back().format.face == f.face)
        runs_.back().text += t;
    else
        runs_.push_back({std::move(t), f});
    trim();
    syncText();
}

// With a limit of 5, "ab\ncdef" is 2 characters over. The scan from index 2 finds the line end
// there, extra becomes 1, and 3 characters go, leaving "cdef". When no line end follows, just the
// excess is dropped.
void RichEdit::trim() {
    const std::size_t total = totalChars();
    if (total <= static_cast<std::size_t>(limit_)) return;
    std::size_t drop = total - static_cast<std::size_t>(limit_);
    // Up to the end of the line the excess reaches into, so no half line stays.
    std::size_t seen = 0;
    std::size_t extra = 0;
    bool found = false;
    char32_t foundChar = 0;
    for (const Run& r : runs_) {
        for (std::size_t i = 0; i < r.text.size() && !found; ++i, ++seen) {
            if (seen < drop) continue;
            if (isBreak(r.text[i])) {
                found = true;
                foundChar = r.text[i];
            }
            ++extra;
        }
        if (found) break;
    }
    if (found) drop += extra;
    // A "\r\n" pair stays together.
    while (drop > 0) {
        Run& r = runs_.front();
        if (r.text.size() <= drop) {
            drop -= r.text.size();
            runs_.erase(runs_.begin());
            if (runs_.empty()) break;
            continue;
        }
        r.text.erase(0, drop);
        drop = 0;
    }
    // If the cut fell after a "\r", the "\n" left in front belongs to it and goes too. Testing
    // foundChar protects "\n\n", where the second "\n" is a blank line of its own.
    if (!runs_.empty() && !runs_.front().text.empty() && runs_.front().text.front() == U'\n' && foundChar == U'\r') {
        runs_.front().text.erase(0, 1);
        if (runs_.front().text.empty()) runs_.erase(runs_.begin());
    }
}

// The margins are kMargin at the sides and 1 above and below; onPaint adds the same amounts back
// for its clip.
Rect RichEdit::textArea(bool withBar) const {
    Rect r = clientRect();
    if (style() & Border) r = r.inflate(-2, -2);
    if (withBar) r.right -= ScrollBarPart::kThickness;
    return r.inflate(-kMargin, -1);
}

void RichEdit::layout() {
    if (!dirty_) return;
    dirty_ = false;
    chars_.clear();
    // Flattening lets line breaking look across runs, since a word or a "\r\n" pair may be split
    // between two formats.
    for (std::uint32_t ri = 0; ri < runs_.size(); ++ri)
        for (char32_t c : runs_[ri].text) chars_.push_back({c, ri});
    auto build = [&](int width) {
        lines_.clear();
        const std::size_t n = chars_.size();
        auto fontAt = [&](std::size_t i) -> const Font& {
            // As runs are never empty, n is at least 1 past this test and n - 1 cannot wrap
            // around.
            if (runs_.empty()) return fontFor(resolved(default_));
            const std::size_t k = std::min(i, n - 1);
            return fontFor(runs_[chars_[k].run].format);
        };
        auto push = [&](std::size_t b, std::size_t e) {
            // Ascent and descent are maximised separately so that mixed fonts share a baseline: 12
            // + 3 and 10 + 5 give a line of 12 + 5 = 17.
            int asc = 0, desc = 0;
            for (std::size_t i = b; i < e; ++i) {
                const FontMetrics& m = fontAt(i).metrics();
                asc = std::max(asc, m.ascent);
                desc = std::max(desc, m.descent);
            }
            if (b == e) {
                // An empty line takes the font of the character before it, or of the first
                // character at the very start; with no text at all it takes the default.
                const FontMetrics& m = n ? fontAt(b > 0 ? b - 1 : 0).metrics() : fontFor(resolved(default_)).metrics();
                asc = m.ascent;
                desc = m.descent;
            }
            lines_.push_back({b, e, asc + desc, asc});
        };
        std::size_t start = 0;
        while (true) {
            int w = 0;
            std::size_t j = start;
            std::size_t lastBreak = std::string::npos;
            bool wrapped = false;
            while (j < n && !isBreak(chars_[j].c)) {
                const int adv = fontAt(j).advance(chars_[j].c);
                // Requiring j > start puts at least one character on each line, so the loop moves
                // on even when the width is smaller than a character.
                if (w + adv > width && j > start) {
                    // With 10-pixel characters and a width of 50, "abc defg" overflows at index 5.
                    // lastBreak is 4, just after the space, so the line is 0 to 4 and "defg"
                    // starts the next. A word too long for the line is cut at j.
                    const std::size_t end = (lastBreak != std::string::npos && lastBreak > start) ? lastBreak : j;
                    push(start, end);
                    start = end;
                    wrapped = true;
                    break;
                }
                w += adv;
                if (chars_[j].c == U' ' || chars_[j].c == U'\t') lastBreak = j + 1;
                ++j;
            }
            if (wrapped) continue;
            push(start, j);
            if (j >= n) break;
            start = j + ((chars_[j].c == U'\r' && j + 1 < n && chars_[j + 1].c == U'\n') ? 2 : 1);
            if (start >= n) {
                push(n, n);
                break;
            }
        }
    };
    barShown_ = false;
    // The lines are first broken at full width, and again at the narrower one only if they
    // overflow and need the bar.
    build(textArea(false).width());
    if (style() & VScroll) {
        int total = 0;
        for (const Line& l : lines_) total += l.height;
        if (total > textArea(false).height()) {
            barShown_ = true;
            build(textArea(true).width());
        }
    }
    // New text or a new width may leave fewer lines than first_ expects.
    first_ = std::clamp(first_, 0, std::max(0, static_cast<int>(lines_.size()) - 1));
}

int RichEdit::lineCount() {
    layout();
    return static_cast<int>(lines_.size());
}

// The count is zero when the first line alone is taller than the area, so callers that need a page
// size raise it to 1.
int RichEdit::visibleLineCount() {
    layout();
    const int h = textArea(barShown_).height();
    int used = 0, count = 0;
    for (std::size_t i = static_cast<std::size_t>(first_); i < lines_.size(); ++i) {
        if (used + lines_[i].height > h) break;
        used += lines_[i].height;
        ++count;
    }
    return count;
}

void RichEdit::lineScroll(int lines) {
    layout();
    // Scrolling may go on until the last line is at the top.
    const int f = std::clamp(first_ + lines, 0, std::max(0, static_cast<int>(lines_.size()) - 1));
    if (f == first_) return;
    first_ = f;
    refresh();
}

void RichEdit::scrollToEnd() {
    layout();
    // The first line from which every remaining line fits.
    const int h = textArea(barShown_).height();
    int used = 0;
    // Walks back from the end while lines still fit: ten lines of 15 pixels in an area of 40 stop
    // at f = 8, as a third line would need 45.
    int f = static_cast<int>(lines_.size());
    while (f > 0 && used + lines_[static_cast<std::size_t>(f - 1)].height <= h) {
        used += lines_[static_cast<std::size_t>(f - 1)].height;
        --f;
    }
    // Not even the last line fitted, so it is shown cut off.
    if (f >= static_cast<int>(lines_.size())) f = std::max(0, static_cast<int>(lines_.size()) - 1);
    if (f != first_) {
        first_ = f;
        refresh();
    }
}

void RichEdit::onPaint(Dc& dc) {
    layout();
    const ControlColors c = colors();
    const Rect inner = paintBorder(dc);
    paintBackground(dc, c, inner);
    const Rect area = textArea(barShown_);
    dc.save();
    dc.intersectClip(area.inflate(kMargin, 1));
    dc.setBkMode(BkMode::Transparent);
    int y = area.top;
    // The last line drawn may reach below the area; the clip cuts it.
    for (std::size_t li = static_cast<std::size_t>(first_); li < lines_.size() && y < area.bottom; ++li) {
        const Line& l = lines_[li];
        int x = area.left;
        std::size_t i = l.begin;
        while (i < l.end) {
            const std::uint32_t run = chars_[i].run;
            std::u32string seg;
            while (i < l.end && chars_[i].run == run) seg.push_back(chars_[i++].c);
            const CharFormat& f = runs_[run].format;
            const Font& font = fontFor(f);
            dc.setFont(&font);
            dc.setTextColor(f.color);
            // Smaller fonts are moved down to the common baseline: ascent 9 in a line of ascent 12
            // starts 3 pixels lower.
            textOut(dc, x, y + l.ascent - font.metrics().ascent, encodeText(seg));
            x += font.width(seg);
        }
        y += l.height;
    }
    dc.restore();
    // The bar is painted after restore() because the text clip would cut it off.
    syncBar();
    if (barShown_) bar_.paint(dc);
}

void RichEdit::syncBar() {
    layout();
    if (!barShown_) {
        bar_.setArea({});
        return;
    }
    Rect b = clientRect();
    if (style() & Border) b = b.inflate(-2, -2);
    b.left = b.right - ScrollBarPart::kThickness;
    bar_.setArea(b);
    bar_.range() = {0, std::max(0, static_cast<int>(lines_.size()) - 1), std::max(1, visibleLineCount()), first_};
}

void RichEdit::onLButtonDown(Point p, unsigned) {
    // Clicks only work the scroll bar: the display never takes the focus.
    syncBar();
    if (!barShown_ || !acceptsInput()) return;
    bar_.mouseDown(p, [this](int code, int pos) {
        // A page keeps one line of overlap: with 10 lines visible it moves 9.
        const int page = std::max(1, visibleLineCount() - 1);
        switch (code) {
            case sb::LineUp: lineScroll(-1); break;
            case sb::LineDown: lineScroll(1); break;
            case sb::PageUp: lineScroll(-page); break;
            case sb::PageDown: lineScroll(page); break;
            case sb::ThumbTrack:
            // The bar reports an absolute line; turning it into a distance sends it through the
            // same clamping as the other moves.
            case sb::ThumbPosition: lineScroll(pos - first_); break;
            default: break;
        }
    });
}

void RichEdit::onMouseMove(Point p, unsigned) { bar_.mouseMove(p); }
void RichEdit::onLButtonUp(Point p, unsigned) { bar_.mouseUp(p); }

bool RichEdit::onMouseWheel(int delta, Point, unsigned) {
    // Multiplying before dividing keeps small turns: 120 gives -3 lines, and 40 still gives -1,
    // where 40 / 120 alone would be 0.
    lineScroll(-3 * delta / 120);
    return true;
}

}  // namespace plat
