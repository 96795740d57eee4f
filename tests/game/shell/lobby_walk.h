#pragma once
// The road a player walks into the lobby, for the tests that run the whole program: the
// splash screen's Log In, the login typed, CONTINUE, then DUEL on the contents screen.
#include <string>
#include <utility>

#include "game/shell/lobby_login_view.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/velmora_app.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/event_loop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/responder.h"

namespace lobbywalk {

// Clicks the control `id` of a screen and handles what follows; false when it is not there.
inline bool ClickControl(CVelmoraApp& app, int screen, int id) {
    CSwitchableView* v = app.GetSlot(screen);
    plat::Window* button = v && v->GetWnd() ? v->GetWnd()->child(id) : nullptr;
    if (!button) return false;
    plat::headless::click(*button, {10, 10});
    plat::pumpPending();
    return true;
}

// From the login screen into the lobby screen: 0, or the step that failed (3 to 5). Each
// field is emptied before it is typed into: a second login finds the first one's name there.
inline int LogInAndDuel(CVelmoraApp& app, const std::string& name, const std::string& password) {
    auto* login = app.GetSlot(kLoginScreen) ? dynamic_cast<CLobbyLoginView*>(app.GetSlot(kLoginScreen)->GetWnd())
                                            : nullptr;
    if (!login || app.GetCurrentIndex() != kLoginScreen) return 3;
    const std::pair<int, std::string> fields[] = {{CLobbyLoginView::IDC_LOGIN, name},
                                                  {CLobbyLoginView::IDC_PASSWORD, password},
                                                  {CLobbyLoginView::IDC_BILLBOARD, name + " plays any time"}};
    for (const auto& [id, text] : fields) {
        auto* edit = login->item<plat::Edit>(id);
        edit->setText({});
        login->focusItem(*edit);
        plat::headless::typeText(text);
    }
    if (!ClickControl(app, kLoginScreen, CLobbyLoginView::IDC_CONTINUE) || app.GetCurrentIndex() != kContentsScreen)
        return 4;
    if (!ClickControl(app, kContentsScreen, 112) || app.GetCurrentIndex() != kLobbyScreen) return 5;
    return 0;
}

// From the splash screen into the lobby screen: 0, or the step that failed (2 to 5).
inline int WalkIntoLobby(CVelmoraApp& app, const std::string& name, const std::string& password) {
    if (!ClickControl(app, kSplashScreen, 1045) || app.GetCurrentIndex() != kLoginScreen) return 2;
    return LogInAndDuel(app, name, password);
}

// The lobby screen as it is now, or none: looked up afresh each time, for the duel that an
// accepted challenge starts destroys it.
inline CLobbyScreen* Lobby(CVelmoraApp& app) {
    CSwitchableView* slot = app.GetSlot(kLobbyScreen);
    return slot ? dynamic_cast<CLobbyScreen*>(slot->GetWnd()) : nullptr;
}

// The lobby's chat as the player read it. A challenge that comes while the walk is busy
// (typing, clicking: each step handles whatever is pending) can be accepted and its duel
// started before the walk looks again, and the lobby screen is gone by then. So the chat is
// also kept as it stood when the challenge question opened: by then it holds every line the
// challenger said before challenging.
class ChatSeen {
public:
    // Answers the challenge question with `answer`; lives as long as the walk.
    ChatSeen(CVelmoraApp& app, int answer) : m_app(app) {
        plat::responder::actText(
            "You have been challenged by",
            [this](plat::Dialog&) {
                if (CLobbyScreen* lobby = Lobby(m_app)) m_atChallenge = lobby->GetChatDisplay().text();
            },
            answer);
    }
    ChatSeen(const ChatSeen&) = delete;
    ChatSeen& operator=(const ChatSeen&) = delete;

    std::string Text() const {
        CLobbyScreen* lobby = Lobby(m_app);
        return lobby ? lobby->GetChatDisplay().text() : m_atChallenge;
    }
    bool Shows(const std::string& line) const { return Text().find(line) != std::string::npos; }

private:
    CVelmoraApp& m_app;
    std::string m_atChallenge;
};

}  // namespace lobbywalk
