// The deck editor program.
#include "common/startup.h"
#include "deckeditor/deck_editor_app.h"
#include "platform/backend/backend.h"

int main(int argc, char** argv) {
    if (QM_Misc::PrintUsageIfAsked(argc, argv,
                                   "usage: cardwright [PLAYER]\n"
                                   "  PLAYER       whose decks to build (the game program's Build Deck names the\n"
                                   "               player logged in); without it, the settings' local player or a login\n"))
        return 0;
    // The editor opens in the middle of the desktop, also over the game program that started it.
    plat::setWindowPlacement(plat::WindowPlacement::Centred);
    CDeckEditorApp app;
    return plat::runApp(app, argc, argv);
}
