#pragma once
// The end of a duel: result messages (each program's own verdict from its castle test or a
// concession, and the server's verdicts) and the server's card-not-owned message. The
// result agent shows the outcome once (a victory or vanquished picture, or a draw box) and
// takes the duel window back to the lobby; the card-not-owned agent tells the player and
// closes the program.
#include <memory>
#include <string>

#include "common/msg.h"

// The local outcome.
enum GameResult { kResultWon = 0, kResultLost = 1, kResultDraw = 2, kResultNone = 3 };

// The process-wide game-over flag: set once a result has been shown or a verdict ended the
// game; the duel window clears it when it returns to the lobby.
bool IsGameOver();
void SetGameOver(bool over);

// What the agents need of the duel window.
class CGameResultHost {
public:
    virtual ~CGameResultHost() = default;
    virtual void ReturnToLobby() = 0;
    // A message box.
    virtual void ShowResultText(const std::string& text) = 0;
    // The victory (won) or vanquished picture, modally, with the ranked label when ranked.
    virtual void ShowResultPicture(bool won, bool ranked) = 0;
    virtual bool IsRankedGame() = 0;
    // Closes the program's main window once the current message is handled.
    virtual void CloseProgram() = 0;
};

// A result code, which is also the message's type. Its one token carries nothing.
class CGameResultMsg : public CMsg {
public:
    explicit CGameResultMsg(int code) : m_code(code) {}
    int GetType() const override { return m_code; }
    bool IsEnciphered() const override { return false; }
    void Tokens(CTokenList* list) override;

private:
    int m_code;
};

class CGameResultAgent : public CMsgAgent {
public:
    // The codes the agent registers for, in order.
    static constexpr int kCodes[] = {40, 41, 43, 42, 50, 51, 52, 60, 61, 70};
    static constexpr const char* kConcededText = "Your opponent has conceded! You have won!";
    static constexpr const char* kInconsistentText =
        "You and your opponent reported inconsistent results!This could be due to a version problem, or pirated "
        "software.This game will not be counted";
    static constexpr const char* kLostConnectionText =
        "Your opponent's computer has lost connection to the server. This game will be counted as unresolved. "
        "Since you are still connected to the server, this will not decrease your Completion rating, only that of "
        "your opponent.";
    static constexpr const char* kDrawText = "The game is declared a draw!";

    CGameResultAgent(CDispatcher& dispatcher, CGameResultHost& host);
    ~CGameResultAgent() override;
    CGameResultAgent(const CGameResultAgent&) = delete;
    CGameResultAgent& operator=(const CGameResultAgent&) = delete;

    CMsg* CreateMsg(int type) override;
    // source -1: the own echo; 0: from the other side (the dispatcher has checked the sender:
    // the opponent for 40-43, the server's service for 61 and 70).
    void OnMessage(CMsg* msg, int source) override;
    // Sends the code with local delivery; a dispatcher that cannot send is reported.
    void SendResult(int code);
    void SetResult(GameResult result, int source);
    void ShowResult();

    GameResult GetLocalResult() const { return m_local; }
    GameResult GetReportedResult() const { return m_reported; }
    bool IsShown() const { return m_shown; }

private:
    CDispatcher& m_dispatcher;
    CGameResultHost& m_host;
    // Expires with the agent: a box of the host may outlast the window and its agents.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    GameResult m_local = kResultNone;
    GameResult m_reported = kResultNone;
    bool m_hasLocal = false;
    bool m_shown = false;
};

// Type 80: the flag (1 the receiver's own card, 0 the opponent's) and the card's name.
class CCardNotOwnedMsg : public CMsg {
public:
    int GetType() const override { return MsgType::CardNotOwned; }
    // Read only: one token "<flag>*<escaped name>"; a flag other than 0 or 1 leaves the
    // message invalid.
    void Tokens(CTokenList* list) override;
    bool IsValid() const { return m_flag == 0 || m_flag == 1; }

    int m_flag = -1;
    std::string m_cardName;
};

class CCardNotOwnedAgent : public CMsgAgent {
public:
    CCardNotOwnedAgent(CDispatcher& dispatcher, CGameResultHost& host);
    ~CCardNotOwnedAgent() override;
    CCardNotOwnedAgent(const CCardNotOwnedAgent&) = delete;
    CCardNotOwnedAgent& operator=(const CCardNotOwnedAgent&) = delete;

    CMsg* CreateMsg(int type) override;
    void OnMessage(CMsg* msg, int source) override;
    // The text shown for the flag and the card's name.
    static std::string Text(bool own, const std::string& cardName);

private:
    CDispatcher& m_dispatcher;
    CGameResultHost& m_host;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
