#pragma once
// CLobbyConnection: the lobby screen's connection to the lobby server. Chat and whispers,
// the brag lines, and the challenge exchange (CHAL, then ACPT or DCLN, then the server's
// PLAY) that starts a duel. Every lobby message is "PRIVMSG <target> :<KEYWORD>_<text>"
// with the text escaped ("_" as "/U", "/" as "//", a blank as "_").
//
// Lines only the server may send (PLAY, TIMEOUT, VERSION and notices) are taken only from
// the service nick; a decline only from the partner; PLAY only in the accepted state. The
// duel is launched from a posted task, never inside the socket's receive handler.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/lobby/universe_connection.h"

// The lobby keywords.
namespace lobby_kw {
inline constexpr const char* kChat = "CHAT";
inline constexpr const char* kWhisper = "WHSP";
inline constexpr const char* kBrag = "BRAG";
inline constexpr const char* kChallenge = "CHAL";
inline constexpr const char* kAccept = "ACPT";
inline constexpr const char* kDecline = "DCLN";
inline constexpr const char* kPlay = "PLAY";
inline constexpr const char* kTimeout = "TIMEOUT";
inline constexpr const char* kVersion = "VERSION";
}  // namespace lobby_kw

// The server's own nick; nicks beginning "qorx" are the server's.
inline constexpr const char* kServiceNick = "qorxCentral";

// Escaping of a keyword's text, and back.
std::string EscapeKeywordText(const std::string& text);
std::string UnescapeKeywordText(const std::string& text);

// What the lobby screen does for its connection (the screen comes later; tests fake it).
class CLobbyView {
public:
    struct RealmEntry {
        std::string name;
        std::string description;
    };

    virtual ~CLobbyView() = default;

    virtual void Redraw() = 0;
    // A message box; an empty caption gives the program's own.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // State 3: ask the player whether to accept the partner's challenge.
    virtual void OnChallengeReceived() = 0;
    virtual void CloseChallengeQuestion() = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // Timer 333: the view calls CLobbyConnection::LobbyLaunchTimeout when it runs.
    virtual void SetLaunchTimer(int ms) = 0;
    virtual void KillLaunchTimer() = 0;
    virtual void PlayBell() = 0;
    virtual void BringToTop() = 0;
    virtual void CloseMainWindow() = 0;
    // Screens of the application: 1 login, 2 contents, 4 duel window.
    virtual void SwitchToScreen(int screen) = 0;
    // Runs `task` later from the program's loop (never inside the caller).
    virtual void Post(std::function<void()> task) = 0;

    virtual bool IsWhisperMode() const = 0;
    // The selected user's nick; empty without a selection.
    virtual std::string GetSelectedUser() const = 0;
    virtual bool IsMuted(const std::string& nick) const = 0;

    // The realm box, emptied and filled in list order; `selected` is the entry to join.
    virtual void ShowRealms(const std::vector<RealmEntry>& realms, int selected) = 0;
    virtual void ClearUsers() = 0;
    // Adds the user or replaces the listed one of that nick (the view keeps a copy).
    virtual void AddUser(const CRealmUser& user) = 0;
    virtual void RemoveUser(const std::string& nick) = 0;
    // One chat entry: a sender line (bold) and a text line, or one complete action line.
    virtual void AddChat(const std::string& senderLine, const std::string& textLine, bool complete, int icon) = 0;

    // The document's part: the local player, the password, and the next duel.
    virtual CRealmUser* GetLocalUser() = 0;
    virtual std::string GetPassword() = 0;
    virtual bool SetupNetworkGame(const std::string& opponent, int edge, const std::string& channel, int ranked,
                                  const std::string& host, int port) = 0;
    virtual bool StartNetworkGame() = 0;
};

class CLobbyConnection : public CUniverseConnection, public CRealmListener {
public:
    // kClosed: the server or the network ended the connection; only leaving the lobby remains.
    enum State { kConnecting = 0, kIdle = 1, kChallenging = 2, kAnswering = 3, kAccepted = 4, kClosed = 5 };
    static constexpr int kLaunchTimerMs = 60000;
    static constexpr std::size_t kChatPiece = 128;

    explicit CLobbyConnection(CLobbyView* view);
    ~CLobbyConnection() override;

    bool SendPrivMsg(const std::string& keyword, const std::string& target, const std::string& text) override;
    void SendChat(const std::string& text);
    bool Challenge(const std::string& nick);
    // An empty nick means the partner.
    void Respond(bool accept, const std::string& nick = {});
    void SetState(int state);
    void SetPartner(const std::string& nick);
    int GetState() const { return m_state; }
    const std::string& GetPartner() const { return m_partner; }
    bool IsPartnerRanked() const { return m_partnerRanked; }

    void OnGameLine(const CGameLine& line) override;
    void OnNotice(const CNoticeLine& line) override;
    void OnRealmListEnd() override;
    void OnWhoEnd() override;
    void OnConnectionLost() override;
    CRealmListener* GetListener() override { return this; }
    CRealmUser* GetLocalUser() override;
    std::string GetPassword() override;

    void OnUsersCleared() override;
    void OnUserJoined(const CRealmUser& user) override;
    void OnUserLeft(const std::string& nick) override;

    bool LaunchGame(const std::string& host, int port, const std::string& channel, int edge, bool ranked);
    void ShowDeclineReason(const std::string& nick, int automatic, int state);
    void LobbyLaunchTimeout();
    void ShowChatLine(const std::string& sender, const std::string& text, bool whispered);
    // Joins the realm of that name (the view's choice from the realm box); state 0.
    void JoinRealmNamed(const std::string& name);

    // The text a decline shows.
    static std::string DeclineReason(const std::string& nick, int automatic, int state);

private:
    void Redraw();
    void HandleKeyword(const std::string& sender, const std::string& target, const std::string& keyword,
                       const std::string& text);
    void OnPlay(const std::vector<std::string>& words, const std::string& target);
    void OnTimeout(const std::vector<std::string>& words, const std::string& text);

    CLobbyView* m_view;
    int m_state = kConnecting;
    std::string m_partner;
    bool m_partnerRanked = true;
    bool m_launchPosted = false;
    // Cleared on destruction, so a posted launch of a gone connection does nothing, nor does
    // the code after a box (each runs its own loop, in which the program may close).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
