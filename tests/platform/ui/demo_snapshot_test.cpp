// One dialog with every control, saved as a PNG and checked at a few points.
#include "platform/gfx/png.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/scroll.h"
#include "platform/ui/static_control.h"
#include "platform/ui/status_bar.h"
#include "tests/platform/ui/ui_test_util.h"

namespace plat {
namespace {

using uitest::UiTest;

// Numbers run on from kLabel, so kStatus is 111 and kHelp 114; a name put in the middle shifts
// those after it. OK and Cancel use the shared id values instead.
enum : int {
    kLabel = 100, kName, kPassword, kNotes, kList, kRealm, kChat, kUsers, kBar, kSlider, kSpin, kStatus,
    kOwner, kPicture, kHelp
};

// Places are left, top, right and bottom within the client area. The snapshot test samples fixed
// points inside these rectangles, so moving a control here means moving its point there too.
DialogTemplate demoLayout() {
    DialogTemplate t;
    t.id = 900;
    t.size = {560, 400};
    t.caption = "Every control";
    t.style = Dialog::Framed;
    t.items = {
        {kLabel, ControlKind::Static, {10, 10, 90, 28}, Static::CenterImage, "&Name:"},
        {kName, ControlKind::Edit, {90, 8, 250, 30}, Control::Border, "Ann"},
        {kPassword, ControlKind::Edit, {90, 36, 250, 58}, Control::Border | Edit::Password, "secret"},
        {kNotes, ControlKind::Edit, {10, 66, 250, 126}, Control::Border | Edit::Multiline, "Two lines\r\nof notes"},
        {kList, ControlKind::ListBox, {10, 134, 160, 234}, Control::Border | Control::VScroll | ListBox::Sort, ""},
        {kRealm, ControlKind::DropDown, {170, 134, 330, 156}, Control::Border, ""},
        {kChat, ControlKind::RichEdit, {270, 8, 550, 126}, Control::Border | Control::VScroll, ""},
        {kUsers, ControlKind::ListView, {340, 134, 550, 300}, Control::Border, ""},
        {kBar, ControlKind::ScrollBar, {10, 244, 160, 260}, 0, ""},
        {kSlider, ControlKind::Slider, {170, 166, 330, 196}, 0, ""},
        {kSpin, ControlKind::Spin, {170, 204, 186, 226}, 0, ""},
        {kOwner, ControlKind::Button, {200, 204, 330, 234}, Button::OwnerDraw, ""},
        {kPicture, ControlKind::Button, {10, 270, 110, 300}, 0, ""},
        {id::Ok, ControlKind::Button, {300, 340, 375, 363}, Button::DefPush, "OK"},
        {id::Cancel, ControlKind::Button, {385, 340, 460, 363}, 0, "Cancel"},
        {kHelp, ControlKind::Button, {470, 340, 545, 363}, Control::Disabled, "Help"},
        {kStatus, ControlKind::StatusBar, {0, 376, 560, 400}, 0, ""},
    };
    return t;
}

TEST_F(UiTest, DemoDialogSnapshot) {
    // Declared before the dialog so that it is destroyed after it: the list view is given only a
    // pointer to this list.
    ImageList icons({32, 32}, rgb(255, 0, 255));
    icons.add(Surface(32, 32, toPixel555(rgb(0, 160, 0))));
    Dialog dlg(demoLayout());
    // The controls exist only once the dialog is being made, so their contents are set in this
    // hook rather than right after the constructor.
    dlg.setInitHook([&](Dialog& d) {
        auto* list = d.item<ListBox>(kList);
        // Added out of order on purpose. The list sorts without regard to case and puts the
        // bracket first: "[INVALID] x", "Body", "death", "Hope" and so on, which makes "Body" item
        // 1.
        for (const char* s : {"Nature", "death", "Body", "[INVALID] x", "mind", "War", "Hope", "Life"}) list->addString(s);
        list->setCurSel(list->findStringExact(-1, "body"));
        auto* realm = d.item<DropDown>(kRealm);
        realm->addString("Eastern realm");
        realm->setCurSel(0);
        auto* chat = d.item<RichEdit>(kChat);
        chat->setBackgroundColor(rgb(206, 156, 33));
        chat->appendText("Ann", {rgb(255, 0, 0), false, true, 14, ""});
        chat->appendText(": ready?\r\n", {rgb(255, 0, 0), false, false, 14, ""});
        chat->appendText("Bo: yes\r\n", {rgb(0, 128, 255), true, false, 14, ""});
        auto* users = d.item<ListView>(kUsers);
        users->setImageList(&icons);
        users->insertItem(0, "Ann", 0, 1);
        users->insertItem(1, "Bo", 0, 2);
        users->setSelectedItem(1);
        auto* bar = d.item<ScrollBar>(kBar);
        bar->setRange(0, 10);
        bar->setPos(3);
        d.item<Slider>(kSlider)->setRange(0, 10);
        d.item<Slider>(kSlider)->setPos(5);
        d.item<Spin>(kSpin)->setRange(0, 9);
        d.item<Button>(kOwner)->setDrawHook([](DrawItem& it) {
            it.dc->fillRect(it.rect, rgb(0, 0, 160));
            // Drawn after the fill, which would otherwise cover the border.
            it.dc->frameRect(it.rect, rgb(255, 255, 0));
        });
        // The picture has the button's exact size, 100 by 30, so sizeToPicture is not needed.
        d.item<Button>(kPicture)->setPictures(Surface(100, 30, toPixel555(rgb(160, 80, 0))));
        auto* status = d.item<StatusBar>(kStatus);
        status->setParts({300, -1});
        status->setPaneText(0, "Ready");
        status->setPaneText(1, "NUM");
    });
    // Modeless, so control comes back here with the dialog still open; doModal would return only
    // after it had ended.
    ASSERT_TRUE(dlg.createModeless(&host));
    const Surface shot = headless::snapshot(dlg);
    std::string error;
    EXPECT_TRUE(savePng(shot, "ui_demo_dialog.png", &error)) << error;

    // The client area starts below the frame (2) and the title bar (18).
    const Point o{2, 20};
    // Turns a template place into a snapshot place: 300, 340 is read at 302, 360. Only the title
    // bar check reads the snapshot directly, as it lies above the client area.
    auto at = [&](int x, int y) { return toColorRef(shot.at(o.x + x, o.y + y)); };
    EXPECT_EQ(toColorRef(shot.at(5, 5)), toColorRef(toPixel555(rgb(0, 0, 128))));  // title bar
    // An empty spot: left of the controls that start at x = 10, and between the picture button,
    // which ends at 300, and the button row at 340.
    EXPECT_EQ(at(5, 320), toColorRef(toPixel555(rgb(192, 192, 192))));  // dialog face
    EXPECT_EQ(at(200, 12), toColorRef(toPixel555(rgb(255, 255, 255))));  // edit field
    EXPECT_EQ(at(300, 340), toColorRef(toPixel555(rgb(0, 0, 0))));       // the default button's frame
    EXPECT_EQ(at(385, 340), toColorRef(toPixel555(rgb(255, 255, 255))));  // a plain button's raised edge
    EXPECT_EQ(at(540, 120), toColorRef(toPixel555(rgb(206, 156, 33))));  // chat background
    // Six pixels below the button's top edge, past its yellow border and on the blue fill.
    EXPECT_EQ(at(265, 210), toColorRef(toPixel555(rgb(0, 0, 160))));     // owner-drawn button
    EXPECT_EQ(at(60, 285), toColorRef(toPixel555(rgb(160, 80, 0))));     // picture button
    // Controls sit at their template places, moved by the frame. The list
    // box's second line ("Body" after sorting) is selected in navy.
    auto* list = dlg.item<ListBox>(kList);
    // The list's rectangle counts from the dialog's outer corner, so template place 10, 134
    // becomes 12, 154.
    EXPECT_EQ(list->rect().topLeft(), (Point{o.x + 10, o.y + 134}));
    EXPECT_EQ(list->curSel(), 1);
    // An item's rectangle counts from the list box, so the list's own place is added to get a
    // point in the snapshot.
    const Rect sel = list->itemRect(1).offset(list->rect().left, list->rect().top);
    // Close to the right end of the line, where the short word leaves only the selection colour.
    EXPECT_EQ(toColorRef(shot.at(sel.right - 3, sel.top + 2)), toColorRef(toPixel555(rgb(0, 0, 128))));
    // A green icon in the list view.
    auto* users = dlg.item<ListView>(kUsers);
    const Rect cell = users->itemRect(0).offset(users->rect().left, users->rect().top);
    EXPECT_EQ(toColorRef(shot.at(cell.left + cell.width() / 2, cell.top + 10)),
              toColorRef(toPixel555(rgb(0, 160, 0))));
    // The saved file reads back the same.
    Surface back;
    ASSERT_TRUE(loadPng("ui_demo_dialog.png", back, &error)) << error;
    // Must hold before the comparison below, which reads as many pixels from the snapshot as the
    // loaded picture has.
    ASSERT_EQ(back.size(), shot.size());
    // Every pixel must match exactly, so going from 555 to the file's format and back may not
    // change a single value.
    EXPECT_TRUE(std::equal(back.data(), back.data() + back.width() * back.height(), shot.data()));
}

}  // namespace
}  // namespace plat
