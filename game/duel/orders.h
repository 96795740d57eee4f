#pragma once
// The orders of one turn as they travel between the two computers: spell orders (one packet
// per cast card), move orders (one per moving group), recruit orders (one per recruit), the
// game pack that carries the three with the turn and the sender's checksum, and its
// acknowledgement.
//
// Chains travel as "1" <packet> "1" <packet> ... "0"; they are read in a loop and refused
// beyond kMaxOrderPackets. A message that fails to read is marked refused (with one GLITCH
// line) and must not be used; only the syntax and the ranges of fields are checked here,
// what the fields mean on the board is checked by the agents, the same way for both sides.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/msg.h"

// A turn casts at most a hand and a few helpers, moves at most every group on the board's 94
// squares and recruits at most a few per structure: a chain longer than this is hostile.
constexpr int kMaxOrderPackets = 128;

struct CSpellPacket {
    std::int32_t cardId = -1;
    std::int32_t targetKind = 0;
    std::int32_t x = -1;  // sender's view; -1 without a square
    std::int32_t y = -1;
    std::int32_t position = -1;  // member index for creature targets
    std::int32_t time = 0;       // the cast time: the card's own seed
    bool operator==(const CSpellPacket&) const = default;
};

struct CMovePacket {
    std::int32_t fromX = -1, fromY = -1;  // sender's view
    std::int32_t toX = -1, toY = -1;
    bool operator==(const CMovePacket&) const = default;
};

struct CFactoryPacket {
    std::int32_t x = -1, y = -1;  // the structure's square, sender's view
    std::int32_t nation = 0;
    std::int32_t profession = 0;
    std::int32_t seat = 0;  // 1 the first seat
    bool operator==(const CFactoryPacket&) const = default;
};

// What the three order messages share: the two side words and the refusal mark.
class COrderMsg : public CMsg {
public:
    void SetSideWord1(int value) { m_side1 = value; }
    void SetSideWord2(int value) { m_side2 = value; }
    int GetSideWord1() const { return m_side1; }
    int GetSideWord2() const { return m_side2; }
    // False once reading found the tokens malformed.
    bool IsValid() const { return m_valid; }
    const std::string& GetFault() const { return m_fault; }

protected:
    // Marks the message refused; the first fault is logged as a GLITCH line.
    void Refuse(const std::string& why);
    void SideWords(CTokenList* list);

private:
    std::int32_t m_side1 = 0;
    std::int32_t m_side2 = 0;
    bool m_valid = true;
    std::string m_fault;
};

class CSpellMsg : public COrderMsg {
public:
    int GetType() const override { return MsgType::Spell; }
    void Tokens(CTokenList* list) override;
    std::vector<CSpellPacket> m_packets;

    // "155+7+": every id followed by "+".
    std::string FormatIds() const;
};

class CMoveMsg : public COrderMsg {
public:
    int GetType() const override { return MsgType::Move; }
    void Tokens(CTokenList* list) override;
    std::vector<CMovePacket> m_packets;
};

class CFactoryMsg : public COrderMsg {
public:
    int GetType() const override { return MsgType::Factory; }
    void Tokens(CTokenList* list) override;
    std::vector<CFactoryPacket> m_packets;
};

// One player's orders of one turn. The pack owns its three messages; a copy copies them.
class CGameMsgPack : public CMsg {
public:
    CGameMsgPack() = default;
    CGameMsgPack(const CGameMsgPack& other);
    CGameMsgPack& operator=(const CGameMsgPack&) = delete;

    int GetType() const override { return MsgType::GamePack; }
    void Tokens(CTokenList* list) override;
    bool IsValid() const { return m_valid; }

    std::int32_t m_turn = -1;
    std::int32_t m_checksum = 0;
    std::unique_ptr<CSpellMsg> m_spells;
    std::unique_ptr<CMoveMsg> m_moves;
    std::unique_ptr<CFactoryMsg> m_recruits;

private:
    bool m_valid = true;
};

class CGameAckMsg : public CMsg {
public:
    int GetType() const override { return MsgType::GameAck; }
    void Tokens(CTokenList* list) override;
    bool IsValid() const { return m_valid; }
    std::int32_t m_turn = -1;

private:
    bool m_valid = true;
};

// The tokens of a message written out (what travels), and a new message of the type read
// back from such tokens (null for a type that is no order message).
std::vector<std::string> WriteTokens(CMsg& msg);
std::unique_ptr<CMsg> ReadOrderMsg(int type, const std::vector<std::string>& tokens);
