#pragma once
// A read-only rich text display: runs of text, each with its colour,
// weight, slant, size and face, on a background colour. Lines break
// between words at the right edge and at line ends ("\r\n", "\n" or "\r");
// text ending in a line end has an empty last line, as the caret would.
// With VScroll a scroll bar appears when the lines do not fit. When the
// text grows past its limit, whole lines go from the start.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/ui/control.h"
#include "platform/ui/scroll.h"

namespace plat {

struct CharFormat {
    ColorRef color = rgb(0, 0, 0);
    bool bold = false;
    bool italic = false;
    int height = 0;    // pixels; 0: the default format's
    std::string face;  // empty: the default format's
};

class RichEdit : public Control {
public:
    const char* className() const override { return "RichEdit"; }
    static constexpr int kDefaultLimit = 32767;

    RichEdit();

    void setDefaultFormat(const CharFormat& format);
    const CharFormat& defaultFormat() const { return default_; }
    void setBackgroundColor(ColorRef color);
    void setLimitText(int maxChars);

    // Replaces the text with plain text in the default format.
    void setText(std::string text);
    void appendText(std::string_view text, const CharFormat& format);
    void appendText(std::string_view text) { appendText(text, default_); }
    void clear() { setText({}); }

    int lineCount();
    int firstVisibleLine() const { return first_; }
    // Whole lines that fit from the first visible one.
    int visibleLineCount();
    void lineScroll(int lines);
    // Scrolls so that the last line is at the bottom.
    void scrollToEnd();

protected:
    void defaultColors(ControlColors& c) const override;
    void onPaint(Dc& dc) override;
    void onLButtonDown(Point p, unsigned keys) override;
    void onMouseMove(Point p, unsigned keys) override;
    void onLButtonUp(Point p, unsigned keys) override;
    void onCaptureLost() override { bar_.cancel(); }
    bool onMouseWheel(int delta, Point screenPt, unsigned keys) override;
    void onSize(Size) override { dirty_ = true; }

private:
    struct Run {
        std::u32string text;
        CharFormat format;
    };
    struct Char {
        char32_t c;
        std::uint32_t run;
    };
    struct Line {
        std::size_t begin;  // into chars_, without the line end
        std::size_t end;
        int height;
        int ascent;
    };
    const Font& fontFor(const CharFormat& f);
    CharFormat resolved(const CharFormat& f) const;
    Rect textArea(bool withBar) const;
    void layout();
    void trim();
    void syncText();
    void syncBar();
    std::size_t totalChars() const;

    CharFormat default_;
    std::optional<ColorRef> background_;
    int limit_ = kDefaultLimit;
    std::vector<Run> runs_;
    std::vector<Char> chars_;
    std::vector<Line> lines_;
    bool dirty_ = true;
    bool barShown_ = false;
    int first_ = 0;
    std::map<std::tuple<std::string, int, bool, bool>, Font> fonts_;
    ScrollBarPart bar_;
};

}  // namespace plat
