#include "platform/ui/dialog.h"

#include "platform/core/keys.h"
#include "platform/ui/button.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/message_box.h"
#include "platform/ui/static_control.h"
#include "tests/platform/ui/ui_test_util.h"

namespace plat {
namespace {

using uitest::UiTest;

constexpr int kNameEdit = 1000;
constexpr int kNotes = 1001;
constexpr int kHelp = 9;

DialogTemplate loginLayout() {
    DialogTemplate t;
    t.id = 500;
    t.size = {260, 160};
    t.caption = "Login";
    t.items = {
        {100, ControlKind::Static, {10, 10, 80, 26}, 0, "Name:"},
        {kNameEdit, ControlKind::Edit, {90, 10, 250, 30}, Control::Border, ""},
        {kNotes, ControlKind::Edit, {90, 40, 250, 90}, Control::Border | Edit::Multiline, ""},
        {id::Ok, ControlKind::Button, {20, 120, 95, 143}, Button::DefPush, "OK"},
        {id::Cancel, ControlKind::Button, {100, 120, 175, 143}, 0, "Cancel"},
        {kHelp, ControlKind::Button, {180, 120, 250, 143}, 0, "Help"},
    };
    return t;
}

// A dialog without a place of its own opens in the middle of its owner; a place it chooses
// itself while it is made holds (a picture that centres itself on the screen, whatever it
// was opened over).
TEST_F(UiTest, ADialogOpensCentredOnItsOwnerUnlessItPlacesItself) {
    class SelfPlaced : public Dialog {
    public:
        explicit SelfPlaced(DialogTemplate t) : Dialog(std::move(t)) {}

    protected:
        bool onInitDialog() override {
            move(Rect::fromXywh(0, 0, 800, 600));
            return true;
        }
    };
    DialogTemplate t;
    t.id = 501;
    t.size = {200, 100};
    Point centred, selfPlaced;
    responder::act(501, [&](Dialog& d) {
        centred = d.rect().topLeft();
        d.endDialog(id::Ok);
    });
    Dialog plain(t);
    plain.doModal(&host);
    t.id = 502;
    responder::act(502, [&](Dialog& d) {
        selfPlaced = d.rect().topLeft();
        d.endDialog(id::Ok);
    });
    SelfPlaced placed(t);
    placed.doModal(&host);
    EXPECT_EQ(centred, (Point{host.rect().left + 100, host.rect().top + 100}));
    EXPECT_EQ(selfPlaced, (Point{0, 0}));
}

TEST_F(UiTest, EnterAndEscapeInsideAModalDialog) {
    struct Case {
        const char* name;
        std::function<void()> keys;  // played inside the dialog's loop
        int result;
        const char* nameText;
        const char* notesText;
    };
    const Case cases[] = {
        {"enter presses the default button",
         [] {
             headless::typeText("Ann");
             headless::pressKey(key::Return);
         },
         id::Ok, "Ann", ""},
        {"escape cancels", [] { headless::pressKey(key::Escape); }, id::Cancel, "", ""},
        {"enter in the multi-line edit makes a line, then escape",
         [] {
             headless::pressKey(key::Tab);  // to the notes
             headless::typeText("a");
             headless::pressKey(key::Return);
             headless::typeText("b");
             headless::pressKey(key::Escape);
         },
         id::Cancel, "", "a\r\nb"},
        {"enter on a focused button presses it",
         [] {
             headless::pressKey(key::Tab);
             headless::pressKey(key::Tab);
             headless::pressKey(key::Tab);  // OK, then Cancel
             headless::pressKey(key::Tab);
             headless::pressKey(key::Return);
         },
         id::Cancel, "", ""},
    };
    Edit typing;
    ASSERT_TRUE(typing.create(host, 5, {10, 10, 100, 30}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typing.setFocus();
        responder::reset();
        Dialog dlg(loginLayout());
        std::string name, notes;
        dlg.setCommandHook([&](Dialog& d, int id, int code) {
            if (code == bn::Clicked && (id == id::Ok || id == id::Cancel)) {
                name = d.item<Edit>(kNameEdit)->text();
                notes = d.item<Edit>(kNotes)->text();
            }
            return false;
        });
        responder::act(500, [&](Dialog&) { c.keys(); });
        EXPECT_EQ(dlg.doModal(&host), c.result);
        EXPECT_EQ(name, c.nameText);
        EXPECT_EQ(notes, c.notesText);
        EXPECT_FALSE(dlg.exists());
        EXPECT_TRUE(host.isEnabled());
        EXPECT_EQ(focusWindow(), &typing);  // the focus is back where it was
    }
}

// A check box takes Space; Return, also on it, goes to the default button. It is a check box
// by its class, whatever style its layout gives it.
TEST_F(UiTest, ReturnOnAFocusedCheckBoxGoesToTheDefaultButton) {
    constexpr int kBox = 1002;
    DialogTemplate t;
    t.id = 503;
    t.size = {260, 100};
    t.items = {
        {kBox, ControlKind::Button, {10, 10, 250, 30}, Control::TabStop, "Work offline"},
        {id::Ok, ControlKind::Button, {20, 60, 95, 83}, Button::DefPush, "OK"},
        {id::Cancel, ControlKind::Button, {100, 60, 175, 83}, 0, "Cancel"},
    };
    struct Case {
        const char* name;
        std::vector<int> keys;  // with the focus on the box
        int result;
        bool ticked;
    };
    const Case cases[] = {
        {"return", {key::Return}, id::Ok, false},
        {"space ticks it, then return", {key::Space, key::Return}, id::Ok, true},
        {"space twice, then return", {key::Space, key::Space, key::Return}, id::Ok, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder::reset();
        CheckBox box;
        Dialog dlg(t);
        dlg.bindItem(kBox, box);
        // The dialog ticks it when it is clicked.
        dlg.setCommandHook([&](Dialog&, int id, int code) {
            if (id != kBox) return false;
            if (code == bn::Clicked) box.setChecked(!box.checked());
            return true;
        });
        bool focused = false;
        responder::act(503, [&](Dialog&) {
            focused = focusWindow() == &box;
            for (int k : c.keys) headless::pressKey(k);
        });
        EXPECT_EQ(dlg.doModal(&host), c.result);
        EXPECT_TRUE(focused);
        EXPECT_EQ(box.checked(), c.ticked);
    }
}

TEST_F(UiTest, TabCyclesThroughTabStopsInTableOrder) {
    Dialog dlg(loginLayout());
    std::vector<int> order;
    responder::act(500, [&](Dialog& d) {
        auto focusedId = [] { return focusWindow() ? focusWindow()->controlId() : -1; };
        order.push_back(focusedId());
        for (int i = 0; i < 5; ++i) {
            headless::pressKey(key::Tab);
            order.push_back(focusedId());
        }
        // A disabled control is skipped; Shift+Tab goes back.
        d.item(id::Cancel)->enable(false);
        headless::keyDown(key::Shift);
        headless::pressKey(key::Tab);
        headless::keyUp(key::Shift);
        order.push_back(focusedId());
        headless::pressKey(key::Tab);
        headless::pressKey(key::Tab);
        order.push_back(focusedId());
    });
    dlg.doModal(&host);
    // Around and back to the name edit; Shift+Tab wraps to Help; Cancel,
    // disabled, is skipped on the way to the notes.
    const std::vector<int> expected = {kNameEdit, kNotes, id::Ok, id::Cancel, kHelp, kNameEdit, kHelp, kNotes};
    EXPECT_EQ(order, expected);
}

TEST_F(UiTest, ModalDialogFromATimerIsAnsweredByTheResponder) {
    int result = 0;
    std::string typed;
    bool ran = false;
    host.setTimer(7, 250, [&](std::uintptr_t) {
        host.killTimer(7);
        Dialog dlg(loginLayout());
        dlg.setCommandHook([&](Dialog& d, int id, int code) {
            if (id == id::Ok && code == bn::Clicked) typed = d.item<Edit>(kNameEdit)->text();
            return false;
        });
        result = dlg.doModal(&host);
        ran = true;
    });
    responder::act(500, [](Dialog&) { headless::typeText("Bo"); }, id::Ok);
    EXPECT_EQ(headless::runVirtual([&] { return ran; }, 5000), PumpResult::Done);
    EXPECT_EQ(result, id::Ok);
    EXPECT_EQ(typed, "Bo");  // the OK button's own handling ran
    ASSERT_EQ(responder::records().size(), 1u);
    EXPECT_EQ(responder::records()[0].dialogId, 500);
    EXPECT_EQ(responder::records()[0].answer, id::Ok);
}

TEST_F(UiTest, UnscriptedDialogsGetTheirCancelChoice) {
    struct Case {
        unsigned type;
        int answer;
    };
    const Case cases[] = {
        {mb::Ok, id::Ok},
        {mb::OkCancel | mb::IconQuestion, id::Cancel},
        {mb::YesNo | mb::IconWarning, id::No},
        {mb::YesNoCancel | mb::IconStop, id::Cancel},
    };
    for (const Case& c : cases) {
        responder::reset();
        EXPECT_EQ(messageBox(&host, "Delete the deck?", "Cardwright", c.type), c.answer) << c.type;
        ASSERT_EQ(responder::records().size(), 1u);
        const responder::Record& r = responder::records()[0];
        EXPECT_TRUE(r.messageBox);
        EXPECT_EQ(r.text, "Delete the deck?");
        EXPECT_EQ(r.caption, "Cardwright");
        EXPECT_EQ(r.dialogId, kMessageBoxId);
        EXPECT_EQ(r.answer, c.answer);
    }
    // A dialog that ignores Escape still ends.
    class Stubborn : public Dialog {
    public:
        using Dialog::Dialog;

    protected:
        void onCancel() override {}
    };
    responder::reset();
    Stubborn s(loginLayout());
    EXPECT_EQ(s.doModal(&host), id::Cancel);
}

TEST_F(UiTest, ScriptedAnswersMatchByTextAndClickTheButton) {
    responder::answerText("challenge", id::Yes);
    responder::answerText("Quit", id::Ok, -1);
    EXPECT_EQ(messageBox(&host, "Do you wish to challenge Ann?", "", mb::YesNo), id::Yes);
    EXPECT_EQ(messageBox(&host, "Do you wish to challenge Bo?", "", mb::YesNo), id::No);  // used up
    EXPECT_EQ(messageBox(&host, "Quit now?", "", mb::OkCancel), id::Ok);
    EXPECT_EQ(messageBox(&host, "Quit again?", "", mb::OkCancel), id::Ok);  // every time
}

TEST_F(UiTest, MessageBoxHookSeesBoxesFirst) {
    std::vector<std::string> seen;
    auto old = setMessageBoxHook([&](Window*, std::string_view text, std::string_view, unsigned type) -> std::optional<int> {
        seen.emplace_back(text);
        if ((type & mb::ButtonMask) == mb::YesNo) return id::Yes;
        return std::nullopt;  // the standard box then
    });
    EXPECT_EQ(messageBox(&host, "Sure?", "", mb::YesNo), id::Yes);
    EXPECT_EQ(messageBox(&host, "Three ways", "", mb::YesNoCancel), id::Cancel);
    setMessageBoxHook(std::move(old));
    EXPECT_EQ(seen, (std::vector<std::string>{"Sure?", "Three ways"}));
    EXPECT_EQ(responder::records().size(), 1u);  // only the standard box ran
}

TEST_F(UiTest, EnterAndEscapeInAMessageBox) {
    struct Case {
        unsigned type;
        int key;
        int result;
    };
    const Case cases[] = {
        {mb::YesNo, key::Return, id::Yes},
        {mb::YesNo | mb::DefButton2, key::Return, id::No},
        {mb::OkCancel, key::Escape, id::Cancel},
        {mb::Ok, key::Escape, id::Ok},
        {mb::YesNo, key::Escape, id::No},  // Escape does nothing; the responder then answers No
    };
    for (const Case& c : cases) {
        responder::reset();
        responder::actText("Proceed", [&](Dialog&) { headless::pressKey(c.key); });
        EXPECT_EQ(messageBox(&host, "Proceed?", "", c.type), c.result) << c.type << " key " << c.key;
    }
}

// The letters the box underlines answer it, alone, typed or with Alt; other letters do not.
TEST_F(UiTest, UnderlinedLettersAnswerAMessageBox) {
    constexpr int kUnanswered = 99;
    const auto held = [](int modifier, int k) {
        return [=] {
            headless::keyDown(modifier);
            headless::pressKey(k);
            headless::keyUp(modifier);
        };
    };
    struct Case {
        const char* name;
        unsigned type;
        std::function<void()> keys;
        int result;
    };
    const Case cases[] = {
        {"Y", mb::YesNoCancel, [] { headless::pressKey('Y'); }, id::Yes},
        {"n typed", mb::YesNoCancel, [] { headless::typeText("n"); }, id::No},
        {"N on a Yes/No box", mb::YesNo, [] { headless::pressKey('N'); }, id::No},
        {"Alt+Y", mb::YesNo | mb::DefButton2, held(key::Alt, 'Y'), id::Yes},
        {"a letter of no button", mb::YesNoCancel, [] { headless::pressKey('X'); }, kUnanswered},
        {"Cancel has no letter", mb::YesNoCancel, [] { headless::pressKey('C'); }, kUnanswered},
        {"Ctrl+Y", mb::YesNo, held(key::Control, 'Y'), kUnanswered},
    };
    for (const Case& c : cases) {
        responder::reset();
        responder::actText("Save", [&](Dialog&) { c.keys(); }, kUnanswered);
        EXPECT_EQ(messageBox(&host, "Save the deck?", "", c.type), c.result) << c.name;
    }
}

// In any dialog a button's "&" letter clicks the first shown, enabled button it marks; an
// edit, a list or a drop-down with the focus takes the letter instead, unless Alt is held. A
// letter that clicks a button types nothing, also when its text comes after the key (as a
// real keyboard sends it) or while the button's own question is up.
TEST_F(UiTest, ButtonLettersInADialog) {
    constexpr int kList = 1002, kDrop = 1003, kPlain = 10, kSave = 11, kSend = 12, kSkip = 13, kDelete = 14,
                  kHide = 15, kAsk = 16;
    DialogTemplate t;
    t.id = 503;
    t.size = {300, 200};
    t.items = {
        {kNameEdit, ControlKind::Edit, {10, 10, 150, 30}, Control::Border, ""},
        {kList, ControlKind::ListBox, {10, 40, 150, 120}, Control::Border, ""},
        {kDrop, ControlKind::DropDown, {10, 130, 150, 150}, Control::Border, ""},
        {kPlain, ControlKind::Button, {160, 10, 240, 30}, 0, "Plain"},
        {kSave, ControlKind::Button, {160, 40, 240, 60}, 0, "&Save"},
        {kSend, ControlKind::Button, {160, 70, 240, 90}, 0, "&send"},
        {kSkip, ControlKind::Button, {160, 100, 240, 120}, 0, "s&kip"},
        {kDelete, ControlKind::Button, {160, 130, 240, 150}, Control::Disabled, "&Delete"},
        {kHide, ControlKind::Button, {160, 160, 240, 180}, Control::Hidden, "&Hide"},
        {kAsk, ControlKind::Button, {250, 10, 295, 30}, 0, "&Yes"},
    };
    const auto withAlt = [](const char* text) {
        return [=] {
            headless::keyDown(key::Alt);
            headless::typeText(text);
            headless::keyUp(key::Alt);
        };
    };
    struct Case {
        const char* name;
        int focus;
        std::function<void()> keys;
        int clicked;  // 0: none
        const char* typed;
    };
    const Case cases[] = {
        {"first of two", kPlain, [] { headless::pressKey('S'); }, kSave, ""},
        {"a lower-case mark", kPlain, [] { headless::typeText("k"); }, kSkip, ""},
        {"disabled", kPlain, [] { headless::pressKey('D'); }, 0, ""},
        {"hidden", kPlain, [] { headless::pressKey('H'); }, 0, ""},
        {"typed into the edit", kNameEdit, [] { headless::typeText("s"); }, 0, "s"},
        {"Alt from the edit",
         kNameEdit,
         [] {
             headless::keyDown(key::Alt);
             headless::pressKey('K');
             headless::keyUp(key::Alt);
         },
         kSkip, ""},
        {"typed into the list", kList, [] { headless::typeText("s"); }, 0, ""},
        {"typed into the drop-down", kDrop, [] { headless::typeText("s"); }, 0, ""},
        {"Alt typed from the edit, then the letter alone",
         kNameEdit,
         [=] {
             withAlt("k")();
             headless::typeText("k");
         },
         kSkip, "k"},
        {"Alt typed from the edit to a button that asks", kNameEdit, withAlt("y"), kAsk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder::reset();
        std::vector<int> clicks;
        std::string typed;
        Dialog dlg(t);
        dlg.setCommandHook([&](Dialog& d, int id, int code) {
            if (code == bn::Clicked) clicks.push_back(id);
            if (code == bn::Clicked && id == kAsk) messageBox(&d, "Sure?", "", mb::OkCancel);
            return false;
        });
        responder::act(503, [&](Dialog& d) {
            d.item<ListBox>(kList)->addString("Sun");
            d.item(c.focus)->setFocus();
            c.keys();
            typed = d.item<Edit>(kNameEdit)->text();
            d.endDialog(id::Ok);
        });
        dlg.doModal(&host);
        EXPECT_EQ(clicks, c.clicked ? std::vector<int>{c.clicked} : std::vector<int>{});
        EXPECT_EQ(typed, c.typed);
    }
}

TEST_F(UiTest, ModelessDialogEndsByHiding) {
    Dialog dlg(loginLayout());
    ASSERT_TRUE(dlg.createModeless(&host));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(focusWindow(), dlg.item(kNameEdit));
    headless::pressKey(key::Escape);
    EXPECT_TRUE(dlg.exists());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), id::Cancel);
    EXPECT_TRUE(responder::records().empty());
}

TEST_F(UiTest, BoundSubclassServesATableItem) {
    class Upper : public Edit {
    protected:
        bool onChar(char32_t c) override { return Edit::onChar(c >= U'a' && c <= U'z' ? c - 32 : c); }
    };
    Upper upper;
    Dialog dlg(loginLayout());
    dlg.bindItem(kNameEdit, upper);
    responder::act(500, [](Dialog&) { headless::typeText("ann"); }, id::Ok);
    EXPECT_EQ(dlg.doModal(&host), id::Ok);
    EXPECT_EQ(upper.text(), "ANN");
    EXPECT_EQ(dlg.item(kNameEdit), &upper);
}

// A box raised from a connection or a timer while a modal dialog waits for the user (the game's
// boxes name the main window as their owner) opens over that dialog and holds all input until
// it is answered: a click on the dialog beside the box, the keyboard given elsewhere meanwhile
// or a window shown meanwhile never leaves the box hidden behind a dialog that cannot end.
TEST_F(UiTest, ABoxRaisedDuringAModalDialogStaysOverItAndTakesAllInput) {
    Edit typing;
    ASSERT_TRUE(typing.create(host, 5, {10, 10, 100, 30}));
    Dialog chooser(loginLayout());
    int helpClicks = 0;
    chooser.setCommandHook([&](Dialog&, int id, int code) {
        helpClicks += id == kHelp && code == bn::Clicked;
        return false;
    });
    Window shownMeanwhile;
    int boxAnswer = 0;
    Window* boxOwner = nullptr;
    bool boxOnTop = true, keyboardInBox = true;
    responder::act(500, [&](Dialog&) {
        responder::actText("Lost the connection", [&](Dialog& box) {
            boxOwner = box.parent();
            // A press on the dialog's Help, beside the box.
            Window* help = chooser.item(kHelp);
            headless::click(*help, {5, 5});
            boxOnTop = boxOnTop && topLevelWindows().back() == &box;
            // The keyboard given to the main window's edit, and a window shown over everything.
            typing.setFocus();
            CreateParams p;
            p.kind = WindowKind::Popup;
            p.parent = &host;
            p.rect = Rect::fromXywh(0, 0, 800, 600);
            p.visible = true;
            shownMeanwhile.create(p);
            boxOnTop = boxOnTop && topLevelWindows().back() == &box;
            headless::typeText("x");
            keyboardInBox = typing.text().empty();
            headless::pressKey(key::Return);  // the box's default button: Yes
        });
        boxAnswer = messageBox(&host, "Lost the connection to the game server.", "", mb::YesNo);
    });
    EXPECT_EQ(chooser.doModal(&host), id::Cancel);
    EXPECT_EQ(boxOwner, &chooser);
    EXPECT_TRUE(boxOnTop);
    EXPECT_TRUE(keyboardInBox);
    EXPECT_EQ(boxAnswer, id::Yes);
    EXPECT_EQ(helpClicks, 0);
    shownMeanwhile.destroy();
}

// A box whose owner is hidden, or still being made, would not show with it: it belongs to the
// main window then, or to no window.
TEST_F(UiTest, ABoxIsNeverOwnedByAHiddenWindow) {
    Window hidden;
    CreateParams p;
    p.kind = WindowKind::Frame;
    p.rect = Rect::fromXywh(0, 0, 200, 100);
    ASSERT_TRUE(hidden.create(p));
    Window* owner = &hidden;
    bool shown = false;
    responder::actText("Hidden", [&](Dialog& box) {
        owner = box.parent();
        shown = box.isVisible();
    });
    messageBox(&hidden, "Hidden owner", "", mb::Ok);
    EXPECT_EQ(owner, nullptr);
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace plat
