// Start-up of the game program: the steps in their order, and each way it can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "common/dib.h"
#include "common/directories.h"
#include "common/log.h"
#include "common/registry.h"
#include "common/resources.h"
#include "common/text_utils.h"
#include "game/shell/main_frame.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/backend/headless/headless.h"
#include "platform/sys/dirs.h"
#include "platform/sys/settings.h"
#include "platform/sys/syslog.h"
#include "platform/ui/responder.h"
#include "shell_test_util.h"

namespace {

using namespace shelltest;

const std::string kMachineKey = QM_Misc::GetMachineKeyPath("Orvalis");
const std::string kProfileKey = "Software\\Quillmark\\Velmora";

class CountingApp : public CVelmoraApp {
public:
    bool socketsWork = true;
    int socketCalls = 0;

protected:
    bool InitSockets() override {
        ++socketCalls;
        return socketsWork;
    }
};

struct StartFailure {
    const char* name;
    plat::Size screen;
    plat::Size desktop;  // empty: the screen is the desktop
    bool socketsWork;
    const char* homeValue;  // the machine hive's "Home"; null: none
    bool cwdGone;           // the current directory no longer exists
    const char* box;        // the one box shown
    const char* logLine;    // written to the log file
    bool sockets;           // the sockets step ran
};

// Test listings name the case instead of dumping its bytes.
void PrintTo(const StartFailure& f, std::ostream* os) { *os << f.name; }

const StartFailure kFailures[] = {
    {"ScreenTooNarrow", {799, 600}, {}, true, nullptr, false,
     "Orvalis requires a monitor resolution of at least 800x600.  Please change the resolution in your desktop's "
     "display settings and restart.",
     "Monitor resolution too low, quitting", false},
    {"ScreenTooLow", {800, 599}, {}, true, nullptr, false,
     "Orvalis requires a monitor resolution of at least 800x600.", "Monitor resolution too low, quitting", false},
    // The program's own window is 800 x 600 on a smaller desktop, or smaller on a larger one:
    // both must be large enough.
    {"DesktopSmallerThanTheWindow", {800, 600}, {640, 480}, true, nullptr, false,
     "Orvalis requires a monitor resolution of at least 800x600.", "Monitor resolution too low, quitting", false},
    {"WindowSmallerThanTheDesktop", {640, 480}, {1024, 768}, true, nullptr, false,
     "Orvalis requires a monitor resolution of at least 800x600.", "Monitor resolution too low, quitting", false},
    {"SocketsFail", {800, 600}, {}, false, nullptr, false, "Windows sockets initialization failed.", "Sockets failed",
     true},
    // The screen is too small as well: the home step comes first and ends start-up.
    {"NoHomeAndNoCurrentDirectory", {640, 480}, {}, true, ".", true,
     "Registry entry 'Home' missing or corrupt, attempting to continue anyway", "Couldn't get current directory",
     false},
};

class StartFailureTest : public ShellTest, public ::testing::WithParamInterface<StartFailure> {
protected:
    plat::Size ScreenSize() const override { return GetParam().screen; }
    plat::Size DesktopSize() const override { return GetParam().desktop; }
};

TEST_P(StartFailureTest, ShowsItsBoxLogsAndStopsBeforeTheLaterSteps) {
    const StartFailure& f = GetParam();
    QM_Misc::SetLogLevel(1);
    QM_Misc::WriteProfileInt("", "LogLevel", 4);
    if (f.homeValue) plat::settings(plat::Hive::Machine).setString(kMachineKey, "Home", f.homeValue);
    fs::path gone;
    if (f.cwdGone) {
        gone = MakeTempDir("gone");
        fs::current_path(gone);
        fs::remove(gone);
    }

    CountingApp app;
    app.socketsWork = f.socketsWork;
    EXPECT_FALSE(app.InitInstance());

    const auto& records = plat::responder::records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].messageBox);
    EXPECT_EQ(records[0].text.rfind(f.box, 0), 0u) << records[0].text;
    EXPECT_NE(ReadLog().find(f.logLine), std::string::npos);
    EXPECT_EQ(fs::path(QM_Misc::GetLogName()).filename(), "orvalis_log0.txt");
    EXPECT_EQ(app.socketCalls, f.sockets ? 1 : 0);
    // The log level, the windows and the screen table come later.
    EXPECT_EQ(QM_Misc::GetLogLevel(), 1);
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_EQ(app.GetCurrentIndex(), kNoScreen);
    EXPECT_EQ(app.GetSlot(kSplashScreen), nullptr);
    // The home step ran first in every case: the profile's folder values are written.
    EXPECT_EQ(QM_Misc::GetProfileString("", "BinDir", ""), "bin\\");
}

INSTANTIATE_TEST_SUITE_P(Shell, StartFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

class StartTest : public ShellTest {};

TEST_F(StartTest, RunsTheStepsAndShowsTheSplashScreen) {
    QM_Misc::SetLogLevel(1);
    QM_Misc::WriteProfileInt("", "LogLevel", 4);
    plat::settings(plat::Hive::Machine).setString(kMachineKey, "FontName", "Liberation Serif");

    CountingApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(plat::responder::records().empty());
    EXPECT_EQ(app.socketCalls, 1);

    // The log: in the per-user state folder, at the profile's level.
    EXPECT_EQ(fs::path(QM_Misc::GetLogName()), plat::stateDir() / "orvalis_log0.txt");
    EXPECT_EQ(QM_Misc::GetLogLevel(), 4);
    // The profile under the program's key; the home is the installation.
    EXPECT_EQ(plat::settings(plat::Hive::User).getString(kProfileKey, "DECKDIR", ""), "Decks\\");
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(plat::dataRoot()));
    EXPECT_EQ(QM_Misc::GetFontName(), "Liberation Serif");
    EXPECT_FALSE(QM_Misc::ProgramDirectory().empty());

    // The frame: 800 x 600, centred, a borderless popup, shown with the splash view.
    CVMMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app.mainWindow(), frame);
    EXPECT_EQ(frame->kind(), plat::WindowKind::Popup);
    EXPECT_EQ(frame->rect(), plat::Rect::fromXywh(112, 84, 800, 600));
    EXPECT_TRUE(frame->isVisible());
    // The program icon, resource 2.
    const plat::Surface icon = LoadInstalledPicture(ResourceIconPath(kProgramIconId));
    ASSERT_EQ(icon.size(), (plat::Size{32, 32}));
    ASSERT_EQ(frame->icon().size(), icon.size());
    EXPECT_TRUE(std::equal(icon.data(), icon.data() + 32 * 32, frame->icon().data()));

    EXPECT_EQ(app.GetCurrentIndex(), kSplashScreen);
    CSwitchableView* splash = app.GetSlot(kSplashScreen);
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->IsActivated());
    EXPECT_EQ(app.GetCurrentView(), splash);
    auto* view = dynamic_cast<CSplashView*>(splash->GetWnd());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(view->controlId(), kFirstPaneId);
    EXPECT_EQ(view->rect(), plat::Rect::fromXywh(0, 0, 800, 600));
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->HasBackSprite());
    EXPECT_TRUE(view->HasPanelSprite());
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(app.GetDocument(), frame->GetActiveDocument());

    // Nothing is slot 1-4 before first use.
    for (int i = kLoginScreen; i <= kDuelScreen; ++i) EXPECT_EQ(app.GetSlot(i), nullptr);
}

// The New Account button reaches the screen's right edge; only its face covers the panel,
// whose frame shows through beside it.
TEST_F(StartTest, TheNewAccountButtonStaysInsideThePanelsFrame) {
    CountingApp app;
    ASSERT_TRUE(app.InitInstance());
    auto* view = dynamic_cast<CSplashView*>(app.GetSlot(kSplashScreen)->GetWnd());
    ASSERT_NE(view, nullptr);
    plat::Window* button = view->item<plat::Window>(CSplashView::IDC_NEWACCT);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->rect(), plat::Rect::fromXywh(613, 37, 187, 79));

    CDIB panel;
    ASSERT_TRUE(panel.Load(LoadResourceString(CSplashView::IDS_PANEL)));
    const plat::Surface panelPixels = panel.ToSurface();
    const int panelLeft = 800 - panelPixels.width();
    const plat::Surface screen = plat::headless::snapshot(*app.GetMainFrame());
    const int faceRight = 613 + 160;  // as wide as the other splash buttons
    int differing = 0;
    for (int y = 37; y < 37 + 79; ++y)
        for (int x = faceRight; x < 800; ++x) differing += screen.at(x, y) != panelPixels.at(x - panelLeft, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(StartTest, TheLayersOwnErrorLinesGoToTheLog) {
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance());
    plat::sysLog("Settings lock not taken (test)");
    EXPECT_NE(ReadLog().find("Settings lock not taken (test)"), std::string::npos);
    // A refused profile value is reported by the layer and lands there as well.
    QM_Misc::WriteProfileString("", "MapDir", "..\\..\\outside");
    EXPECT_EQ(QM_Misc::GetDirectory(QM_Misc::kMapDir), QM_Misc::GetHomeDirectory() + "Maps/");
    EXPECT_NE(ReadLog().find("Refused path"), std::string::npos);
}

TEST_F(StartTest, AHomeOfDotIsReportedAndTheCurrentDirectoryServes) {
    const fs::path here = MakeTempDir("cwd");
    fs::current_path(here);
    plat::settings(plat::Hive::Machine).setString(kMachineKey, "Home", ".");

    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(CountRecords("Registry entry 'Home' missing or corrupt, attempting to continue anyway"), 1);
    EXPECT_EQ(fs::path(QM_Misc::GetHomeDirectory()), fs::path(fs::canonical(here).string() + "/"));
    std::error_code ec;
    fs::remove_all(here, ec);
}

TEST_F(StartTest, AMissingSplashScreenEndsStartUp) {
    CVelmoraApp app;
    app.SetScreenFactory(kSplashScreen, [] { return nullptr; });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetCurrentIndex(), kNoScreen);
}

}  // namespace
