#pragma once
// Messages of plain tokens and an agent that records what reaches it, for the game channel's
// tests.
#include <string>
#include <vector>

#include "common/msg.h"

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

}  // namespace orv_test
