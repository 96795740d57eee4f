/*
 * Decodes, lays out and paints text. Bytes become code points first, so that measuring, wrapping
 * and underlining work on whole characters. layoutText then takes out the mnemonic marks, splits
 * the text into spans, turns the spans into lines and gives each a position in the rectangle's own
 * coordinates. paintText adds the offset and draws what layoutText made, or the single line
 * textOut builds by hand. drawText joins the two steps and takes font, colours and clip from the
 * device context.
 */
#include "platform/gfx/text.h"

#include <algorithm>
#include <cstdint>

#include "platform/gfx/dc.h"

namespace plat {

namespace {

// Windows Latin 1 characters 0x80 to 0x9F; the five unassigned bytes stay
// control characters and draw nothing.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80 to 0x9F the byte is its own code point: 0xE9 stays U+00E9, while 0x80 becomes
// U+20AC.
char32_t fromCp1252(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
}

bool isCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at s[i] and its code point, or 0.
std::size_t utf8At(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char b0 = b(0);
    const std::size_t left = s.size() - i;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms. The
    // length test comes before b(1), so nothing past the end is read.
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && isCont(b(1))) {
        cp = (char32_t(b0 & 0x1F) << 6) | (b(1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && isCont(b(1)) && isCont(b(2))) {
        if (b0 == 0xE0 && b(1) < 0xA0) return 0;   // overlong
        if (b0 == 0xED && b(1) >= 0xA0) return 0;  // surrogate
        cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && isCont(b(1)) && isCont(b(2)) && isCont(b(3))) {
        if (b0 == 0xF0 && b(1) < 0x90) return 0;   // overlong
        if (b0 == 0xF4 && b(1) >= 0x90) return 0;  // past U+10FFFF
        cp = (char32_t(b0 & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        return 4;
    }
    return 0;
}

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

struct Marked {
    std::u32string text;
    std::vector<bool> underline;  // same length as text
};

// Applies the "&" mnemonic prefix unless DT_NOPREFIX.
Marked applyPrefix(const std::u32string& in, bool prefix) {
    Marked m;
    m.text.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (prefix && in[i] == U'&') {
            // The character after the "&" is taken here, whatever it is, so "a&&b&c" becomes
            // "a&bc" with only the c marked.
            if (++i >= in.size()) break;  // a lone "&" at the end shows nothing
            // A control character after "&" is kept but not marked, so a line break there still
            // splits the text later.
            const bool mark = in[i] != U'&' && in[i] >= 0x20;
            m.text.push_back(in[i]);
            m.underline.push_back(mark);
            continue;
        }
        m.text.push_back(in[i]);
        m.underline.push_back(false);
    }
    return m;
}

struct Span {
    std::size_t begin;
    std::size_t end;
};

// Splits into paragraphs at CR LF, LF or CR; text ending in a break has no
// empty last line. Empty text is one empty line.
std::vector<Span> paragraphs(const std::u32string& t) {
    std::vector<Span> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != U'\r' && t[i] != U'\n') continue;
        out.push_back({start, i});
        // CR LF is one break, so the LF must be skipped or it would add an empty line.
        if (t[i] == U'\r' && i + 1 < t.size() && t[i + 1] == U'\n') ++i;
        start = i + 1;
    }
    // "a\r\nb\n" gives the spans 0-1 and 3-4; after the final break start equals the size and
    // nothing is added.
    if (start < t.size() || out.empty()) out.push_back({start, t.size()});
    return out;
}

int spanWidth(const Font& font, const std::u32string& t, std::size_t b, std::size_t e) {
    return font.width(std::u32string_view(t).substr(b, e - b));
}

// Breaks one paragraph between words so that lines fit in width; blanks at a
// break are dropped, a word wider than the line stands alone or, with
// breakWords, is cut after its last character that fits (one at least).
void wrap(const Font& font, const std::u32string& t, Span p, int width, bool breakWords, std::vector<Span>& out) {
    // Each piece measured is a word with the blanks before it. At 10 pixels a character and width
    // 50, "aa bb cc" takes "aa" (20) and " bb" (30), which just fit; " cc" would make 80, so it
    // starts the next line without its blank.
    std::size_t pos = p.begin;
    bool first = true;
    while (true) {
        // Blanks that open the paragraph are kept as indentation; only those at a break are
        // skipped.
        if (!first)
            while (pos < p.end && isBlank(t[pos])) ++pos;
        first = false;
        const std::size_t lineStart = pos;
        std::size_t lineEnd = pos;
        int lineWidth = 0;
        std::size_t i = pos;
        while (i < p.end) {
            std::size_t j = i;
            while (j < p.end && isBlank(t[j])) ++j;
            std::size_t k = j;
            while (k < p.end && !isBlank(t[k])) ++k;
            if (k == j) {  // only blanks remain: they end the paragraph
                // These blanks are not measured, so they may reach past the width but do not open
                // another line.
                lineEnd = p.end;
                i = p.end;
                break;
            }
            const int w = spanWidth(font, t, i, k);
            // The first test lets a line take its first word however wide it is. Without it an
            // overlong word would give empty lines for ever, as pos would not move.
            if (lineEnd > lineStart && lineWidth + w > width) break;
            if (breakWords && lineEnd == lineStart && w > width) {
                // Starting one character past the blanks makes the loop advance even at zero
                // width. At 10 pixels a character and width 35, "abcdef" is cut to "abc".
                std::size_t cut = j + 1;
                while (cut < k && spanWidth(font, t, i, cut + 1) <= width) ++cut;
                lineEnd = cut;
                break;
            }
            lineEnd = k;
            lineWidth += w;
            i = k;
        }
        out.push_back({lineStart, lineEnd});
        pos = lineEnd;
        // Tested after the push, so an empty paragraph still yields one empty line.
        if (lineEnd >= p.end) break;
    }
}

void fillClipped(Surface& target, const Rect& r, const Rect& clip, ColorRef color) {
    // Surface rows are not bounds-checked, so the box must be cut to the target first. With
    // nothing in common the box is all zeros and the loop does not run.
    const Rect box = r.intersect(clip).intersect(target.bounds());
    const Pixel555 p = toPixel555(color);
    for (int y = box.top; y < box.bottom; ++y) std::fill(target.row(y) + box.left, target.row(y) + box.right, p);
}

}  // namespace

std::u32string decodeText(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        // ASCII goes down the single-byte path as well, where it comes out unchanged.
        std::size_t n = b < 0x80 ? 0 : utf8At(text, i, cp);
        if (n == 0) {
            // A byte that starts no valid sequence is read alone and decoding resumes at the next
            // one, so UTF-8 and code page 1252 can mix: C3 A9 and a lone E9 before a space both
            // give U+00E9.
            out.push_back(fromCp1252(b));
            ++i;
        } else {
            out.push_back(cp);
            i += n;
        }
    }
    return out;
}

std::string encodeText(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values past the Unicode range have no UTF-8 form, so U+FFFD stands in for
        // them.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // U+20AC, for example, becomes E2 82 AC: four bits, then six, then six.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Measures the text as one line, with "&" counted as an ordinary character and breaks not acted
// on.
Size textExtent(const Font& font, std::string_view text) {
    return {font.width(decodeText(text)), font.metrics().height};
}

// Gives the first marked character in the case it was written, so "&File" gives F; 0 means there
// is none.
char32_t mnemonicOf(std::string_view text) {
    const Marked m = applyPrefix(decodeText(text), true);
    for (std::size_t i = 0; i < m.text.size(); ++i)
        if (m.underline[i]) return m.text[i];
    return 0;
}

TextLayout layoutText(const Font& font, std::string_view text, const Rect& rect, unsigned flags) {
    TextLayout lay;
    lay.lineHeight = font.metrics().height;
    lay.ascent = font.metrics().ascent;
    const bool single = (flags & DT_SINGLELINE) != 0;
    const int width = rect.width();

    const Marked m = applyPrefix(decodeText(text), (flags & DT_NOPREFIX) == 0);
    std::vector<Span> spans;
    if (single) {
        // The whole text is one span, breaks included, and DT_WORDBREAK has no effect.
        spans.push_back({0, m.text.size()});
    } else {
        for (const Span& p : paragraphs(m.text)) {
            if (flags & DT_WORDBREAK)
                wrap(font, m.text, p, width, (flags & DT_EDITCONTROL) != 0, spans);
            else
                spans.push_back(p);
        }
    }

    static const std::u32string kEllipsis = U"...";
    int widest = 0;
    for (const Span& s : spans) {
        TextLine line;
        for (std::size_t i = s.begin; i < s.end; ++i) {
            // Line breaks inside a single line draw nothing.
            if (m.text[i] == U'\r' || m.text[i] == U'\n') continue;
            // The index counts characters kept in this line, not in m.text, because spans start
            // later and breaks are dropped.
            if (m.underline[i]) line.underlined.push_back(line.text.size());
            line.text.push_back(m.text[i]);
        }
        line.width = font.width(line.text);
        if ((flags & DT_END_ELLIPSIS) && line.width > width) {
            const int ew = font.width(kEllipsis);
            // At 10 pixels a character and width 50, "abcdefg" loses characters until 20 + 30 fits
            // and becomes "ab...". If not even the dots fit, they stand alone and overhang.
            while (!line.text.empty() && line.width + ew > width) {
                line.width -= font.advance(line.text.back());
                line.text.pop_back();
            }
            // Done before the dots are added, or marks of removed characters would underline the
            // dots.
            std::erase_if(line.underlined, [&](std::size_t k) { return k >= line.text.size(); });
            line.text += kEllipsis;
            line.width += ew;
        }
        widest = std::max(widest, line.width);
        lay.lines.push_back(std::move(line));
    }

    const int count = static_cast<int>(lay.lines.size());
    const int textHeight = count * lay.lineHeight;
    int top = rect.top;
    // Vertical alignment applies to a single line that is to be drawn; other text, and measuring,
    // start at rect.top.
    if (single && !(flags & DT_CALCRECT)) {
        if (flags & DT_VCENTER)
            top = rect.top + (rect.height() - lay.lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            top = rect.bottom - lay.lineHeight;
    }
    for (int i = 0; i < count; ++i) {
        TextLine& line = lay.lines[static_cast<std::size_t>(i)];
        line.pos.y = top + i * lay.lineHeight;
        // A line wider than the rectangle gets a negative shift here and overhangs on both sides.
        if (flags & DT_CENTER)
            line.pos.x = rect.left + (width - line.width) / 2;
        else if (flags & DT_RIGHT)
            line.pos.x = rect.right - line.width;
        else
            line.pos.x = rect.left;
    }
    // The bounds start at the rectangle's corner whatever the alignment, as DT_CALCRECT callers
    // get them back as their rectangle.
    lay.bounds = {rect.left, rect.top, rect.left + widest, rect.top + textHeight};
    // The result includes the shift from vertical alignment: a 16-pixel line centred in a height
    // of 40 starts at 12 and gives 28.
    lay.result = top + textHeight - rect.top;
    return lay;
}

void paintText(Surface& target, const Font& font, const TextLayout& layout, Point offset, const Rect& clip,
               const TextPaint& paint) {
    const FontMetrics& fm = font.metrics();
    for (const TextLine& line : layout.lines) {
        const Point at = line.pos + offset;
        // The background goes first, or it would cover the glyphs; it spans just the line's own
        // width, not the whole rectangle.
        if (paint.opaque)
            fillClipped(target, Rect::fromXywh(at.x, at.y, line.width, layout.lineHeight), clip, paint.background);
        font.draw(target, clip, at, line.text, paint.color);
        for (std::size_t k : line.underlined) {
            // The underline starts where the text before the marked character ends.
            const int x = at.x + font.width(std::u32string_view(line.text).substr(0, k));
            const int y = at.y + fm.ascent + fm.underlineOffset;
            fillClipped(target, Rect::fromXywh(x, y, font.advance(line.text[k]), fm.underlineThickness), clip,
                        paint.color);
        }
    }
}

namespace {

const Font& fontOf(const Dc& dc) { return dc.font() ? *dc.font() : defaultFont(); }

TextPaint paintOf(const Dc& dc) {
    return {dc.textColor(), dc.bkMode() == BkMode::Opaque, dc.bkColor()};
}

}  // namespace

int drawText(Dc& dc, std::string_view text, Rect& rect, unsigned flags) {
    const Font& font = fontOf(dc);
    const TextLayout lay = layoutText(font, text, rect, flags);
    // Measuring ends here: the caller's rectangle is replaced and nothing is painted.
    if (flags & DT_CALCRECT) {
        rect = lay.bounds;
        return lay.result;
    }
    // The layout stays in the context's coordinates and is moved by dc.origin() when painted,
    // while the clip must already be in the target's.
    const Rect clip = (flags & DT_NOCLIP) ? dc.clip() : dc.clip().intersect(dc.toTarget(rect));
    paintText(dc.target(), font, lay, dc.origin(), clip, paintOf(dc));
    return lay.result;
}

// Works on a copy, so with DT_CALCRECT the measured rectangle is dropped and only the returned
// height reaches the caller.
int drawText(Dc& dc, std::string_view text, const Rect& rect, unsigned flags) {
    Rect r = rect;
    return drawText(dc, text, r, flags);
}

// Builds the layout without layoutText, so "&" and line breaks are passed to the font as ordinary
// characters and the text starts exactly at x, y. The line height is still needed for an opaque
// background.
void textOut(Dc& dc, int x, int y, std::string_view text) {
    const Font& font = fontOf(dc);
    TextLayout lay;
    lay.lineHeight = font.metrics().height;
    lay.ascent = font.metrics().ascent;
    TextLine line;
    line.text = decodeText(text);
    line.pos = {x, y};
    line.width = font.width(line.text);
    lay.lines.push_back(std::move(line));
    paintText(dc.target(), font, lay, dc.origin(), dc.clip(), paintOf(dc));
}

Size textExtent(const Dc& dc, std::string_view text) { return textExtent(fontOf(dc), text); }

}  // namespace plat
