#pragma once
// The contents screen, screen 2: the main menu after a login. The intro picture with the
// contents panel at the right edge and seven picture buttons: play (the lobby), build
// decks (the deck editor program), four pages on the web server, and exit.
#include <functional>
#include <string>

#include "game/shell/background_view.h"
#include "platform/core/message.h"

class CContentsView : public CVelmoraView {
public:
    static constexpr int IDD = 148;
    static constexpr int IDS_BACKGROUND = 137;
    static constexpr int IDS_PANEL = 140;
    static constexpr int IDC_DUEL = 112;
    static constexpr int IDC_BUILDDECK = 113;
    static constexpr int IDC_BUYCARDS = 114;
    static constexpr int IDC_EDITACCT = 115;
    static constexpr int IDC_TOPTEN = 116;
    static constexpr int IDC_CONTENTSHELP = 117;
    static constexpr int IDC_CONTENTSEXIT = 118;

    // Shows the connection picture while the deck editor starts and gives its window's
    // handle; the picture may close itself (a click) before the start is over. The lobby's
    // connection popup is installed here; without one, nothing is shown.
    using StartPopup = std::function<plat::WindowHandle()>;
    static void SetDeckEditorPopup(StartPopup popup);
    // The deck editor program; empty: "cardwright" beside this program.
    static void SetDeckEditorProgram(std::string path);
    static std::string DeckEditorProgram();

    CContentsView();

    // Return plays, as the DUEL button does; Escape does nothing.
    void OnEnter() override { OnPlay(); }
    // Not while a lobby connection is being made: the screen is still on the stack then.
    bool CanLeave() override { return !m_connecting; }

    void OnInitialUpdate() override;

    // To the lobby when a lobby server takes the connection, else back to the login
    // screen. A second play while one runs is ignored.
    void OnPlay();
    // Starts the deck editor for the logged-in player and stays on this screen.
    void OnLaunchDeckEditor();
    void OnBuyCards();
    void OnEditAccount();
    void OnTopTen();
    void OnContentsHelp();

    // A play command is running (process-wide, as only one lobby connection can be made).
    static bool IsBusy();

protected:
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;

private:
    void OpenServerPage(const char* page);

    bool m_connecting = false;
};
