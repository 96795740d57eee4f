#pragma once
// The deck editor's application object: one running copy, the home directory and the log,
// who the player is (from the game program that started it, the local-login settings or
// the login dialog), the collection and the spell costs from the servers or the cache, and
// the main window. It also routes Enter, Escape and F12 for the whole program and offers
// every message box to the game's own box first.
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "deckeditor/deck_editor_wnd.h"
#include "platform/core/app.h"
#include "platform/core/message.h"
#include "platform/sys/instance_lock.h"
#include "platform/ui/message_box.h"

class CDeck;
class CQmCollection;

// Machine settings of the local login, under the product's key.
inline constexpr const char* kLocalLoadValue = "LocalLoad";
inline constexpr const char* kLocalUserValue = "LocalUSR";
inline constexpr const char* kLocalConnectValue = "LocalCON";
// The local-login password lives in the desktop's secret service under this name, never in
// the settings file.
inline constexpr const char* kLocalPasswordSecret = "Cardwright LocalPWD";
inline constexpr const char* kLocalPasswordValue = "LocalPWD";

inline constexpr const char* kInstanceLockName = "QUENDREL Mutex";
inline constexpr int kEscapeExitCode = 18;

class CDeckEditorApp : public plat::App {
public:
    CDeckEditorApp();
    ~CDeckEditorApp() override;

    static CDeckEditorApp* Get();

    bool InitInstance();
    int ExitInstance();
    bool LoadCostsAndCollection(bool connect);
    bool PreTranslateMessage(plat::Message& m);
    int DoMessageBox(const std::string& text, unsigned type);

    const std::string& GetPlayerName() const { return m_playerName; }
    CQmCollection* GetCollection() const { return m_collection.get(); }
    CDeck* GetDeck() const { return m_deck.get(); }
    CDeckEditorWnd& GetMainWnd() { return m_mainWindow; }
    // Whether the last start-up downloaded (rather than read only the cache).
    bool Connected() const { return m_connect; }

    // "Your collection was last updated on m/d/yyyy. ..." for a file time in local time.
    static std::string LastUpdatedQuestion(std::time_t modified);
    // The first token of a command-line argument (split at blanks, CR, LF and TAB).
    static std::string FirstToken(const std::string& argument);

protected:
    bool initInstance() override { return InitInstance(); }
    int exitInstance() override { return ExitInstance(); }
    bool preTranslateMessage(plat::Message& m) override { return PreTranslateMessage(m); }

private:
    // Start-up ends: the log line and the box when given, the arrow cursor back; false.
    bool Stop(const std::string& logLine, int level, const std::string& box = {});
    bool FindPlayer(bool& connect, bool& fromStarter);
    bool AskAboutDownload(bool& connect);
    // The spell catalogue, the costs and the collection, behind no picture.
    bool LoadCostsAndCollectionNow(bool connect);
    bool CreateMainWindow();
    void TearDown();

    std::unique_ptr<plat::InstanceLock> m_lock;
    CDeckEditorWnd m_mainWindow;
    std::unique_ptr<CDeck> m_deck;
    std::unique_ptr<CQmCollection> m_collection;
    std::string m_playerName;
    std::string m_password;
    bool m_connect = false;
    bool m_hookInstalled = false;
    plat::MessageBoxHook m_previousHook;
};
