// The deck editor program.
#include "deckeditor/deck_editor_app.h"
#include "platform/backend/backend.h"

int main(int argc, char** argv) {
    CDeckEditorApp app;
    return plat::runApp(app, argc, argv);
}
