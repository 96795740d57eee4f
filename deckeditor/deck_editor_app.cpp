/*
 * Starts the deck editor, runs its keyboard shortcuts and shuts it down. InitInstance takes the
 * instance lock, installs program-wide hooks, opens the settings and log, finds the player, loads
 * costs and collection, and creates the main window last. A step that fails ends the start with
 * false. The player's name and password, once found, serve all later downloads, including reloads
 * asked for by the window. TearDown undoes whatever part of this was done, so it also suits a
 * start that stopped halfway.
 */
#include "deckeditor/deck_editor_app.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/card_data.h"
#include "common/collection.h"
#include "common/connections_dlg.h"
#include "common/current_player.h"
#include "common/deck.h"
#include "common/dib.h"
#include "common/directories.h"
#include "common/game_message_box.h"
#include "common/log.h"
#include "common/modal_box.h"
#include "common/notice.h"
#include "common/registry.h"
#include "common/server_config.h"
#include "common/startup.h"
#include "common/url_file.h"
#include "common/web_pages.h"
#include "deckeditor/login_dlg.h"
#include "deckeditor/spell_catalog.h"
#include "platform/core/cursor.h"
#include "platform/core/event_loop.h"
#include "platform/core/keys.h"
#include "platform/core/window.h"
#include "platform/sys/process.h"
#include "platform/sys/secrets.h"
#include "platform/ui/control.h"

namespace {

// Also the product name given to SetRegistryKey, so changing it affects more than the title of the
// boxes.
constexpr const char* kAppTitle = "Cardwright";
constexpr const char* kWindowTitle = "Orvalis Cardwright";
constexpr const char* kLogName = "orvalis_db_log";

// An integer setting read as text: its leading decimal digits, 0 when there are none.
int ReadIntSetting(const CRegistryKey& key, const char* name, int def) {
    // The default takes the same route as a stored value, through text; a stored "12abc" reads as
    // 12.
    const std::string text = key.ReadString(name, std::to_string(def));
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// A name the collection, its cache and the deck folder can be made for.
bool UsablePlayerName(const std::string& name) {
    return !CUrlFile::CacheName(kUrlFileCollection, name).empty();
}

void DebugOutput(const char* text) {
    const char* on = std::getenv("ORVALIS_DEBUG_OUTPUT");
    if (on && std::strcmp(on, "1") == 0) std::fputs(text, stderr);
}

}  // namespace

CDeckEditorApp::CDeckEditorApp() = default;

// TearDown may already have run from ExitInstance; a second run finds nothing left to undo.
CDeckEditorApp::~CDeckEditorApp() { TearDown(); }

// Null when there is no application object or it is of another type.
CDeckEditorApp* CDeckEditorApp::Get() { return dynamic_cast<CDeckEditorApp*>(plat::App::instance()); }

// Gives the first word between blanks: " ann lee" becomes "ann", and a blank argument becomes
// empty.
std::string CDeckEditorApp::FirstToken(const std::string& argument) {
    const std::size_t start = argument.find_first_not_of(" \r\n\t");
    if (start == std::string::npos) return {};
    const std::size_t end = argument.find_first_of(" \r\n\t", start);
    return argument.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string CDeckEditorApp::LastUpdatedQuestion(std::time_t modified) {
    std::tm local{};
    localtime_r(&modified, &local);
    char text[160];
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions. The numbers appear as
    // month, day and year in local time.
    std::snprintf(text, sizeof text,
                  "Your collection was last updated on %d/%d/%d. Would you like to update it now?", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900);
    return text;
}

// The result is false on every path, so InitInstance can log, tell the player and leave in one
// return statement. It also puts back the arrow in place of the starting cursor. An empty log line
// or box text is skipped.
bool CDeckEditorApp::Stop(const std::string& logLine, int level, const std::string& box) {
    if (!logLine.empty()) QM_Misc::Log(logLine, level);
    if (!box.empty()) DoMessageBox(box, plat::mb::Ok);
    plat::setCursor(plat::standardCursor(plat::Cursor::Shape::Arrow));
    return false;
}

bool CDeckEditorApp::InitInstance() {
    DebugOutput("Release Version\n");

    // A second copy ends at once, without a word.
    m_lock = std::make_unique<plat::InstanceLock>(kInstanceLockName);
    if (m_lock->state() == plat::InstanceLock::State::Refused) return false;

    // Every box of the program is offered to the game's own box first, also one that opens
    // while another waits.
    m_previousHook = plat::setMessageBoxHook(
        [](plat::Window*, std::string_view text, std::string_view, unsigned type) -> std::optional<int> {
            int result = 0;
            if (CGameMessageBox::Show(std::string(text), type, 0, result)) return result;
            return std::nullopt;
        });
    // Tells TearDown that the program-wide settings were changed. It stands for the browser
    // picture and the palette setting below as well as for the hook, and stays false when the lock
    // was refused.
    m_hookInstalled = true;
    // A web page opens behind the picture of a connection to the browser.
    QM_Misc::InstallBrowserConnectingPicture();
    // The deck editor converts 8-bit pictures with their palette as stored.
    CDIB::SetPaletteBlackFix(false);

    plat::setCursor(plat::standardCursor(plat::Cursor::Shape::AppStarting));

    QM_Misc::SetRegistryKey("Quillmark", kAppTitle);
    // The log is not started yet, so this failure is only shown in a box.
    if (!QM_Misc::InitHome()) return Stop({}, 0, "Installation problem: registry corrupted?");

    QM_Misc::StartLogging(kLogName);
    QM_Misc::SetLogLevel(QM_Misc::GetProfileInt("", "LogLevel", 5));
    QM_Misc::Log("--------- Launching Orvalis Cardwright Application -----------", 4);
    // Reported here because there was no log when the lock was tried. Unlike a refusal, a failed
    // lock does not stop the program.
    if (m_lock->state() == plat::InstanceLock::State::Failed)
        QM_Misc::Log("****PECULIARITY: No single-instance lock: " + m_lock->error(), 3);
    QM_Misc::GetProgramDirectory();

    m_deck = std::make_unique<CDeck>();
    m_collection = std::make_unique<CQmCollection>(true);

    bool connect = true;
    bool fromStarter = false;
    if (!FindPlayer(connect, fromStarter)) return Stop("No player: login cancelled", 4);
    QM_Misc::SetCurrentPlayerName(m_playerName);
    QM_Misc::Log("Player " + m_playerName, 4);

    // Only a name from the command line needs this question; the settings and the login dialog
    // decide about connecting themselves.
    if (fromStarter && !AskAboutDownload(connect)) return Stop("First download of the collection refused", 4);
    m_connect = connect;

    if (!LoadCostsAndCollection(connect))
        return Stop("Unable to get costs and collections", 1,
                    "Unable to get costs and collections: can't launch Cardwright.");

    // A program without its window would only hold the lock.
    if (!CreateMainWindow()) return Stop("Couldn't create the main window", 0);
    plat::setCursor(plat::standardCursor(plat::Cursor::Shape::Arrow));
    return true;
}

// Tries three sources in turn: the command line, the local login in the settings, then the dialog.
// The first usable name wins. The command line leaves connect as the caller set it; the other two
// set it. False comes back only when the dialog is given up.
bool CDeckEditorApp::FindPlayer(bool& connect, bool& fromStarter) {
    // The password comes only from the starting program, never from the command line.
    std::optional<std::string> handed = plat::takeInheritedSecret();
    std::string name = args().size() > 1 ? FirstToken(args()[1]) : std::string();
    if (!name.empty() && !UsablePlayerName(name)) {
        QM_Misc::Log("****GLITCH: The player name on the command line cannot be used", 2);
        // An unusable name counts as none, and the search goes on with the settings.
        name.clear();
    }
    if (!name.empty()) {
        fromStarter = true;
        m_playerName = name;
        // The password is copied first, then the handed-over string is wiped, so that only the
        // member keeps it.
        m_password = handed ? *handed : std::string();
        if (!handed) QM_Misc::Log("No password was handed over", 4);
        if (handed) plat::wipeSecret(*handed);
        return true;
    }
    // Without a name from the starting program its password belongs to nobody here, so it is wiped
    // before the other sources are tried.
    if (handed) plat::wipeSecret(*handed);

    const CRegistryKey key(QM_Misc::GetMachineKeyPath(QM_Misc::GetProductName()));
    if (ReadIntSetting(key, kLocalLoadValue, 0) != 0) {
        name = key.ReadString(kLocalUserValue, "");
        if (!key.ReadString(kLocalPasswordValue, "").empty())
            QM_Misc::Log("****PECULIARITY: A password in the settings file is not used; the secret service keeps it", 3);
        if (UsablePlayerName(name)) {
            m_playerName = name;
            std::string secret;
            const auto found = plat::secretStore().lookup(kLocalPasswordSecret, &secret);
            if (found == plat::SecretStore::Result::Ok) {
                m_password = std::move(secret);
            } else {
                QM_Misc::Log("No local-login password in the secret service", 3);
                m_password.clear();
            }
            // A string that was moved from can still hold its characters, above all a short one,
            // so it is wiped after a success too.
            plat::wipeSecret(secret);
            // Connects unless the setting says 0; an absent value counts as 1.
            connect = ReadIntSetting(key, kLocalConnectValue, 1) != 0;
            return true;
        }
        QM_Misc::Log("****PECULIARITY: Local login without a usable name; asking", 3);
    }

    for (;;) {
        CLoginDlg dlg;
        if (dlg.doModal(mainWindow()) != plat::id::Ok) return false;
        // An unusable name opens a new dialog; only cancelling ends the loop without a player.
        if (!UsablePlayerName(dlg.GetName())) continue;
        m_playerName = dlg.GetName();
        m_password = dlg.GetPassword();
        connect = !dlg.GetNoConnect();
        return true;
    }
}

// The result says whether to go on, and connect says whether to download. Without a cached
// collection, No ends the start, as there is nothing to fall back on. With one, No sets connect to
// false and the start goes on.
bool CDeckEditorApp::AskAboutDownload(bool& connect) {
    const std::filesystem::path cache = CUrlFile::CachePath(CUrlFile::CacheName(kUrlFileCollection, m_playerName));
    struct stat st {};
    // Anything but a regular file, such as a folder of that name, counts as no cached collection.
    if (::stat(cache.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (DoMessageBox("Cardwright will now download your collection. Do you want to continue?", plat::mb::YesNo) !=
            plat::id::Yes)
            return false;
        connect = true;
        return true;
    }
    connect = DoMessageBox(LastUpdatedQuestion(st.st_mtime), plat::mb::YesNo) == plat::id::Yes;
    return true;
}

bool CDeckEditorApp::LoadCostsAndCollection(bool connect) {
    // The server picture stands while the downloads run.
    std::unique_ptr<CConnectionsDlg> picture;
    if (connect) {
        QM_Misc::Log("Connecting to the collection server", 4);
        picture = std::make_unique<CConnectionsDlg>(CConnectionsDlg::kServer, false);
        // If the picture cannot be shown, the downloads run without it.
        if (!picture->Show(0, false, mainWindow())) picture.reset();
    }
    const bool loaded = LoadCostsAndCollectionNow(connect);
    // Taken down after success and failure alike, if its window still exists.
    if (picture && picture->exists()) picture->destroy();
    return loaded;
}

// Builds the catalog, then gets the costs, then the collection, and stops at the first failure:
// without costs the collection is not asked for. Both loads get the same connect choice.
bool CDeckEditorApp::LoadCostsAndCollectionNow(bool connect) {
    BuildSpellCatalog(GetSpellHelpTable());
    if (!LoadSpellCosts(m_playerName, m_password, true, connect)) {
        QM_Misc::Log("No spell costs", 1);
        return false;
    }
    if (!m_collection->Download(m_password, m_playerName, true, connect)) {
        QM_Misc::Log("No collection for " + m_playerName, 1);
        return false;
    }
    QM_Misc::Log("Collection of " + m_playerName + ": " + std::to_string(m_collection->GetTotalCards()) +
                     " cards, " + std::to_string(m_collection->GetEntryCount()) + " different",
                 4);
    return true;
}

bool CDeckEditorApp::CreateMainWindow() {
    // A reload from the window asks for a connection even if the program was started without one.
    m_mainWindow.SetCollectionReloader([this] { return LoadCostsAndCollection(true); });
    // The window receives plain pointers to the collection and deck, which this class still owns,
    // so both must outlive it.
    if (!m_mainWindow.Create(kWindowTitle, plat::desktopSize(), plat::screenSize(), m_collection.get(), m_deck.get(),
                             m_playerName))
        return false;
    setMainWindow(&m_mainWindow);
    m_mainWindow.setFocus();
    // Notices from below the user interface (pictures that cannot be loaded, folders that
    // cannot be made) use the standard box, never the game's picture box, whose own pictures
    // may be what failed.
    QM_Misc::SetNoticeBox([](const std::string& text) {
        // Looked up when the notice appears rather than captured, so the box can also do without
        // an application or main window.
        CDeckEditorApp* app = CDeckEditorApp::Get();
        plat::standardMessageBox(app ? app->mainWindow() : nullptr, text, kAppTitle, plat::mb::Ok);
    });
    return true;
}

int CDeckEditorApp::ExitInstance() {
    TearDown();
    return exitCode_;
}

// Can run more than once: each step checks its state or does no harm when repeated. The window
// goes before the deck and collection because it was given pointers to them.
void CDeckEditorApp::TearDown() {
    if (m_mainWindow.exists()) {
        // The notice box uses the main window as its parent, so it is removed before that window
        // is destroyed.
        QM_Misc::SetNoticeBox({});
        m_mainWindow.destroy();
    }
    m_deck.reset();
    if (m_collection) m_collection->Clear();
    m_collection.reset();
    plat::wipeSecret(m_password);
    if (m_hookInstalled) {
        QM_Misc::SetBrowserPopup({});
        // Puts back the hook that was in place before InitInstance; the flag keeps a second run
        // from replacing it with an empty one.
        plat::setMessageBoxHook(std::move(m_previousHook));
        m_previousHook = {};
        m_hookInstalled = false;
        CDIB::SetPaletteBlackFix(true);
    }
    // Released last, so another copy cannot take the lock while this one is still shutting down.
    m_lock.reset();
}

// Sees messages before their windows do; returning true here ends their handling, and the rest
// goes to the base class.
bool CDeckEditorApp::PreTranslateMessage(plat::Message& m) {
    const int key = static_cast<int>(m.wParam);
    // Acts on release, and only while no modal box is counted. The message still travels on
    // afterwards.
    if (m.id == plat::msg::KeyUp && key == plat::key::F12 && QM_Misc::GetModalBoxCount() == 0) {
        if (m_mainWindow.exists()) m_mainWindow.minimize();
    }
    // An open dialog or message box takes its own Enter and Escape.
    if (m.id == plat::msg::KeyDown && !plat::currentModalWindow()) {
        if (key == plat::key::Escape) {
            if (m_mainWindow.exists()) {
                m_mainWindow.OnEscape();
                return true;
            }
        } else if (key == plat::key::Return) {
            // Only a multi-line edit takes Enter.
            auto* control = dynamic_cast<plat::Control*>(plat::Window::fromHandle(m.window));
            // Enter is also dropped when the message's window is no control at all.
            if (!control || !control->wantsKey(plat::key::Return)) return true;
        }
    }
    return plat::App::preTranslateMessage(m);
}

int CDeckEditorApp::DoMessageBox(const std::string& text, unsigned type) {
    return plat::messageBox(mainWindow(), text, kAppTitle, type);
}
