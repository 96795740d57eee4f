#pragma once
// The splash screen, screen 0: the intro picture with the splash panel at the right edge
// and its picture buttons. It is made at start-up and lives as long as the main frame;
// releasing it only frees its pictures.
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

    CSplashView();

    // Return logs in, as the LOGIN button does.
    void OnEnter() override { OnLogin(); }

    void OnInitialUpdate() override;

    // To the login screen; the splash screen's pictures are released.
    void OnLogin();
    // A training game on the duel window.
    void OnSolitaire();

protected:
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;
};
