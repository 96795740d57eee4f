// Start-up of the deck editor: who the player is, whether it downloads, the password
// handed over by the game program, the single running copy, the failures and their boxes,
// the keys, and the first screen.
#include "deckeditor/deck_editor_app.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <tuple>

#include "common/card_data.h"
#include "common/collection.h"
#include "common/config_download.h"
#include "common/connections_dlg.h"
#include "common/current_player.h"
#include "common/deck_chooser_dlg.h"
#include "common/deck.h"
#include "common/deck_files.h"
#include "common/dib.h"
#include "common/directories.h"
#include "common/game_message_box.h"
#include "common/log.h"
#include "common/missing_cards_dlg.h"
#include "common/password_digest.h"
#include "common/registry.h"
#include "common/server_config.h"
#include "common/spell_cost.h"
#include "common/url_file.h"
#include "deckeditor/deck_house_dlg.h"
#include "deckeditor/delete_deck_dlg.h"
#include "deckeditor/sound_system.h"
#include "deckeditor/login_dlg.h"
#include "deckeditor/spell_card_help.h"
#include "deckeditor/spell_catalog.h"
#include "platform/backend/backend.h"
#include "platform/backend/headless/headless.h"
#include "platform/sys/dirs.h"
#include "platform/core/event_loop.h"
#include "platform/core/keys.h"
#include "platform/gfx/png.h"
#include "platform/gfx/text.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/secrets.h"
#include "platform/sys/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/message_box.h"
#include "platform/ui/responder.h"
#include "url_file_test_util.h"

namespace plat {
// Failure messages name a window's kind instead of dumping its bytes.
static void PrintTo(WindowKind kind, std::ostream* os) {
    switch (kind) {
        case WindowKind::Frame: *os << "Frame"; return;
        case WindowKind::Popup: *os << "Popup"; return;
        case WindowKind::Dialog: *os << "Dialog"; return;
        case WindowKind::Child: *os << "Child"; return;
    }
    *os << "WindowKind(" << static_cast<int>(kind) << ")";
}
}  // namespace plat

namespace {

namespace fs = std::filesystem;
using orv::test::ScopedEnv;
using orv_test::CannedServer;

// Secrets stay in this process; set before anything asks for the store.
const bool kMemorySecrets = [] { return ::setenv("ORVALIS_SECRETS", "memory", 1) == 0; }();

const std::string kMachineKey = QM_Misc::GetMachineKeyPath("Orvalis");
constexpr const char* kDownloadQuestion = "Cardwright will now download your collection. Do you want to continue?";
constexpr const char* kCannotLaunch = "Unable to get costs and collections: can't launch Cardwright.";

// A web server that names itself as the only web server and serves two cards.
class FakeWebServer {
public:
    FakeWebServer()
        : m_server([this](const std::string& target) {
              if (target.rfind("/config/servers", 0) == 0)
                  return CannedServer::Answer(200, "www " + m_self + "\nlobby l\n");
              if (target.find("/costs?") != std::string::npos)
                  return CannedServer::Answer(200, "12:1:1:3\n40:2:0:11\n");
              if (target.find("/coll?") != std::string::npos) return CannedServer::Answer(200, "12:3\n40:1\n");
              return CannedServer::Answer(404, "");
          }) {
        m_self = m_server.address();
    }
    std::string address() const { return m_self; }
    // The collection requests it answered.
    std::vector<std::string> collectionRequests() const {
        std::vector<std::string> out;
        for (const auto& t : m_server.targets())
            if (t.find("/coll?") != std::string::npos) out.push_back(t);
        return out;
    }

private:
    std::string m_self;
    CannedServer m_server;
};

class CardwrightTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kMemorySecrets);
        m_cwd = fs::current_path();
        m_home = std::make_unique<orv::test::TempDir>("cardwright");
        m_env.push_back(std::make_unique<ScopedEnv>("ORVALIS_HOME", m_home->path().c_str()));
        // A download that a test does not aim refuses, and never reaches the built-in address.
        m_env.push_back(std::make_unique<ScopedEnv>("ORVALIS_WEB_SERVER", orv_test::DeadAddress().c_str()));
        m_env.push_back(std::make_unique<ScopedEnv>(plat::kSecretFdVariable, nullptr));
        plat::headless::install({1024, 768});
        plat::responder::install();
        plat::responder::reset();
        QM_Misc::ResetConfig();
        QM_Misc::SetCurrentPlayerName("");
        GetSpellCostTable().Clear();
        plat::secretStore().remove(kLocalPasswordSecret);
    }
    void TearDown() override {
        EndApp();
        plat::responder::reset();
        std::error_code ec;
        fs::current_path(m_cwd, ec);
        QM_Misc::ResetConfig();
        QM_Misc::SetCurrentPlayerName("");
        m_env.clear();
        m_home.reset();
    }

    // Ends the program object and the quit its window's end posts.
    void EndApp() {
        m_app.reset();
        plat::pumpPending();
        if (plat::quitPending()) plat::runMessageLoop();
    }
    CDeckEditorApp& NewApp(std::vector<std::string> args) {
        EndApp();
        m_app = std::make_unique<CDeckEditorApp>();
        args.insert(args.begin(), "cardwright");
        m_app->setArgs(std::move(args));
        return *m_app;
    }
    void UseServer(const std::string& address) {
        m_env.push_back(std::make_unique<ScopedEnv>("ORVALIS_WEB_SERVER", address.c_str()));
        QM_Misc::ResetConfig();
    }
    // What the game program does: the password on an inherited pipe, its number in the
    // environment.
    void HandOver(const std::string& secret) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
        ::close(fds[1]);
        m_env.push_back(std::make_unique<ScopedEnv>(plat::kSecretFdVariable, std::to_string(fds[0]).c_str()));
    }
    void SetMachine(const std::string& name, const std::string& value) {
        ASSERT_TRUE(plat::settings(plat::Hive::Machine).setString(kMachineKey, name, value));
    }
    // Cached costs and collections of alice and bob, written on 3 February 1998 at noon.
    void WriteCaches() {
        std::tm noon{};
        noon.tm_year = 98;
        noon.tm_mon = 1;
        noon.tm_mday = 3;
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        const std::time_t when = std::mktime(&noon);
        const std::pair<const char*, const char*> files[] = {
            {"default.qmsc", "12:1:1:3\n40:2:0:11\n"}, {"alice.qmcl", "12:2\n"}, {"bob.qmcl", "40:1\n"}};
        for (const auto& [name, text] : files) {
            const fs::path path = CUrlFile::CachePath(name);
            ASSERT_TRUE(orv_test::WriteFile(path, text));
            const utimbuf times{when, when};
            ASSERT_EQ(::utime(path.c_str(), &times), 0);
        }
    }
    static std::string LogText() { return plat::readFile(QM_Misc::GetLogName()).value_or(""); }
    // The boxes shown, the game's own and the standard one, in order.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& r : plat::responder::records())
            if (r.messageBox || r.dialogId == CGameMessageBox::kTemplateId) out.push_back(r.text);
        return out;
    }
    static int LoginDialogs() {
        int n = 0;
        for (const auto& r : plat::responder::records()) n += r.dialogId == CLoginDlg::kTemplateId;
        return n;
    }
    // Fills in the login dialog and presses OK.
    static void ScriptLogin(std::string name, std::string password, bool noConnect,
                            std::function<void(plat::Dialog&)> look = {}) {
        plat::responder::act(CLoginDlg::kTemplateId, [=](plat::Dialog& d) {
            d.item<plat::Edit>(CLoginDlg::kNameEdit)->setText(name);
            d.item<plat::Edit>(CLoginDlg::kPasswordEdit)->setText(password);
            if (noConnect) d.item<plat::Button>(CLoginDlg::kNoConnectCheck)->click();
            if (look) look(d);
            d.item<plat::Button>(plat::id::Ok)->click();
        });
    }
    void SaveSnapshot(const plat::Surface& shot, const std::string& name) {
        std::string error;
        EXPECT_TRUE(plat::savePng(shot, (m_cwd / name).string(), &error)) << error;
    }

    fs::path m_cwd;
    std::unique_ptr<orv::test::TempDir> m_home;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
    std::unique_ptr<CDeckEditorApp> m_app;
};

TEST_F(CardwrightTest, StartsForTheGamesPlayerLogsInAndLoadsTheCollection) {
    const auto& real = orv_test::RealServer();
    ASSERT_GT(real.port(), 0) << real.output();
    UseServer(orv_test::RealAddress());
    const std::string password = orv_test::DemoPassword();
    HandOver(password);
    plat::responder::answerText(kDownloadQuestion, CGameMessageBox::kYesButton);

    CDeckEditorApp& app = NewApp({"alice"});
    ASSERT_TRUE(app.InitInstance()) << LogText();
    EXPECT_EQ(Boxes(), std::vector<std::string>{kDownloadQuestion});
    EXPECT_EQ(std::getenv(plat::kSecretFdVariable), nullptr);
    EXPECT_EQ(app.GetPlayerName(), "alice");
    EXPECT_TRUE(app.Connected());

    int cards = 0;
    {
        std::istringstream seed(plat::readFile(orv_test::SeedDir() / "collections" / "alice.txt").value_or(""));
        for (std::string line; std::getline(seed, line);)
            if (const auto e = ParseCollectionEntry(line)) cards += e->second;
    }
    ASSERT_GT(cards, 0);
    EXPECT_EQ(app.GetCollection()->GetTotalCards(), cards);
    const std::string log = LogText();
    EXPECT_NE(log.find("--------- Launching Orvalis Cardwright Application -----------"), std::string::npos);
    EXPECT_NE(log.find("Collection of alice: " + std::to_string(cards) + " cards"), std::string::npos) << log;
    EXPECT_EQ(log.find(password), std::string::npos);
    EXPECT_EQ(fs::path(QM_Misc::GetLogName()).filename(), "orvalis_db_log0.txt");
    EXPECT_TRUE(fs::exists(CUrlFile::CachePath("alice.qmcl")));
    EXPECT_EQ(SpellCostChecksum() != 0, true);
    EXPECT_TRUE(GetSpellHelpTable().IsBuilt());
    // The editor converts 8-bit pictures with their palette as stored.
    EXPECT_FALSE(CDIB::GetPaletteBlackFix());

    // The window: centred with a title on a screen larger than 800 x 600.
    plat::Window& wnd = app.GetMainWnd();
    ASSERT_EQ(app.mainWindow(), &wnd);
    EXPECT_EQ(wnd.kind(), plat::WindowKind::Frame);
    // The window holds the sound device for its run.
    ASSERT_NE(app.GetMainWnd().GetSoundSystem(), nullptr);
    EXPECT_EQ(app.GetMainWnd().GetSoundSystem()->GetWindow(), &wnd);
    EXPECT_EQ(wnd.rect(), plat::Rect::fromXywh(112, 84, 800, 600));
    EXPECT_EQ(wnd.text(), "Orvalis Cardwright");
    const plat::Surface shot = plat::headless::snapshot(wnd);
    ASSERT_EQ(shot.width(), 800);
    // The editor's background picture, not an empty window.
    EXPECT_NE(shot.at(5, 5), plat::toPixel555(plat::rgb(0, 0, 0)));
    SaveSnapshot(shot, "cardwright_first_screen.png");

    // Keys: Enter does nothing, F12 minimises, Escape ends with 18.
    plat::headless::pressKey(plat::key::Return);
    EXPECT_FALSE(plat::quitPending());
    plat::headless::pressKey(plat::key::F12);
    EXPECT_TRUE(wnd.isMinimized());
    wnd.restore();
    plat::headless::pressKey(plat::key::Escape);
    ASSERT_TRUE(plat::quitPending());
    EXPECT_EQ(plat::runMessageLoop(), kEscapeExitCode);
    EndApp();
    EXPECT_TRUE(CDIB::GetPaletteBlackFix());
}

TEST_F(CardwrightTest, WhoThePlayerIsAndWhetherItDownloads) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::optional<std::string> localUser;  // LocalLoad 1 with this LocalUSR
        const char* localConnect;                // LocalCON; null: not set
        const char* secret;                      // in the secret service; null: none
        std::vector<std::tuple<std::string, std::string, bool>> logins;  // name, password, no-connect
        int answer;                              // to a download question; 0: none expected
        const char* question;
        const char* player;                      // null: the program ends
        bool network;
        const char* password;                    // whose digest the download carries
    };
    const char* updated = "Your collection was last updated on 2/3/1998. Would you like to update it now?";
    const Case cases[] = {
        {"the game's player keeps the cache", {"alice"}, {}, nullptr, nullptr, {}, CGameMessageBox::kNoButton, updated,
         "alice", false, nullptr},
        {"the game's player updates", {"alice"}, {}, nullptr, nullptr, {}, CGameMessageBox::kYesButton, updated, "alice",
         true, ""},
        {"only the first token of the argument", {"alice\tbob more"}, {}, nullptr, nullptr, {},
         CGameMessageBox::kNoButton, updated, "alice", false, nullptr},
        {"local login with the secret service's password", {}, "bob", nullptr, "pw-bob", {}, 0, nullptr, "bob", true,
         "pw-bob"},
        {"local login without connecting", {}, "bob", "0", "pw-bob", {}, 0, nullptr, "bob", false, nullptr},
        {"local login without a name asks", {}, "", "1", nullptr, {{"alice", "pw", true}}, 0, nullptr, "alice", false,
         nullptr},
        {"login dialog, servers left alone", {}, {}, nullptr, nullptr, {{"alice", "pw", true}}, 0, nullptr, "alice",
         false, nullptr},
        {"login dialog", {}, {}, nullptr, nullptr, {{"alice", "pw-a", false}}, 0, nullptr, "alice", true, "pw-a"},
        {"an empty name asks again", {}, {}, nullptr, nullptr, {{"", "", false}, {"bob", "pw", true}}, 0, nullptr,
         "bob", false, nullptr},
        {"a name that cannot name a file asks", {"../alice"}, {}, nullptr, nullptr, {{"a/b", "", true}, {"bob", "", true}},
         0, nullptr, "bob", false, nullptr},
        {"login cancelled", {}, {}, nullptr, nullptr, {}, 0, nullptr, nullptr, false, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        plat::responder::reset();
        plat::secretStore().remove(kLocalPasswordSecret);
        plat::settings(plat::Hive::Machine).deleteKey(kMachineKey);
        FakeWebServer server;
        UseServer(server.address());
        WriteCaches();
        GetSpellCostTable().Clear();
        if (k.localUser) {
            SetMachine(kLocalLoadValue, "1");
            SetMachine(kLocalUserValue, *k.localUser);
        }
        if (k.localConnect) SetMachine(kLocalConnectValue, k.localConnect);
        if (k.secret) {
            ASSERT_EQ(plat::secretStore().store(kLocalPasswordSecret, k.secret), plat::SecretStore::Result::Ok);
        }
        for (const auto& [name, password, noConnect] : k.logins) ScriptLogin(name, password, noConnect);
        if (k.answer) plat::responder::answerText("Would you like to update it now?", k.answer);

        CDeckEditorApp& app = NewApp(k.args);
        EXPECT_EQ(app.InitInstance(), k.player != nullptr);
        EXPECT_EQ(LoginDialogs(), static_cast<int>(k.logins.size()) + (!k.player && k.logins.empty() ? 1 : 0));
        EXPECT_EQ(Boxes(), k.question ? std::vector<std::string>{k.question} : std::vector<std::string>{});
        const auto requests = server.collectionRequests();
        EXPECT_EQ(!requests.empty(), k.network);
        if (k.password && !requests.empty()) {
            EXPECT_NE(requests[0].find("&pass=" + std::to_string(QM_Misc::HashPassword(k.password)) + "&"),
                      std::string::npos)
                << requests[0];
        }
        if (k.player) {
            EXPECT_EQ(app.GetPlayerName(), k.player);
            // From the server 12 x 3 and 40 x 1; from the caches alice 12 x 2, bob 40 x 1.
            const int expected = k.network ? 4 : std::string(k.player) == "alice" ? 2 : 1;
            EXPECT_EQ(app.GetCollection()->GetTotalCards(), expected);
            EXPECT_NE(app.mainWindow(), nullptr);
        }
        EndApp();
    }
}

// While the costs and the collection download, the connections picture with the server
// stands over everything; reading the cache shows none.
TEST_F(CardwrightTest, TheServerPictureStandsWhileTheCollectionDownloads) {
    CannedServer server([&](const std::string& target) {
        if (target.rfind("/config/servers", 0) == 0) return CannedServer::Answer(200, "www " + server.address() + "\n");
        if (target.find("/costs?") != std::string::npos) return CannedServer::Answer(200, "12:1:1:3\n40:2:0:11\n");
        if (target.find("/coll?") != std::string::npos) {
            // Slow enough for the picture to be seen.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return CannedServer::Answer(200, "12:3\n40:1\n");
        }
        return CannedServer::Answer(404, "");
    });
    UseServer(server.address());
    WriteCaches();
    // Looks at the screen's windows every few milliseconds while the program waits.
    int seen = 0;
    plat::Window watcher;
    plat::CreateParams params;
    params.kind = plat::WindowKind::Popup;
    params.rect = plat::Rect::fromXywh(0, 0, 1, 1);
    ASSERT_TRUE(watcher.create(params));
    const auto pictures = [] {
        std::vector<CConnectionsDlg*> out;
        for (plat::Window* w : plat::topLevelWindows())
            if (auto* d = dynamic_cast<CConnectionsDlg*>(w); d && d->isVisible()) out.push_back(d);
        return out;
    };
    watcher.setTimer(1, 20, [&](std::uintptr_t) {
        const auto shown = pictures();
        if (shown.size() != 1 || shown[0]->GetEndpoint() != CConnectionsDlg::kServer || !shown[0]->IsOverlayLoaded())
            return;
        if (seen++ == 0) SaveSnapshot(plat::headless::screenshot(), "cardwright_download.png");
    });

    struct Case {
        const char* what;
        int answer;
        bool downloads;
    };
    for (const Case& k : {Case{"updating", CGameMessageBox::kYesButton, true},
                          Case{"the cache", CGameMessageBox::kNoButton, false}}) {
        SCOPED_TRACE(k.what);
        seen = 0;
        plat::responder::reset();
        plat::responder::answerText("Would you like to update it now?", k.answer);
        CDeckEditorApp& app = NewApp({"alice"});
        ASSERT_TRUE(app.InitInstance()) << LogText();
        EXPECT_EQ(seen > 0, k.downloads);
        EXPECT_TRUE(pictures().empty());
        if (k.downloads) {
            // The update button downloads again behind the same picture.
            seen = 0;
            plat::headless::click(app.GetMainWnd(), {740, 50});
            EXPECT_GT(seen, 0);
            EXPECT_TRUE(pictures().empty());
        }
        EndApp();
    }
}

// The desktop decides the title bar, also where the program's screen is a window of 800 x 600
// on it (a real display): framed on a larger desktop, the popup on one of its own size.
TEST_F(CardwrightTest, TheDesktopDecidesTheWindowsTitleBar) {
    WriteCaches();
    SetMachine(kLocalLoadValue, "1");
    SetMachine(kLocalUserValue, "alice");
    SetMachine(kLocalConnectValue, "0");
    struct Case {
        plat::Size desktop;
        plat::WindowKind kind;
    };
    for (const Case& k : {Case{{1024, 768}, plat::WindowKind::Frame}, Case{{800, 600}, plat::WindowKind::Popup}}) {
        SCOPED_TRACE(k.desktop.cx);
        plat::headless::install({800, 600}, k.desktop);
        CDeckEditorApp& app = NewApp({});
        ASSERT_TRUE(app.InitInstance()) << LogText();
        EXPECT_EQ(app.GetMainWnd().kind(), k.kind);
        EXPECT_EQ(app.GetMainWnd().rect(), plat::Rect::fromXywh(0, 0, 800, 600));
        EndApp();
    }
}

// A relative ORVALIS_HOME names a folder below where the program was started, although the
// program works from its installation: its log, caches, settings and decks all go there.
TEST_F(CardwrightTest, ARelativeHomeKeepsEveryPerUserFileInTheOneFolder) {
    FakeWebServer server;
    UseServer(server.address());
    const fs::path top = "orv-relative-home-" + std::to_string(::getpid());
    const fs::path relative = top / "p9";
    const fs::path folder = m_cwd / relative;
    struct Cleanup {
        std::vector<fs::path> paths;
        ~Cleanup() {
            std::error_code ec;
            for (const fs::path& p : paths) fs::remove_all(p, ec);
        }
    } cleanup{{m_cwd / top, plat::dataRoot() / top}};
    m_env.push_back(std::make_unique<ScopedEnv>("ORVALIS_HOME", relative.c_str()));
    ScriptLogin("alice", "secret-pw", false);
    CDeckEditorApp& app = NewApp({});
    ASSERT_TRUE(app.InitInstance()) << LogText();
    const fs::path install = fs::current_path();
    ASSERT_NE(install, m_cwd);
    const std::optional<fs::path> decks = PlayerDeckFolder("alice");
    ASSERT_TRUE(decks);
    ASSERT_TRUE(MakeDeckFolder(*decks));
    EXPECT_TRUE(fs::exists(folder / "orvalis_db_log0.txt"));
    EXPECT_TRUE(fs::exists(folder / "Cache" / "alice.qmcl"));
    EXPECT_TRUE(fs::exists(folder / "user.settings"));
    EXPECT_TRUE(fs::is_directory(folder / "Decks" / "alice"));
    EXPECT_FALSE(fs::exists(install / top));
    EndApp();  // before the folder goes
}

TEST_F(CardwrightTest, APasswordInTheSettingsFileIsNeverUsed) {
    FakeWebServer server;
    UseServer(server.address());
    SetMachine(kLocalLoadValue, "1");
    SetMachine(kLocalUserValue, "bob");
    SetMachine(kLocalPasswordValue, "plain-text");
    CDeckEditorApp& app = NewApp({});
    ASSERT_TRUE(app.InitInstance());
    const auto requests = server.collectionRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("&pass=" + std::to_string(QM_Misc::HashPassword("")) + "&"), std::string::npos);
    const std::string log = LogText();
    EXPECT_NE(log.find("A password in the settings file is not used"), std::string::npos);
    EXPECT_EQ(log.find("plain-text"), std::string::npos);
}

TEST_F(CardwrightTest, StartFailuresEachWithItsBox) {
    struct Case {
        const char* what;
        std::function<void()> before;
        std::vector<std::string> args;
        std::vector<std::string> boxes;
        int loginDialogs;
    };
    std::unique_ptr<plat::InstanceLock> otherCopy;
    fs::path gone;
    const Case cases[] = {
        {"another copy runs",
         [&] { otherCopy = std::make_unique<plat::InstanceLock>(kInstanceLockName); },
         {"alice"},
         {},
         0},
        {"the first download is refused", [] {}, {"alice"}, {kDownloadQuestion}, 0},
        {"the login is cancelled", [] {}, {}, {}, 1},
        {"nothing to load",
         [&] {
             UseServer(orv_test::DeadAddress());
             SetMachine(kLocalLoadValue, "1");
             SetMachine(kLocalUserValue, "alice");
         },
         {},
         {kCannotLaunch},
         0},
        {"the server refuses the handed-over password",
         [&] {
             const auto& real = orv_test::RealServer();
             ASSERT_GT(real.port(), 0);
             UseServer(orv_test::RealAddress());
             HandOver("not-the-password");
             plat::responder::answerText(kDownloadQuestion, CGameMessageBox::kYesButton);
         },
         {"alice"},
         {kDownloadQuestion, "Received error from spell server: Unknown player or wrong password.", kCannotLaunch},
         0},
        {"no home and no current folder",
         [&] {
             SetMachine("Home", ".");
             gone = orv::test::MakeTempDir("gone");
             fs::current_path(gone);
             fs::remove(gone);
         },
         {"alice"},
         {"Registry entry 'Home' missing or corrupt, attempting to continue anyway",
          "Installation problem: registry corrupted?"},
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        plat::responder::reset();
        plat::settings(plat::Hive::Machine).deleteKey(kMachineKey);
        k.before();
        CDeckEditorApp& app = NewApp(k.args);
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(Boxes(), k.boxes);
        EXPECT_EQ(LoginDialogs(), k.loginDialogs);
        EXPECT_EQ(app.mainWindow(), nullptr);
        EndApp();
        otherCopy.reset();
        fs::current_path(m_cwd);
        // Nothing holds the lock any longer.
        EXPECT_TRUE(plat::InstanceLock(kInstanceLockName).held());
    }
}

TEST_F(CardwrightTest, OneRunningCopyAndTheLoginDialog) {
    // The first copy holds the lock as long as it runs; a second ends silently.
    FakeWebServer server;
    UseServer(server.address());
    WriteCaches();
    ScriptLogin("alice", "secret-pw", true, [this](plat::Dialog& d) {
        EXPECT_EQ(d.text(), "Login to Cardwright");
        auto* box = d.item<plat::Button>(CLoginDlg::kNoConnectCheck);
        EXPECT_TRUE(box->checked());
        d.updateNow();
        const plat::Surface shot = plat::headless::snapshot(d);
        SaveSnapshot(shot, "cardwright_login.png");
    });
    CDeckEditorApp& first = NewApp({});
    ASSERT_TRUE(first.InitInstance());
    EXPECT_EQ(LoginDialogs(), 1);
    EXPECT_FALSE(plat::InstanceLock(kInstanceLockName).held());
    EXPECT_EQ(LogText().find("secret-pw"), std::string::npos);
    m_app.release();  // the first copy keeps running

    plat::responder::reset();
    CDeckEditorApp* runningFirst = &first;
    {
        CDeckEditorApp second;
        second.setArgs({"cardwright", "bob"});
        EXPECT_FALSE(second.InitInstance());
        EXPECT_TRUE(plat::responder::records().empty());
    }
    delete runningFirst;
    EndApp();
    EXPECT_TRUE(plat::InstanceLock(kInstanceLockName).held());
}

// Return goes to the focused push button, else to OK: a focused check box is left as it is
// (Space works it), so that Tab, Tab and Return after the name log in.
TEST_F(CardwrightTest, ReturnInTheLoginDialogLeavesTheCheckBoxAlone) {
    using plat::key::Return;
    using plat::key::Space;
    using plat::key::Tab;
    struct Case {
        const char* what;
        std::vector<int> keys;  // after the name; the password is typed after the first
        int result;
        bool noConnect;
    };
    const Case cases[] = {
        {"Return on the check box", {Tab, Tab, Return}, plat::id::Ok, false},
        {"Space ticks it, then Return", {Tab, Tab, Space, Return}, plat::id::Ok, true},
        {"Space twice, then Return", {Tab, Tab, Space, Space, Return}, plat::id::Ok, false},
        {"Return on OK", {Tab, Tab, Tab, Return}, plat::id::Ok, false},
        {"Return on Cancel", {Tab, Tab, Tab, Tab, Return}, plat::id::Cancel, false},
    };
    for (const Case& k : cases) {
        // A row that ends otherwise than it should stops there; the next rows still run.
        [&] {
            SCOPED_TRACE(k.what);
            plat::responder::reset();
            plat::responder::act(CLoginDlg::kTemplateId, [&](plat::Dialog&) {
                plat::headless::typeText("alice");
                for (std::size_t i = 0; i < k.keys.size(); ++i) {
                    plat::headless::pressKey(k.keys[i]);
                    if (i == 0) plat::headless::typeText("secret-pw");
                }
            });
            CLoginDlg dlg;
            ASSERT_EQ(dlg.doModal(nullptr), k.result);
            if (k.result != plat::id::Ok) return;
            EXPECT_EQ(dlg.GetName(), "alice");
            EXPECT_EQ(dlg.GetPassword(), "secret-pw");
            EXPECT_EQ(dlg.GetNoConnect(), k.noConnect);
        }();
    }
}

// The program itself, headless: it starts from the cache with its window, also when no
// sound device opens, and ends saying so (status 3) once nothing can reach it; a second copy
// started while a first one holds the lock ends at once without touching the first one's log.
TEST_F(CardwrightTest, TheProgramRunsAndASecondCopyEndsAtOnce) {
    WriteCaches();
    SetMachine(kLocalLoadValue, "1");
    SetMachine(kLocalUserValue, "alice");
    SetMachine(kLocalConnectValue, "0");
    m_env.push_back(std::make_unique<ScopedEnv>("ORVALIS_VIDEO", "headless"));
    m_env.push_back(std::make_unique<ScopedEnv>("ORVALIS_SOUND", "sdl"));
    m_env.push_back(std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "no-such-driver"));
    UseServer(orv_test::DeadAddress());
    const fs::path log = m_home->path() / "orvalis_db_log0.txt";

    std::string error;
    auto first = plat::startProcess({ORV_CARDWRIGHT_PROGRAM}, {}, &error);
    ASSERT_TRUE(first) << error;
    // Generous for a busy machine: it ends within a second or two.
    std::optional<int> firstEnd;
    for (int i = 0; i < 3600 && !(firstEnd = first->tryWait()); ++i) ::usleep(50000);
    if (!firstEnd) {
        ::kill(first->pid(), SIGTERM);
        first->wait();
    }
    EXPECT_EQ(firstEnd, std::optional<int>(plat::kNoDisplayExitCode)) << "the first copy waited with nothing to wake it";
    const std::string text = plat::readFile(log).value_or("");
    EXPECT_NE(text.find("Collection of alice: 2 cards, 1 different"), std::string::npos) << text;
    EXPECT_NE(text.find("Unable to initialize direct sound"), std::string::npos) << text;

    // The lock a running first copy holds.
    plat::InstanceLock running(kInstanceLockName);
    ASSERT_TRUE(running.held());
    auto second = plat::startProcess({ORV_CARDWRIGHT_PROGRAM, "bob"}, {}, &error);
    ASSERT_TRUE(second) << error;
    std::optional<int> secondEnd;
    for (int i = 0; i < 3600 && !(secondEnd = second->tryWait()); ++i) ::usleep(50000);
    if (!secondEnd) {
        ::kill(second->pid(), SIGTERM);
        second->wait();
    }
    EXPECT_EQ(secondEnd, std::optional<int>(0));
    EXPECT_EQ(plat::readFile(log).value_or(""), text);
    EXPECT_FALSE(fs::exists(m_home->path() / "orvalis_db_log1.txt"));
}

TEST(SpellCatalog, EveryCardOnceInIdOrderAndBuiltOnce) {
    const auto cards = SpellCatalog();
    ASSERT_EQ(cards.size(), 238u);
    for (std::size_t i = 1; i < cards.size(); ++i) EXPECT_LT(cards[i - 1].id, cards[i].id);
    EXPECT_EQ(cards.front().id, 4);
    EXPECT_STREQ(cards.front().name, "Wrack");
    EXPECT_EQ(cards.back().id, 713);
    // The editor's kinds: 1, 2, 3 and 5, never 4; two structures keep the editor's kind.
    for (const SpellCatalogCard& c : cards) EXPECT_TRUE(c.kind == 1 || c.kind == 2 || c.kind == 3 || c.kind == 5) << c.id;
    const auto kindOf = [&](int id) {
        for (const SpellCatalogCard& c : cards)
            if (c.id == id) return c.kind;
        return 0;
    };
    EXPECT_EQ(kindOf(152), 2);
    EXPECT_EQ(kindOf(302), 3);
    EXPECT_EQ(kindOf(9), 5);

    CSpellHelpTable table;
    BuildSpellCatalog(table);
    ASSERT_NE(table.GetAt(40), nullptr);
    EXPECT_EQ(table.GetAt(40)->name, "Revenants");
    EXPECT_EQ(table.GetAt(40)->picture, "40.bmp");
    EXPECT_EQ(table.GetAt(16), nullptr);
    CSpellHelpEntry* before = table.GetAt(40);
    BuildSpellCatalog(table);
    EXPECT_EQ(table.GetAt(40), before);
}

// The desktop decides the title bar; the window is centred on the screen it is laid out on,
// which is the desktop itself (headless) or a window of the main window's size on it (a real
// display, whose window the desktop frames and centres). Without room for the frame the window
// is a maximised popup at the corner, also on a screen smaller than the window on a larger
// desktop.
TEST(MainWindow, PlacementByDesktopSize) {
    struct Case {
        plat::Size desktop;
        plat::Size screen;
        plat::WindowKind kind;
        plat::Rect rect;
    };
    const Case cases[] = {
        {{800, 600}, {800, 600}, plat::WindowKind::Popup, plat::Rect::fromXywh(0, 0, 800, 600)},
        {{801, 600}, {801, 600}, plat::WindowKind::Popup, plat::Rect::fromXywh(0, 0, 800, 600)},
        {{800, 601}, {800, 601}, plat::WindowKind::Popup, plat::Rect::fromXywh(0, 0, 800, 600)},
        {{640, 480}, {640, 480}, plat::WindowKind::Popup, plat::Rect::fromXywh(0, 0, 800, 600)},
        {{1024, 768}, {1024, 768}, plat::WindowKind::Frame, plat::Rect::fromXywh(112, 84, 800, 600)},
        {{1921, 1081}, {1921, 1081}, plat::WindowKind::Frame, plat::Rect::fromXywh(560, 240, 800, 600)},
        {{1024, 768}, {800, 600}, plat::WindowKind::Frame, plat::Rect::fromXywh(0, 0, 800, 600)},
        {{1920, 1080}, {800, 600}, plat::WindowKind::Frame, plat::Rect::fromXywh(0, 0, 800, 600)},
        {{1024, 768}, {640, 480}, plat::WindowKind::Popup, plat::Rect::fromXywh(0, 0, 800, 600)},
        {{1024, 768}, {800, 599}, plat::WindowKind::Popup, plat::Rect::fromXywh(0, 0, 800, 600)},
    };
    for (const Case& k : cases) {
        const plat::CreateParams cp = CDeckEditorWnd::Placement(k.desktop, k.screen);
        const std::string where = std::to_string(k.desktop.cx) + "x" + std::to_string(k.desktop.cy) + " on " +
                                  std::to_string(k.screen.cx) + "x" + std::to_string(k.screen.cy);
        EXPECT_EQ(cp.kind, k.kind) << where;
        EXPECT_EQ(cp.rect, k.rect) << where;
        EXPECT_EQ(cp.maximized, k.kind == plat::WindowKind::Popup) << where;
        EXPECT_TRUE(cp.visible);
    }
}

TEST(StartupTexts, DateOfTheCacheAndTheFirstToken) {
    std::tm t{};
    t.tm_year = 98;
    t.tm_mon = 1;
    t.tm_mday = 3;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    EXPECT_EQ(CDeckEditorApp::LastUpdatedQuestion(std::mktime(&t)),
              "Your collection was last updated on 2/3/1998. Would you like to update it now?");
    EXPECT_EQ(CDeckEditorApp::FirstToken("alice"), "alice");
    EXPECT_EQ(CDeckEditorApp::FirstToken("  alice bob"), "alice");
    EXPECT_EQ(CDeckEditorApp::FirstToken("alice\r\nbob"), "alice");
    EXPECT_EQ(CDeckEditorApp::FirstToken(" \t"), "");
}

}  // namespace

// ---- The main window, driven with the mouse as a player would ----

namespace {

plat::Point Mid(const plat::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Every card's copies in use are the copies in the deck, and never more than are owned.
void ExpectCountsAgree(CQmCollection& collection, const CDeckEditorWnd& wnd) {
    for (int i = 0; i < collection.GetEntryCount(); ++i) {
        const CCollectionEntry* e = collection.GetEntry(i);
        EXPECT_EQ(e->used, wnd.GetDeckList().CountOf(e->cardId)) << e->cardId;
        EXPECT_LE(e->used, e->owned) << e->cardId;
    }
}

// Selects the line that holds `text` and presses OK.
void ChooseLine(plat::Dialog& d, int listId, const std::string& text) {
    auto* list = d.item<plat::ListBox>(listId);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i)
        if (list->text(i).find(text) != std::string::npos) list->setCurSel(i);
    d.item<plat::Button>(plat::id::Ok)->click();
}

}  // namespace

class CardwrightSessionTest : public CardwrightTest {
protected:
    // alice (or `player`) logged in from the game program, her collection from the real server.
    CDeckEditorWnd& Start(const std::string& player = "alice") {
        const auto& real = orv_test::RealServer();
        EXPECT_GT(real.port(), 0) << real.output();
        UseServer(orv_test::RealAddress());
        HandOver(orv_test::DemoPassword());
        plat::responder::answerText(kDownloadQuestion, CGameMessageBox::kYesButton);
        CDeckEditorApp& app = NewApp({player});
        EXPECT_TRUE(app.InitInstance()) << LogText();
        return app.GetMainWnd();
    }
    CQmCollection& Collection() { return *m_app->GetCollection(); }
    fs::path Folder() {
        // The player's decks are per-user data, below the test's own home.
        const fs::path folder = PlayerDeckFolder("alice").value_or(fs::path());
        EXPECT_EQ(folder, fs::path(QM_Misc::GetDirectory(QM_Misc::kDeckDir)) / "alice");
        EXPECT_EQ(folder.string().rfind(m_home->path().string(), 0), 0u) << folder;
        return folder;
    }
    // Names the deck and picks the house by clicking its picture, then OK.
    static void ScriptHouse(const std::string& name, int house, const std::string& snapshot = {}) {
        plat::responder::act(CDeckHouseDlg::kTemplateId, [=](plat::Dialog& d) {
            d.item<plat::Edit>(CDeckHouseDlg::kNameEdit)->setText(name);
            if (house) plat::headless::click(d, Mid(CDeckHouseDlg::HouseRect(house)));
            if (!snapshot.empty()) SnapshotOf(d, snapshot);
            plat::headless::click(d, Mid(CDeckHouseDlg::OkRect()));
        });
    }
    static void SnapshotOf(plat::Window& w, const std::string& name) {
        std::string error;
        EXPECT_TRUE(plat::savePng(plat::headless::snapshot(w), name, &error)) << error;
    }
    // Double clicks the collection's first card until the deck holds `size` cards.
    void Fill(CDeckEditorWnd& wnd, int size) {
        int slot = 0;
        while (wnd.GetDeckList().GetCount() < size && slot < CDeckEditorWnd::kSlots) {
            const int before = wnd.GetDeckList().GetCount();
            plat::headless::doubleClick(wnd, Mid(CDeckEditorWnd::CollectionSlot(slot)));
            if (wnd.GetDeckList().GetCount() == before) ++slot;
        }
    }
};

TEST_F(CardwrightSessionTest, BuildSaveReopenRenameAndDeleteADeck) {
    CDeckEditorWnd& wnd = Start();
    ASSERT_TRUE(wnd.exists());
    CQmCollection& coll = Collection();

    // A card dragged from the collection onto the deck, one dropped elsewhere goes back.
    const std::vector<int> first = wnd.ShownCollection();
    ASSERT_FALSE(first.empty());
    plat::headless::drag(wnd, Mid(CDeckEditorWnd::CollectionSlot(0)), {200, 400});
    EXPECT_EQ(wnd.GetDeckList().CountOf(first[0]), 1);
    plat::headless::drag(wnd, Mid(CDeckEditorWnd::CollectionSlot(1)), {700, 270});
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 1);
    ExpectCountsAgree(coll, wnd);
    // A card dragged from the deck back to the collection.
    plat::headless::drag(wnd, Mid(CDeckEditorWnd::DeckCell(0, 0)), {300, 150});
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 0);
    ExpectCountsAgree(coll, wnd);

    // Thirty cards by double clicks; hovering describes a card.
    Fill(wnd, 30);
    ASSERT_EQ(wnd.GetDeckList().GetCount(), 30);
    ExpectCountsAgree(coll, wnd);
    plat::headless::mouseMove(wnd, {20, 320});
    EXPECT_NE(wnd.GetDescription().find("\r\n"), std::string::npos);
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kCardsChanged);
    SnapshotOf(wnd, (m_cwd / "cardwright_deck.png").string());

    // Right click: the card help, large.
    plat::responder::act(CSpellCardHelp::kTemplateId,
                         [this](plat::Dialog& d) { SnapshotOf(d, (m_cwd / "cardwright_card_help.png").string()); });
    plat::headless::click(wnd, Mid(CDeckEditorWnd::CollectionSlot(0)), plat::MouseButton::Right);

    // Save: the house and name dialog, then the file.
    ScriptHouse("Fire Deck", 11, (m_cwd / "cardwright_house.png").string());
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kSaveButton));
    const fs::path fire = Folder() / "Fire Deck.dck";
    ASSERT_TRUE(fs::exists(fire)) << LogText();
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kUnchanged);
    EXPECT_TRUE(wnd.HasHouse());
    EXPECT_NE(std::find(Boxes().begin(), Boxes().end(), std::string(CDeckEditorWnd::kSavedText)), Boxes().end());
    CDeck saved;
    saved.LoadFromFile(fire);
    EXPECT_EQ(saved.GetCardCount(), 30);
    EXPECT_EQ(saved.GetHouse(), 11);
    EXPECT_EQ(saved.GetName(), "Fire Deck");
    // What the duel's deck chooser checks before play.
    EXPECT_TRUE(saved.CheckMinimumSize(true, {}));
    SnapshotOf(wnd, (m_cwd / "cardwright_saved.png").string());

    // A new deck, then the saved one again from the chooser.
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kNewButton));
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 0);
    EXPECT_FALSE(wnd.HasHouse());
    ExpectCountsAgree(coll, wnd);
    // The game's chooser in editing mode: Cancel shown.
    plat::responder::act(CChooseDeckDlg::kTemplateId, [this](plat::Dialog& d) {
        EXPECT_TRUE(d.item(plat::id::Cancel)->isVisible());
        EXPECT_EQ(d.item<plat::ListBox>(CChooseDeckDlg::kList)->text(0), "Fire Deck (War)");
        SnapshotOf(d, (m_cwd / "cardwright_chooser.png").string());
        ChooseLine(d, CChooseDeckDlg::kList, "Fire Deck");
    });
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kLoadButton));
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 30);
    EXPECT_EQ(wnd.GetDeck().GetHouse(), 11);
    EXPECT_EQ(wnd.GetDeckFileName(), fire.string());
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kUnchanged);
    ExpectCountsAgree(coll, wnd);

    // Renamed with the house button, saved under the new name without asking again.
    ScriptHouse("Water Deck", 0);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kHouseSmall));
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kNameOrHouseChanged);
    const auto dialogsBefore = plat::responder::records().size();
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kSaveButton));
    for (auto i = dialogsBefore; i < plat::responder::records().size(); ++i)
        EXPECT_NE(plat::responder::records()[i].dialogId, CDeckHouseDlg::kTemplateId);
    const fs::path water = Folder() / "Water Deck.dck";
    ASSERT_TRUE(fs::exists(water));
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kUnchanged);

    // The old file deleted.
    plat::responder::act(CDeleteDeckDlg::kTemplateId, [this](plat::Dialog& d) {
        SnapshotOf(d, (m_cwd / "cardwright_delete.png").string());
        EXPECT_EQ(d.item<plat::ListBox>(CDeleteDeckDlg::kList)->count(), 2);
        ChooseLine(d, CDeleteDeckDlg::kList, "Fire Deck");
    });
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kDeleteButton));
    EXPECT_FALSE(fs::exists(fire));
    EXPECT_TRUE(fs::exists(water));

    // Nothing unsaved: Escape ends at once.
    plat::headless::pressKey(plat::key::Escape);
    ASSERT_TRUE(plat::quitPending());
    EXPECT_EQ(plat::runMessageLoop(), kEscapeExitCode);
}

// The deck editor's Help buttons when no browser can be started: each says so in a box that
// names the local help page's whole file address, to open by hand.
TEST_F(CardwrightSessionTest, WithoutABrowserTheHelpButtonsNameTheHelpFile) {
    CDeckEditorWnd& wnd = Start();
    fs::create_directories(Folder());
    ScopedEnv browser("ORVALIS_BROWSER", (m_home->path() / "no-such-browser").c_str());
    const auto clickHelp = [](int button) {
        return [button](plat::Dialog& d) {
            plat::Window* help = d.child(button);
            ASSERT_NE(help, nullptr);
            plat::headless::click(*help, {5, 5});
        };
    };
    struct Case {
        const char* page;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"HelpCardwright", [&] { plat::headless::click(wnd, Mid(CDeckEditorWnd::kHelpButton)); }},
        {"HelpDeleteDeck",
         [&] {
             plat::responder::act(CDeleteDeckDlg::kTemplateId, clickHelp(CDeleteDeckDlg::kHelpButton));
             plat::headless::click(wnd, Mid(CDeckEditorWnd::kDeleteButton));
         }},
        {"HelpChooseDeck",
         [&] {
             plat::responder::act(CChooseDeckDlg::kTemplateId, clickHelp(CChooseDeckDlg::kHelpButton));
             plat::headless::click(wnd, Mid(CDeckEditorWnd::kLoadButton));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        plat::responder::reset();
        c.press();
        plat::pumpPending();
        std::string text;
        // The program's own box (or the standard one) holds the text.
        for (const plat::responder::Record& r : plat::responder::records())
            if (r.text.rfind("The help page could not be opened.", 0) == 0 ||
                r.text.rfind("Unable to launch your web browser.", 0) == 0)
                text = r.text;
        EXPECT_NE(text.find("\n\nYou can open this address in a web browser yourself:\nfile:///"), std::string::npos)
            << text;
        const std::string end = std::string("/Help/") + c.page + ".htm";
        EXPECT_TRUE(text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) << text;
    }
}

// The browser program starts and ends with a failure a moment later (xdg-open that finds no
// browser): the box that names the help file comes from the event loop all the same.
TEST_F(CardwrightSessionTest, ABrowserProgramThatEndsWithAFailureNamesTheHelpFile) {
    CDeckEditorWnd& wnd = Start();
    const fs::path opener = m_home->path() / "opener";
    std::ofstream(opener) << "#!/bin/sh\nexit 4\n";
    fs::permissions(opener, fs::perms::owner_all);
    ScopedEnv browser("ORVALIS_BROWSER", opener.c_str());
    plat::responder::reset();
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kHelpButton));
    // The browser program is a real process: up to 30 s of real time, whatever the loop's clock.
    std::string text;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         text.empty() && std::chrono::steady_clock::now() < end;) {
        plat::pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const plat::responder::Record& r : plat::responder::records())
            if (r.text.rfind("The help page could not be opened.", 0) == 0) text = r.text;
    }
    EXPECT_NE(text.find("\n\nYou can open this address in a web browser yourself:\nfile:///"), std::string::npos)
        << text;
    const std::string end = "/Help/HelpCardwright.htm";
    EXPECT_TRUE(text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) << text;
}

TEST_F(CardwrightSessionTest, NoMoreCopiesThanOwnedAndTheFilters) {
    CDeckEditorWnd& wnd = Start();
    CQmCollection& coll = Collection();
    // Card 22 (Sword of Zana): alice owns two.
    const CCollectionEntry* sword = coll.FindEntry(22);
    ASSERT_NE(sword, nullptr);
    ASSERT_EQ(sword->owned, 2);
    // Only Hero cards of War... found by the filters: houses, kinds and costs.
    wnd.HouseFlags().fill(false);
    wnd.KindFlags().fill(false);
    const int house = GetSpellCost(22).GetHouse();
    ASSERT_TRUE(IsHouse(house));
    wnd.HouseFlags()[static_cast<std::size_t>(house - 1)] = true;
    wnd.KindFlags()[3] = true;
    std::vector<int> shown = wnd.ShownCollection();
    auto at = std::find(shown.begin(), shown.end(), 22);
    ASSERT_NE(at, shown.end());
    const int slot = static_cast<int>(at - shown.begin());
    for (int i = 0; i < 4; ++i) plat::headless::doubleClick(wnd, Mid(CDeckEditorWnd::CollectionSlot(slot)));
    EXPECT_EQ(wnd.GetDeckList().CountOf(22), 2);
    ExpectCountsAgree(coll, wnd);
    // With both copies in the deck the card leaves the collection row.
    shown = wnd.ShownCollection();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), 22), shown.end());

    // The filters as a table: which flags, which cards pass.
    struct Case {
        const char* what;
        std::function<void(CDeckEditorWnd&)> set;
        std::function<bool(int id)> passes;
    };
    const auto houseOf = [](int id) { return GetSpellCost(id).GetHouse(); };
    const auto kindOf = [](int id) { return GetSpellHelp(id)->kind; };
    const auto total = [](int id) { return GetSpellCost(id).Total(); };
    const Case cases[] = {
        {"all", [](CDeckEditorWnd&) {}, [](int) { return true; }},
        {"no house", [](CDeckEditorWnd& w) { w.HouseFlags().fill(false); }, [](int) { return false; }},
        {"War only",
         [](CDeckEditorWnd& w) {
             w.HouseFlags().fill(false);
             w.HouseFlags()[10] = true;
         },
         [&](int id) { return houseOf(id) == 11; }},
        {"Summoning only",
         [](CDeckEditorWnd& w) { w.KindFlags() = {true, false, false, false}; },
         [&](int id) { return kindOf(id) == 1; }},
        {"heroes with conjurations",
         [](CDeckEditorWnd& w) { w.KindFlags() = {false, false, false, true}; },
         [&](int id) { return kindOf(id) == 5 || kindOf(id) == 4; }},
        {"low cost", [](CDeckEditorWnd& w) { w.CostFlags() = {true, false, false}; },
         [&](int id) { return total(id) <= 3; }},
        {"high cost", [](CDeckEditorWnd& w) { w.CostFlags() = {false, false, true}; },
         [&](int id) { return total(id) >= 7; }},
    };
    // The card still has copies left in the deck-free collection.
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kClearButton));
    for (const Case& c : cases) {
        plat::headless::click(wnd, Mid(CDeckEditorWnd::kClearButton));
        c.set(wnd);
        int expected = 0;
        for (int i = 0; i < coll.GetEntryCount(); ++i) {
            const CCollectionEntry* e = coll.GetEntry(i);
            expected += e->used < e->owned && c.passes(e->cardId);
        }
        wnd.ShownCollection();
        EXPECT_EQ(coll.GetFilteredCount(), expected) << c.what;
        for (int i = 0; i < coll.GetFilteredCount(); ++i) EXPECT_TRUE(c.passes(coll.GetFiltered(i)->cardId)) << c.what;
    }

    // The same by clicking: the house tab, every house toggle off, then Clear brings them back.
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kClearButton));
    plat::headless::click(wnd, Mid(CDeckEditorWnd::TabRect(CDeckEditorWnd::kHouseTab)));
    EXPECT_EQ(wnd.GetCurrentTab(), CDeckEditorWnd::kHouseTab);
    for (const plat::Rect& r : CDeckEditorWnd::ToggleRects(CDeckEditorWnd::kHouseTab)) plat::headless::click(wnd, Mid(r));
    EXPECT_TRUE(wnd.ShownCollection().empty());
    SnapshotOf(wnd, (m_cwd / "cardwright_no_house.png").string());
    // Help opens only over a card.
    const std::size_t dialogs = plat::responder::records().size();
    plat::headless::click(wnd, {700, 400}, plat::MouseButton::Right);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::CollectionSlot(0)), plat::MouseButton::Right);
    EXPECT_EQ(plat::responder::records().size(), dialogs);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kReverseButton));
    EXPECT_FALSE(wnd.ShownCollection().empty());
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kClearButton));
    EXPECT_EQ(wnd.ShownCollection().size(), 7u);
    EXPECT_EQ(wnd.CollectionSlider().GetPosition(), 0);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kCollectionRight));
    EXPECT_EQ(wnd.CollectionSlider().GetPosition(), 1);
}

// A card held in a drag (pressed on, not yet released) when the player leaves or starts
// over belongs to the deck that is saved on the way.
TEST_F(CardwrightSessionTest, EveryWayOutWithACardHeldSavesEveryCard) {
    struct Way {
        const char* what;
        std::function<void(CDeckEditorWnd&)> leave;
        bool quits;
    };
    // (Escape with a card held only puts the card back: EscapeDuringADragOnlyPutsTheCardBack.)
    const Way ways[] = {
        {"closing the window",
         [](CDeckEditorWnd& w) {
             plat::postMessage(&w, plat::msg::Close);
             plat::pumpPending();
         },
         true},
        {"Exit", [](CDeckEditorWnd& w) { plat::headless::click(w, Mid(CDeckEditorWnd::kExitButton)); }, true},
        {"New Deck", [](CDeckEditorWnd& w) { plat::headless::click(w, Mid(CDeckEditorWnd::kNewButton)); }, false},
        {"Load Deck",
         [](CDeckEditorWnd& w) {
             plat::responder::answer(CChooseDeckDlg::kTemplateId, plat::id::Cancel);
             plat::headless::click(w, Mid(CDeckEditorWnd::kLoadButton));
         },
         false},
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        plat::responder::reset();
        CDeckEditorWnd& wnd = Start();
        Fill(wnd, 31);
        ASSERT_EQ(wnd.GetDeckList().GetCount(), 31);
        const std::vector<int> built = [&] {
            CDeck d;
            wnd.GetDeckList().ToDeck(d);
            return d.GetCardIds();
        }();
        // Pressed on the deck's first card and held there.
        plat::headless::mouseDown(wnd, Mid(CDeckEditorWnd::DeckCell(0, 0)));
        plat::headless::mouseMove(wnd, {300, 200});
        ASSERT_EQ(wnd.GetDeckList().GetCount(), 30);
        const std::string name = "Held " + std::to_string(++n);
        plat::responder::answerText(CDeckEditorWnd::kSaveQuestion, plat::id::Yes);
        ScriptHouse(name, 11);
        way.leave(wnd);
        const fs::path file = Folder() / (name + ".dck");
        ASSERT_TRUE(fs::exists(file)) << LogText();
        CDeck saved;
        saved.LoadFromFile(file);
        std::vector<int> ids = saved.GetCardIds();
        std::vector<int> expected = built;
        std::sort(ids.begin(), ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
        EXPECT_EQ(plat::quitPending(), way.quits);
        if (!way.quits) ExpectCountsAgree(Collection(), wnd);
        plat::headless::mouseUp(wnd, {300, 200});
        EndApp();
    }
}

// Escape while a card is held (from the deck or from the collection) only puts the card
// back: no save question, the program goes on, and the release that follows drops nothing.
// Escape with no card held takes the Exit path as before.
TEST_F(CardwrightSessionTest, EscapeDuringADragOnlyPutsTheCardBack) {
    CDeckEditorWnd& wnd = Start();
    CQmCollection& coll = Collection();
    Fill(wnd, 5);
    ASSERT_EQ(wnd.GetModified(), CDeckEditorWnd::kCardsChanged);
    const auto deckIds = [&] {
        CDeck d;
        wnd.GetDeckList().ToDeck(d);
        std::vector<int> ids = d.GetCardIds();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // A collection slot with a copy left to take.
    int spare = -1;
    const std::vector<int> shown = wnd.ShownCollection();
    for (std::size_t slot = 0; slot < shown.size() && spare < 0; ++slot)
        for (int i = 0; i < coll.GetEntryCount(); ++i)
            if (coll.GetEntry(i)->cardId == shown[slot] && coll.GetEntry(i)->used < coll.GetEntry(i)->owned)
                spare = static_cast<int>(slot);
    ASSERT_GE(spare, 0);
    struct Drag {
        const char* what;
        plat::Point from;
        plat::Point over;  // where the card is held, and released after Escape
    };
    const Drag drags[] = {
        {"from the deck over the collection", Mid(CDeckEditorWnd::DeckCell(0, 0)), {300, 150}},
        {"from the collection over the deck", Mid(CDeckEditorWnd::CollectionSlot(spare)), {200, 400}},
    };
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.what);
        plat::responder::reset();
        const std::vector<int> before = deckIds();
        plat::headless::mouseDown(wnd, drag.from);
        plat::headless::mouseMove(wnd, drag.over);
        plat::headless::pressKey(plat::key::Escape);
        EXPECT_TRUE(plat::responder::records().empty()) << plat::responder::records().front().text;
        EXPECT_FALSE(plat::quitPending());
        EXPECT_EQ(deckIds(), before);
        plat::headless::mouseUp(wnd, drag.over);
        EXPECT_EQ(deckIds(), before);
        ExpectCountsAgree(coll, wnd);
        if (plat::quitPending()) plat::runMessageLoop();
    }
    // No card held: the changed deck is asked about, and No ends the program with 18.
    plat::responder::reset();
    plat::responder::answerText(CDeckEditorWnd::kSaveQuestion, plat::id::No);
    plat::headless::pressKey(plat::key::Escape);
    ASSERT_EQ(plat::responder::records().size(), 1u);
    EXPECT_EQ(plat::responder::records()[0].text, CDeckEditorWnd::kSaveQuestion);
    ASSERT_TRUE(plat::quitPending());
    EXPECT_EQ(plat::runMessageLoop(), kEscapeExitCode);
}

// Deck files are one file whatever the letter case of their names: saving asks before it
// replaces one, and the chooser lists ".DCK" files too.
TEST_F(CardwrightSessionTest, ANameInOtherLetterCaseIsTheSameDeckFile) {
    CDeckEditorWnd& wnd = Start();
    Fill(wnd, 30);
    ScriptHouse("Fire Deck", 11);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kSaveButton));
    ASSERT_TRUE(fs::exists(Folder() / "Fire Deck.dck"));

    plat::headless::click(wnd, Mid(CDeckEditorWnd::kNewButton));
    Fill(wnd, 31);
    plat::responder::reset();
    ScriptHouse("FIRE deck", 4);
    plat::responder::answerText(CDeckEditorWnd::kReplaceQuestion, CGameMessageBox::kYesButton);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kSaveButton));
    const std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), std::string(CDeckEditorWnd::kReplaceQuestion)), 1);
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kUnchanged);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(Folder())) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Fire Deck.dck"});
    CDeck saved;
    saved.LoadFromFile(Folder() / "Fire Deck.dck");
    EXPECT_EQ(saved.GetCardCount(), 31);
    EXPECT_EQ(saved.GetName(), "FIRE deck");

    // Once saved, the house button sits lower.
    plat::responder::reset();
    plat::responder::answer(CDeckHouseDlg::kTemplateId, plat::id::Cancel);
    plat::headless::click(wnd, {720, 314});
    int houseDialogs = 0;
    for (const auto& r : plat::responder::records()) houseDialogs += r.dialogId == CDeckHouseDlg::kTemplateId;
    EXPECT_EQ(houseDialogs, 1);

    // A file named in capitals from elsewhere is listed and loads.
    CDeck other = saved;
    other.SetName("Shouted");
    other.SaveToFile(Folder() / "SHOUTED.DCK");
    plat::responder::act(CChooseDeckDlg::kTemplateId, [](plat::Dialog& d) {
        auto* list = d.item<plat::ListBox>(CChooseDeckDlg::kList);
        EXPECT_EQ(list->count(), 2);
        ChooseLine(d, CChooseDeckDlg::kList, "Shouted");
    });
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kLoadButton));
    EXPECT_EQ(wnd.GetDeck().GetName(), "Shouted");
    EXPECT_EQ(wnd.GetDeckFileName(), (Folder() / "SHOUTED.DCK").string());
}

// Every card's name is drawn whole in its card, however long; New Deck forgets the text
// of the card last described.
TEST_F(CardwrightSessionTest, NamesFitTheirCardsAndNewDeckClearsTheDescription) {
    CDeckEditorWnd& wnd = Start();
    for (const SpellCatalogCard& card : SpellCatalog()) {
        for (int width : {CDeckEditorWnd::kDeckNameWidth, CDeckEditorWnd::kCollectionNameWidth})
            EXPECT_LE(plat::textExtent(wnd.NameFont(card.name, width), card.name).cx, width) << card.name;
    }
    Fill(wnd, 3);
    plat::headless::mouseMove(wnd, Mid(CDeckEditorWnd::DeckCell(0, 0)));
    EXPECT_FALSE(wnd.GetDescription().empty());
    plat::responder::answerText(CDeckEditorWnd::kSaveQuestion, plat::id::No);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kNewButton));
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 0);
    EXPECT_EQ(wnd.GetDescription(), "");
}

// The save question is the standard box, whose underlined N answers it from the keyboard:
// the deck is let go unsaved.
TEST_F(CardwrightSessionTest, TheSaveQuestionAnswersToItsLetter) {
    CDeckEditorWnd& wnd = Start();
    Fill(wnd, 3);
    plat::responder::reset();
    plat::responder::actText(
        CDeckEditorWnd::kSaveQuestion, [](plat::Dialog&) { plat::headless::pressKey('N'); }, plat::id::Cancel);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kNewButton));
    ASSERT_EQ(plat::responder::records().size(), 1u);  // no house dialog: nothing saved
    EXPECT_EQ(plat::responder::records()[0].dialogId, plat::kMessageBoxId);
    EXPECT_EQ(plat::responder::records()[0].answer, plat::id::No);
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 0);
}

TEST_F(CardwrightSessionTest, AnUnsavedDeckIsNeverLost) {
    CDeckEditorWnd& wnd = Start();
    Fill(wnd, 12);
    ASSERT_EQ(wnd.GetDeckList().GetCount(), 12);

    // New: save, but the small deck is not saved anyway: the deck stays.
    plat::responder::answerText(CDeckEditorWnd::kSaveQuestion, plat::id::Yes);
    plat::responder::answerText("Do you want to save this deck anyway?", CGameMessageBox::kNoButton);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kNewButton));
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 12);
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kCardsChanged);

    // Load: save, then the house dialog cancelled: the deck stays, and no chooser opens.
    Fill(wnd, 30);
    plat::responder::answerText(CDeckEditorWnd::kSaveQuestion, plat::id::Yes);
    plat::responder::answer(CDeckHouseDlg::kTemplateId, plat::id::Cancel);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kLoadButton));
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 30);
    for (const auto& r : plat::responder::records()) EXPECT_NE(r.dialogId, CChooseDeckDlg::kTemplateId);

    // OK without a house, or with a name that cannot name a file, is refused.
    CDeck before = wnd.GetDeck();
    plat::responder::act(CDeckHouseDlg::kTemplateId, [](plat::Dialog& d) {
        auto& dlg = dynamic_cast<CDeckHouseDlg&>(d);
        d.item<plat::Edit>(CDeckHouseDlg::kNameEdit)->setText("../../evil");
        plat::headless::click(d, Mid(CDeckHouseDlg::HouseRect(2)));
        plat::headless::click(d, Mid(CDeckHouseDlg::OkRect()));
        EXPECT_FALSE(dlg.ended());
        // Typed characters outside letters, digits and blanks do not get in.
        d.item<plat::Edit>(CDeckHouseDlg::kNameEdit)->setText("");
        d.item<plat::Edit>(CDeckHouseDlg::kNameEdit)->setFocus();
        const int beeps = CMaskEdit::BeepCount();
        plat::headless::typeText("Life!");
        EXPECT_EQ(d.item<plat::Edit>(CDeckHouseDlg::kNameEdit)->text(), "Life");
        EXPECT_EQ(CMaskEdit::BeepCount(), beeps + 1);
        plat::headless::click(d, Mid(CDeckHouseDlg::CancelRect()));
    });
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kSaveButton));
    EXPECT_EQ(wnd.GetDeck().GetName(), before.GetName());
    EXPECT_FALSE(fs::exists(m_home->path() / "evil.dck"));
    EXPECT_EQ(CDeckHouseDlg::CleanName("../../evil"), "");
    for (const std::string& b : Boxes()) EXPECT_NE(b, CDeckEditorWnd::kSavedText);

    // A file that cannot be written: the message, and the deck still unsaved.
    fs::create_directories(Folder() / "Stuck.dck" / "inside");
    ScriptHouse("Stuck", 5);
    plat::responder::answerText(CDeckEditorWnd::kReplaceQuestion, CGameMessageBox::kYesButton);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kSaveButton));
    bool told = false;
    for (const std::string& b : Boxes()) told |= b.rfind(CDeckEditorWnd::kWriteError, 0) == 0;
    EXPECT_TRUE(told);
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kCardsChanged);
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 30);

    // A deck of cards alice does not own: refusing their removal keeps the chooser open,
    // and Cancel then keeps the editor's deck and its counts in the collection.
    ASSERT_EQ(Collection().FindEntry(713), nullptr);
    CDeck foreign;
    foreign.SetName("Borrowed");
    foreign.SetHouse(3);
    foreign.SetCardIds(std::vector<int>(4, 713));
    fs::create_directories(Folder());
    foreign.SaveToFile(Folder() / "Borrowed.dck");
    plat::responder::answerText(CDeckEditorWnd::kSaveQuestion, plat::id::No);
    plat::responder::answer(CRemCardsDlg::kTemplateId, CRemCardsDlg::kChooseAnother);
    plat::responder::act(CChooseDeckDlg::kTemplateId, [](plat::Dialog& d) {
        ChooseLine(d, CChooseDeckDlg::kList, "Borrowed");
        EXPECT_FALSE(d.ended());
        d.item<plat::Button>(plat::id::Cancel)->click();
    });
    const std::string name = wnd.GetDeck().GetName();
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kLoadButton));
    EXPECT_EQ(wnd.GetDeck().GetName(), name);
    EXPECT_NE(wnd.GetDeck().GetHouse(), 3);
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 30);
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kCardsChanged);
    ExpectCountsAgree(Collection(), wnd);

    // Escape with unsaved changes asks; Cancel stays.
    plat::responder::answerText(CDeckEditorWnd::kSaveQuestion, plat::id::Cancel);
    plat::headless::pressKey(plat::key::Escape);
    EXPECT_FALSE(plat::quitPending());
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 30);
}

TEST_F(CardwrightSessionTest, EditingTakesASmallDeckWithoutTheCardsNotOwned) {
    CDeckEditorWnd& wnd = Start();
    CQmCollection& coll = Collection();
    ASSERT_GT(coll.GetEntryCount(), 0);
    const int owned = coll.GetEntry(0)->cardId;
    ASSERT_EQ(coll.FindEntry(713), nullptr);
    CDeck partial;
    partial.SetName("Partial");
    partial.SetHouse(3);
    partial.SetCardIds({owned, 713, 713});
    fs::create_directories(Folder());
    partial.SaveToFile(Folder() / "Partial.dck");

    // The missing-cards dialog offers editing, not play; no 30-card minimum afterwards.
    plat::responder::act(CRemCardsDlg::kTemplateId, [](plat::Dialog& d) {
        EXPECT_TRUE(d.item(CRemCardsDlg::kEditButton)->isVisible());
        EXPECT_FALSE(d.item(CRemCardsDlg::kPlayButton)->isVisible());
        d.item<plat::Button>(CRemCardsDlg::kEditButton)->click();
    });
    plat::responder::act(CChooseDeckDlg::kTemplateId, [](plat::Dialog& d) {
        EXPECT_EQ(d.item<plat::ListBox>(CChooseDeckDlg::kList)->text(0), "[INVALID] Partial (Hope)");
        ChooseLine(d, CChooseDeckDlg::kList, "Partial");
    });
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kLoadButton));
    EXPECT_EQ(wnd.GetDeck().GetName(), "Partial");
    EXPECT_EQ(wnd.GetDeck().GetCardIds(), std::vector<int>{owned});
    EXPECT_EQ(wnd.GetDeckFileName(), (Folder() / "Partial.dck").string());
    // The deck on screen is not the file's any more.
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kCardsChanged);
    ExpectCountsAgree(coll, wnd);
    for (const std::string& b : Boxes()) EXPECT_EQ(b.find("only 1 card"), std::string::npos) << b;
}

TEST_F(CardwrightSessionTest, UpdatingTheCollectionTakesTheSavedDeckUpAgain) {
    CDeckEditorWnd& wnd = Start();
    Fill(wnd, 30);
    // Unsaved changes and No: nothing happens.
    plat::responder::answerText("Updating Collection will discard", CGameMessageBox::kNoButton);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kUpdateButton));
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 30);
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kCardsChanged);

    ScriptHouse("Kept", 4);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kSaveButton));
    ASSERT_TRUE(fs::exists(Folder() / "Kept.dck"));
    const std::vector<int> before = wnd.GetDeck().GetCardIds();

    const std::size_t requests = plat::responder::records().size();
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kUpdateButton));
    // Nothing unsaved: no question; the deck comes back with its house, unchanged.
    for (std::size_t i = requests; i < plat::responder::records().size(); ++i)
        EXPECT_EQ(plat::responder::records()[i].text.find("Updating Collection"), std::string::npos);
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 30);
    EXPECT_EQ(wnd.GetDeck().GetHouse(), 4);
    EXPECT_TRUE(wnd.HasHouse());
    EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kUnchanged);
    EXPECT_EQ(wnd.GetDeck().GetCardIds(), before);
    ExpectCountsAgree(Collection(), wnd);
}

// A new player's home has no decks folder yet: Delete a Deck makes it and opens with an
// empty list, OK disabled, under its three picture buttons.
TEST_F(CardwrightSessionTest, DeleteADeckOnANewHomeOpensWithAnEmptyList) {
    CDeckEditorWnd& wnd = Start();
    ASSERT_FALSE(fs::exists(Folder().parent_path()));
    bool opened = false;
    plat::responder::act(CDeleteDeckDlg::kTemplateId, [&](plat::Dialog& d) {
        opened = true;
        EXPECT_EQ(d.item<plat::ListBox>(CDeleteDeckDlg::kList)->count(), 0);
        EXPECT_FALSE(d.item(plat::id::Ok)->isEnabled());
        for (int id : {CDeleteDeckDlg::kHelpButton, int(plat::id::Cancel), int(plat::id::Ok)})
            EXPECT_TRUE(d.item<plat::Button>(id)->hasPictures()) << id;
        SnapshotOf(d, (m_cwd / "cardwright_delete_empty.png").string());
    });
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kDeleteButton));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(fs::is_directory(Folder()));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kDownloadQuestion});
}

// A deck of many more columns than a page (carol owns one of every card): the slider's thumb
// follows the mouse, its track pages by one page, and the left arrow steps, each pressed where
// it lies in the bottom of the deck's area, above which the deck's cards answer.
TEST_F(CardwrightSessionTest, TheDeckSliderAndArrowsAnswerOverTheirWholeRegions) {
    CDeckEditorWnd& wnd = Start("carol");
    CQmCollection& coll = Collection();
    for (int i = 0; i < coll.GetEntryCount(); ++i) {
        const int id = coll.GetEntry(i)->cardId;
        if (wnd.GetDeckList().CountOf(id) == 0 && coll.UseCard(id) && !wnd.AddToDeck(id, false)) coll.UnuseCard(id);
    }
    // The slider's range follows the deck as it is drawn.
    wnd.invalidate();
    plat::pumpPending();
    CSpriteSlider& slider = wnd.DeckSlider();
    const int maximum = slider.GetMaximum();
    const int page = slider.PageStep();
    // Room for a page either way that ends short of both ends.
    ASSERT_GT(maximum, 2 * page);
    const plat::Rect band = CDeckEditorWnd::kDeckSliderRect;
    const int y = band.top + 2;
    struct Case {
        const char* what;
        int from;
        std::function<plat::Point()> at;  // where the press is
        int dragTo;                       // 0: a click
        int to;
    };
    const Case cases[] = {
        {"the thumb dragged to the right end", 0, [&] { return plat::Point{slider.ThumbLeft() + 3, y}; }, band.right,
         maximum},
        {"a press on the track right of the thumb", 1, [&] { return plat::Point{band.right - 3, y}; }, 0, 1 + page},
        {"a press on the track left of the thumb", maximum - 1, [&] { return plat::Point{band.left + 3, y}; }, 0,
         maximum - 1 - page},
        {"the left arrow", 1, [&] { return plat::Point{CDeckEditorWnd::kDeckLeft.right - 3, y}; }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slider.SetPosition(c.from);
        const plat::Point at = c.at();
        ASSERT_TRUE(CDeckEditorWnd::kDeckArea.contains(at));
        if (c.dragTo)
            plat::headless::drag(wnd, at, {c.dragTo, y});
        else
            plat::headless::click(wnd, at);
        EXPECT_EQ(slider.GetPosition(), c.to);
    }
    // The right arrow lies right of the deck's area: this only checks that it steps.
    const plat::Point right{CDeckEditorWnd::kDeckRight.left + 3, y};
    ASSERT_FALSE(CDeckEditorWnd::kDeckArea.contains(right));
    slider.SetPosition(0);
    plat::headless::click(wnd, right);
    EXPECT_EQ(slider.GetPosition(), 1);
    ExpectCountsAgree(coll, wnd);
}

// A card dropped on the deck's slider or its left arrow, where they lie in the deck's area,
// joins the deck as one dropped among its cards.
TEST_F(CardwrightSessionTest, ACardDroppedOnTheDeckSliderJoinsTheDeck) {
    CDeckEditorWnd& wnd = Start();
    const int y = CDeckEditorWnd::kDeckSliderRect.top + 2;
    // Each from its own slot: a second press on the same card would be a double click, which
    // adds the card wherever the drop is.
    const std::tuple<const char*, int, plat::Point> drops[] = {
        {"the slider", 0, {CDeckEditorWnd::kDeckSliderRect.left + 50, y}},
        {"the left arrow", 1, {CDeckEditorWnd::kDeckLeft.right - 3, y}},
    };
    for (const auto& [what, slot, at] : drops) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(CDeckEditorWnd::kDeckArea.contains(at));
        const int before = wnd.GetDeckList().GetCount();
        const int id = wnd.ShownCollection().at(static_cast<std::size_t>(slot));
        const int copies = wnd.GetDeckList().CountOf(id);
        plat::headless::drag(wnd, Mid(CDeckEditorWnd::CollectionSlot(slot)), at);
        EXPECT_EQ(wnd.GetDeckList().GetCount(), before + 1);
        EXPECT_EQ(wnd.GetDeckList().CountOf(id), copies + 1);
        ExpectCountsAgree(Collection(), wnd);
    }
}

// An update that takes away cards of the deck taken up again offers the missing-cards dialog in
// its editing form, as Load Deck does. Either answer ends with the deck without the cards no
// longer owned, under its file's name: Edit Deck takes it at once, Choose Deck opens the chooser,
// where the same deck is chosen and its own offer answered with Edit.
TEST_F(CardwrightSessionTest, UpdatingTheCollectionOffersToEditTheDeckWithoutTheCardsNoLongerOwned) {
    struct Case {
        const char* deck;
        int answer;  // the missing-cards dialog's button after the update
        int choosers;
    };
    const Case cases[] = {
        {"Edited", CRemCardsDlg::kEditButton, 0},
        {"Chosen", CRemCardsDlg::kChooseButton, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        CDeckEditorWnd& wnd = Start();
        Fill(wnd, 30);
        ScriptHouse(c.deck, 4);
        plat::headless::click(wnd, Mid(CDeckEditorWnd::kSaveButton));
        const fs::path file = Folder() / (std::string(c.deck) + ".dck");
        ASSERT_TRUE(fs::exists(file));
        const int gone = wnd.GetDeck().GetCardIds().front();
        const int copies = wnd.GetDeckList().CountOf(gone);
        // The new collection no longer holds that card.
        wnd.SetCollectionReloader([&] {
            for (int i = 0; i < Collection().GetEntryCount(); ++i)
                if (Collection().GetEntry(i)->cardId == gone) Collection().GetEntry(i)->owned = 0;
            return true;
        });
        plat::responder::reset();
        std::vector<std::string> offered;
        plat::responder::act(CRemCardsDlg::kTemplateId, [&](plat::Dialog& d) {
            EXPECT_TRUE(d.item(CRemCardsDlg::kEditButton)->isVisible());
            EXPECT_FALSE(d.item(CRemCardsDlg::kPlayButton)->isVisible());
            auto* list = d.item<plat::ListBox>(CRemCardsDlg::kList);
            for (int i = 0; i < list->count(); ++i) offered.push_back(list->text(i));
            d.item<plat::Button>(c.answer)->click();
        });
        plat::responder::act(CChooseDeckDlg::kTemplateId,
                             [&](plat::Dialog& d) { ChooseLine(d, CChooseDeckDlg::kList, c.deck); });
        plat::responder::act(CRemCardsDlg::kTemplateId,
                             [](plat::Dialog& d) { d.item<plat::Button>(CRemCardsDlg::kEditButton)->click(); });
        plat::headless::click(wnd, Mid(CDeckEditorWnd::kUpdateButton));
        CCardList missing;
        for (int i = 0; i < copies; ++i) missing.Add(gone);
        EXPECT_EQ(offered, CRemCardsDlg::MissingLines(missing));
        int choosers = 0;
        for (const plat::responder::Record& r : plat::responder::records())
            choosers += r.dialogId == CChooseDeckDlg::kTemplateId;
        EXPECT_EQ(choosers, c.choosers);
        EXPECT_EQ(wnd.GetDeckList().GetCount(), 30 - copies);
        EXPECT_EQ(wnd.GetDeckList().CountOf(gone), 0);
        EXPECT_EQ(wnd.GetDeckFileName(), file.string());
        EXPECT_EQ(wnd.GetModified(), CDeckEditorWnd::kCardsChanged);
        ExpectCountsAgree(Collection(), wnd);
        for (const std::string& b : Boxes()) EXPECT_EQ(b.find("not in your collection"), std::string::npos) << b;
    }
}

// A box that opens while another waits (the browser program fails under a question) has the
// program's own look too.
TEST_F(CardwrightSessionTest, ABoxOverABoxHasTheProgramsOwnLook) {
    CDeckEditorWnd& wnd = Start();
    Fill(wnd, 1);
    const fs::path opener = m_home->path() / "opener";
    std::ofstream(opener) << "#!/bin/sh\nsleep 2\nexit 4\n";
    fs::permissions(opener, fs::perms::owner_all);
    ScopedEnv browser("ORVALIS_BROWSER", opener.c_str());
    const auto failed = [] {
        for (const plat::responder::Record& r : plat::responder::records())
            if (r.text.rfind("The help page could not be opened.", 0) == 0) return &r;
        return static_cast<const plat::responder::Record*>(nullptr);
    };
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kHelpButton));
    ASSERT_EQ(failed(), nullptr);
    bool underQuestion = false;
    plat::responder::actText(
        "Updating Collection will discard",
        [&](plat::Dialog&) {
            // The browser program is a real process: up to 30 s of real time.
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                 !failed() && std::chrono::steady_clock::now() < end;) {
                plat::pumpPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            underQuestion = failed() != nullptr;
        },
        plat::id::No);
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kUpdateButton));
    ASSERT_TRUE(underQuestion);
    EXPECT_EQ(failed()->dialogId, CGameMessageBox::kTemplateId);
    EXPECT_EQ(wnd.GetDeckList().GetCount(), 1);
}

// A web page opens behind the browser's "Connecting" picture, over the window or the dialog
// whose Help asked for it; the keys stay with the dialog, and the picture goes by itself.
TEST_F(CardwrightSessionTest, HelpShowsTheBrowsersConnectingPictureOverWhatAskedForIt) {
    CDeckEditorWnd& wnd = Start();
    const ScopedEnv browser("ORVALIS_BROWSER", "/bin/true");
    const auto picture = []() -> CConnectionsDlg* {
        for (plat::Window* w : plat::topLevelWindows())
            if (auto* p = dynamic_cast<CConnectionsDlg*>(w); p && p->isVisible()) return p;
        return nullptr;
    };
    const auto onTop = [](plat::Window& w, plat::Point local) {
        plat::Window* at = plat::windowFromPoint(w.clientToScreen(local));
        return at ? at->topLevel() : nullptr;
    };
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kHelpButton));
    CConnectionsDlg* shown = picture();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetEndpoint(), CConnectionsDlg::kBrowser);
    EXPECT_EQ(onTop(wnd, {400, 300}), shown);
    // A click closes it.
    plat::headless::click(*shown, {20, 20});
    plat::pumpPending();
    EXPECT_EQ(picture(), nullptr);

    bool overDialog = false, escapeReachedDialog = false;
    plat::responder::act(CDeleteDeckDlg::kTemplateId, [&](plat::Dialog& d) {
        plat::headless::click(*d.child(CDeleteDeckDlg::kHelpButton), {5, 5});
        CConnectionsDlg* p = picture();
        overDialog = p && onTop(d, {d.clientRect().width() / 2, d.clientRect().height() / 2}) == p;
        plat::headless::pressKey(plat::key::Escape);
        escapeReachedDialog = d.ended() && d.result() == plat::id::Cancel;
    });
    plat::headless::click(wnd, Mid(CDeckEditorWnd::kDeleteButton));
    EXPECT_TRUE(overDialog);
    EXPECT_TRUE(escapeReachedDialog);
    plat::pumpUntil([&] { return !picture(); }, 5000);
    EXPECT_EQ(picture(), nullptr);
}

TEST_F(CardwrightTest, HouseDialogWantsAHouseKnowsTheOtherDescriptionsAndCancelRestores) {
    QM_Misc::InitHome();
    // Opened without a house: OK is refused until one is picked.
    {
        CDeckHouseDlg dlg("Fire", 0, nullptr);
        plat::responder::act(CDeckHouseDlg::kTemplateId, [this](plat::Dialog& d) {
            plat::headless::click(d, Mid(CDeckHouseDlg::OkRect()));
            EXPECT_FALSE(d.ended());
            // Shift and Alt: Making's other description, still house 1.
            plat::headless::keyDown(plat::key::Shift);
            plat::headless::keyDown(plat::key::Alt);
            plat::headless::click(d, Mid(CDeckHouseDlg::HouseRect(1)));
            plat::headless::keyUp(plat::key::Alt);
            plat::headless::keyUp(plat::key::Shift);
            auto& dlg = dynamic_cast<CDeckHouseDlg&>(d);
            EXPECT_EQ(dlg.GetSelection(), 13);
            EXPECT_EQ(dlg.GetHouse(), 1);
            SaveSnapshot(plat::headless::snapshot(d), "cardwright_house_other.png");
            plat::headless::click(d, Mid(CDeckHouseDlg::OkRect()));
        });
        EXPECT_EQ(dlg.DoModal(), plat::id::Ok);
        EXPECT_EQ(dlg.GetHouse(), 1);
        EXPECT_EQ(dlg.GetName(), "Fire");
        bool refused = false;
        for (const std::string& b : Boxes()) refused |= b == CDeckHouseDlg::kNoHouseText;
        EXPECT_TRUE(refused);
    }
    // Cancel gives back the house and name it opened with.
    CDeckHouseDlg dlg("Water", 6, nullptr);
    plat::responder::act(CDeckHouseDlg::kTemplateId, [](plat::Dialog& d) {
        d.item<plat::Edit>(CDeckHouseDlg::kNameEdit)->setText("Other");
        plat::headless::click(d, Mid(CDeckHouseDlg::HouseRect(9)));
        plat::headless::click(d, Mid(CDeckHouseDlg::CancelRect()));
    });
    EXPECT_EQ(dlg.DoModal(), plat::id::Cancel);
    EXPECT_EQ(dlg.GetHouse(), 6);
    EXPECT_EQ(dlg.GetName(), "Water");
}
