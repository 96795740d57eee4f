#pragma once
// Messages of plain tokens, an agent that records what reaches it and a duel window that
// records what the chat agent asks of it, for the game channel's tests.
#include <string>
#include <vector>

#include "common/msg.h"
#include "common/random.h"
#include "game/lobby/chat_agent.h"

namespace orv_test {

// A message of plain tokens.
class TokensMsg : public CMsg {
public:
    TokensMsg(int type, std::vector<std::string> tokens = {}) : m_type(type), m_tokens(std::move(tokens)) {}
    int GetType() const override { return m_type; }
    void Tokens(CTokenList* list) override {
        if (list->IsWriting()) {
            for (const std::string& t : m_tokens) list->AddToken(t);
            return;
        }
        m_tokens.assign(list->begin(), list->end());
    }
    int m_type;
    std::vector<std::string> m_tokens;
};

struct Delivery {
    int type;
    std::vector<std::string> tokens;
    int source;
    bool operator==(const Delivery&) const = default;
};

// Records every message of its types and makes plain-token messages of them.
class Recorder : public CMsgAgent {
public:
    Recorder(CDispatcher& d, std::vector<int> types) : m_d(d), m_types(std::move(types)) {
        for (int t : m_types) m_d.RegisterAgent(this, t);
    }
    ~Recorder() override {
        for (int t : m_types) m_d.UnregisterAgent(this, t);
    }
    CMsg* CreateMsg(int type) override { return new TokensMsg(type); }
    void OnMessage(CMsg* msg, int source) override {
        std::vector<std::string> tokens;
        if (auto* t = dynamic_cast<TokensMsg*>(msg)) tokens = t->m_tokens;
        got.push_back({msg->GetType(), tokens, source});
    }
    std::vector<Delivery> got;

private:
    CDispatcher& m_d;
    std::vector<int> m_types;
};

// The duel window of a chat agent; the first seat is alice, the second bob.
class FakeHost : public CChatAgentHost {
public:
    bool first = false;
    std::string channel = "#g7";
    bool LocalIsFirstSeat() const override { return first; }
    std::string OwnName() const override { return first ? "alice" : "bob"; }
    std::string OpponentName() const override { return first ? "bob" : "alice"; }
    std::string ChannelName() const override { return channel; }
    int DeckHouse() const override { return first ? 1 : 2; }
    bool DeckIsEmpty() const override { return false; }
    void LoadHousePictures(int, int) override {}
    // The seed, and the first draws of a shared generator made from it.
    void StartGame(std::int32_t seed) override {
        starts.push_back(seed);
        CRandom shared(seed);
        for (int i = 0; i < 8; ++i) draws.push_back(shared.RandomInt(9999));
    }
    void ReturnToLobby() override { ++lobby; }
    void CloseProgram() override { ++closed; }
    void ShowBox(const std::string& text) override { boxes.push_back(text); }
    void EndWaitCursor() override {}
    bool WindowExists() const override { return true; }
    bool IsGameOver() const override { return gameOver; }
    void SetGameOver() override { gameOver = true; }
    void SetLaunchTimer(int ms) override { timerMs = ms; ++timersSet; }
    void KillLaunchTimer() override { timerMs = 0; }
    void AddChatPiece(const std::string& text, bool isName, Colour colour) override {
        chat.push_back({text, isName, colour});
    }
    void PlayChatSound(bool special) override { sounds.push_back(special); }

    // The chat's complete lines (a name piece and its text) holding `text`.
    int ChatLines(const std::string& text) const {
        int n = 0;
        std::string line;
        for (const Piece& p : chat) {
            line += p.text;
            if (p.isName) continue;
            if (line.find(text) != std::string::npos) ++n;
            line.clear();
        }
        return n;
    }

    struct Piece {
        std::string text;
        bool isName;
        Colour colour;
    };
    std::vector<std::int32_t> starts;
    std::vector<int> draws;
    std::vector<std::string> boxes;
    std::vector<Piece> chat;
    std::vector<bool> sounds;
    int lobby = 0;
    int closed = 0;
    int timerMs = 0;
    int timersSet = 0;
    bool gameOver = false;
};

}  // namespace orv_test
