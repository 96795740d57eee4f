#pragma once
// Edit controls: single-line or multi-line text input with a caret, a
// selection and the clipboard (Ctrl+C, Ctrl+X, Ctrl+V, Shift+Insert, ...).
//
// Typed characters pass the character filter (a hook, or a subclass's
// onChar override) and the length limit; pasted text is not filtered but
// is cut to the limit, and a single-line edit keeps only its first line.
// A multi-line edit breaks lines between words (unless AutoHScroll), keeps
// line ends as "\r\n" and inserts one for Return. Text positions count
// characters (code points).
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/control.h"

namespace plat {

class Edit : public Control {
public:
    const char* className() const override { return "Edit"; }
    static constexpr unsigned Multiline = 1u << 0;
    static constexpr unsigned Password = 1u << 1;
    static constexpr unsigned ReadOnly = 1u << 2;
    static constexpr unsigned AutoHScroll = 1u << 3;  // multi-line: no word wrap
    static constexpr unsigned Number = 1u << 4;       // digits only
    static constexpr unsigned NoHideSel = 1u << 5;    // keep showing the selection without focus

    static constexpr int kDefaultLimit = 30000;

    // Replaces the text: caret at the start, no selection; sends en::Change.
    void setText(std::string text);
    std::u32string text32() const;

    void setLimitText(int maxChars);  // <= 0: the default
    int limitText() const { return limit_; }
    void setPasswordChar(char32_t c);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return (style() & ReadOnly) != 0; }

    // Selection from start to end (end -1: the end of the text); the caret
    // goes to end.
    void setSel(int start, int end);
    std::pair<int, int> sel() const;
    std::string selectedText() const;
    // Replaces the selection with text as if pasted (no filter, limit applies).
    void replaceSel(std::string_view text);
    void copy();
    void cut();
    void paste();
    void clearSel();

    // Display lines (a single-line edit has one).
    int lineCount();
    int firstVisibleLine() const { return firstLine_; }
    void lineScroll(int lines);

    // Typed characters for which the filter says false are dropped.
    using CharFilter = std::function<bool(char32_t)>;
    void setCharFilter(CharFilter filter) { filter_ = std::move(filter); }

    bool wantsKey(int key) const override;

protected:
    void defaultColors(ControlColors& c) const override;
    void onCreateControl() override;
    bool takesDoubleClicks() const override { return true; }
    void onPaint(Dc& dc) override;
    bool onChar(char32_t ch) override;
    bool onKeyDown(int key, bool repeat) override;
    void onLButtonDown(Point p, unsigned keys) override;
    void onLButtonDblClk(Point p, unsigned keys) override;
    void onMouseMove(Point p, unsigned keys) override;
    void onLButtonUp(Point p, unsigned keys) override;
    void onCaptureLost() override { dragging_ = false; }
    bool onMouseWheel(int delta, Point screenPt, unsigned keys) override;
    void onSetFocus(WindowHandle previous) override;
    void onKillFocus(WindowHandle next) override;
    void onSize(Size) override;

    // Inserts at the caret, replacing the selection; typed or pasted.
    void insertText(std::u32string_view text);

private:
    struct Line {
        std::size_t begin;
        std::size_t end;  // without the line break
    };
    bool multiline() const { return (style() & Multiline) != 0; }
    void sync() const;  // picks up text set through the Window base
    void commit(bool notify);
    std::u32string display() const;
    Rect textArea() const;
    const std::vector<Line>& lines();
    int lineOf(std::size_t index);
    Point caretPoint(std::size_t index);
    std::size_t hitTest(Point p);
    void moveCaret(std::size_t index, bool extend);
    void ensureCaretVisible();
    void eraseRange(std::size_t begin, std::size_t end);
    std::size_t prevPos(std::size_t i) const;
    std::size_t nextPos(std::size_t i) const;
    int visibleLines() const;

    mutable std::u32string buf_;
    mutable std::string synced_;
    mutable std::size_t caret_ = 0;
    mutable std::size_t anchor_ = 0;
    int limit_ = kDefaultLimit;
    char32_t passwordChar_ = U'*';
    int scrollX_ = 0;
    int firstLine_ = 0;
    bool dragging_ = false;
    CharFilter filter_;
    std::vector<Line> lines_;
    mutable bool linesValid_ = false;
    int linesWidth_ = -1;
};

}  // namespace plat
