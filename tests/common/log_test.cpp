/*
 * Tests the log file, its numbered rotation, level filtering, debugger output, and the route-trace
 * log built on top of them. QM_Misc keeps its folder, level, notice box and trace settings in
 * process-wide state, so the fixtures point it at temporary folders and put it back after each
 * test. OpenLog only selects a name; the file appears with the first line that passes the level,
 * which is why the tests log something before looking at the disk.
 */
#include "common/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "common/notice.h"
#include "common/registry.h"
#include "platform/sys/settings.h"
#include "tests/support/test_util.h"

namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string, so callers can poll for a file that has not been
// created yet.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        QM_Misc::SetLogFolder(dir_);
        QM_Misc::SetLogLevel(5);
        ::unsetenv("ORVALIS_DEBUG_OUTPUT");
    }
    void TearDown() override {
        ::unsetenv("ORVALIS_DEBUG_OUTPUT");
        QM_Misc::SetNoticeBox({});
        QM_Misc::SetTraceSettings({});
        // Closes the file that the test left open.
        QM_Misc::OpenLog("closed_log");
        QM_Misc::SetLogLevel(1);
    }
    // A set makes comparisons independent of the order in which the directory is listed.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }
    orv::test::TempDir tmp_{"log"};
    // Initialised from tmp_, so it has to be declared after it.
    const fs::path dir_ = tmp_.path();
};

struct RotationCase {
    const char* label;
    std::set<int> present;
    int expected;
    std::set<int> remaining;
    int movedToZero;  // which earlier file's text number 0 holds afterwards, -1 none
};

// Only the unbroken run starting at 0 counts. With 0 to 4 present, file 4 becomes the new 0, the
// others are deleted and 1 is returned; with 0 and 2 the run ends at 0, so 2 is left alone and 1
// is returned. Without a 0 nothing is touched. The chosen file is not created, so it is absent
// from the remaining set.
TEST_F(LogTest, ChooseLogNameRotatesConsecutiveFiles) {
    const RotationCase cases[] = {
        {"none", {}, 0, {}, -1},
        {"only zero", {0}, 1, {0}, 0},
        {"zero and one", {0, 1}, 1, {0}, 1},
        {"zero to four", {0, 1, 2, 3, 4}, 1, {0}, 4},
        {"gap after zero", {0, 2}, 1, {0, 2}, 0},
        {"no zero", {1, 2}, 0, {1, 2}, -1},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Each file's text carries its original number, which later shows which one was moved to
        // 0.
        for (int n : c.present) WriteText(dir_ / ("base" + std::to_string(n) + ".txt"), "file " + std::to_string(n));
        std::string chosen = QM_Misc::ChooseLogName((dir_ / "base").string());
        EXPECT_EQ(chosen, (dir_ / ("base" + std::to_string(c.expected) + ".txt")).string());
        std::set<std::string> want;
        for (int n : c.remaining) want.insert("base" + std::to_string(n) + ".txt");
        EXPECT_EQ(Files(), want);
        if (c.movedToZero >= 0) {
            EXPECT_EQ(ReadAll(dir_ / "base0.txt"), "file " + std::to_string(c.movedToZero));
        }
    }
}

TEST_F(LogTest, ChooseLogNameStopsAtAFailedDelete) {
    // Number 0 is a folder with content, so it cannot be deleted.
    fs::create_directories(dir_ / "base0.txt" / "inner");
    WriteText(dir_ / "base1.txt", "one");
    WriteText(dir_ / "base2.txt", "two");
    // When the clean-up cannot delete number 0, the remaining files keep their places and the
    // first free number after the run is used.
    EXPECT_EQ(QM_Misc::ChooseLogName((dir_ / "base").string()), (dir_ / "base3.txt").string());
    EXPECT_EQ(ReadAll(dir_ / "base1.txt"), "one");
    EXPECT_EQ(ReadAll(dir_ / "base2.txt"), "two");
}

TEST_F(LogTest, EachOpeningStartsAFreshFileAndKeepsThePreviousOne) {
    QM_Misc::OpenLog("orvalis_log");
    ASSERT_TRUE(QM_Misc::Log("first run", 1));
    EXPECT_EQ(QM_Misc::GetLogName(), (dir_ / "orvalis_log0.txt").string());
    EXPECT_EQ(Files(), (std::set<std::string>{"orvalis_log0.txt"}));

    QM_Misc::OpenLog("orvalis_log");
    // The previous file is closed, but the new one is not opened until the next line is logged.
    EXPECT_FALSE(QM_Misc::IsLogOpen());
    ASSERT_TRUE(QM_Misc::Log("second run", 1));
    EXPECT_EQ(Files(), (std::set<std::string>{"orvalis_log0.txt", "orvalis_log1.txt"}));

    QM_Misc::OpenLog("orvalis_log");
    ASSERT_TRUE(QM_Misc::Log("third run", 1));
    EXPECT_EQ(Files(), (std::set<std::string>{"orvalis_log0.txt", "orvalis_log1.txt"}));
    // The third opening moved the second run to number 0 and dropped the first, so at most the
    // previous and the current run are kept.
    EXPECT_NE(ReadAll(dir_ / "orvalis_log0.txt").find("second run"), std::string::npos);
    std::string current = ReadAll(dir_ / "orvalis_log1.txt");
    EXPECT_NE(current.find("third run"), std::string::npos);
    EXPECT_EQ(current.find("second run"), std::string::npos);
}

TEST_F(LogTest, WritesTimeStampedLinesAndFlushesEachOne) {
    QM_Misc::OpenLog("fmt_log");
    ASSERT_TRUE(QM_Misc::Log("hello world", 3));
    ASSERT_TRUE(QM_Misc::Log("second", 0));
    // Read while the file is still open: every line must already be on disk.
    std::string text = ReadAll(dir_ / "fmt_log0.txt");
    // The whole file must match, so this also rules out a header or extra lines. Two spaces
    // separate the time from the text.
    std::regex line(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d  hello world\n\d\d/\d\d/\d\d \d\d:\d\d:\d\d  second\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(LogTest, LevelFiltersTheFileButNotTheDebuggerOutput) {
    struct Case {
        int configured;
        int level;
        bool written;
    };
    // A line is written when its level is not above the configured one, so -1 silences even level
    // 0.
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {1, 2, false},
                          {5, 5, true}, {5, 6, false}, {8, 7, true}, {-1, 0, false}};
    ::setenv("ORVALIS_DEBUG_OUTPUT", "1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "configured " << c.configured << ", line " << c.level);
        QM_Misc::OpenLog("level_log");  // closes the file of the previous case
        // The folder is emptied only after the old file is closed, so each case starts again at
        // number 0 and the existence check cannot be met by an earlier case.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        QM_Misc::OpenLog("level_log");
        QM_Misc::SetLogLevel(c.configured);
        ::testing::internal::CaptureStderr();
        bool ok = QM_Misc::Log("filtered line", c.level);
        std::string err = ::testing::internal::GetCapturedStderr();
        // A filtered line still counts as success; only a file that cannot be written makes Log
        // fail.
        EXPECT_TRUE(ok);
        // The debugger output carries the bare text without the time stamp.
        EXPECT_EQ(err, "filtered line\n");
        bool exists = fs::exists(dir_ / "level_log0.txt");
        EXPECT_EQ(exists, c.written);
        // A filtered line does not even open the file.
        EXPECT_EQ(QM_Misc::IsLogOpen(), c.written);
        if (exists) {
            EXPECT_NE(ReadAll(dir_ / "level_log0.txt").find("filtered line"), std::string::npos);
        }
    }
}

TEST_F(LogTest, DebuggerOutputIsOffUnlessAskedFor) {
    QM_Misc::OpenLog("quiet_log");
    ::testing::internal::CaptureStderr();
    QM_Misc::Log("silent", 1);
    QM_Misc::Log("silent too", 9);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, AFileThatCannotBeCreatedFailsWithoutAnyOutput) {
    WriteText(dir_ / "plainfile", "x");
    // A folder cannot be created below a regular file, so opening the log is bound to fail,
    // whatever rights the test runs with.
    QM_Misc::SetLogFolder(dir_ / "plainfile" / "sub");
    QM_Misc::OpenLog("broken_log");
    ::setenv("ORVALIS_DEBUG_OUTPUT", "1", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(QM_Misc::Log("lost", 1));
    // A line above the level does not need the file, so it still succeeds.
    EXPECT_TRUE(QM_Misc::Log("debug only", 9));
    // The line that failed is missing here: it was lost for the debugger output as well, not just
    // for the file.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "debug only\n");
    QM_Misc::SetLogFolder(dir_);
}

TEST_F(LogTest, ExceptionsAndResourceStrings) {
    QM_Misc::OpenLog("exc_log");
    QM_Misc::LogException(CFileException("disk full"), 1);
    // The message is cut at 255 characters. The newline straight after the 255th x in the expected
    // text proves the cut.
    QM_Misc::LogException(CInternetException(std::string(300, 'x'), 404), 1);
    QM_Misc::LogResourceString(5, 1);
    // An unknown string number leaves a line in the log instead of being dropped silently.
    QM_Misc::LogResourceString(6, 1);
    std::string text = ReadAll(dir_ / "exc_log0.txt");
    EXPECT_NE(text.find("  CFileException thrown: disk full\n"), std::string::npos);
    EXPECT_NE(text.find("  CInternetException thrown: " + std::string(255, 'x') + "\n"), std::string::npos);
    EXPECT_NE(text.find("  Couldn't create view!\n"), std::string::npos);
    EXPECT_NE(text.find("  ****GLITCH: String resource 6 not found\n"), std::string::npos);
}

// The trace host is the installation's setting; the tests use a private settings store.
class TraceTest : public LogTest {
protected:
    void SetHost(const std::string& host) {
        plat::settings(plat::Hive::Machine)
            .setString(QM_Misc::GetMachineKeyPath("Orvalis"), QM_Misc::kTraceHostValue, host);
    }
    orv::test::TempDir home_{"trace-home"};
    // Reads home_, so it must be declared after it. The variable has to be set before the settings
    // store is used.
    orv::test::ScopedEnv homeEnv_{"ORVALIS_HOME", home_.path().c_str()};
    std::string shown_;
    int boxes_ = 0;
    void SetUp() override {
        // The base sets the log folder and level that the calls below rely on. Its TearDown also
        // clears the notice box, whose lambda holds this fixture's address.
        LogTest::SetUp();
        QM_Misc::SetNoticeBox([this](const std::string& text) {
            shown_ = text;
            ++boxes_;
        });
        // The notice text names the main log, so that file is opened and given a line first.
        QM_Misc::OpenLog("trace_main_log");
        QM_Misc::Log("open the log", 1);
    }
    std::string Box(const fs::path& trace) const {
        return "Execution log is " + (dir_ / "trace_main_log0.txt").string() + ". Wrote trace information to " +
               trace.string() + ".";
    }
};

TEST_F(TraceTest, RunsTheProgramWithoutAShellForTheInstallationsHost) {
    // A stand-in trace program that prints its arguments one per line.
    fs::path program = dir_ / "fake trace";
    // Printing one argument per line makes a split host visible as several lines. The space in the
    // program's name checks that the path is not split either.
    WriteText(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"arg:$a\"; done\n");
    fs::permissions(program, fs::perms::owner_all);
    // A host with shell characters stays one argument.
    SetHost("game.example; touch pwned");
    QM_Misc::SetTraceSettings({program.string()});
    ASSERT_TRUE(QM_Misc::WriteTraceLog());
    fs::path trace = dir_ / "Orvalis_trace_log0.txt";
    EXPECT_EQ(shown_, Box(trace));
    std::string text;
    // The program may still be writing after WriteTraceLog returns, so the file is polled for up
    // to 500 * 10 ms, about five seconds, until the end of the argument shows up.
    for (int i = 0; i < 500; ++i) {
        text = ReadAll(trace);
        if (text.find("pwned\n") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\narg:game\.example; touch pwned\n)")))
        << text;
    // A shell would have run the touch command and left this file in the working directory.
    EXPECT_FALSE(fs::exists("pwned"));
}

// Without a usable host or the trace program the file holds the time and the user is
// still told where the files are.
TEST_F(TraceTest, WithoutAHostOrTheProgramTheTimeIsWrittenAndTheUserTold) {
    struct Case {
        const char* label;
        const char* host;  // null: no setting
        const char* program;
        const char* logLine;
    };
    const Case cases[] = {
        {"no host", nullptr, "/bin/echo", "No route-trace host is configured"},
        {"empty host", "", "/bin/echo", "No route-trace host is configured"},
        {"option as host", "-f", "/bin/echo", "****GLITCH: The route-trace host setting is not a host name"},
        {"no program", "game.example", "orvalis-no-such-trace-program", "is not installed"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A null host leaves the setting untouched, so that case has to come first, before another
        // one stores a value.
        if (c.host) SetHost(c.host);
        QM_Misc::SetTraceSettings({c.program});
        EXPECT_TRUE(QM_Misc::WriteTraceLog());
        // The box must appear exactly once per call, even though no trace was made.
        EXPECT_EQ(boxes_, ++n);
        // The first call creates number 0. Each later call moves the newest file to 0 and writes
        // to 1.
        const fs::path trace = dir_ / ("Orvalis_trace_log" + std::string(n == 1 ? "0" : "1") + ".txt");
        EXPECT_EQ(shown_, Box(trace));
        // Only the time line may be present, since the whole file has to match.
        EXPECT_TRUE(std::regex_match(ReadAll(trace), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\n)")));
        EXPECT_NE(ReadAll(dir_ / "trace_main_log0.txt").find(c.logLine), std::string::npos);
    }
}

}  // namespace
