/*
 * Checks text comparison without case, then list boxes and drop-downs driven from code and by
 * simulated input. Filling and selecting a list from code must leave the host without notices,
 * while mouse and keys raise them, and the tests count them by control id. Click positions are
 * worked out from the line height, the borders and the 16-pixel scroll bar. Virtual time moves on
 * by 600 between separate clicks on a list, or they would count as a double click. The last test
 * runs a modal dialog, so its input is registered before doModal() blocks.
 */
#include "platform/core/keys.h"
#include "platform/ui/dialog.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/list_box.h"
#include "tests/platform/ui/ui_test_util.h"

namespace plat {
namespace {

using uitest::UiTest;

constexpr int kList = 1012;

TEST(CompareNoCase, OrdersWithoutRegardToCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // The order is that of letters folded to lower case: "[" is 0x5B, below "a" (0x61) but above
    // "A" (0x41), so folding to upper case would turn the "[INVALID] z" row round. In the first
    // row the folded texts are equal, and 0x61 against 0x41 gives 1.
    const Case cases[] = {
        {"alpha", "ALPHA", 1},  // equal letters: code points decide, so the order is total
        {"Alpha", "beta", -1},
        {"beta", "ALPHA", 1},
        {"[INVALID] z", "a", -1},
        {"abc", "ab", 1},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 1},  // Latin-1 letters fold too
        {"same", "same", 0},
    };
    for (const Case& c : cases) {
        const int r = compareNoCase(c.a, c.b);
        // Just the sign of the result counts; the subtraction reduces it to -1, 0 or 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(UiTest, SortedListKeepsItemDataWithItsLine) {
    ListBox list;
    ASSERT_TRUE(list.create(host, kList, {10, 10, 210, 110}, ListBox::Sort | Control::Border));
    const char* names[] = {"War deck", "[INVALID] tiny (Life)", "abomination", "Zeal", "[invalid] other", "body"};
    // addString() returns the place where the sort put the line, and the data is attached there at
    // once, since a later insertion can move the line. "War deck" goes in first with 100 and ends
    // at index 4.
    for (std::uintptr_t i = 0; i < 6; ++i) list.setItemData(list.addString(names[i]), 100 + i);
    // "[" sorts before the letters, so the "[INVALID] " lines stand together.
    const std::vector<std::pair<std::string, std::uintptr_t>> expected = {
        {"[invalid] other", 104}, {"[INVALID] tiny (Life)", 101}, {"abomination", 102},
        {"body", 105},            {"War deck", 100},              {"Zeal", 103}};
    ASSERT_EQ(list.count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list.text(i), expected[static_cast<std::size_t>(i)].first) << i;
        EXPECT_EQ(list.itemData(i), expected[static_cast<std::size_t>(i)].second) << i;
    }
    // Finding ignores case; exact finds whole lines only; the search wraps.
    EXPECT_EQ(list.findStringExact(-1, "ZEAL"), 5);
    EXPECT_EQ(list.findStringExact(-1, "Zea"), -1);
    EXPECT_EQ(list.findString(-1, "[INV"), 0);
    EXPECT_EQ(list.findString(0, "[inv"), 1);
    EXPECT_EQ(list.findString(1, "[inv"), 0);
    // Selection follows its line when lines come and go.
    list.setCurSel(5);
    list.setItemData(list.addString("Apple"), 7);
    EXPECT_EQ(list.text(3), "Apple");
    EXPECT_EQ(list.curSel(), 6);
    list.deleteString(0);
    EXPECT_EQ(list.curSel(), 5);
    EXPECT_EQ(list.text(list.curSel()), "Zeal");
    // Deleting the selected line leaves no selection; it does not pass to a neighbour.
    list.deleteString(5);
    EXPECT_EQ(list.curSel(), -1);
    EXPECT_TRUE(host.commands.empty());  // nothing done in code notifies
}

TEST_F(UiTest, ListSelectionByMouseAndKeysNotifies) {
    ListBox list;
    ASSERT_TRUE(list.create(host, kList, {10, 10, 210, 110}, Control::Border));
    for (const char* s : {"one", "two", "three", "four"}) list.addString(s);
    const int h = list.itemHeight();
    // The 2 is the border, and h + h / 2 reaches the middle of the second line.
    headless::click(list, {20, 2 + h + h / 2});
    EXPECT_EQ(list.curSel(), 1);
    EXPECT_EQ(host.count(kList, lbn::SelChange), 1);
    headless::runVirtual(nullptr, 600);  // not a double click
    headless::click(list, {20, 2 + h + h / 2});  // same line again: no change
    EXPECT_EQ(host.count(kList, lbn::SelChange), 1);
    headless::runVirtual(nullptr, 600);
    headless::doubleClick(list, {20, 2 + 2 * h + h / 2});
    EXPECT_EQ(list.curSel(), 2);
    EXPECT_EQ(host.count(kList, lbn::DblClk), 1);
    headless::pressKey(key::Down);
    EXPECT_EQ(list.curSel(), 3);
    headless::pressKey(key::Down);  // at the end
    EXPECT_EQ(list.curSel(), 3);
    // A typed letter searches on from the selected line and wraps: after "four" at 3 it meets
    // "two" at 1 before "three" at 2.
    headless::typeText("t");
    EXPECT_EQ(list.text(list.curSel()), "two");
    // The four changes are the first click, the double click, the first Down and the typed letter;
    // the repeated click and the Down at the end add none.
    EXPECT_EQ(host.count(kList, lbn::SelChange), 4);
    // Four lines end at 2 + 4 * h, so this point hits none of them and the selection stays.
    headless::click(list, {20, 2 + 5 * h});  // below the lines
    EXPECT_EQ(list.curSel(), 1);
}

TEST_F(UiTest, ListScrollsByWheelBarAndKeys) {
    ListBox list;
    // The list starts with no height because the line height is asked of the created list; move()
    // then gives it room for five lines and two 2-pixel borders.
    ASSERT_TRUE(list.create(host, kList, {10, 10, 210, 10}, Control::Border | Control::VScroll));
    const int h = list.itemHeight();
    list.move(Rect::fromXywh(10, 10, 200, 4 + 5 * h));
    for (int i = 0; i < 20; ++i) list.addString("line " + std::to_string(i));
    EXPECT_EQ(list.visibleCount(), 5);
    list.setFocus();  // the wheel goes to the focus
    // One wheel step of 120 moves three lines, and a negative one moves down.
    headless::wheel(list, {20, 20}, -120);
    EXPECT_EQ(list.topIndex(), 3);
    // The bar's down arrow, then a click on the first visible line.
    headless::click(list, {200 - 2 - 8, 4 + 5 * h - 2 - 8});
    EXPECT_EQ(list.topIndex(), 4);
    headless::click(list, {20, 2 + h / 2});
    EXPECT_EQ(list.text(list.curSel()), "line 4");
    headless::pressKey(key::End);
    // With 20 lines and 5 in view, the last possible top line is 20 - 5 = 15.
    EXPECT_EQ(list.topIndex(), 15);
    // Ten steps ask for 30 lines up from 15, so the top is held at 0.
    headless::wheel(list, {20, 20}, 120 * 10);
    EXPECT_EQ(list.topIndex(), 0);
    // Dragging the thumb to the bottom of the bar.
    headless::drag(list, {200 - 10, 2 + 16 + 3}, {200 - 10, 4 + 5 * h + 40});
    // The drag began 3 pixels below the top arrow, on the thumb, and ended 40 below the list, so
    // the position is held at its maximum.
    EXPECT_EQ(list.topIndex(), 15);
}

TEST_F(UiTest, OwnerDrawnListLinesGetTheirData) {
    ListBox list;
    std::vector<std::pair<int, unsigned>> drawn;
    // The hook records the data and state of each line it draws and paints selected lines red and
    // others green, so both the calls and the pixels can be checked.
    list.setDrawHook([&](DrawItem& d) {
        drawn.emplace_back(static_cast<int>(d.data), d.state);
        d.dc->fillRect(d.rect, (d.state & DrawItem::Selected) ? rgb(255, 0, 0) : rgb(0, 255, 0));
    });
    ASSERT_TRUE(list.create(host, kList, {10, 10, 110, 110}, ListBox::OwnerDrawFixed));
    list.setItemHeight(30);
    for (int i = 0; i < 3; ++i) list.setItemData(list.addString(""), static_cast<std::uintptr_t>(10 + i));
    list.setCurSel(1);
    pumpPending();
    // Lines may be drawn more than once, so the last three records are used; end() - 3 needs at
    // least three to exist.
    ASSERT_GE(drawn.size(), 3u);
    const auto last = std::vector<std::pair<int, unsigned>>(drawn.end() - 3, drawn.end());
    EXPECT_EQ(last[0].first, 10);
    EXPECT_EQ(last[1].first, 11);
    EXPECT_TRUE(last[1].second & DrawItem::Selected);
    EXPECT_FALSE(last[2].second & DrawItem::Selected);
    const Surface s = headless::snapshot(list);
    EXPECT_EQ(s.at(50, 45), toPixel555(rgb(255, 0, 0)));
    EXPECT_EQ(s.at(50, 75), toPixel555(rgb(0, 255, 0)));
}

TEST_F(UiTest, DropDownListChoosesByMouseAndKeys) {
    DropDown realms;
    ASSERT_TRUE(realms.create(host, 1013, {10, 10, 160, 32}, Control::Border));
    for (const char* s : {"North", "East", "South"}) realms.setItemData(realms.addString(s), 5);
    realms.setCurSel(0);
    EXPECT_EQ(realms.text(), "North");
    headless::click(realms, {140, 10});
    ASSERT_TRUE(realms.isDroppedDown());
    const int h = realms.font().metrics().height;
    // The list opens under the field; choose the third line.
    headless::click(host, {20, 32 + 1 + 2 * h + h / 2});
    EXPECT_FALSE(realms.isDroppedDown());
    EXPECT_EQ(realms.curSel(), 2);
    EXPECT_EQ(realms.text(), "South");
    EXPECT_EQ(host.count(1013, cbn::SelChange), 1);
    // A click outside closes without a choice.
    headless::click(realms, {140, 10});
    ASSERT_TRUE(realms.isDroppedDown());
    headless::click(host, {300, 250});
    EXPECT_FALSE(realms.isDroppedDown());
    EXPECT_EQ(realms.curSel(), 2);
    // Keys: closed, Up chooses at once; open, Return chooses the lit line.
    realms.setFocus();
    headless::pressKey(key::Up);
    EXPECT_EQ(realms.curSel(), 1);
    headless::pressKey(key::F4);
    headless::pressKey(key::Up);
    headless::pressKey(key::Return);
    EXPECT_EQ(realms.curSel(), 0);
    // One notice each came from the mouse choice, the Up on the closed field and the Return. The
    // click outside and the Up in the open list gave none.
    EXPECT_EQ(host.count(1013, cbn::SelChange), 3);
    EXPECT_EQ(realms.findStringExact(-1, "south"), 2);
}

TEST_F(UiTest, EscapeClosesAnOpenDropDownInsteadOfTheDialog) {
    DialogTemplate t;
    t.id = 77;
    t.size = {200, 120};
    t.items = {{1013, ControlKind::DropDown, {10, 10, 150, 32}, 0, ""},
               {id::Ok, ControlKind::Button, {10, 80, 80, 103}, Button::DefPush, "OK"}};
    Dialog dlg(t);
    // Both start at the failing value, so the test cannot pass if the responder does not run.
    bool wasOpen = false, stillOpenAfterEscape = true;
    dlg.setInitHook([](Dialog& d) {
        auto* dd = d.item<DropDown>(1013);
        dd->addString("a");
        dd->addString("b");
    });
    // The id must match t.id for this to act on the dialog.
    responder::act(77, [&](Dialog& d) {
        auto* dd = d.item<DropDown>(1013);
        headless::pressKey(key::F4);
        wasOpen = dd->isDroppedDown();
        // The open list has to use up this Escape, so that the dialog is still there for the
        // Return that presses its default button.
        headless::pressKey(key::Escape);
        stillOpenAfterEscape = dd->isDroppedDown();
        headless::pressKey(key::Return);  // now the dialog's
    });
    EXPECT_EQ(dlg.doModal(&host), id::Ok);
    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(stillOpenAfterEscape);
}

}  // namespace
}  // namespace plat
