/*
 * Drives an Edit child of the host window with simulated keys, mouse and clipboard, then checks
 * its text, its selection and the notices the host received. The fixture's make() creates the
 * field, focuses it and clears the recorded commands, so later counts start from zero. Typed
 * characters pass the filter and then the limit, while pasted text meets just the limit and the
 * line-end rules. The field is a fixture member, so a test that makes it more than once destroys
 * it first.
 */
#include "platform/ui/edit.h"

#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/clipboard.h"
#include "tests/platform/ui/ui_test_util.h"

namespace plat {
namespace {

using uitest::UiTest;

constexpr int kId = 77;

class EditTest : public UiTest {
protected:
    Edit edit;
    // The commands are cleared last, so notices from creating and focusing the field do not enter
    // a test's counts. A failed ASSERT here leaves make() but not the calling test.
    void make(unsigned style, Rect r = {10, 10, 210, 34}) {
        ASSERT_TRUE(edit.create(host, kId, r, style | Control::Border));
        edit.setFocus();
        host.commands.clear();
    }
    void ctrl(int key) {
        headless::keyDown(key::Control);
        headless::pressKey(key);
        headless::keyUp(key::Control);
    }
};

TEST_F(EditTest, TypingPassesFilterAndLimit) {
    struct Case {
        const char* name;
        unsigned style;
        int limit;
        bool digitsOnly;
        const char* typed;
        const char* text;
        int maxTextNotices;
    };
    // Limit 0 means no limit. In "filter then limit", 9 and 8 fill the limit of 2, x and y are
    // dropped by the filter without a notice, and 7 is refused by the limit with one MaxText
    // notice.
    const Case cases[] = {
        {"plain", 0, 0, false, "Ann Bo", "Ann Bo", 0},
        {"limit", 0, 4, false, "abcdef", "abcd", 2},
        {"filter", 0, 0, true, "a1b2c3", "123", 0},
        {"filter then limit", 0, 2, true, "9x8y7", "98", 1},
        {"number style", Edit::Number, 0, false, "4-2", "42", 0},
        {"read-only", Edit::ReadOnly, 0, false, "abc", "", 0},
        {"utf-8", 0, 0, false, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit.destroy();
        // The empty filter removes the one a digits-only row left behind. The limit is set while
        // no window exists, so it has to survive create().
        edit.setCharFilter({});
        edit.setLimitText(c.limit);
        make(c.style);
        if (c.digitsOnly) edit.setCharFilter([](char32_t ch) { return ch >= U'0' && ch <= U'9'; });
        headless::typeText(c.typed);
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(host.count(kId, en::MaxText), c.maxTextNotices);
        // Change comes once per accepted character, not per byte or key: the five bytes of the
        // last row decode to 3 characters and give 3 notices, and the six keys of "limit" give 4.
        EXPECT_EQ(host.count(kId, en::Change), static_cast<int>(decodeText(c.text).size()));
    }
}

TEST_F(EditTest, PasswordShowsOnlyTheMask) {
    make(Edit::Password);
    headless::typeText("abc");
    EXPECT_EQ(edit.text(), "abc");
    Edit shown;
    // An ordinary field of the same size holding three asterisks is the reference picture: equal
    // pixels mean one "*" is drawn for each typed character.
    ASSERT_TRUE(shown.create(host, 78, {10, 50, 210, 74}, Control::Border, "***"));
    host.setFocus();  // neither shows a caret
    const Surface a = headless::snapshot(edit), b = headless::snapshot(shown);
    // The sizes must agree first, since the comparison takes its length from a and reads b just as
    // far.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.data(), a.data() + a.width() * a.height(), b.data()));
    // Nothing leaves a password field through the clipboard.
    setClipboardText("before");
    edit.setFocus();
    edit.setSel(0, -1);
    ctrl('C');
    ctrl('X');
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_EQ(edit.text(), "abc");
}

TEST_F(EditTest, PasteIsNotFilteredButKeepsLimitAndOneLine) {
    struct Case {
        const char* name;
        unsigned style;
        int limit;
        const char* clip;
        const char* text;
    };
    // The typed "x!" counts towards the limit: with 5 there is room for three more, hence "hel".
    // With 4, "x!a" leaves room for one character but a line end takes two, so pasting stops there
    // and the b is not taken either.
    const Case cases[] = {
        {"single line keeps the first line", 0, 0, "hello\r\nworld", "x!hello"},
        {"limit cuts", 0, 5, "hello", "x!hel"},
        {"multi-line keeps line ends", Edit::Multiline, 0, "a\nb\r\nc", "x!a\r\nb\r\nc"},
        {"a line end is never split", Edit::Multiline, 4, "a\r\nb", "x!a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit.destroy();
        edit.setLimitText(c.limit);
        make(c.style, {10, 10, 210, 90});
        // This filter would remove both l's of "hello" if pasting went through it.
        edit.setCharFilter([](char32_t ch) { return ch != U'l'; });  // typing only
        headless::typeText("x!");
        setClipboardText(c.clip);
        ctrl('V');
        EXPECT_EQ(edit.text(), c.text);
        edit.setCharFilter({});
    }
}

TEST_F(EditTest, SelectionCopyCutAndBackspace) {
    make(0);
    headless::typeText("card game");
    headless::keyDown(key::Shift);
    for (int i = 0; i < 4; ++i) headless::pressKey(key::Left);
    headless::keyUp(key::Shift);
    EXPECT_EQ(edit.selectedText(), "game");
    ctrl('C');
    EXPECT_EQ(clipboardText(), "game");
    headless::pressKey(key::Back);
    EXPECT_EQ(edit.text(), "card ");
    headless::pressKey(key::Home);
    ctrl('V');
    EXPECT_EQ(edit.text(), "gamecard ");
    // Home put the paste before the rest, so offset 4 is the seam between "game" and "card ".
    edit.setSel(4, -1);
    ctrl('X');
    EXPECT_EQ(edit.text(), "game");
    EXPECT_EQ(clipboardText(), "card ");
    headless::doubleClick(edit, {10, 12});
    EXPECT_EQ(edit.selectedText(), "game");
}

TEST_F(EditTest, MultiLineReturnBackspaceAndWrap) {
    make(Edit::Multiline, {10, 10, 110, 110});
    headless::typeText("one");
    headless::pressKey(key::Return);
    headless::typeText("two");
    EXPECT_EQ(edit.text(), "one\r\ntwo");
    EXPECT_EQ(edit.lineCount(), 2);
    for (int i = 0; i < 4; ++i) headless::pressKey(key::Back);  // "two" and the whole line end
    EXPECT_EQ(edit.text(), "one");
    EXPECT_EQ(edit.lineCount(), 1);
    // Long text wraps between words at the edge of the 96-pixel field.
    edit.setText("the quick brown fox jumps over the lazy dog");
    // Wrapping changes just the display: no line ends enter the text. The count is a lower bound
    // because the exact breaks depend on the font.
    EXPECT_GE(edit.lineCount(), 3);
    EXPECT_EQ(edit.text(), "the quick brown fox jumps over the lazy dog");
    headless::pressKey(key::Return);  // at the start: a new first line
    EXPECT_EQ(edit.text().substr(0, 5), "\r\nthe");
}

TEST_F(EditTest, MouseClickPlacesTheCaret) {
    make(0);
    edit.setText("abcdef");
    const int x = 2 + 2 + edit.font().width(U"abc");  // border and margin
    headless::click(edit, {x, 10});
    headless::typeText("X");
    EXPECT_EQ(edit.text(), "abcXdef");
    headless::runVirtual(nullptr, 600);  // not a double click
    // The letters before x did not change, so x now marks the gap before the inserted X; the drag
    // ends beyond the last letter.
    headless::drag(edit, {x, 10}, {200, 10});
    EXPECT_EQ(edit.selectedText(), "Xdef");
}

TEST_F(EditTest, TextSetThroughTheWindowBaseIsPickedUp) {
    make(0);
    headless::typeText("a long name");
    edit.setSel(2, -1);
    // The old selection ran from 2 to 11, past the end of the new two-character text. It has to be
    // dropped and the caret has to stand after "Bo", or the b would not be appended.
    static_cast<Window&>(edit).setText("Bo");
    EXPECT_EQ(edit.selectedText(), "");
    headless::typeText("b");
    EXPECT_EQ(edit.text(), "Bob");
}

// The application asks whether the focus is in a multi-line edit before it
// takes Enter for itself.
TEST_F(EditTest, ClassNameAndStyleTellAMultiLineEdit) {
    make(Edit::Multiline);
    // make() has focused the field, so this must return it. The class name says that it is an
    // edit; the style bit says that it is multi-line.
    Window* f = focusWindow();
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->className(), "Edit");
    auto* e = dynamic_cast<Edit*>(f);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->style() & Edit::Multiline);
    EXPECT_TRUE(e->wantsKey(key::Return));
    EXPECT_STREQ(host.className(), "Frame");
}

}  // namespace
}  // namespace plat
