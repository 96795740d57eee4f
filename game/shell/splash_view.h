#pragma once
// The splash screen, screen 0: the intro picture with the splash panel at the right edge
// and its picture buttons. It is made at start-up and lives as long as the main frame;
// releasing it only frees its pictures.
#include <functional>
#include <string>

#include "game/shell/background_view.h"

class CSplashView : public CVelmoraView {
public:
    static constexpr int IDD = 142;
    static constexpr int IDS_BACKGROUND = 137;
    static constexpr int IDS_PANEL = 138;
    static constexpr int IDC_LOGIN = 1045;
    static constexpr int IDC_NEWACCT = 1017;
    static constexpr int IDC_SPLASHEXIT = 119;
    static constexpr int IDC_TRAINER = 132;
    static constexpr const char* kTrainingScenario = "scenario3.map";

    // Loads a scenario into the training duel once the duel window is current. The duel
    // sets it; until then the training start ends on the duel window's switch.
    using ScenarioLoader = std::function<void(const std::string& scenario)>;
    static void SetScenarioLoader(ScenarioLoader loader);

    CSplashView();

    // Return logs in, as the LOGIN button does; Escape does nothing.
    void OnEnter() override { OnLogin(); }

    void OnInitialUpdate() override;

    // To the login screen; the splash screen's pictures are released.
    void OnLogin();
    // The account page on the web server; when no browser starts, the user is told where
    // the account site is. The splash screen stays current either way.
    void OnCreateAccount();
    // A training game on the duel window.
    void OnSolitaire();

    // The account site named in the account message: the installation's "AccountSite",
    // else the web address the program reads its configuration from.
    static std::string AccountSite();

protected:
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;
};
