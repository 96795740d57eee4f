// The game program. "--training" opens a training duel from the splash screen at start, as
// the splash screen's hidden Trainer control does.
#include <algorithm>
#include <optional>

#include "common/game_message_box.h"
#include "common/startup.h"
#include "game/duel/mage_window.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/network_duels.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_app.h"
#include "platform/backend/backend.h"
#include "platform/core/event_loop.h"
#include "platform/ui/control.h"

namespace {

class COrvalisApp : public CVelmoraApp {
protected:
    bool initInstance() override {
        if (!CVelmoraApp::initInstance()) return false;
        const std::vector<std::string>& a = args();
        if (std::find(a.begin(), a.end(), "--training") != a.end()) {
            CSwitchableView* splash = GetSlot(kSplashScreen);
            if (plat::Window* view = splash ? splash->GetWnd() : nullptr)
                plat::postMessage(view, plat::msg::Command,
                                  plat::packCommand(CSplashView::IDC_TRAINER, plat::bn::Clicked), 0);
        }
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (QM_Misc::PrintUsageIfAsked(argc, argv,
                                   "usage: orvalis [--training]\n"
                                   "  --training   open a training duel at once (the splash screen's Trainer)\n"))
        return 0;
    COrvalisApp app;
    CLobbyScreen::InstallConnectionPopups();
    // Every message box is offered first to the game's own box.
    app.SetGameMessageBox([](const std::string& text, unsigned type) -> std::optional<int> {
        int result = 0;
        // Owned by the screen on show: while the duel window is current the main window is hidden.
        CVelmoraApp* self = CVelmoraApp::Get();
        if (CGameMessageBox::Show(text, type, 0, result, self ? self->GetActiveWindow() : nullptr)) return result;
        return std::nullopt;
    });
    CMageWindow::Install(app);
    // PLAY in the lobby opens the duel window on the game server the lobby names.
    InstallNetworkDuels();
    return plat::runApp(app, argc, argv);
}
