/*
 * Passes the screen table's calls on to the view or dialog that holds the interface, and makes its
 * window on activation.
 */
#include "game/shell/switchable_view.h"

#include "game/shell/background_view.h"
#include "game/shell/main_frame.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_dialog.h"
#include "platform/core/app.h"

CSwitchableView::~CSwitchableView() {
    // Clears the table's slot here, so it happens however the screen ends, be it by Destroy or
    // with its parent window.
    if (CVelmoraApp* app = CVelmoraApp::Get()) app->ForgetScreen(this);
}

bool CSwitchableView::Activate(int) {
    m_activated = 1;
    return true;
}

void CSwitchableFormView::OnEnter() { m_view.OnEnter(); }
void CSwitchableFormView::OnEscape() { m_view.OnEscape(); }
bool CSwitchableFormView::CanLeave() { return m_view.CanLeave(); }
CVelmoraDoc* CSwitchableFormView::GetDocument() { return m_view.GetDocument(); }
plat::Window* CSwitchableFormView::GetWnd() { return &m_view; }
void CSwitchableFormView::Release() { m_view.Release(); }

// The view takes this interface with it, so no member may be touched after the call.
void CSwitchableFormView::Destroy() { m_view.DestroyScreen(); }

bool CSwitchableFormView::Activate(int index) {
    // Set before anything can fail: a screen that failed is not activated again but thrown away
    // and made anew by GetView.
    m_activated = 1;
    plat::App* app = plat::App::instance();
    plat::Window* main = app ? app->mainWindow() : nullptr;
    if (!main) return false;
    // The document goes in before the window is made, so creation and the initial update can
    // already use it. Screen index 3 gets the child id 0xE903.
    if (auto* frame = dynamic_cast<CVMMainFrame*>(main)) m_view.SetDocument(frame->GetActiveDocument());
    if (!m_view.CreateScreenWindow(*main, kFirstPaneId + index)) return false;
    m_view.OnInitialUpdate();
    return true;
}

void CSwitchableDialogView::OnEnter() { m_dialog.OnEnter(); }
void CSwitchableDialogView::OnEscape() { m_dialog.OnEscape(); }
plat::Window* CSwitchableDialogView::GetWnd() { return &m_dialog; }
void CSwitchableDialogView::Destroy() { m_dialog.DestroyScreen(); }

bool CSwitchableDialogView::Activate(int) {
    m_activated = 1;
    // The table treats a failed creation as a screen that could not be had.
    return m_dialog.createModeless(nullptr);
}
