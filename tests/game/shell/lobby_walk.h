#pragma once
// The road a player walks into the lobby, for the tests that run the whole program: the
// splash screen's Log In, the login typed, CONTINUE, then DUEL on the contents screen.
#include <string>

#include "game/shell/lobby_login_view.h"
#include "game/shell/velmora_app.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/event_loop.h"
#include "platform/ui/edit.h"

namespace lobbywalk {

// Clicks the control `id` of a screen and handles what follows; false when it is not there.
inline bool ClickControl(CVelmoraApp& app, int screen, int id) {
    CSwitchableView* v = app.GetSlot(screen);
    plat::Window* button = v && v->GetWnd() ? v->GetWnd()->child(id) : nullptr;
    if (!button) return false;
    plat::headless::click(*button, {10, 10});
    plat::pumpPending();
    return true;
}

// From the splash screen into the lobby screen: 0, or the step that failed (2 to 5).
inline int WalkIntoLobby(CVelmoraApp& app, const std::string& name, const std::string& password) {
    if (!ClickControl(app, kSplashScreen, 1045) || app.GetCurrentIndex() != kLoginScreen) return 2;
    plat::headless::typeText(name);
    auto* login = dynamic_cast<CLobbyLoginView*>(app.GetSlot(kLoginScreen)->GetWnd());
    if (!login) return 3;
    login->focusItem(*login->item<plat::Edit>(CLobbyLoginView::IDC_PASSWORD));
    plat::headless::typeText(password);
    login->focusItem(*login->item<plat::Edit>(CLobbyLoginView::IDC_BILLBOARD));
    plat::headless::typeText(name + " plays any time");
    if (!ClickControl(app, kLoginScreen, CLobbyLoginView::IDC_CONTINUE) || app.GetCurrentIndex() != kContentsScreen)
        return 4;
    if (!ClickControl(app, kContentsScreen, 112) || app.GetCurrentIndex() != kLobbyScreen) return 5;
    return 0;
}

}  // namespace lobbywalk
