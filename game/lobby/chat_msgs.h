#pragma once
// The messages of the duel's set-up and chat on the game channel.
#include <cstdint>
#include <memory>
#include <string>

#include "common/msg.h"

// A chat line: one token "<name>*<text>".
class CChatMsg : public CMsg {
public:
    CChatMsg() = default;
    CChatMsg(std::string text, std::string name) : m_name(std::move(name)), m_text(std::move(text)) {}
    int GetType() const override { return MsgType::Chat; }
    void Tokens(CTokenList* list) override;
    bool IsEnciphered() const override { return false; }
    void Serialize(orv::Archive& ar) override;

    std::string m_name;
    std::string m_text;
};

// The one wire form of chat: "<creature flag>" then the chat token.
class CMageChatMsg : public CChatMsg {
public:
    CMageChatMsg() = default;
    CMageChatMsg(std::string text, std::string name, int creature)
        : CChatMsg(std::move(text), std::move(name)), m_creature(creature) {}
    void Tokens(CTokenList* list) override;
    void Serialize(orv::Archive& ar) override;

    int m_creature = 0;
};

// The challenger's greeting: "<greeting>*<house>".
class CPeepMsg : public CMsg {
public:
    CPeepMsg() = default;
    CPeepMsg(const std::string& name, int house) : m_greeting("Connected to " + name), m_house(house) {}
    int GetType() const override { return MsgType::Peep; }
    void Tokens(CTokenList* list) override;
    bool IsEnciphered() const override { return false; }
    void Serialize(orv::Archive& ar) override;

    std::string m_greeting;
    int m_house = -1;
};

// The challenged side's answer: "<greeting>*<house>*<seed>*<cost checksum>"; the seed is the
// time it was made.
class CInitMsg : public CMsg {
public:
    CInitMsg();
    CInitMsg(const std::string& name, int house);
    int GetType() const override { return MsgType::Init; }
    void Tokens(CTokenList* list) override;
    bool IsEnciphered() const override { return false; }
    void Serialize(orv::Archive& ar) override;

    std::string m_greeting;
    int m_house = -1;
    std::int32_t m_seed = -1;
    std::int32_t m_checksum = 0;
};

// A server notice, made by the dispatcher from a NOTICE line; never sent.
class CNoticeMsg : public CMsg {
public:
    static constexpr int kChat = 0;       // shown as a chat line of the central service
    static constexpr int kBox = 1;        // a message box
    static constexpr int kEndDuel = 2;    // a box, then back to the lobby
    static constexpr int kEndProgram = 3; // a box, then the program closes

    CNoticeMsg(std::string target, std::string text, int kind)
        : m_target(std::move(target)), m_text(std::move(text)), m_kind(kind) {}
    int GetType() const override { return MsgType::Notice; }

    std::string m_target;
    std::string m_text;
    int m_kind = 0;
};

// The server's word that both seats are in the channel; no tokens.
class CReadyMsg : public CMsg {
public:
    int GetType() const override { return MsgType::Ready; }
};
