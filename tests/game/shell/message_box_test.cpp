// Every box of the program, the shared code's included, is the game's own box once the main
// window exists: it takes the game's look and raises the modal-box counter (so F12 does not
// minimise under it). Notices about pictures stay on the standard box.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/config_download.h"
#include "common/game_message_box.h"
#include "common/misc_utils.h"
#include "common/modal_box.h"
#include "common/msg.h"
#include "common/registry.h"
#include "common/transparent_controls.h"
#include "common/url_file.h"
#include "common/web_pages.h"
#include "game/shell/contents_view.h"
#include "game/shell/velmora_doc.h"
#include "platform/gfx/png.h"
#include "platform/gfx/text.h"
#include "platform/sys/settings.h"
#include "platform/ui/message_box.h"
#include "shell_test_util.h"
#include "url_file_test_util.h"

namespace {

using namespace shelltest;
using orv_test::CannedServer;

// Snapshots go where the test was started; start-up moves the current directory.
const fs::path kStartDir = fs::current_path();

// A dispatcher whose every send fails, as when the game channel is gone.
class BrokenDispatcher : public CDispatcher {
public:
    void ConnectDirect(const std::string&, int) override {}
    void ListenDirect(const std::string&, int) override {}
    bool Connect(const std::string&, int, const std::string&, const std::string&, const std::string&,
                 const std::string&) override {
        return false;
    }
    bool JoinChannel() override { return false; }
    void Close() override {}
    std::string GetLocalAddress() override { return {}; }
    bool IsConnected() override { return false; }
    void Send(CMsg*, bool) override { throw DispatcherException("not connected", 1); }
};

struct GameBoxSeen {
    std::string text;
    int modalBoxes;  // the counter while the box was open
};

class ProgramBoxTest : public ShellTest {
protected:
    std::unique_ptr<CVelmoraApp> app;
    std::vector<GameBoxSeen> seen;

    void SetUp() override {
        ShellTest::SetUp();
        QM_Misc::ResetConfig();
        app = std::make_unique<CVelmoraApp>();
        // As the program does.
        app->SetGameMessageBox([](const std::string& text, unsigned type) -> std::optional<int> {
            int result = 0;
            if (CGameMessageBox::Show(text, type, 0, result)) return result;
            return std::nullopt;
        });
        ASSERT_TRUE(app->InitInstance());
        Settle();
        plat::responder::act(
            CGameMessageBox::kTemplateId,
            [this](plat::Dialog& box) { seen.push_back({box.responderText(), QM_Misc::GetModalBoxCount()}); },
            std::nullopt, -1);
    }
    void TearDown() override {
        app.reset();
        QM_Misc::ResetConfig();
        ShellTest::TearDown();
    }
    void SetMachineValue(const std::string& name, const std::string& value) {
        plat::settings(plat::Hive::Machine)
            .setString(QM_Misc::GetMachineKeyPath(QM_Misc::GetProductName()), name, value);
    }
};

TEST_F(ProgramBoxTest, TheSharedCodesBoxesAreGameBoxesAndRaiseTheCounter) {
    CannedServer down([](const std::string&) { return CannedServer::Answer(200, "www w\nlobby down\n"); });
    CannedServer obsolete(
        [](const std::string&) { return CannedServer::Answer(200, "www w\nobsolete upd.example:8081\n"); });
    const fs::path gone = MakeTempDir("gone");

    struct Case {
        const char* what;
        std::function<void()> action;
        std::string text;
    };
    const Case cases[] = {
        {"maintenance", [&] { QM_Misc::ReadConfigFile(down.address(), 2000, 1); },
         "The game server is currently off-line for maintenance."},
        {"obsolete client", [&] { QM_Misc::ReadConfigFile(obsolete.address(), 2000, 1); },
         "The version of Orvalis which you are running is obsolete. Would you like to download an updated "
         "version?"},
        {"having trouble",
         [&] {
             ScopedEnv web("ORVALIS_WEB_SERVER", orv_test::DeadAddress().c_str());
             SetMachineValue("ConfigHost1", orv_test::DeadAddress());
             QM_Misc::EnsureConfig();
             QM_Misc::ResetConfig();
         },
         "Having trouble connecting to that server. Do you want to try another server?"},
        {"spell server error",
         [&] {
             ASSERT_TRUE(orv_test::WriteFile(CUrlFile::CachePath("default.qmsc"), "!Down for repairs\n"));
             EXPECT_FALSE(LoadSpellCosts("alice", "pw", true, false));
         },
         "Received error from spell server: Down for repairs"},
        {"chat line not sent",
         [&] {
             DeleteDispatcher();
             SetDispatcherFactory([] { return std::make_unique<BrokenDispatcher>(); });
             CChatInputEdit::SetMessageMaker(
                 [](const std::string&, const std::string&) { return std::make_unique<CSocksMsg>(); });
             CChatInputEdit edit;
             ASSERT_TRUE(edit.create(*app->GetSlot(kSplashScreen)->GetWnd(), 4000, {10, 10, 300, 30}));
             edit.setFocus();
             plat::headless::typeText("hello");
             plat::headless::pressKey(plat::key::Return);
             CChatInputEdit::SetMessageMaker({});
             DeleteDispatcher();
             SetDispatcherFactory({});
         },
         "Can't send message to server"},
        {"help file without a current directory",
         [&] {
             fs::current_path(gone);
             fs::remove(gone);
             EXPECT_EQ(QM_Misc::BuildPagePath("HelpLogin", true), "");
         },
         "Couldn't find help file: no current directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        c.action();
        Settle();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.text);
        EXPECT_EQ(seen[0].modalBoxes, 1);
        EXPECT_EQ(QM_Misc::GetModalBoxCount(), 0);
    }
    // Only game boxes were shown.
    for (const auto& r : plat::responder::records()) EXPECT_FALSE(r.messageBox) << r.text;
}

// Top Ten on the contents screen with no browser to start: the box names the address the
// browser was given, whole and as written ("http:" at its start, the "&" before login= and
// the player's name at its end), every line of it inside the box's text rectangle.
TEST_F(ProgramBoxTest, TheNoBrowserMessageShowsTheAddressWholeWithThePlayersName) {
    std::atomic<int> webPort{0};
    CannedServer web([&](const std::string&) {
        return CannedServer::Answer(200, "www 127.0.0.1:" + std::to_string(webPort.load()) + "\n");
    });
    webPort = web.port();
    ScopedEnv webEnv("ORVALIS_WEB_SERVER", web.address().c_str());
    ScopedEnv browser("ORVALIS_BROWSER", (home / "no-such-browser").c_str());
    QM_Misc::ResetConfig();
    app->GetDocument()->SetLogin("dora", "pw", "");
    app->SwitchToView(kContentsScreen, true);
    Settle();
    plat::Window* view = app->GetSlot(kContentsScreen)->GetWnd();
    ASSERT_NE(view, nullptr);
    plat::Window* topTen = view->child(CContentsView::IDC_TOPTEN);
    ASSERT_NE(topTen, nullptr);

    plat::responder::reset();
    std::string text;
    plat::Rect textRect;
    plat::TextLayout layout;
    plat::responder::act(CGameMessageBox::kTemplateId, [&](plat::Dialog& d) {
        auto& box = dynamic_cast<CGameMessageBox&>(d);
        text = box.GetText();
        textRect = box.GetTextRect();
        layout = box.GetTextLayout();
        std::string error;
        EXPECT_TRUE(plat::savePng(plat::headless::snapshot(box), (kStartDir / "no_browser_box.png").string(), &error)) << error;
    });
    plat::headless::click(*topTen, {20, 20});
    Settle();

    const std::string address = "http://" + web.address() + "/config/Orvalis/urls?TopTen&login=dora";
    ASSERT_NE(text.find("yourself:\n" + address), std::string::npos) << text;
    ASSERT_FALSE(layout.lines.empty());
    // What the lines show is the text less its line breaks and the blanks where lines wrap.
    std::string shown, expected;
    for (const plat::TextLine& line : layout.lines) {
        SCOPED_TRACE(plat::encodeText(line.text));
        shown += plat::encodeText(line.text);
        EXPECT_TRUE(line.underlined.empty());
        EXPECT_GE(line.pos.x, textRect.left);
        EXPECT_LE(line.pos.x + line.width, textRect.right);
        EXPECT_GE(line.pos.y, textRect.top);
        EXPECT_LE(line.pos.y + layout.lineHeight, textRect.bottom);
    }
    for (char c : text)
        if (c != '\n') expected += c;
    std::erase(shown, ' ');
    std::erase(expected, ' ');
    EXPECT_EQ(shown, expected);
}

// A picture that cannot be loaded is told on the standard box, outside the counter: the
// game box is made of pictures itself.
TEST_F(ProgramBoxTest, PictureErrorsStayOnTheStandardBox) {
    int counter = -1;
    plat::responder::act(plat::kMessageBoxId, [&](plat::Dialog&) { counter = QM_Misc::GetModalBoxCount(); });
    QM_Misc::ImageLoadError("bin\\bitmaps\\missing.bmp", " in a test");
    Settle();
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(plat::responder::records().size(), 1u);
    EXPECT_TRUE(plat::responder::records()[0].messageBox);
    EXPECT_NE(plat::responder::records()[0].text.find("missing.bmp"), std::string::npos);
    EXPECT_EQ(counter, 0);
}

}  // namespace
