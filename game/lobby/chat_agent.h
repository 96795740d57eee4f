#pragma once
// The duel window's chat agent: shows the game channel's chat and the server's notices, and
// runs the handshake that starts a duel between two programs. The challenger greets with a
// peep on every JOIN it sees, the challenged side answers the peep with an init (its house,
// the seed, the cost checksum), the server says ready once both seats are in; with init and
// ready in, both programs build the board from the one seed.
#include <cstdint>
#include <memory>
#include <string>

#include "common/msg.h"
#include "game/lobby/chat_msgs.h"

// What the agent needs of the duel window.
class CChatAgentHost {
public:
    struct Colour {
        int r, g, b;
        bool operator==(const Colour&) const = default;
    };
    virtual ~CChatAgentHost() = default;
    virtual bool LocalIsFirstSeat() const = 0;
    virtual std::string OwnName() const = 0;
    virtual std::string OpponentName() const = 0;
    virtual std::string ChannelName() const = 0;
    virtual int DeckHouse() const = 0;
    virtual bool DeckIsEmpty() const = 0;
    // Seat 1 the first seat, 2 the second, 0 the neutral side.
    virtual void LoadHousePictures(int seat, int house) = 0;
    // The shared generator from the seed, the board, the deck, then the first turn.
    virtual void StartGame(std::int32_t seed) = 0;
    virtual void ReturnToLobby() = 0;
    virtual void CloseProgram() = 0;
    virtual void ShowBox(const std::string& text) = 0;
    virtual void EndWaitCursor() = 0;
    virtual bool WindowExists() const = 0;
    // The duel's game-over flag (cleared when the window returns to the lobby).
    virtual bool IsGameOver() const = 0;
    virtual void SetGameOver() = 0;
    // The set-up timer: LaunchTimeout when it fires.
    virtual void SetLaunchTimer(int ms) = 0;
    virtual void KillLaunchTimer() = 0;
    // One piece of the chat box: a name piece continues the line, a text piece ends it.
    virtual void AddChatPiece(const std::string& text, bool isName, Colour colour) = 0;
    virtual void PlayChatSound(bool special) = 0;
};

class CMageChatAgent : public CMsgAgent {
public:
    static constexpr int kLaunchTimerId = 335;
    static constexpr int kLaunchTimeoutMs = 120000;
    static constexpr const char* kCentralName = "QM CENTRAL";
    static constexpr CChatAgentHost::Colour kCreatureColour{255, 215, 50};
    static constexpr CChatAgentHost::Colour kFirstSeatColour{255, 0, 0};
    static constexpr CChatAgentHost::Colour kSecondSeatColour{0, 128, 255};

    CMageChatAgent(CDispatcher& dispatcher, CChatAgentHost& host);
    ~CMageChatAgent() override;
    CMageChatAgent(const CMageChatAgent&) = delete;
    CMageChatAgent& operator=(const CMageChatAgent&) = delete;

    void OnMessage(CMsg* msg, int source) override;
    CMsg* CreateMsg(int type) override;

    // After the deck was chosen: the challenger keeps its peep for the JOINs to come.
    int BeginPeep(const std::string& ownName, int house);
    // Joins the game channel; the set-up timer starts here. False: back to the lobby.
    bool JoinGameChannel();
    void StartGame();
    // The set-up timer fired.
    void LaunchTimeout();
    void AddToChatter(const std::string& name, const std::string& text, bool local, int creature = 0,
                      bool sound = true);

    bool GotInit() const { return m_gotInit; }
    bool GotPeep() const { return m_gotPeep; }
    bool GotReady() const { return m_gotReady; }
    bool DialogReady() const { return m_dialogReady; }
    bool Started() const { return m_started; }
    std::int32_t GetSeed() const { return m_seed; }
    // The report LaunchTimeout sends to the server's launch-error channel.
    std::string LaunchReport() const;

private:
    static constexpr int kTypes[] = {MsgType::Chat, MsgType::Init,   MsgType::Peep,
                                     MsgType::Socks, MsgType::Notice, MsgType::Ready};

    void OnSocks(const CSocksMsg& msg);
    void OnNotice(const CNoticeMsg& msg);
    void OnChat(const CChatMsg& msg, int source);
    void OnPeep(const CPeepMsg& msg, int source);
    void OnInit(const CInitMsg& msg, int source);
    void OnReady();
    void AddLine(const std::string& line, bool isName, bool local, int creature);

    CDispatcher& m_dispatcher;
    CChatAgentHost& m_host;
    // Expires with the agent: a box of the host may outlast the window and its agents.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_gotInit = false;
    bool m_gotPeep = false;
    bool m_gotReady = false;
    bool m_dialogReady = false;
    bool m_started = false;
    bool m_timerSet = false;
    std::int32_t m_seed = -1;
    std::unique_ptr<CPeepMsg> m_peep;
};
