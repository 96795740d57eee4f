// The login screen: the name and password checks, typing through the filters, CONTINUE
// handing the texts to the document, where the offered name comes from, and a snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/login_rules.h"
#include "common/registry.h"
#include "game/shell/lobby_login_view.h"
#include "game/shell/main_frame.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/keys.h"
#include "platform/gfx/png.h"
#include "platform/ui/edit.h"
#include "shell_test_util.h"

namespace {

using namespace shelltest;

// Read during static initialisation, before any test body starts the application. Start-up moves
// the current directory, so asking for it inside Snapshot would put the picture elsewhere.
const fs::path kStartDir = fs::current_path();

// CheckLogin and IsRefusedCharacter are static, so this test needs no window and no fixture.
TEST(LoginCheck, RefusesEmptyOverlongAndUnsafeNamesAndPasswords) {
    using V = CLobbyLoginView;
    struct Case {
        const char* login;
        const char* password;
        const char* refusal;  // null: accepted
    };
    // The first two rows fix the order of the checks: with both texts empty the name is reported,
    // not the password. 16 and 17 letters stand on either side of the length limit. The non-ASCII
    // name is written as two literals because a "b" straight after \xb6 would be read as another
    // hex digit.
    const Case cases[] = {
        {"", "", V::kEmptyLogin},
        {"", "pw", V::kEmptyLogin},
        {"bob", "", V::kEmptyPassword},
        {"bob", "pw", nullptr},
        {"Bob_the-2nd", "A-b_9", nullptr},
        {"abcdefghijklmnop", "abcdefghijklmnop", nullptr},  // 16 each
        {"abcdefghijklmnopq", "pw", V::kBadLogin},
        {"bob", "abcdefghijklmnopq", V::kBadPassword},
        {"bo b", "pw", V::kBadLogin},
        {"bob:", "pw", V::kBadLogin},
        {"..", "pw", V::kBadLogin},
        {"a/b", "pw", V::kBadLogin},
        {"a\\b", "pw", V::kBadLogin},
        {"bob\t", "pw", V::kBadLogin},
        {"bob\r\n", "pw", V::kBadLogin},
        {"bob\x01", "pw", V::kBadLogin},
        {"b\xc3\xb6" "b", "pw", V::kBadLogin},  // non-ASCII
        {"bob'", "pw", V::kBadLogin},
        {"bob", "p w", V::kBadPassword},
        {"bob", "p\"w", V::kBadPassword},
        {"bob", "p@w", V::kBadPassword},
    };
    for (const Case& c : cases) {
        const std::string got = V::CheckLogin(c.login, c.password);
        // CheckLogin answers an accepted pair with an empty string. The null in the table is
        // turned into "" first, since comparing a std::string with a null pointer is undefined.
        EXPECT_EQ(got, c.refusal ? c.refusal : "") << '"' << c.login << "\" / \"" << c.password << '"';
    }
    for (char ch : std::string("'\"` \t\\~!@#$%^&*()|=+{}[];:.>,<?/")) EXPECT_TRUE(V::IsRefusedCharacter(ch)) << ch;
    for (char ch : std::string("aZ09_-")) EXPECT_FALSE(V::IsRefusedCharacter(ch)) << ch;
}

class LoginScreenTest : public ShellTest {
protected:
    std::unique_ptr<CVelmoraApp> app;

    // The log level is set for the running process and in the profile before the application is
    // created. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        ShellTest::SetUp();
        QM_Misc::SetLogLevel(8);
        QM_Misc::WriteProfileInt("", "LogLevel", 8);
        app = std::make_unique<CVelmoraApp>();
        ASSERT_TRUE(app->InitInstance());
        Settle();
    }
    // The reverse of SetUp: the application goes first, while what the base fixture prepared is
    // still there.
    void TearDown() override {
        app.reset();
        ShellTest::TearDown();
    }

    // Gives null when the slot is empty, another screen is current or the window has another type,
    // so callers assert on the result before using it. They call it again after leaving the screen
    // rather than keep the old pointer.
    CLobbyLoginView* ToLogin() {
        app->SwitchToView(kLoginScreen, true);
        Settle();
        CSwitchableView* v = app->GetSlot(kLoginScreen);
        return v && app->GetCurrentIndex() == kLoginScreen ? dynamic_cast<CLobbyLoginView*>(v->GetWnd()) : nullptr;
    }
    static plat::Edit* EditOf(CLobbyLoginView& view, int id) { return view.item<plat::Edit>(id); }
    // ASSERT_NE returns from this helper only. When the button is missing the calling test goes
    // on, with the failure already recorded.
    static void Click(plat::Window& view, int id) {
        plat::Window* button = view.child(id);
        ASSERT_NE(button, nullptr) << id;
        plat::headless::click(*button, {20, 20});
        Settle();
    }
};

TEST_F(LoginScreenTest, TypingAndContinueHandTheTextsToTheDocument) {
    CLobbyLoginView* view = ToLogin();
    ASSERT_NE(view, nullptr);
    plat::Edit* login = EditOf(*view, CLobbyLoginView::IDC_LOGIN);
    plat::Edit* password = EditOf(*view, CLobbyLoginView::IDC_PASSWORD);
    plat::Edit* billboard = EditOf(*view, CLobbyLoginView::IDC_BILLBOARD);
    ASSERT_TRUE(login && password && billboard);

    // The name is empty, so the keyboard starts in the login edit; refused characters vanish.
    plat::headless::typeText("bo b:by.\\/");
    EXPECT_EQ(login->text(), "bobby");
    plat::headless::typeText("_the-first-of-many");  // stops at 16
    // "bobby" fills 5 of the 16 places, so only the first 11 characters of the new text,
    // "_the-first-", still fit.
    EXPECT_EQ(login->text(), "bobby_the-first-");

    // typeText names no target and types into whatever has the focus, so each edit is focused
    // before its text.
    view->focusItem(*password);
    plat::headless::typeText("s3 cr@et");
    EXPECT_EQ(password->text(), "s3cret");

    view->focusItem(*billboard);
    plat::headless::typeText(std::string(100, 'x'));
    EXPECT_EQ(billboard->text(), std::string(80, 'x'));

    Click(*view, CLobbyLoginView::IDC_CONTINUE);
    EXPECT_EQ(app->GetCurrentIndex(), kContentsScreen);
    const CVelmoraDoc* doc = app->GetDocument();
    EXPECT_EQ(doc->GetLoginName(), "bobby_the-first-");
    EXPECT_EQ(doc->GetPassword(), "s3cret");
    EXPECT_EQ(doc->GetBillboard(), std::string(80, 'x'));
    EXPECT_EQ(QM_Misc::GetProfileString("UserInput", "Login", ""), "bobby_the-first-");
    EXPECT_EQ(QM_Misc::GetProfileString("UserInput", "Billboard", ""), std::string(80, 'x'));
    // The default "none" comes back only if no password was stored; an empty default could not be
    // told from a stored empty password.
    EXPECT_EQ(QM_Misc::GetProfileString("UserInput", "Password", "none"), "none");
}

TEST_F(LoginScreenTest, ContinueStaysOnRefusedInputWithItsMessage) {
    struct Case {
        const char* savedLogin;
        const char* typedPassword;
        const char* message;
    };
    // A saved (or pasted) name is not filtered as it is typed, so CONTINUE checks it whole.
    const Case cases[] = {
        {"", "pw", CLobbyLoginView::kEmptyLogin},
        {"bob", "", CLobbyLoginView::kEmptyPassword},
        {"../../etc", "pw", CLobbyLoginView::kBadLogin},
        {"bob joe", "pw", CLobbyLoginView::kBadLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedLogin);
        // Written before ToLogin, because the screen fills its name edit from the profile when it
        // is entered.
        QM_Misc::WriteProfileString("UserInput", "Login", c.savedLogin);
        CLobbyLoginView* view = ToLogin();
        ASSERT_NE(view, nullptr);
        EditOf(*view, CLobbyLoginView::IDC_PASSWORD)->setText(c.typedPassword);
        // Clears the earlier records, so that the count of 1 below belongs to this case alone.
        plat::responder::reset();
        plat::headless::pressKey(plat::key::Return);
        Settle();
        EXPECT_EQ(CountRecords(c.message), 1);
        EXPECT_EQ(app->GetCurrentIndex(), kLoginScreen);
        // Each case is refused, so the document's name is still empty after every pass.
        EXPECT_EQ(app->GetDocument()->GetLoginName(), "");
        // Leaves the login screen so that the next pass enters it anew and picks up the next saved
        // name.
        app->SwitchToView(kSplashScreen, true);
        Settle();
    }
}

// What the screen takes as a password, typed one character at a time into its password box
// and checked as CONTINUE checks it, is what the rule the server's account commands keep
// takes (LoginRules::IsTypable, tests/server/accounts_test.cpp): every printable character,
// a few beyond ASCII, and the length limit.
TEST_F(LoginScreenTest, WhatThePasswordBoxTakesIsWhatTheAccountCommandsTake) {
    QM_Misc::WriteProfileString("UserInput", "Login", "bob");
    CLobbyLoginView* view = ToLogin();
    ASSERT_NE(view, nullptr);
    plat::Edit* password = EditOf(*view, CLobbyLoginView::IDC_PASSWORD);
    ASSERT_NE(password, nullptr);
    std::vector<std::string> typed;
    // Covers the 95 characters from the blank to "~", each placed between "pw" and "1" so that it
    // is never at an edge.
    for (char c = 0x20; c < 0x7F; ++c) typed.push_back(std::string("pw") + c + "1");
    for (const std::string& other : {std::string("caf\xc3\xa9"), std::string("5\xe2\x82\xac"), std::string(16, 'x'),
                                    std::string("Eric.pw2"), std::string("Eric-pw_2")})
        typed.push_back(other);
    int taken = 0;
    for (const std::string& text : typed) {
        SCOPED_TRACE(text);
        password->setText({});
        view->focusItem(*password);
        plat::headless::typeText(text);
        // The text must survive the filter whole and then pass the check: typed "pw 1" leaves
        // "pw1", which differs, so it counts as refused. "bob" is a valid name, so the check
        // depends on the password alone.
        const bool screenTakes = password->text() == text && CLobbyLoginView::CheckLogin("bob", text).empty();
        EXPECT_EQ(screenTakes, LoginRules::IsTypable(text));
        taken += screenTakes;
    }
    // Without this total of 66 the loop would also pass if both sides refused everything.
    EXPECT_EQ(taken, 26 + 26 + 10 + 2 + 2) << "letters, digits, - and _, 16 x and Eric-pw_2";
    // Past 16 characters the box takes no more, and the rule takes no longer password.
    password->setText({});
    view->focusItem(*password);
    plat::headless::typeText(std::string(17, 'y'));
    EXPECT_EQ(password->text(), std::string(16, 'y'));
    EXPECT_FALSE(LoginRules::IsTypable(std::string(17, 'y')));
}

TEST_F(LoginScreenTest, TheSavedNameComesFirstThenTheDocumentsAndBackGoesToTheSplash) {
    QM_Misc::WriteProfileString("UserInput", "Login", "saved");
    QM_Misc::WriteProfileString("UserInput", "Billboard", std::string(200, 'b'));
    CLobbyLoginView* view = ToLogin();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(EditOf(*view, CLobbyLoginView::IDC_LOGIN)->text(), "saved");
    // A saved billboard is kept up to the stored length, longer than what can be typed.
    EXPECT_EQ(EditOf(*view, CLobbyLoginView::IDC_BILLBOARD)->text(), std::string(150, 'b'));
    // With a name filled in, the keyboard waits in the password edit.
    plat::headless::typeText("pw");
    EXPECT_EQ(EditOf(*view, CLobbyLoginView::IDC_PASSWORD)->text(), "pw");

    plat::headless::pressKey(plat::key::Escape);
    Settle();
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);

    // Once the document has a login, the second visit offers its name and billboard instead of the
    // saved ones shown before. Its password "pw" is not offered.
    app->GetDocument()->SetLogin("docname", "pw", "doc board");
    view = ToLogin();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(EditOf(*view, CLobbyLoginView::IDC_LOGIN)->text(), "docname");
    EXPECT_EQ(EditOf(*view, CLobbyLoginView::IDC_BILLBOARD)->text(), "doc board");
    EXPECT_EQ(EditOf(*view, CLobbyLoginView::IDC_PASSWORD)->text(), "");
}

// Goes through the splash screen's own button, where ToLogin switches views directly.
TEST_F(LoginScreenTest, TheSplashLoginButtonReachesTheLoginScreen) {
    CSwitchableView* splash = app->GetSlot(kSplashScreen);
    ASSERT_NE(splash, nullptr);
    Click(*splash->GetWnd(), 1045);
    EXPECT_EQ(app->GetCurrentIndex(), kLoginScreen);
    EXPECT_NE(dynamic_cast<CLobbyLoginView*>(app->GetSlot(kLoginScreen)->GetWnd()), nullptr);
}

TEST_F(LoginScreenTest, Snapshot) {
    QM_Misc::WriteProfileString("UserInput", "Login", "bob");
    QM_Misc::WriteProfileString("UserInput", "Billboard", "Up for a quick game");
    CLobbyLoginView* view = ToLogin();
    ASSERT_NE(view, nullptr);
    // The saved name "bob" is filled in, so this text lands in the password edit without a focus
    // call.
    plat::headless::typeText("secret");
    const plat::Surface shot = plat::headless::snapshot(*app->GetMainFrame());
    std::string error;
    // The picture is only written out, not compared with a reference; missing pictures are found
    // through the log below.
    EXPECT_TRUE(plat::savePng(shot, (kStartDir / "login_screen.png").string(), &error)) << error;
    // The screen's pictures and the buttons' pictures were all found.
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("no picture for button"), std::string::npos) << log;
    EXPECT_EQ(log.find("LoadPanelSprite"), std::string::npos) << log;
}

}  // namespace
