// The splash and contents screens: what each button does, the deck editor's start with
// the password on the inherited pipe, the play command's switching and refusals, and
// snapshots of both screens.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/dib.h"
#include "common/directories.h"
#include "common/resources.h"
#include "common/log.h"
#include "common/registry.h"
#include "game/shell/contents_view.h"
#include "game/shell/main_frame.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/input.h"
#include "platform/core/keys.h"
#include "platform/core/window.h"
#include "platform/gfx/png.h"
#include "platform/sys/settings.h"
#include "platform/ui/button.h"
#include "shell_test_util.h"

namespace {

using namespace shelltest;

// Unusual enough that finding it in the log can only mean that the password was written there.
constexpr const char* kPassword = "s3cret-Pass";
// Snapshots go where the test was started; start-up moves the current directory.
const fs::path kStartDir = fs::current_path();

// A file that cannot be opened gives an empty string, because the stream then has nothing to read.
// Callers therefore see a missing file as a failed comparison and not as an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits a few seconds at most for a file a started program writes.
std::string WaitForFile(const fs::path& path) {
    // At most 300 waits of 10 ms, so 3 seconds. The file exists from the moment its writer opens
    // it, so the further 50 ms leave time for the contents to follow.
    for (int i = 0; i < 300 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ReadFile(path);
}

class FirstScreensTest : public ShellTest {
protected:
    EventLog events;
    bool haveLogin = true;
    bool haveLobby = true;
    bool lobbyAnswer = true;
    int lobbyCalls = 0;
    // Runs inside the connector, while the play command that called it has not yet returned.
    std::function<void()> duringConnect;
    std::unique_ptr<CVelmoraApp> app;
    fs::path tools;
    std::unique_ptr<ScopedEnv> browserEnv;

    void SetUp() override {
        ShellTest::SetUp();
        QM_Misc::SetLogLevel(8);
        QM_Misc::WriteProfileInt("", "LogLevel", 8);
        tools = home / "tools";
        app = std::make_unique<CVelmoraApp>();
        // A null result plays the part of a screen that cannot be made.
        app->SetScreenFactory(kLoginScreen, [this]() -> CSwitchableView* {
            return haveLogin ? &(new TestScreen("login", &events, nullptr))->GetSwitchableView() : nullptr;
        });
        app->SetScreenFactory(kLobbyScreen, [this]() -> CSwitchableView* {
            return haveLobby ? &(new TestScreen("lobby", &events, nullptr))->GetSwitchableView() : nullptr;
        });
        ASSERT_TRUE(app->InitInstance());
        // Set after InitInstance because it goes into the application's document.
        app->GetDocument()->SetLobbyConnector([this] {
            ++lobbyCalls;
            if (duringConnect) duringConnect();
            return lobbyAnswer;
        });
        UseBrowser(true);
        Settle();
        // The events of the start-up are dropped, so that a test sees only its own.
        events.clear();
    }
    void TearDown() override {
        // These three hooks are static and outlive the application. The tests put in lambdas that
        // refer to their local variables, so the hooks must be emptied before another test runs.
        CSplashView::SetScenarioLoader({});
        CContentsView::SetDeckEditorPopup({});
        CContentsView::SetDeckEditorProgram({});
        // The application goes first, while the environment and the base fixture it was started
        // with are still in place.
        app.reset();
        browserEnv.reset();
        ShellTest::TearDown();
    }

    // A browser that writes the address it is given, or one that cannot be started.
    void UseBrowser(bool works) {
        const fs::path browser = tools / "browser";
        // The script appends the address to a file, so a test that looks for a new address has to
        // remove the old file first.
        if (works) WriteScript(browser, "printf '%s\\n' \"$1\" >> \"" + (tools / "opened").string() + "\"\n");
        browserEnv.reset();  // the earlier value comes back first
        browserEnv = std::make_unique<ScopedEnv>("ORVALIS_BROWSER",
                                                 works ? browser.c_str() : (tools / "no-browser").c_str());
    }

    CSplashView* Splash() { return dynamic_cast<CSplashView*>(app->GetSlot(kSplashScreen)->GetWnd()); }
    CContentsView* Contents() {
        // The contents slot can be empty, and the caller then gets null. Splash has no such check
        // and needs its slot to exist.
        CSwitchableView* v = app->GetSlot(kContentsScreen);
        return v ? dynamic_cast<CContentsView*>(v->GetWnd()) : nullptr;
    }
    CContentsView* ToContents() {
        // The name matters to the callers: the web pages carry it as login=bob, and the deck
        // editor gets the document's login name as its argument.
        app->GetDocument()->SetLogin("bob", kPassword, "");
        app->SwitchToView(kContentsScreen, true);
        Settle();
        events.clear();
        return Contents();
    }
    // The assertion leaves only this helper and not the test that called it, so the steps after a
    // missing button still run.
    static void Click(plat::Window& view, int id) {
        plat::Window* button = view.child(id);
        ASSERT_NE(button, nullptr) << id;
        plat::headless::click(*button, {20, 20});
    }
};

TEST_F(FirstScreensTest, SplashButtons) {
    struct Case {
        const char* what;
        int button;  // 0: the Return key
        bool login, browser;
        int screen;
        const char* box;     // a box whose text holds this, or none
        const char* opened;  // the page the browser was given, or none
    };
    // The cases cover the ways off the splash screen and the two failures. A login screen that
    // cannot be made, or a browser that will not start, leaves the splash screen up with one
    // message.
    const Case cases[] = {
        {"login", CSplashView::IDC_LOGIN, true, true, kLoginScreen, nullptr, nullptr},
        {"Return", 0, true, true, kLoginScreen, nullptr, nullptr},
        // The login screen is not in the program yet: the switch fails and says so.
        {"no login screen", CSplashView::IDC_LOGIN, false, true, kSplashScreen, "Couldn't create view!", nullptr},
        {"new account", CSplashView::IDC_NEWACCT, true, true, kSplashScreen, nullptr, "urls?CreateAccount"},
        {"no browser", CSplashView::IDC_NEWACCT, true, false, kSplashScreen,
         "Unable to launch browser. Create a new account by going to the Orvalis website at http://", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->SwitchToView(kSplashScreen, true);
        Settle();
        // Messages and the opened page of the row before are cleared; otherwise they would count
        // for this one.
        plat::responder::reset();
        fs::remove(tools / "opened");
        haveLogin = c.login;
        UseBrowser(c.browser);
        if (c.button)
            Click(*Splash(), c.button);
        else
            plat::headless::pressKey(plat::key::Return);
        Settle();
        EXPECT_EQ(app->GetCurrentIndex(), c.screen);
        // Exactly one message or none at all. The text is checked separately below, so an extra
        // box with other words fails here.
        EXPECT_EQ(plat::responder::records().size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(CountRecords(c.box), 1);
        }
        if (c.opened)
            EXPECT_NE(WaitForFile(tools / "opened").find(c.opened), std::string::npos);
        else
            EXPECT_FALSE(fs::exists(tools / "opened"));
        // The background picture is held only while the splash screen is the current one, and is
        // given up on leaving it.
        EXPECT_EQ(Splash()->HasBackSprite(), c.screen == kSplashScreen);
    }
    // Escape on the splash screen does nothing.
    app->SwitchToView(kSplashScreen, true);
    plat::headless::pressKey(plat::key::Escape);
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);
}

TEST_F(FirstScreensTest, TheAccountMessageNamesTheInstallationsAccountSite) {
    plat::settings(plat::Hive::Machine)
        .setString(QM_Misc::GetMachineKeyPath("Orvalis"), "AccountSite", "https://accounts.example/");
    // The account site appears only in the message for a browser that fails, so the failure is
    // needed to see it.
    UseBrowser(false);
    Splash()->OnCreateAccount();
    EXPECT_EQ(CountRecords("Orvalis website at https://accounts.example/"), 1);
}

TEST_F(FirstScreensTest, TheTrainerCommandWaitsForTheDuel) {
    auto* trainer = Splash()->child(CSplashView::IDC_TRAINER);
    ASSERT_NE(trainer, nullptr);
    // The button is hidden, so the command is sent as a message instead of by a click.
    EXPECT_FALSE(trainer->isShownFlag());
    // No duel window in the program yet: the command is logged and nothing else changes.
    plat::sendMessage(Splash(), plat::msg::Command, plat::packCommand(CSplashView::IDC_TRAINER, plat::bn::Clicked),
                      static_cast<plat::LParam>(trainer->handle()));
    Settle();
    // No factory for the duel screen is registered yet, so the switch cannot succeed and the
    // splash screen has to stay.
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);
    EXPECT_NE(ReadLog().find("The training game could not open the duel window"), std::string::npos);

    // With the duel window and its scenario loader, the training scenario is loaded there.
    std::vector<std::string> loaded;
    // Stores the scenario together with the screen that is current at the moment of loading. The
    // expected "scenario3.map@4" thus also pins the order: the switch to the duel screen comes
    // before the load.
    CSplashView::SetScenarioLoader([&](const std::string& s) {
        loaded.push_back(s + "@" + std::to_string(app->GetCurrentIndex()));
    });
    // Registered after the failed attempt, which also shows that the failure does not bar a later
    // one.
    app->SetScreenFactory(kDuelScreen, [this] { return &(new TestDialogScreen(&events, false))->GetSwitchableView(); });
    Splash()->OnSolitaire();
    EXPECT_EQ(app->GetCurrentIndex(), kDuelScreen);
    EXPECT_EQ(app->GetDocument()->GetGameMode(), CVelmoraDoc::kTrainingGame);
    EXPECT_EQ(loaded, (std::vector<std::string>{"scenario3.map@4"}));
}

TEST_F(FirstScreensTest, ContentsWebPages) {
    struct Case {
        int button;
        const char* page;
    };
    const Case cases[] = {
        {CContentsView::IDC_BUYCARDS, "BuyCards"},
        {CContentsView::IDC_EDITACCT, "EditAccount"},
        {CContentsView::IDC_TOPTEN, "TopTen"},
        {CContentsView::IDC_CONTENTSHELP, "HelpContents"},
    };
    // Fetched once for all rounds. That holds because opening a page, or failing to, leaves the
    // contents screen current.
    CContentsView* view = ToContents();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Each button is tried with a browser that works and with one that does not: the first
        // must open the page silently, the second must show the message.
        for (bool works : {true, false}) {
            plat::responder::reset();
            fs::remove(tools / "opened");
            UseBrowser(works);
            Click(*view, c.button);
            Settle();
            EXPECT_EQ(app->GetCurrentIndex(), kContentsScreen);
            if (works) {
                // The address names both the page and the logged-in player, for example TopTen
                // followed by &login=bob.
                EXPECT_NE(WaitForFile(tools / "opened").find(std::string("/config/Orvalis/urls?") + c.page + "&login=bob"),
                          std::string::npos);
                EXPECT_TRUE(plat::responder::records().empty());
            } else {
                EXPECT_EQ(CountRecords("Unable to launch your web browser. Please check your browser's configuration."),
                          1);
            }
        }
    }
}

TEST_F(FirstScreensTest, ContentsButtonsArePlacedWithTheirPictures) {
    CContentsView* view = ToContents();
    ASSERT_NE(view, nullptr);
    // All seven start at x 612. The first and last are 162 wide and end at 774; the five between
    // them are 188 wide and reach the screen's edge at 800.
    const struct {
        int id;
        plat::Rect rect;
    } places[] = {
        {CContentsView::IDC_BUILDDECK, plat::Rect::fromXywh(612, 35, 162, 52)},
        {CContentsView::IDC_DUEL, plat::Rect::fromXywh(612, 115, 188, 52)},
        {CContentsView::IDC_BUYCARDS, plat::Rect::fromXywh(612, 194, 188, 52)},
        {CContentsView::IDC_EDITACCT, plat::Rect::fromXywh(612, 274, 188, 52)},
        {CContentsView::IDC_TOPTEN, plat::Rect::fromXywh(612, 353, 188, 52)},
        {CContentsView::IDC_CONTENTSHELP, plat::Rect::fromXywh(612, 433, 188, 52)},
        {CContentsView::IDC_CONTENTSEXIT, plat::Rect::fromXywh(612, 512, 162, 52)},
    };
    for (const auto& p : places) {
        plat::Window* button = view->child(p.id);
        ASSERT_NE(button, nullptr) << p.id;
        EXPECT_EQ(button->rect(), p.rect) << p.id;
    }
    // A picture that is not found is noticed only through the log, so the log has to be searched
    // for it.
    EXPECT_EQ(ReadLog().find("no picture for button"), std::string::npos);
    EXPECT_TRUE(view->HasPanelSprite());
    EXPECT_EQ(view->GetPanelPath(), "bin\\bitmaps\\intrface\\intro\\ContentsPanel.bmp");
}

// The deck editor gets the player's name as its only argument and the password on the
// inherited pipe; the password is on no command line and in no log line. It works from the
// installation, so a relative ORVALIS_HOME reaches it as the folder this program uses.
TEST_F(FirstScreensTest, TheDeckEditorStartsWithThePasswordOnThePipe) {
    const fs::path out = tools / "out";
    const fs::path program = tools / "cardwright";
    // The order in the script matters. The arguments go to a temporary file that is renamed last,
    // so once "args" exists the other two files are complete. The cat reads to the end of the
    // pipe, so if the writing end stayed open the script would hang and "args" would never appear.
    WriteScript(program, "mkdir -p '" + out.string() + "'\n"
                         "cat <&\"$ORVALIS_SECRET_FD\" > '" + out.string() + "/secret'\n"
                         "printf '%s' \"$ORVALIS_HOME\" > '" + out.string() + "/home'\n"
                         "printf '%s\\n' \"$#\" \"$@\" > '" + out.string() + "/args.tmp'\n"
                         "mv '" + out.string() + "/args.tmp' '" + out.string() + "/args'\n");
    CContentsView::SetDeckEditorProgram(program.string());

    struct Case {
        const char* name;
        const char* args;  // the argument count, then each argument, a line each
    };
    const Case cases[] = {
        {"bob", "1\nbob\n"},
        {"two words", "1\ntwo words\n"},  // one argument, no shell
    };
    CContentsView* view = ToContents();
    ASSERT_NE(view, nullptr);
    // If start-up had not moved the current directory, the relative home below would be right by
    // chance and would prove nothing.
    ASSERT_NE(fs::current_path(), kStartDir);
    // Relative to where the test was started. Passed on unchanged, it would mean another folder to
    // a program that runs from the installation.
    ScopedEnv relativeHome("ORVALIS_HOME", fs::relative(home, kStartDir).c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed for each name; otherwise the wait would find the "args" of the round before and
        // return at once. The script makes the folder again.
        fs::remove_all(out);
        app->GetDocument()->SetLogin(c.name, kPassword, "");
        Click(*view, CContentsView::IDC_BUILDDECK);
        Settle();
        EXPECT_EQ(WaitForFile(out / "args"), c.args);
        EXPECT_EQ(ReadFile(out / "secret"), kPassword);
        // The editor sees the full path, although this program was given a relative one.
        EXPECT_EQ(ReadFile(out / "home"), home.string());
        EXPECT_EQ(app->GetCurrentIndex(), kContentsScreen);
        EXPECT_TRUE(plat::responder::records().empty());
    }
    // Finding this line shows that the start was logged, which gives the missing password in the
    // next check its weight.
    EXPECT_NE(ReadLog().find("Launching the deck editor for bob"), std::string::npos);
    EXPECT_EQ(ReadLog().find(kPassword), std::string::npos);
}

TEST_F(FirstScreensTest, AMissingDeckEditorShowsThePopupThenTheReinstallMessage) {
    CContentsView::SetDeckEditorProgram((tools / "no-such-cardwright").string());
    EventLog popupLog;
    // The test owns the window object and the program gets only its handle, so the object can
    // still be asked about its window after the program has closed it.
    std::unique_ptr<plat::Window> popup;
    bool closeByClick = false;
    CContentsView::SetDeckEditorPopup([&]() -> plat::WindowHandle {
        popup = std::make_unique<plat::Window>();
        plat::CreateParams params;
        params.kind = plat::WindowKind::Popup;
        params.rect = plat::Rect::fromXywh(0, 0, 100, 60);
        params.visible = true;
        popup->create(params);
        popupLog.push_back("shown");
        // A click closes the popup while the start pumps messages.
        if (closeByClick) plat::postMessage(popup.get(), plat::msg::Close);
        return popup->handle();
    });
    CContentsView* view = ToContents();
    ASSERT_NE(view, nullptr);
    // Left open, the popup has to be closed by the program. Closed by the click, its window may
    // already be gone when the program comes to it, and that must do no harm.
    for (bool click : {false, true}) {
        SCOPED_TRACE(click ? "closed by a click" : "left open");
        plat::responder::reset();
        closeByClick = click;
        Click(*view, CContentsView::IDC_BUILDDECK);
        Settle();
        ASSERT_NE(popup, nullptr);
        // The window is gone while the object is still held here, so it was really closed and not
        // merely forgotten.
        EXPECT_FALSE(popup->exists());
        EXPECT_EQ(CountRecords("Couldn't launch Cardwright. Possibly a file is corrupt or missing. Please reinstall Orvalis"),
                  1);
        EXPECT_EQ(app->GetCurrentIndex(), kContentsScreen);
        popup.reset();
    }
    // One popup for each of the two attempts.
    EXPECT_EQ(popupLog.size(), 2u);
}

TEST_F(FirstScreensTest, PlaySwitching) {
    struct Case {
        const char* what;
        bool lobby, answer, login;
        int screen;
        int boxes;
    };
    // Play goes to the lobby when the connection is made and to the login screen when it is
    // refused, without a message. Each screen that cannot be made adds one: a missing lobby falls
    // back to the login screen with 1, and with no login screen either the contents screen stays
    // with 2.
    const Case cases[] = {
        {"connected", true, true, true, kLobbyScreen, 0},
        {"refused", true, false, true, kLoginScreen, 0},
        // The lobby screen is not in the program yet: back to the login screen.
        {"no lobby screen", false, true, true, kLoginScreen, 1},
        // Neither is there: the contents screen stays, and both failures are told.
        {"no lobby nor login", false, true, false, kContentsScreen, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        haveLobby = c.lobby;
        haveLogin = c.login;
        lobbyAnswer = c.answer;
        lobbyCalls = 0;
        CContentsView* view = ToContents();
        ASSERT_NE(view, nullptr);
        // Cleared after the way to the contents screen, so only the messages of the play command
        // are counted.
        plat::responder::reset();
        plat::headless::pressKey(plat::key::Return);
        Settle();
        EXPECT_EQ(app->GetCurrentIndex(), c.screen);
        // With no lobby screen the connector is not called at all: the screen is made first, and
        // the connection is tried only once it is there.
        EXPECT_EQ(lobbyCalls, c.lobby ? 1 : 0);
        EXPECT_EQ(plat::responder::records().size(), static_cast<std::size_t>(c.boxes));
        // The busy mark is static and shared by all contents screens. If a failed attempt left it
        // set, later plays would be refused.
        EXPECT_FALSE(CContentsView::IsBusy());
        // The view is asked only when its screen is still current; after a switch the pointer must
        // not be relied on.
        if (c.screen == kContentsScreen) {
            EXPECT_TRUE(view->isEnabled());
        }
        if (!c.lobby) {
            EXPECT_NE(ReadLog().find("Couldn't create view!"), std::string::npos);
        }
        // The lobby may be the current screen, so the program moves to the splash screen before
        // the lobby is destroyed. The next row then has to ask the factory again.
        app->SwitchToView(kSplashScreen, true);
        app->DestroyView(kLobbyScreen);  // a refused connection leaves it made
        Settle();
    }
}

// While the lobby connection pumps messages, a second Return or click starts nothing and
// a close of the main window is refused (the screen is still on the stack).
TEST_F(FirstScreensTest, PlayRefusesASecondPlayAndAClose) {
    CContentsView* view = ToContents();
    ASSERT_NE(view, nullptr);
    bool enabledMeanwhile = true;
    // This runs in the middle of the outer OnPlay. It tries a second play by key and by direct
    // call, asks the main window to close, and then lets Settle deliver all of it before the outer
    // call goes on.
    duringConnect = [&] {
        enabledMeanwhile = view->isEnabled();
        EXPECT_TRUE(CContentsView::IsBusy());
        plat::headless::pressKey(plat::key::Return);
        view->OnPlay();
        plat::input::closeRequest();
        Settle();
    };
    view->OnPlay();
    // Neither of the inner attempts reached the connector.
    EXPECT_EQ(lobbyCalls, 1);
    // It starts as true, so false also proves that the connector's callback ran.
    EXPECT_FALSE(enabledMeanwhile);
    // The close request was refused and not put off: the frame is still there after the outer call
    // has ended.
    EXPECT_NE(app->GetMainFrame(), nullptr);
    EXPECT_EQ(app->GetCurrentIndex(), kLobbyScreen);
    EXPECT_FALSE(CContentsView::IsBusy());
}

TEST_F(FirstScreensTest, TheContentsExitButtonClosesTheProgram) {
    CContentsView* view = ToContents();
    ASSERT_NE(view, nullptr);
    Click(*view, CContentsView::IDC_CONTENTSEXIT);
    // There is no Settle in between, so the frame is gone by the time the click returns. The view
    // goes with the program and is not touched again.
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(plat::quitPending());
}

// Snapshots of both screens, written beside the test for a look.
TEST_F(FirstScreensTest, Snapshots) {
    std::string error;
    // Taken before ToContents, while the splash screen is still the current one.
    const plat::Surface splash = plat::headless::snapshot(*app->GetMainFrame());
    EXPECT_TRUE(plat::savePng(splash, (kStartDir / "splash_screen.png").string(), &error)) << error;
    CContentsView* view = ToContents();
    ASSERT_NE(view, nullptr);
    const plat::Surface contents = plat::headless::snapshot(*app->GetMainFrame());
    EXPECT_TRUE(plat::savePng(contents, (kStartDir / "contents_screen.png").string(), &error)) << error;
    // The two screens share the intro picture and differ in their panels.
    ASSERT_EQ(splash.size(), contents.size());
    // This point lies well to the left of the panel, which begins at x 577.
    EXPECT_EQ(splash.at(100, 100), contents.at(100, 100));
    int differing = 0;
    // The panel's area is 223 by 600, or 133800 pixels. Asking for more than 1000 differences
    // keeps a few stray pixels from passing for another panel.
    for (int y = 0; y < 600; ++y)
        for (int x = 577; x < 800; ++x) differing += splash.at(x, y) != contents.at(x, y);
    EXPECT_GT(differing, 1000);

    // The wide buttons' faces stay inside the panel's frame, which shows beside them.
    CDIB panel;
    // The panel picture is loaded on its own, through the same resource text, to have the pixels
    // without any button on top.
    ASSERT_TRUE(panel.Load(LoadResourceString(CContentsView::IDS_PANEL)));
    const plat::Surface panelPixels = panel.ToSurface();
    int covered = 0;
    // Looks at the strip right of the duel button's face: 52 rows of 26 columns, x 774 to 799. The
    // button's rectangle covers it, but the face is only 162 wide. The panel starts at 577 on the
    // screen, so column 774 is column 197 of the picture.
    for (int y = 115; y < 115 + 52; ++y)
        for (int x = 612 + 162; x < 800; ++x) covered += contents.at(x, y) != panelPixels.at(x - 577, y);
    EXPECT_EQ(covered, 0);
}

}  // namespace
