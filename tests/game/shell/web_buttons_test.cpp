// The Help and web buttons of the login, contents and lobby screens when no browser can be
// started: each shows a box on top, above the browser's connection popup, that names the
// whole address to open by hand (the player's name percent-encoded where the address
// carries it). The same when the browser program starts and ends with a failure at once
// (xdg-open that finds no browser), and no box when it ends well.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "common/config_download.h"
#include "common/connections_dlg.h"
#include "common/web_pages.h"
#include "game/shell/contents_view.h"
#include "game/shell/lobby_login_view.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/window.h"
#include "platform/ui/dialog.h"
#include "shell_test_util.h"

namespace {

using namespace shelltest;

// The address stands alone on the box's last line, whole: a file address of the absolute path
// `address`, or `address` itself.
void ExpectAddressOnLastLine(const std::string& text, const std::string& address) {
    const std::string last = text.substr(text.rfind('\n') + 1);
    if (address.front() == '/') {
        EXPECT_EQ(last.rfind("file:///", 0), 0u) << text;
        EXPECT_EQ(last.size() - last.rfind(address), address.size()) << text;
    } else {
        EXPECT_EQ(last, address) << text;
    }
}

class WebButtonsTest : public ShellTest {
protected:
    std::unique_ptr<CVelmoraApp> app;
    std::unique_ptr<ScopedEnv> browserEnv;

    void SetUp() override {
        ShellTest::SetUp();
        browserEnv = std::make_unique<ScopedEnv>("ORVALIS_BROWSER", (home / "no-such-browser").c_str());
        CLobbyScreen::InstallConnectionPopups();
        app = std::make_unique<CVelmoraApp>();
        ASSERT_TRUE(app->InitInstance());
        Settle();
    }
    void TearDown() override {
        app.reset();
        QM_Misc::SetBrowserPopup({});
        CContentsView::SetDeckEditorPopup({});
        browserEnv.reset();
        ShellTest::TearDown();
    }

    // A browser program that ends with `status` after `seconds`: it writes its process id and
    // complains as xdg-open does when it finds no browser (into a file, not the test's output).
    void UseOpener(int status, int seconds = 0) {
        const fs::path opener = home / "opener";
        WriteScript(opener, "echo $$ > '" + (home / "opener-pid").string() + "'\n" +
                                (seconds ? "sleep " + std::to_string(seconds) + "\n" : std::string()) +
                                "echo \"xdg-open: no method available for opening '$1'\" >> '" +
                                (home / "opener-err").string() + "'\n" + "exit " + std::to_string(status) + "\n");
        fs::remove(home / "opener-pid");
        browserEnv.reset();  // the earlier value comes back first
        browserEnv = std::make_unique<ScopedEnv>("ORVALIS_BROWSER", opener.c_str());
    }

    // Pumps the loop until `done`, for at most 30 s of real time: the browser program is a
    // real process, whatever the loop's clock does.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The browser program's process id once it has started; 0 if it never does.
    int OpenerPid() {
        int pid = 0;
        PumpUntil([&] { return (std::ifstream(home / "opener-pid") >> pid) && pid > 0; });
        return pid;
    }
};

TEST_F(WebButtonsTest, WithoutABrowserEachButtonNamesTheAddressInABoxOnTop) {
    app->GetDocument()->SetLogin("bo b&c", "pw", "");
    const std::string www = "http://" + QM_Misc::FormatHostPort(QM_Misc::GetWwwServer(0)) + "/config/Orvalis/urls?";
    struct Case {
        int screen;
        int button;
        std::string address;  // the whole address, or the end of a file address
    };
    const Case cases[] = {
        {kLoginScreen, CLobbyLoginView::IDC_LOGINHELP, "/Help/HelpLogin.htm"},
        {kContentsScreen, CContentsView::IDC_BUYCARDS, www + "BuyCards&login=bo%20b%26c"},
        {kContentsScreen, CContentsView::IDC_EDITACCT, www + "EditAccount&login=bo%20b%26c"},
        {kContentsScreen, CContentsView::IDC_TOPTEN, www + "TopTen&login=bo%20b%26c"},
        {kContentsScreen, CContentsView::IDC_CONTENTSHELP, www + "HelpContents&login=bo%20b%26c"},
        {kLobbyScreen, CLobbyScreen::IDC_LOBBYHELP, "/Help/HelpVelmora.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        plat::responder::reset();
        // The lobby screen as its own tests make it: without a lobby to enter.
        plat::Window* view = nullptr;
        if (c.screen == kLobbyScreen) {
            view = app->GetScreen<CLobbyScreen>(kLobbyScreen, true);
        } else {
            app->SwitchToView(c.screen, true);
            ASSERT_EQ(app->GetCurrentIndex(), c.screen);
            view = app->GetSlot(c.screen)->GetWnd();
        }
        ASSERT_NE(view, nullptr);
        Settle();
        plat::Window* button = view->child(c.button);
        ASSERT_NE(button, nullptr);
        std::string text;
        bool onTop = false;
        plat::responder::actText("Unable to launch your web browser.", [&](plat::Dialog& box) {
            plat::Window* top = nullptr;
            for (plat::Window* w : plat::topLevelWindows())
                if (w->isVisible()) top = w;
            onTop = top == &box;
        });
        // The lobby screen is not shown without a lobby: its button is pressed by its command.
        if (c.screen == kLobbyScreen)
            view->send(plat::msg::Command, plat::packCommand(c.button, plat::bn::Clicked), 0);
        else
            plat::headless::click(*button, {10, 10});
        Settle();
        EXPECT_EQ(CountRecords("Unable to launch your web browser."), 1);
        for (const plat::responder::Record& r : plat::responder::records())
            if (r.messageBox) text = r.text;
        EXPECT_TRUE(onTop);
        ExpectAddressOnLastLine(text, c.address);
        if (c.screen != kLobbyScreen) {
            EXPECT_EQ(app->GetCurrentIndex(), c.screen);
        }
    }
}

// The browser program starts and ends with a failure a moment later, or many seconds later
// (xdg-open on a loaded machine): the box comes from the event loop, with the button's own
// text where it has one; one that ends well shows none once it has ended (its process is
// gone: the watch has reaped it).
TEST_F(WebButtonsTest, ABrowserProgramThatEndsWithAFailureNamesTheAddressInABoxOnTop) {
    app->GetDocument()->SetLogin("bo b&c", "pw", "");
    const std::string www = "http://" + QM_Misc::FormatHostPort(QM_Misc::GetWwwServer(0)) + "/config/Orvalis/urls?";
    const std::string standard = "Unable to launch your web browser.";
    struct Case {
        int screen;
        int button;
        int status;           // the browser program's exit status
        std::string text;     // the box's first words; empty: no box
        std::string address;  // the whole address, or the end of a file address
        int seconds = 0;      // before the browser program ends
    };
    const Case cases[] = {
        {kLoginScreen, CLobbyLoginView::IDC_LOGINHELP, 3, standard, "/Help/HelpLogin.htm"},
        {kContentsScreen, CContentsView::IDC_TOPTEN, 4, standard, www + "TopTen&login=bo%20b%26c"},
        {kSplashScreen, CSplashView::IDC_NEWACCT, 3, "Unable to launch browser. Create a new account by going",
         www + "CreateAccount&login=bo%20b%26c"},
        {kLoginScreen, CLobbyLoginView::IDC_LOGINHELP, 0, "", ""},
        {kContentsScreen, CContentsView::IDC_BUYCARDS, 0, "", ""},
        {kContentsScreen, CContentsView::IDC_CONTENTSHELP, 4, standard, www + "HelpContents&login=bo%20b%26c", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " " + std::to_string(c.status) + " " + std::to_string(c.seconds));
        plat::responder::reset();
        UseOpener(c.status, c.seconds);
        app->SwitchToView(c.screen, true);
        ASSERT_EQ(app->GetCurrentIndex(), c.screen);
        plat::Window* view = app->GetSlot(c.screen)->GetWnd();
        ASSERT_NE(view, nullptr);
        Settle();
        plat::Window* button = view->child(c.button);
        ASSERT_NE(button, nullptr);
        bool onTop = false;
        plat::responder::actText("Unable to launch", [&](plat::Dialog& box) {
            plat::Window* top = nullptr;
            for (plat::Window* w : plat::topLevelWindows())
                if (w->isVisible()) top = w;
            onTop = top == &box;
        });
        plat::headless::click(*button, {10, 10});
        Settle();
        const int pid = OpenerPid();
        ASSERT_GT(pid, 0) << "the browser program did not start";

        if (c.text.empty()) {
            EXPECT_TRUE(PumpUntil([pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; }))
                << "the browser program was never reaped";
            Settle();
            EXPECT_EQ(CountRecords("Unable to launch"), 0);
            continue;
        }
        EXPECT_TRUE(PumpUntil([] { return CountRecords("Unable to launch") > 0; }));
        EXPECT_EQ(CountRecords("Unable to launch"), 1);
        std::string text;
        for (const plat::responder::Record& r : plat::responder::records())
            if (r.messageBox) text = r.text;
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
        EXPECT_TRUE(onTop);
        ExpectAddressOnLastLine(text, c.address);
        EXPECT_NE(ReadLog().find("ended with status " + std::to_string(c.status)), std::string::npos);
        EXPECT_EQ(app->GetCurrentIndex(), c.screen);
    }
}

// A click on the "Connecting" picture in its first second, while it shows itself, closes it;
// so does the program's end. Either way it is freed once, and the program goes on.
TEST_F(WebButtonsTest, TheConnectingPictureClosedInItsFirstSecondIsFreedOnce) {
    app->GetDocument()->SetLogin("bob", "pw", "");
    CContentsView::SetDeckEditorProgram((home / "no-such-cardwright").string());
    struct Case {
        const char* what;
        int screen;
        int button;
        bool endTheProgram;  // the main window closes instead of a click on the picture
    };
    const Case cases[] = {
        {"Build Deck", kContentsScreen, CContentsView::IDC_BUILDDECK, false},
        {"Top Ten", kContentsScreen, CContentsView::IDC_TOPTEN, false},
        {"the lobby's Help", kLobbyScreen, CLobbyScreen::IDC_LOBBYHELP, false},
        {"Build Deck, then the program's end", kContentsScreen, CContentsView::IDC_BUILDDECK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::Window* view = nullptr;
        if (c.screen == kLobbyScreen) {
            view = app->GetScreen<CLobbyScreen>(kLobbyScreen, true);
        } else {
            app->SwitchToView(c.screen, true);
            view = app->GetSlot(c.screen)->GetWnd();
        }
        ASSERT_NE(view, nullptr);
        Settle();
        // A third of a second into the picture's first second.
        plat::Window clicker;
        ASSERT_TRUE(plat::ensureHiddenTimerWindow(clicker));
        int closed = 0;
        clicker.setTimer(1, 300, [&](std::uintptr_t) {
            clicker.killTimer(1);
            for (plat::Window* w : plat::topLevelWindows()) {
                auto* picture = dynamic_cast<CConnectionsDlg*>(w);
                if (!picture || !picture->isVisible()) continue;
                ++closed;
                if (c.endTheProgram)
                    plat::postMessage(app->mainWindow(), plat::msg::Close);
                else
                    plat::headless::click(*picture, {150, 95});
                return;
            }
        });
        if (c.screen == kLobbyScreen)
            view->send(plat::msg::Command, plat::packCommand(c.button, plat::bn::Clicked), 0);
        else
            plat::headless::click(*view->child(c.button), {10, 10});
        EXPECT_EQ(closed, 1);
        Settle();
        for (plat::Window* w : plat::topLevelWindows()) EXPECT_EQ(dynamic_cast<CConnectionsDlg*>(w), nullptr);
        if (c.endTheProgram) {
            EXPECT_FALSE(app->mainWindow() && app->mainWindow()->exists());
        } else {
            EXPECT_EQ(app->GetCurrentIndex(), c.screen == kLobbyScreen ? kContentsScreen : c.screen);
        }
    }
}

}  // namespace
