/*
 * Runs the start screen: it prepares the login keys when made, puts picture buttons on its form
 * and turns their clicks into actions. onCommand is the way in for the buttons and equally for a
 * click message posted by the program. Screen changes go through CVelmoraApp, which may refuse
 * them, so the training start checks the outcome before it loads a scenario through a loader
 * shared by the process.
 */
#include "game/shell/splash_view.h"

#include <string>

#include "common/cipher.h"
#include "common/config_download.h"
#include "common/log.h"
#include "common/registry.h"
#include "common/server_config.h"
#include "common/web_pages.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/sys/dirs.h"
#include "platform/ui/button.h"

namespace {

// The rectangles stay empty because OnInitialUpdate places the buttons from kPlaces. The Trainer
// control has no entry there and stays hidden, yet its command still works.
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

// Starts out empty, and is never deleted, so it can be set or read at any point of the run.
CSplashView::ScenarioLoader& Loader() {
    static auto* loader = new CSplashView::ScenarioLoader;
    return *loader;
}

}  // namespace

void CSplashView::SetScenarioLoader(ScenarioLoader loader) { Loader() = std::move(loader); }

CSplashView::CSplashView() : CVelmoraView(IDS_BACKGROUND, SplashForm(), IDS_PANEL, false) {
    // The login's cipher keys, prepared once per run before any connection is made.
    std::string error;
    // A failure is only logged; the splash screen opens all the same.
    if (!Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error))
        QM_Misc::Log("Cannot prepare the login keys: " + error, 1);
}

void CSplashView::OnInitialUpdate() {
    CVelmoraView::OnInitialUpdate();
    if (CVelmoraDoc* doc = GetSwitchableView().GetDocument()) doc->HideWaitDialog();
    for (const ButtonPlace& place : kPlaces) AttachPictureButton(place.id, place.rect);
}

void CSplashView::OnLogin() {
    if (CVelmoraApp* app = CVelmoraApp::Get()) app->SwitchToView(kLoginScreen, true);
}

std::string CSplashView::AccountSite() {
    const CRegistryKey key(QM_Misc::GetMachineKeyPath(QM_Misc::GetProductName()));
    return key.ReadString("AccountSite", "http://" + QM_Misc::GetBuiltInServers().config + "/");
}

void CSplashView::OnCreateAccount() {
    QM_Misc::OpenHelpPageOrSay("CreateAccount", false, nullptr,
                               "Unable to launch browser. Create a new account by going to the " +
                                   QM_Misc::GetProductName() + " website at " + AccountSite());
}

void CSplashView::OnSolitaire() {
    CVelmoraApp* app = CVelmoraApp::Get();
    if (!app) return;
    // The document is set up before the switch, so the duel window finds a training game in it
    // when it is made.
    if (CVelmoraDoc* doc = GetSwitchableView().GetDocument()) doc->SetupTrainingGame();
    app->SwitchToView(kDuelScreen, true);
    // SwitchToView returns nothing, but puts the old index back when it fails. Without this test
    // the scenario would be loaded with no duel window to take it.
    if (app->GetCurrentIndex() != kDuelScreen) {
        QM_Misc::Log("The training game could not open the duel window", 2);
        return;
    }
    if (const ScenarioLoader& load = Loader())
        load(kTrainingScenario);
    else
        QM_Misc::Log(std::string("No training scenario loader; ") + kTrainingScenario + " not loaded", 3);
}

bool CSplashView::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (code == plat::bn::Clicked) {
        switch (controlId) {
            case IDC_LOGIN: OnLogin(); return true;
            case IDC_NEWACCT: OnCreateAccount(); return true;
            case IDC_TRAINER: OnSolitaire(); return true;
            // The close can destroy this view before the call returns, so nothing of the object
            // may be used after it.
            case IDC_SPLASHEXIT: CloseMainWindow(); return true;
            default: break;
        }
    }
    return CVelmoraView::onCommand(controlId, code, sender);
}
