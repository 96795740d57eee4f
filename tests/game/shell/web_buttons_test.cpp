// The Help and web buttons of the login, contents and lobby screens when no browser can be
// started: each shows a box on top, above the browser's connection popup, that names the
// whole address to open by hand (the player's name percent-encoded where the address
// carries it).
#include <gtest/gtest.h>

#include <string>

#include "common/config_download.h"
#include "common/web_pages.h"
#include "game/shell/contents_view.h"
#include "game/shell/lobby_login_view.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/window.h"
#include "platform/ui/dialog.h"
#include "shell_test_util.h"

namespace {

using namespace shelltest;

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
        // The address stands alone on the last line, whole.
        const std::string last = text.substr(text.rfind('\n') + 1);
        if (c.address.front() == '/') {
            EXPECT_EQ(last.rfind("file:///", 0), 0u) << text;
            EXPECT_EQ(last.size() - last.rfind(c.address), c.address.size()) << text;
        } else {
            EXPECT_EQ(last, c.address) << text;
        }
        if (c.screen != kLobbyScreen) EXPECT_EQ(app->GetCurrentIndex(), c.screen);
    }
}

}  // namespace
