#pragma once
// The game program's document: what the screens hand on to each other. The logged-in
// player (name, password, billboard text), the set-up of the next duel (network or
// training, game server, opponent, edge, ranked flag, channel) and the modeless wait
// dialog shown while a connection is being made.
#include <functional>
#include <memory>
#include <string>

#include "common/server_config.h"

namespace plat {
class Dialog;
class Window;
}  // namespace plat

class CVMMainFrame;

class CVelmoraDoc {
public:
    enum GameMode { kNoGame = 0, kNetworkGame = 1, kTrainingGame = 2 };
    static constexpr const char* kTrainerName = "TRAINER";

    CVelmoraDoc();
    ~CVelmoraDoc();
    CVelmoraDoc(const CVelmoraDoc&) = delete;
    CVelmoraDoc& operator=(const CVelmoraDoc&) = delete;

    bool OnNewDocument() { return true; }

    // Keeps the three texts and makes the name the process-wide current player name.
    bool SetLogin(const std::string& name, const std::string& password, const std::string& billboard);
    bool SetupTrainingGame();
    // A port of 0 or 8061 is replaced by the profile's "VMPort" (default 8061; 0 there
    // means 8061 as well).
    bool SetupNetworkGame(const std::string& opponent, int edge, const std::string& channel, int ranked,
                          const std::string& host, int port);

    // Makes the lobby screen (screen 3) and connects it to a lobby server through the
    // connector the lobby installs; false when the screen cannot be had, no connector is
    // installed, or the connection fails.
    bool InitLobby();
    using LobbyConnector = std::function<bool()>;
    void SetLobbyConnector(LobbyConnector connector) { m_lobbyConnector = std::move(connector); }

    // True when the program can give the duel window object (screen 4), which is made
    // without its window when it does not exist yet.
    bool IsGameWindowOpen();

    // False while the current screen refuses to be left, so the program stays open.
    bool CanCloseFrame(CVMMainFrame& frame);

    // Hides any earlier wait dialog, then shows this one modeless for the parent; a dialog
    // whose window exists already (a popup shown through its own Show) is kept as it is.
    void ShowWaitDialog(std::unique_ptr<plat::Dialog> dialog, plat::Window* parent);
    // Ends (result 1) and destroys the wait dialog, if there is one.
    void HideWaitDialog();
    plat::Dialog* GetWaitDialog() const { return m_waitDialog.get(); }

    const std::string& GetLoginName() const { return m_loginName; }
    const std::string& GetBillboard() const { return m_billboard; }
    const std::string& GetPassword() const { return m_password; }
    int GetGameMode() const { return m_gameMode; }
    const CServerEntry& GetGameServer() const { return m_gameServer; }
    const std::string& GetOpponent() const { return m_opponent; }
    int GetEdge() const { return m_edge; }
    int GetRanked() const { return m_ranked; }
    const std::string& GetChannel() const { return m_channel; }

private:
    std::string m_loginName;
    std::string m_billboard;
    std::string m_password;
    int m_gameMode = kNoGame;
    CServerEntry m_gameServer{"", -1};
    std::string m_opponent;
    int m_edge = 0;
    int m_ranked = 0;
    std::string m_channel;
    std::unique_ptr<plat::Dialog> m_waitDialog;
    LobbyConnector m_lobbyConnector;
};
