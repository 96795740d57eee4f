/*
 * Checks a rich text control and a list view, both by asking for their state and by looking at the
 * pixels of a snapshot. Each fixture runs UiTest::SetUp() before it creates its control as a child
 * of the host. Text, colours and pictures go in through the control's own calls and come back as
 * line counts, item rectangles and pixels. Snapshots hold 15-bit pixels, so expected colours go
 * through toPixel555() before they are compared. Simulated clicks and keys then exercise scrolling
 * and selection.
 */
#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_edit.h"
#include "tests/platform/ui/ui_test_util.h"

namespace plat {
namespace {

using uitest::UiTest;

// Counts exact matches after the conversion to 15 bits, so blended pixels at the edge of a letter
// do not count, and two colours that convert alike would be counted together.
int countColour(const Surface& s, ColorRef c) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) n += s.at(x, y) == toPixel555(c);
    return n;
}

class RichEditTest : public UiTest {
protected:
    RichEdit chat;
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(chat.create(host, 1165, {10, 10, 210, 110}, Control::VScroll));
        chat.setDefaultFormat({rgb(255, 0, 0), false, false, 16, "Arial"});
        chat.setBackgroundColor(rgb(206, 156, 33));
    }
};

TEST_F(RichEditTest, AppendsFormattedTextAndCountsLines) {
    chat.appendText("Ann", {rgb(255, 0, 0), false, true, 16, ""});
    chat.appendText(": hello\r\n", {rgb(255, 0, 0), false, false, 16, ""});
    chat.appendText("Bo", {rgb(0, 128, 255), true, true, 0, ""});
    chat.appendText(": hi\r\n", {rgb(0, 128, 255), false, false, 0, ""});
    EXPECT_EQ(chat.text(), "Ann: hello\r\nBo: hi\r\n");
    EXPECT_EQ(chat.lineCount(), 3);  // two lines and the empty one after the last line end
    const Surface s = headless::snapshot(chat);
    // The bounds are low because the number of fully coloured pixels depends on how the font is
    // drawn.
    EXPECT_GT(countColour(s, rgb(255, 0, 0)), 20);
    EXPECT_GT(countColour(s, rgb(0, 128, 255)), 10);
    // This point lies in the strip at the right where the scroll bar would be; it shows the
    // background because three lines fit without scrolling.
    EXPECT_EQ(s.at(190, 90), toPixel555(rgb(206, 156, 33)));
    // The red line sits above the blue one.
    int firstBlueRow = -1, lastRedRow = -1;
    // Rows are read from the top, so lastRedRow ends as the lowest red row while firstBlueRow
    // keeps the first blue one. If no blue were found it would stay -1 and the comparison would
    // fail.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            if (s.at(x, y) == toPixel555(rgb(255, 0, 0))) lastRedRow = y;
            if (s.at(x, y) == toPixel555(rgb(0, 128, 255)) && firstBlueRow < 0) firstBlueRow = y;
        }
    EXPECT_LT(lastRedRow, firstBlueRow);
    // A long line wraps between words into more display lines.
    chat.appendText("a fairly long line of chat that cannot fit in two hundred pixels");
    EXPECT_GE(chat.lineCount(), 4);
}

TEST_F(RichEditTest, ScrollsToTheEndAndClamps) {
    for (int i = 0; i < 30; ++i) chat.appendText("line " + std::to_string(i) + "\r\n");
    const int count = chat.lineCount();
    // Thirty lines, plus the empty one after the last line end.
    EXPECT_EQ(count, 31);
    const int visible = chat.visibleLineCount();
    // 98 / 16 gives 6 whole lines; a partly visible one does not count.
    EXPECT_EQ(visible, (100 - 2) / 16);
    chat.scrollToEnd();
    EXPECT_EQ(chat.firstVisibleLine(), count - visible);
    chat.lineScroll(-1000);
    EXPECT_EQ(chat.firstVisibleLine(), 0);
    // This asks for 31 - 0 - 3 = 28, beyond the 31 - 6 = 25 that scrollToEnd() reaches.
    // lineScroll() must therefore allow empty room below the last line.
    chat.lineScroll(count - chat.firstVisibleLine() - 3);  // as the duel chat does
    EXPECT_EQ(chat.firstVisibleLine(), count - 3);
    // The bar's down arrow scrolls one line.
    chat.lineScroll(-1000);
    headless::click(chat, {200 - 8, 100 - 8});
    EXPECT_EQ(chat.firstVisibleLine(), 1);
}

TEST_F(RichEditTest, LimitDropsWholeLinesFromTheStart) {
    chat.setLimitText(20);
    chat.appendText("first line\r\n");    // 12
    chat.appendText("second line\r\n");   // 13: over the limit
    // 12 + 13 = 25 characters exceed 20, so the whole first line goes although dropping five would
    // have been enough.
    EXPECT_EQ(chat.text(), "second line\r\n");
    chat.appendText("x");
    EXPECT_EQ(chat.text(), "second line\r\nx");
    chat.appendText("a very long line without end");
    EXPECT_LE(decodeText(chat.text()).size(), 20u);
    // Now 14 + 28 = 42 characters are too many. Dropping "second line" and its end leaves 29 with
    // no line end to cut at, so nine more go: the x and the first 8 of the new text, which then
    // begins at "ong li".
    EXPECT_EQ(chat.text().substr(0, 6), std::string("a very long line without end").substr(8, 6));
}

class ListViewTest : public UiTest {
protected:
    ListView users;
    ImageList icons{{32, 32}, rgb(255, 0, 255)};
    void SetUp() override {
        UiTest::SetUp();
        icons.add(Surface(32, 32, toPixel555(rgb(0, 200, 0))));
        // The second picture is a 16-pixel red square in the middle of the key colour given to the
        // image list, which leaves a see-through margin of 8 pixels on each side.
        Surface masked(32, 32, toPixel555(rgb(255, 0, 255)));
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x) masked.set(x, y, toPixel555(rgb(200, 0, 0)));
        icons.add(std::move(masked));
        ASSERT_TRUE(users.create(host, 1170, {10, 10, 250, 200}, Control::Border));
        users.setImageList(&icons);
        users.setBkColor(rgb(0, 0, 0));
        users.setTextColor(rgb(255, 255, 255));
    }
};

TEST_F(ListViewTest, IconViewPlacesHitsAndNotifies) {
    // Inserting at 0 puts the newest first.
    for (std::uintptr_t i = 0; i < 5; ++i) users.insertItem(0, "user" + std::to_string(i), static_cast<int>(i % 2), 100 + i);
    // The order is now user4 to user0, so index and number run against each other: index 4 holds
    // user0 with data 100, and data 102 is found at 2.
    ASSERT_EQ(users.itemCount(), 5);
    EXPECT_EQ(users.itemText(0), "user4");
    EXPECT_EQ(users.itemData(4), 100u);
    EXPECT_EQ(users.findItemData(102), 2);
    // 236 pixels inside the border, less the bar's room: two 75-pixel cells a row.
    EXPECT_EQ(users.itemRect(2).topLeft(), (Point{2, 2 + users.itemRect(0).height()}));
    // Without the bar's room three cells would fit, as 3 * 75 = 225 is within 236; taking 16 off
    // leaves 220 and so two.
    EXPECT_EQ(users.itemRect(1).topLeft(), (Point{2 + 75, 2}));
    const Rect r1 = users.itemRect(1);
    const Point onIcon{r1.left + r1.width() / 2, r1.top + 10};
    EXPECT_EQ(users.hitTest(onIcon), 1);
    EXPECT_EQ(users.hitTest({r1.left + 2, r1.top + 2}), -1);  // beside the picture
    // Pictures: user4 is plain green, user3 a red square on the see-through key.
    const Surface s = headless::snapshot(users);
    const Rect r0 = users.itemRect(0);
    EXPECT_EQ(s.at(r0.left + r0.width() / 2, r0.top + 10), toPixel555(rgb(0, 200, 0)));
    // The picture starts 2 pixels below the top of its cell, so 16 more reaches its middle, inside
    // the red square.
    EXPECT_EQ(s.at(onIcon.x, r1.top + 2 + 16), toPixel555(rgb(200, 0, 0)));
    // Two pixels in from the picture's corner is key colour, so the black background has to show
    // through.
    EXPECT_EQ(s.at(r1.left + (r1.width() - 32) / 2 + 2, r1.top + 4), toPixel555(rgb(0, 0, 0)));

    headless::click(users, onIcon);
    EXPECT_EQ(users.selectedItem(), 1);
    EXPECT_EQ(users.lastClickItem(), 1);
    EXPECT_EQ(host.count(1170, lvn::ItemChanged), 1);
    EXPECT_EQ(host.count(1170, lvn::Click), 1);
    headless::runVirtual(nullptr, 600);
    headless::doubleClick(users, onIcon);
    EXPECT_EQ(host.count(1170, lvn::DblClk), 1);
    EXPECT_EQ(host.count(1170, lvn::ItemChanged), 1);  // same item
    headless::runVirtual(nullptr, 600);
    headless::click(users, {200, 180});  // empty space: a click on no item
    EXPECT_EQ(users.lastClickItem(), -1);
    EXPECT_EQ(users.selectedItem(), 1);
    // With two cells a row, down means two items on: from 1 to 3.
    headless::pressKey(key::Down);  // a row further
    EXPECT_EQ(users.selectedItem(), 3);
    // The selection stays with user1, whose index drops from 3 to 2.
    users.deleteItem(0);
    EXPECT_EQ(users.selectedItem(), 2);
    EXPECT_EQ(users.itemText(2), "user1");
}

TEST_F(ListViewTest, ReportViewShowsColumns) {
    users.setView(ListView::View::Report);
    users.insertColumn(0, "Name", 100);
    users.insertColumn(1, "Rank", 60);
    for (int i = 0; i < 30; ++i) {
        // Index -1 appends, and the returned index is the row whose second column is then filled.
        const int at = users.insertItem(-1, "player" + std::to_string(i), 0, static_cast<std::uintptr_t>(i));
        users.setItemText(at, 1, std::to_string(i * 10));
    }
    EXPECT_EQ(users.itemText(7, 1), "70");
    // Asking for a column that does not exist gives an empty text.
    EXPECT_EQ(users.itemText(7, 5), "");
    const Rect r = users.itemRect(2);
    // In the report view the whole row can be hit: 150 lies in the second column, which runs from
    // 100 to 160.
    EXPECT_EQ(users.hitTest({r.left + 150, r.top + 2}), 2);
    users.setFocus();
    headless::pressKey(key::End);
    EXPECT_EQ(users.selectedItem(), 29);
    EXPECT_GT(users.scrollOffset(), 0);
    const Rect last = users.itemRect(29);
    EXPECT_LE(last.bottom, 198);
    // itemRect() allows for the scrolling, so a point taken from it can go straight to hitTest().
    EXPECT_EQ(users.hitTest({last.left + 5, last.top + 2}), 29);
}

}  // namespace
}  // namespace plat
