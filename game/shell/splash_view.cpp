#include "game/shell/splash_view.h"

#include <string>

#include "common/cipher.h"
#include "common/dib.h"
#include "common/log.h"
#include "common/resources.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/event_loop.h"
#include "platform/core/message.h"
#include "platform/sys/dirs.h"
#include "platform/sys/paths.h"
#include "platform/ui/button.h"

namespace {

plat::DialogTemplate SplashForm() {
    plat::DialogTemplate t;
    t.id = CSplashView::IDD;
    t.items = {
        {CSplashView::IDC_LOGIN, plat::ControlKind::Button, {}, 0, "LOGIN"},
        {CSplashView::IDC_NEWACCT, plat::ControlKind::Button, {}, 0, "NEWACCT"},
        {CSplashView::IDC_SPLASHEXIT, plat::ControlKind::Button, {}, 0, "SPLASHEXIT"},
        {CSplashView::IDC_TRAINER, plat::ControlKind::Button, {}, plat::Control::Hidden, "Trainer"},
    };
    return t;
}

struct ButtonPlace {
    int id;
    plat::Rect rect;
};

constexpr ButtonPlace kPlaces[] = {
    {CSplashView::IDC_LOGIN, plat::Rect::fromXywh(612, 260, 160, 79)},
    {CSplashView::IDC_NEWACCT, plat::Rect::fromXywh(613, 37, 187, 79)},
    {CSplashView::IDC_SPLASHEXIT, plat::Rect::fromXywh(613, 482, 160, 79)},
};

// A bitmap resource of the installation; an empty picture when it is missing.
plat::Surface ResourcePicture(const std::string& name) { return LoadInstalledPicture(ResourceBitmapPath(name)); }

// The button's up and down pictures are the bitmap resources named after its text with
// "U" and "D" behind it.
void LoadButtonPictures(plat::Button& button) {
    const std::string name = button.text();
    plat::Surface up = ResourcePicture(name + "U");
    if (up.empty()) {
        QM_Misc::Log("****GLITCH: no picture for button " + name, 2);
        return;
    }
    button.setPictures(std::move(up), ResourcePicture(name + "D"));
}

}  // namespace

CSplashView::CSplashView() : CVelmoraView(IDS_BACKGROUND, SplashForm(), IDS_PANEL, false) {
    // The login's cipher keys, prepared once per run before any connection is made.
    std::string error;
    if (!Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error))
        QM_Misc::Log("Cannot prepare the login keys: " + error, 1);
}

void CSplashView::OnInitialUpdate() {
    CVelmoraView::OnInitialUpdate();
    if (CVelmoraDoc* doc = GetSwitchableView().GetDocument()) doc->HideWaitDialog();
    for (const ButtonPlace& place : kPlaces) {
        auto* button = item<plat::Button>(place.id);
        if (!button) continue;
        LoadButtonPictures(*button);
        button->move(place.rect);
        button->bringToTop();
    }
}

void CSplashView::OnLogin() {
    if (CVelmoraApp* app = CVelmoraApp::Get()) app->SwitchToView(kLoginScreen, true);
}

void CSplashView::OnSolitaire() {
    CVelmoraApp* app = CVelmoraApp::Get();
    if (!app) return;
    if (CVelmoraDoc* doc = GetSwitchableView().GetDocument()) doc->SetupTrainingGame();
    app->SwitchToView(kDuelScreen, true);
}

bool CSplashView::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (code == plat::bn::Clicked) {
        switch (controlId) {
            case IDC_LOGIN: OnLogin(); return true;
            case IDC_TRAINER: OnSolitaire(); return true;
            case IDC_SPLASHEXIT: {
                plat::App* app = plat::App::instance();
                if (plat::Window* main = app ? app->mainWindow() : nullptr) plat::sendMessage(main, plat::msg::Close);
                return true;
            }
            default: break;
        }
    }
    return CVelmoraView::onCommand(controlId, code, sender);
}
