#pragma once
// The game program's application object: start-up, the table of the five screens,
// switching between them, the deferred destruction of released screens, the routing of
// Enter, Escape, F12 and the accelerator, and the program's message boxes.
//
// Screen table: 0 splash, 1 login, 2 contents, 3 lobby, 4 duel window. A slot holds the
// screen's interface from its first GetView until the WM_DESTROYVIEW that follows its
// release. The program tells the table how to make each screen (SetScreenFactory); the
// splash screen is made at start-up, the others on first use.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/shell/switchable_view.h"
#include "platform/core/app.h"
#include "platform/core/message.h"
#include "platform/ui/message_box.h"

class CVelmoraDoc;
class CVMMainFrame;

// Posted to the main window to destroy a released screen: wParam = screen index, lParam 0.
constexpr plat::MsgId WM_DESTROYVIEW = 8024;

enum ScreenIndex {
    kSplashScreen = 0,
    kLoginScreen = 1,
    kContentsScreen = 2,
    kLobbyScreen = 3,
    kDuelScreen = 4,
};
constexpr int kScreenCount = 5;
constexpr int kNoScreen = 6;

// String table ids of the application's own texts.
constexpr int IDS_CANT_CREATE_VIEW = 5;
constexpr int IDS_SOCKETS_INIT_FAILED = 103;

// The program's accelerator: Ctrl+M minimises the duel window.
constexpr int ID_MINIMIZE_DUEL = 32771;

class CVelmoraApp : public plat::App {
public:
    // Makes a screen object (not its window) and returns its interface; null when it cannot.
    using ScreenFactory = std::function<CSwitchableView*()>;
    // Offered every box first: a result when it showed the box, nothing to leave the box
    // to the standard one.
    using GameMessageBox = std::function<std::optional<int>(const std::string& text, unsigned type)>;

    CVelmoraApp();
    ~CVelmoraApp() override;

    // The running application object, or null.
    static CVelmoraApp* Get();

    // Before start-up for the splash screen (0), any time before first use for 1-4.
    void SetScreenFactory(int index, ScreenFactory factory);
    void SetGameMessageBox(GameMessageBox box);

    bool InitInstance();
    int ExitInstance();
    bool PreTranslateMessage(plat::Message& m);
    int DoMessageBox(const std::string& text, unsigned type, unsigned promptId);

    bool GetView(int index, bool activate);
    void SwitchToView(int index, bool releaseOld);
    CSwitchableView* GetCurrentView();
    bool CanLeaveCurrent();
    // The duel window while it is current, else the main window: the default parent of
    // the program's dialogs.
    plat::Window* GetActiveWindow();
    // Minimises the program: its main window, and the duel window that stands for the
    // hidden main window while a duel is current.
    void MinimizeMainWindow();
    CVelmoraDoc* GetDocument();
    void ReleaseView(int index);
    void DestroyView(int index);

    // The screen object of a slot, made (and with activate, activated) when needed.
    template <class T>
    T* GetScreen(int index, bool activate) {
        if (!GetView(index, activate)) return nullptr;
        return dynamic_cast<T*>(m_views[static_cast<std::size_t>(index)]->GetWnd());
    }

    int GetCurrentIndex() const { return m_currentIndex; }
    // A slot's interface without making anything; null for an empty slot or a bad index.
    CSwitchableView* GetSlot(int index) const;
    CVMMainFrame* GetMainFrame() const;
    const std::string& GetAppTitle() const { return m_appTitle; }

    // A screen interface that goes away empties its slot.
    void ForgetScreen(CSwitchableView* view);

protected:
    bool initInstance() override { return InitInstance(); }
    int exitInstance() override { return ExitInstance(); }
    bool preTranslateMessage(plat::Message& m) override { return PreTranslateMessage(m); }
    plat::Window* activeWindow() override { return GetActiveWindow(); }

    // The sockets' start-up; a program on a system without sockets fails here.
    virtual bool InitSockets();

private:
    bool CreateMainWindows();
    bool RouteScreenKey(const plat::Message& m);
    // Ctrl+M becomes the duel window's command while it is current; elsewhere it is passed on.
    bool RouteAccelerator(const plat::Message& m);
    // The game box when it takes the box, else the standard one (owner: the active window
    // when none is given; caption: the application title when none is given).
    int ShowBox(plat::Window* owner, const std::string& text, const std::string& caption, unsigned type);
    void OnDestroyViewMessage(plat::WParam index);
    void TearDown();

    std::array<CSwitchableView*, kScreenCount> m_views{};
    // Released and waiting for WM_DESTROYVIEW; cleared when the screen is handed out again.
    std::array<bool, kScreenCount> m_releasePending{};
    std::array<ScreenFactory, kScreenCount> m_factories;
    int m_currentIndex = kNoScreen;
    std::string m_appTitle;
    std::unique_ptr<CVelmoraDoc> m_document;
    std::unique_ptr<CVMMainFrame> m_frame;
    GameMessageBox m_gameBox;
    // The layer's message-box hook, installed with the main window, sends every box of the
    // program through ShowBox; the one before it comes back at tear-down.
    plat::MessageBoxHook m_previousBoxHook;
    bool m_boxHookInstalled = false;
};

// A message box of the program: through the application object's DoMessageBox, or the
// standard box when there is none.
int AppMessageBox(const std::string& text, unsigned type = plat::mb::Ok, unsigned promptId = 0);

// Sends a close to the main window and returns once it is handled; the screen asked may
// be destroyed meanwhile, so a caller touches none of its members afterwards.
void CloseMainWindow();
