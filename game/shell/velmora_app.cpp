/*
 * Runs the program around one table of screens: start, switching, keys and message boxes.
 * InitInstance prepares the shared services, then makes the document, the frame and the splash
 * screen; SwitchToView makes the other screens when first needed. A screen that is left can be
 * released, which posts a message that PreTranslateMessage later turns into its destruction,
 * unless the screen was asked for again. Screens delete themselves and clear their slot through
 * ForgetScreen, so slots are read again after calls that may end one. TearDown takes it all down
 * and may run twice.
 */
#include "game/shell/velmora_app.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>

#include "common/directories.h"
#include "common/log.h"
#include "common/modal_box.h"
#include "common/notice.h"
#include "common/random.h"
#include "common/registry.h"
#include "common/resources.h"
#include "common/server_config.h"
#include "common/startup.h"
#include "game/shell/background_view.h"
#include "game/shell/contents_view.h"
#include "game/shell/lobby_login_view.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/main_frame.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/event_loop.h"
#include "platform/core/input.h"
#include "platform/core/keys.h"
#include "platform/core/window.h"
#include "platform/ui/control.h"

namespace {

constexpr int kMinScreenWidth = 800;
constexpr int kMinScreenHeight = 600;

bool ValidIndex(int index) { return index >= 0 && index < kScreenCount; }

// Whether a key message goes to the screen: no modal window takes it first, and it was
// meant for the screen's own top-level window.
bool KeyIsForScreen(const plat::Message& m, plat::Window* screen) {
    if (plat::currentModalWindow()) return false;
    plat::Window* target = plat::Window::fromHandle(m.window);
    // A key passes when either window is unknown. Otherwise both must share a top-level window:
    // with the duel on screen, a key for one of its controls passes and a key for the main frame
    // does not.
    return !target || !screen || !screen->exists() || target->topLevel() == screen->topLevel();
}

// The pattern must hold exactly one int conversion such as %d; text beyond 255 characters is cut
// off.
std::string Format(const char* pattern, int value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

}  // namespace

// The duel screen gets no factory here. Until SetScreenFactory supplies one, GetView reports that
// the screen cannot be made.
CVelmoraApp::CVelmoraApp() : m_appTitle(LoadResourceString(IDS_APP_TITLE)) {
    m_factories[kSplashScreen] = [] { return &(new CSplashView)->GetSwitchableView(); };
    m_factories[kLoginScreen] = [] { return &(new CLobbyLoginView)->GetSwitchableView(); };
    m_factories[kContentsScreen] = [] { return &(new CContentsView)->GetSwitchableView(); };
    m_factories[kLobbyScreen] = [] { return &(new CLobbyScreen)->GetSwitchableView(); };
}

CVelmoraApp::~CVelmoraApp() { TearDown(); }

// Null when there is no application object or it is of another class, so callers test the result.
CVelmoraApp* CVelmoraApp::Get() { return dynamic_cast<CVelmoraApp*>(plat::App::instance()); }

void CVelmoraApp::SetScreenFactory(int index, ScreenFactory factory) {
    if (ValidIndex(index)) m_factories[static_cast<std::size_t>(index)] = std::move(factory);
}

void CVelmoraApp::SetGameMessageBox(GameMessageBox box) { m_gameBox = std::move(box); }

bool CVelmoraApp::InitSockets() {
    // The socket layer needs no start-up of its own; writes to a closed peer never raise
    // a signal there.
    return true;
}

bool CVelmoraApp::InitInstance() {
    // Logging starts first, so that the failures below leave a trace.
    QM_Misc::StartLogging("orvalis_log");
    QM_Misc::Log("--------- Launching Orvalis Application -----------", 4);

    QM_Misc::SetRegistryKey("Quillmark", m_appTitle);

    if (!QM_Misc::InitHome()) return false;

    // The screen may be a window of another size on the desktop (ORVALIS_SCREEN): the 800 x 600
    // screens must fit in both.
    const plat::Size screen = plat::screenSize();
    const plat::Size desktop = plat::desktopSize();
    // Sizes equal to the minimum are enough: 1024 x 600 passes, 1024 x 599 does not. Both the
    // screen and the desktop must pass.
    const auto bigEnough = [](plat::Size s) { return s.cx >= kMinScreenWidth && s.cy >= kMinScreenHeight; };
    if (!bigEnough(screen) || !bigEnough(desktop)) {
        const std::string text = QM_Misc::GetProductName() +
                                 " requires a monitor resolution of at least 800x600.  Please change the "
                                 "resolution in your desktop's display settings and restart.";
        QM_Misc::Log("Monitor resolution too low, quitting", 0);
        DoMessageBox(text, plat::mb::Ok, 0);
        return false;
    }

    if (!InitSockets()) {
        DoMessageBox(LoadResourceString(IDS_SOCKETS_INIT_FAILED), plat::mb::Ok, IDS_SOCKETS_INIT_FAILED);
        QM_Misc::Log("Sockets failed", 0);
        return false;
    }

    QM_Misc::SetLogLevel(QM_Misc::GetProfileInt("", "LogLevel", 5));
    QM_Misc::GetProgramDirectory();
    // Mixes the process id with the time. The multiplier is odd, so two programs started in the
    // same second with different ids still get different seeds; the unsigned product may wrap
    // without harm.
    SeedLocalRandom(static_cast<std::uint32_t>(::getpid()) * 32769u ^
                             static_cast<std::uint32_t>(std::time(nullptr)));

    if (!CreateMainWindows()) return false;
    m_currentIndex = kSplashScreen;
    return true;
}

// The order matters: the document goes into the frame, and the frame is set as main window, before
// the splash screen is activated, because its activation looks for both there.
bool CVelmoraApp::CreateMainWindows() {
    m_document = std::make_unique<CVelmoraDoc>();
    if (!m_document->OnNewDocument()) return false;
    m_frame = std::make_unique<CVMMainFrame>();
    m_frame->SetActiveDocument(m_document.get());
    // The window bears the product's name on every screen; the lobby adds the realm to it.
    if (!m_frame->Create(QM_Misc::GetProductName())) {
        QM_Misc::Log("Couldn't create the main window", 0);
        return false;
    }
    setMainWindow(m_frame.get());
    // Every box of the program, the shared code's included, goes through DoMessageBox.
    m_previousBoxHook = plat::setMessageBoxHook(
        [this](plat::Window* owner, std::string_view text, std::string_view caption, unsigned type) {
            return std::optional<int>(ShowBox(owner, std::string(text), std::string(caption), type));
        });
    // The previous hook may be empty, so this flag, not the hook itself, tells TearDown that there
    // is something to put back.
    m_boxHookInstalled = true;
    // Notices from below the user interface (pictures that cannot be loaded, folders that
    // cannot be made) use the standard box, never the game's picture box, whose own
    // pictures may be what failed.
    QM_Misc::SetNoticeBox([](const std::string& text) {
        // The application is looked up when a notice comes, not captured, so the box also works
        // when there is none.
        CVelmoraApp* app = CVelmoraApp::Get();
        plat::standardMessageBox(app ? app->GetActiveWindow() : nullptr, text,
                                 app ? app->GetAppTitle() : std::string(), plat::mb::Ok);
    });

    CSwitchableView* splash = m_factories[kSplashScreen] ? m_factories[kSplashScreen]() : nullptr;
    if (!splash) {
        QM_Misc::LogResourceString(IDS_CANT_CREATE_VIEW, 0);
        return false;
    }
    // Stored before activation, so that ForgetScreen can empty the slot if the screen goes away
    // meanwhile; the next test sees that.
    m_views[kSplashScreen] = splash;
    if (!splash->Activate(kSplashScreen) || !m_views[kSplashScreen]) {
        QM_Misc::LogResourceString(IDS_CANT_CREATE_VIEW, 0);
        // An empty slot means the screen has already deleted itself and must not be destroyed a
        // second time.
        if (CSwitchableView* v = std::exchange(m_views[kSplashScreen], nullptr)) v->Destroy();
        return false;
    }
    // Both windows are shown before SetActiveView, which gives the focus to a visible view only.
    splash->GetWnd()->show();
    m_frame->show();
    m_frame->SetActiveView(dynamic_cast<CVelmoraView*>(splash->GetWnd()));
    return true;
}

int CVelmoraApp::ExitInstance() {
    TearDown();
    return exitCode_;
}

// Called by ExitInstance and again by the destructor; the second run finds the slots, the flag and
// the pointers already cleared. Screens go from the highest index down, the splash screen last,
// and each slot is emptied before its screen is destroyed.
void CVelmoraApp::TearDown() {
    for (int i = kScreenCount - 1; i >= 0; --i) {
        if (CSwitchableView* v = std::exchange(m_views[static_cast<std::size_t>(i)], nullptr)) v->Destroy();
    }
    m_releasePending = {};
    m_currentIndex = kNoScreen;
    // The installed hook captures this object, so it has to be replaced before the object ends.
    if (m_boxHookInstalled) {
        plat::setMessageBoxHook(std::move(m_previousBoxHook));
        m_previousBoxHook = {};
        m_boxHookInstalled = false;
    }
    if (m_frame) {
        QM_Misc::SetNoticeBox({});
        m_frame.reset();  // destroys the window and the views still in it
    }
    // Goes after the frame, which keeps a plain pointer to the document and asks it before
    // closing.
    m_document.reset();
}

CSwitchableView* CVelmoraApp::GetSlot(int index) const {
    return ValidIndex(index) ? m_views[static_cast<std::size_t>(index)] : nullptr;
}

CVMMainFrame* CVelmoraApp::GetMainFrame() const { return m_frame && m_frame->exists() ? m_frame.get() : nullptr; }

void CVelmoraApp::ForgetScreen(CSwitchableView* view) {
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        if (m_views[i] == view) {
            m_views[i] = nullptr;
            // The mark goes with the screen, so a destroy message still on its way cannot hit a
            // new screen made in the same slot.
            m_releasePending[i] = false;
        }
    }
}

// True means that the slot holds a screen, with its window made if activate was set. Each success
// also cancels a release that is still pending.
bool CVelmoraApp::GetView(int index, bool activate) {
    if (!ValidIndex(index)) {
        QM_Misc::Log(Format("****GLITCH: No such view %d", index), 2);
        return false;
    }
    const auto i = static_cast<std::size_t>(index);
    if (!m_views[i]) {
        // The splash screen is made only in CreateMainWindows; an empty splash slot is an error
        // here.
        CSwitchableView* made = index != kSplashScreen && m_factories[i] ? m_factories[i]() : nullptr;
        if (!made) {
            DoMessageBox(LoadResourceString(IDS_CANT_CREATE_VIEW), plat::mb::Ok, IDS_CANT_CREATE_VIEW);
            QM_Misc::LogResourceString(IDS_CANT_CREATE_VIEW, 0);
            return false;
        }
        m_views[i] = made;
    }
    if (activate && !m_views[i]->IsActivated()) {
        CSwitchableView* v = m_views[i];
        if (!v->Activate(index)) {
            // A screen without its window is of no use; the next try makes it afresh.
            QM_Misc::Log(Format("Couldn't activate view %d", index), 1);
            // If the slot no longer holds v, the screen has deleted itself and v points to nothing
            // usable.
            if (m_views[i] == v) {
                m_views[i] = nullptr;
                v->Destroy();
            }
            return false;
        }
        if (m_views[i] != v) return false;  // went away while activating
    }
    // Handed out again: whoever asked holds it now, so a destroy message on its way must
    // leave it alone.
    m_releasePending[i] = false;
    return true;
}

void CVelmoraApp::SwitchToView(int index, bool releaseOld) {
    const int old = m_currentIndex;
    if (index == old) return;
    // Set before the new screen is made, so code that runs during its creation already finds the
    // new index. Each failure further down puts the old one back.
    m_currentIndex = index;
    if (!GetView(index, true)) {
        m_currentIndex = old;
        return;
    }
    if (!GetSlot(old)) return;  // nothing to leave: made and activated, not shown
    // Asked only after the new screen is ready, so the user is not questioned about a switch that
    // cannot happen.
    if (!CanLeaveCurrent()) {
        m_currentIndex = old;
        return;
    }
    // The question may have run a modal loop; take the slots afresh.
    CSwitchableView* oldView = GetSlot(old);
    CSwitchableView* newView = GetSlot(index);
    if (!newView) {
        m_currentIndex = old;
        return;
    }
    // The old screen may have gone during the question; the switch then simply shows the new one.
    if (oldView && oldView->GetWnd()) oldView->GetWnd()->hide();
    newView->GetWnd()->show();
    CVMMainFrame* frame = GetMainFrame();
    if (index == kDuelScreen) {
        newView->GetWnd()->setFocus();
        if (frame) {
            frame->hide();
            CSwitchableView* splash = GetSlot(kSplashScreen);
            // While the duel is on screen the frame needs an active view that stays, and the
            // splash screen is never released for good. Being hidden, it takes no focus from the
            // duel window.
            frame->SetActiveView(splash ? dynamic_cast<CVelmoraView*>(splash->GetWnd()) : nullptr);
        }
    } else {
        if (frame) {
            // Shown first, so that the new view counts as visible and SetActiveView can give it
            // the focus.
            frame->show();
            frame->SetActiveView(dynamic_cast<CVelmoraView*>(newView->GetWnd()));
        }
        newView->GetWnd()->invalidate(true);
    }
    // Comes last, when the index and the active view both name the new screen, so the destroy
    // message does not find the old one current.
    if (releaseOld) ReleaseView(old);
}

CSwitchableView* CVelmoraApp::GetCurrentView() {
    if (!ValidIndex(m_currentIndex)) return nullptr;
    // The duel window is no view of the frame, so it is taken from its slot. The others are found
    // through the frame's active view, which SwitchToView changes later than the index.
    if (m_currentIndex == kDuelScreen) return m_views[kDuelScreen];
    CVMMainFrame* frame = GetMainFrame();
    CVelmoraView* view = frame ? frame->GetActiveView() : nullptr;
    return view ? &view->GetSwitchableView() : nullptr;
}

bool CVelmoraApp::CanLeaveCurrent() {
    CSwitchableView* current = GetCurrentView();
    return !current || current->CanLeave();
}

plat::Window* CVelmoraApp::GetActiveWindow() {
    if (m_currentIndex == kDuelScreen) {
        // Only once shown: a dialog owned by a hidden window would not show either.
        CSwitchableView* duel = m_views[kDuelScreen];
        if (duel && duel->GetWnd() && duel->GetWnd()->exists() && duel->GetWnd()->isShownFlag()) return duel->GetWnd();
    }
    return mainWindow();
}

void CVelmoraApp::MinimizeMainWindow() {
    // The duel window is minimized as well as the main window; when the main window is the active
    // one, it is handled once, below.
    if (plat::Window* active = GetActiveWindow(); active && active != mainWindow()) active->minimize();
    if (plat::Window* main = mainWindow()) main->minimize();
}

CVelmoraDoc* CVelmoraApp::GetDocument() {
    // The document is reached through the splash screen, so this gives null before that screen is
    // made and after TearDown.
    CSwitchableView* splash = m_views[kSplashScreen];
    return splash ? splash->GetDocument() : nullptr;
}

// Works in two steps: the pictures are freed now, the screen is destroyed when the posted message
// arrives. A switch often starts in a screen's own command handler, and destroying the screen at
// once would delete it while that handler still runs.
void CVelmoraApp::ReleaseView(int index) {
    if (!ValidIndex(index)) {
        QM_Misc::Log(Format("can't release invalid view %d", index), 3);
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    if (!m_views[i]) return;
    m_views[i]->Release();
    if (index == kSplashScreen) return;  // never destroyed
    if (!m_views[i]) return;
    m_releasePending[i] = true;
    plat::postMessage(mainWindow(), WM_DESTROYVIEW, static_cast<plat::WParam>(index), 0);
    QM_Misc::Log(Format("releasing view %d", index), 7);
}

// Destroys at once, without the checks of OnDestroyViewMessage, so no code of that screen may
// still be running.
void CVelmoraApp::DestroyView(int index) {
    if (!ValidIndex(index)) return;
    const auto i = static_cast<std::size_t>(index);
    CSwitchableView* v = std::exchange(m_views[i], nullptr);
    m_releasePending[i] = false;
    if (v) v->Destroy();
}

void CVelmoraApp::OnDestroyViewMessage(plat::WParam w) {
    if (w >= static_cast<plat::WParam>(kScreenCount)) {
        QM_Misc::Log(Format("****GLITCH: No such view %d, can't destroy", static_cast<int>(w)), 2);
        return;
    }
    const int index = static_cast<int>(w);
    QM_Misc::Log(Format("Destroying view %d", index), 6);
    const auto i = static_cast<std::size_t>(index);
    if (!m_views[i]) return;  // gone already
    // If the user leaves the lobby and returns before the message arrives, GetView has cleared the
    // mark and the index is the lobby's again: either one keeps the screen alive.
    if (index == m_currentIndex || !m_releasePending[i]) {
        QM_Misc::Log(Format("****PECULIARITY: view %d is on screen again, not destroyed", index), 3);
        return;
    }
    DestroyView(index);
}

// True means the key is used up and goes no further. Escape goes to the screen even when an edit
// has the focus, while Return is first left to a control that wants it.
bool CVelmoraApp::RouteScreenKey(const plat::Message& m) {
    const int key = static_cast<int>(m.wParam);
    if (key != plat::key::Escape && key != plat::key::Return) return false;
    CSwitchableView* current = GetCurrentView();
    // An open modal dialog or message box takes its own Enter and Escape.
    if (!current || !KeyIsForScreen(m, current->GetWnd())) return false;
    plat::Window* target = plat::Window::fromHandle(m.window);
    if (key == plat::key::Escape) {
        current->OnEscape();
        return true;
    }
    // A multi-line edit, or a line edit that sends on Return, gets the key itself.
    if (auto* control = dynamic_cast<plat::Control*>(target); control && control->wantsKey(plat::key::Return)) {
        return false;
    }
    current->OnEnter();
    return true;
}

// Handles Ctrl+M, and only while the duel screen is current; elsewhere the key stays an ordinary
// one.
bool CVelmoraApp::RouteAccelerator(const plat::Message& m) {
    if (static_cast<int>(m.wParam) != 'M' || !plat::isKeyDown(plat::key::Control)) return false;
    if (m_currentIndex != kDuelScreen) return false;
    CSwitchableView* current = GetCurrentView();
    plat::Window* duel = current ? current->GetWnd() : nullptr;
    if (!duel || !duel->exists() || !KeyIsForScreen(m, duel)) return false;
    plat::sendMessage(duel, plat::msg::Command, plat::packCommand(ID_MINIMIZE_DUEL, 1), 0);
    return true;
}

bool CVelmoraApp::PreTranslateMessage(plat::Message& m) {
    // F12 acts on release and is not used up: the message still runs through the rest of this
    // method.
    if (m.id == plat::msg::KeyUp && static_cast<int>(m.wParam) == plat::key::F12 && QM_Misc::GetModalBoxCount() == 0) {
        MinimizeMainWindow();
    }
    if (m.id == WM_DESTROYVIEW) {
        plat::Window* main = mainWindow();
        // The message counts only when addressed to the main window, where ReleaseView posts it;
        // the same id sent to another window is left to the base class.
        if (main && m.window == main->handle()) {
            OnDestroyViewMessage(m.wParam);
            return true;
        }
    }
    if (m.id == plat::msg::KeyDown && (RouteScreenKey(m) || RouteAccelerator(m))) return true;
    return plat::App::preTranslateMessage(m);
}

int CVelmoraApp::DoMessageBox(const std::string& text, unsigned type, unsigned) {
    return ShowBox(nullptr, text, m_appTitle, type);
}

int CVelmoraApp::ShowBox(plat::Window* owner, const std::string& text, const std::string& caption, unsigned type) {
    if (m_gameBox) {
        // An empty result means that the game's box did not show the text, and the standard box
        // takes over. The owner and the caption serve only that second box.
        if (std::optional<int> result = m_gameBox(text, type)) return *result;
    }
    return plat::standardMessageBox(owner ? owner : GetActiveWindow(), text, caption.empty() ? m_appTitle : caption,
                                    type);
}

int AppMessageBox(const std::string& text, unsigned type, unsigned promptId) {
    if (CVelmoraApp* app = CVelmoraApp::Get()) return app->DoMessageBox(text, type, promptId);
    return plat::messageBox(nullptr, text, {}, type);
}

void CloseMainWindow() {
    plat::App* app = plat::App::instance();
    // Sent, not posted: the document is asked before this returns. If it refuses, the program
    // simply goes on; if it agrees, the main window is already destroyed when the caller
    // continues.
    if (plat::Window* main = app ? app->mainWindow() : nullptr) plat::sendMessage(main, plat::msg::Close);
}
