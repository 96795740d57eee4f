// The game program.
#include <optional>

#include "common/game_message_box.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/velmora_app.h"
#include "platform/backend/backend.h"

int main(int argc, char** argv) {
    CVelmoraApp app;
    CLobbyScreen::InstallConnectionPopups();
    // Every message box is offered first to the game's own box.
    app.SetGameMessageBox([](const std::string& text, unsigned type) -> std::optional<int> {
        int result = 0;
        if (CGameMessageBox::Show(text, type, 0, result)) return result;
        return std::nullopt;
    });
    return plat::runApp(app, argc, argv);
}
