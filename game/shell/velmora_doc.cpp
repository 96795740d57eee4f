/*
 * Keeps the state screens hand to each other and owns a single wait dialog. Set-up calls overwrite
 * stored fields that the getters later return, while lobby, duel and closing questions go through
 * the application object.
 */
#include "game/shell/velmora_doc.h"

#include "common/current_player.h"
#include "common/log.h"
#include "common/registry.h"
#include "game/shell/velmora_app.h"
#include "platform/ui/dialog.h"

CVelmoraDoc::CVelmoraDoc() = default;

CVelmoraDoc::~CVelmoraDoc() { HideWaitDialog(); }

bool CVelmoraDoc::SetLogin(const std::string& name, const std::string& password, const std::string& billboard) {
    m_loginName = name;
    m_billboard = billboard;
    m_password = password;
    QM_Misc::SetCurrentPlayerName(name);
    return true;
}

// Overwrites each set-up field, so nothing of an earlier network game survives.
bool CVelmoraDoc::SetupTrainingGame() {
    m_gameMode = kTrainingGame;
    m_gameServer = {"", -1};
    m_opponent = kTrainerName;
    m_edge = 0;
    m_ranked = 0;
    m_channel.clear();
    return true;
}

bool CVelmoraDoc::SetupNetworkGame(const std::string& opponent, int edge, const std::string& channel, int ranked,
                                   const std::string& host, int port) {
    // Port 0 and the default both count as unset: with VMPort 9000, a passed 8061 becomes 9000,
    // while 7000 is kept without reading the profile.
    if (port == 0 || port == kDefaultLobbyPort) {
        port = QM_Misc::GetProfileInt("", "VMPort", kDefaultLobbyPort);
        if (port == 0) port = kDefaultLobbyPort;
    }
    m_gameMode = kNetworkGame;
    m_gameServer = {host, port};
    m_opponent = opponent;
    m_edge = edge;
    m_ranked = ranked;
    m_channel = channel;
    return true;
}

bool CVelmoraDoc::InitLobby() {
    CVelmoraApp* app = CVelmoraApp::Get();
    // The screen comes first, so it stays made even when connecting then fails.
    if (!app || !app->GetView(kLobbyScreen, true)) return false;
    if (!m_lobbyConnector) {
        QM_Misc::Log("No lobby connection in this program", 2);
        return false;
    }
    // The connector may replace itself while it runs.
    const LobbyConnector connect = m_lobbyConnector;
    return connect();
}

bool CVelmoraDoc::IsGameWindowOpen() {
    CVelmoraApp* app = CVelmoraApp::Get();
    return app && app->GetView(kDuelScreen, false);
}

bool CVelmoraDoc::CanCloseFrame(CVMMainFrame&) {
    CVelmoraApp* app = CVelmoraApp::Get();
    return !app || app->CanLeaveCurrent();
}

void CVelmoraDoc::ShowWaitDialog(std::unique_ptr<plat::Dialog> dialog, plat::Window* parent) {
    HideWaitDialog();
    m_waitDialog = std::move(dialog);
    // A popup that made its window through its own Show is kept as it is.
    if (m_waitDialog && !m_waitDialog->exists()) m_waitDialog->createModeless(parent);
}

// m_waitDialog owns the object, so a dialog that deletes itself on final destruction must not be
// stored here, or reset() would delete it twice.
void CVelmoraDoc::HideWaitDialog() {
    if (!m_waitDialog) return;
    if (m_waitDialog->exists()) {
        m_waitDialog->endDialog(1);
        m_waitDialog->destroy();
    }
    m_waitDialog.reset();
}
