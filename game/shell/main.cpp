// The game program.
#include "game/shell/velmora_app.h"
#include "platform/backend/backend.h"

int main(int argc, char** argv) {
    CVelmoraApp app;
    return plat::runApp(app, argc, argv);
}
