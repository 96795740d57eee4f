/*
 * Drives the edit, chat and transparent controls in headless windows through typed text and key
 * presses, then reads back their text, colours and pixels. Chat input is followed from the Return
 * key through the message maker and the dispatcher to a fake that records what it is asked to
 * send. Maker, dispatcher and record are shared by the whole process, so the chat fixture resets
 * them around each test.
 */
#include "common/transparent_controls.h"

#include <gtest/gtest.h>

#include "common/msg.h"
#include "common/text_utils.h"
#include "platform/core/keys.h"
#include "platform/ui/clipboard.h"
#include "tests/platform/ui/ui_test_util.h"

namespace {

class ControlsTest : public plat::uitest::UiTest {};
namespace headless = plat::headless;
namespace key = plat::key;

constexpr int kEditId = 55;

// Records the Tab commands its children send, with the second parameter as it came.
class CommandHost : public plat::Window {
public:
    struct Command {
        int id;
        plat::WindowHandle second;
    };
    std::vector<Command> commands;

protected:
    bool onCommand(int id, int, plat::WindowHandle sender) override {
        // Other commands from the children are accepted as well but not recorded, so the counts in
        // the test cover Tab alone.
        if (id == CFilterEdit::kTabCommand) commands.push_back({id, sender});
        return true;
    }
};

TEST_F(ControlsTest, FilterEditDropsForbiddenCharactersAsTheyAreTyped) {
    struct Case {
        const char* name;
        bool multiline, newlineAllowed;
        std::string typed;
        std::string expected;
    };
    // A line break needs both flags: with only `multiline` set it is dropped like a forbidden
    // character. One that is allowed is stored as CR LF, so typing "a\rb" gives four characters.
    const Case cases[] = {
        {"forbidden characters", false, false, "a b:c\\d", "abcd"},
        {"line breaks dropped", true, false, "a\rb\nc", "abc"},
        {"line breaks allowed", true, true, "a\rb", "a\r\nb"},
        {"other characters", false, false, "Ann_23", "Ann_23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFilterEdit edit;
        ASSERT_TRUE(edit.Create(c.multiline ? plat::Edit::Multiline : 0u, {10, 10, 200, 60}, host, kEditId, false, false,
                                c.newlineAllowed));
        edit.SetForbiddenCharacters(" :\\");
        edit.setFocus();
        headless::typeText(c.typed);
        EXPECT_EQ(edit.text(), c.expected);
    }
    // Pasted text is not filtered.
    CFilterEdit edit;
    ASSERT_TRUE(edit.Create(0, {10, 70, 200, 90}, host, kEditId, false, false, false));
    edit.SetForbiddenCharacters(" ");
    edit.replaceSel("a b");
    EXPECT_EQ(edit.text(), "a b");
}

TEST_F(ControlsTest, FilterEditTellsItsParentAboutTab) {
    CommandHost parent;
    plat::CreateParams p;
    p.kind = plat::WindowKind::Frame;
    p.rect = plat::Rect::fromXywh(0, 0, 300, 200);
    p.visible = true;
    ASSERT_TRUE(parent.create(p));
    CFilterEdit notifying, plain;
    ASSERT_TRUE(notifying.Create(0, {10, 10, 200, 30}, parent, kEditId, true, false, false));
    ASSERT_TRUE(plain.Create(0, {10, 40, 200, 60}, parent, kEditId + 1, false, false, false));
    notifying.setFocus();
    headless::typeText("x");
    headless::pressKey(key::Tab);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0].id, CFilterEdit::kTabCommand);
    // The second parameter carries the control's id in the place of a window handle, which lets a
    // parent with several fields tell which one was left. It must not be used as a handle.
    EXPECT_EQ(parent.commands[0].second, static_cast<plat::WindowHandle>(kEditId));
    EXPECT_EQ(notifying.text(), "x");  // the Tab went no further
    plain.setFocus();
    headless::pressKey(key::Tab);
    EXPECT_EQ(parent.commands.size(), 1u);
    parent.destroy();
}

class ChatLine : public CMsg {
public:
    ChatLine(std::string nick, std::string text) : nick(std::move(nick)), text(std::move(text)) {}
    std::string nick, text;
};

class FakeDispatcher : public CDispatcher {
public:
    // Static, because the dispatcher is created by the factory and the tests hold no pointer to
    // it. The values outlive each instance, so SetUp has to reset them.
    static inline std::vector<std::pair<std::string, std::string>> sent;
    static inline bool fail = false;
    void ConnectDirect(const std::string&, int) override {}
    void ListenDirect(const std::string&, int) override {}
    bool Connect(const std::string&, int, const std::string&, const std::string&, const std::string&,
                 const std::string&) override {
        return true;
    }
    bool JoinChannel() override { return true; }
    void Close() override {}
    std::string GetLocalAddress() override { return {}; }
    bool IsConnected() override { return true; }
    void Send(CMsg* msg, bool noLocalDispatch) override {
        // Stands for a lost connection. It throws before anything is recorded, so a failed line
        // does not appear in `sent`.
        if (fail) throw DispatcherException("not connected", 1);
        auto* line = dynamic_cast<ChatLine*>(msg);
        ASSERT_TRUE(line);
        EXPECT_FALSE(noLocalDispatch);
        sent.emplace_back(line->nick, line->text);
    }
};

class ChatInputTest : public plat::uitest::UiTest {
protected:
    void SetUp() override {
        plat::uitest::UiTest::SetUp();
        // A dispatcher left from an earlier test has to go first, so that the next one is made by
        // the factory set here.
        DeleteDispatcher();
        SetDispatcherFactory([] { return std::make_unique<FakeDispatcher>(); });
        CChatInputEdit::SetMessageMaker(
            [](const std::string& nick, const std::string& text) { return std::make_unique<ChatLine>(nick, text); });
        FakeDispatcher::sent.clear();
        FakeDispatcher::fail = false;
    }
    void TearDown() override {
        CChatInputEdit::SetMessageMaker({});
        // The fake is deleted before its factory is cleared, so that no later test finds it still
        // in place.
        DeleteDispatcher();
        SetDispatcherFactory({});
        plat::uitest::UiTest::TearDown();
    }
};

TEST_F(ChatInputTest, ReturnSendsTheLineAndClearsTheField) {
    CChatInputEdit edit;
    ASSERT_TRUE(edit.create(host, kEditId, {10, 10, 300, 30}));
    edit.SetNick("Ann");
    edit.setFocus();
    headless::typeText("hello all");
    headless::pressKey(key::Return);
    EXPECT_EQ(edit.text(), "");
    headless::pressKey(key::Return);  // an empty line is sent too
    using Sent = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(FakeDispatcher::sent, (Sent{{"Ann", "hello all"}, {"Ann", ""}}));

    // A failed send is not passed on to the caller: the user gets one message, and the typed line
    // is cleared just as after a success.
    FakeDispatcher::fail = true;
    headless::typeText("lost");
    headless::pressKey(key::Return);
    EXPECT_EQ(edit.text(), "");
    ASSERT_EQ(plat::responder::records().size(), 1u);
    EXPECT_EQ(plat::responder::records()[0].text, "Can't send message to server");
}

TEST(ChatRichEditTest, DefaultFormatIsRedInTheProgramsFace) {
    const std::string oldFace = QM_Misc::GetFontName();
    // A face name longer than a format can hold: 40 characters go in and the first 31 are kept.
    QM_Misc::SetFontName(std::string(40, 'F'));
    CChatRichEdit chat;
    // Height and effects are taken from the arguments, but the colour is not: the default format
    // stays red whatever is passed.
    chat.SetDefaultFormat(14, CChatRichEdit::kEffectBold, plat::rgb(206, 156, 33));
    // The face was read when the format was set, so the shared name can be restored before the
    // checks.
    QM_Misc::SetFontName(oldFace);
    const plat::CharFormat& f = chat.defaultFormat();
    EXPECT_EQ(f.color, plat::rgb(255, 0, 0));
    EXPECT_TRUE(f.bold);
    EXPECT_FALSE(f.italic);
    EXPECT_EQ(f.height, 14);
    EXPECT_EQ(f.face, std::string(31, 'F'));
}

TEST_F(ControlsTest, TransparentControlsLetThePictureShowThrough) {
    host.setBackgroundColor(plat::rgb(0, 128, 0));
    CTransparentStatic label(plat::rgb(255, 255, 0));
    ASSERT_TRUE(label.create(host, 1, {10, 10, 110, 40}, 0, "Hi"));
    CTransparentListBox list;
    ASSERT_TRUE(list.create(host, 2, {10, 50, 110, 120}));
    list.addString("Ann");
    const plat::Surface shot = headless::snapshot(host);
    // The picture has five bits per channel, where 128 is held as 16 and need not expand to 128
    // again. The expected colour therefore takes the same way there and back.
    const plat::ColorRef green = plat::toColorRef(plat::toPixel555(plat::rgb(0, 128, 0)));
    // Both points lie inside a control but away from its text: the first right of "Hi", the second
    // below the list's only row. Green there means that the control left its background unpainted.
    EXPECT_EQ(plat::toColorRef(shot.at(100, 35)), green);
    EXPECT_EQ(plat::toColorRef(shot.at(100, 110)), green);
    // Some text in the controls' colours.
    bool yellow = false;
    for (int y = 10; y < 40 && !yellow; ++y)
        for (int x = 10; x < 60; ++x) yellow |= plat::toColorRef(shot.at(x, y)) == plat::rgb(255, 255, 0);
    EXPECT_TRUE(yellow);
    EXPECT_EQ(list.colors().text, CTransparentListBox::kTextColor);
    // Once the label is opaque it reports its own background colour and no brush.
    label.SetTransparent(false);
    label.SetBackgroundColor(plat::rgb(0, 0, 128));
    EXPECT_EQ(label.colors().bkColor, plat::rgb(0, 0, 128));
    EXPECT_FALSE(label.colors().brush);
}

}  // namespace
