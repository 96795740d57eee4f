/*
 * Drives the message pump, window centring, folder creation and image error reporting, and
 * compares what comes out with tables of expected values. The pump tests post messages first and
 * then pump, reading the results from an app object that records its hook calls. The folder tests
 * send the log to a temporary folder and collect notices in a vector, so one failure can be
 * checked in both places. Clock mode, display, log and notice box outlive a single test, so
 * whoever changes them puts them back or replaces them at the end.
 */
#include "common/misc_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/notice.h"
#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/display.h"
#include "platform/core/event_loop.h"
#include "tests/support/test_util.h"

namespace fs = std::filesystem;

namespace {

class RecordingApp : public plat::App {
public:
    // Returning true reports the message as handled, so recording its id is all that happens to
    // it.
    bool preTranslateMessage(plat::Message& m) override {
        seen.push_back(static_cast<int>(m.id));
        return true;
    }
    bool onIdle(long count) override {
        idle.push_back(count);
        // Asks for more idle time after counts 0 and 1 and stops at 2, which is why a full idle
        // run is expected to be {0, 1, 2}.
        return count < 2;
    }
    std::vector<int> seen;
    std::vector<long> idle;
};

TEST(PumpTest, PumpMessagesHandlesWhatWaitsThenRunsIdleUntilDone) {
    // The app is not passed to the pump, so it has to exist before PumpMessages for its hooks to
    // be reached.
    RecordingApp app;
    plat::postMessage(plat::WindowHandle{0}, 0x401);
    plat::postMessage(plat::WindowHandle{0}, 0x402);
    QM_Misc::PumpMessages();
    EXPECT_EQ(app.seen, (std::vector<int>{0x401, 0x402}));
    EXPECT_EQ(app.idle, (std::vector<long>{0, 1, 2}));
}

TEST(PumpTest, AQuitStaysPendingForTheOuterLoop) {
    RecordingApp app;
    plat::postMessage(plat::WindowHandle{0}, 0x401);
    plat::postQuitMessage(3);
    QM_Misc::PumpMessages();
    EXPECT_EQ(app.seen, (std::vector<int>{0x401}));
    EXPECT_TRUE(plat::quitPending());
    QM_Misc::WaitPumping(5);  // returns at once with the quit pending
    EXPECT_TRUE(plat::quitPending());
    // Taking the quit here also keeps it from leaking into the tests that run later in this
    // process.
    EXPECT_EQ(plat::runMessageLoop(), 3);  // the outer loop takes it
    EXPECT_FALSE(plat::quitPending());
}

TEST(PumpTest, WaitPumpingKeepsHandlingMessagesForTheWholeTime) {
    RecordingApp app;
    // The wait is given in seconds and nowMs counts milliseconds, so WaitPumping(3) must move the
    // virtual clock on by at least 3000.
    plat::setClockMode(plat::ClockMode::Virtual);
    const std::int64_t start = plat::nowMs();
    plat::postMessage(plat::WindowHandle{0}, 0x405);
    QM_Misc::WaitPumping(3);
    EXPECT_GE(plat::nowMs() - start, 3000);
    EXPECT_EQ(app.seen, (std::vector<int>{0x405}));
    plat::setClockMode(plat::ClockMode::Real);
}

class FixedDisplay : public plat::Display {
public:
    FixedDisplay(plat::Size screen, plat::Rect work) : screen_(screen), work_(work) {}
    const char* name() const override { return "fixed"; }
    plat::Size screenSize() const override { return screen_; }
    plat::Rect workArea() const override { return work_; }

private:
    plat::Size screen_;
    plat::Rect work_;
};

TEST(CenterInWorkAreaTest, CentresOnTheWholeScreenWhenTheWorkAreaIsTallEnough) {
    struct Case {
        plat::Size screen;
        plat::Rect work;
        int width, height;
        int x, y;
    };
    // In the first case x is (1024 - 800) / 2 = 112 and y is (768 - 600) / 2 = 84; centring in the
    // 728 high work area would give 64. In the third, 560 is less than 600, and the answer must be
    // 0 rather than the -20 that centring in the work area gives.
    const Case cases[] = {
        {{1024, 768}, {0, 0, 1024, 728}, 800, 600, 112, 84},
        {{800, 600}, {0, 0, 800, 600}, 800, 600, 0, 0},
        {{800, 600}, {0, 0, 800, 560}, 800, 600, 0, 0},  // task bar takes too much
        {{1280, 1024}, {0, 40, 1280, 1024}, 300, 200, 490, 412},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.cx << "x" << c.screen.cy);
        auto previous = plat::installDisplay(std::make_unique<FixedDisplay>(c.screen, c.work));
        // No case expects -1, so an output that is left unset fails.
        int x = -1, y = -1;
        QM_Misc::CenterInWorkArea(x, y, c.width, c.height);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        // The checks above are EXPECTs, so this line is reached and the old display returns even
        // after a mismatch.
        plat::installDisplay(std::move(previous));
    }
}

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        QM_Misc::SetLogFolder(dir_);
        QM_Misc::OpenLog("misc_log");
        QM_Misc::SetLogLevel(5);
        QM_Misc::SetNoticeBox([this](const std::string& text) { notices_.push_back(text); });
    }
    void TearDown() override {
        // The notice box holds a lambda that captures this fixture, so it must go before the
        // fixture does.
        QM_Misc::SetNoticeBox({});
        QM_Misc::OpenLog("misc_log_closed");
        QM_Misc::SetLogLevel(1);
    }
    std::string LogText() {
        std::ifstream in(dir_ / "misc_log0.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    orv::test::TempDir tmp_{"misc"};
    // Initialised from tmp_, so it has to stay declared after it.
    const fs::path dir_ = tmp_.path();
    std::vector<std::string> notices_;
};

TEST_F(FolderTest, MakePathIsTrueOnlyWhenTheFolderExistsAfterwards) {
    std::ofstream(dir_ / "afile") << "x";
    fs::create_directories(dir_ / "there");
    struct Case {
        const char* name;
        bool ok;
        const char* logged;
    };
    // Only one level is created: "new" works because its parent exists, while "missing/child"
    // fails because "missing" does not.
    const Case cases[] = {
        {"new", true, nullptr},
        {"there", true, nullptr},
        {"missing/child", false, "Error:  Path not found creating "},
        {"afile", false, "Error:  Couldn't create "},  // a file stands in the way
        {"afile/child", false, "Error:  Couldn't create "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices_.clear();
        const fs::path path = dir_ / c.name;
        EXPECT_EQ(QM_Misc::MakePath(path), c.ok);
        if (c.ok) {
            EXPECT_TRUE(fs::is_directory(path));
            EXPECT_TRUE(notices_.empty());
        } else {
            EXPECT_EQ(notices_, (std::vector<std::string>{"Couldn't find or create " + fs::absolute(path).string()}));
            // The log is not emptied between cases, so the search includes the path to tell this
            // case's entry from earlier ones.
            EXPECT_NE(LogText().find(std::string(c.logged) + path.string() + " (" + fs::absolute(path).string() + ")"),
                      std::string::npos);
        }
    }
}

TEST_F(FolderTest, ImageLoadErrorTellsTheUserAndLogsTheContext) {
    // The second argument is context for the log; the notice leaves it out.
    QM_Misc::ImageLoadError("bin/bitmaps/board.bmp", " in the board view");
    EXPECT_EQ(notices_, (std::vector<std::string>{"Can't load image bin/bitmaps/board.bmp"}));
    EXPECT_NE(LogText().find("  Can't load image bin/bitmaps/board.bmp in the board view\n"), std::string::npos);
}

}  // namespace
