#pragma once
// Messages between the two players' programs, and the dispatcher that routes them.
//
// A message writes its fields into, and reads them back from, a list of text tokens; one
// operation does both, branching on the list's mode, so writer and reader agree field by
// field. Token conventions: one token per field or group of fields; sub-fields joined with
// "*"; numbers in decimal; free text through EscapeToken / UnescapeToken; an optional part
// or a chain link announced by a token "1" (present) or "0" (absent or end); a missing
// token reads as the empty text. Everything read comes from the other side and is checked
// by the message before use.
//
// The dispatcher keeps a registry of agents by message type, asks the first agent of a
// type to create empty messages of it, and hands every message to all agents of its type.
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/archive.h"

// Message type codes.
namespace MsgType {
constexpr int Spell = 1;      // spell orders, only inside a game pack
constexpr int Move = 2;       // move orders, only inside a game pack
constexpr int Chat = 4;
constexpr int Factory = 5;    // recruit orders, only inside a game pack
constexpr int Socks = 6;      // socket event, made by the dispatcher itself
constexpr int Peep = 7;       // the challenger's greeting
constexpr int Init = 8;       // house, seed, cost checksum
constexpr int Notice = 9;     // server notice
constexpr int GamePack = 20;  // one player's orders of one turn
constexpr int GameAck = 21;
constexpr int Ready = 30;     // from the server
constexpr int Win = 40;
constexpr int Loss = 41;
constexpr int Concede = 42;
constexpr int Draw = 43;
// Result codes that are registered and ignored.
constexpr int Result50 = 50;
constexpr int Result51 = 51;
constexpr int Result52 = 52;
constexpr int Result60 = 60;
constexpr int Inconsistent = 61;    // inconsistent results, from the server
constexpr int LostConnection = 70;  // the opponent lost the connection, from the server
constexpr int CardNotOwned = 80;    // a card not in the collection, from the server
}  // namespace MsgType

// The tokens of one message, in order.
class CTokenList {
public:
    static constexpr int kRead = 0;
    static constexpr int kWrite = 1;

    explicit CTokenList(int mode = kRead, int maxLineLength = 0)
        : m_mode(mode), m_maxLineLength(maxLineLength) {}
    virtual ~CTokenList() = default;

    // Appends at the tail.
    void AddToken(std::string token) { m_tokens.push_back(std::move(token)); }
    // Removes and returns the head token; the empty text when there is none.
    std::string NextToken();
    // The head token without removing it; the empty text when there is none.
    const std::string& PeekToken() const;

    virtual bool IsEmpty() const { return m_tokens.empty(); }
    int GetCount() const { return static_cast<int>(m_tokens.size()); }
    void RemoveAll() { m_tokens.clear(); }
    std::deque<std::string>::const_iterator begin() const { return m_tokens.begin(); }
    std::deque<std::string>::const_iterator end() const { return m_tokens.end(); }

    // Non-zero: messages append their fields; 0: they take them from the head.
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    bool IsWriting() const { return m_mode != kRead; }
    // Set by the dispatcher that cuts the tokens into lines.
    int GetMaxLineLength() const { return m_maxLineLength; }
    void SetMaxLineLength(int length) { m_maxLineLength = length; }
    // Used while received lines are reassembled into a message.
    int GetMsgType() const { return m_msgType; }
    void SetMsgType(int type) { m_msgType = type; }
    int GetTokensExpected() const { return m_tokensExpected; }
    void SetTokensExpected(int count) { m_tokensExpected = count; }

private:
    std::deque<std::string> m_tokens;
    int m_mode;
    int m_maxLineLength;
    int m_msgType = -1;
    int m_tokensExpected = 0;
};

// Free text inside a token: a blank becomes "+", and each of / + : * # _ ~ @ becomes the
// pair //, /P, /C, /X, /H, /U, /T or /A, so the result holds no blank and none of the
// characters that mean something in tokens and lines.
std::string EscapeToken(const std::string& text);
// The reverse: "+" becomes a blank, a known pair its character; a "/" before any other
// character drops both, and a trailing "/" is dropped.
std::string UnescapeToken(const std::string& text);

// Reads a decimal number token ("-12", "7"). False, with `value` untouched, for anything
// else: empty text, other characters, or a value outside int.
bool TokenToInt(const std::string& token, int& value);

class CMsg {
public:
    virtual ~CMsg() = default;
    virtual int GetType() const { return 0; }
    // Writes the fields into the list, or reads them from it, by the list's mode.
    virtual void Tokens(CTokenList* list) { (void)list; }
    // True: the line carrying the message is enciphered with the session key.
    virtual bool IsEnciphered() const { return true; }
    // The binary form (not used on the wire); a message without one stores nothing.
    virtual void Serialize(orv::Archive& ar) { (void)ar; }
};

// A socket event of the game channel.
class CSocksMsg : public CMsg {
public:
    static constexpr int kNone = 0;
    static constexpr int kClosing = 1;  // the game socket is closing
    static constexpr int kJoined = 2;   // a user joined the game channel
    static constexpr int kLeft = 3;     // a user left it

    CSocksMsg() = default;
    CSocksMsg(int kind, std::string nick) : m_kind(kind), m_nick(std::move(nick)) {}

    int GetType() const override { return MsgType::Socks; }
    // One token: "<kind>*<escaped nick>" for kinds 2 and 3, otherwise "<kind>". A kind that
    // is not one of the four reads as 0 (logged), with no nick.
    void Tokens(CTokenList* list) override;
    // The kind alone, as one 32-bit integer.
    void Serialize(orv::Archive& ar) override;

    int m_kind = kNone;
    std::string m_nick;
};

// Thrown (by value) when the dispatcher cannot carry out an operation.
class DispatcherException : public std::runtime_error {
public:
    // With a cause, its message (at most 1024 characters) follows the text after ": ".
    DispatcherException(const std::string& text, int code, const std::exception* cause = nullptr);
    const std::string& GetText() const { return m_text; }
    int GetCode() const { return m_code; }

private:
    std::string m_text;
    int m_code;
};

// The agent interface: receives messages of the types it registered for, and creates empty
// messages of them for the dispatcher to read received tokens into.
class CMsgAgent {
public:
    virtual ~CMsgAgent() = default;
    // source: -1 the local side's own message, 0 a message received from the other side.
    virtual void OnMessage(CMsg* msg, int source) = 0;
    // A new empty message of the type, or null.
    virtual CMsg* CreateMsg(int type) = 0;
};

// One registration.
struct CAgentEntry {
    CMsgAgent* agent = nullptr;
    int type = 0;
    std::uint64_t serial = 0;  // registration order; entries newer than a dispatch are not visited
    bool removed = false;      // unregistered during a dispatch, dropped when it ends
};

class CDispatcher {
public:
    CDispatcher() = default;
    CDispatcher(const CDispatcher&) = delete;
    CDispatcher& operator=(const CDispatcher&) = delete;
    virtual ~CDispatcher();

    // Writes the text to the log at level 7.
    virtual void Trace(const std::string& text);
    // Two transport operations that the game-channel dispatcher refuses.
    virtual void ConnectDirect(const std::string& host, int port) = 0;
    virtual void ListenDirect(const std::string& address, int port) = 0;
    virtual bool Connect(const std::string& host, int port, const std::string& ownName,
                         const std::string& password, const std::string& channel,
                         const std::string& realName) = 0;
    virtual bool JoinChannel() = 0;
    virtual void Close() = 0;
    virtual std::string GetLocalAddress() = 0;
    virtual bool IsConnected() = 0;
    // Sends the message and, unless noLocalDispatch, delivers it locally with source -1.
    // The caller keeps the message.
    virtual void Send(CMsg* msg, bool noLocalDispatch) = 0;

    // Registers when `reg`, else unregisters (a pair that is not registered is logged).
    void SetAgent(CMsgAgent* agent, int type, bool reg);
    // Appends the pair unless it is registered already.
    void RegisterAgent(CMsgAgent* agent, int type);
    // Removes the pair; false when it was not registered.
    bool UnregisterAgent(CMsgAgent* agent, int type);
    // Hands the message to every agent registered for its type, in registration order.
    // Agents may register and unregister during the call: a removed entry is not visited
    // afterwards, one added is first visited by the next dispatch. The caller keeps the
    // message.
    void DispatchMsg(CMsg* msg, int source);
    // Type 6 makes a CSocksMsg; otherwise the first agent registered for the type is asked.
    CMsg* CreateMsg(int type);

    // Whether any agent is registered.
    bool HasRegistry() const;

private:
    void Purge();

    std::list<CAgentEntry> m_registry;
    std::uint64_t m_nextSerial = 0;
    int m_dispatchDepth = 0;
};

// The program decides which dispatcher GetDispatcher makes (the game channel's); until a
// factory is set, GetDispatcher gives null.
using DispatcherFactory = std::function<std::unique_ptr<CDispatcher>()>;
void SetDispatcherFactory(DispatcherFactory factory);
// The process-wide dispatcher, made on the first call; deleted at exit.
CDispatcher* GetDispatcher();
void DeleteDispatcher();
