/*
 * Checks the duel details the lobby left in the document, then clears the game connection for the
 * new duel.
 */
#include "game/shell/network_duels.h"

#include <memory>

#include "common/log.h"
#include "common/msg.h"
#include "game/lobby/game_dispatcher.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/velmora_doc.h"

bool LaunchNetworkDuel(CVelmoraDoc& doc) {
    const CServerEntry& server = doc.GetGameServer();
    // Everything is checked before the connection is touched, so a refused duel leaves an open one
    // as it was. Port 65535 passes; 0 and 65536 do not.
    if (doc.GetGameMode() != CVelmoraDoc::kNetworkGame || doc.GetOpponent().empty() || doc.GetChannel().empty() ||
        server.host.empty() || server.port <= 0 || server.port > 65535) {
        QM_Misc::Log("The lobby's duel details are incomplete: no duel", 1);
        return false;
    }
    CDispatcher* dispatcher = GetDispatcher();
    if (!dispatcher) return false;
    // A connection left over from an earlier duel never carries this one's lines.
    if (dispatcher->IsConnected()) dispatcher->Close();
    return true;
}

void InstallNetworkDuels() {
    SetDispatcherFactory([] { return std::make_unique<QM_IRC_Dispatcher>(); });
    CLobbyScreen::SetDuelLauncher(LaunchNetworkDuel);
}
