#pragma once
// Shared set-up of the shell tests: a private per-user folder (ORVALIS_HOME) for each
// test, the headless display with a chosen screen, the virtual clock, a clean responder,
// the current directory put back afterwards, and small screens that record what the
// application does to them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/registry.h"
#include "common/server_config.h"
#include "game/shell/background_view.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_dialog.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/core/keys.h"
#include "platform/sys/settings.h"
#include "platform/ui/responder.h"
#include "tests/support/test_util.h"

namespace shelltest {

namespace fs = std::filesystem;

using orv::test::MakeTempDir;
using orv::test::ScopedEnv;

inline void WriteTextFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A shell script the test's programs can run.
inline void WriteScript(const fs::path& path, const std::string& body) {
    WriteTextFile(path, "#!/bin/bash\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// Handles everything pending and forgets a pending quit.
inline void Settle() {
    plat::pumpPending();
    if (plat::quitPending()) plat::runMessageLoop();
}

inline std::string ReadLog() {
    std::ifstream in(QM_Misc::GetLogName());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int CountRecords(const std::string& textContains) {
    int n = 0;
    for (const auto& r : plat::responder::records()) n += r.text.find(textContains) != std::string::npos;
    return n;
}

// A private per-user folder, the headless display and the virtual clock. The configuration
// and lobby addresses refuse connections unless a test names its own: no test reaches the
// built-in ones, the default ports where a player's own server may run.
class ShellTest : public ::testing::Test {
protected:
    fs::path home;
    std::unique_ptr<ScopedEnv> homeEnv;
    std::unique_ptr<ScopedEnv> webEnv;

    virtual plat::Size ScreenSize() const { return {1024, 768}; }
    virtual plat::Size DesktopSize() const { return {}; }  // empty: the screen's

    void SetUp() override {
        cwd_ = fs::current_path();
        home = MakeTempDir("home");
        ASSERT_FALSE(home.empty());
        homeEnv = std::make_unique<ScopedEnv>("ORVALIS_HOME", home.c_str());
        QM_Misc::SetRegistryKey("Quillmark", "Velmora");
        const std::string dead = orv::test::DeadAddress();
        ASSERT_FALSE(dead.empty());
        webEnv = std::make_unique<ScopedEnv>("ORVALIS_WEB_SERVER", dead.c_str());
        ASSERT_TRUE(plat::settings(plat::Hive::Machine)
                        .setString(QM_Misc::GetMachineKeyPath(QM_Misc::GetProductName()), "LobbyServer", dead));
        plat::headless::install(ScreenSize(), DesktopSize());
        plat::setClockMode(plat::ClockMode::Virtual);
        plat::responder::install();
        plat::responder::reset();
        Settle();
    }
    void TearDown() override {
        Settle();
        plat::responder::reset();
        plat::setClockMode(plat::ClockMode::Real);
        std::error_code ec;
        fs::current_path(cwd_, ec);
        webEnv.reset();
        homeEnv.reset();
        fs::remove_all(home, ec);
    }

private:
    fs::path cwd_;
};

// What the test screens report, in order: "<name>:<event>".
using EventLog = std::vector<std::string>;

inline plat::DialogTemplate PlainForm(int id) {
    plat::DialogTemplate t;
    t.id = id;
    return t;
}

// A screen view without pictures that records the application's calls.
class TestScreen : public CVelmoraView {
public:
    TestScreen(std::string name, EventLog* log, bool* canLeave)
        : CVelmoraView(0, PlainForm(900), kNoPanel, false), name_(std::move(name)), log_(log), canLeave_(canLeave) {}
    ~TestScreen() override { Note("deleted"); }

    void OnEnter() override { Note("enter"); }
    void OnEscape() override { Note("escape"); }
    bool CanLeave() override {
        Note("canleave");
        return !canLeave_ || *canLeave_;
    }
    void Release() override {
        Note("release");
        CVelmoraView::Release();
    }

protected:
    bool onKeyUp(int key) override {
        if (key != plat::key::F12) return false;
        Note("keyup F12");
        return true;
    }

private:
    void Note(const std::string& what) {
        if (log_) log_->push_back(name_ + ":" + what);
    }
    std::string name_;
    EventLog* log_;
    bool* canLeave_;
};

// A screen that is a top-level dialog of its own, as the duel window is; `failCreate`
// makes its window refuse to be made.
class TestDialogScreen : public CVelmoraDialog {
public:
    TestDialogScreen(EventLog* log, bool failCreate)
        : CVelmoraDialog(Form(), nullptr), log_(log), failCreate_(failCreate) {}
    ~TestDialogScreen() override {
        if (log_) log_->push_back("duel:deleted");
    }
    void OnEnter() override {
        if (log_) log_->push_back("duel:enter");
    }
    void OnEscape() override {
        if (log_) log_->push_back("duel:escape");
    }

protected:
    bool onCreate() override { return !failCreate_ && CVelmoraDialog::onCreate(); }

private:
    static plat::DialogTemplate Form() {
        plat::DialogTemplate t;
        t.id = 901;
        t.size = {800, 600};
        return t;
    }
    EventLog* log_;
    bool failCreate_;
};

}  // namespace shelltest
