/*
 * Turns the orders of one turn into text tokens and back. Each Tokens method serves both
 * directions: it asks the list whether it is writing, and it must read in exactly the order in
 * which it writes. The order messages pass their packets through ChainTokens and then their side
 * words; the game pack nests those messages, each behind a presence flag. Once a read fails, the
 * position in the token list means nothing any more, so reading stops there and the message is
 * marked invalid. WriteTokens and ReadOrderMsg set up the list and start the process.
 */
#include "game/duel/orders.h"

#include <array>
#include <functional>

#include "common/log.h"

namespace {

// Reads exactly N "*"-separated decimal numbers.
template <std::size_t N>
bool ReadFields(const std::string& token, std::array<std::int32_t, N>& out) {
    // A star must be missing exactly at the last field, so too few and too many numbers both fail.
    // With N = 2, "3*-1" gives 3 and -1, "3" fails at the first field and "3*4*5" at the second.
    // On failure out may be partly filled, so the callers drop it.
    std::size_t start = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t star = token.find('*', start);
        const bool last = i + 1 == N;
        if (last != (star == std::string::npos)) return false;
        int value = 0;
        if (!TokenToInt(token.substr(start, last ? std::string::npos : star - start), value)) {
            return false;
        }
        out[i] = value;
        start = star + 1;
    }
    return true;
}

// The inverse of ReadFields: {3, 5, 3, 4} becomes "3*5*3*4", with no star at either end.
template <std::size_t N>
std::string JoinFields(const std::array<std::int32_t, N>& fields) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += '*';
        out += std::to_string(fields[i]);
    }
    return out;
}

// A coordinate of the sender's view: a cell of the 12 x 12 grid or -1 for none. Anything
// else is refused before it is mirrored (11 - x must not overflow).
bool IsCoordinate(std::int32_t v) {
    return v >= -1 && v <= 11;
}

// One log line per packet of a chain written ("Storing", with whether a packet follows) or
// read ("Reading").
template <class Packet>
void LogPackets(const std::vector<Packet>& packets, bool writing,
                const std::function<std::string(const Packet&)>& describe) {
    for (std::size_t i = 0; i < packets.size(); ++i) {
        std::string line = (writing ? "Storing " : "Reading ") + describe(packets[i]);
        if (writing) line += (i + 1 < packets.size()) ? "; next ptr: 1" : "; next ptr: 0";
        QM_Misc::Log(line, 6);
    }
}

std::string Pair(std::int32_t x, std::int32_t y, const char* gap = ",") {
    return "(" + std::to_string(x) + gap + std::to_string(y) + ")";
}

// The chain: "1" packet "1" packet ... "0", read in a loop up to the cap.
template <class Packet, std::size_t N, class FromFields, class ToFields>
void ChainTokens(CTokenList* list, std::vector<Packet>& packets, FromFields fromFields,
                 ToFields toFields, const std::function<void(const std::string&)>& refuse) {
    // The first link goes out before the loop and the next one after each packet, so an empty
    // chain is the single token "0". The cap is applied on reading only: a longer chain is written
    // in full and refused by its reader.
    if (list->IsWriting()) {
        list->AddToken(packets.empty() ? "0" : "1");
        for (std::size_t i = 0; i < packets.size(); ++i) {
            list->AddToken(JoinFields<N>(toFields(packets[i])));
            list->AddToken(i + 1 < packets.size() ? "1" : "0");
        }
        return;
    }
    packets.clear();
    std::string more = list->NextToken();
    while (more == "1") {
        // Tested before the packet is read: 128 packets followed by "0" pass, while a 129th "1"
        // refuses the whole chain.
        if (static_cast<int>(packets.size()) >= kMaxOrderPackets) {
            packets.clear();
            return refuse("chain longer than " + std::to_string(kMaxOrderPackets) + " packets");
        }
        std::array<std::int32_t, N> fields{};
        const std::string token = list->NextToken();
        Packet packet;
        // ReadFields checks the count and syntax of the numbers, then fromFields fills the packet
        // and checks its ranges. One bad packet also drops those already read: a chain is taken
        // whole or not at all.
        if (!ReadFields<N>(token, fields) || !fromFields(fields, packet)) {
            packets.clear();
            return refuse("bad packet " + EscapeToken(token));
        }
        packets.push_back(packet);
        more = list->NextToken();
    }
    // The loop ends on anything but "1", so a damaged link has to be told apart from the proper
    // end here.
    if (more != "0") {
        packets.clear();
        refuse("bad chain link " + EscapeToken(more));
    }
}

}  // namespace

// Only the first reason is kept and logged. Nothing sets m_valid back to true, so a refused
// message stays refused, and another read needs a new object.
void COrderMsg::Refuse(const std::string& why) {
    if (!m_valid) return;
    m_valid = false;
    m_fault = why;
    QM_Misc::Log(
        "****GLITCH: order message of type " + std::to_string(GetType()) + " refused: " + why, 2);
}

void COrderMsg::SideWords(CTokenList* list) {
    std::array<std::int32_t, 2> words{m_side1, m_side2};
    if (list->IsWriting()) {
        list->AddToken(JoinFields<2>(words));
        return;
    }
    // After a refused chain the next token may still belong to that chain, so it must not be taken
    // for the side words.
    if (!m_valid) return;
    const std::string token = list->NextToken();
    if (!ReadFields<2>(token, words)) return Refuse("bad side words " + EscapeToken(token));
    m_side1 = words[0];
    m_side2 = words[1];
}

std::string CSpellMsg::FormatIds() const {
    std::string out;
    for (const CSpellPacket& p : m_packets) out += std::to_string(p.cardId) + "+";
    return out;
}

// The wire order is the id token, the chain, then the side words. The ids come first but can only
// be assigned once the chain has created the packets, so they are held back until then.
void CSpellMsg::Tokens(CTokenList* list) {
    auto refuse = [this](const std::string& why) { Refuse(why); };
    auto to = [](const CSpellPacket& p) {
        // The first field is written as -1 and ignored by the reading side; the card id travels in
        // the id token instead.
        return std::array<std::int32_t, 6>{-1, p.position, p.targetKind, p.time, p.x, p.y};
    };
    auto from = [](const std::array<std::int32_t, 6>& f, CSpellPacket& p) {
        p.position = f[1];
        p.targetKind = f[2];
        p.time = f[3];
        p.x = f[4];
        p.y = f[5];
        // The target kind and the time may be any number here; only the square and the member
        // index (-1 to 63) are limited.
        return IsCoordinate(p.x) && IsCoordinate(p.y) && p.position >= -1 && p.position < 64;
    };
    const std::function<std::string(const CSpellPacket&)> describe = [](const CSpellPacket& p) {
        return "CSpellPacket for spell " + std::to_string(p.cardId) + " {target: " + std::to_string(p.targetKind) +
               " square" + Pair(p.x, p.y) + " pos: " + std::to_string(p.position) +
               " time: " + std::to_string(p.time) + "}";
    };
    if (list->IsWriting()) {
        list->AddToken("~" + FormatIds() + "~");
        ChainTokens<CSpellPacket, 6>(list, m_packets, from, to, refuse);
        SideWords(list);
        LogPackets(m_packets, true, describe);
        return;
    }
    const std::string ids = list->NextToken();
    ChainTokens<CSpellPacket, 6>(list, m_packets, from, to, refuse);
    if (!IsValid()) return;
    // The ids travel apart: "~" then every id followed by "+", then "~"; exactly one per
    // packet.
    if (ids.size() < 2 || ids.front() != '~' || ids.back() != '~') {
        return Refuse("bad id token " + EscapeToken(ids));
    }
    const std::string inner = ids.substr(1, ids.size() - 2);
    std::size_t start = 0;
    std::size_t index = 0;
    // For "~155+7+~" inner is "155+7+": the first plus at 3 gives 155 and start 4, the second at 5
    // gives 7 and start 6, which is the end. Without the closing plus the last id is refused.
    while (start < inner.size()) {
        const std::size_t plus = inner.find('+', start);
        int id = 0;
        if (plus == std::string::npos || !TokenToInt(inner.substr(start, plus - start), id)) {
            return Refuse("bad id token " + EscapeToken(ids));
        }
        if (index >= m_packets.size()) return Refuse("more card ids than packets");
        m_packets[index++].cardId = id;
        start = plus + 1;
    }
    if (index != m_packets.size()) return Refuse("fewer card ids than packets");
    SideWords(list);
    // Logged last, because describe prints the card ids and these are known only now.
    if (IsValid()) LogPackets(m_packets, false, describe);
}

// The destination travels before the origin: a move from (3,4) to (3,5) is "3*5*3*4". All four
// numbers are range-checked, but whether they make a legal step is not decided here.
void CMoveMsg::Tokens(CTokenList* list) {
    auto refuse = [this](const std::string& why) { Refuse(why); };
    auto to = [](const CMovePacket& p) {
        return std::array<std::int32_t, 4>{p.toX, p.toY, p.fromX, p.fromY};
    };
    auto from = [](const std::array<std::int32_t, 4>& f, CMovePacket& p) {
        p.toX = f[0];
        p.toY = f[1];
        p.fromX = f[2];
        p.fromY = f[3];
        for (std::int32_t v : f) {
            if (!IsCoordinate(v)) return false;
        }
        return true;
    };
    ChainTokens<CMovePacket, 4>(list, m_packets, from, to, refuse);
    SideWords(list);
    if (!IsValid()) return;
    // The packet type is spelled out because it cannot be deduced from a lambda passed as a
    // std::function.
    LogPackets<CMovePacket>(m_packets, list->IsWriting(), [](const CMovePacket& p) {
        return "CMovePacket : from " + Pair(p.fromX, p.fromY) + " to " + Pair(p.toX, p.toY);
    });
}

// A packet travels as profession, nation, x, y, seat. Only the square is range-checked, so the
// other three can hold any number after a valid read.
void CFactoryMsg::Tokens(CTokenList* list) {
    auto refuse = [this](const std::string& why) { Refuse(why); };
    auto to = [](const CFactoryPacket& p) {
        return std::array<std::int32_t, 5>{p.profession, p.nation, p.x, p.y, p.seat};
    };
    auto from = [](const std::array<std::int32_t, 5>& f, CFactoryPacket& p) {
        p.profession = f[0];
        p.nation = f[1];
        p.x = f[2];
        p.y = f[3];
        p.seat = f[4];
        return IsCoordinate(p.x) && IsCoordinate(p.y);
    };
    ChainTokens<CFactoryPacket, 5>(list, m_packets, from, to, refuse);
    SideWords(list);
    if (!IsValid()) return;
    LogPackets<CFactoryPacket>(m_packets, list->IsWriting(), [](const CFactoryPacket& p) {
        return "CFactoryPacket from factory at " + Pair(p.x, p.y, ", ") + ": profession " +
               std::to_string(p.profession) + ", nation " + std::to_string(p.nation) + ", owned by " +
               (p.seat == 1 ? "challenger" : "not-challenger");
    });
}

// Written by hand because unique_ptr members cannot be copied. A missing part stays null, and the
// copy of a refused pack is refused too.
CGameMsgPack::CGameMsgPack(const CGameMsgPack& other)
    : CMsg(other),
      m_turn(other.m_turn),
      m_checksum(other.m_checksum),
      m_spells(other.m_spells ? std::make_unique<CSpellMsg>(*other.m_spells) : nullptr),
      m_moves(other.m_moves ? std::make_unique<CMoveMsg>(*other.m_moves) : nullptr),
      m_recruits(other.m_recruits ? std::make_unique<CFactoryMsg>(*other.m_recruits) : nullptr),
      m_valid(other.m_valid) {}

namespace {

// Handles one optional message of a pack. "0" reads as a null part and still succeeds, so users of
// a valid pack must allow for missing parts; a part that refuses its own tokens makes the call
// fail.
template <class M>
bool PartTokens(CTokenList* list, std::unique_ptr<M>& part) {
    if (list->IsWriting()) {
        list->AddToken(part ? "1" : "0");
        if (part) part->Tokens(list);
        return true;
    }
    const std::string present = list->NextToken();
    if (present == "0") {
        part.reset();
        return true;
    }
    if (present != "1") return false;
    part = std::make_unique<M>();
    part->Tokens(list);
    return part->IsValid();
}

}  // namespace

void CGameMsgPack::Tokens(CTokenList* list) {
    if (list->IsWriting()) {
        list->AddToken(std::to_string(m_turn));
        list->AddToken(std::to_string(m_checksum));
        PartTokens(list, m_spells);
        PartTokens(list, m_moves);
        PartTokens(list, m_recruits);
        return;
    }
    int turn = 0;
    int checksum = 0;
    const std::string turnText = list->NextToken();
    const std::string sumText = list->NextToken();
    // The && order is the wire order, and it stops at the first failure, so no part is read from a
    // wrong position. Unlike in the order messages, m_valid is set anew by each read.
    m_valid = TokenToInt(turnText, turn) && TokenToInt(sumText, checksum) &&
              PartTokens(list, m_spells) && PartTokens(list, m_moves) &&
              PartTokens(list, m_recruits);
    if (!m_valid) {
        QM_Misc::Log(
            "****GLITCH: game pack refused: malformed tokens (turn " + EscapeToken(turnText) + ")",
            2);
        return;
    }
    // Reached only by a valid pack; a refused one keeps its previous turn and checksum, -1 and 0
    // in a new object.
    m_turn = turn;
    m_checksum = checksum;
}

void CGameAckMsg::Tokens(CTokenList* list) {
    if (list->IsWriting()) {
        list->AddToken(std::to_string(m_turn));
        return;
    }
    int turn = 0;
    const std::string token = list->NextToken();
    m_valid = TokenToInt(token, turn);
    if (!m_valid) {
        QM_Misc::Log("****GLITCH: game acknowledgement refused: " + EscapeToken(token), 2);
        return;
    }
    m_turn = turn;
}

std::vector<std::string> WriteTokens(CMsg& msg) {
    CTokenList list(CTokenList::kWrite);
    msg.Tokens(&list);
    return {list.begin(), list.end()};
}

// Null means an unknown type only. Malformed tokens still give a message, marked invalid, so the
// caller must test IsValid before using it.
std::unique_ptr<CMsg> ReadOrderMsg(int type, const std::vector<std::string>& tokens) {
    std::unique_ptr<CMsg> msg;
    switch (type) {
        case MsgType::Spell:
            msg = std::make_unique<CSpellMsg>();
            break;
        case MsgType::Move:
            msg = std::make_unique<CMoveMsg>();
            break;
        case MsgType::Factory:
            msg = std::make_unique<CFactoryMsg>();
            break;
        case MsgType::GamePack:
            msg = std::make_unique<CGameMsgPack>();
            break;
        case MsgType::GameAck:
            msg = std::make_unique<CGameAckMsg>();
            break;
        default:
            return nullptr;
    }
    CTokenList list(CTokenList::kRead);
    for (const std::string& t : tokens) list.AddToken(t);
    msg->Tokens(&list);
    return msg;
}
